import { describe, expect, it } from 'vitest';
import '../../src/views/commands';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellView, WorkbookInfo } from '../../src/protocol/types';
import { pivotColumnWidths, pivots } from '../../src/pivot/controller';
import { addField } from '../../src/pivot/layout';
import type { PivotInfo } from '../../src/pivot/types';

const info: WorkbookInfo = { sheets: [{ id: 0, name: 'Sheet1' }, { id: 1, name: 'Pivot' }], styles: [{}], revision: 0, activeSheet: 1 };
const tick = () => new Promise((r) => setTimeout(r, 0));
// the editor focuses itself on the next frame
globalThis.requestAnimationFrame ??= ((fn: FrameRequestCallback) => setTimeout(() => fn(0), 0) as unknown as number) as typeof requestAnimationFrame;
const FIELDS = [
  { index: 0, name: 'Region', kind: 'text' },
  { index: 1, name: 'Year', kind: 'number' },
  { index: 2, name: 'Sales', kind: 'number' },
];
const PIVOT_INFO: PivotInfo = {
  sheet: 1,
  table: { id: 1, name: 'PivotTable1', cacheId: 1, location: { r0: 2, c0: 0, r1: 5, c1: 1 }, rows: [], cols: [], filters: [], values: [], options: { style: 'PivotStyleLight16', valuesIn: 'columns' } },
  fields: FIELDS,
  captions: [],
  source: { kind: 'range', sheet: 'Sheet1', r0: 0, c0: 0, r1: 3, c1: 2 },
};
const SUMMARY = { id: 1, name: 'PivotTable1', location: { r0: 2, c0: 0, r1: 5, c1: 1 }, table: { r0: 2, c0: 0, r1: 5, c1: 1 }, style: 'PivotStyleLight16', banded: false, rowHeaders: true, colHeaders: true };

function setup(pivotInfo: PivotInfo = PIVOT_INFO) {
  const sent: Record<string, unknown>[] = [];
  let refusing = false;
  let revision = 0;
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      if (req.type === 'pivotInfo') return { ok: { type: 'pivotInfo', info: pivotInfo } };
      if (req.type === 'apply' && refusing) return { err: { code: 'invalid_pivot', message: 'invalid pivot table: no such field' } };
      if (req.type === 'apply') return { ok: { type: 'patch', envelope: { revision: ++revision, patch: {}, canUndo: true, canRedo: false, dirty: true } } };
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [], pivots: [SUMMARY] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo(info);
  store.controllers.pivots.fromSnapshot(1, [SUMMARY]);
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  return { store, ctl: pivots(store), commands, refuse: (on: boolean) => (refusing = on) };
}

describe('pivot controller', () => {
  it('finds the pivot under a cell by its location and fetches its info once', async () => {
    const { ctl, store } = setup();
    store.select({ anchor: { row: 3, col: 1 }, focus: { row: 3, col: 1 } });
    expect(ctl.active()?.id).toBe(1);
    expect(ctl.info(1)).toBeUndefined();
    await ctl.ensureInfo(1);
    expect(ctl.info(1)?.fields).toHaveLength(3);
    store.select({ anchor: { row: 9, col: 1 }, focus: { row: 9, col: 1 } });
    expect(ctl.active()).toBeUndefined();
  });

  it('sends one updatePivot after three deferred changes, and nothing before', async () => {
    const { ctl, commands } = setup();
    await ctl.ensureInfo(1);
    await ctl.setDefer(true);
    for (const f of [0, 1, 2]) await ctl.setLayout(1, addField(ctl.layout(1)!, f, f === 2 ? 'values' : 'rows', FIELDS));
    expect(commands()).toEqual([]);
    await ctl.flush();
    expect(commands()).toEqual([{ type: 'updatePivot', id: 1, patch: { rows: [{ field: 0 }, { field: 1 }], values: [{ field: 2 }] } }]);
    expect(ctl.draft).toBeNull();
  });

  it('keeps the pending layout and shows a toast when the update is refused', async () => {
    const { ctl, store, refuse } = setup();
    await ctl.ensureInfo(1);
    await ctl.setDefer(true);
    await ctl.setLayout(1, addField(ctl.layout(1)!, 0, 'rows', FIELDS));
    refuse(true);
    expect(await ctl.flush()).toBe(false);
    expect(ctl.draft?.layout.rows).toEqual([{ field: 0 }]);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.error.invalidPivot']);
  });

  it('sends no command for a layout that did not change', async () => {
    const { ctl, commands } = setup();
    await ctl.ensureInfo(1);
    await ctl.setLayout(1, ctl.layout(1)!);
    expect(commands()).toEqual([]);
  });

  it('deletes whole pivots with the cleared selection as one step and sees partial covers', async () => {
    const { ctl, commands } = setup();
    expect(ctl.deleteScope({ r0: 0, c0: 0, r1: 9, c1: 3 })).toEqual({ whole: [1], partial: false });
    expect(ctl.deleteScope({ r0: 4, c0: 0, r1: 9, c1: 3 })).toEqual({ whole: [], partial: true });
    await ctl.remove([1], { r0: 0, c0: 0, r1: 9, c1: 3 });
    expect(commands()).toEqual([{ type: 'compound', commands: [{ type: 'deletePivot', id: 1 }, { type: 'clearRange', sheet: 1, r0: 0, c0: 0, r1: 9, c1: 3 }] }]);
  });

  it('refreshes each stale pivot of the sheet in one compound', async () => {
    const { ctl, commands, store } = setup();
    store.controllers.pivots.fromSnapshot(1, [SUMMARY, { ...SUMMARY, id: 2, location: { r0: 2, c0: 5, r1: 4, c1: 6 }, table: { r0: 2, c0: 5, r1: 4, c1: 6 } }]);
    ctl.setStale([1, 2]);
    expect(ctl.staleHere().map((p) => p.id)).toEqual([1, 2]);
    await ctl.refreshStale();
    expect(commands()).toEqual([{ type: 'compound', commands: [{ type: 'refreshPivot', id: 1 }, { type: 'refreshPivot', id: 2 }] }]);
  });
});

