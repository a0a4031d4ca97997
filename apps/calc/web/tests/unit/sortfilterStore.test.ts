// The store's sort and filter operations: which command each sends for a
// selection, and the refusals that send nothing.
import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellView, SheetInfo } from '../../src/protocol/types';
import { sortFilter } from '../../src/sortfilter/controller';
import { sheetDocument } from './fixtures/sheetDocument';

function setup(sheet: Partial<SheetInfo> = {}) {
  const doc = sheetDocument();
  const sent = doc.sent;
  const store = new CalcStore(new CalcApi(doc), null, (k) => `T(${k})`);
  store.setInfo({ sheets: [{ id: 0, name: 'S', ...sheet }], styles: [{}], revision: 0, activeSheet: 0 });
  const cells = doc.cells;
  const put = (row: number, col: number, text: string) => {
    const kind = /^\d+$/.test(text) ? 'number' : 'text';
    cells.push({ row, col, input: text, display: text, kind });
  };
  // Name / Score in A1:B6.
  put(0, 0, 'Name');
  put(0, 1, 'Score');
  ['dan', 'ann', 'cid', 'bob', 'eve'].forEach((n, i) => (put(i + 1, 0, n), put(i + 1, 1, String(i))));
  store.applyPatch({ cells: [{ sheet: 0, cells }] });
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  /** A cell the document and the page's cache both hold. */
  const add = (v: CellView) => (cells.push(v), store.applyPatch({ cells: [{ sheet: 0, cells: [v] }] }));
  return { store, ops: sortFilter(store), commands, add };
}

const at = (store: CalcStore, r0: number, c0: number, r1 = r0, c1 = c0) => store.select({ anchor: { row: r0, col: c0 }, focus: { row: r1, col: c1 } });

describe('sort and filter commands from the selection', () => {
  it('a single cell in the data sends sortSheetByColumn only', async () => {
    const { store, ops, commands } = setup();
    at(store, 2, 1);
    await ops.sortSelection(true);
    expect(commands()).toEqual([{ type: 'sortSheetByColumn', sheet: 0, row: 2, col: 1, ascending: true }]);
  });
  it('an empty cell far from data is refused with a toast', async () => {
    const { store, ops, commands } = setup();
    at(store, 20, 8);
    await ops.sortSelection(false);
    expect(commands()).toEqual([]);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.sort.empty)']);
  });
  it('A1:A6 beside B opens the Sort Warning; expanding sorts A1:B6 by the active column with the header guess', async () => {
    const { store, ops, commands } = setup();
    at(store, 0, 0, 5, 0);
    await ops.sortSelection(false);
    const d = store.getState().dialog!;
    expect(d.kind).toBe('sortExpand');
    await ops.continueSort(d as never, true);
    expect(commands()).toEqual([{ type: 'sortRange', sheet: 0, r0: 0, c0: 0, r1: 5, c1: 1, keys: [{ col: 0, ascending: false }], hasHeader: true, caseSensitive: false }]);
  });
  it('a range cutting a spill is refused', async () => {
    const { store, ops, commands, add } = setup();
    add({ row: 0, col: 3, input: '=SEQUENCE(4)', display: '1', kind: 'number', spill: { r0: 0, c0: 3, r1: 3, c1: 3 } });
    at(store, 1, 3, 2, 3);
    await ops.sortSelection(true);
    expect(commands()).toEqual([]);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.arrayPart)']);
  });
  it('Filter toggles: on over the selection, off with a range of null', async () => {
    const { store, ops, commands } = setup();
    at(store, 0, 0);
    await ops.toggleAutoFilter();
    const on = setup({ autoFilter: { r0: 0, c0: 0, r1: 5, c1: 1 } });
    await on.ops.toggleAutoFilter();
    expect(commands()).toEqual([{ type: 'setAutoFilter', sheet: 0, range: { r0: 0, c0: 0, r1: 0, c1: 0 } }]);
    expect(on.commands()).toEqual([{ type: 'setAutoFilter', sheet: 0, range: null }]);
  });
  it('Clear is sent only with a filtered column, Reapply only with an AutoFilter', async () => {
    const bare = setup({ autoFilter: { r0: 0, c0: 0, r1: 5, c1: 1 } });
    await bare.ops.clearFilters();
    await bare.ops.reapplyFilter();
    expect(bare.commands()).toEqual([{ type: 'reapplyFilter', sheet: 0 }]);
    const none = setup();
    await none.ops.reapplyFilter();
    expect(none.commands()).toEqual([]);
  });
  it('filter by the selected value: inside the AutoFilter one setFilterColumn; in a region one compound; in its header nothing', async () => {
    const inside = setup({ autoFilter: { r0: 0, c0: 0, r1: 5, c1: 1 } });
    at(inside.store, 3, 0);
    await inside.ops.filterBySelected('value');
    expect(inside.commands()).toEqual([{ type: 'setFilterColumn', sheet: 0, col: 0, filter: { kind: 'values', values: ['cid'] } }]);
    const region = setup();
    at(region.store, 3, 0);
    await region.ops.filterBySelected('value');
    expect(region.commands()).toEqual([
      {
        type: 'compound',
        commands: [
          { type: 'setAutoFilter', sheet: 0, range: { r0: 0, c0: 0, r1: 5, c1: 1 } },
          { type: 'setFilterColumn', sheet: 0, col: 0, filter: { kind: 'values', values: ['cid'] } },
        ],
      },
    ]);
    const header = setup();
    at(header.store, 0, 1);
    await header.ops.filterBySelected('value');
    expect(header.commands()).toEqual([]);
  });
  it('a filter column sorts through the AutoFilter: by value from its first row, by colour as a range', async () => {
    const { ops, commands } = setup({ autoFilter: { r0: 0, c0: 0, r1: 5, c1: 1 } });
    await ops.sortFilterColumn(1, false);
    await ops.sortFilterColumnBy(1, { type: 'cellColor', color: { kind: 'rgb', value: 'FF0000' } });
    expect(commands()).toEqual([
      { type: 'sortSheetByColumn', sheet: 0, row: 0, col: 1, ascending: false },
      { type: 'sortRange', sheet: 0, r0: 0, c0: 0, r1: 5, c1: 1, keys: [{ col: 1, ascending: true, sortOn: { type: 'cellColor', color: { kind: 'rgb', value: 'FF0000' } } }], hasHeader: true, caseSensitive: false },
    ]);
  });
  it('records found takes the document\'s count of the rows the filter hides, not the cached rows', () => {
    const { store, ops } = setup({ autoFilter: { r0: 0, c0: 0, r1: 5, c1: 1, columns: [{ col: 0, filter: { kind: 'values', values: ['ann'] } }] }, filteredRows: 2 });
    store.applyPatch({ rows: [{ sheet: 0, rows: [{ row: 4, hidden: true, filtered: true }] }] });
    expect(ops.recordsFound()).toEqual({ shown: 3, total: 5 });
  });
});
