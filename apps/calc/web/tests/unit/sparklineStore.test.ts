import { describe, expect, it } from 'vitest';
// the window's command table first, as the page loads it (the feature modules register their dialogs into it)
import '../../src/views/commands';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { WorkbookInfo } from '../../src/protocol/types';
import { sparklines } from '../../src/sparkline/controller';
import { parseRange } from '../../src/formula/sheetRefs';
import { clearCells, fitSparklines, groupTexts, mergeGroups, placeGroup, readPlacement, readSingleData, splitGroups, touchedGroups, withKind, withMember } from '../../src/sparkline/logic';
import type { SparklineGroup, SparklineView } from '../../src/sparkline/types';
import { paintPane, type PaintOp } from '../../src/grid/paint';
import { AxisGeometry } from '../../src/grid/geometry';
import type { SparkFrame } from '../../src/sparkline/render';
import { sparklineCommands } from '../../src/sparkline/commands';

const SHEETS = [
  { id: 1, name: 'Sheet1' },
  { id: 2, name: 'Q 1' },
];
const spark = (row: number, col: number, data: string) => ({ row, col, data });
const R = (r0: number, c0: number, r1: number, c1: number) => ({ r0, c0, r1, c1 });

describe('fitting data to locations', () => {
  // [data, location, the sparklines' cells and data, or the message]
  const cases: [string, string, [string, string][] | string][] = [
    ['A1:C3', 'B2:B4', [['B2', 'Sheet1!A1:C1'], ['B3', 'Sheet1!A2:C2'], ['B4', 'Sheet1!A3:C3']]],
    ['A1:A5', 'B2:B4', 'calc.spark.err.mismatch'],
    // a column of three cells over three columns of data: one column each
    ['A1:C5', 'E1:E3', [['E1', 'Sheet1!A1:A5'], ['E2', 'Sheet1!B1:B5'], ['E3', 'Sheet1!C1:C5']]],
    // a row of location cells prefers data columns
    ['A1:C3', 'A5:C5', [['A5', 'Sheet1!A1:A3'], ['B5', 'Sheet1!B1:B3'], ['C5', 'Sheet1!C1:C3']]],
    ['A1:B3', 'A5:C5', [['A5', 'Sheet1!A1:B1'], ['B5', 'Sheet1!A2:B2'], ['C5', 'Sheet1!A3:B3']]],
    // one cell takes a whole row or column, never a block
    ["='q 1'!$A$1:$A$9", 'D1', [['D1', "'Q 1'!A1:A9"]]],
    ['A1:B2', 'D1', 'calc.spark.err.mismatch'],
    ['A1:', 'D1', 'calc.spark.err.data'],
    ['Nope!A1:B1', 'D1', 'calc.spark.err.data'],
    ['A1:C1', "'Q 1'!D1", 'calc.spark.err.location'],
    ['A1:C1', 'D1:E2', 'calc.spark.err.shape'],
    ['A1:C1', '', 'calc.spark.err.location'],
  ];
  const cellName = (s: { row: number; col: number }) => `${String.fromCharCode(65 + s.col)}${s.row + 1}`;
  it.each(cases)('%s for %s', (data, location, want) => {
    const got = readPlacement(data, location, SHEETS, 1);
    if (typeof want === 'string') expect(got).toBe(want);
    else expect(typeof got === 'string' ? got : got.map((s) => [cellName(s), s.data])).toEqual(want);
  });

  it('reads sheet prefixes without regard to case and writes them quoted as references do', () => {
    expect(parseRange("'Q 1'!b2", SHEETS, 1)).toMatchObject({ sheet: 2, r0: 1, c0: 1 });
    expect(fitSparklines({ sheet: 1, name: "It's", ...R(0, 0, 0, 2) }, R(4, 4, 4, 4))).toEqual([spark(4, 4, "'It''s'!A1:C1")]);
    expect(readSingleData('Sheet1!A1:A4', SHEETS, 2)).toBe('Sheet1!A1:A4');
    expect(readSingleData('A1:B4', SHEETS, 1)).toBe('calc.spark.err.data');
  });
});

