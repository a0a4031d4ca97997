import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, clickCell, colouredPixels, darkPixels, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const REGIONS = ['East', 'West', 'North', 'South'];
const YEARS = [2023, 2024];
// 40 records: region, year, sales, rep
const RECORDS = Array.from({ length: 40 }, (_, i) => [REGIONS[i % 4], YEARS[Math.floor(i / 4) % 2], (i + 1) * 10, `Rep ${i % 3}`]);

const sheetIds = async (shell) => (await ask(shell, { type: 'info' })).info.sheets.map((s) => s.id);
const snapshot = async (shell, sheet) => (await ask(shell, { type: 'snapshot', sheet, r0: 0, c0: 0, r1: 80, c1: 12 })).snapshot;
const backendCellInput = async (shell, sheet, row, col) => (await ask(shell, { type: 'snapshot', sheet, r0: row, c0: col, r1: row, c1: col })).snapshot.cells.find((c) => c.row === row && c.col === col)?.input;
const infoOf = async (shell, id) => (await ask(shell, { type: 'pivotInfo', id })).info;
// Region, year and sales of the 40 records, headed, from A1.
const SALES_CELLS = [['Region', 'Year', 'Sales'], ...RECORDS.map(([r, y, s]) => [r, y, s])].flatMap((r, row) => r.map((v, col) => ({ row, col, input: String(v) })));
/** The sheet a new pivot table went to, and that table (at A3). */
async function newPivot(shell, dataSheet) {
  const sheet = await until(async () => (await sheetIds(shell)).find((s) => s !== dataSheet), 'a sheet for the pivot');
  const pivot = await until(async () => (await ask(shell, { type: 'pivotAt', sheet, row: 2, col: 0 })).pivot, 'the pivot');
  return { sheet, pivot };
}
/** The first Recommended PivotTable of the data around B3, made on its new sheet. */
async function recommendedPivot(page, shell) {
  const [dataSheet] = await sheetIds(shell);
  await clickCell(page, 'B3');
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=pivotRecommended]');
  await page.waitForSelector('[data-testid=pivot-recommended] [role=option]');
  await page.click('[data-testid=pivot-recommended] [data-testid=pivot-dialog-ok]');
  return newPivot(shell, dataSheet);
}
/** Insert › PivotChart for the data around B3: its Create PivotChart dialog open. */
async function openCreatePivotChart(page) {
  await clickCell(page, 'B3');
  await page.click('[role=tab][data-tab=insert]');
  if (!(await page.isVisible('[data-cmd=insertPivotChart]'))) await page.click('.mv-rb-collapsed[aria-label=Charts] > button');
  await page.click('[data-cmd=insertPivotChart]');
  await page.waitForSelector('[data-testid=pivot-create]');
}
/** The one chart of a sheet, once there is exactly one. */
const onlyChart = (shell, sheet) =>
  until(async () => {
    const list = (await ask(shell, { type: 'sheetCharts', sheet })).charts;
    return list.length === 1 ? list[0] : null;
  }, 'one chart on the sheet');

/** Column left edges and widths in px as the grid lays them out (64 px default, 46 px row headers). */
function columns(snap) {
  const widths = new Map((snap.cols ?? []).filter((c) => c.width != null).map((c) => [c.col, Math.round(c.width * 7 + 5)]));
  const w = (c) => widths.get(c) ?? 64;
  const left = (c) => {
    let x = 46;
    for (let i = 0; i < c; i++) x += w(i);
    return x;
  };
  return { w, left };
}