describe('automatic pivot column widths', () => {
  it('measures each distinct text of a column once, in bold, with room for buttons', () => {
    const measured: string[] = [];
    const measure = (text: string, font: string) => {
      measured.push(text);
      expect(font).toMatch(/^bold /);
      return text.length * 7;
    };
    const cell = (row: number, col: number, display: string, pivot: Record<string, unknown>): CellView => ({ row, col, input: display, display, pivot: { id: 1, level: 0, ...pivot } as never });
    const cells = [
      cell(3, 0, 'East', { kind: 'rowLabel', field: 0, item: 0, collapsed: false }),
      cell(4, 0, 'East', { kind: 'rowLabel', field: 0, item: 0, collapsed: false }),
      cell(5, 0, 'Grand Total', { kind: 'grandTotal' }),
      cell(2, 1, 'Sum of Sales', { kind: 'header' }),
      cell(3, 1, '10', { kind: 'value' }),
      { row: 3, col: 2, input: 'plain', display: 'plain' },
    ];
    const widths = pivotColumnWidths(cells, (v) => ((v.pivot as { collapsed?: boolean }).collapsed !== undefined ? { kind: 'expand', collapsed: false } : null), () => ({}), measure);
    expect(measured).toEqual(['East', 'Grand Total', 'Sum of Sales', '10']);
    // 'Grand Total' 77 px + 6 padding + 3 vs 'East' 28 + 9 + 13 for its button
    expect([...widths]).toEqual([
      [0, 86],
      [1, 93],
    ]);
  });
});

describe('pivot cells in the editor', () => {
  const put = (store: CalcStore) => {
    const cache = store.cache(1);
    const cell = (row: number, col: number, display: string, kind: string, extra: Record<string, unknown> = {}, number = false): void =>
      cache.putCell({ row, col, input: display, display, kind: number ? 'number' : 'text', pivot: { id: 1, kind, level: 0, ...extra } as never });
    cell(2, 0, 'Row Labels', 'header');
    cell(2, 1, 'Sum of Sales', 'header');
    cell(3, 0, 'East', 'rowLabel', { field: 0, item: 0 });
    cell(3, 1, '10', 'value', {}, true);
    cell(4, 0, "West's", 'rowLabel', { field: 0, item: 1 });
    cell(4, 1, '20', 'value', {}, true);
    cell(5, 0, 'Grand Total', 'grandTotal');
    cell(5, 1, '30', 'grandTotal', {}, true);
  };
  const withCaptions: PivotInfo = { ...PIVOT_INFO, table: { ...PIVOT_INFO.table, rows: [{ field: 0 }], values: [{ field: 2 }] }, captions: ['Sum of Sales'] };

  it('points at a value with a GETPIVOTDATA call, on its sheet and from another', async () => {
    const { store, ctl } = setup(withCaptions);
    put(store);
    await ctl.ensureInfo(1);
    store.select({ anchor: { row: 10, col: 4 }, focus: { row: 10, col: 4 } });
    expect(store.editing.beginEdit('=', 'cell')).toBe(true);
    store.editing.pointRange({ row: 4, col: 1 }, { row: 4, col: 1 });
    expect((store.getState().edit as { text: string }).text).toBe(`=GETPIVOTDATA("Sum of Sales",$A$3,"Region","West's")`);
    store.editing.cancelEdit(false);

    await store.sheets.setActiveSheet(0);
    store.editing.beginEdit('=', 'cell');
    await store.sheets.setActiveSheet(1);
    // the fake back end's snapshots are empty: the sheet's cells go back after them
    await new Promise((r) => setTimeout(r, 20));
    put(store);
    store.editing.pointRange({ row: 5, col: 1 }, { row: 5, col: 1 });
    expect((store.getState().edit as { text: string }).text).toBe('=GETPIVOTDATA("Sum of Sales",Pivot!$A$3)');
    store.editing.cancelEdit(false);

    ctl.getPivotData = false;
    store.select({ anchor: { row: 10, col: 4 }, focus: { row: 10, col: 4 } });
    store.editing.beginEdit('=', 'cell');
    store.editing.pointRange({ row: 5, col: 1 }, { row: 5, col: 1 });
    expect((store.getState().edit as { text: string }).text).toBe('=B6');
  });

  it('refuses to edit a pivot cell and to clear part of a pivot, and asks before deleting a whole one', async () => {
    const { store, commands } = setup();
    put(store);
    store.select({ anchor: { row: 3, col: 1 }, focus: { row: 3, col: 1 } });
    expect(store.editing.beginEdit('5', 'cell')).toBe(false);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.pivot.cantChange']);
    expect(await store.clearSelection()).toBe(false);
    expect(store.getState().dialog).toBeNull();
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: 8, col: 3 } });
    await store.clearSelection();
    expect(store.getState().dialog).toEqual({ kind: 'pivotDelete', ids: [1], rect: { r0: 0, c0: 0, r1: 8, c1: 3 } });
    expect(commands()).toEqual([]);
  });
});

