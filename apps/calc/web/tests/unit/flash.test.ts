import { describe, expect, it } from 'vitest';
import { applyCase, learn, protectInput, runProgram, searchText, type ExampleRow } from '../../src/datatools/flash';

/** Rows from [sources..., target] lists, numbered from `r0`. */
function rows(lines: string[][], r0 = 0): ExampleRow[] {
  return lines.map((l, i) => ({ row: r0 + i, sources: l.slice(0, -1), target: l[l.length - 1] }));
}

describe('flash fill learning', () => {
  it('learns the last name as the word counted from the start', () => {
    const r = learn(rows([['Ann Lee', 'Lee'], ['Bob Marsh', 'Marsh'], ['Cy Young', ''], ['Solo', '']]));
    expect(r?.program).toEqual([{ kind: 'token', col: 0, index: 1, delim: null, case: 'keep' }]);
    // A single word has no second token: no output, the cell stays empty.
    expect(r?.cells).toEqual([{ row: 2, input: 'Young' }]);
  });

  it('counts from the end when an example has three words', () => {
    const r = learn(rows([['Ann Lee', 'Lee'], ['Bob van Marsh', 'Marsh'], ['Cy Young', '']]));
    expect(r?.program).toEqual([{ kind: 'token', col: 0, index: -1, delim: null, case: 'keep' }]);
    expect(r?.cells).toEqual([{ row: 2, input: 'Young' }]);
  });

  it('combines an initial, a literal and a token', () => {
    const r = learn(rows([['Ann', 'Lee', 'A. Lee'], ['Bob', 'Marsh', 'B. Marsh'], ['Cy', 'Young', '']]));
    expect(r?.program).toEqual([
      { kind: 'initial', col: 0, index: 0, case: 'keep' },
      { kind: 'lit', text: '. ' },
      { kind: 'field', col: 1, case: 'keep' },
    ]);
    expect(r?.cells).toEqual([{ row: 2, input: 'C. Young' }]);
  });

  it('changes case and splits at a delimiter of the sources', () => {
    const r = learn(rows([['ann@x.test', 'ANN'], ['bob@y.test', 'BOB'], ['cy@z.test', '']]));
    expect(r && runProgram(r.program, ['dee@w.test'])).toBe('DEE');
    expect(r?.cells).toEqual([{ row: 2, input: 'CY' }]);
  });

  it('skips a header row it cannot produce and leaves it alone', () => {
    const r = learn(rows([['Full name', 'Last'], ['Ann Lee', 'Lee'], ['Bob Marsh', 'Marsh'], ['Cy Young', '']]));
    expect(r?.cells).toEqual([{ row: 3, input: 'Young' }]);
  });

  it('finds nothing without examples or beyond its bound', () => {
    expect(learn(rows([['a', ''], ['b', '']]))).toBeNull();
    // Targets no segment reaches: the search ends within its bound.
    const long = 'q'.repeat(40);
    expect(searchText(rows([['a b c d e f g h', long], ['i j k l m n o p', 'z' + long]]))).toBeNull();
  });

  it('writes inputs that would be read otherwise as text', () => {
    expect(['007', '=A1', '-3', 'TRUE', 'false', '1/2', 'Ann', '12 Main St'].map(protectInput)).toEqual([
      "'007", "'=A1", "'-3", "'TRUE", "'false", "'1/2", 'Ann', '12 Main St',
    ]);
  });

  it('proper case starts each word', () => {
    expect(applyCase("o'neil mc-DONALD 2nd", 'proper')).toBe("O'neil Mc-Donald 2nd");
  });
});