/** The pivot's values keyed by their row and column labels ("East|2023"), from the back end's cells. */
function totals(snap) {
  const cells = snap.cells.filter((c) => c.pivot);
  const at = (r, c) => cells.find((x) => x.row === r && x.col === c);
  const body = Math.min(...cells.filter((c) => c.pivot.kind === 'rowLabel').map((c) => c.row));
  const out = {};
  for (const v of cells) {
    if (v.pivot.kind !== 'value' && v.pivot.kind !== 'grandTotal') continue;
    if (v.kind !== 'number') continue;
    const rowLabel = cells.find((x) => x.row === v.row && x.col === 0);
    let colLabel = null;
    for (let r = body - 1; r >= 0 && !colLabel; r--) {
      const x = at(r, v.col);
      if (x && (x.pivot.kind === 'colLabel' || x.pivot.kind === 'grandTotal')) colLabel = x;
    }
    out[`${rowLabel?.display}|${colLabel?.display}`] = Number(v.input);
  }
  return out;
}

/** A window of 1400 × 900 px with the program loaded and a folder for its files; the window is closed and the folder removed afterwards. */
async function inWindow(run) {
  const w = await openWindow(env.browser.context, env.server.url);
  await w.page.setViewportSize({ width: 1400, height: 900 });
  await w.page.waitForSelector('[data-calc-grid]');
  await until(() => w.shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-pivot-'));
  try {
    await run({ ...w, dir });
  } finally {
    await w.page.close();
    await rm(dir, { recursive: true, force: true });
  }
}

async function dragTo(page, from, to) {
  const a = await page.locator(from).boundingBox();
  const b = await page.locator(to).boundingBox();
  await page.mouse.move(a.x + a.width / 2 + 20, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width / 2 + 26, a.y + a.height / 2 + 6, { steps: 3 });
  await page.waitForSelector('[data-testid=pivot-drag-ghost]');
  await page.mouse.move(b.x + b.width / 2, b.y + b.height - 8, { steps: 8 });
  await page.mouse.up();
}

// A 40-row table; Insert › PivotTable on a new sheet with its placeholder and
// the fields pane; Region to Rows, Year to Columns and Sales to Values by
// pointer drags; the totals in the back end and on the canvas; a row label
// collapsed with its button; a value's details on a sheet of their own; undo
// puts the layout before the last drop back.
test('pivot: create from a 40-row table, build it by dragging, collapse, details, undo', () => inWindow(async ({ page, shell, errors, dir }) => {
  const head = ['Region', 'Year', 'Sales', 'Rep'];
  const cells = [head, ...RECORDS].flatMap((r, row) => r.map((v, col) => ({ row, col, input: String(v) })));
  await openBook(page, shell, dir, cells, 'pivot.xlsx');
  const [dataSheet] = await sheetIds(shell);

  await clickCell(page, 'B5');
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=pivotTable]');
  await page.waitForSelector('[data-testid=pivot-create]');
  assert.equal(await page.inputValue('[data-testid=pivot-source]'), 'Sheet1!$A$1:$D$41', 'the current region, absolute, with its sheet');
  // the pick button stands on the field's line, drawn as an icon, not as a glyph under it
  const pick = await page.$eval('[data-testid=pivot-create] [data-testid=pick-button]', (b) => {
    const f = b.parentElement.querySelector('input').getBoundingClientRect();
    const r = b.getBoundingClientRect();
    return { beside: r.left >= f.right && r.top < f.bottom && r.bottom > f.top, icon: !!b.querySelector('svg'), text: b.textContent.trim() };
  });
  assert.deepEqual(pick, { beside: true, icon: true, text: '' });
  await page.fill('[data-testid=pivot-source]', 'Sheet1!A1:');
  await page.waitForSelector('[data-testid=pivot-bad-source]');
  assert.equal(await page.isDisabled('[data-testid=pivot-create-ok]'), true);
  await page.fill('[data-testid=pivot-source]', 'Sheet1!$A$1:$D$41');
  await page.click('[data-testid=pivot-create-ok]');

  const ids = await until(async () => ((await sheetIds(shell)).length === 2 ? sheetIds(shell) : null), 'a sheet for the pivot');
  const pivotSheet = ids.find((s) => s !== dataSheet);
  await page.waitForSelector('[data-testid=pivot-pane]');
  const at = await ask(shell, { type: 'pivotAt', sheet: pivotSheet, row: 2, col: 0 });
  assert.ok(at.pivot, 'the pivot at A3 of the new sheet');
  const id = at.pivot.id;
  assert.deepEqual(
    await page.$$eval('[data-testid=pivot-field-list] [data-field]', (els) => els.map((e) => e.getAttribute('data-field'))),
    head,
  );
  // the placeholder's name is drawn inside the empty table
  await until(async () => (await darkPixels(page, { x: 50, y: 22 + 2 * 20, w: 180, h: 300 })) > 20, 'the placeholder drawn');
  await page.screenshot({ path: await artifact('pivot-placeholder.png') });

  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Region]', '[data-testid=pivot-area-rows]');
  await until(async () => (await infoOf(shell, id)).table.rows.map((f) => f.field).join() === '0', 'Region on rows');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Year]', '[data-testid=pivot-area-cols]');
  await until(async () => (await infoOf(shell, id)).table.cols.map((f) => f.field).join() === '1', 'Year on columns');
  const before = await infoOf(shell, id);
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Sales]', '[data-testid=pivot-area-values]');
  await until(async () => (await infoOf(shell, id)).table.values.length === 1, 'Sales on values');

  const want = {};
  for (const [region, year, sales] of RECORDS) {
    want[`${region}|${year}`] = (want[`${region}|${year}`] ?? 0) + sales;
    want[`${region}|Grand Total`] = (want[`${region}|Grand Total`] ?? 0) + sales;
    want[`Grand Total|${year}`] = (want[`Grand Total|${year}`] ?? 0) + sales;
    want['Grand Total|Grand Total'] = (want['Grand Total|Grand Total'] ?? 0) + sales;
  }
  const got = await until(async () => {
    const t = totals(await snapshot(shell, pivotSheet));
    return Object.keys(t).length === Object.keys(want).length ? t : null;
  }, 'the totals computed');
  assert.deepEqual(got, want);
  await until(async () => (await page.textContent('[data-testid=pivot-area-values]')).includes('Sum of Sales'), 'the pane shows the data field');

  // the grand-total label is drawn (bold, dark) where the back end puts it
  const snap = await snapshot(shell, pivotSheet);
  const grand = snap.cells.find((c) => c.pivot?.kind === 'grandTotal' && c.col === 0);
  const cols = columns(snap);
  assert.ok(cols.w(0) > 64, 'column A widened for the labels');
  const box = { x: cols.left(0) + 3, y: 22 + grand.row * 20 + 3, w: cols.w(0) - 6, h: 14 };
  await until(async () => (await darkPixels(page, box)) > 30, 'the grand total label painted');
  await page.screenshot({ path: await artifact('pivot-totals.png') });

  // the Row Labels drop-down opens the filter panel; hiding South takes its sales out of the grand total
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const header = snap.cells.find((c) => c.display === 'Row Labels');
  await page.mouse.click(o.x + cols.left(0) + cols.w(0) - 9, o.y + 22 + header.row * 20 + 11);
  await page.waitForSelector('[data-testid=pivot-filter-panel]');
  await page.locator('[data-testid=pivot-filter-item]', { hasText: 'South' }).locator('input').click();
  await page.click('[data-testid=pivot-filter-panel] [data-testid=pivot-dialog-ok]');
  const hidden = await until(async () => {
    const t = totals(await snapshot(shell, pivotSheet));
    return t['Grand Total|Grand Total'] === want['Grand Total|Grand Total'] - want['South|Grand Total'] ? t : null;
  }, 'the grand total without South');
  assert.equal(hidden['South|2023'], undefined);
  // the Row Labels button shows the filter's green funnel (inside the button, clear of the selection's frame)
  const funnel = async () => {
    const s = await snapshot(shell, pivotSheet);
    const h = s.cells.find((c) => c.display === 'Row Labels');
    const cl = columns(s);
    return colouredPixels(page, { x: cl.left(0) + cl.w(0) - 15, y: 22 + h.row * 20 + 6, w: 7, h: 7 }, [0x21, 0x73, 0x46], 60);
  };
  await until(async () => (await funnel()) > 4, 'the funnel on Row Labels');

  // a source cell typed on Sheet1 makes the pivot stale: the bar and the status say so on its sheet; Refresh clears them
  await page.click('[data-testid=sheet-tabs] [role=tab]:has-text("Sheet1")');
  await clickCell(page, 'C2');
  await page.keyboard.type('15');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCellInput(shell, dataSheet, 1, 2)) === '15', 'the source changed');
  await page.click('[data-testid=sheet-tabs] [role=tab]:has-text("Sheet2")');
  await page.waitForSelector('[data-testid=pivot-stale-bar]');
  assert.match(await page.textContent('[data-testid=pivot-stale-status]'), /1 PivotTable needs a refresh/);
  await page.click('[data-testid=pivot-stale-refresh]');
  await until(async () => (await page.$('[data-testid=pivot-stale-bar]')) === null, 'the bar gone after Refresh');
  await until(async () => totals(await snapshot(shell, pivotSheet))['East|2023'] === want['East|2023'] + 5, 'the refreshed total');
  await until(async () => (await funnel()) > 4, 'the funnel kept after Refresh');
  await clickCell(page, 'A5');
  await page.waitForSelector('[data-testid=pivot-pane]');

  // a second row field gives Region's labels their +/- buttons; pressing East's collapses it
  // with Defer Layout Update the pane changes at once and the table only on Update
  await page.click('[data-testid=pivot-defer]');
  const revision = (await ask(shell, { type: 'info' })).info.revision;
  await page.click('[data-testid=pivot-field-list] [data-field=Rep] input');
  await until(async () => (await page.textContent('[data-testid=pivot-area-rows]')).includes('Rep'), 'Rep shown in Rows');
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await ask(shell, { type: 'info' })).info.revision, revision, 'nothing sent while deferring');
  await page.click('[data-testid=pivot-update]');
  await until(async () => (await infoOf(shell, id)).table.rows.length === 2, 'Rep under Region');
  await page.click('[data-testid=pivot-defer]');
  const east = await until(async () => (await snapshot(shell, pivotSheet)).cells.find((c) => c.pivot?.kind === 'rowLabel' && c.display === 'East' && c.pivot.collapsed === false), 'East expandable');
  const rowsBefore = (await snapshot(shell, pivotSheet)).cells.filter((c) => c.pivot?.kind === 'rowLabel').length;
  const c2 = columns(await snapshot(shell, pivotSheet));
  await page.mouse.click(o.x + c2.left(0) + 6, o.y + 22 + east.row * 20 + 10);
  await until(async () => (await ask(shell, { type: 'pivotItems', id, field: 0 })).items.find((i) => i.label === 'East')?.collapsed === true, 'East collapsed');
  await until(async () => (await snapshot(shell, pivotSheet)).cells.filter((c) => c.pivot?.kind === 'rowLabel').length < rowsBefore, 'its reps hidden');

  // a double click on East's 2023 value lists its records on a new sheet
  const s3 = await snapshot(shell, pivotSheet);
  const eastRow = s3.cells.find((c) => c.pivot?.kind === 'rowLabel' && c.display === 'East').row;
  const value = s3.cells.find((c) => c.row === eastRow && c.col === 1);
  const c3 = columns(s3);
  await page.mouse.dblclick(o.x + c3.left(1) + 20, o.y + 22 + value.row * 20 + 10);
  const details = await until(async () => ((await sheetIds(shell)).length === 3 ? (await sheetIds(shell)).find((s) => s !== dataSheet && s !== pivotSheet) : null), 'a details sheet');
  const rows = (await snapshot(shell, details)).cells.filter((c) => c.col === 0 && c.row > 0).map((c) => c.display);
  assert.deepEqual(rows, RECORDS.filter(([r, y]) => r === 'East' && y === 2023).map(([r]) => r));
  await until(async () => (await page.textContent('[aria-selected=true][role=tab].mv-sheet-tab, [data-testid=sheet-tabs] [aria-selected=true]'))?.length > 0, 'a tab active');

  // undo back past the details, the collapse, Rep and the widths: the layout before Sales
  await page.focus('[data-calc-grid]');
  for (let i = 0; i < 12; i++) {
    const t = (await infoOf(shell, id).catch(() => null))?.table;
    if (t && t.values.length === 0) break;
    await page.keyboard.press('Control+z');
    await new Promise((r) => setTimeout(r, 150));
  }
  const back = (await infoOf(shell, id)).table;
  assert.deepEqual({ rows: back.rows, cols: back.cols, values: back.values }, { rows: before.table.rows, cols: before.table.cols, values: before.table.values });
  assert.deepEqual(errors, []);
}));

