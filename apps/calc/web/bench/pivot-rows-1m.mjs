// Benchmark (not part of the tests): a pivot table over a 1,000,000-record
// cache, made in the real back end (calc-bridge); the time from dropping the
// Region field on Rows in the fields pane to its totals painted on the grid
// (aim: 1 s). Records: region (12 values), year (5), sales.
//   npm run build && node bench/pivot-rows-1m.mjs [records]
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge;
// a release bridge gives the figure, the sanitizer build only shows it works)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const N = Number(process.argv[2] ?? 1000000);
const REGIONS = 12;
const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-bench-pivot-'));
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.waitForSelector('[data-calc-grid]');
  const cells = [{ row: 0, col: 0, input: 'Region' }, { row: 0, col: 1, input: 'Year' }, { row: 0, col: 2, input: 'Sales' }];
  for (let r = 1; r <= N; r++) cells.push({ row: r, col: 0, input: `Region ${r % REGIONS}` }, { row: r, col: 1, input: String(2020 + (r % 5)) }, { row: r, col: 2, input: String(r % 1000) });
  const t0 = performance.now();
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells }], styles: [{}] }) }))) throw new Error('the workbook was refused');
  const loaded = performance.now() - t0;
  const made = await ask(shell, { type: 'apply', command: { type: 'createPivot', source: { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: N, c1: 2 }, target: { kind: 'newSheet' }, fields: { values: [{ field: 2 }] } } });
  if (!made) throw new Error('the pivot was refused');
  // saved and opened as a file, so that the page holds it from the start
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'pivot.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelector('[data-testid=doc-title]')?.textContent?.includes('pivot.xlsx'), null, { timeout: 300000 });
  await page.click('[data-testid=sheet-tabs] [role=tab]:has-text("Sheet2")');
  const grid = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  await page.mouse.click(grid.x + 46 + 10, grid.y + 22 + 2 * 20 + 8);
  await page.waitForSelector('[data-testid=pivot-pane] [data-field=Region]', { timeout: 60000 });

  const from = await page.locator('[data-testid=pivot-pane] [data-field=Region]').boundingBox();
  const to = await page.locator('[data-testid=pivot-area-rows]').boundingBox();
  await page.mouse.move(from.x + 40, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 50, from.y + from.height / 2 + 6, { steps: 3 });
  await page.mouse.move(to.x + to.width / 2, to.y + to.height - 8, { steps: 5 });
  // dark text in column A of the grand-total row: 2 header rows, a header, the regions, then the total
  const probe = { x: 46 + 3, y: 22 + (2 + 1 + REGIONS) * 20 + 3, w: 58, h: 14 };
  const start = Date.now();
  await page.mouse.up();
  await page.waitForFunction(
    ({ x, y, w, h }) => {
      const canvas = document.querySelector('.mv-grid-canvas');
      const ratio = canvas.width / canvas.getBoundingClientRect().width;
      const data = canvas.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), Math.round(w * ratio), Math.round(h * ratio)).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] < 200) n++;
      return n > 30;
    },
    probe,
    { polling: 'raf', timeout: 120000 },
  );
  const ms = Date.now() - start;
  console.log(`BM_PivotFieldToRows/${N}records drop-to-painted=${ms}ms (aim 1000 ms) load=${(loaded / 1000).toFixed(1)}s`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
