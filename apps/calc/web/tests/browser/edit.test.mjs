import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, backendCell, cellBox, clickCell, darkPixels, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const grid = '[data-testid=grid]';

test('typing values and a formula computes it; undo and redo', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  await page.keyboard.type('2');
  await page.keyboard.press('Tab');
  await page.keyboard.type('3');
  await page.keyboard.press('Tab');
  await page.keyboard.type('=A1+B1');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 2))?.display === '5', 'C1 computed by the back end');
  assert.equal((await backendCell(shell, 0, 2)).input, '=A1+B1');
  // the grid writes its active-cell attribute when it paints the next frame
  await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'C2', 'Enter moves to C2');
  await until(async () => (await darkPixels(page, cellBox('C1'))) > 5, 'C1 shows its value');
  // the formula bar shows the input of the active cell
  await page.keyboard.press('ArrowUp');
  await until(async () => (await page.inputValue('[data-testid=formula-input]')) === '=A1+B1', 'formula bar shows the formula');
  await page.screenshot({ path: await artifact('edit.png') });

  await page.keyboard.press('Control+z');
  await until(async () => (await backendCell(shell, 0, 2)) === null, 'undo removes the formula');
  assert.equal((await backendCell(shell, 0, 1)).display, '3', 'one undo step takes back one commit');
  await until(async () => (await darkPixels(page, cellBox('C1'))) === 0, 'C1 blank after undo');
  await page.keyboard.press('Control+y');
  await until(async () => (await backendCell(shell, 0, 2))?.display === '5', 'redo brings it back');
  await until(async () => (await darkPixels(page, cellBox('C1'))) > 5, 'C1 painted after redo');

  // a broken formula stays in the editor with its message and is not sent
  await page.keyboard.press('ArrowDown');
  await page.keyboard.type('=SUM(A1:B');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-testid=edit-error]');
  assert.match(await page.textContent('[data-testid=edit-error]'), /in call to SUM, found end of formula – fix or press Esc to discard/);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('[data-testid=cell-editor]'), null);
  assert.equal(await backendCell(shell, 1, 2), null, 'nothing reached the back end');
  assert.deepEqual(errors, []);
  await page.close();
});

test('point mode inserts clicked references; completion and the argument tip', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  for (const v of ['4', '5', '6']) {
    await page.keyboard.type(v);
    await page.keyboard.press('Tab');
  }
  await until(async () => (await backendCell(shell, 0, 2))?.display === '6', 'A1:C1 entered');
  const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const click = (col, row) => page.mouse.click(o.x + 46 + col * 64 + 30, o.y + 22 + row * 20 + 10);
  await click(3, 0); // D1
  await page.keyboard.type('=');
  await click(0, 0);
  await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=A1', 'A1 pointed');
  await page.keyboard.type('+');
  await click(1, 0);
  await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=A1+B1', 'B1 pointed');
  await click(2, 0); // caret still at the end: replaces B1
  await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=A1+C1', 'C1 replaces B1');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 3))?.display === '10', 'D1 computed by the back end');
  assert.equal((await backendCell(shell, 0, 3)).input, '=A1+C1');

  // completion: =su lists SUBSTITUTE first; Tab writes it with its parenthesis
  await click(4, 0);
  await page.keyboard.type('=su');
  await page.waitForSelector('[data-testid=completion]');
  const items = await page.$$eval('[data-testid=completion] li b', (els) => els.map((e) => e.textContent));
  assert.deepEqual(items.slice(0, 4), ['SUBSTITUTE', 'SUBTOTAL', 'SUM', 'SUMIF']);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Tab');
  await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=SUM(', 'SUM accepted');
  await page.waitForSelector('[data-testid=arg-tip]');
  assert.match(await page.textContent('[data-testid=arg-tip]'), /^SUM\(number1, \[number2\], \.\.\.\)$/);
  await page.keyboard.press('Escape');

  // the Name Box goes to a typed reference and shows the address
  await page.click('[data-testid=name-box]');
  await page.keyboard.type('c5');
  await page.keyboard.press('Enter');
  await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'C5', 'Name Box goes to C5');
  assert.equal(await page.inputValue('[data-testid=name-box]'), 'C5');

  // Insert Function through fx
  await page.click('[data-testid=fx]');
  await page.waitForSelector('[data-testid=insert-function]');
  await page.fill('[data-testid=insert-function] input', 'standard deviation');
  const found = await page.$$eval('[data-testid=insert-function] [role=option]', (els) => els.map((e) => e.textContent));
  assert.deepEqual(found, ['STDEV', 'STDEV.P', 'STDEV.S', 'STDEVP']);
  await page.keyboard.press('Enter');
  await until(async () => (await page.inputValue('[data-testid=formula-input]')) === '=STDEV()', 'STDEV inserted as a call');
  assert.deepEqual(errors, []);
  await page.close();
});

