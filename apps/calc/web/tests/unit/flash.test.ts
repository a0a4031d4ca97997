import { describe, expect, it } from 'vitest';
import {
  applyCase,
  cellNumber,
  FORMAT_CODES,
  learn,
  learnWithFormats,
  protectInput,
  runProgram,
  searchText,
  type ExampleRow,
} from '../../src/datatools/flash';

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

/** Rows of [number or null, shown source, target], numbered from 0. */
function numbered(lines: [number | null, string, string][]): ExampleRow[] {
  return lines.map(([n, shown, target], i) => ({ row: i, sources: [shown], numbers: [n], target }));
}

describe('flash fill format fallback', () => {
  it('reads a number cell back from its editor text, and nothing else', () => {
    const cases: [{ kind?: string; input: string } | undefined, number | null][] = [
      [{ kind: 'number', input: '12.5' }, 12.5],
      [{ kind: 'number', input: '-3e-7' }, -3e-7],
      [{ kind: 'number', input: '45%' }, 0.45],
      [{ kind: 'number', input: '3/1/2024' }, 45352],
      [{ kind: 'number', input: '1/1/1900' }, 1],
      [{ kind: 'number', input: '2/29/1900' }, 60],
      [{ kind: 'number', input: '3/1/1900' }, 61],
      [{ kind: 'number', input: '12:30:00 PM' }, (12 * 3600 + 30 * 60) / 86400],
      [{ kind: 'number', input: '12:00:00 AM' }, 0],
      [{ kind: 'number', input: '3/1/2024 6:00:00 AM' }, 45352 + 0.25],
      [{ kind: 'number', input: '2/30/2024' }, null],
      [{ kind: 'number', input: '=TODAY()' }, null],
      [{ kind: 'number', input: '' }, null],
      [{ kind: 'text', input: '12' }, null],
      [undefined, null],
    ];
    for (const [view, want] of cases) expect(cellNumber(view), JSON.stringify(view)).toBe(want);
  });

  // The document's formatting stands in as: "mmm yyyy" and "yyyy" show the
  // number's year tag, every other code something no example shows.
  const format = async (value: number, code: string) =>
    code === 'mmm yyyy' ? `Y${Math.floor(value / 1000)}` : code === 'yyyy' ? `y${value}` : `${code}:${value}`;

  it('takes the first code, in order, that shows every example as typed', async () => {
    const r = await learnWithFormats(numbered([[45000, 'a', 'Y45'], [47400, 'b', 'Y47'], [46001, 'c', ''], [null, 'd', '']]), format);
    expect(r?.program).toEqual([{ kind: 'format', col: 0, code: 'mmm yyyy' }]);
    // A row without a number has no output.
    expect(r?.cells).toEqual([{ row: 2, input: 'Y46', asText: true }]);
    const first = await learnWithFormats(numbered([[1, 'a', 'y1'], [2, 'b', 'y2'], [3, 'c', '']]), async (v, code) =>
      code === 'yyyy' || code === 'mmm yyyy' ? `y${v}` : '?',
    );
    expect(first?.program).toEqual([{ kind: 'format', col: 0, code: 'yyyy' }]);
    expect(FORMAT_CODES.indexOf('yyyy')).toBeLessThan(FORMAT_CODES.indexOf('mmm yyyy'));
  });

  it('asks the document only when the text search fails, and skips columns lacking numbers', async () => {
    let asked = 0;
    const counting = async (v: number, c: string) => {
      asked++;
      return format(v, c);
    };
    const text = await learnWithFormats(rows([['Ann Lee', 'Lee'], ['Bob Marsh', 'Marsh'], ['Cy Young', '']]), counting);
    expect(text?.cells).toEqual([{ row: 2, input: 'Young' }]);
    expect(asked).toBe(0);
    // (The first row has no target, so no header is tried without it.)
    const gap = await learnWithFormats(numbered([[1, 'z', ''], [45000, 'a', 'Y45'], [null, 'b', 'Y47'], [46001, 'c', '']]), counting);
    expect(gap).toBeNull();
    expect(asked).toBe(0);
  });

  it('takes a header for a header when neither search explains it', async () => {
    const r = await learnWithFormats(
      [{ row: 0, sources: ['Date'], numbers: [null], target: 'Year' }, ...numbered([[45000, 'a', 'Y45'], [47000, 'b', 'Y47'], [48000, 'c', '']]).map((x) => ({ ...x, row: x.row + 1 }))],
      format,
    );
    expect(r?.program).toEqual([{ kind: 'format', col: 0, code: 'mmm yyyy' }]);
    expect(r?.cells).toEqual([{ row: 3, input: 'Y48', asText: true }]);
  });

  it('ends the run when a formatting fails', async () => {
    await expect(
      learnWithFormats(numbered([[45000, 'a', 'Y45'], [47400, 'b', 'Y47'], [46001, 'c', '']]), async () => {
        throw new Error('no reply');
      }),
    ).rejects.toThrow('no reply');
  });
});
