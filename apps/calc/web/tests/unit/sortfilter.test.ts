import { describe, expect, it } from 'vitest';
import type { CellView } from '../../src/protocol/types';
import {
  buttonBox,
  customFilter,
  customInitial,
  dateTree,
  duplicateLevels,
  filterFromChecks,
  guessHeader,
  initialChecks,
  levelKeys,
  nearButton,
  nodeState,
  planSort,
  recordsFound,
  sortArrow,
  splitListEntries,
  top10Value,
  type FilterEntry,
  type SortLevel,
} from '../../src/sortfilter/logic';

/** Cells from rows of texts ('' for none); numbers become number cells. */
function grid(rows: string[][], r0 = 0, c0 = 0) {
  const cells = new Map<string, CellView>();
  rows.forEach((line, i) =>
    line.forEach((text, j) => {
      if (text === '') return;
      const kind = /^-?\d+(\.\d+)?$/.test(text) ? 'number' : 'text';
      cells.set(`${r0 + i},${c0 + j}`, { row: r0 + i, col: c0 + j, input: text, display: text, kind });
    }),
  );
  return { cell: (r: number, c: number) => cells.get(`${r},${c}`) };
}

describe('header guess', () => {
  const plain = () => 0;
  it.each([
    ['texts over a number', [['Name', 'Kind'], ['x', '1']], 0, true],
    ['texts over texts, same style', [['Name', 'Kind'], ['x', 'y']], 0, false],
    ['a number in the first row', [['Name', '1'], ['x', 'y']], 0, false],
    ['blanks only', [['', ''], ['x', 'y']], 0, false],
    ['one row', [['Name', 'Kind']], 0, false],
  ] as const)('%s', (_what, rows, key, want) => {
    const g = grid(rows.map((x) => [...x]));
    const range = { r0: 0, c0: 0, r1: rows.length - 1, c1: 1 };
    expect(guessHeader(g.cell, plain, range, key)).toBe(want);
  });
  it('a bold key cell over texts is a header', () => {
    const g = grid([['Name', 'Kind'], ['x', 'y']]);
    expect(guessHeader(g.cell, (r) => (r === 0 ? 3 : 0), { r0: 0, c0: 0, r1: 1, c1: 1 }, 0)).toBe(true);
  });
});

describe('what a sort covers', () => {
  const g = grid([['Name', 'Score', 'Kind'], ...Array.from({ length: 9 }, (_, i) => [`n${i}`, `${i}`, 'k'])]);
  // the block as the document reports it: A1:C10, reaching past any rows the page holds
  const block = { r0: 0, c0: 0, r1: 9, c1: 2 };
  it('a single cell lets the document choose', () => {
    expect(planSort(g.cell, { r0: 3, c0: 1, r1: 3, c1: 1 }, { row: 3, col: 1 }, null, block).kind).toBe('byColumn');
  });
  it('a single empty cell far from data is refused', () => {
    const alone = { r0: 30, c0: 8, r1: 30, c1: 8 };
    expect(planSort(g.cell, alone, { row: 30, col: 8 }, null, alone).kind).toBe('empty');
  });
  it('A1:A10 in a block A1:C10 raises the warning with the whole block', () => {
    const plan = planSort(g.cell, { r0: 0, c0: 0, r1: 9, c1: 0 }, { row: 0, col: 0 }, null, block);
    expect(plan).toEqual({ kind: 'warning', selection: { r0: 0, c0: 0, r1: 9, c1: 0 }, expandTo: { r0: 0, c0: 0, r1: 9, c1: 2 } });
  });
  it('the whole block sorts as selected', () => {
    expect(planSort(g.cell, block, { row: 0, col: 1 }, null, block)).toEqual({ kind: 'range', range: block });
  });
});

