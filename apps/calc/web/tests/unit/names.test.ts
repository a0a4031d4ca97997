import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import {
  addArrows,
  addWatches,
  arrowsOf,
  calcStateOf,
  evalNext,
  frameText,
  MAX_WATCHES,
  moveOrigin,
  nameProblem,
  nameTaken,
  nextFound,
  orderFound,
  parseErrorSettings,
  pastableNames,
  proposedName,
  replacementOf,
  stepIssue,
  stepOut,
  type EvalFrame,
  type ErrorIssue,
  type FoundCell,
  type NameInfo,
  type TraceOrigin,
} from '../../src/names/logic';

const fixture = JSON.parse(readFileSync(new URL('./fixtures/name_rules.json', import.meta.url), 'utf8')) as { cases: { name: string; valid: boolean }[] };

describe('name rules', () => {
  it.each(fixture.cases)('$name valid: $valid (the back end reads the same list)', ({ name, valid }) => {
    expect(nameProblem(name) === null).toBe(valid);
  });

  it.each([
    ['', 'calc.names.err.empty'],
    ['a'.repeat(256), 'calc.names.err.long'],
    ['my name', 'calc.names.err.space'],
    ['1abc', 'calc.names.err.start'],
    ['a-b', 'calc.names.err.chars'],
    ['TrUe', 'calc.names.err.reserved'],
    ['A1', 'calc.names.err.reference'],
    ['XFD1048576', 'calc.names.err.reference'],
    ['$A$1', 'calc.names.err.start'],
    ['RC', null],
    ['R1C', null],
    // 255 characters outside the Basic Multilingual Plane are 510 UTF-16 units but 255 characters.
    ['\u{1D400}'.repeat(255), null],
  ])('%s gives %s', (name, key) => {
    expect(nameProblem(name)).toBe(key);
  });

  it('duplicates ignore case within one scope and spare the edited name', () => {
    const names: NameInfo[] = [
      { name: 'Rate', refersTo: 'Sheet1!$A$1' },
      { name: 'Local', sheet: 1, refersTo: 'Sheet2!$A$1' },
    ];
    expect(nameTaken(names, 'RATE', null)).toBe(true);
    expect(nameTaken(names, 'rate', 1)).toBe(false);
    expect(nameTaken(names, 'local', 1)).toBe(true);
    expect(nameTaken(names, 'rate', null, { name: 'Rate', sheet: null })).toBe(false);
    expect(nameProblem('RATE', (l) => nameTaken(names, l, null))).toBe('calc.names.err.duplicate');
  });

  it('proposes the first label that makes a valid name', () => {
    expect(proposedName(['12', '  Unit  price ', 'x'])).toBe('Unit_price');
    expect(proposedName([undefined, 'A1', ''])).toBe('');
  });

  it('lists pastable names once, sorted ignoring case and accents', () => {
    const names: NameInfo[] = [
      { name: 'zeta', refersTo: '1' },
      { name: 'Élan', refersTo: '1' },
      { name: 'alpha', refersTo: '1' },
      { name: 'hidden', refersTo: '1', hidden: true },
      { name: 'Print_Area', refersTo: '1', builtin: 'printArea' },
      { name: 'other', sheet: 2, refersTo: '1' },
      { name: 'ALPHA', sheet: 0, refersTo: '1' },
    ];
    expect(pastableNames(names, 0)).toEqual(['alpha', 'Élan', 'zeta']);
  });
});

describe('replacement text', () => {
  it.each([
    ['abcABC', 'b', 'x', false, false, 'axcAxC'],
    ['abcABC', 'b', 'x', true, false, 'axcABC'],
    ['abc', 'z', 'x', false, false, null],
    ['abc', '', 'x', false, false, null],
    ['ABC', 'abc', 'x', false, true, 'x'],
    ['ABC', 'abc', 'x', true, true, null],
    ['abcd', 'abc', 'x', false, true, null],
    // The replacement is literal: "$&" stays two characters, and so does the query's "."
    ['a.a', 'a', '$&', false, false, '$&.$&'],
    ['aXa', '.', 'y', false, false, null],
    // Characters whose lower case has another length keep the offsets right.
    ['İİ abc İ', 'ABC', 'x', false, false, 'İİ x İ'],
    ['İzmir', 'İZMIR', 'x', false, true, 'x'],
    ['Straße und Strasse', 'strasse', 'Weg', false, false, 'Straße und Weg'],
    ['ßa', 'a', 'b', false, false, 'ßb'],
    ['=SUM(A1)', 'sum', 'MAX', false, false, '=MAX(A1)'],
  ])('%s: %s → %s (case %s, whole %s)', (input, q, r, matchCase, whole, want) => {
    expect(replacementOf(input, q, r, matchCase, whole)).toBe(want);
  });
});

