import { test } from 'node:test';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { CORPUS, artifact, ask, backendCell, cellBox, colouredPixels, darkPixels, openFile, openWindow, until, useBrowser } from './harness.mjs';
import { FakeShell } from './fake-bridge.mjs';

const env = useBrowser();

async function gridOrigin(page) {
  const r = await page.$eval('[data-testid=grid]', (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.left, y: b.top };
  });
  return r;
}

test('values appear in their cells; mouse and keyboard select; a column resize reaches the back end', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const o = await gridOrigin(page);
  const grid = '[data-testid=grid]';
  const attr = (name) => page.getAttribute(grid, name);
  const click = (col, row) => page.mouse.click(o.x + 46 + col * 64 + 30, o.y + 22 + row * 20 + 10);
  // B3 = hello, D5 = 12345, typed into the grid
  await click(1, 2);
  await page.keyboard.type('hello');
  await page.keyboard.press('Enter');
  await click(3, 4);
  await page.keyboard.type('12345');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 4, 3))?.display === '12345', 'D5 in the back end');
  await until(async () => (await darkPixels(page, cellBox('B3'))) > 10, 'B3 painted');
  await until(async () => (await darkPixels(page, cellBox('D5'))) > 10, 'D5 painted');
  for (const empty of ['A1', 'C3', 'B2', 'D4']) assert.equal(await darkPixels(page, cellBox(empty)), 0, `${empty} empty`);
  await page.screenshot({ path: await artifact('grid.png') });

  // click C4, shift-click E6
  await click(2, 3);
  await until(async () => (await attr('data-active-cell')) === 'C4', 'C4 selected');
  await page.keyboard.down('Shift');
  await click(4, 5);
  await page.keyboard.up('Shift');
  await until(async () => (await attr('data-selection')) === 'C4:E6', 'C4:E6 selected');
  // drag from A1 to B2
  await page.mouse.move(o.x + 46 + 30, o.y + 22 + 10);
  await page.mouse.down();
  await page.mouse.move(o.x + 46 + 64 + 30, o.y + 22 + 20 + 10, { steps: 4 });
  await page.mouse.up();
  await until(async () => (await attr('data-selection')) === 'A1:B2', 'dragged A1:B2');
  // keyboard: arrows, shift+arrows, Ctrl+End (the back end's last used cell)
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await until(async () => (await attr('data-active-cell')) === 'B2', 'arrows to B2');
  await page.keyboard.press('Shift+ArrowDown');
  await until(async () => (await attr('data-selection')) === 'B2:B3', 'shift extends');
  await page.keyboard.press('Control+End');
  await until(async () => (await attr('data-active-cell')) === 'D5', 'Ctrl+End to the last used cell');
  await page.keyboard.press('Control+Home');
  await until(async () => (await attr('data-active-cell')) === 'A1', 'Ctrl+Home to A1');
  // column header click selects the whole column
  await page.mouse.click(o.x + 46 + 64 + 30, o.y + 10);
  await until(async () => (await attr('data-selection')) === 'B1:B1048576', 'column B selected');

  // drag the right edge of column B 40 px wider: 104 px = 14.14 characters
  await page.mouse.move(o.x + 46 + 128, o.y + 11);
  await page.mouse.down();
  await page.mouse.move(o.x + 46 + 168, o.y + 11, { steps: 5 });
  await page.mouse.up();
  const widthOfB = async () => (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 1, r1: 0, c1: 1 })).snapshot.cols.find((c) => c.col === 1)?.width;
  await until(async () => (await widthOfB()) !== undefined, 'column width in the back end');
  assert.equal(await widthOfB(), 14.14);
  // the cells right of B moved: D5's text is now 40 px further right
  await until(async () => (await darkPixels(page, { ...cellBox('D5'), x: cellBox('D5').x + 40 })) > 10, 'D5 moved right');
  // one undo gives column B its width back
  await page.keyboard.press('Escape');
  await page.keyboard.press('Control+z');
  await until(async () => (await widthOfB()) === undefined || (await widthOfB()) === null, 'width undone');
  assert.deepEqual(errors, []);
  await page.close();
});

