// Benchmark (not part of the tests): what WebKit's print of the PDF export's
// pages spends its time on. The pages of a 10,000-row, 10-column sheet (as
// bench/shell/pdf_export.py exports them) are drawn by the program's print
// code in a bare WebKitGTK view and printed into a PDF as Export PDF does;
// each variant changes the mounted pages (their texts emptied, laid out but
// not painted, painted without glyphs, a page row's cells on one line, every
// text twice) and the figure is the web process's CPU time for the print
// (its median over the rounds, the variants interleaved), steadier than the
// wall clock on a busy machine. "parts" prints the pages as Export PDF prints
// a long sheet: a quarter of them in each of four views at once, the CPU
// time summed over the four web processes and the wall clock the longest
// part's. Needs a display and a session bus:
//   xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- node bench/pdf-print-parts.mjs [--rounds N] [--rows N] [variant…]
import { build } from 'vite';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { webRoot } from '../tests/browser/harness.mjs';

const VARIANTS = ['pages', 'no-text', 'text-hidden', 'text-not-drawn', 'row-lines', 'double-text', 'parts'];
const PARTS = 4;
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const v = Number(args[i + 1]);
  args.splice(i, 2);
  return v;
};
const rounds = option('--rounds', 3);
const rows = option('--rows', 10000);
const variants = args.length ? args : VARIANTS;

const work = mkdtempSync(join(tmpdir(), 'print-parts-'));
try {
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    root: webRoot,
    build: { write: false, minify: true, lib: { entry: join(webRoot, 'bench/print-pages.ts'), name: 'PrintPages', formats: ['iife'], fileName: () => 'pages.js' } },
  });
  const code = (Array.isArray(out) ? out : [out]).flatMap((o) => o.output).find((c) => c.type === 'chunk').code;
  writeFileSync(join(work, 'pages.js'), code);
  writeFileSync(join(work, 'page.html'), '<!doctype html><html><head><meta charset="utf-8"></head><body><script src="pages.js"></script></body></html>');
  const view = join(work, 'print-view');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'webkit2gtk-4.1', 'gtk+-3.0'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O1', '-o', view, join(webRoot, 'bench/print-view.c'), ...flags]);

  const tick = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
  const cpuOf = (pid) => {
    const f = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = f.slice(f.lastIndexOf(')') + 2).split(' ');
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / tick;
  };
  const webProcess = (parent) => {
    const list = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(parent)], { encoding: 'utf8' });
    const line = list.split('\n').find((l) => /WebKitWebProc/.test(l));
    return line ? Number(line.trim().split(/\s+/)[0]) : null;
  };

  const one = (variant, part, pdf) =>
    new Promise((resolve, reject) => {
      const uri = `${pathToFileURL(join(work, 'page.html'))}?variant=${variant}&rows=${rows}&part=${part}`;
      let web = null;
      let before = 0;
      let text = '';
      {
        const child = spawn(view, [uri, pdf], { stdio: ['ignore', 'pipe', 'ignore'] });
        child.stdout.on('data', (d) => {
          text += d;
          const ready = /^ready (\d+) /m.exec(text);
          if (ready && web === null) {
            web = webProcess(child.pid);
            before = web ? cpuOf(web) : 0;
          }
          const done = /^print ([\d.]+)$/m.exec(text);
          if (done && web !== null && before >= 0) {
            const cpu = cpuOf(web) - before;
            before = -1;
            resolve({ cpu, wall: Number(done[1]) * 1000, pages: Number(ready[1]), bytes: 0, pdf });
          }
          if (/^failed/m.test(text)) reject(new Error(text));
        });
        child.on('exit', () => reject(new Error(`the view ended: ${text}`)));
      }
    });
  const round = async (variant) => {
    if (variant !== 'parts') return one(variant, '0/1', join(work, `${variant}.pdf`));
    const parts = await Promise.all(Array.from({ length: PARTS }, (_, i) => one('pages', `${i}/${PARTS}`, join(work, `part${i}.pdf`))));
    const sum = (f) => parts.reduce((a, p) => a + f(p), 0);
    return { cpu: sum((p) => p.cpu), wall: Math.max(...parts.map((p) => p.wall)), pages: parts[0].pages, bytes: 0, pdf: parts.map((p) => p.pdf) };
  };

  const results = Object.fromEntries(variants.map((v) => [v, []]));
  let pages = 0;
  for (let i = 0; i < rounds; i++)
    for (const v of variants) {
      const r = await round(v);
      r.bytes = [r.pdf].flat().reduce((a, f) => a + statSync(f).size, 0);
      pages = r.pages;
      results[v].push(r);
    }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  console.log(`${rows} rows × 10 columns, ${pages} pages, ${rounds} rounds (web process CPU for the print, median)`);
  for (const v of variants) {
    const list = results[v];
    console.log(`BM_PdfPrintParts/${v}: ${median(list.map((r) => r.cpu)).toFixed(0)} ms (wall ${median(list.map((r) => r.wall)).toFixed(0)} ms, PDF ${(list[0].bytes / 1024).toFixed(0)} KiB)`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
