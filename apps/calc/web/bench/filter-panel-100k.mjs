// Benchmark (not part of the tests): the filter panel of a column of 100,000
// distinct values, against the real back end (calc-bridge). Reports the time
// from the press on the filter button until the values list shows its
// entries (the list holds the first 10,000 and says not all are showing),
// and the time a search takes to narrow it. Aim: the list in 500 ms or less.
//   npm run build && MOLVANE_CALC_BRIDGE=... node bench/filter-panel-100k.mjs
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, cellBox, launch, openWindow, serve, until } from '../tests/browser/harness.mjs';

const ROWS = 100000;
const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-panel-'));
let bridge = null;
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  bridge = shell;
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [{ row: 0, col: 0, input: 'Key' }];
  for (let r = 1; r <= ROWS; r++) cells.push({ row: r, col: 0, input: `item ${r}` });
  await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells }], styles: [{}] }) });
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'distinct.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('distinct.xlsx'), 'opened', 60000);
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('Control+Shift+L');
  await until(() => shell.requests.some((r) => r?.command?.type === 'setAutoFilter'), 'filter on', 30000);
  await page.waitForTimeout(300);
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const a1 = cellBox('A1');
  const times = [];
  for (let run = 0; run < 3; run++) {
    const t0 = performance.now();
    await page.mouse.click(o.x + a1.x - 3 + 64 - 9, o.y + a1.y - 3 + 20 - 9);
    await page.waitForSelector('[data-testid=filter-entry]', { timeout: 30000 });
    times.push(performance.now() - t0);
    const note = await page.$('.mv-fp-note');
    if (run === 0 && !note) throw new Error('the "Not all items showing" note is missing');
    const s0 = performance.now();
    await page.fill('[data-testid=filter-search]', '99999');
    await until(async () => (await page.$$('[data-testid=filter-entry]')).length === 1, 'search narrowed', 30000);
    const search = performance.now() - s0;
    if (run === 0) console.log(`search of 100,000 entries: ${search.toFixed(0)} ms`);
    await page.keyboard.press('Escape');
    await until(async () => !(await page.$('[data-testid=filter-panel]')), 'closed');
  }
  const q0 = performance.now();
  await ask(shell, { type: 'filterValues', sheet: 0, col: 0 });
  console.log(`the filterValues request alone: ${(performance.now() - q0).toFixed(0)} ms`);
  times.sort((a, b) => a - b);
  console.log(`BM_FilterPanelList/100000distinct median=${times[1].toFixed(0)}ms min=${times[0].toFixed(0)}ms max=${times[2].toFixed(0)}ms (aim 500 ms)`);
} finally {
  await bridge?.close?.();
  await rm(dir, { recursive: true, force: true });
  await browser.close().catch(() => {});
  await server.close();
}
