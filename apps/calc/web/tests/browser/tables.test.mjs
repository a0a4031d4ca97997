import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { ask, backendCell, cellBox, choiceListLayout, clickCell, colouredPixels, CORPUS, openBook, openFile, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

const backendTables = async (shell) => (await ask(shell, { type: 'info' })).info.sheets[0].tables ?? [];
const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type);
const pixels = (page, ref, rgb) => colouredPixels(page, cellBox(ref), rgb, 24);

// Region, Qty and Sales in A1:C4; a table made with Ctrl+T, then the Table
// Design tab's commands, the totals menu, the resize check, a custom style,
// Convert to Range and undo, each checked in the back end and on the canvas.
test('tables: create, rename, totals, banding, resize check, custom style, convert to range, undo; a PivotTable of the table by name', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-tables-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Region' }, { row: 0, col: 1, input: 'Qty' }, { row: 0, col: 2, input: 'Sales' }];
    [['north', '3', '30'], ['south', '4', '50'], ['east', '5', '70']].forEach((r, i) => r.forEach((v, c) => cells.push({ row: i + 1, col: c, input: v })));
    await openBook(page, shell, dir, cells, 'sales.xlsx');

    // Ctrl+T on one cell of the block: the current region, headers guessed.
    await clickCell(page, 'B2');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    assert.equal(await page.inputValue('[data-testid=table-range]'), '=$A$1:$C$4');
    assert.equal(await page.isChecked('[data-testid=table-has-headers]'), true);
    // a range that does not parse disables OK
    await page.fill('[data-testid=table-range]', '=A1:');
    assert.equal(await page.isDisabled('[data-testid=create-table-ok]'), true);
    await page.fill('[data-testid=table-range]', '=$A$1:$C$4');
    await page.click('[data-testid=create-table-ok]');
    await until(async () => (await backendTables(shell)).length === 1, 'the table created');
    const made = applied(shell, 'createTable')[0].command;
    assert.deepEqual([made.r0, made.c0, made.r1, made.c1, made.hasHeaders], [0, 0, 3, 2, true]);
    // the header drawn in accent 1
    await until(async () => (await pixels(page, 'A1', [0x44, 0x72, 0xc4])) > 200, 'the header drawn in 4472C4');

    // Pointing at a data cell of the edited row writes its structured reference;
    // typing one completes the column names.
    await clickCell(page, 'E3');
    await page.keyboard.type('=');
    await page.waitForSelector('[data-testid=cell-editor]');
    const o0 = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    await page.mouse.click(o0.x + cellBox('C3').x + 10, o0.y + cellBox('C3').y + 5);
    await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=Table1[@Sales]', 'the pointed reference');
    await page.keyboard.type('+Table1[Q');
    await page.waitForSelector('[data-testid=completion]');
    assert.deepEqual(await page.$$eval('[data-testid=completion] b', (l) => l.map((b) => b.textContent)), ['Qty']);
    await page.keyboard.press('Tab');
    await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === '=Table1[@Sales]+Table1[Qty]', 'the column completed');
    await page.keyboard.press('Enter');
    await until(async () => /Table1\[@Sales\]\+Table1\[Qty\]/.test((await backendCell(shell, 2, 4))?.input ?? ''), 'the formula stored');

    // Ctrl+T inside the table: the overlap toast and no dialog.
    await clickCell(page, 'B2');
    await page.keyboard.press('Control+t');
    await until(async () => (await page.textContent('body')).includes("A table can't overlap another table."), 'the overlap toast');
    assert.equal(await page.$('[data-testid=create-table]'), null);

    // Insert › PivotTable inside the table proposes the table by its name.
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=pivotTable]');
    await page.waitForSelector('[data-testid=pivot-create]');
    assert.equal(await page.inputValue('[data-testid=pivot-source]'), 'Table1');
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=pivot-create]')) === null, 'the dialog closed');

    // Rename through the Table Design tab.
    await page.click('[role=tab][data-tab=tableDesign]');
    await page.fill('[data-testid=table-name]', '2 bad');
    assert.equal(await page.getAttribute('[data-testid=table-name]', 'aria-invalid'), 'true');
    await page.press('[data-testid=table-name]', 'Enter');
    assert.equal(applied(shell, 'renameTable').length, 0, 'a name that does not parse is not sent');
    await page.fill('[data-testid=table-name]', 'Figures');
    await page.press('[data-testid=table-name]', 'Enter');
    await until(async () => (await backendTables(shell))[0]?.name === 'Figures', 'renamed');

    // The table's filter button on A1 opens the panel over the table's own filter.
    const oa = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    await until(async () => {
      await page.mouse.click(oa.x + 46 + 64 - 9, oa.y + 22 + 20 - 9);
      return page.$('[data-testid=filter-panel]');
    }, 'the filter panel opened from the table button');
    await until(async () => (await page.$$('[data-testid=filter-entry]')).length === 3, 'three regions listed');
    await (await page.$('[data-testid=filter-entry]:has-text("south") input')).click();
    await page.click('[data-testid=filter-ok]');
    await until(() => applied(shell, 'setTableFilter').length === 1, 'setTableFilter sent');
    const tf = applied(shell, 'setTableFilter')[0].command;
    assert.deepEqual([tf.id, tf.col, tf.filter], [(await backendTables(shell))[0].id, 0, { kind: 'values', values: ['east', 'north'] }]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => !((await backendTables(shell))[0]?.autoFilter?.columns?.length), 'the filter undone');

    // Total Row: a SUBTOTAL of the last column.
    await page.click('[data-testid=table-total-row]');
    await until(async () => (await backendCell(shell, 4, 2))?.input === '=SUBTOTAL(109,[Sales])', 'the totals row sums Sales');
    assert.equal((await backendCell(shell, 4, 2)).display, '150');

    // Average from the totals menu of C5.
    await clickCell(page, 'C5');
    const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    // the button sits 1 px right of the cell (64 × 20 px), bottom-aligned, 16 px square
    await page.mouse.click(o.x + 46 + 3 * 64 + 1 + 8, o.y + 22 + 5 * 20 - 8);
    await page.waitForSelector('[data-testid=totals-menu] [role=menu]');
    await page.click('[data-testid=totals-menu] [data-id=totals-average]');
    await until(async () => (await backendCell(shell, 4, 2))?.input === '=SUBTOTAL(101,[Sales])', 'the average');
    assert.equal((await backendCell(shell, 4, 2)).display, '50');

    // Banded Rows off: the first data row loses its band.
    await until(async () => (await pixels(page, 'A2', [0xda, 0xe3, 0xf3])) > 200, 'A2 banded');
    await page.click('[data-cmd=tableBandedRows]');
    await until(async () => (await backendTables(shell))[0]?.look?.bandedRows === false, 'banding off');
    await until(async () => (await pixels(page, 'A2', [0xda, 0xe3, 0xf3])) < 20, 'the band gone from A2');

    // Resize to a range one row lower: refused with the header message.
    await page.click('[data-cmd=resizeTable]');
    await page.waitForSelector('[data-testid=resize-table]');
    await page.fill('[data-testid=table-range]', '=$A$2:$C$6');
    await page.waitForSelector('[data-testid=table-header-stays]');
    assert.match(await page.textContent('[data-testid=table-header-stays]'), /The headers must remain in the same row\./);
    assert.equal(await page.isDisabled('[data-testid=resize-table-ok]'), true);
    await page.fill('[data-testid=table-range]', '=$A$1:$D$5');
    assert.equal(await page.isDisabled('[data-testid=resize-table-ok]'), false);
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=resize-table]')) === null, 'resize closed');
    assert.equal(applied(shell, 'resizeTable').length, 0);

    // A new custom style with a red header, applied to the table.
    await page.click('[role=tab][data-tab=tableDesign]').catch(() => {});
    await clickCell(page, 'A2');
    await page.click('[data-cmd=tableQuickStyles]');
    await page.waitForSelector('[data-testid=table-style-gallery]');
    await page.click('[data-testid=table-style-new]');
    await page.waitForSelector('[data-testid=table-style-dialog]');
    assert.equal(await page.inputValue('[data-testid=table-style-name]'), 'Table Style 1');
    await page.fill('[data-testid=table-style-name]', 'TableStyleLight1');
    await page.waitForSelector('[data-testid=table-style-problem]');
    assert.equal(await page.isDisabled('[data-testid=table-style-ok]'), true);
    await page.fill('[data-testid=table-style-name]', 'TableStyleLight99');
    assert.equal(await page.isDisabled('[data-testid=table-style-ok]'), false, 'a number past the family is a custom name');
    await page.fill('[data-testid=table-style-name]', 'Red <b>head</b>');
    await page.click('[data-testid=table-style-elements] [data-value=headerRow]');
    await page.$eval('[data-testid=table-style-fill]', (el) => {
      el.value = '#ff0000';
      el.dispatchEvent(new Event('input', { bubbles: true }));
    });
    // the elements are the dialogs' list box of full rows; one with a format of its own shows in bold
    const elements = await choiceListLayout(page, '[data-testid=table-style-elements]');
    assert.ok(elements.listbox && elements.rows === 9 && elements.smallest >= 20, JSON.stringify(elements));
    assert.equal(elements.chosen, 'Header Row');
    assert.equal(await page.$eval('[data-testid=table-style-elements] [data-value=headerRow]', (e) => Number(getComputedStyle(e).fontWeight) >= 600), true, 'the header row in bold');
    await page.click('[data-testid=table-style-ok]');
    await until(async () => (await backendTables(shell))[0]?.style === 'Red <b>head</b>', 'the custom style applied');
    await until(async () => (await pixels(page, 'A1', [0xff, 0, 0])) > 200, 'the header drawn red');
    // the style name shows as text in the gallery
    await page.click('[data-cmd=tableQuickStyles]');
    await page.waitForSelector('[data-testid=table-style-gallery]');
    assert.equal(await page.$('[data-testid=table-style-gallery] b'), null, 'no markup from a style name');
    await page.click('[data-cmd=tableQuickStyles]');

    // Convert to Range keeps the look as direct formats.
    await page.click('[data-cmd=convertToRange]');
    await until(async () => (await backendTables(shell)).length === 0, 'converted');
    await until(async () => (await pixels(page, 'A1', [0xff, 0, 0])) > 200, 'the red header stays');
    const entries = applied(shell, 'convertToRange')[0].command.formats;
    assert.ok(entries.length > 0 && entries.length < 15, `runs and bands merged (${entries.length} entries for 15 cells)`);

    // Undo brings the table back.
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await backendTables(shell)).length === 1, 'the table back');
    assert.equal((await backendTables(shell))[0].name, 'Figures');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// Alt+Down on a header cell of a table opens that column's filter panel, as