describe('Sort dialog', () => {
  const lv = (col: number, kind: SortLevel['kind'] = 'auto'): SortLevel => ({ col, ascending: true, kind });
  it.each([
    ['two value levels on one column', [lv(0), lv(0, 'numbers')], [0, 1]],
    ['a value and a cell colour level on one column', [lv(0), lv(0, 'cellColor')], []],
    ['two colour levels on one column', [lv(1, 'cellColor'), lv(1, 'fontColor')], []],
    ['different columns', [lv(0), lv(1), lv(2, 'text')], []],
    ['the third repeats the first', [lv(0), lv(1), lv(0)], [0, 2]],
  ] as const)('%s', (_what, levels, dups) => {
    expect([...duplicateLevels([...levels])].sort()).toEqual([...dups]);
  });
  it('keys carry kind, sortOn and the custom list only where they apply', () => {
    expect(
      levelKeys([
        { col: 0, ascending: false, kind: 'auto', customList: ['b', 'a'] },
        { col: 1, ascending: true, kind: 'numbers' },
        { col: 2, ascending: true, kind: 'cellColor', color: { kind: 'rgb', value: 'FF0000' } },
        { col: 3, ascending: false, kind: 'fontColor' },
        { col: 4, ascending: true, kind: 'icon', icon: { set: '3Arrows', icon: 2 } },
      ]),
    ).toEqual([
      { col: 0, ascending: false, customList: ['b', 'a'] },
      { col: 1, ascending: true, kind: 'numbers' },
      { col: 2, ascending: true, sortOn: { type: 'cellColor', color: { kind: 'rgb', value: 'FF0000' } } },
      { col: 3, ascending: false, sortOn: { type: 'fontColor' } },
      { col: 4, ascending: true, sortOn: { type: 'icon', set: '3Arrows', icon: 2 } },
    ]);
  });
  it('custom list entries split at commas and line breaks', () => {
    expect(splitListEntries(' low, mid\n\nhigh ,, ')).toEqual(['low', 'mid', 'high']);
  });
});

describe('filter from checked entries', () => {
  const entries: FilterEntry[] = [
    { display: 'ant', count: 1 },
    { display: 'banana', count: 2 },
    { display: 'Plant', count: 1 },
    { display: '', count: 3 },
  ];
  it.each([
    ['everything checked clears the filter', [true, true, true, true], '', null],
    ['nothing checked disables OK', [false, false, false, false], '', undefined],
    ['some checked keep those', [true, false, false, true], '', { kind: 'values', values: ['ant', ''] }],
    ['a search keeps only the checked matches', [true, true, true, true], 'an', { kind: 'values', values: ['ant', 'banana', 'Plant'] }],
    ['a search with no checked match disables OK', [false, false, false, true], 'an', undefined],
  ] as const)('%s', (_what, checked, search, want) => {
    expect(filterFromChecks(entries, [...checked], search, false)).toEqual(want);
  });

  const days: FilterEntry[] = [
    ...Array.from({ length: 3 }, (_, i): FilterEntry => ({ display: `2024-03-0${i + 1}`, count: 1, date: [2024, 3, i + 1] })),
    { display: '2024-04-01', count: 1, date: [2024, 4, 1] },
    { display: '2024-04-02', count: 1, date: [2024, 4, 2] },
    { display: '2023-12-31', count: 1, date: [2023, 12, 31] },
    { display: 'n/a', count: 1 },
  ];
  it('a date tree: all of March and one day of April', () => {
    const checked = [true, true, true, false, true, false, false];
    expect(filterFromChecks(days, checked, '', true)).toEqual({ kind: 'dateGroups', groups: [{ year: 2024, month: 3 }, { year: 2024, month: 4, day: 2 }] });
  });
  it('a whole year and a non-date entry', () => {
    const checked = [false, false, false, false, false, true, true];
    expect(filterFromChecks(days, checked, '', true)).toEqual({ kind: 'dateGroups', groups: [{ year: 2023 }], values: ['n/a'] });
  });
  it('initial checks follow a dateGroups filter and round-trip', () => {
    const filter = { kind: 'dateGroups' as const, groups: [{ year: 2024, month: 3 }, { year: 2024, month: 4, day: 2 }] };
    const checked = initialChecks(days, filter);
    expect(checked).toEqual([true, true, true, false, true, false, false]);
    expect(filterFromChecks(days, checked, '', true)).toEqual(filter);
  });
  it('initial checks of a values filter ignore case; other kinds check all', () => {
    expect(initialChecks(entries, { kind: 'values', values: ['ANT', ''] })).toEqual([true, false, false, true]);
    expect(initialChecks(entries, { kind: 'top10', top: true, percent: false, value: 3 })).toEqual([true, true, true, true]);
  });
  it('tree nodes are tri-state', () => {
    const tree = dateTree(days, (m) => `m${m}`);
    expect(tree.map((y) => y.label)).toEqual(['2024', '2023']);
    expect(tree[0].children.map((m) => m.label)).toEqual(['m3', 'm4']);
    const checked = [true, true, true, false, true, false, false];
    expect(nodeState(tree[0], checked)).toBe('some');
    expect(nodeState(tree[0].children[0], checked)).toBe('all');
    expect(nodeState(tree[1], checked)).toBe('none');
  });
});

