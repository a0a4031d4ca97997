import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ask, cellBox, darkPixels, openWindow, until, useBrowser } from './harness.mjs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const env = useBrowser();

// Rows 2..1,000,000 hidden in the real back end: the page learns the whole
// run from its first block, so moving and scrolling across it takes a few
// requests, as on a sheet without hidden rows (one block per 64 hidden rows
// would be some 15,600 round trips).
test('a million hidden rows: arrows, Ctrl+arrows and scrolling cross them in a few requests', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-hidden-'));
  try {
    // The workbook is made in the back end, saved and opened as a file.
    const rows = [];
    for (let r = 1; r <= 999999; r++) rows.push(`{"row":${r},"hidden":true}`);
    const cells = '[{"row":1000000,"col":2,"input":"below"},{"row":1000004,"col":2,"input":"end"}]';
    const doc = `{"sheets":[{"name":"Sheet1","cells":${cells},"rows":[${rows.join(',')}]}],"styles":[{}]}`;
    assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: doc }), 'the workbook made');
    const saved = await ask(shell, { type: 'saveXlsx' });
    const file = join(dir, 'hidden.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    // A fresh document again, so the file opens in this window.
    assert.ok(await ask(shell, { type: 'newDocument' }));
    await shell.answerDialogs([file]);
    const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    await page.mouse.click(o.x + 46 + 30, o.y + 22 + 10);
    await page.focus('[data-calc-grid]');
    const opening = shell.requests.length;
    await page.keyboard.press('Control+o');
    await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('hidden.xlsx'), 'the file opened', 20000);
    const grid = '[data-testid=grid]';
    const attr = (name) => page.getAttribute(grid, name);
    const requests = () => shell.requests.length;
    // Row 1,000,001 is painted right under row 1.
    await until(async () => (await darkPixels(page, cellBox("C2"))) > 10, 'row 1,000,001 painted under row 1', 10000);
    const start = requests();
    assert.ok(start - opening < 20, `${start - opening} requests to open the sheet`);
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
    // Two rows' scroll: row 1,000,002 at the top, "end" (row 1,000,005) the fourth row shown.
    await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 40));
    await until(async () => (await darkPixels(page, cellBox("C4"))) > 10, 'row 1,000,005 painted fourth');
    const used = requests() - start;
    assert.ok(used < 20, `${used} requests to walk and scroll across the run`);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