// Design › Grand Totals › On for Rows Only keeps the row totals (the Grand
// Total column) and drops the bottom row; Move PivotTable puts the table on
// Sheet1 at H2 and the cursor follows.
test('pivot: grand totals for rows only, move to another sheet', () => inWindow(async ({ page, shell, errors, dir }) => {
  const cells = [['Region', 'Year', 'Sales'], ...RECORDS.slice(0, 12).map(([r, y, s]) => [r, y, s])].flatMap((r, row) => r.map((v, col) => ({ row, col, input: String(v) })));
  await openBook(page, shell, dir, cells, 'totals.xlsx');
  const [dataSheet] = await sheetIds(shell);
  await clickCell(page, 'A2');
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=pivotTable]');
  await page.waitForSelector('[data-testid=pivot-create]');
  await page.click('[data-testid=pivot-create-ok]');
  const pivotSheet = await until(async () => (await sheetIds(shell)).find((s) => s !== dataSheet), 'a sheet for the pivot');
  const id = (await until(async () => (await ask(shell, { type: 'pivotAt', sheet: pivotSheet, row: 2, col: 0 })).pivot, 'the pivot')).id;
  await page.waitForSelector('[data-testid=pivot-field-list] [data-field=Region]');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Region]', '[data-testid=pivot-area-rows]');
  await until(async () => (await infoOf(shell, id)).table.rows.length === 1, 'Region on rows');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Year]', '[data-testid=pivot-area-cols]');
  await until(async () => (await infoOf(shell, id)).table.cols.length === 1, 'Year on columns');
  // checking a number field puts it in Values as a Sum
  await page.click('[data-testid=pivot-field-list] [data-field=Sales] input');
  await until(async () => JSON.stringify((await infoOf(shell, id)).table.values.map((v) => [v.field, v.func])) === '[[2,"sum"]]', 'Sum of Sales');

  await page.click('[role=tab][data-tab=pivotDesign]');
  await page.click('[data-cmd=pivotGrandTotalsMenu]');
  await page.click('.mv-menu-item[data-id=pivotGrandRows]');
  await until(async () => {
    const o = (await infoOf(shell, id)).table.options;
    return o.grandTotalCols === false && o.grandTotalRows !== false;
  }, 'grand totals for rows only');
  const snap = await until(async () => {
    const s = await snapshot(shell, pivotSheet);
    return s.cells.some((c) => c.pivot && c.display === 'Grand Total') ? s : null;
  }, 'the totals drawn again');
  const labels = snap.cells.filter((c) => c.pivot && c.display === 'Grand Total');
  assert.ok(labels.every((c) => c.col > 0), 'only the Grand Total column is left');

  // Move PivotTable to Sheet1!H2
  await page.click('[role=tab][data-tab=pivotAnalyze]');
  // the tab lays out with every group open, then folds the ones that do not fit
  await new Promise((r) => setTimeout(r, 300));
  if (!(await page.isVisible('[data-cmd=pivotMove]'))) await page.click('.mv-rb-collapsed[aria-label=Actions] > button');
  await page.click('[data-cmd=pivotMove]');
  await page.waitForSelector('[data-testid=pivot-move]');
  await page.click('[data-testid=pivot-move-existing]');
  await page.fill('[data-testid=pivot-move-location]', 'Sheet1!H2');
  await page.click('[data-testid=pivot-move] [data-testid=pivot-dialog-ok]');
  await until(async () => (await infoOf(shell, id)).sheet === dataSheet, 'the pivot on Sheet1');
  const moved = (await infoOf(shell, id)).table.location;
  assert.deepEqual([moved.r0, moved.c0], [1, 7]);
  // the cursor goes with the table; the Name Box shows its address alone, as on every sheet
  await until(async () => (await page.inputValue('[data-testid=name-box]').catch(() => '')) === 'H2', 'the cursor at H2 of Sheet1');
  await page.screenshot({ path: await artifact('pivot-moved.png') });
  assert.deepEqual(errors, []);
}));

