// Benchmark (not part of the tests): a 100,000-row table of three columns
// with banded rows (TableStyleMedium2), made in the real back end
// (calc-bridge): the data opened as a file, the table made with Ctrl+T.
// Reports the frame times of 600 frames scrolling through 50,000 rows, each
// frame painting the table's look (header, bands, lines) under the cells.
//   npm run build && node bench/table-scroll-100k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const N = 100000;
const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-bench-table-'));
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const cells = [{ row: 0, col: 0, input: 'Region' }, { row: 0, col: 1, input: 'Qty' }, { row: 0, col: 2, input: 'Sales' }];
  for (let r = 1; r <= N; r++) cells.push({ row: r, col: 0, input: `r${r % 97}` }, { row: r, col: 1, input: String(r % 13) }, { row: r, col: 2, input: String(r * 3) });
  const doc = { sheets: [{ name: 'Sheet1', cells }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'table.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelector('[data-testid=doc-title]')?.textContent?.includes('table.xlsx'), null, { timeout: 120000 });
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+t');
  await page.waitForSelector('[data-testid=create-table]');
  await page.click('[data-testid=create-table-ok]');
  await page.waitForSelector('[role=tab][data-tab=tableDesign]', { timeout: 60000 });

  // Two measures per frame: the interval between frames, which the display's
  // 16.7 ms refresh caps from below, and the frame's own work — from the
  // start of its animation callbacks to the first task after its rendering
  // update (a message posted from the callback runs only once the frame's
  // scripts, style, layout and paint are done).
  const { deltas, work } = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const sc = document.querySelector('[data-calc-grid]');
        const deltas = [];
        const work = [];
        const channel = new MessageChannel();
        let start = 0;
        channel.port1.onmessage = () => work.push(performance.now() - start);
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          deltas.push(now - last);
          last = now;
          start = now;
          sc.scrollTop += (50000 * 20) / 600;
          channel.port2.postMessage(0);
          if (deltas.length < 600) requestAnimationFrame(step);
          else setTimeout(() => resolve({ deltas: deltas.slice(1), work: work.slice(1) }), 50);
        };
        requestAnimationFrame(step);
      }),
  );
  const pct = (list, p) => {
    const sorted = [...list].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))].toFixed(2);
  };
  // frames come at the display's 16.7 ms; one that took longer than 20 ms missed its turn
  const missed = deltas.filter((t) => t > 20).length;
  console.log(
    `BM_ScrollBandedTable/100000rows frames=${deltas.length} median=${pct(deltas, 50)}ms p95=${pct(deltas, 95)}ms max=${pct(deltas, 100)}ms missed=${missed}` +
      ` work: median=${pct(work, 50)}ms p95=${pct(work, 95)}ms max=${pct(work, 100)}ms`,
  );
} finally {
  await browser.close().catch(() => {});
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
