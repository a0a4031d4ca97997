import { afterEach, describe, expect, it, vi } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { WorkbookInfo } from '../../src/protocol/types';
import { charts, FORMAT_CACHE_LIMIT } from '../../src/charts/controller';
import { anchorRect } from '../../src/charts/frames';
import type { Chart, ChartObject } from '../../src/charts/model';

type Handler = (req: Record<string, unknown>) => unknown;

const info: WorkbookInfo = { sheets: [{ id: 1, name: 'Sheet1' }, { id: 2, name: 'Other' }], styles: [{}], revision: 0, activeSheet: 1 };
const envelope = (revision: number, patch: Record<string, unknown> = {}) => ({ ok: { type: 'patch', envelope: { revision, patch, canUndo: true, canRedo: false, dirty: true } } });
const tick = () => new Promise((r) => setTimeout(r, 0));
const chart = (): Chart => ({ kind: { type: 'bar', direction: 'column', grouping: 'clustered' }, series: [{ values: { type: 'ref', formula: 'Sheet1!$B$2:$B$4' } }], axes: { cat: {}, val: {} } });
const object = (id: number, col = 4): ChartObject => ({
  id,
  anchor: { type: 'twoCell', from: { col, row: 0, colOffset: 0, rowOffset: 0 }, to: { col: col + 7, row: 14, colOffset: 0, rowOffset: 0 } },
  chart: chart(),
});

function setup(handlers: Record<string, Handler> = {}) {
  const sent: Record<string, unknown>[] = [];
  let revision = 0;
  const lists = new Map<number, ChartObject[]>([[1, []]]);
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      const h = handlers[req.type as string];
      if (h) return h(req);
      if (req.type === 'sheetCharts') return { ok: { type: 'charts', charts: lists.get(req.sheet as number) ?? [] } };
      if (req.type === 'chartData') return { ok: { type: 'chartData', data: { series: [] } } };
      if (req.type === 'formatPreview') return { ok: { type: 'formatted', text: `<${req.value}>` } };
      if (req.type === 'apply') {
        const c = req.command as Record<string, unknown>;
        if (c.type === 'addChart') {
          const list = lists.get(c.sheet as number) ?? [];
          list.push({ id: list.length + 1, anchor: c.anchor as ChartObject['anchor'], chart: c.chart as Chart });
          lists.set(c.sheet as number, list);
        }
        return envelope(++revision, { chartSheets: [1] });
      }
      // the cells A1:C4 hold the data
      if (req.type === 'usedRange') return { ok: { type: 'usedRange', last: [3, 2] } };
      if (req.type === 'goToSpecial') return { ok: { type: 'areas', areas: [{ r0: 0, c0: 0, r1: 3, c1: 2 }] } };
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo(info);
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  return { store, sent, commands, lists, ctl: charts(store) };
}

afterEach(() => vi.useRealTimers());

describe('inserting', () => {
  it('selects the new chart and asks for the Chart Design tab; a refused insert selects nothing', async () => {
    const ok = setup();
    await ok.ctl.refreshList(1);
    ok.store.select({ anchor: { row: 0, col: 0 }, focus: { row: 3, col: 2 } });
    expect(await ok.ctl.insertChart(chart())).toBe(true);
    const add = ok.commands()[0];
    expect(add.type).toBe('addChart');
    // the left edge of the column two right of C, the top of row 1, 480 × 288 px
    expect(anchorRect(add.anchor as ChartObject['anchor'], ok.store.geometry(1))).toEqual({ x: 4 * 64, y: 0, w: 480, h: 288 });
    expect(ok.ctl.selected).toEqual({ sheet: 1, id: 1 });
    expect(ok.store.getState().ribbonRequest?.tab).toBe('chartDesign');

    const refused = setup({ apply: () => ({ err: { code: 'sheet_protected', message: 'protected' } }) });
    await refused.ctl.refreshList(1);
    expect(await refused.ctl.insertChart(chart())).toBe(false);
    expect(refused.ctl.selected).toBeNull();
    expect(refused.store.getState().ribbonRequest).toBeNull();
    expect(refused.store.getState().toasts.length).toBe(1);
  });

  it('pastes a copied chart 20 px further on its own place, elsewhere at the active cell with its size', async () => {
    const { store, ctl, lists, commands } = setup();
    lists.set(1, [object(1, 0)]);
    await ctl.refreshList(1);
    ctl.select(1, 1);
    expect(ctl.copy()).toBe('calc.chart.word 1');
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } });
    await ctl.paste();
    const geo = store.geometry(1);
    const first = anchorRect(commands()[0].anchor as ChartObject['anchor'], geo);
    expect([first.x, first.y, first.w, first.h]).toEqual([20, 20, 7 * 64, 14 * 20]);
    store.select({ anchor: { row: 10, col: 3 }, focus: { row: 10, col: 3 } });
    await ctl.paste();
    const second = anchorRect(commands()[1].anchor as ChartObject['anchor'], geo);
    expect([second.x, second.y, second.w, second.h]).toEqual([3 * 64, 200, 7 * 64, 14 * 20]);
  });
});