// Notes, freezing, zoom and splitting are not in the back end yet: this one runs on the stand-in.
test('a note marker; frozen panes, zoom and split reach the model', async () => {
  const shell = new FakeShell();
  shell.document.seed = (d) => {
    d.run({ type: 'setInput', sheet: 1, row: 2, col: 1, input: 'hello' }); // B3
    d.run({ type: 'setInput', sheet: 1, row: 4, col: 3, input: '12345' }); // D5
    d.run({ type: 'setNote', sheet: 1, row: 6, col: 0 }); // A7
    d.run({ type: 'setColWidth', sheet: 1, col: 1, width: 14.14 }); // B: 104 px
  };
  const { page, errors } = await openWindow(env.browser.context, env.server.url, { shell });
  await page.waitForSelector('[data-calc-grid]');
  await until(async () => (await darkPixels(page, cellBox('B3'))) > 10, 'B3 painted');
  // the note marker: a red triangle in A7's top-right corner
  const a7 = cellBox('A7');
  assert.ok((await colouredPixels(page, { x: a7.x + a7.w - 3, y: a7.y - 3, w: 6, h: 4 }, [208, 2, 27])) > 3, 'note marker');
  const o = await gridOrigin(page);
  const grid = '[data-testid=grid]';
  const attr = (name) => page.getAttribute(grid, name);

  // freeze panes at C5: four rows and two columns; the frozen lines are drawn
  await page.keyboard.press('Escape');
  await page.mouse.click(o.x + 46 + 40 + 2 * 64 + 30, o.y + 22 + 4 * 20 + 10);
  await until(async () => (await attr('data-active-cell')) === 'C5', 'C5 selected');
  await page.click('[data-tab=view]');
  await page.click('[data-cmd=freezeMenu]');
  await page.click('.mv-menu [data-id=freezeSelection]');
  await until(() => shell.document.doc.sheets[0].view?.frozenRows === 4, 'frozen rows sent');
  assert.deepEqual(shell.document.doc.sheets[0].view, { frozenRows: 4, frozenCols: 2, topRow: 0, leftCol: 0 });
  // scrolling leaves the frozen rows in place: A1..B4 keep their place while the rest moves
  await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 400));
  await until(async () => (await darkPixels(page, cellBox('B3'))) > 10, 'B3 still shown in the frozen rows');

  // zoom 200 %: the grid is drawn twice as large and clicks still find their cells
  await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 0));
  await page.selectOption('[data-cmd=zoom]', '200');
  await until(() => shell.document.doc.sheets[0].view?.zoom === 200, 'zoom sent');
  await until(async () => (await page.$eval(grid, (e) => getComputedStyle(e).zoom)) === '2', 'grid zoomed');
  const oz = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  await page.mouse.click(oz.x + 2 * (46 + 40 + 64 + 30), oz.y + 2 * (22 + 10));
  await until(async () => (await attr('data-active-cell')) === 'B1', 'a click at 200 % selects B1');
  await page.click('[data-tab=view]');
  await page.click('[data-cmd=zoomTo100]');
  await until(async () => (await page.$eval(grid, (e) => getComputedStyle(e).zoom)) === '1', 'back to 100 %');

  // Split unfreezes and splits at the active cell, in one undo step
  await page.click('[data-cmd=split]');
  await until(() => (shell.document.doc.sheets[0].view?.splitX ?? 0) > 0, 'split sent');
  const v = shell.document.doc.sheets[0].view;
  assert.equal(v.frozenRows, 0);
  assert.ok(v.splitX > 0 && v.splitY > 0);
  // dragging the vertical split bar to the left edge removes that split
  const sx = v.splitX / 15;
  await page.mouse.move(o.x + 46 + sx, o.y + 22 + 300);
  await page.mouse.down();
  await page.mouse.move(o.x + 46 + 3, o.y + 22 + 300, { steps: 4 });
  await page.mouse.up();
  await until(() => shell.document.doc.sheets[0].view?.splitX === 0, 'vertical split removed');
  assert.ok(shell.document.doc.sheets[0].view.splitY > 0);
  assert.deepEqual(errors, []);
  await page.close();
});

// The files' Office fonts are drawn in faces with their widths: a digit of
// 11 pt Calibri is 1038/2048 em, and Cambria comes in its metric twin rather
// than the serif fallback, so a column holds what it held where the file was
// made ("$5.50" in a default width).
test('Calibri and Cambria are measured with their own widths', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const px = (11 * 96) / 72;
  const widths = await page.evaluate((px) => {
    const ctx = document.createElement('canvas').getContext('2d');
    const w = (font, text) => ((ctx.font = `${px}px ${font}`), ctx.measureText(text).width);
    return {
      calibri: w('Calibri, Carlito, Arial, sans-serif', '0'),
      cambria: w('Cambria, Caladea, serif', 'Total 0123'),
      caladea: w('Caladea', 'Total 0123'),
      serif: w('DejaVu Serif', 'Total 0123'),
      money: w('Calibri, Carlito, Arial, sans-serif', '$5.50'),
    };
  }, px);
  assert.ok(Math.abs(widths.calibri - (px * 1038) / 2048) < 0.05, `a Calibri digit ${widths.calibri} px`);
  assert.ok(widths.cambria === widths.caladea && widths.cambria !== widths.serif, `Cambria text ${JSON.stringify(widths)}`);
  // a default column (64 px less its 2 px margins on either side) holds it
  assert.ok(widths.money < 60, `"$5.50" ${widths.money} px`);
  assert.deepEqual(errors, []);
  await page.close();
});

// A workbook saved with an older colour scheme fills A1:A6 with its dark 2
// (1F497D) at six tints: the cells are drawn in that scheme's colour, not the
// default scheme's dark 2 (44546A).
test('cells draw theme colours in the workbook\'s own scheme', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openFile(page, shell, join(CORPUS, 'excel-reference', 'theme_color04.xlsx'));
    const a1 = cellBox('A1');
    const counts = async () => ({ own: await colouredPixels(page, a1, [0x1f, 0x49, 0x7d], 12), standard: await colouredPixels(page, a1, [0x44, 0x54, 0x6a], 12) });
    await until(async () => (await counts()).own > a1.w * a1.h * 0.9, 'A1 filled with the workbook\'s dark 2').catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await counts())}`);
    });
    assert.equal((await counts()).standard, 0, 'no default dark 2');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