describe('find order', () => {
  const cell = (sheet: number, row: number, col: number): FoundCell => ({ sheet, row, col, input: '', display: '' });
  const order = [5, 2];
  const found = orderFound([cell(2, 0, 0), cell(5, 3, 1), cell(5, 0, 4), cell(5, 3, 0)], order);

  it('orders by sheet place, row and column', () => {
    expect(found.map((c) => `${c.sheet}:${c.row}:${c.col}`)).toEqual(['5:0:4', '5:3:0', '5:3:1', '2:0:0']);
  });

  it.each([
    [{ sheet: 5, row: 0, col: 0 }, false, '5:0:4'],
    [{ sheet: 5, row: 0, col: 4 }, false, '5:3:0'],
    [{ sheet: 5, row: 3, col: 1 }, false, '2:0:0'],
    [{ sheet: 2, row: 0, col: 0 }, false, '5:0:4'],
    [{ sheet: 5, row: 3, col: 0 }, true, '5:0:4'],
    [{ sheet: 5, row: 0, col: 4 }, true, '2:0:0'],
    [{ sheet: 2, row: 9, col: 9 }, true, '2:0:0'],
  ])('from %o backwards %s: %s', (pos, back, want) => {
    const c = nextFound(found, order, pos, back)!;
    expect(`${c.sheet}:${c.row}:${c.col}`).toBe(want);
  });

  it('stays on a single match and finds nothing in an empty list', () => {
    const one = [cell(5, 1, 1)];
    expect(nextFound(one, order, { sheet: 5, row: 1, col: 1 }, false)).toBe(one[0]);
    expect(nextFound(one, order, { sheet: 5, row: 1, col: 1 }, true)).toBe(one[0]);
    expect(nextFound([], order, { sheet: 5, row: 0, col: 0 }, false)).toBeNull();
  });

  it('matches a linear scan on random lists', () => {
    let seed = 7;
    const rnd = (n: number) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
    for (let round = 0; round < 200; round++) {
      const cells = Array.from({ length: rnd(12) + 1 }, () => cell(order[rnd(2)], rnd(5), rnd(5)));
      const sorted = orderFound(cells, order);
      const pos = { sheet: order[rnd(2)], row: rnd(5), col: rnd(5) };
      const key = (c: { sheet: number; row: number; col: number }) => order.indexOf(c.sheet) * 100 + c.row * 10 + c.col;
      const after = sorted.find((c) => key(c) > key(pos)) ?? sorted[0];
      const before = [...sorted].reverse().find((c) => key(c) < key(pos)) ?? sorted[sorted.length - 1];
      expect(key(nextFound(sorted, order, pos, false)!)).toBe(key(after));
      expect(key(nextFound(sorted, order, pos, true)!)).toBe(key(before));
    }
  });
});

describe('trace arrows', () => {
  const origin: TraceOrigin = { kind: 'precedents', sheet: 0, row: 4, col: 3 };

  it('draws precedents from each range but the cell itself, other sheets external', () => {
    const arrows = arrowsOf(origin, [
      { sheet: 0, r0: 0, c0: 0, r1: 2, c1: 1 },
      { sheet: 0, r0: 0, c0: 2, r1: 0, c1: 2 },
      { sheet: 0, r0: 4, c0: 3, r1: 4, c1: 3 },
      { sheet: 1, r0: 1, c0: 1, r1: 1, c1: 1 },
    ]);
    expect(arrows.map((a) => [a.sheet, a.from.r0, a.from.c0, a.from.r1, a.from.c1, a.to.row, a.to.col, a.external])).toEqual([
      [0, 0, 0, 2, 1, 4, 3, false],
      [0, 0, 2, 0, 2, 4, 3, false],
      [0, 1, 1, 1, 1, 4, 3, true],
    ]);
  });

  it('draws dependents from the cell, on their own sheet when elsewhere', () => {
    const arrows = arrowsOf({ ...origin, kind: 'dependents' }, [
      { sheet: 0, r0: 9, c0: 9, r1: 9, c1: 9 },
      { sheet: 2, r0: 1, c0: 0, r1: 1, c1: 0 },
    ]);
    expect(arrows.map((a) => [a.sheet, a.to.row, a.to.col, a.external])).toEqual([
      [0, 9, 9, false],
      [2, 1, 0, true],
    ]);
    expect(addArrows(arrows, arrows)).toHaveLength(2);
  });

  it.each([
    ['insertRows', 2, 2, { row: 6, col: 3 }],
    ['insertRows', 4, 1, { row: 5, col: 3 }],
    ['insertRows', 5, 3, { row: 4, col: 3 }],
    ['deleteRows', 0, 2, { row: 2, col: 3 }],
    ['deleteRows', 4, 1, null],
    ['deleteRows', 3, 2, null],
    ['deleteRows', 5, 9, { row: 4, col: 3 }],
    ['insertCols', 0, 1, { row: 4, col: 4 }],
    ['deleteCols', 3, 1, null],
    ['shiftCells', 0, 5, { row: 4, col: 3 }],
  ] as const)('%s at %d × %d moves the origin to %o', (kind, at, count, want) => {
    const moved = moveOrigin(origin, { sheet: 0, kind, at, count });
    expect(moved && { row: moved.row, col: moved.col }).toEqual(want);
    expect(moveOrigin(origin, { sheet: 1, kind, at, count })).toBe(origin);
  });
});