// Insert › Recommended PivotTables asks the back end for layouts of the data
// around the active cell; each comes with a preview; OK makes the chosen one
// on a new sheet with the same fields.
test('pivot: Recommended PivotTables lists the back end proposals and makes the chosen one', () => inWindow(async ({ page, shell, errors, dir }) => {
  await openBook(page, shell, dir, SALES_CELLS, 'recommended.xlsx');
  const [dataSheet] = await sheetIds(shell);
  await clickCell(page, 'B3');
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=pivotRecommended]');
  await page.waitForSelector('[data-testid=pivot-recommended] [role=option]');
  const titles = await page.$$eval('[data-testid=pivot-recommended] [role=option]', (els) => els.map((e) => e.textContent));
  assert.ok(titles.length >= 1, 'at least one proposal');
  const asked = await ask(shell, { type: 'recommendPivots', source: { kind: 'range', sheet: dataSheet, r0: 0, c0: 0, r1: 40, c1: 2 } });
  assert.deepEqual(titles, asked.items.map((r) => r.title), 'the back end proposals, in order');
  const rows = await page.$$eval('[data-testid=pivot-recommended-preview] tr', (els) => els.map((e) => [...e.children].map((c) => c.textContent)));
  assert.deepEqual(rows, asked.items[0].preview, 'the first proposal previewed');
  await page.click('[data-testid=pivot-recommended] [data-testid=pivot-dialog-ok]');
  const { sheet: pivotSheet, pivot } = await newPivot(shell, dataSheet);
  const info = await infoOf(shell, pivot.id);
  const want = asked.items[0].fields;
  assert.deepEqual(info.table.rows.map((f) => f.field), (want.rows ?? []).map((f) => f.field));
  assert.deepEqual(info.table.values.map((f) => f.field), (want.values ?? []).map((f) => f.field));
  // inside the new pivot table the proposals are again for its source, with no toast
  await clickCell(page, 'A4');
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=pivotRecommended]');
  await page.waitForSelector('[data-testid=pivot-recommended] [role=option]');
  const again = await page.$$eval('[data-testid=pivot-recommended] [role=option]', (els) => els.map((e) => e.textContent));
  assert.deepEqual(again, titles, 'the proposals of the pivot table source');
  assert.equal(await page.$('[data-testid=toast]'), null);
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
}));