// a click on its button does; elsewhere in the table it opens nothing.
test('tables: Alt+Down on a header cell opens its filter panel', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-tables-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Region' }, { row: 0, col: 1, input: 'Qty' }];
    [['north', '3'], ['south', '4']].forEach((r, i) => r.forEach((v, c) => cells.push({ row: i + 1, col: c, input: v })));
    await openBook(page, shell, dir, cells, 'alt-down.xlsx');
    await clickCell(page, 'A2');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    await page.click('[data-testid=create-table-ok]');
    await until(async () => (await backendTables(shell)).length === 1, 'the table created');
    await clickCell(page, 'B1');
    await page.keyboard.press('Alt+ArrowDown');
    await page.waitForSelector('[data-testid=filter-panel]');
    const entries = () => page.$$eval('[data-testid=filter-entry] .mv-fp-text', (l) => l.map((e) => e.textContent).join());
    await until(async () => (await entries()) === '3,4', "the Qty column's values");
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=filter-panel]')) === null, 'Escape closes the panel');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// A formula typed right of a table grows it by a calculated column that
// fills every data row; a formula typed into another row of that column
// replaces it in the whole column, as typed in the grid.
test('tables: a formula typed beside a table makes a calculated column, and a second one replaces it', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-tables-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Item' }, { row: 0, col: 1, input: 'Qty' }, { row: 0, col: 2, input: 'Price' }];
    [['pen', '3', '2'], ['ink', '4', '5'], ['pad', '5', '7']].forEach((r, i) => r.forEach((v, c) => cells.push({ row: i + 1, col: c, input: v })));
    await openBook(page, shell, dir, cells, 'calc-column.xlsx');
    await clickCell(page, 'B2');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    await page.click('[data-testid=create-table-ok]');
    await until(async () => (await backendTables(shell)).length === 1, 'the table created');
    const column = async () => Promise.all([1, 2, 3].map(async (r) => (await backendCell(shell, r, 3))?.input ?? ''));
    for (const [cell, typed, op, values] of [
      ['D2', '=[@Qty]*[@Price]', '*', ['6', '20', '35']],
      ['D3', '=[@Qty]+[@Price]', '+', ['5', '9', '12']],
    ]) {
      await clickCell(page, cell);
      await page.keyboard.type(typed);
      await page.keyboard.press('Enter');
      await until(async () => (await column()).every((f) => f.includes(op)), `${typed} in every row`).catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await column())}`);
      });
      assert.deepEqual(await Promise.all([1, 2, 3].map(async (r) => String((await backendCell(shell, r, 3))?.display ?? ''))), values, typed);
      assert.equal((await backendTables(shell))[0].c1, 3, 'the table grew by one column');
    }
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// A file saved with an older colour scheme (accent 1 4F81BD) holds a table
// in Medium 9 at C3:F13: its header is drawn in that scheme's accent 1 and
// its first band in that accent at tint 0.6, not in the default scheme's
// (4472C4, B4C7E7); the style gallery's preview of it takes the same accent.
test('tables: a built-in style draws in the workbook\'s own theme colours', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openFile(page, shell, join(CORPUS, 'excel-reference', 'table01.xlsx'));
    const cases = [
      { ref: 'C3', what: 'the header', own: [0x4f, 0x81, 0xbd], standard: [0x44, 0x72, 0xc4], share: 0.5 },
      { ref: 'D4', what: 'the first band', own: [0xb9, 0xcd, 0xe5], standard: [0xb4, 0xc7, 0xe7], share: 0.9 },
    ];
    for (const c of cases) {
      const box = cellBox(c.ref);
      const counts = async () => ({ own: await colouredPixels(page, box, c.own, 6), standard: await colouredPixels(page, box, c.standard, 6) });
      await until(async () => (await counts()).own > box.w * box.h * c.share, `${c.what} in the workbook's colour`).catch(async (e) => {
        throw new Error(`${e.message}: ${JSON.stringify(await counts())}`);
      });
      assert.equal((await counts()).standard, 0, `${c.what}: none of the default scheme's colour`);
    }
    await clickCell(page, 'C5');
    await page.click('[role=tab][data-tab=tableDesign]');
    const thumb = await page.$eval('[data-cmd=tableQuickStyles] .mv-tstyle-thumb > span', (e) => getComputedStyle(e).backgroundColor);
    assert.equal(thumb, 'rgb(79, 129, 189)', 'the gallery preview of the header');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
