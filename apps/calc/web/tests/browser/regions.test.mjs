import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, backendCell, cellBox, clickCell, openBook, openFile, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

const ROWS = 5000;
const REGIONS = ['East', 'North', 'South', 'West'];
const PRODUCTS = ['Apples', 'Bread', 'Cheese', 'Dates', 'Eggs'];
// Region in blocks of 1,250 rows (sorted, as Subtotal wants), the products
// in turn (20 distinct pairs), a date, and the amounts 1..5,000 shuffled.
const record = (r) => [REGIONS[Math.floor(r / 1250)], PRODUCTS[r % 5], `2024-01-${String((r % 28) + 1).padStart(2, '0')}`, String(((r * 37 + 11) % ROWS) + 1)];
const TOTAL = (ROWS * (ROWS + 1)) / 2;

const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type);
const last = (shell, type) => applied(shell, type).at(-1)?.command;
const info = async (shell) => (await ask(shell, { type: 'info' })).info;
/** The inputs of A1:E(ROWS + 10) as the back end holds them, one line per cell. */
const contents = async (shell) =>
  (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: ROWS + 10, c1: 4 })).snapshot.cells.map((c) => `${c.row},${c.col},${c.input}`).join('\n');

// A 5,000-row list opened from a file with the grid at its top, so that the
// page holds only its first blocks: every command that widens the active
// cell to its region, guesses a header or proposes a range acts on all
// 5,000 rows, as the back end's cells show; each is undone before the next.
test('commands on one cell of a 5,000-row list act on all its rows', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-regions-'));
  try {
    const cells = ['Region', 'Product', 'Date', 'Amount'].map((input, col) => ({ row: 0, col, input }));
    for (let r = 0; r < ROWS; r++) record(r).forEach((input, col) => cells.push({ row: r + 1, col, input }));
    await openBook(page, shell, dir, cells, 'sales.xlsx');
    const original = await contents(shell);
    const at = async (ref) => {
      await clickCell(page, ref);
      await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === ref, `${ref} active`);
    };
    const undo = async (what) => {
      await page.focus('[data-calc-grid]');
      await page.keyboard.press('Control+z');
      await until(async () => (await contents(shell)) === original, `${what} undone`, 10000);
    };

    // Ctrl+A and Ctrl+End reach the list's last cell, not the last loaded one.
    await page.focus('[data-calc-grid]');
    await until(async () => {
      await page.keyboard.press('Control+a');
      return (await page.getAttribute(grid, 'data-selection')) === `A1:D${ROWS + 1}`;
    }, 'Ctrl+A selects the used extent');
    await page.keyboard.press('Control+End');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === `D${ROWS + 1}`, 'Ctrl+End at the last cell');
    await page.keyboard.press('Control+Home');

    // AutoSum below the list with the page at its end (the rows between
    // never loaded): the sum covers every row.
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(`D${ROWS + 2}`);
    await page.keyboard.press('Enter');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === `D${ROWS + 2}`, 'below the list');
    await page.focus('[data-calc-grid]');
    // the cell above is read from the page once its block has come
    await until(async () => {
      await page.keyboard.press('Alt+=');
      await page.waitForSelector('[data-testid=cell-editor]');
      if ((await page.inputValue('[data-testid=cell-editor]')) !== '=SUM()') return true;
      await page.keyboard.press('Escape');
      return false;
    }, 'AutoSum found the numbers above');
    await until(async () => (await page.inputValue('[data-testid=cell-editor]')) === `=SUM(D2:D${ROWS + 1})`, 'AutoSum over the whole column');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+Home');
    await until(async () => (await page.$eval('[data-calc-grid]', (e) => e.scrollTop)) === 0, 'back at the top');

    // Remove Duplicates over Region and Product: 20 pairs stay, everything below them goes.
    await page.click('[role=tab][data-tab=data]');
    await at('A3');
    await page.click('[data-cmd=removeDuplicates]');
    await page.waitForSelector('[data-testid=remove-duplicates]');
    assert.equal(await page.isChecked('[data-testid=remove-duplicates-header]'), true, 'the header guessed');
    const columns = await page.$$('[data-testid=remove-duplicates] .mv-list input');
    await columns[2].click();
    await columns[3].click();
    await page.click('[data-testid=remove-duplicates-ok]');
    await page.waitForSelector('[data-testid=duplicates-result]');
    assert.match(await page.textContent('[data-testid=duplicates-result-text]'), /^4980 duplicate values found and removed; 20 unique/);
    const dup = last(shell, 'removeDuplicates');
    assert.deepEqual([dup.r0, dup.c0, dup.r1, dup.c1, dup.columns], [0, 0, ROWS, 3, [0, 1]]);
    assert.equal((await backendCell(shell, 20, 1))?.display, 'Eggs', 'the 20th pair');
    assert.equal(await backendCell(shell, ROWS, 0), null, 'the last rows were treated too');
    await page.keyboard.press('Escape');
    await undo('Remove Duplicates');

    // Subtotal at each change in Region: four totals and the grand total below row 5,001.
    await at('A3');
    await page.click('[data-cmd=subtotal]');
    await page.waitForSelector('[data-testid=subtotal]');
    await page.click('[data-testid=subtotal-ok]');
    await until(async () => (await backendCell(shell, ROWS + 5, 0))?.display === 'Grand Total', 'the grand total after the last row', 10000);
    assert.equal((await backendCell(shell, ROWS + 5, 3))?.display, String(TOTAL));
    assert.equal((await backendCell(shell, ROWS + 4, 0))?.display, 'West Total');
    await undo('Subtotal');

    // Sort A to Z on Amount: 1 comes first, 5,000 last, the rows kept whole.
    await at('D3');
    await page.click('[data-cmd=sortAsc]');
    await until(async () => (await backendCell(shell, ROWS, 3))?.display === String(ROWS), 'sorted by Amount', 10000);
    assert.equal((await backendCell(shell, 1, 3))?.display, '1');
    const firstRow = record([...Array(ROWS).keys()].find((r) => record(r)[3] === '1'));
    assert.equal((await backendCell(shell, 1, 0))?.display, firstRow[0]);
    await undo('Sort');

    // Filter over the whole list.
    await at('B3');
    await page.keyboard.press('Control+Shift+L');
    await until(async () => (await info(shell)).sheets[0].autoFilter, 'the AutoFilter set');
    const af = (await info(shell)).sheets[0].autoFilter;
    assert.deepEqual([af.r0, af.c0, af.r1, af.c1], [0, 0, ROWS, 3]);
    await page.keyboard.press('Control+Shift+L');
    await until(async () => !(await info(shell)).sheets[0].autoFilter, 'the AutoFilter off');

    // Create Table over the current region, headers guessed.
    await at('A3');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    assert.equal(await page.inputValue('[data-testid=table-range]'), `=$A$1:$D$${ROWS + 1}`);
    assert.equal(await page.isChecked('[data-testid=table-has-headers]'), true);
    await page.click('[data-testid=create-table-ok]');
    await until(async () => ((await info(shell)).sheets[0].tables ?? []).length === 1, 'the table made');
    assert.equal(last(shell, 'createTable').r1, ROWS);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => ((await info(shell)).sheets[0].tables ?? []).length === 0, 'the table undone');

    // The PivotTable source proposed for one cell is the whole list.
    await at('A3');
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=pivotTable]');
    await page.waitForSelector('[data-testid=pivot-create]');
    assert.equal(await page.inputValue('[data-testid=pivot-source]'), `Sheet1!$A$1:$D$${ROWS + 1}`);
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=pivot-create]')) === null, 'the dialog closed');

    // Flash Fill from a header in E1 and one example in E2 fills down to the last row.
    await at('E1');
    await page.keyboard.type('Item');
    await page.keyboard.press('Enter');
    await page.keyboard.type('Apples');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, 1, 4))?.display === 'Apples', 'the example stored');
    await at('E3');
    await page.keyboard.press('Control+e');
    await until(() => applied(shell, 'flashFill').length === 1, 'flashFill sent', 10000);
    assert.equal(last(shell, 'flashFill').cells.length, ROWS - 1, 'every row below the example');
    await until(async () => (await backendCell(shell, ROWS, 4))?.display === record(ROWS - 1)[1], 'the last row filled');
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await backendCell(shell, ROWS, 4)) === null, 'Flash Fill undone');
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    await until(async () => (await contents(shell)) === original, 'the header and the example undone');

    // Create Names from Selection over A1:D5001: the guess reads the real
    // cells (texts all down column A), the names cover every row.
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(`A1:D${ROWS + 1}`);
    await page.keyboard.press('Enter');
    await until(async () => (await page.getAttribute(grid, 'data-selection')) === `A1:D${ROWS + 1}`, 'the list selected');
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+Shift+F3');
    await page.waitForSelector('[data-testid=create-names]');
    const edges = await page.$$('[data-testid=create-names] input[type=checkbox]');
    assert.deepEqual(await Promise.all(edges.map((e) => e.isChecked())), [true, true, false, false], 'top row and left column guessed');
    await edges[1].click();
    await page.click('[data-testid=create-names-ok]');
    await until(async () => (await ask(shell, { type: 'names', sheet: 0 })).names.length === 4, 'four names made');
    const names = (await ask(shell, { type: 'names', sheet: 0 })).names.map((n) => [n.name, n.refersTo]);
    assert.deepEqual(names.find(([n]) => n === 'Amount'), ['Amount', `Sheet1!$D$2:$D$${ROWS + 1}`]);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// A 12,000-row list of "name,number" texts in column A, one cell far below