test('pivot: PivotChart on the Analyze tab charts the active table beside it, bound to it, with a legend; undo takes it away', () => inWindow(async ({ page, shell, errors, dir }) => {
  await openBook(page, shell, dir, SALES_CELLS, 'pivotchart.xlsx');
  const { sheet: pivotSheet, pivot } = await recommendedPivot(page, shell);

  await page.click('[role=tab][data-tab=pivotAnalyze]');
  if (!(await page.isVisible('[data-cmd=pivotChart]'))) await page.click('.mv-rb-collapsed[aria-label=Tools] > button');
  await page.click('[data-cmd=pivotChart]');
  const chart = await onlyChart(shell, pivotSheet);
  assert.equal(chart.pivot, pivot.id, 'bound to the pivot table');
  assert.ok(chart.chart.series.length >= 1, 'its series filled from the table');
  assert.deepEqual(chart.chart.legend, { position: 'right' }, 'a legend on the right');
  assert.ok(chart.anchor.from.col > (await infoOf(shell, pivot.id)).table.location.c1, 'beside the table');
  await page.waitForSelector('[data-testid=chart-frame][data-selected]');
  assert.equal(await page.getAttribute('[role=tab][data-tab=chartDesign]', 'aria-selected'), 'true');

  await page.keyboard.press('Escape');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await ask(shell, { type: 'sheetCharts', sheet: pivotSheet })).charts.length === 0, 'undone');
  await until(async () => (await page.$('[data-testid=chart-frame]')) === null, 'its frame gone');
  assert.deepEqual(errors, []);
}));

