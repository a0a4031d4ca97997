import { describe, expect, it } from 'vitest';
import { absRefText, parseRange, refText, sheetPrefix } from '../../src/formula/sheetRefs';

describe('sheet names before "!"', () => {
  // The rule is the back end's formula writer's: a name the page writes must
  // read back as the same sheet, never as a cell or an R1C1 reference.
  it.each([
    ['Sheet1', 'Sheet1!'],
    ['_data.2026', '_data.2026!'],
    ['Rates', 'Rates!'],
    ['C', 'C!'],
    ['My sheet', "'My sheet'!"],
    ["Bob's", "'Bob''s'!"],
    ['2026', "'2026'!"],
    ['A1', "'A1'!"],
    ['Q1', "'Q1'!"],
    ['XFD1048576', "'XFD1048576'!"],
    ['R1C1', "'R1C1'!"],
    ['rc', "'rc'!"],
    ['R5', "'R5'!"],
    ['R2C', "'R2C'!"],
    ['Données', "'Données'!"],
    ['', "''!"],
  ])('%j is written %s', (name, want) => {
    expect(sheetPrefix(name)).toBe(want);
  });
});

describe('references with their sheet', () => {
  const sheets = [
    { id: 0, name: 'Sheet1' },
    { id: 4, name: "Q1 'draft'" },
    { id: 2, name: 'R1C1' },
  ];

  it.each([
    ["Q1 'draft'", { r0: 2, c0: 27, r1: 2, c1: 27 }, "'Q1 ''draft'''!$AB$3", "'Q1 ''draft'''!AB3"],
    ['Sheet1', { r0: 0, c0: 0, r1: 40, c1: 5 }, 'Sheet1!$A$1:$F$41', 'Sheet1!A1:F41'],
    ['R1C1', { r0: 0, c0: 0, r1: 0, c1: 1 }, "'R1C1'!$A$1:$B$1", "'R1C1'!A1:B1"],
  ])('%s %j is written %s and read back', (sheet, r, abs, rel) => {
    expect(absRefText(sheet, r)).toBe(abs);
    expect(refText(sheet, r)).toBe(rel);
    for (const text of [abs, rel]) expect(parseRange(text, sheets, 0)).toEqual({ sheet: sheets.find((s) => s.name === sheet)!.id, name: sheet, ...r });
  });

  it.each([
    ['sheet1!b2', { sheet: 0, name: 'Sheet1', r0: 1, c0: 1, r1: 1, c1: 1 }],
    ['=B9:A1', { sheet: 4, name: "Q1 'draft'", r0: 0, c0: 0, r1: 8, c1: 1 }],
    ['Gone!A1', null],
    ['My-sheet!A1', null],
    ['!A1', null],
    ["'Sheet1!A1", null],
    ['A1:B2:C3', null],
    ['XFE1', null],
  ])('%j on the active sheet 4 is %j', (text, want) => {
    expect(parseRange(text, sheets, 4)).toEqual(want);
  });
});