describe('error checks', () => {
  const issues: ErrorIssue[] = [
    { row: 5, col: 0, rule: 'errorValue' },
    { row: 1, col: 2, rule: 'numberAsText' },
    { row: 1, col: 4, rule: 'inconsistentFormula', suggestion: '=A1' },
  ];
  it.each([
    [{ row: 0, col: 0 }, 1, false, '1,2'],
    [{ row: 1, col: 2 }, 1, false, '1,4'],
    [{ row: 1, col: 2 }, 1, true, '1,2'],
    [{ row: 5, col: 0 }, 1, false, '1,2'],
    [{ row: 1, col: 2 }, -1, false, '5,0'],
    [{ row: 9, col: 9 }, -1, false, '5,0'],
    [{ row: 1, col: 3 }, -1, false, '1,2'],
  ] as const)('from %o direction %d inclusive %s: %s', (at, dir, inclusive, want) => {
    const i = stepIssue(issues, at, dir, inclusive)!;
    expect(`${i.row},${i.col}`).toBe(want);
  });

  it.each([
    [null, true, ['errorValue', 'inconsistentFormula', 'numberAsText', 'unlockedFormula']],
    ['not json', true, ['errorValue', 'inconsistentFormula', 'numberAsText', 'unlockedFormula']],
    ['[1,2]', true, ['errorValue', 'inconsistentFormula', 'numberAsText', 'unlockedFormula']],
    ['{"background":false,"rules":["emptyCellRefs","bogus",3,"errorValue"]}', false, ['errorValue', 'emptyCellRefs']],
    ['{"background":"yes","rules":"all"}', true, ['errorValue', 'inconsistentFormula', 'numberAsText', 'unlockedFormula']],
  ])('settings %s', (text, background, rules) => {
    expect(parseErrorSettings(text)).toEqual({ background, rules });
  });
});

describe('evaluation frames', () => {
  const frame = (index: number, steps = 2): EvalFrame => ({
    sheet: 0,
    row: 0,
    col: 0,
    index,
    evaluation: {
      formula: '=(1+2)*3',
      steps: Array.from({ length: steps }, (_, i) => ({ text: i ? '=3*3' : '=(1+2)*3', start: 1, end: i ? 4 : 6, value: i ? '9' : '3' })),
      result: '9',
    },
  });
  it('advances, restarts at the end and shows the result when done', () => {
    expect(evalNext([frame(0)])[0].index).toBe(1);
    expect(evalNext([frame(1)])[0].index).toBe(2);
    expect(evalNext([frame(2)])[0].index).toBe(0);
    expect(frameText(frame(0))).toEqual({ text: '=(1+2)*3', start: 1, end: 6 });
    expect(frameText(frame(2))).toEqual({ text: '=9', start: 0, end: 0 });
  });
  it('steps out to the frame below, one step on but not past its end', () => {
    expect(stepOut([frame(0), frame(1)]).map((f) => f.index)).toEqual([1]);
    expect(stepOut([frame(2), frame(0)]).map((f) => f.index)).toEqual([2]);
    expect(stepOut([frame(1)]).map((f) => f.index)).toEqual([1]);
  });
});

