import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { SheetInfo, WorkbookInfo } from '../../src/protocol/types';
import { slicers } from '../../src/slicer/controller';
import {
  SLICER_STYLES,
  buttonGrid,
  buttonPlace,
  clickSelection,
  parseBounded,
  slicerColors,
  toCm,
  fromCm,
  visibleItems,
  type SlicerItem,
  type SlicerView,
} from '../../src/slicer/logic';

const EMU = 9525;
const items = (...names: string[]): SlicerItem[] => names.map((n) => ({ name: n.replace('*', ''), selected: n.endsWith('*'), hasData: true }));

describe('slicer styles', () => {
  it('has the 14 built-in styles in gallery order', () => {
    expect(SLICER_STYLES.map((s) => s.name.replace('SlicerStyle', ''))).toEqual([
      'Light1', 'Light2', 'Light3', 'Light4', 'Light5', 'Light6', 'Other1', 'Other2', 'Dark1', 'Dark2', 'Dark3', 'Dark4', 'Dark5', 'Dark6',
    ]);
  });

  // frame, background, caption, on / text, off / text, no data, border
  it.each([
    ['SlicerStyleLight1', ['#8FAADC', '#FFFFFF', '#000000', '#B4C7E7', '#000000', '#FFFFFF', '#000000', '#A6A6A6', '#8FAADC']],
    ['SlicerStyleLight2', ['#F4B183', '#FFFFFF', '#000000', '#F8CBAD', '#000000', '#FFFFFF', '#000000', '#A6A6A6', '#F4B183']],
    ['SlicerStyleOther1', ['#BFBFBF', '#FFFFFF', '#000000', '#D9D9D9', '#000000', '#FFFFFF', '#000000', '#A6A6A6', '#BFBFBF']],
    ['SlicerStyleOther2', ['#7F7F7F', '#F2F2F2', '#000000', '#7F7F7F', '#FFFFFF', '#FFFFFF', '#000000', '#A6A6A6', '#7F7F7F']],
    ['SlicerStyleDark3', ['#A5A5A5', '#EDEDED', '#000000', '#A5A5A5', '#FFFFFF', '#DBDBDB', '#000000', '#7F7F7F', '#A5A5A5']],
    ['SlicerStyleDark6', ['#70AD47', '#E2F0D9', '#000000', '#70AD47', '#FFFFFF', '#C5E0B4', '#000000', '#7F7F7F', '#70AD47']],
    // empty and unknown names are drawn as Light 1
    ['', ['#8FAADC', '#FFFFFF', '#000000', '#B4C7E7', '#000000', '#FFFFFF', '#000000', '#A6A6A6', '#8FAADC']],
    ['SlicerStyleDark7', ['#8FAADC', '#FFFFFF', '#000000', '#B4C7E7', '#000000', '#FFFFFF', '#000000', '#A6A6A6', '#8FAADC']],
  ])('%s', (style, want) => {
    const c = slicerColors(style);
    expect([c.frame, c.background, c.caption, c.on, c.onText, c.off, c.offText, c.noData, c.border]).toEqual(want);
  });
});

describe('a click on an item', () => {
  it.each([
    ['plain click keeps only that item', items('a*', 'b*', 'c*'), 1, false, ['b']],
    ['plain click on a single item sends no filter', items('a*'), 0, false, undefined],
    ['multi-select toggles an item off', items('a*', 'b*', 'c*'), 0, true, ['b', 'c']],
    ['multi-select toggles an item on', items('a*', 'b', 'c'), 2, true, ['a', 'c']],
    ['the only selected item stays and is sent again', items('a', 'b*', 'c'), 1, true, ['b']],
    ['the last unselected item selected clears the filter', items('a*', 'b', 'c*'), 1, true, undefined],
    ['blank items are named by the empty string', items('a', '', 'c*'), 1, false, ['']],
    ['an index outside the list sends no filter', items('a*', 'b'), 5, false, undefined],
  ])('%s', (_name, list, index, multi, want) => {
    expect(clickSelection(list, index, multi)).toEqual(want);
  });
});

