// Benchmark (not part of the tests): 2,000 line sparklines on screen (50
// columns × 40 rows, ten values each), made
// in the real back end (calc-bridge) through Create Sparklines, one group per
// column. Reports the work of 300 frames that scroll by one pixel back and
// forth, so that every frame paints every sparkline again, beside the same
// frames of the sheet before the sparklines were made.
//   npm run build && node bench/sparklines-2k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const ROWS = 40;
const COLS = 50;
const DATA_COL = 60; // the values live out of view, from column BI on
const letters = (c) => {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
};

const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-bench-spark-'));
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.setViewportSize({ width: 46 + COLS * 64 + 40, height: 22 + ROWS * 20 + 260 });
  await page.waitForSelector('[data-calc-grid]');
  const cells = [];
  for (let r = 0; r < ROWS; r++) for (let k = 0; k < 10; k++) cells.push({ row: r, col: DATA_COL + k, input: String(((r * 7 + k * 13) % 19) - 5) });
  const doc = { sheets: [{ name: 'Sheet1', cells }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'spark.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelector('[data-testid=doc-title]')?.textContent?.includes('spark.xlsx'), null, { timeout: 120000 });

  // Two measures per frame, as the other scrolling benchmarks take them: the
  // frame's own work runs from its animation callbacks to the first task after
  // its rendering update.
  const frames = () =>
    page.evaluate(
      () =>
        new Promise((resolve) => {
          const sc = document.querySelector('[data-calc-grid]');
          const work = [];
          const channel = new MessageChannel();
          let start = 0;
          let n = 0;
          channel.port1.onmessage = () => work.push(performance.now() - start);
          const step = () => {
            start = performance.now();
            sc.scrollTop = n++ % 2;
            channel.port2.postMessage(0);
            if (n < 300) requestAnimationFrame(step);
            else setTimeout(() => resolve(work.slice(1)), 50);
          };
          requestAnimationFrame(step);
        }),
    );
  const pct = (list, p) => {
    const sorted = [...list].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))].toFixed(2);
  };
  const before = await frames();

  await page.click('[role=tab][data-tab=insert]');
  for (let c = 0; c < COLS; c++) {
    await page.click('[data-cmd=sparkLine]');
    await page.waitForSelector('[data-testid=sparkline-dialog]');
    await page.fill('[data-testid=sparkline-data]', `${letters(DATA_COL)}1:${letters(DATA_COL + 9)}${ROWS}`);
    await page.fill('[data-testid=sparkline-location]', `${letters(c)}1:${letters(c)}${ROWS}`);
    await page.click('[data-testid=sparkline-ok]');
    await page.waitForSelector('[data-testid=sparkline-dialog]', { state: 'detached' });
  }
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  const groups = (await ask(shell, { type: 'sheetSparklines', sheet })).groups;
  const count = groups.reduce((n, g) => n + g.group.sparklines.length, 0);
  if (count !== ROWS * COLS) throw new Error(`${count} sparklines made`);
  // let the lists arrive and the first frames settle
  await page.waitForTimeout(1500);
  const after = await frames();
  console.log(
    `BM_PaintSparklines/${ROWS * COLS}cells frames=${after.length} work: median=${pct(after, 50)}ms p95=${pct(after, 95)}ms max=${pct(after, 100)}ms` +
      ` (the same sheet without sparklines: median=${pct(before, 50)}ms p95=${pct(before, 95)}ms)`,
  );
} finally {
  await browser.close().catch(() => {});
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