describe('watches and calculation state', () => {
  it('stops at 100 watches and skips watched cells', () => {
    const first = addWatches([], 0, { r0: 0, c0: 0, r1: 0, c1: 1 });
    const all = addWatches(first, 0, { r0: 0, c0: 0, r1: 19, c1: 9 });
    expect(all).toHaveLength(MAX_WATCHES);
    expect(all.slice(0, 3)).toEqual([{ sheet: 0, row: 0, col: 0 }, { sheet: 0, row: 0, col: 1 }, { sheet: 0, row: 0, col: 2 }]);
    expect(all[99]).toEqual({ sheet: 0, row: 9, col: 9 });
    expect(addWatches(all, 1, { r0: 0, c0: 0, r1: 0, c1: 0 })).toHaveLength(MAX_WATCHES);
  });
  it('reads a missing or partial calculation state as the defaults', () => {
    expect(calcStateOf(undefined)).toEqual({ options: { mode: 'automatic', fullCalcOnLoad: true, r1c1: false }, needsCalc: false });
    expect(calcStateOf({ options: { mode: 'manual', r1c1: true }, needsCalc: true })).toEqual({ options: { mode: 'manual', fullCalcOnLoad: true, r1c1: true }, needsCalc: true });
  });
});

describe('trace arrow geometry', async () => {
  const { AxisGeometry } = await import('../../src/grid/geometry');
  const { arrowOps, errorTriangleOps, ARROW_COLOR, EXTERNAL_COLOR } = await import('../../src/grid/marks');
  const cols = new AxisGeometry(64, 16384);
  const rows = new AxisGeometry(20, 1048576);

  it('runs from the centre of the source top-left cell to the target centre, boxing a range', () => {
    const [op] = arrowOps([{ from: { r0: 0, c0: 0, r1: 2, c1: 1 }, to: { row: 4, col: 2 }, external: false }], cols, rows, 0, 0);
    if (op.op !== 'trace') throw new Error('not an arrow');
    expect([op.x1, op.y1]).toEqual([32, 10]);
    expect(op.head[0]).toEqual([160, 90]);
    expect(Math.hypot(op.head[0][0] - op.x2, op.head[0][1] - op.y2)).toBeCloseTo(7);
    expect(op.box).toEqual({ x: 0, y: 0, w: 128, h: 60 });
    expect(op).toMatchObject({ color: ARROW_COLOR, dash: [], dot: true, icon: false });
  });

  it('starts an external arrow 40 px left and 24 px above the target, not nearer than 4 px to the edge, and follows the scroll', () => {
    const [far] = arrowOps([{ from: { r0: 0, c0: 0, r1: 0, c1: 0 }, to: { row: 10, col: 5 }, external: true }], cols, rows, 100, 50);
    const [near] = arrowOps([{ from: { r0: 0, c0: 0, r1: 0, c1: 0 }, to: { row: 0, col: 0 }, external: true }], cols, rows, 0, 0);
    if (far.op !== 'trace' || near.op !== 'trace') throw new Error('not an arrow');
    expect([far.x1, far.y1]).toEqual([5 * 64 - 40 - 100, 200 - 24 - 50]);
    expect([near.x1, near.y1]).toEqual([4, 4]);
    expect(far).toMatchObject({ color: EXTERNAL_COLOR, dash: [4, 3], dot: false, icon: true, box: undefined });
  });

  it('follows rows inserted above the traced cell through its moved origin', () => {
    const origin: TraceOrigin = { kind: 'precedents', sheet: 0, row: 4, col: 2 };
    const moved = moveOrigin(origin, { sheet: 0, kind: 'insertRows', at: 1, count: 2 })!;
    const arrows = arrowsOf(moved, [{ sheet: 0, r0: 0, c0: 0, r1: 0, c1: 0 }]);
    const [op] = arrowOps(arrows, cols, rows, 0, 0);
    if (op.op !== 'trace') throw new Error('not an arrow');
    expect(op.head[0]).toEqual([160, 6 * 20 + 10]);
  });

  it('marks flagged cells in view only', () => {
    const ops = errorTriangleOps([{ row: 1, col: 1 }, { row: 500, col: 1 }], cols, rows, { r0: 0, c0: 0, r1: 40, c1: 20 }, 0, 0);
    expect(ops).toEqual([{ op: 'triangle', points: [[64, 20], [70, 20], [64, 26]], color: '#008000' }]);
  });
});