test('pivot: Insert › PivotChart makes the table on a new sheet with its chart bound to it; two row fields give it categories in levels', () => inWindow(async ({ page, shell, errors, dir }) => {
  await openBook(page, shell, dir, SALES_CELLS, 'insertpivotchart.xlsx');
  const [dataSheet] = await sheetIds(shell);
  await openCreatePivotChart(page);
  assert.match(await page.textContent('[data-testid=pivot-create]'), /Create PivotChart/);
  await page.click('[data-testid=pivot-create-ok]');
  const { sheet: pivotSheet, pivot } = await newPivot(shell, dataSheet);
  const chart = await onlyChart(shell, pivotSheet);
  assert.equal(chart.pivot, pivot.id);
  await page.waitForSelector('[data-testid=chart-frame]');

  // Region then Year on rows (each region on a row of its own in the
  // compact form): the years under their regions, the regions an outer level.
  await page.waitForSelector('[data-testid=pivot-field-list] [data-field=Region]');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Region]', '[data-testid=pivot-area-rows]');
  await until(async () => (await infoOf(shell, pivot.id)).table.rows.length === 1, 'Region on rows');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Year]', '[data-testid=pivot-area-rows]');
  await until(async () => (await infoOf(shell, pivot.id)).table.rows.length === 2, 'Year on rows');
  await dragTo(page, '[data-testid=pivot-field-list] [data-field=Sales]', '[data-testid=pivot-area-values]');
  const series = await until(async () => {
    const data = await ask(shell, { type: 'chartData', sheet: pivotSheet, id: chart.id });
    return data.data.series[0]?.categoryLevels?.length ? data.data.series[0] : null;
  }, 'categories in levels');
  assert.deepEqual(series.categories, REGIONS.toSorted().flatMap(() => YEARS.map(String)));
  assert.deepEqual(series.categoryLevels, [REGIONS.toSorted().map((label, i) => ({ label, first: 2 * i, count: 2 }))]);
  assert.deepEqual(errors, []);
}));