describe('group lists', () => {
  const a: SparklineGroup = { sparklines: [spark(1, 1, 'Sheet1!A2:C2'), spark(2, 1, 'Sheet1!A3:C3')], high: true };
  const b: SparklineGroup = { kind: 'column', sparklines: [spark(5, 1, 'Sheet1!A6:C6')] };
  const c: SparklineGroup = { kind: 'winLoss', sparklines: [spark(8, 1, 'Sheet1!A9:C9')] };

  it('a placed group takes its cells from the others; emptied groups go; it keeps its old place', () => {
    const fresh: SparklineGroup = { sparklines: [spark(2, 1, 'x'), spark(5, 1, 'y')] };
    expect(placeGroup([a, b, c], fresh)).toEqual([{ ...a, sparklines: [a.sparklines[0]] }, c, fresh]);
    // an edited group at position 2 stays there even when a group before it is emptied
    const edited = { ...c, sparklines: [spark(5, 1, 'z')] };
    expect(placeGroup([a, b, c], edited, 2)).toEqual([a, edited]);
  });

  it('touched groups: the active cell’s group, else every group in the selection', () => {
    expect(touchedGroups([a, b, c], [R(0, 0, 9, 9)], { row: 5, col: 1 })).toEqual([1]);
    expect(touchedGroups([a, b, c], [R(0, 0, 6, 9)], { row: 0, col: 0 })).toEqual([0, 1]);
    expect(touchedGroups([a, b, c], [R(0, 5, 9, 9)], { row: 0, col: 5 })).toEqual([]);
  });

  it('group merges the touched groups with the active group’s settings at the first one’s place; ungroup splits', () => {
    const merged = mergeGroups([a, b, c], [R(0, 0, 9, 9)], { row: 5, col: 1 });
    expect(merged).toEqual([{ ...b, sparklines: [...a.sparklines, ...b.sparklines, ...c.sparklines] }]);
    expect(mergeGroups([a, b, c], [R(0, 0, 2, 9)], { row: 1, col: 1 })).toEqual([a, b, c]);
    expect(splitGroups([a, b], [0])).toEqual([{ ...a, sparklines: [a.sparklines[0]] }, { ...a, sparklines: [a.sparklines[1]] }, b]);
    expect(clearCells([a, b, c], [R(2, 0, 5, 9)])).toEqual([{ ...a, sparklines: [a.sparklines[0]] }, c]);
  });

  it('members the document leaves out are dropped; leaving line turns markers off', () => {
    expect(withKind({ ...a, markers: true }, 'column')).toEqual({ ...a, kind: 'column' });
    expect(withMember({ ...a, lineWeight: 2 }, 'lineWeight', 0.75)).toEqual(a);
    expect(withMember(a, 'high', false)).toEqual({ sparklines: a.sparklines });
    expect(withMember(a, 'minAxis', { type: 'individual' })).toEqual(a);
    expect(withMember(a, 'emptyCells', 'zero')).toEqual({ ...a, emptyCells: 'zero' });
  });

  it('the Edit Group dialog starts from the bounding ranges of the data and the cells', () => {
    expect(groupTexts(a, SHEETS, 1)).toEqual({ data: 'Sheet1!A2:C3', location: 'B2:B3' });
    // a column of 200,000 sparklines: more than one call takes as arguments
    const tall: SparklineGroup = { sparklines: Array.from({ length: 200000 }, (_, r) => spark(r, 5, `Sheet1!A${r + 1}:C${r + 1}`)) };
    expect(groupTexts(tall, SHEETS, 1)).toEqual({ data: 'Sheet1!A1:C200000', location: 'F1:F200000' });
  });
});

// ---- the controller over a fake back end ----

const info: WorkbookInfo = { sheets: SHEETS, styles: [{}], revision: 0, activeSheet: 1 };
const tick = () => new Promise((r) => setTimeout(r, 0));
const wait = (ms: number) => new Promise((r) => setTimeout(r, ms));

function setup(lists: Record<number, SparklineView[]>) {
  const sent: Record<string, unknown>[] = [];
  let revision = 0;
  let failing = false;
  let refusing = false;
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      if (req.type === 'sheetSparklines') return failing ? { err: { code: 'internal', message: 'down' } } : { ok: { type: 'sparklines', groups: lists[req.sheet as number] ?? [] } };
      if (req.type === 'apply' && refusing) return { err: { code: 'sheet_protected', message: 'the sheet is protected' } };
      if (req.type === 'apply') {
        const cmd = req.command as { type: string; sheet: number; groups: SparklineGroup[] };
        if (cmd.type === 'setSparklineGroups') lists[cmd.sheet] = cmd.groups.map((group) => ({ group, data: group.sparklines.map(() => ({ values: [1, 2] })) }));
        return { ok: { type: 'patch', envelope: { revision: ++revision, patch: { sparklineSheets: [cmd.sheet] }, canUndo: true, canRedo: false, dirty: true } } };
      }
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo(info);
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as { type: string; sheet: number; groups: SparklineGroup[] });
  const fetches = () => sent.filter((r) => r.type === 'sheetSparklines').length;
  return { store, ctl: sparklines(store), commands, fetches, fail: (on: boolean) => (failing = on), refuse: (on: boolean) => (refusing = on) };
}

