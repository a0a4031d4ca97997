// Commands run on one cell of a list longer than the rows the page has
// loaded: the range each proposes or acts on is the document's current
// region, and its header guess reads the list's real first rows.
import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellView } from '../../src/protocol/types';
import { navigate } from '../../src/store/selection';
import { documentJump } from '../../src/store/region';
import { makeCommands, type FrameUi } from '../../src/views/commands';
import { sheetDocument } from './fixtures/sheetDocument';
import { FLASH_MAX_ROWS } from '../../src/datatools/controller';

const ROWS = 300;

/** Name / Kind / Score in A1:C301, nothing of it loaded on the page yet. */
function setup() {
  const cells: CellView[] = [];
  const put = (row: number, col: number, text: string, kind: CellView['kind'] = 'text') => cells.push({ row, col, input: text, display: text, kind });
  ['Name', 'Kind', 'Score'].forEach((h, c) => put(0, c, h));
  for (let r = 1; r <= ROWS; r++) put(r, 0, `n${r}`), put(r, 1, `k${r % 3}`), put(r, 2, String(r), 'number');
  const doc = sheetDocument(cells);
  const store = new CalcStore(new CalcApi(doc), null, (k) => k);
  store.setInfo({ sheets: [{ id: 0, name: 'S' }], styles: [{}], revision: 0, activeSheet: 0 });
  store.select({ anchor: { row: 2, col: 1 }, focus: { row: 2, col: 1 } });
  const commands = makeCommands(store, {} as FrameUi);
  const run = async (id: string) => {
    await commands.get(id)!.run!();
    return store.getState().dialog as Record<string, unknown> | null;
  };
  return { store, doc, run };
}

const list = { r0: 0, c0: 0, r1: ROWS, c1: 2 };