describe('lists and data', () => {
  it('refreshes the listed sheets once, 40 ms after the last invalidation', async () => {
    vi.useFakeTimers();
    const { ctl, sent } = setup();
    const listings = () => sent.filter((r) => r.type === 'sheetCharts').length;
    ctl.invalidate([1]);
    ctl.invalidate([1, 2]);
    await vi.advanceTimersByTimeAsync(30);
    ctl.invalidate([1]);
    await vi.advanceTimersByTimeAsync(30);
    expect(listings()).toBe(0);
    await vi.advanceTimersByTimeAsync(20);
    // the active sheet only: sheet 2 was never listed
    expect(sent.filter((r) => r.type === 'sheetCharts').map((r) => r.sheet)).toEqual([1]);
  });

  it('takes the list of a snapshot only while the sheet has none, so a late snapshot never undoes a listing', async () => {
    const { ctl, lists } = setup();
    ctl.fromSnapshot(1, [object(1), { id: 'bad' }, { ...object(3), chart: { kind: { type: 'bar' }, series: 'x', axes: {} } }, { ...object(4), chart: { kind: 'pie', series: [], axes: {} } }, { ...object(5), anchor: { type: 'twoCell', from: { col: 1, row: 1 } } }]);
    expect(ctl.list(1).map((c) => c.id)).toEqual([1]);
    lists.set(1, [object(1), object(2)]);
    await ctl.refreshList(1);
    ctl.select(1, 2);
    ctl.fromSnapshot(1, [object(1)]);
    expect(ctl.list(1).map((c) => c.id)).toEqual([1, 2]);
    expect(ctl.selected).toEqual({ sheet: 1, id: 2 });
  });

  it('fetches data once per chart, again when stale or when the chart changed; a failed fetch is no series', async () => {
    let fail = false;
    const { ctl, sent, lists } = setup({ chartData: () => (fail ? { err: { code: 'internal', message: 'x' } } : { ok: { type: 'chartData', data: { series: [{ name: 'A', values: [1] }] } } }) });
    lists.set(1, [object(1)]);
    await ctl.refreshList(1);
    const o = ctl.get(1, 1)!;
    expect(ctl.dataOf(1, o)).toBeNull();
    ctl.dataOf(1, o);
    await tick();
    expect(ctl.dataOf(1, o)?.series[0].name).toBe('A');
    expect(sent.filter((r) => r.type === 'chartData').length).toBe(1);
    ctl.dataOf(1, { ...o, chart: { ...o.chart, style: 5 } });
    await tick();
    expect(sent.filter((r) => r.type === 'chartData').length).toBe(2);
    fail = true;
    const fresh = setup({ chartData: () => ({ err: { code: 'internal', message: 'x' } }) });
    fresh.lists.set(1, [object(1)]);
    await fresh.ctl.refreshList(1);
    fresh.ctl.dataOf(1, fresh.ctl.get(1, 1)!);
    await tick();
    expect(fresh.ctl.dataOf(1, fresh.ctl.get(1, 1)!)).toEqual({ series: [] });
  });

  it('batches format texts per microtask, keeps General local and clears the cache past its limit', async () => {
    const { ctl, sent } = setup();
    expect(ctl.format(1.5, '0.00')).toBe('1.50');
    ctl.format(2, '0.00');
    ctl.format(3, 'General');
    const v = ctl.formatVersion;
    await tick();
    await tick();
    expect(sent.filter((r) => r.type === 'formatPreview').map((r) => r.value)).toEqual([1.5, 2]);
    expect(ctl.formatVersion).toBe(v + 1);
    expect(ctl.format(1.5, '0.00')).toBe('<1.5>');
    for (let i = 0; i < FORMAT_CACHE_LIMIT; i++) ctl.format(i + 0.25, '0.0');
    await tick();
    await tick();
    expect(ctl.format(1.5, '0.00')).toBe('1.50');
  });
});

