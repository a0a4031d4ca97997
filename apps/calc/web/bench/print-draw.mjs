// Benchmark (not part of the tests): what the page spends drawing an
// export's pages before the shell prints them, in Node (V8; the program's
// WebKit takes longer, in the same proportions). The PDF export benchmark's
// sheet, its 209 pages' tables built (cells read, styled, measured) and
// drawn (the picture, the text runs); medians of the rounds after the first
// two, which warm the compiler up.
//   cd apps/calc/web && node bench/print-draw.mjs [rounds] [rows]
import { build } from 'vite';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { webRoot } from '../tests/browser/harness.mjs';

const rounds = Number(process.argv[2] ?? 12);
const rows = Number(process.argv[3] ?? 10000);
const out = mkdtempSync(join(tmpdir(), 'print-draw-'));
try {
  await build({
    configFile: false,
    logLevel: 'silent',
    root: webRoot,
    build: { outDir: out, minify: true, ssr: true, rollupOptions: { input: join(webRoot, 'bench/print-sheet.ts'), output: { format: 'es', entryFileNames: 'draw.mjs' } } },
  });
  const { rounds: run } = await import(pathToFileURL(join(out, 'draw.mjs')).href);
  const r = run(rounds + 2, rows);
  const median = (xs) => {
    const s = xs.slice(2).sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)];
  };
  console.log(`BM_PrintDraw/${rows}x10: ${r.pages} pages, tables ${median(r.tables).toFixed(1)} ms, drawing ${median(r.drawing).toFixed(1)} ms (medians of ${rounds})`);
} finally {
  rmSync(out, { recursive: true, force: true });
}