/** The page box of an element (null when it is not there). */
const boxOf = (page, selector) => page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; }).catch(() => null);
const apart = (a, b) => a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;

// New objects beside a pivot table placed right of its data: the PivotChart
// made with the table goes where the grid, narrowed by the field list, still
// shows it; a slicer for the table then goes beside the table clear of that
// chart. Each stays off the table's cells.
test('pivot: a new PivotChart and a new slicer hide neither the field list, the table nor each other', () => inWindow(async ({ page, shell, errors, dir }) => {
  await openBook(page, shell, dir, SALES_CELLS, 'placement.xlsx');
  const [dataSheet] = await sheetIds(shell);
  await openCreatePivotChart(page);
  await page.click('[data-testid=pivot-existing-sheet]');
  await page.fill('[data-testid=pivot-location]', 'Sheet1!$G$1');
  await page.click('[data-testid=pivot-create-ok]');
  const pivot = await until(async () => (await ask(shell, { type: 'pivotAt', sheet: dataSheet, row: 0, col: 6 })).pivot, 'the pivot at G1');
  const chart = await onlyChart(shell, dataSheet);
  assert.equal(chart.pivot, pivot.id);
  await page.waitForSelector('[data-testid=pivot-pane]');
  await page.waitForSelector('[data-testid=chart-frame]');
  const loc = (await infoOf(shell, pivot.id)).table.location;
  const grid = await boxOf(page, '[data-testid=grid]');
  const pane = await boxOf(page, '[data-testid=pivot-pane]');
  const frame = await boxOf(page, '[data-testid=chart-frame]');
  assert.ok(frame.x + frame.w <= pane.x, `the chart (${frame.x}+${frame.w}) left of the field list (${pane.x})`);
  assert.ok(frame.x >= grid.x && frame.y >= grid.y && frame.x + frame.w <= grid.x + grid.w, `the chart ${JSON.stringify(frame)} inside the grid ${JSON.stringify(grid)}`);
  const from = chart.anchor.from;
  assert.ok(from.col > loc.c1 || from.row > loc.r1, `the chart at R${from.row}C${from.col} off the table ${JSON.stringify(loc)}`);

  await page.keyboard.press('Escape');
  await clickCell(page, 'G3');
  await page.click('[role=tab][data-tab=pivotAnalyze]');
  await page.click('[data-cmd=insertSlicer]');
  await page.waitForSelector('[data-testid=insert-slicers]');
  await page.click('[data-testid=slicer-fields] label:first-child input');
  await page.click('[data-testid=insert-slicers-ok]');
  await page.waitForSelector('[data-testid=slicer][data-selected]');
  const slicer = await boxOf(page, '[data-testid=slicer][data-selected]');
  assert.ok(apart(slicer, await boxOf(page, '[data-testid=chart-frame]')), `the slicer ${JSON.stringify(slicer)} clear of the chart ${JSON.stringify(frame)}`);
  assert.ok(slicer.x + slicer.w <= pane.x, 'the slicer left of the field list');
  const sent = (await ask(shell, { type: 'info' })).info.sheets.find((x) => x.id === dataSheet).slicers[0].slicer.anchor.from;
  assert.ok(sent.col > loc.c1 || sent.row > loc.r1, 'the slicer off the table');
  assert.deepEqual(errors, []);
}));

