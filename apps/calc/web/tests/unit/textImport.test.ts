import { describe, expect, it } from 'vitest';
import {
  LatestOnly,
  addBreak,
  columnCount,
  delimitedFor,
  delimitedReset,
  proposedBreaks,
  firstLines,
  formatOf,
  initialOptions,
  moveBreak,
  removeBreak,
  rulerChars,
  shownFormat,
  withDecimal,
  withFormat,
  withOther,
} from '../../src/store/textImport';

describe('text import wizard options', () => {
  it('starts from the detected separator and decimal mark', () => {
    const cases: [string, string, Record<string, unknown>, string][] = [
      ['\t', '.', { tab: true }, ','],
      [';', ',', { semicolon: true }, '.'],
      [',', '.', { comma: true }, ','],
      [' ', '.', { space: true }, ','],
      ['|', '.', { other: '|' }, ','],
      ['', '.', {}, ','],
    ];
    for (const [separator, decimal, flags, thousands] of cases) {
      const o = initialOptions({ text: '', encoding: 'utf8', separator, decimal });
      expect(o.split).toEqual({ ...delimitedFor(''), ...flags });
      expect(o.decimal).toBe(decimal);
      expect(o.thousands).toBe(thousands);
      expect(o.qualifier).toBe('"');
    }
  });

  it('pairs the decimal and thousands separators and defaults Other to the bar', () => {
    const o = initialOptions({ text: '', encoding: 'utf8', separator: ',', decimal: '.' });
    expect(withDecimal(o, ',')).toMatchObject({ decimal: ',', thousands: '.' });
    expect(withDecimal(o, '.')).toMatchObject({ decimal: '.', thousands: ',' });
    const d = delimitedFor(',');
    expect(withOther(d, true, '').other).toBe('|');
    expect(withOther(d, true, '€x').other).toBe('€');
    expect('other' in withOther({ ...d, other: '|' }, false, '')).toBe(false);
  });

  it('keeps fixed-width breaks unique, positive and sorted', () => {
    expect(addBreak([], 0)).toEqual([1]);
    expect(addBreak([5], 23)).toEqual([3, 5]);
    expect(addBreak([3, 5], 25)).toEqual([3, 5]);
    expect(moveBreak([3, 5], 5, 8)).toEqual([1, 3]);
    expect(moveBreak([3, 5], 3, 40)).toEqual([5]);
    expect(removeBreak([3, 5], 3)).toEqual([5]);
    expect(rulerChars(['abc'])).toBe(20);
    expect(rulerChars(['x'.repeat(30), 'äö'])).toBe(34);
    expect(firstLines('a\r\nb\rc\nd', 3)).toEqual(['a', 'b', 'c']);
    expect(firstLines('a\n', 8)).toEqual(['a']);
  });

  it('proposes breaks where every line has a space before a column and resets to the semicolon', () => {
    expect(proposedBreaks(['ab  cd  e', 'xy  zz'])).toEqual([4, 8]);
    expect(proposedBreaks(['abc', 'a'])).toEqual([]);
    expect(proposedBreaks([' a'])).toEqual([1]);
    expect(proposedBreaks([])).toEqual([]);
    expect(delimitedReset()).toEqual({ kind: 'delimited', tab: false, semicolon: true, comma: false, space: false, consecutive: false });
  });

  it('gives each column its format, General past the list', () => {
    const o = initialOptions({ text: '', encoding: 'utf8', separator: ',', decimal: '.' });
    const f = withFormat(o, 2, { kind: 'skip' });
    expect(f.formats).toEqual([{ kind: 'general' }, { kind: 'general' }, { kind: 'skip' }]);
    expect(formatOf(f, 5)).toEqual({ kind: 'general' });
    expect(columnCount([['a'], ['b', 'c', 'd'], []])).toBe(3);
  });

  it('shows a General column with the date order the document settled on, a chosen format as chosen', () => {
    const o = withFormat(initialOptions({ text: '', encoding: 'utf8', separator: ';', decimal: ',' }), 3, { kind: 'date', order: 'ymd' });
    const p = { rows: [], dateOrders: ['dmy' as const, null, 'mdy' as const, 'dmy' as const], dateConflicts: [1] };
    const cases: [number, unknown][] = [
      [0, { kind: 'date', order: 'dmy' }],
      [1, { kind: 'text' }],
      [2, { kind: 'date', order: 'mdy' }],
      [3, { kind: 'date', order: 'ymd' }],
      [4, { kind: 'general' }],
    ];
    for (const [i, shown] of cases) expect(shownFormat(o, p, i), `column ${i}`).toEqual(shown);
    expect(shownFormat(withFormat(o, 0, { kind: 'skip' }), p, 0)).toEqual({ kind: 'skip' });
  });

  it('drops answers to outdated options', async () => {
    const gate = new LatestOnly();
    let release: (v: string) => void = () => {};
    const slow = gate.ask(() => new Promise<string>((r) => (release = r)));
    const fast = gate.ask(async () => 'new');
    release('old');
    expect(await slow).toEqual({ fresh: false });
    expect(await fast).toEqual({ fresh: true, value: 'new' });
  });
});
