import { describe, expect, it } from 'vitest';
import { addField, areaEntries, dataCaption, layoutOf, layoutPatch, moveEntry, removeEntry, toggleField } from '../../src/pivot/layout';
import { absCell, parseLocation, parseSource, sourceText } from '../../src/pivot/refs';
import type { PivotFieldInfo, PivotTableRecord } from '../../src/pivot/types';

const FIELDS: PivotFieldInfo[] = [
  { index: 0, name: 'Region', kind: 'text' },
  { index: 1, name: 'Year', kind: 'number' },
  { index: 2, name: 'Sales', kind: 'number' },
  { index: 3, name: 'Rep', kind: 'text' },
  { index: 4, name: 'Day', kind: 'date' },
];

function table(over: Partial<PivotTableRecord> = {}): PivotTableRecord {
  return { id: 1, name: 'PivotTable1', cacheId: 1, location: { r0: 2, c0: 0, r1: 5, c1: 1 }, rows: [], cols: [], filters: [], values: [], options: { style: 'PivotStyleLight16', valuesIn: 'columns' }, ...over };
}

const SORTED = { field: 0, sort: { kind: 'ascending' }, subtotals: { kind: 'automatic' }, layout: 'compact' as const };

describe('layout operations to the updatePivot patch', () => {
  const two = table({ rows: [SORTED], values: [{ field: 2, func: 'sum' }, { field: 1, func: 'sum' }] });
  const cases: { name: string; from: PivotTableRecord; op: (l: ReturnType<typeof layoutOf>) => ReturnType<typeof layoutOf>; patch: unknown }[] = [
    { name: 'a text field checked goes to Rows', from: table(), op: (l) => toggleField(l, 0, FIELDS), patch: { rows: [{ field: 0 }] } },
    { name: 'a number field checked goes to Values as a Sum', from: table(), op: (l) => toggleField(l, 2, FIELDS), patch: { values: [{ field: 2 }] } },
    { name: 'a text field dropped on Values counts', from: table(), op: (l) => addField(l, 3, 'values', FIELDS), patch: { values: [{ field: 3, func: 'count' }] } },
    { name: 'a date field dropped on Values sums', from: table(), op: (l) => addField(l, 4, 'values', FIELDS), patch: { values: [{ field: 4 }] } },
    { name: 'unchecking removes the field from every area', from: table({ rows: [SORTED], values: [{ field: 0, func: 'count' }] }), op: (l) => toggleField(l, 0, FIELDS), patch: { rows: [], values: [] } },
    {
      name: 'a row field moved to Columns keeps its record',
      from: table({ rows: [SORTED] }),
      op: (l) => moveEntry(l, 'rows', 0, 'cols', 0, FIELDS),
      patch: { rows: [], cols: [SORTED] },
    },
    {
      name: 'moving within Rows from the first to the end sends only the rows',
      from: table({ rows: [SORTED, { field: 3 }, { field: 1 }] }),
      op: (l) => moveEntry(l, 'rows', 0, 'rows', 3, FIELDS),
      patch: { rows: [{ field: 3 }, { field: 1 }, SORTED] },
    },
    {
      name: 'moving up lands at the target index',
      from: table({ rows: [SORTED, { field: 3 }, { field: 1 }] }),
      op: (l) => moveEntry(l, 'rows', 2, 'rows', 0, FIELDS),
      patch: { rows: [{ field: 1 }, SORTED, { field: 3 }] },
    },
    { name: 'a move to its own place sends nothing', from: table({ rows: [SORTED, { field: 3 }] }), op: (l) => moveEntry(l, 'rows', 0, 'rows', 1, FIELDS), patch: null },
    {
      name: 'Σ Values dragged last in Rows sends valuesIn rows without a position',
      from: two,
      op: (l) => moveEntry(l, 'cols', 0, 'rows', 1, FIELDS),
      patch: { options: { style: 'PivotStyleLight16', valuesIn: 'rows' } },
    },
    {
      name: 'Σ Values dragged first in Rows sends its position',
      from: two,
      op: (l) => moveEntry(l, 'cols', 0, 'rows', 0, FIELDS),
      patch: { options: { style: 'PivotStyleLight16', valuesIn: 'rows', valuesPosition: 0 } },
    },
    {
      name: 'a field added before Σ Values keeps Σ Values after it, last, so no position',
      from: table({ values: [{ field: 2 }, { field: 1 }], options: { valuesIn: 'columns' } }),
      op: (l) => addField(l, 0, 'cols', FIELDS, 0),
      patch: { cols: [{ field: 0 }] },
    },
    {
      name: 'a field added after Σ Values pins Σ Values first',
      from: table({ values: [{ field: 2 }, { field: 1 }], options: { valuesIn: 'columns' } }),
      op: (l) => addField(l, 0, 'cols', FIELDS),
      patch: { cols: [{ field: 0 }], options: { valuesIn: 'columns', valuesPosition: 0 } },
    },
    {
      name: 'a data field moved to Rows becomes its source field',
      from: table({ values: [{ field: 3, func: 'count' }] }),
      op: (l) => moveEntry(l, 'values', 0, 'rows', 0, FIELDS),
      patch: { rows: [{ field: 3 }], values: [] },
    },
    {
      name: 'an axis field moved to Values leaves its axis',
      from: table({ rows: [SORTED] }),
      op: (l) => moveEntry(l, 'rows', 0, 'values', 0, FIELDS),
      patch: { rows: [], values: [{ field: 0, func: 'count' }] },
    },
    {
      name: 'a field moved to Filters keeps its old page record',
      from: table({ rows: [SORTED], filters: [] }),
      op: (l) => moveEntry(l, 'rows', 0, 'filters', 0, FIELDS),
      patch: { rows: [], filters: [{ field: 0 }] },
    },
    {
      name: 'removing a data field drops only it',
      from: two,
      op: (l) => removeEntry(l, { kind: 'data', index: 0, field: 2 }),
      patch: { values: [{ field: 1, func: 'sum' }] },
    },
  ];
  for (const c of cases)
    it(c.name, () => {
      expect(layoutPatch(c.from, c.op(layoutOf(c.from)))).toEqual(c.patch);
    });

  it('lists Σ Values only with two or more data fields, at the end of Columns', () => {
    const one = layoutOf(table({ values: [{ field: 2 }] }));
    expect(areaEntries(one, 'cols')).toEqual([]);
    const l = addField(one, 1, 'values', FIELDS);
    expect(areaEntries(l, 'cols')).toEqual([{ kind: 'values' }]);
    expect(areaEntries(l, 'values').map((e) => e.kind)).toEqual(['data', 'data']);
  });

  it('names data fields after their function', () => {
    expect(dataCaption({ field: 2 }, FIELDS)).toBe('Sum of Sales');
    expect(dataCaption({ field: 2, func: 'countNums' }, FIELDS)).toBe('Count of Sales');
    expect(dataCaption({ field: 2, func: 'distinctCount' }, FIELDS)).toBe('Distinct Count of Sales');
    expect(dataCaption({ field: 2, name: 'Total' }, FIELDS)).toBe('Total');
  });
});