describe('the box layout', () => {
  const rec = (more: Partial<SlicerView['slicer']> = {}): SlicerView['slicer'] => ({
    id: 1, name: 'S', caption: 'S', cache: 'Slicer_S', anchor: { type: 'absolute', x: 0, y: 0, width: 0, height: 0 }, ...more,
  });

  it('sizes buttons from the row height and columns', () => {
    const g = buttonGrid(rec(), { x: 0, y: 0, w: 192, h: 265 }, 5);
    expect([g.top, g.height, g.columns, g.bw, g.bh, g.rows]).toEqual([30, 235, 1, 176, 25, 5]);
    expect(g.content).toBe(16 + 5 * 25 + 4 * 4);
    const two = buttonGrid(rec({ columns: 2, rowHeight: 5 * EMU, showCaption: false }), { x: 0, y: 0, w: 192, h: 100 }, 5);
    expect([two.top, two.bw, two.bh, two.rows]).toEqual([0, 86, 12, 3]);
    expect(buttonPlace(two, 3)).toEqual({ x: 8 + 86 + 4, y: 8 + 12 + 4 });
    // a box narrower than its columns still gives 10 px buttons
    expect(buttonGrid(rec({ columns: 50 }), { x: 0, y: 0, w: 60, h: 100 }, 5).bw).toBe(10);
  });

  it('draws only the buttons in view, however long the list', () => {
    const n = 100000;
    const g = buttonGrid(rec(), { x: 0, y: 0, w: 192, h: 265 }, n);
    const top = visibleItems(g, 0, n);
    expect(top.first).toBe(0);
    expect(top.last - top.first + 1).toBeLessThan(20);
    // far down the list: the buttons around the scrolled place, the last one at the end
    const mid = visibleItems(g, 50000 * 29, n);
    expect(mid.first).toBeLessThanOrEqual(50000);
    expect(mid.last).toBeGreaterThanOrEqual(50000 + 7);
    expect(mid.last - mid.first).toBeLessThan(20);
    const end = visibleItems(g, g.content - g.height, n);
    expect(end.last).toBe(n - 1);
    expect(visibleItems(g, 0, 0)).toEqual({ first: 0, last: -1 });
  });

  it('reads typed numbers within bounds, a comma as the decimal point', () => {
    expect(parseBounded('2,5', 0.1, 50)).toBe(2.5);
    expect(parseBounded(' 3 ', 1, 20000)).toBe(3);
    expect(parseBounded('0', 1, 20000)).toBeNull();
    expect(parseBounded('60', 0.1, 50)).toBeNull();
    expect(parseBounded('1e3', 1, 20000)).toBeNull();
    expect(parseBounded('abc', 1, 20000)).toBeNull();
    expect(toCm(192)).toBe(5.08);
    expect(fromCm(2.54)).toBe(96);
  });
});

// ---- the controller over a store whose back end answers like the document ----

type Cmd = Record<string, unknown>;

function view(id: number, name: string, list: SlicerItem[], more: Partial<SlicerView> = {}): SlicerView {
  return {
    slicer: { id, name, caption: name, cache: `Slicer_${name}`, style: 'SlicerStyleLight1', anchor: { type: 'oneCell', from: { col: 2, row: 0, colOffset: 0, rowOffset: 0 }, width: 192 * EMU, height: 265 * EMU } },
    source: { kind: 'table', table: 1, column: 1 },
    sort: 'ascending',
    items: list,
    ...more,
  };
}