test('pivot: Clear Rules › This PivotTable clears the rules over the table and keeps the others', () => inWindow(async ({ page, shell, errors, dir }) => {
  await openBook(page, shell, dir, SALES_CELLS, 'pivotrules.xlsx');
  const { sheet, pivot } = await recommendedPivot(page, shell);
  const location = (await infoOf(shell, pivot.id)).table.location;
  const rule = (ranges) => ({ id: 0, ranges, priority: 1, stopIfTrue: false, kind: { type: 'cellIs', op: 'greaterThan', formulas: ['10'] }, dxf: {} });
  const outside = { r0: 0, c0: location.c1 + 6, r1: 3, c1: location.c1 + 6 };
  await ask(shell, { type: 'apply', command: { type: 'addCfRule', sheet, rule: rule([location]) } });
  await ask(shell, { type: 'apply', command: { type: 'addCfRule', sheet, rule: rule([outside]) } });
  assert.equal((await ask(shell, { type: 'sheetRules', sheet })).rules.length, 2);
  await clickCell(page, 'A4');
  // The menu lists "This PivotTable" only once the page knows the pivot under
  // the active cell, as its contextual tab shows.
  await page.waitForSelector('[role=tab][data-tab=pivotAnalyze]');
  await page.click('[role=tab][data-tab=home]');
  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-clear]');
  await page.click('[data-id=cf-clear-pivot]');
  await until(async () => (await ask(shell, { type: 'sheetRules', sheet })).rules.length === 1, 'one rule left');
  assert.deepEqual((await ask(shell, { type: 'sheetRules', sheet })).rules[0].ranges, [outside]);
  assert.deepEqual(errors, []);
}));
