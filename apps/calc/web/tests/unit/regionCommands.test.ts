// Commands run on one cell of a list longer than the rows the page has
// loaded: the range each proposes or acts on is the document's current
// region, and its header guess reads the list's real first rows.
import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellView } from '../../src/protocol/types';
import { navigate } from '../../src/store/selection';
import { makeCommands, type FrameUi } from '../../src/views/commands';
import { sheetDocument } from './fixtures/sheetDocument';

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
});