describe('sparkline controller', () => {
  const view = (group: SparklineGroup): SparklineView => ({ group, data: group.sparklines.map(() => ({ values: [3, 1, 2] })) });

  it('fetches a sheet once, finds sparklines by cell, keeps its list when a fetch fails', async () => {
    const { ctl, fetches, fail, store } = setup({ 1: [view({ sparklines: [spark(1, 1, 'Sheet1!A2:C2')] })] });
    ctl.views(1);
    ctl.views(1);
    await tick();
    expect(fetches()).toBe(1);
    expect(ctl.at(1, 1, 1)).toEqual({ row: 1, col: 1, group: 0, index: 0 });
    expect(ctl.at(1, 1, 2)).toBeUndefined();
    fail(true);
    store.applyPatch({ sparklineSheets: [1] });
    await wait(60);
    expect(fetches()).toBe(2);
    expect(ctl.at(1, 1, 1)).toBeDefined();
  });

  it('a sheet whose fetch failed is not asked again at every frame; a region’s groups show until the list arrives', async () => {
    const { ctl, fetches, fail } = setup({ 1: [view({ sparklines: [spark(4, 4, 'Sheet1!A1:C1')] })] });
    fail(true);
    for (let i = 0; i < 3; i++) {
      ctl.frame(1);
      await tick();
    }
    expect(fetches()).toBe(1);
    fail(false);
    ctl.fromSnapshot(2, [view({ sparklines: [spark(0, 0, 'Sheet1!A1:C1')] })]);
    expect(ctl.at(2, 0, 0)).toBeDefined();
    await tick();
    // the whole list of sheet 2 (none) replaces the region's groups
    expect(fetches()).toBe(2);
    expect(ctl.at(2, 0, 0)).toBeUndefined();
  });

  it('an edit over a region’s cut groups waits for the whole list', async () => {
    const whole: SparklineGroup = { sparklines: [spark(0, 0, 'Sheet1!A9:C9'), spark(900, 0, 'Sheet1!A10:C10')] };
    const { ctl, commands } = setup({ 1: [view(whole)] });
    ctl.fromSnapshot(1, [view({ sparklines: [whole.sparklines[0]] })]);
    await ctl.insert('line', 'A1:C1', 'E1');
    expect(commands()[0].groups).toEqual([whole, { sparklines: [spark(0, 4, 'Sheet1!A1:C1')] }]);
  });

  it('Create Sparklines sends one list with the new group; a refused fit sends nothing; an unchanged edit sends nothing', async () => {
    const { ctl, commands } = setup({ 1: [view({ sparklines: [spark(2, 1, 'Sheet1!Z1:Z3')] })] });
    await ctl.refresh(1);
    expect(await ctl.insert('column', 'A1:A5', 'B2:B4')).toBe('calc.spark.err.mismatch');
    expect(commands()).toEqual([]);
    expect(await ctl.insert('column', 'A1:C3', 'B2:B4')).toBeNull();
    // B3 moved to the new group, so the old one is gone
    expect(commands()).toEqual([
      {
        type: 'setSparklineGroups',
        sheet: 1,
        groups: [{ kind: 'column', sparklines: [spark(1, 1, 'Sheet1!A1:C1'), spark(2, 1, 'Sheet1!A2:C2'), spark(3, 1, 'Sheet1!A3:C3')] }],
      },
    ]);
    await tick();
    expect(await ctl.edit((g) => g)).toBe(false);
    expect(commands()).toHaveLength(1);
  });

  it('a list the document refuses is told apart from texts that do not fit', async () => {
    const { ctl, refuse } = setup({ 1: [] });
    refuse(true);
    expect(await ctl.insert('line', 'A1:C1', 'E1')).toBe('refused');
    refuse(false);
    expect(await ctl.insert('line', 'A1:C1', 'E1')).toBeNull();
  });

  it('a change applies to the active cell’s group, else to every group in the selection; leaving line drops markers', async () => {
    const a: SparklineGroup = { sparklines: [spark(0, 0, 'Sheet1!A9:C9')], markers: true };
    const b: SparklineGroup = { sparklines: [spark(1, 0, 'Sheet1!A9:C9')], markers: true };
    const { ctl, commands, store } = setup({ 1: [view(a), view(b)] });
    await ctl.refresh(1);
    store.select({ anchor: { row: 1, col: 0 }, focus: { row: 0, col: 0 } });
    await ctl.format((g) => withKind(g, 'column'));
    expect(commands()[0].groups).toEqual([a, { sparklines: b.sparklines, kind: 'column' }]);
    await ctl.refresh(1);
    store.select({ anchor: { row: 5, col: 5 }, focus: { row: 0, col: 0 } });
    await ctl.format({ high: true });
    expect(commands()[1].groups.map((g) => g.high)).toEqual([true, true]);
  });

  it('the tab’s buttons follow the active group: type pressed, markers for lines only, Group needs two groups', async () => {
    const a: SparklineGroup = { kind: 'column', sparklines: [spark(0, 0, 'Sheet1!A9:C9'), spark(1, 0, 'Sheet1!A9:C9')] };
    const b: SparklineGroup = { kind: 'line', sparklines: [spark(3, 0, 'Sheet1!A9:C9')] };
    const { ctl, store } = setup({ 1: [view(a), view(b)] });
    await ctl.refresh(1);
    const cmd = new Map(sparklineCommands(store).map((c) => [c.id, c]));
    const state = (id: string) => [cmd.get(id)!.enabled!(), cmd.get(id)!.pressed?.() ?? null];
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } });
    expect([state('sparkTypeColumn'), state('sparkTypeLine'), state('sparkMarkers'), state('sparkGroup'), state('sparkUngroup')]).toEqual([
      [true, true],
      [true, false],
      [false, false],
      [false, null],
      [true, null],
    ]);
    store.select({ anchor: { row: 3, col: 0 }, focus: { row: 0, col: 0 } });
    expect([state('sparkMarkers'), state('sparkGroup'), state('sparkUngroup')]).toEqual([
      [true, false],
      [true, null],
      [false, null],
    ]);
    // away from every sparkline nothing is enabled
    store.select({ anchor: { row: 9, col: 9 }, focus: { row: 9, col: 9 } });
    expect(state('sparkHigh')).toEqual([false, false]);
  });

  it('the frame computes a group’s shared scale once and the painter draws cells of at least 4 × 4 px', async () => {
    const shared: SparklineGroup = { kind: 'column', minAxis: { type: 'group' }, sparklines: [spark(0, 0, 'x'), spark(1, 0, 'y'), spark(2, 0, 'z')] };
    const { ctl } = setup({ 1: [{ group: shared, data: [{ values: [1, 2] }, { values: [5, 9] }, { values: [3] }] }] });
    await ctl.refresh(1);
    const frame = ctl.frame(1)!;
    // the second sparkline's bars start from the group minimum 1, not its own 5
    const bars = frame.draw({ row: 1, col: 0, group: 0, index: 1 }, 64, 26).map((i) => (i.kind === 'rect' ? i.h : 0));
    expect(bars[0]).toBeCloseTo(10);
    const ops = (rowSize: [number, number][]) =>
      paintPane({
        viewport: { scrollX: 0, scrollY: 0, width: 200, height: 200 },
        cols: new AxisGeometry(64, 16384),
        rows: new AxisGeometry(20, 1048576, rowSize),
        cell: () => undefined,
        rowCells: () => [],
        rowStyle: () => undefined,
        colStyle: () => undefined,
        merges: [],
        styles: [{}],
        measure: (t) => t.length * 7,
        sparklines: frame as SparkFrame,
      }).filter((o): o is Extract<PaintOp, { op: 'sparkline' }> => o.op === 'sparkline');
    expect(ops([]).map((o) => [o.row, o.y, o.h])).toEqual([[0, 0, 20], [1, 20, 20], [2, 40, 20]]);
    // a 3 px row draws none, a hidden row neither
    expect(ops([[1, 3], [2, 0]]).map((o) => o.row)).toEqual([0]);
  });
});