// About 4,000 characters typed into one cell: the editor grows only to the
// grid's edges, then wraps and scrolls; the grid keeps its place and its
// painting around the editor; the text is stored whole.
test('a long text in the cell editor stays inside the grid and the grid stays painted', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  await page.click('[data-testid=name-box]');
  await page.keyboard.type('D24');
  await page.keyboard.press('Enter');
  await page.keyboard.type('below');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 23, 3))?.input === 'below', 'D24 entered');
  await page.click('[data-testid=name-box]');
  await page.keyboard.type('B2');
  await page.keyboard.press('Enter');
  await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B2', 'B2 active');
  const text = 'The quick brown fox jumps over the lazy dog. '.repeat(89);
  await page.keyboard.type('x');
  // the text arrives at once, as a paste into the open editor does
  await until(async () => (await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))) === 'cell-editor', 'the editor focused');
  await page.keyboard.insertText(text);
  await page.keyboard.type('yz');
  await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === `x${text}yz`, 'the text in the editor');
  const geo = await page.evaluate(() => {
    const g = document.querySelector('[data-testid=grid]');
    const ed = document.querySelector('[data-testid=cell-editor]');
    return { grid: g.getBoundingClientRect().toJSON(), editor: ed.getBoundingClientRect().toJSON(), scroll: [g.scrollLeft, g.scrollTop], rows: ed.scrollHeight > ed.clientHeight };
  });
  assert.deepEqual(geo.scroll, [0, 0], 'the grid keeps its place');
  assert.ok(geo.editor.right <= geo.grid.right + 1 && geo.editor.bottom <= geo.grid.bottom + 1, `the editor inside the grid: ${JSON.stringify(geo)}`);
  assert.ok(geo.editor.height > 60, 'the editor grew downward');
  // the cells outside the editor are still painted where they were
  await until(async () => (await darkPixels(page, cellBox('D24'))) > 5, 'D24 still shows its text');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 1, 1))?.input === `x${text}yz`, 'stored whole');
  assert.deepEqual(errors, []);
  await page.close();
});

// A file saved with a circular reference says so when it opens, as a typed
// one does; a number with more digits than typing keeps (a sum's noise)
// shows in the formula bar and the cell editor as it would be typed.
test('an opened file reports its circular reference; numbers edit with 15 digits at most', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-edit-'));
  try {
    const cells = [
      { row: 0, col: 0, input: '15803.869999999997' },
      { row: 1, col: 0, input: '-0.30000000000000004' },
      { row: 0, col: 2, input: '=D1+1' },
      { row: 0, col: 3, input: '=C1*2' },
    ];
    await openBook(page, shell, dir, cells, 'cycle.xlsx');
    await until(async () => (await page.textContent('[data-testid=status-bar]'))?.includes('Circular reference: C1'), 'the cycle is reported on open');
    for (const [ref, typed] of [['A1', '15803.87'], ['A2', '-0.3']]) {
      await clickCell(page, ref);
      await until(async () => (await page.inputValue('[data-testid=formula-input]')) === typed, `${ref} in the formula bar as typed`);
      await page.keyboard.press('F2');
      assert.equal(await page.inputValue('[data-testid=cell-editor]'), typed, `${ref} in the cell editor as typed`);
      await page.keyboard.press('Escape');
    }
    assert.equal((await backendCell(shell, 0, 0)).input, '15803.87', 'the back end gives the same text');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});
