import { describe, expect, it } from 'vitest';
import { pivotInfo } from './fixtures/pivotInfo';
import { sortDialogCommand, sortInitial, sortOrderOf } from '../../src/pivot/dialogs/sort';
import { absRefText, parseRange } from '../../src/formula/sheetRefs';
import { parseSource } from '../../src/pivot/refs';
import { filterPagesCommand, moveCommand, moveInitial, pageFields, sourceCommand, sourceInitial } from '../../src/pivot/dialogs/placement';
import { createCommand } from '../../src/pivot/dialogs/Recommended';
import type { PivotInfo } from '../../src/pivot/dialogs/types';

const SHEETS = [
  { id: 0, name: 'Sheet1' },
  { id: 3, name: "Q1 'draft'" },
  { id: 1, name: 'Données' },
];

describe('the Sort dialog', () => {
  const withSort = (sort: unknown): PivotInfo => {
    const i = pivotInfo();
    i.table.rows[0].sort = sort as never;
    return i;
  };
  it.each([
    { sort: undefined, state: { how: 'ascending', by: 'field' } },
    { sort: { kind: 'descending' }, state: { how: 'descending', by: 'field' } },
    { sort: { kind: 'manual', order: [2, 0] }, state: { how: 'manual', by: 'field' } },
    { sort: { kind: 'byValue', data: 1, descending: true }, state: { how: 'descending', by: 1 } },
    { sort: { kind: 'byValue', data: 0 }, state: { how: 'ascending', by: 0 } },
  ])('opens on $sort', ({ sort, state }) => {
    expect(sortInitial(withSort(sort), 0)).toEqual(state);
  });

  it.each([
    { desc: 'manual keeps a stored order', info: withSort({ kind: 'manual', order: [2, 0] }), s: { how: 'manual', by: 'field' }, sort: { kind: 'manual', order: [2, 0] } },
    { desc: 'manual starts empty', info: withSort({ kind: 'ascending' }), s: { how: 'manual', by: 'field' }, sort: { kind: 'manual', order: [] } },
    { desc: 'by the labels', info: pivotInfo(), s: { how: 'descending', by: 'field' }, sort: { kind: 'descending' } },
    { desc: 'by a data field', info: pivotInfo(), s: { how: 'ascending', by: 1 }, sort: { kind: 'byValue', data: 1, descending: false } },
    { desc: 'a data field that is gone', info: pivotInfo(), s: { how: 'ascending', by: 4 }, sort: null },
  ] as const)('OK: $desc', ({ info, s, sort }) => {
    expect(sortOrderOf(s, info, 0)).toEqual(sort);
  });

  it("writes the sort into the field's record", () => {
    const info = pivotInfo();
    expect(sortDialogCommand({ how: 'descending', by: 0 }, info, 1)).toEqual({ type: 'updatePivot', id: 7, patch: { cols: [{ ...info.table.cols[0], sort: { kind: 'byValue', data: 0, descending: true } }] } });
  });
});