describe('Go To text resolution', async () => {
  const { resolvePlace } = await import('../../src/views/Editors');
  const store = {
    getState: () => ({ activeSheet: 0, info: { sheets: [{ id: 0, name: 'Sheet1' }, { id: 3, name: 'Sheet2' }, { id: 4, name: "Bob's data" }] } }),
  } as unknown as Parameters<typeof resolvePlace>[0];
  it.each([
    ['Sheet2!B5', { sheet: 3, r0: 4, c0: 1, r1: 4, c1: 1 }],
    ['sheet2!$b$5', { sheet: 3, r0: 4, c0: 1, r1: 4, c1: 1 }],
    ["'Bob''s data'!A1:B2", { sheet: 4, r0: 0, c0: 0, r1: 1, c1: 1 }],
    ['A:C', { sheet: 0, r0: 0, c0: 0, r1: 1048575, c1: 2 }],
    ['1:1', { sheet: 0, r0: 0, c0: 0, r1: 0, c1: 16383 }],
    ['C3:A1', { sheet: 0, r0: 0, c0: 0, r1: 2, c1: 2 }],
    ['XFE1', null],
    ['A0', null],
    ['Nowhere!A1', null],
    ['Total', null],
  ])('%s', (text, want) => {
    expect(resolvePlace(store, text)).toEqual(want);
  });
});

describe('audit controller', async () => {
  const { AuditController, TraceController } = await import('../../src/names/controller');
  const fake = (answers: Record<string, unknown[]>) => ({
    api: {
      errorChecks: async () => answers.issues ?? [],
      precedents: async () => answers.precedents ?? [],
      dependents: async () => [],
      watchCells: async () => {
        throw new Error('down');
      },
    },
    getState: () => ({ activeSheet: 0, selection: { anchor: { row: 4, col: 4 }, focus: { row: 4, col: 4 } }, info: { sheets: [{ id: 0, name: 'Sheet1' }] } }),
    activeAnchor: () => ({ row: 4, col: 4 }),
    selectionRect: () => ({ r0: 0, c0: 0, r1: 0, c1: 0 }),
    bump: () => {},
    pushError: () => {},
    pushInfo: () => {},
    t: (k: string) => k,
  });

  it('forgets ignored issues when the document is replaced', async () => {
    const ctl = new AuditController(fake({ issues: [{ row: 1, col: 1, rule: 'errorValue' }] }));
    await ctl.refresh(0);
    ctl.ignore(0, { row: 1, col: 1, rule: 'errorValue' });
    expect(ctl.issuesOn(0)).toEqual([]);
    ctl.reset();
    await ctl.refresh(0);
    expect(ctl.issuesOn(0)).toEqual([{ row: 1, col: 1, rule: 'errorValue' }]);
  });

  it("asks a sheet's issues once, when its first block of cells arrives", async () => {
    const store = fake({ issues: [{ row: 2, col: 0, rule: 'errorValue' }] });
    let asked = 0;
    const ask = store.api.errorChecks;
    store.api.errorChecks = async () => (asked++, ask());
    const ctl = new AuditController(store);
    ctl.settings = { ...ctl.settings, background: false };
    ctl.ensure(0);
    expect(asked).toBe(0);
    ctl.settings = { ...ctl.settings, background: true };
    ctl.ensure(0);
    ctl.ensure(0);
    await Promise.resolve();
    expect(asked).toBe(1);
    await ctl.refresh(1);
    expect(ctl.marks(0)).toEqual([{ row: 2, col: 0, rule: 'errorValue' }]);
    expect(asked).toBe(2);
  });

  it('keeps the watch rows when the request fails', async () => {
    const ctl = new AuditController(fake({}));
    ctl.watchRows = [{ value: 'old' }];
    ctl.watches = [{ sheet: 0, row: 0, col: 0 }];
    await ctl.refreshWatches();
    expect(ctl.watchRows).toEqual([{ value: 'old' }]);
  });

  it('keeps arrows on the traced cell through inserted rows and drops them with its row', async () => {
    const store = fake({ precedents: [{ sheet: 0, r0: 0, c0: 0, r1: 0, c1: 0 }] });
    const ctl = new TraceController(store);
    expect(await ctl.trace('precedents')).toBe(true);
    expect(ctl.on(0).map((a) => a.to)).toEqual([{ row: 4, col: 4 }]);
    ctl.onPatch({ structural: [{ sheet: 0, kind: 'insertRows', at: 0, count: 2 }] as never });
    await ctl.refresh();
    expect(ctl.origins).toEqual([{ kind: 'precedents', sheet: 0, row: 6, col: 4 }]);
    ctl.onPatch({ structural: [{ sheet: 0, kind: 'deleteRows', at: 6, count: 1 }] as never });
    await ctl.refresh();
    expect(ctl.origins).toEqual([]);
    expect(ctl.arrows).toEqual([]);
  });
});