function setup(initial: SlicerView[], answer: (c: Cmd, list: SlicerView[]) => SlicerView[] | string = (_c, l) => l) {
  let list = initial;
  const sent: Cmd[] = [];
  let revision = 0;
  const sheet = (): SheetInfo => ({ id: 1, name: 'A', tables: [{ id: 1, name: 'Table1', r0: 0, c0: 0, r1: 3, c1: 0, headerRow: true, columns: [{ id: 1, name: 'Region' }], style: 'TableStyleMedium2' }], slicers: list });
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      if (req.type !== 'apply') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      const c = req.command as Cmd;
      sent.push(c);
      const next = answer(c, list);
      if (typeof next === 'string') return { err: { code: 'invalid_slicer', message: next } };
      list = next;
      return { ok: { type: 'patch', envelope: { revision: ++revision, patch: { sheets: [sheet()] }, canUndo: true, canRedo: false, dirty: true } } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  const info: WorkbookInfo = { sheets: [sheet()], styles: [{}], revision: 0, activeSheet: 1 };
  store.setInfo(info);
  return { store, sent, ctl: slicers(store) };
}

describe('the slicer controller', () => {
  it('inserts at the cell and selects the last new slicer', async () => {
    const { store, sent, ctl } = setup([view(1, 'Old', items('a*'))], (c, l) =>
      c.type === 'insertSlicers' ? [...l, view(2, 'Region', items('x*')), view(3, 'Year', items('y*'))] : l,
    );
    expect(await ctl.insert([{ kind: 'table', table: 1, column: 1 }, { kind: 'table', table: 1, column: 2 }], 0, 2)).toBe(true);
    expect(sent[0]).toEqual({
      type: 'insertSlicers', sheet: 1,
      sources: [{ kind: 'table', table: 1, column: 1 }, { kind: 'table', table: 1, column: 2 }],
      anchor: { type: 'oneCell', from: { col: 2, row: 0, colOffset: 0, rowOffset: 0 }, width: 192 * EMU, height: 265 * EMU },
    });
    expect(ctl.active()?.slicer.name).toBe('Year');
    expect(store.getState().ribbonRequest?.tab).toBe('slicer');
  });

  it('sends clicks with multi-select from the mode or Ctrl, and Clear Filter without a selection', async () => {
    const { sent, ctl } = setup([view(1, 'Region', items('East*', 'West*', 'North*'))]);
    await ctl.click(1, 1);
    ctl.toggleMulti(1);
    await ctl.click(1, 0);
    ctl.toggleMulti(1);
    await ctl.click(1, 2, true);
    await ctl.clear(1);
    expect(sent).toEqual([
      { type: 'setSlicerSelection', cache: 'Slicer_Region', selected: ['West'] },
      { type: 'setSlicerSelection', cache: 'Slicer_Region', selected: ['West', 'North'] },
      { type: 'setSlicerSelection', cache: 'Slicer_Region', selected: ['East', 'West'] },
      { type: 'setSlicerSelection', cache: 'Slicer_Region' },
    ]);
    expect(ctl.active()?.slicer.id).toBe(1);
  });

  it('a refused command is a toast and changes nothing; a refused move still drops the preview', async () => {
    const { store, ctl } = setup([view(1, 'Region', items('a*', 'b*'))], () => 'invalid slicer: no such slicer');
    ctl.select(1, 1);
    ctl.toggleMulti(1);
    ctl.setPreview({ id: 1, rect: { x: 300, y: 300, w: 192, h: 265 } });
    expect(ctl.rect(ctl.active()!)).toEqual({ x: 300, y: 300, w: 192, h: 265 });
    expect(await ctl.setRect(1, { x: 300, y: 300, w: 192, h: 265 })).toBe(false);
    expect(ctl.preview).toBeNull();
    expect(await ctl.remove(1)).toBe(false);
    expect(ctl.active()?.slicer.id).toBe(1);
    expect(ctl.isMulti(1)).toBe(true);
    expect(store.getState().toasts.map((t) => t.message).join()).toBe('calc.error.invalidSlicer');
    // the box is back at its anchor: C1 of a sheet of 64 px columns
    expect(ctl.rect(ctl.active()!)).toEqual({ x: 128, y: 0, w: 192, h: 265 });
  });

  it('moves keep the anchor type; a deleted slicer leaves the selection and multi-select', async () => {
    const { sent, ctl } = setup([view(1, 'Region', items('a*')), view(2, 'Year', items('b*'))], (c, l) =>
      c.type === 'deleteSlicer' ? l.filter((v) => v.slicer.id !== c.id) : l,
    );
    ctl.select(1, 1);
    ctl.toggleMulti(1);
    await ctl.setRect(1, { x: 70, y: 25, w: 100, h: 50 });
    expect(sent[0]).toEqual({ type: 'updateSlicer', id: 1, patch: { anchor: { type: 'oneCell', from: { col: 1, row: 1, colOffset: 6 * EMU, rowOffset: 5 * EMU }, width: 100 * EMU, height: 50 * EMU } } });
    await ctl.remove(1);
    expect(sent[1]).toEqual({ type: 'deleteSlicer', id: 1 });
    expect(ctl.selected).toBeNull();
    expect(ctl.isMulti(1)).toBe(false);
    expect(ctl.of(1).map((v) => v.slicer.id)).toEqual([2]);
  });

  it('Insert Slicer opens the dialog for the table under the active cell, else says what to select', async () => {
    const { store, ctl, sent } = setup([]);
    store.select({ anchor: { row: 2, col: 0 }, focus: { row: 2, col: 0 } });
    await ctl.openInsert();
    expect(store.getState().dialog).toEqual({ kind: 'insertSlicers', table: 1 });
    store.set({ dialog: null });
    store.select({ anchor: { row: 9, col: 2 }, focus: { row: 9, col: 2 } });
    await ctl.openInsert();
    expect(store.getState().dialog).toBeNull();
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.slicer.needSource']);
    // nothing to insert sends nothing
    expect(await ctl.insert([], 0, 0)).toBe(false);
    expect(sent).toEqual([]);
  });

  it('Report Connections sends the pivots in ascending order', async () => {
    const { sent, ctl } = setup([]);
    await ctl.connections('Slicer_Year', [7, 2, 5]);
    expect(sent).toEqual([{ type: 'setSlicerConnections', cache: 'Slicer_Year', pivots: [2, 5, 7] }]);
  });
});
