import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, cellBox, clickCell, colouredPixels, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

// style 1's series colour: accent 1 darkened by half
const SERIES = [0x20, 0x38, 0x64];
const groupsOf = async (shell) => {
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  return (await ask(shell, { type: 'sheetSparklines', sheet })).groups;
};
// the whole cell, less the gridlines
const inCell = (ref) => {
  const b = cellBox(ref);
  return { x: b.x - 3, y: b.y - 3, w: 63, h: 19 };
};
const seriesPixels = (page, ref) => colouredPixels(page, inCell(ref), SERIES, 60);

// Numbers in A1:C3; Insert › Line sparkline for B2:B4 (the fit and its
// refusal), three sparklines drawn; the Sparkline tab turns them to columns,
// and undo brings the lines back.
test('sparklines: create from A1:C3 into B2:B4, draw, switch to Column, undo', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-sparklines-'));
  try {
    const rows = [
      [1, 5, 3],
      [4, 2, 6],
      [2, 8, 1],
    ];
    const cells = rows.flatMap((r, row) => r.map((v, col) => ({ row, col, input: String(v) })));
    await openBook(page, shell, dir, cells, 'spark.xlsx');

    await clickCell(page, 'A1');
    const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const c3 = cellBox('C3');
    await page.keyboard.down('Shift');
    await page.mouse.click(o.x + c3.x + 10, o.y + c3.y + 5);
    await page.keyboard.up('Shift');
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=sparkLine]');
    await page.waitForSelector('[data-testid=sparkline-dialog]');
    assert.equal(await page.inputValue('[data-testid=sparkline-data]'), 'A1:C3', 'the data range starts as the selection');

    // five data rows for three cells do not fit: the message, and the dialog stays
    await page.fill('[data-testid=sparkline-data]', 'A1:A5');
    await page.fill('[data-testid=sparkline-location]', 'B2:B4');
    await page.click('[data-testid=sparkline-ok]');
    await page.waitForSelector('[data-testid=sparkline-error]');
    assert.match(await page.textContent('[data-testid=sparkline-error]'), /does not fit the number of locations/);
    assert.deepEqual(await groupsOf(shell), []);

    await page.fill('[data-testid=sparkline-data]', 'A1:C3');
    await page.click('[data-testid=sparkline-ok]');
    await until(async () => (await page.$('[data-testid=sparkline-dialog]')) === null, 'the dialog closed');
    const made = await until(async () => (await groupsOf(shell))[0], 'the group stored');
    assert.deepEqual(made.group.sparklines, [
      { row: 1, col: 1, data: 'Sheet1!A1:C1' },
      { row: 2, col: 1, data: 'Sheet1!A2:C2' },
      { row: 3, col: 1, data: 'Sheet1!A3:C3' },
    ]);
    assert.deepEqual(made.data.map((d) => d.values), rows);

    // three 1 px lines drawn in the series colour (away from the selection's tint); the cell beside them stays clear
    await clickCell(page, 'E8');
    for (const ref of ['B2', 'B3', 'B4']) await until(async () => (await seriesPixels(page, ref)) > 6, `a line drawn in ${ref}`);
    assert.equal(await seriesPixels(page, 'C4'), 0);
    const lineInk = await seriesPixels(page, 'B4');

    // the Sparkline tab shows at a sparkline cell; Column fills far more of the cell
    await clickCell(page, 'B4');
    await page.click('[role=tab][data-tab=sparkline]');
    assert.equal(await page.getAttribute('[data-cmd=sparkTypeLine]', 'aria-pressed'), 'true');
    await page.click('[data-cmd=sparkTypeColumn]');
    await until(async () => (await groupsOf(shell))[0]?.group.kind === 'column', 'the group turned to columns');
    await until(async () => (await seriesPixels(page, 'B4')) > lineInk * 2, 'columns drawn');
    assert.equal(await page.getAttribute('[data-cmd=sparkTypeColumn]', 'aria-pressed'), 'true');
    // zoomed out to 50 %, B2's lowest column (its first value, 1) is still a bar in the series colour, a
    // whole row of pixels, not a half-tone line: the first slot's bar, at half the sheet's pixels
    await page.click('[role=tab][data-tab=view]');
    await page.selectOption('[data-cmd=zoom]', '50');
    const slot = { x: (110 + 4) / 2, y: (42 + 8) / 2, w: 8, h: 6 };
    await until(async () => (await colouredPixels(page, slot, SERIES, 60)) >= 6, 'the lowest column drawn as a bar at 50 %');
    await page.selectOption('[data-cmd=zoom]', '100');

    // undo: one step back to the lines
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await groupsOf(shell))[0]?.group.kind === 'line', 'the lines back');
    await until(async () => Math.abs((await seriesPixels(page, 'B4')) - lineInk) <= lineInk / 4, 'lines drawn again');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});
