import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, backendCell, cellBox, clickCell, colouredPixels, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type);

// Full names in A1:A4 with two last names typed in B: Ctrl+E fills the rest
// through the back end; Group on the Data tab groups the selected rows.
test('data tools: Flash Fill with Ctrl+E and grouping rows', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-datatools-'));
  try {
    const names = ['Ann Lee', 'Bob Marsh', 'Cy Young', 'Dee Park'];
    const cells = names.map((n, i) => ({ row: i, col: 0, input: n }));
    cells.push({ row: 0, col: 1, input: 'Lee' }, { row: 1, col: 1, input: 'Marsh' });
    await openBook(page, shell, dir, cells, 'names.xlsx');

    await clickCell(page, 'B3');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B3', 'B3 active');
    await page.keyboard.press('Control+e');
    await until(() => applied(shell, 'flashFill').length === 1, 'flashFill sent');
    assert.deepEqual(applied(shell, 'flashFill')[0].command, {
      type: 'flashFill', sheet: 0, col: 1, cells: [{ row: 2, input: 'Young' }, { row: 3, input: 'Park' }],
    });
    await until(async () => (await backendCell(shell, 3, 1))?.display === 'Park', 'the back end holds the filled cells');

    await clickCell(page, 'A2');
    await page.keyboard.down('Shift');
    await clickCell(page, 'A3');
    await page.keyboard.up('Shift');
    await page.click('[role=tab][data-tab=data]');
    await page.click('[data-cmd=groupOutline]');
    await until(() => applied(shell, 'groupOutline').length === 1, 'groupOutline sent');
    assert.deepEqual(applied(shell, 'groupOutline')[0].command, { type: 'groupOutline', sheet: 0, axis: 'rows', i0: 1, i1: 2, ungroup: false });
    const info = (await ask(shell, { type: 'info' })).info;
    assert.deepEqual(info.sheets[0].maxOutline, [1, 0], 'rows grouped one level deep');

    // The gutter left of the row numbers: level button 1 collapses the
    // group, the + on its summary row (A4) opens it again.
    const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const GREY = [0x80, 0x80, 0x80];
    await until(async () => (await colouredPixels(page, { x: 1, y: 5, w: 12, h: 12 }, GREY, 10)) > 10, 'the level buttons drawn');
    await page.screenshot({ path: await artifact('outline-gutter.png') });
    const hidden = async (row) => ((await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 5, c1: 0 })).snapshot.rows ?? []).some((r) => r.row === row && r.hidden);
    await page.mouse.click(o.x + 7, o.y + 11);
    await until(() => applied(shell, 'showOutlineLevel').length === 1, 'showOutlineLevel sent');
    assert.deepEqual(applied(shell, 'showOutlineLevel')[0].command, { type: 'showOutlineLevel', sheet: 0, axis: 'rows', level: 1 });
    await until(async () => (await hidden(1)) && (await hidden(2)), 'rows 2 and 3 hidden');
    // with rows 2 and 3 hidden, row 4 lies right below row 1
    await until(async () => (await colouredPixels(page, { x: 2, y: 22 + 20 + 4, w: 10, h: 12 }, GREY, 10)) > 10, 'the + toggle drawn');
    await page.mouse.click(o.x + 7, o.y + 22 + 20 + 10);
    await until(() => applied(shell, 'setOutlineCollapsed').length === 1, 'setOutlineCollapsed sent');
    assert.deepEqual(applied(shell, 'setOutlineCollapsed')[0].command, { type: 'setOutlineCollapsed', sheet: 0, axis: 'rows', index: 3, collapsed: false });
    await until(async () => !(await hidden(1)) && !(await hidden(2)), 'rows 2 and 3 shown again');

    // Outline Settings: summaries above the detail from now on
    await page.click('[data-cmd=outlineSettings]');
    await page.waitForSelector('[data-testid=outline-settings]');
    assert.equal(await page.isChecked('[data-testid=outline-below]'), true);
    await page.click('[data-testid=outline-below]');
    await page.click('[data-testid=outline-ok]');
    await until(() => applied(shell, 'setOutlineProps').length === 1, 'setOutlineProps sent');
    assert.deepEqual(applied(shell, 'setOutlineProps')[0].command, { type: 'setOutlineProps', sheet: 0, props: { summaryBelow: false, summaryRight: true } });
    await until(async () => (await ask(shell, { type: 'info' })).info.sheets[0].outline?.summaryBelow === false, 'the sheet keeps the setting');

    // Alt+Shift+ArrowLeft ungroups the selected rows (A2:A3 is still selected)
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Alt+Shift+ArrowLeft');
    await until(() => applied(shell, 'groupOutline').length === 2, 'the shortcut sent groupOutline');
    assert.deepEqual(applied(shell, 'groupOutline')[1].command, { type: 'groupOutline', sheet: 0, axis: 'rows', i0: 1, i1: 2, ungroup: true });
    assert.equal(await page.getAttribute(grid, 'data-selection'), 'A2:A3', 'the selection stays');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// Dates in A (the page holds their shown texts) and two month names in B:
// no text explains them, so the format fallback asks the document to format
// the dates' numbers, read back from their editor texts, and "mmm yyyy"
// fits; its texts go in as text (typed, "Apr 2024" would become a date).
test('data tools: Flash Fill falls back to a number format for dates', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-datatools-'));
  try {
    const dates = ['3/1/2024', '2/5/2025', '4/3/2024', '12/4/2023'];
    const cells = dates.map((d, i) => ({ row: i, col: 0, input: d }));
    cells.push({ row: 0, col: 1, input: "'Mar 2024" }, { row: 1, col: 1, input: "'Feb 2025" });
    await openBook(page, shell, dir, cells, 'names.xlsx');
    await clickCell(page, 'B3');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B3', 'B3 active');
    await page.keyboard.press('Control+e');
    await until(() => applied(shell, 'flashFill').length === 1, 'flashFill sent');
    assert.deepEqual(applied(shell, 'flashFill')[0].command, {
      type: 'flashFill', sheet: 0, col: 1, cells: [{ row: 2, input: "'Apr 2024" }, { row: 3, input: "'Dec 2023" }],
    });
    assert.ok(shell.requests.some((r) => r && r.type === 'formatPreview' && r.code === 'mmm yyyy' && r.value === 45352), 'the document formatted 3/1/2024 by month');
    await until(async () => (await backendCell(shell, 3, 1))?.display === 'Dec 2023', 'the back end holds the filled cells as text');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// A list with a repeated row: Remove Duplicates from the Data tab reports
// what it removed; Goal Seek writes its value and Cancel takes it back.
test('data tools: Remove Duplicates and its result, Goal Seek cancelled', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-datatools-'));
  try {
    const cells = [
      { row: 0, col: 0, input: 'City' }, { row: 0, col: 1, input: 'Code' },
      { row: 1, col: 0, input: 'Oslo' }, { row: 1, col: 1, input: '1' },
      { row: 2, col: 0, input: 'OSLO' }, { row: 2, col: 1, input: '1' },
      { row: 3, col: 0, input: 'Rome' }, { row: 3, col: 1, input: '2' },
      { row: 0, col: 3, input: '=2*E1+1' },
    ];
    await openBook(page, shell, dir, cells, 'names.xlsx');
    await page.click('[role=tab][data-tab=data]');

    await clickCell(page, 'A2');
    await page.click('[data-cmd=removeDuplicates]');
    await page.waitForSelector('[data-testid=remove-duplicates]');
    await page.click('[data-testid=remove-duplicates-ok]');
    await until(() => applied(shell, 'removeDuplicates').length === 1, 'removeDuplicates sent');
    const sent = applied(shell, 'removeDuplicates')[0].command;
    assert.deepEqual([sent.r0, sent.c0, sent.r1, sent.c1, sent.hasHeader, sent.columns], [0, 0, 3, 1, true, [0, 1]]);
    await page.waitForSelector('[data-testid=duplicates-result]');
    assert.match(await page.textContent('[data-testid=duplicates-result-text]'), /^1 duplicate values found and removed; 2 unique/);
    await page.keyboard.press('Escape');
    assert.equal((await backendCell(shell, 2, 0))?.display, 'Rome');

    await clickCell(page, 'D1');
    await page.click('[data-cmd=goalSeek]');
    await page.waitForSelector('[data-testid=goal-seek]');
    assert.equal(await page.inputValue('[data-testid=goal-seek-set]'), 'D1');
    await page.fill('[data-testid=goal-seek-to]', '5');
    await page.fill('[data-testid=goal-seek-changing]', 'E1');
    await page.click('[data-testid=goal-seek-run]');
    await page.waitForSelector('[data-testid=goal-seek-status]');
    await until(async () => (await backendCell(shell, 0, 4))?.display === '2', 'the found value written');
    await page.click('[data-testid=goal-seek-cancel]');
    await until(async () => (await backendCell(shell, 0, 4)) === null || (await backendCell(shell, 0, 4))?.display === '', 'Cancel undid it');
    assert.equal((await backendCell(shell, 0, 3))?.display, '1');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// Subtotal from the Data tab over the current region, then Remove All.
test('data tools: Subtotal and Remove All', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-datatools-'));
  try {
    const rows = [['Region', 'Sales'], ['East', '1'], ['East', '2'], ['West', '4']];
    const cells = [];
    rows.forEach((r, i) => r.forEach((v, j) => cells.push({ row: i, col: j, input: v })));
    await openBook(page, shell, dir, cells, 'names.xlsx');
    await page.click('[role=tab][data-tab=data]');
    await clickCell(page, 'A2');
    await page.click('[data-cmd=subtotal]');
    await page.waitForSelector('[data-testid=subtotal]');
    await page.click('[data-testid=subtotal-ok]');
    await until(() => applied(shell, 'subtotal').length === 1, 'subtotal sent');
    const sent = applied(shell, 'subtotal')[0].command;
    assert.deepEqual([sent.r0, sent.c0, sent.r1, sent.c1, sent.groupBy, sent.function, sent.columns, sent.replace, sent.summaryBelow],
      [0, 0, 3, 1, 0, 'sum', [1], true, true]);
    await until(async () => (await backendCell(shell, 6, 0))?.display === 'Grand Total', 'the grand total row');
    assert.equal((await backendCell(shell, 6, 1))?.display, '7');
    assert.deepEqual((await ask(shell, { type: 'info' })).info.sheets[0].maxOutline, [2, 0]);

    await page.click('[data-cmd=subtotal]');
    await page.waitForSelector('[data-testid=subtotal]');
    await page.click('[data-testid=subtotal-remove]');
    await until(() => applied(shell, 'removeSubtotals').length === 1, 'removeSubtotals sent');
    await until(async () => (await backendCell(shell, 3, 0))?.display === 'West', 'the list as it was');
    assert.equal(await backendCell(shell, 4, 0), null);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// Text to Columns: the wizard over one column, split at semicolons, written
// from the destination typed in its last step.
test('data tools: Text to Columns with a destination', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-datatools-'));
  try {
    await openBook(page, shell, dir, [{ row: 0, col: 0, input: 'a;b' }, { row: 1, col: 0, input: 'c;d;e' }], 'names.xlsx');
    await page.click('[role=tab][data-tab=data]');
    await clickCell(page, 'A1');
    await page.keyboard.down('Shift');
    await clickCell(page, 'A2');
    await page.keyboard.up('Shift');
    await page.click('[data-cmd=textToColumns]');
    await page.waitForSelector('[data-testid=text-wizard]');
    await page.click('[data-testid=wizard-next]');
    await page.check('[data-testid=wizard-semicolon]');
    await page.click('[data-testid=wizard-next]');
    await page.fill('[data-testid=wizard-destination]', 'C1');
    await page.click('[data-testid=wizard-finish]');
    await until(() => applied(shell, 'textToColumns').length === 1, 'textToColumns sent');
    assert.deepEqual(applied(shell, 'textToColumns')[0].command.dest, [0, 2]);
    await until(async () => (await backendCell(shell, 1, 4))?.display === 'e', 'the fields written from C1');
    assert.equal((await backendCell(shell, 0, 2))?.display, 'a');
    assert.equal((await backendCell(shell, 0, 0))?.display, 'a;b', 'the source stays');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// Typing the second example shows the suggestion in grey with its hint;
// Enter writes it through the back end, Escape would have dismissed it.
test('data tools: Flash Fill suggests while typing and Enter accepts', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-flash-'));
  try {
    const names = ['Ann Lee', 'Bob Marsh', 'Cy Young', 'Dee Park'];
    await openBook(page, shell, dir, names.map((n, i) => ({ row: i, col: 0, input: n })), 'names.xlsx');
    await clickCell(page, 'B1');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B1', 'B1 active');
    await page.keyboard.type('Lee');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, 0, 1))?.display === 'Lee', 'B1 stored');
    assert.equal(await page.isVisible('[data-testid=flash-preview]'), false, 'one example suggests nothing');
    await page.keyboard.type('Marsh');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid=flash-preview]', { state: 'visible' });
    assert.equal(await page.textContent('[data-testid=flash-preview]'), 'Enter: Flash Fill · Esc: dismiss');
    await page.keyboard.press('Enter');
    await until(() => applied(shell, 'flashFill').length === 1, 'flashFill sent');
    assert.deepEqual(applied(shell, 'flashFill')[0].command, {
      type: 'flashFill', sheet: 0, col: 1, cells: [{ row: 2, input: 'Young' }, { row: 3, input: 'Park' }],
    });
    await until(async () => (await backendCell(shell, 3, 1))?.display === 'Park', 'the suggestion written');
    await until(async () => !(await page.isVisible('[data-testid=flash-preview]')), 'the hint gone');
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