describe('source and location texts', () => {
  const sheets = [
    { id: 0, name: 'Sheet1' },
    { id: 4, name: "Bob's data" },
  ];
  const cases: [string, unknown][] = [
    ['A1:D41', { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 40, c1: 3 }],
    ['=Sheet1!$A$1:$D$41', { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 40, c1: 3 }],
    ["'bob''s DATA'!B2:A1", { kind: 'range', sheet: 4, r0: 0, c0: 0, r1: 1, c1: 1 }],
    ['Sales_2024', { kind: 'name', name: 'Sales_2024' }],
    ['Table1', { kind: 'name', name: 'Table1' }],
    ['\\x.y', { kind: 'name', name: '\\x.y' }],
    ['Nope!A1', null],
    ['1abc', null],
    ['.abc', null],
    ['A1:B', null],
    ['', null],
    ['a b', null],
  ];
  for (const [text, want] of cases) it(`source ${JSON.stringify(text)}`, () => expect(parseSource(text, sheets, 0)).toEqual(want));

  it('parses locations as the first cell of a range on a known sheet', () => {
    expect(parseLocation("'Bob''s data'!$C$5:D9", sheets, 0)).toEqual({ kind: 'cell', sheet: 4, row: 4, col: 2 });
    expect(parseLocation('B2', sheets, 4)).toEqual({ kind: 'cell', sheet: 4, row: 1, col: 1 });
    expect(parseLocation('Other!B2', sheets, 0)).toBeNull();
    expect(parseLocation('Sales', sheets, 0)).toBeNull();
  });

  it('prefills the region with its sheet, quoted when needed', () => {
    expect(sourceText('Sheet1', { r0: 0, c0: 0, r1: 40, c1: 3 }, false)).toBe('Sheet1!$A$1:$D$41');
    expect(sourceText("Bob's data", { r0: 0, c0: 0, r1: 1, c1: 1 }, false)).toBe("'Bob''s data'!$A$1:$B$2");
    expect(sourceText('Sheet1', { r0: 3, c0: 3, r1: 3, c1: 3 }, true)).toBe('');
    expect(absCell(2, 0, 'Q 1')).toBe("'Q 1'!$A$3");
  });
});