describe('Custom AutoFilter', () => {
  it.each([
    ['between gives >= and <= with And', null, 'between', { op1: 'ge', value1: '', and: true, op2: 'le', value2: '' }],
    ['custom starts at equals', null, 'custom', { op1: 'eq', value1: '', and: true, op2: '', value2: '' }],
    ['a preset operator', null, 'beginsWith', { op1: 'beginsWith', value1: '', and: true, op2: '', value2: '' }],
    [
      'the column’s own criteria win',
      { kind: 'custom' as const, criteria: [{ op: 'gt', value: '3' }, { op: 'lt', value: '9' }], and: false },
      'eq',
      { op1: 'gt', value1: '3', and: false, op2: 'lt', value2: '9' },
    ],
    ['a values filter is not a custom one', { kind: 'values' as const, values: ['a'] }, 'ne', { op1: 'ne', value1: '', and: true, op2: '', value2: '' }],
  ])('%s', (_what, filter, preset, want) => {
    expect(customInitial(filter, preset)).toEqual(want);
  });
  it('one criterion forces And; values are trimmed', () => {
    expect(customFilter({ op1: 'contains', value1: ' x ', and: false, op2: '', value2: 'y' })).toEqual({ kind: 'custom', criteria: [{ op: 'contains', value: 'x' }], and: true });
    expect(customFilter({ op1: 'gt', value1: '1', and: false, op2: 'lt', value2: ' 5' })).toEqual({ kind: 'custom', criteria: [{ op: 'gt', value: '1' }, { op: 'lt', value: '5' }], and: false });
  });
});

describe('Top 10 range check', () => {
  it.each([
    ['10', false, 10],
    ['500', false, 500],
    ['600', false, null],
    ['600', true, null],
    ['50', true, 50],
    ['100', true, 100],
    ['0', false, null],
    ['2.5', false, null],
    ['', false, null],
    ['-3', true, null],
  ] as const)('%s (percent %s)', (text, percent, want) => {
    expect(top10Value(text, percent)).toBe(want);
  });
});

describe('records found and buttons', () => {
  it('counts the data rows less those the filters hide, only while a column is filtered', () => {
    const af = { r0: 0, c0: 0, r1: 10, c1: 2, columns: [{ col: 0, filter: { kind: 'values' as const, values: ['a'] } }] };
    expect(recordsFound(af, 2)).toEqual({ shown: 8, total: 10 });
    expect(recordsFound({ ...af, columns: [] }, 2)).toBeNull();
  });
  it('the button sits 1 px inside the corner, and none below 6 px', () => {
    expect(buttonBox(100, 20, 64, 20)).toEqual({ x: 100 + 64 - 16 - 1, y: 20 + 20 - 16 - 1, size: 16 });
    expect(buttonBox(0, 0, 7, 20)).toBeNull();
    const box = buttonBox(0, 0, 64, 20)!;
    expect(nearButton(box, box.x - 2, box.y)).toBe(true);
    expect(nearButton(box, box.x - 3, box.y)).toBe(false);
  });
  it('the sort arrow shows only for a sort state over the same columns and last row', () => {
    const af = { r0: 0, c0: 0, r1: 9, c1: 2 };
    expect(sortArrow(af, { r0: 1, c0: 0, r1: 9, c1: 2, keys: [{ col: 1, ascending: false }] }, 1)).toBe('desc');
    expect(sortArrow(af, { r0: 1, c0: 0, r1: 8, c1: 2, keys: [{ col: 1 }] }, 1)).toBeNull();
    expect(sortArrow(af, { r0: 1, c0: 0, r1: 9, c1: 2, keys: [{ col: 1 }] }, 0)).toBeNull();
  });
});