describe('frames', () => {
  it('draws the first chart of a chart sheet only, over the area the grid shows (960 × 600 before it tells), and a move preview in place of the anchor', async () => {
    const { store, ctl, lists } = setup();
    lists.set(2, [object(1), object(2)]);
    store.setInfo({ ...info, sheets: [info.sheets[0], { id: 2, name: 'Chart1', chartSheet: true }] });
    await ctl.refreshList(2);
    expect(ctl.frames(2).map((f) => [f.object.id, f.rect])).toEqual([[1, { x: 0, y: 0, w: 960, h: 600 }]]);
    const version = ctl.version;
    ctl.setChartSheetArea({ x: 0, y: 40, w: 1234, h: 567 });
    expect(ctl.frames(2).map((f) => f.rect)).toEqual([{ x: 0, y: 40, w: 1234, h: 567 }]);
    ctl.setChartSheetArea({ x: 0, y: 40, w: 1234, h: 567 });
    expect(ctl.version).toBe(version + 1);
    lists.set(1, [object(1), object(2, 10)]);
    await ctl.refreshList(1);
    ctl.select(1, 2);
    ctl.setPreview({ x: 5, y: 6, w: 100, h: 50 });
    expect(ctl.frames(1).map((f) => f.rect)).toEqual([{ x: 256, y: 0, w: 448, h: 280 }, { x: 5, y: 6, w: 100, h: 50 }]);
    // the topmost frame holds a point both cover
    expect(ctl.frameAt(1, 50, 20)?.object.id).toBe(2);
    // a removed chart leaves the selection
    lists.set(1, [object(1)]);
    await ctl.refreshList(1);
    expect(ctl.selected).toBeNull();
  });
});

describe('selection and edits', () => {
  it('selects a series before its point, then the point; a second click on the title edits it', async () => {
    const { ctl, lists } = setup();
    lists.set(1, [object(1)]);
    await ctl.refreshList(1);
    ctl.click(1, 1, { type: 'series', series: 0, point: 2 });
    expect(ctl.selected?.element).toEqual({ type: 'series', series: 0 });
    ctl.click(1, 1, { type: 'series', series: 0, point: 2 });
    expect(ctl.selected?.element).toEqual({ type: 'series', series: 0, point: 2 });
    ctl.click(1, 1, { type: 'title' });
    expect(ctl.textEdit).toBeNull();
    ctl.click(1, 1, { type: 'title' });
    expect(ctl.textEdit?.text).toBe('calc.chart.chartTitle');
    expect(ctl.escape()).toBe(true);
    expect(ctl.selected?.element).toEqual({ type: 'title' });
    ctl.escape();
    expect(ctl.selected).toEqual({ sheet: 1, id: 1 });
    ctl.escape();
    expect(ctl.selected).toBeNull();
  });

  it('sends updateChart only when the chart changes; a committed title is a literal', async () => {
    const { ctl, lists, commands } = setup();
    lists.set(1, [object(1)]);
    await ctl.refreshList(1);
    ctl.select(1, 1, { type: 'title' });
    expect(await ctl.edit((c) => c)).toBe(false);
    expect(commands()).toEqual([]);
    ctl.startTextEdit();
    ctl.setEditText('Sales');
    await ctl.commitTextEdit();
    expect(commands()[0]).toMatchObject({ type: 'updateChart', id: 1, chart: { title: { text: { type: 'literal', text: 'Sales' } } } });
  });

  it('turns an element drag into a manual layout clamped to 0..1 and rounded to 4 decimals', () => {
    const { ctl } = setup();
    const c = ctl.movedLayout(chart(), { type: 'legend' }, { x: 400, y: 100, w: 60, h: 40 }, 100, -150, 480, 288);
    expect(c.legendLayout).toEqual({ x: 1, y: 0, w: 0.125, h: 0.1389 });
    const t = ctl.movedLayout(chart(), { type: 'title' }, { x: 100, y: 10, w: 80, h: 20 }, 10, 5, 480, 288);
    expect(t.title?.layout).toEqual({ x: 0.2292, y: 0.0521 });
  });

  it('moves a chart to a new chart sheet: addSheet first, then one compound that finishes its edit', async () => {
    const { store, ctl, lists, commands, sent } = setup({
      apply: (req) => {
        const c = req.command as Record<string, unknown>;
        if (c.type === 'addSheet') return envelope(1, { sheets: [{ id: 3, name: c.name as string }, ...info.sheets] });
        return envelope(2, { chartSheets: [3, 1] });
      },
    });
    lists.set(1, [object(1)]);
    await ctl.refreshList(1);
    ctl.select(1, 1);
    await ctl.moveTo({ newSheet: 'Chart1' });
    const [add, compound] = commands();
    expect(add).toEqual({ type: 'addSheet', name: 'Chart1', index: 0 });
    expect((compound.commands as Record<string, unknown>[]).map((c) => c.type)).toEqual(['setChartSheet', 'addChart', 'removeChart']);
    expect((compound.commands as Record<string, unknown>[])[1].anchor).toEqual({ type: 'absolute', x: 0, y: 0, width: 8670364, height: 6292273 });
    expect(store.getState().activeSheet).toBe(3);
    // one undo takes back the sheet with the move
    expect(sent.filter((r) => r.type === 'apply').map((r) => r.follows)).toEqual([undefined, 1]);
  });
});