describe('a command on one cell acts on the whole list', () => {
  it.each([
    ['removeDuplicates', { kind: 'removeDuplicates', range: list, hasHeader: true }],
    ['subtotal', { kind: 'subtotal', range: list }],
    ['table', { kind: 'createTable', range: `=$A$1:$C$${ROWS + 1}`, hasHeaders: true }],
    ['pivotTable', { kind: 'pivotCreate', source: `S!$A$1:$C$${ROWS + 1}` }],
    ['pivotRecommended', { kind: 'pivotRecommended', source: { kind: 'range', sheet: 0, ...list } }],
    ['customSort', { kind: 'customSort', range: list, hasHeader: true }],
  ])('%s', async (id, want) => {
    const { run } = setup();
    expect(await run(id)).toEqual(want);
  });

  it('Flash Fill learns from every row of the region', async () => {
    const { store, doc } = setup();
    doc.cells.push({ row: 1, col: 3, input: 'N1', display: 'N1', kind: 'text' });
    const rows = await store.controllers.flash.rows(0, 2, 3);
    expect(rows?.length).toBe(ROWS + 1);
    expect(rows?.at(-1)).toMatchObject({ row: ROWS, sources: ['n300', 'k0', '300'] });
  });

  it('Flash Fill refuses a region longer than it reads, writing nothing and loading none of it', async () => {
    const { store, doc } = setup();
    doc.cells.push({ row: 1, col: 3, input: 'N1', display: 'N1', kind: 'text' });
    const answer = doc.dispatch;
    // the document's region reaches past the most rows Flash Fill reads
    doc.dispatch = async (req) =>
      req.type === 'goToSpecial' && req.kind === 'currentRegion' ? { ok: { type: 'areas', areas: [{ r0: 0, c0: 0, r1: FLASH_MAX_ROWS, c1: 3 }] } } : answer(req);
    store.select({ anchor: { row: 2, col: 3 }, focus: { row: 2, col: 3 } });
    expect(await store.controllers.flash.run()).toBe(false);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.flash.tooLong']);
    expect(doc.sent.filter((r) => r.type === 'apply' || (r.type === 'snapshot' && (r.r1 as number) > ROWS))).toEqual([]);
    // nor is it offered as a suggestion after an example is typed
    expect(await store.controllers.flash.maybePreview(0, 1, 3)).toBe(false);
  });

  it('Create from Selection guesses from the loaded first row and column of a long selection', async () => {
    const { store, run } = setup();
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: ROWS, col: 2 } });
    expect(await run('createNames')).toEqual({ kind: 'createNames' });
    // the left column's guess reads A2:A301: all of it is on the page now
    expect(store.cellAt(ROWS, 0)?.display).toBe(`n${ROWS}`);
  });

  it('a refused region query shows the error and opens nothing', async () => {
    const { store, doc, run } = setup();
    const answer = doc.dispatch;
    doc.dispatch = async (req) => (req.type === 'goToSpecial' ? { err: { code: 'internal', message: 'no region' } } : answer(req));
    expect(await run('removeDuplicates')).toBeNull();
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.error.generic']);
  });

  it('the used extent reaches the document\'s last cell once it answers: Ctrl+End and Ctrl+A go there', async () => {
    const { store } = setup();
    expect(store.usedExtent()).toEqual({ lastRow: -1, lastCol: -1 });
    await new Promise((r) => setTimeout(r, 0));
    expect(store.usedExtent()).toEqual({ lastRow: ROWS, lastCol: 2 });
    const key = (k: string) => navigate(store.getState().selection, { key: k, shift: false, mod: true }, store.navContext(10));
    expect(key('End')).toEqual({ anchor: { row: ROWS, col: 2 }, focus: { row: ROWS, col: 2 } });
    expect(key('a')).toEqual({ anchor: { row: 0, col: 0 }, focus: { row: ROWS, col: 2 } });
  });

  // A311 below the list after a gap; column E and row 400 empty.
  it.each([
    [[2, 0], [1, 0], [ROWS, 0]], // down the list to its last row
    [[ROWS, 0], [1, 0], [310, 0]], // over the gap to the next filled cell
    [[310, 0], [1, 0], [1048575, 0]], // nothing below: the sheet's edge
    [[310, 0], [-1, 0], [ROWS, 0]],
    [[ROWS, 0], [-1, 0], [0, 0]], // up the list to its first row
    [[2, 0], [0, 1], [2, 2]], // along a row of the list
    [[2, 6], [0, -1], [2, 2]], // from the right to the list's last column
    [[0, 4], [1, 0], [1048575, 4]], // an empty column
    [[500, 4], [-1, 0], [0, 4]],
    [[400, 0], [0, 1], [400, 16383]], // an empty row
    [[1048575, 0], [1, 0], [1048575, 0]], // at the edge already
  ])('Ctrl+Arrow from %j by %j ends at %j by the document\'s cells', async (from, [dr, dc], want) => {
    const { store, doc } = setup();
    doc.cells.push({ row: 310, col: 0, input: 'x', display: 'x', kind: 'text' });
    expect(await documentJump(store, 0, { row: from[0], col: from[1] }, dr, dc)).toEqual({ row: want[0], col: want[1] });
  });

  it('Ctrl+Arrow stays on the page within the loaded rows and asks the document past them', async () => {
    const { store } = setup();
    await store.ensureRegion(0, 0, 0, 63, 2);
    await new Promise((r) => setTimeout(r, 0));
    const key = (row: number, k: string) => navigate({ anchor: { row, col: 0 }, focus: { row, col: 0 } }, { key: k, mod: true }, store.navContext(10));
    expect(key(2, 'ArrowUp')).toEqual({ anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } });
    expect(key(2, 'ArrowDown')).toEqual({ edge: { from: { row: 2, col: 0 }, dr: 1, dc: 0 } });
  });

  // Rows 3..9001 grouped (level 1), the summary row 9002 below them collapsed
  // or not: the walk to it reads the document's rows, past the loaded ones.
  it.each([
    ['hideDetail', 2, true, false, { index: 9001, collapsed: true }],
    ['showDetail', 2, true, false, { index: 9001, collapsed: false }],
    ['showDetail', 9001, true, true, { index: 9001, collapsed: false }], // a collapsed summary row stands for its group
    ['hideDetail', 9000, false, false, { index: 1, collapsed: true }], // summaries above the group
    ['hideDetail', 9500, true, false, null], // outside any group
  ])('%s at row %i (summary below: %s, collapsed: %s) finds the summary row by the document', async (id, row, below, collapsed, want) => {
    const { store, doc } = setup();
    store.setInfo({ sheets: [{ id: 0, name: 'S', outline: { summaryBelow: below } }], styles: [{}], revision: 0, activeSheet: 0 });
    for (let r = 2; r <= 9000; r++) doc.rows.push({ row: r, outlineLevel: 1 });
    if (collapsed) doc.rows.push({ row: 9001, collapsed: true });
    store.select({ anchor: { row, col: 1 }, focus: { row, col: 1 } });
    const commands = makeCommands(store, {} as FrameUi);
    await commands.get(id)!.run!();
    const sent = doc.sent.filter((r) => r.type === 'apply').map((r) => r.command);
    expect(sent).toEqual(want ? [{ type: 'setOutlineCollapsed', sheet: 0, axis: 'rows', ...want }] : []);
  });
});
