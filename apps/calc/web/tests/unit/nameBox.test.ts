import { describe, expect, it } from 'vitest';
import { nameBoxText, type NameBoxName } from '../../src/views/nameBoxText';

describe('the Name Box text', () => {
  const names: NameBoxName[] = [
    { name: 'Block', sheet: null, range: { sheet: 2, r0: 0, c0: 0, r1: 1, c1: 1 } },
    { name: 'Local', sheet: 2, range: { sheet: 2, r0: 4, c0: 1, r1: 4, c1: 1 } },
    { name: 'Everywhere', sheet: null, range: { sheet: 2, r0: 4, c0: 1, r1: 4, c1: 1 } },
    { name: 'Elsewhere', sheet: 1, range: { sheet: 1, r0: 2, c0: 2, r1: 2, c1: 2 } },
  ];
  const cell = (row: number, col: number) => ({ r0: row, c0: col, r1: row, c1: col });
  it.each([
    ['A3 on the first sheet', 1, cell(2, 0), false, 'A3'],
    ['A3 on another sheet, without its sheet name', 2, cell(2, 0), false, 'A3'],
    ['B14 on a third sheet', 3, cell(13, 1), false, 'B14'],
    ['a range', 2, { r0: 1, c0: 1, r1: 3, c1: 2 }, false, 'B2:C4'],
    ['R1C1', 2, { r0: 1, c0: 1, r1: 3, c1: 2 }, true, 'R2C2:R4C3'],
    ['a workbook name of the exact range', 2, { r0: 0, c0: 0, r1: 1, c1: 1 }, false, 'Block'],
    ['no name for a part of its range', 2, cell(0, 0), false, 'A1'],
    ["the sheet's own name before a workbook name", 2, cell(4, 1), false, 'Local'],
    ["another sheet's name is not this sheet's", 2, cell(2, 2), false, 'C3'],
    ["a sheet's own name on that sheet", 1, cell(2, 2), false, 'Elsewhere'],
  ] as const)('%s', (_what, active, rect, r1c1, want) => expect(nameBoxText(names, active, rect, r1c1)).toBe(want));
});