describe('references in the Move and Data Source dialogs', () => {
  it.each([
    ['A1', { sheet: 1, r0: 0, c0: 0, r1: 0, c1: 0 }],
    ['=$B$3:a1', { sheet: 1, r0: 0, c0: 0, r1: 2, c1: 1 }],
    ['sheet1!C5', { sheet: 0, r0: 4, c0: 2, r1: 4, c1: 2 }],
    ["'Q1 ''draft'''!$A$1:$D$40", { sheet: 3, r0: 0, c0: 0, r1: 39, c1: 3 }],
    ['Données!XFD1048576', { sheet: 1, r0: 1048575, c0: 16383, r1: 1048575, c1: 16383 }],
    ['Nope!A1', null],
    ["'Q1 'draft''!A1", null],
    ['XFE1', null],
    ['A0', null],
    ['A1:B2:C3', null],
    ['', null],
  ])('%j reads as %j', (text, rect) => {
    const r = parseRange(text, SHEETS, 1);
    expect(r && { sheet: r.sheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 }).toEqual(rect);
  });

  it.each([
    ['Sheet1!A1:B9', { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 8, c1: 1 }],
    ['Sales_2024', { kind: 'name', name: 'Sales_2024' }],
    ['=Table1', { kind: 'name', name: 'Table1' }],
    ['\\path.x', { kind: 'name', name: '\\path.x' }],
    ['1st', null],
    ['.x', null],
    ['two words', null],
  ])('source %j is %j', (text, source) => {
    expect(parseSource(text, SHEETS, 0)).toEqual(source);
  });

  it.each([
    ['Sheet1', { r0: 0, c0: 0, r1: 40, c1: 5 }, 'Sheet1!$A$1:$F$41'],
    ["Q1 'draft'", { r0: 2, c0: 27, r1: 2, c1: 27 }, "'Q1 ''draft'''!$AB$3"],
    ['A1', { r0: 0, c0: 0, r1: 0, c1: 0 }, "'A1'!$A$1"],
  ])('%s %j is written %s', (sheet, r, text) => {
    expect(absRefText(sheet, r)).toBe(text);
    expect(parseRange(text, [...SHEETS, { id: 9, name: 'A1' }], 0)).toMatchObject(r);
  });
});

describe('Move, Change Data Source and Show Report Filter Pages', () => {
  const info = pivotInfo();

  it('Move opens on the existing sheet at the top-left cell and sends the first cell of a range', () => {
    const s = moveInitial(info, SHEETS, 0);
    expect(s).toEqual({ newSheet: false, location: 'Sheet1!$A$3' });
    expect(moveCommand(s, info, SHEETS, 0)).toEqual({ type: 'movePivot', id: 7, target: { kind: 'cell', sheet: 0, row: 2, col: 0 } });
    expect(moveCommand({ newSheet: false, location: "'Q1 ''draft'''!C4:D9" }, info, SHEETS, 0)).toEqual({ type: 'movePivot', id: 7, target: { kind: 'cell', sheet: 3, row: 3, col: 2 } });
    expect(moveCommand({ newSheet: false, location: 'Gone!A1' }, info, SHEETS, 0)).toBeNull();
    expect(moveCommand({ newSheet: true, location: 'junk' }, info, SHEETS, 0)).toEqual({ type: 'movePivot', id: 7, target: { kind: 'newSheet' } });
  });

  it('Change Data Source opens on the source and sends it parsed', () => {
    expect(sourceInitial(info)).toBe('Sheet1!$A$1:$F$41');
    expect(sourceInitial({ ...info, source: { kind: 'name', name: 'Sales' } })).toBe('Sales');
    expect(sourceCommand('Sheet1!$A$1:$F$60', info, SHEETS, 0)).toEqual({ type: 'changePivotSource', id: 7, source: { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 59, c1: 5 } });
    expect(sourceCommand('not a range', info, SHEETS, 0)).toBeNull();
  });

  it('Show Report Filter Pages lists the page fields and sends the chosen one', () => {
    expect(pageFields(info)).toEqual([{ field: 4, name: 'Month' }]);
    expect(filterPagesCommand(info, 4)).toEqual({ type: 'showReportFilterPages', id: 7, field: 4 });
    expect(filterPagesCommand(info, 0)).toBeNull();
    expect(filterPagesCommand(info, null)).toBeNull();
  });

  it('a recommendation makes a pivot on a new sheet with its fields', () => {
    const source = { kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 9, c1: 2 } as const;
    expect(createCommand(source, { title: 'Sum of Sales by Region', fields: { rows: [{ field: 0 }], values: [{ field: 2 }] }, preview: [] })).toEqual({
      type: 'createPivot',
      source,
      target: { kind: 'newSheet' },
      fields: { rows: [{ field: 0 }], values: [{ field: 2 }] },
    });
  });
});