describe('pivot ribbon commands', () => {
  const table = {
    ...PIVOT_INFO.table,
    rows: [{ field: 0, layout: 'compact' as const, hiddenItems: [1] }, { field: 1, layout: 'compact' as const }],
    cols: [{ field: 3 }],
    values: [{ field: 2 }],
    filters: [{ field: 4, selected: { kind: 'items', items: [0] } }],
    options: { style: 'PivotStyleLight16', valuesIn: 'columns' as const },
  };
  const cases: [string, unknown][] = [
    ['pivotGrandRows', { options: { style: 'PivotStyleLight16', valuesIn: 'columns', grandTotalRows: true, grandTotalCols: false } }],
    ['pivotGrandCols', { options: { style: 'PivotStyleLight16', valuesIn: 'columns', grandTotalRows: false, grandTotalCols: true } }],
    [
      'pivotSubtotalsNone',
      {
        rows: [
          { field: 0, layout: 'compact', hiddenItems: [1], subtotals: { kind: 'none' } },
          { field: 1, layout: 'compact', subtotals: { kind: 'none' } },
        ],
        cols: [{ field: 3, subtotals: { kind: 'none' } }],
      },
    ],
    ['pivotInsertBlank', { rows: [{ field: 0, layout: 'compact', hiddenItems: [1], insertBlankRow: true }, { field: 1, layout: 'compact' }] }],
    ['pivotClearFilters', { rows: [{ field: 0, layout: 'compact' }, { field: 1, layout: 'compact' }], filters: [{ field: 4 }] }],
    ['pivotTabular', { layout: 'tabular' }],
    ['pivotBandedRows', { options: { style: 'PivotStyleLight16', valuesIn: 'columns', banded: true } }],
    ['pivotClearAll', { rows: [], cols: [], values: [], filters: [] }],
  ];
  for (const [id, patch] of cases)
    it(id, async () => {
      const { store, ctl, commands } = setup({ ...PIVOT_INFO, table });
      const { pivotCommands } = await import('../../src/pivot/commands');
      store.select({ anchor: { row: 3, col: 0 }, focus: { row: 3, col: 0 } });
      await ctl.ensureInfo(1);
      const c = pivotCommands(store).find((x) => x.id === id)!;
      expect(c.enabled?.() ?? true).toBe(true);
      c.run!();
      await tick();
      expect(commands()).toEqual([{ type: 'updatePivot', id: 1, patch }]);
    });

  it('checks the grand-total item the options name and leaves blank rows off with one row field', async () => {
    const { store, ctl } = setup({ ...PIVOT_INFO, table: { ...table, rows: [{ field: 0 }], options: { grandTotalCols: false } } });
    const { pivotCommands } = await import('../../src/pivot/commands');
    store.select({ anchor: { row: 3, col: 0 }, focus: { row: 3, col: 0 } });
    await ctl.ensureInfo(1);
    const list = pivotCommands(store);
    const pressed = (id: string) => list.find((x) => x.id === id)!.pressed!();
    expect(['pivotGrandOff', 'pivotGrandOn', 'pivotGrandRows', 'pivotGrandCols'].map(pressed)).toEqual([false, false, true, false]);
    expect(list.find((x) => x.id === 'pivotInsertBlank')!.enabled!()).toBe(false);
  });

  it('PivotChart inserts a chart bound to the active table, anchored beside its output', async () => {
    const { store, ctl, commands } = setup({ ...PIVOT_INFO, table });
    const { pivotCommands } = await import('../../src/pivot/commands');
    store.select({ anchor: { row: 3, col: 0 }, focus: { row: 3, col: 0 } });
    await ctl.ensureInfo(1);
    const c = pivotCommands(store).find((x) => x.id === 'pivotChart')!;
    expect(c.enabled!()).toBe(true);
    c.run!();
    await tick();
    const [sent] = commands() as Record<string, unknown>[];
    expect(sent).toMatchObject({ type: 'insertPivotChart', pivot: 1, chart: { kind: { type: 'bar', direction: 'column', grouping: 'clustered' }, series: [] } });
    const anchor = sent.anchor as { type: string; from: { col: number; row: number } };
    expect(anchor.type).toBe('twoCell');
    expect(anchor.from.col).toBe(ctl.active()!.location.c1 + 2);
  });
});