// in C: a merge asks before discarding the far value, jumps with Ctrl+Arrow
// end where the document's cells end, not where the loaded rows do, the keys
// typed after a jump go where it lands, Text to Columns splits every line
// of a selection longer than its preview, and Hide Detail finds the summary
// row of a group longer than the loaded rows.
test('merging, Ctrl+Arrow jumps, Text to Columns and Hide Detail reach past the loaded rows of a 12,000-row list', async () => {
  const LONG = 12000;
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-jumps-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Pair' }, { row: 0, col: 2, input: 'top' }, { row: LONG - 100, col: 2, input: 'far' }];
    for (let r = 1; r <= LONG; r++) cells.push({ row: r, col: 0, input: `p${r},${r}` });
    // rows 2 to 11,001 grouped in the file, so the page learns of the group from its blocks only
    await openBook(page, shell, dir, cells, 'pairs.xlsx', [{ type: 'groupOutline', sheet: 0, axis: 'rows', i0: 1, i1: LONG - 1001, ungroup: false }]);
    const active = async (ref, what) => until(async () => (await page.getAttribute(grid, 'data-active-cell')) === ref, what);
    // by the name box: the outline's gutter moves the cells from where a click would find them
    const select = async (ref) => {
      await page.click('[data-testid=name-box]');
      await page.keyboard.type(ref);
      await page.keyboard.press('Enter');
      await until(async () => (await page.getAttribute(grid, ref.includes(':') ? 'data-selection' : 'data-active-cell')) === ref, `${ref} selected`);
      await page.focus('[data-calc-grid]');
    };
    const applies = () => shell.requests.filter((r) => r && r.type === 'apply').length;
    // Hide Detail in a group of rows reaching past the loaded ones collapses it at its summary row
    await select('A3');
    await page.click('[role=tab][data-tab=data]');
    await page.click('[data-cmd=hideDetail]');
    await until(() => applied(shell, 'setOutlineCollapsed').length === 1, 'Hide Detail sent');
    assert.deepEqual(last(shell, 'setOutlineCollapsed'), { type: 'setOutlineCollapsed', sheet: 0, axis: 'rows', index: LONG - 1000, collapsed: true });
    const rowViews = (await ask(shell, { type: 'snapshot', sheet: 0, r0: LONG - 1001, c0: 0, r1: LONG - 1000, c1: 0 })).snapshot.rows ?? [];
    assert.ok(rowViews.some((r) => r.row === LONG - 1001 && r.hidden), 'the group\'s last row hidden');
    assert.ok(rowViews.some((r) => r.row === LONG - 1000 && r.collapsed), 'the summary row marked collapsed');
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    const shown = async () => !((await ask(shell, { type: 'snapshot', sheet: 0, r0: 1, c0: 0, r1: 1, c1: 0 })).snapshot.rows ?? []).some((r) => r.hidden);
    await until(shown, 'the group open again');
    const before = applies();
    // Merge & Center over C1:C(far) first asks, since it would discard the far value
    await select(`C1:C${LONG - 99}`);
    await page.click('[role=tab][data-tab=home]');
    await page.click('[data-cmd=mergeCenter]');
    await page.waitForSelector('[data-testid=merge-confirm]');
    await page.click('[data-testid=merge-confirm] button:not(.mv-primary)');
    await until(async () => (await page.$('[data-testid=merge-confirm]')) === null, 'the question closed');
    assert.equal(applies(), before, 'nothing merged');
    await select('A1');
    await page.keyboard.press('Control+ArrowDown');
    await active(`A${LONG + 1}`, 'Ctrl+Down at the list\'s last row');
    await page.keyboard.press('Control+ArrowUp');
    await active('A1', 'Ctrl+Up back at the top');
    // Ctrl+Down over the gap in C, then keys typed at once: they go where the jump landed
    await select('C1');
    await page.keyboard.press('Control+ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.type('next');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, LONG - 99, 2))?.display === 'next', 'typed below the far cell', 10000);
    assert.equal(await backendCell(shell, 2, 2), null, 'nothing typed near the top');
    // Ctrl+Shift+Down from A2 selects the whole list below the header
    await select('A2');
    await page.keyboard.press('Control+Shift+ArrowDown');
    await until(async () => (await page.getAttribute(grid, 'data-selection')) === `A2:A${LONG + 1}`, 'the list selected');

    await page.click('[role=tab][data-tab=data]');
    await page.click('[data-cmd=textToColumns]');
    await page.waitForSelector('[data-testid=text-wizard]');
    await page.click('[data-testid=wizard-next]');
    await page.uncheck('[data-testid=wizard-tab]');
    await page.check('[data-testid=wizard-comma]');
    await page.click('[data-testid=wizard-finish]');
    await until(async () => (await backendCell(shell, LONG, 1))?.display === String(LONG), 'the last line split', 20000);
    assert.equal((await backendCell(shell, LONG, 0))?.display, `p${LONG}`);
    assert.equal((await backendCell(shell, 1, 1))?.display, '1');

    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// Flash Fill next to a list longer than the rows it reads says so and writes nothing.
test('Flash Fill refuses a list longer than it fills, leaving every cell as it was', async () => {
  const HUGE = 100001;
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-flash-long-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Code' }, { row: 0, col: 1, input: 'Short' }, { row: 1, col: 1, input: 'c1' }];
    for (let r = 1; r <= HUGE; r++) cells.push({ row: r, col: 0, input: `c${r}-x` });
    await openBook(page, shell, dir, cells, 'codes.xlsx');
    await clickCell(page, 'B3');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B3', 'B3 active');
    await page.keyboard.press('Control+e');
    await page.waitForSelector('[data-testid=toast]');
    assert.ok((await page.textContent('[data-testid=toast]')).startsWith(`Flash Fill works on lists of up to 100000 rows; this one has ${HUGE + 1}. Nothing was filled.`));
    assert.equal(shell.requests.filter((r) => r && r.type === 'apply').length, 0, 'nothing written');
    assert.equal(await backendCell(shell, 2, 1), null);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// A 5,000-row list opened at its top, the page holding its first blocks only:
// AutoFit fits the long text of row 4,000 and a row to a cell far right of
// the columns shown, Ctrl+Up from below a 9,000-row
// spill lands on its last cell, the filter menu of a column whose first
// hundred rows are texts and the rest numbers offers number filters, and the
// records found count every row the filter hides, in the file opened again
// too.
test('AutoFit, Ctrl+Arrow over a spill and the filter\'s counts read every row, not the loaded ones', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-reads-'));
  try {
    const long = 'Row 4,000 holds the widest text of the Name column!!!';
    assert.equal(long.length, 53);
    const cells = [{ row: 0, col: 0, input: 'Name' }, { row: 0, col: 1, input: 'Score' }];
    for (let r = 1; r <= ROWS; r++) cells.push({ row: r, col: 0, input: r === 3999 ? long : `n${r}` }, { row: r, col: 1, input: r <= 100 ? 'n/a' : String(r) });
    // AZ2, far right of the columns shown, in 40 pt.
    cells.push({ row: 1, col: 51, input: 'Tall' });
    await openBook(page, shell, dir, cells, 'reads.xlsx', [{ type: 'applyStyle', sheet: 0, r0: 1, c0: 51, r1: 1, c1: 51, patch: { font: { size: 4000 } } }]);
    const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const select = async (ref) => {
      await page.click('[data-testid=name-box]');
      await page.keyboard.type(ref);
      await page.keyboard.press('Enter');
      await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === ref, `${ref} active`);
      await page.focus('[data-calc-grid]');
    };

    // A double click on the right edge of A's header fits row 4,000's text; undone after.
    const widthOfA = async () => (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 0, c1: 0 })).snapshot.cols.find((c) => c.col === 0)?.width ?? null;
    await page.mouse.dblclick(o.x + 46 + 64, o.y + 11);
    await until(async () => (await widthOfA()) !== null, 'column A fitted');
    assert.ok((await widthOfA()) > 30, `A fits the 53 characters of row 4,000 (width ${await widthOfA()})`);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await widthOfA()) === null, 'the fit undone');

    // A double click on the lower edge of row 2's header fits AZ2's 40 pt text; undone after.
    const heightOf2 = async () => (await ask(shell, { type: 'snapshot', sheet: 0, r0: 1, c0: 0, r1: 1, c1: 0 })).snapshot.rows?.find((r) => r.row === 1)?.height ?? null;
    await page.mouse.dblclick(o.x + 20, o.y + 22 + 2 * 20);
    await until(async () => (await heightOf2()) !== null, 'row 2 fitted');
    assert.ok((await heightOf2()) > 30, `row 2 fits 40 pt (height ${await heightOf2()})`);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await heightOf2()) === null, 'the row fit undone');

    // Below the spill of E1, Ctrl+Up lands on its last cell, then runs up it to E1.
    await select('E1');
    await page.keyboard.type('=SEQUENCE(9000)');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, 8999, 4))?.display === '9000', 'the spill reaches E9000', 10000);
    await select('E9500');
    await page.keyboard.press('Control+ArrowUp');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'E9000', 'Ctrl+Up on the spill\'s last cell', 10000);
    await page.keyboard.press('Control+ArrowUp');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'E1', 'Ctrl+Up along the spill to its anchor', 10000);

    // The filter on A1:B5001; B's menu offers number filters, and keeping "n/a" finds 100 records.
    await select('A1');
    await page.keyboard.press('Control+Shift+L');
    await until(() => applied(shell, 'setAutoFilter').length === 1, 'setAutoFilter sent');
    const b1 = cellBox('B1');
    await until(async () => {
      await page.mouse.click(o.x + b1.x - 3 + 64 - 9, o.y + b1.y - 3 + 20 - 9);
      return page.$('[data-testid=filter-panel]');
    }, 'the filter panel of B opened');
    await until(async () => (await page.textContent('[data-testid=filter-presets]'))?.includes('Number Filters'), 'number filters for a column of more numbers than texts');
    await page.fill('[data-testid=filter-search]', 'n/a');
    await page.click('[data-testid=filter-ok]');
    await until(() => applied(shell, 'setFilterColumn').length === 1, 'setFilterColumn sent');
    assert.deepEqual(applied(shell, 'setFilterColumn')[0].command.filter, { kind: 'values', values: ['n/a'] });
    await until(async () => (await page.textContent('[data-testid=status-records]')) === '100 of 5,000 records found', 'records found over every row', 10000);
    // Saved and opened again, the rows hidden before the page ever held them count too.
    const file = join(dir, 'filtered.xlsx');
    await writeFile(file, Buffer.from((await ask(shell, { type: 'saveXlsx' })).bytesBase64, 'base64'));
    const again = await openWindow(env.browser.context, env.server.url);
    await again.page.waitForSelector('[data-calc-grid]');
    await until(() => again.shell.titles.length > 0, 'the second window loaded');
    await openFile(again.page, again.shell, file);
    await until(async () => (await again.page.textContent('[data-testid=status-records]').catch(() => '')) === '100 of 5,000 records found', 'records found of the opened file', 10000);
    assert.deepEqual(again.errors, []);
    await again.page.close();
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
