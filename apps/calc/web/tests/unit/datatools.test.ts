import { describe, expect, it } from 'vitest';
import { parseCell, parseSource } from '../../src/datatools/refs';

describe('data tool references', () => {
  it('reads cells with or without dollars and refuses the rest', () => {
    expect(parseCell('b12')).toEqual({ row: 11, col: 1 });
    expect(parseCell('$XFD$1048576')).toEqual({ row: 1048575, col: 16383 });
    expect(['', 'A0', 'XFE1', 'A1048577', '1A', 'A1:B2'].map(parseCell)).toEqual([null, null, null, null, null, null]);
  });

  it('resolves sheet names without regard to case, the active sheet without one', () => {
    const sheets = [{ id: 0, name: 'Sheet1' }, { id: 4, name: "Bob's Data" }];
    expect(parseSource('sheet1!B2:A1', sheets, 4)).toEqual({ sheet: 0, r0: 0, c0: 0, r1: 1, c1: 1 });
    expect(parseSource("'bob''s data'!$C$3", sheets, 0)).toEqual({ sheet: 4, r0: 2, c0: 2, r1: 2, c1: 2 });
    expect(parseSource('A1:C3', sheets, 4)).toEqual({ sheet: 4, r0: 0, c0: 0, r1: 2, c1: 2 });
    expect(parseSource('Nope!A1', sheets, 0)).toBeNull();
    expect(parseSource('A1:', sheets, 0)).toBeNull();
  });
});

import { summaryRowFor } from '../../src/datatools/outline';

describe('outline detail buttons', () => {
  // Rows 1–3 at level 1 with row 2 at level 2; row 4 summarises them.
  const levels = new Map([[1, 1], [2, 2], [3, 1]]);
  const levelOf = (r: number) => levels.get(r) ?? 0;
  it('finds the summary below or above the group of a row', () => {
    expect(summaryRowFor(levelOf, () => false, 2, true)).toBe(3);
    expect(summaryRowFor(levelOf, () => false, 1, true)).toBe(4);
    expect(summaryRowFor(levelOf, () => false, 3, false)).toBe(0);
    expect(summaryRowFor(levelOf, () => false, 6, true)).toBeNull();
  });
  it('a collapsed summary row stands for its own group', () => {
    expect(summaryRowFor(levelOf, (r) => r === 4, 4, true)).toBe(4);
  });
});
