import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ask, cellBox, darkPixels, openWindow, until, useBrowser } from './harness.mjs';
import { BridgeShell } from './bridge-shell.mjs';

const env = useBrowser();

// Rows 2..1,000,000 hidden in the real back end: the page learns the whole
// run from its first block, so moving and scrolling across it takes a few
// requests, as on a sheet without hidden rows (one block per 64 hidden rows
// would be some 15,600 round trips).
test('a million hidden rows: arrows, Ctrl+arrows and scrolling cross them in a few requests', async () => {
  const shell = new BridgeShell();
  try {
    const rows = [];
    for (let r = 1; r <= 999999; r++) rows.push(`{"row":${r},"hidden":true}`);
    const cells = '[{"row":1000000,"col":2,"input":"below"},{"row":1000004,"col":2,"input":"end"}]';
    const doc = `{"sheets":[{"name":"Sheet1","cells":${cells},"rows":[${rows.join(',')}]}],"styles":[{}]}`;
    const loaded = await ask(shell, { type: 'loadSnapshotJson', json: doc });
    assert.ok(loaded, 'the document loaded');
    const { page, errors } = await openWindow(env.browser.context, env.server.url, { shell });
    await page.waitForSelector('[data-calc-grid]');
    const grid = '[data-testid=grid]';
    const attr = (name) => page.getAttribute(grid, name);
    const requests = () => shell.requests.length;
    // Row 1,000,001 is painted right under row 1.
    await until(async () => (await darkPixels(page, cellBox("C2"))) > 10, 'row 1,000,001 painted under row 1', 10000);
    const start = requests();
    assert.ok(start < 20, `${start} requests to open the sheet`);
    await page.click('[data-calc-grid]', { position: { x: 60, y: 30 } }).catch(() => {});
    await page.keyboard.press('Control+Home');
    await until(async () => (await attr('data-active-cell')) === 'A1', 'A1');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await until(async () => (await attr('data-active-cell')) === 'C1', 'C1');
    await page.keyboard.press('ArrowDown');
    await until(async () => (await attr('data-active-cell')) === 'C1000001', 'one arrow crosses the run');
    await page.keyboard.press('Control+ArrowDown');
    await until(async () => (await attr('data-active-cell')) === 'C1000005', 'Ctrl+Down to the next value');
    await page.keyboard.press('Control+ArrowUp');
    await until(async () => (await attr('data-active-cell')) === 'C1000001', 'Ctrl+Up back');
    await page.keyboard.press('ArrowUp');
    await until(async () => (await attr('data-active-cell')) === 'C1', 'one arrow back over the run');
    // Two rows' scroll: row 1,000,003 at the top, "end" (row 1,000,005) the third row shown.
    await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 40));
    await until(async () => (await darkPixels(page, cellBox("C3"))) > 10, 'row 1,000,005 painted third');
    const used = requests() - start;
    assert.ok(used < 20, `${used} requests to walk and scroll across the run`);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await shell.close();
  }
});
