import { describe, expect, it } from 'vitest';
import {
  cleanDxf,
  clearRulesCommand,
  COLOR_SCALES,
  colorScaleKind,
  dataBarKind,
  iconSetKind,
  ICON_SET_GROUPS,
  newRule,
  quickKind,
  quickValueFormula,
  type QuickKind,
} from '../../src/condfmt/quick';

describe('quick values as formula operands', () => {
  it.each([
    ['hello', '"hello"'],
    ['say "hi"', '"say ""hi"""'],
    ['=A1', 'A1'],
    ['= $B$2*2 ', '$B$2*2'],
    ['true', 'TRUE'],
    ['False', 'FALSE'],
    ['12', '12'],
    ['-1.5e3', '-1.5e3'],
    ['50%', '"50%"'],
    ['1e999', '"1e999"'],
    ['1,5', '"1,5"'],
    ['<b>x</b>', '"<b>x</b>"'],
    ['', null],
    ['   ', null],
    ['=', null],
  ])('%j → %j', (text, formula) => {
    expect(quickValueFormula(text)).toBe(formula);
  });
});

describe('quick dialogs as rule kinds', () => {
  it.each<[QuickKind, string[], unknown]>([
    ['greaterThan', ['hello'], { type: 'cellIs', op: 'greaterThan', formulas: ['"hello"'] }],
    ['lessThan', ['=A1'], { type: 'cellIs', op: 'lessThan', formulas: ['A1'] }],
    ['between', ['1', '=C3'], { type: 'cellIs', op: 'between', formulas: ['1', 'C3'] }],
    ['equalTo', ['true'], { type: 'cellIs', op: 'equal', formulas: ['TRUE'] }],
    ['textContains', [' ab"c '], { type: 'containsText', text: 'ab"c' }],
    ['dateOccurring', ['last7Days'], { type: 'timePeriod', period: 'last7Days' }],
    ['duplicateValues', ['duplicate'], { type: 'duplicateValues' }],
    ['duplicateValues', ['unique'], { type: 'uniqueValues' }],
    ['top10', ['10'], { type: 'top10', rank: 10, percent: false, bottom: false }],
    ['top10', ['2.5'], { type: 'top10', rank: 3, percent: false, bottom: false }],
    ['top10', ['1001'], { type: 'top10', rank: 1000, percent: false, bottom: false }],
    ['top10Percent', ['100'], { type: 'top10', rank: 100, percent: true, bottom: false }],
    ['top10Percent', ['150'], { type: 'top10', rank: 100, percent: true, bottom: false }],
    ['bottom10', ['1000'], { type: 'top10', rank: 1000, percent: false, bottom: true }],
    ['bottom10Percent', ['1'], { type: 'top10', rank: 1, percent: true, bottom: true }],
    ['aboveAverage', [], { type: 'aboveAverage', above: true, equal: false }],
    ['belowAverage', [], { type: 'aboveAverage', above: false, equal: false }],
  ])('%s %j', (kind, values, expected) => {
    expect(quickKind(kind, values)).toEqual({ kind: expected });
  });

  it.each<[QuickKind, string[], string]>([
    ['greaterThan', [''], 'value'],
    ['between', ['1', ' '], 'value'],
    ['between', ['1'], 'value'],
    ['textContains', [''], 'value'],
    ['dateOccurring', ['someday'], 'value'],
    ['top10', ['0'], 'rank'],
    ['top10', [''], 'rank'],
    ['bottom10', ['ten'], 'rank'],
    ['top10Percent', ['0.4'], 'percent'],
    ['bottom10Percent', ['-1'], 'percent'],
  ])('%s %j is refused (%s)', (kind, values, error) => {
    expect(quickKind(kind, values)).toEqual({ error });
  });
});

describe('new rules and presets', () => {
  const sel = { r0: 1, c0: 0, r1: 9, c1: 2 };

  it('a new rule covers the selection with id 0 and priority 1; unset format members stay out', () => {
    const rule = newRule([sel], { type: 'duplicateValues' }, { bold: true, italic: false, fill: undefined, numberFormat: '' });
    expect(rule).toEqual({ id: 0, ranges: [sel], priority: 1, stopIfTrue: false, kind: { type: 'duplicateValues' }, dxf: { bold: true } });
    expect(JSON.stringify(cleanDxf({ italic: false }))).toBe('{}');
  });

  it('data bars: automatic ends over the whole cell; gradient bars have borders, solid bars gradient false', () => {
    const blue = { kind: 'rgb', value: '638EC6' };
    const base = { type: 'dataBar', color: blue, min: { type: 'autoMin' }, max: { type: 'autoMax' }, showValue: true, minLength: 0, maxLength: 100 };
    expect(dataBarKind('638EC6', true)).toEqual({ ...base, border: blue, negativeBorder: { kind: 'rgb', value: 'FF0000' } });
    expect(dataBarKind('638EC6', false)).toEqual({ ...base, gradient: false });
  });

  it('colour scales: 12 presets, min / 50th percentile / max', () => {
    expect(COLOR_SCALES).toHaveLength(12);
    // Green - Yellow - Red: green is the highest value's colour, so the last point.
    expect(COLOR_SCALES.find((p) => p.id === 'gyr')!.colors).toEqual(['F8696B', 'FFEB84', '63BE7B']);
    expect(COLOR_SCALES.find((p) => p.id === 'yg')!.colors).toEqual(['63BE7B', 'FFEF9C']);
    const three = colorScaleKind(['63BE7B', 'FFEB84', 'F8696B']) as { points: { value: unknown }[] };
    expect(three.points.map((p) => p.value)).toEqual([{ type: 'min' }, { type: 'percentile', value: '50' }, { type: 'max' }]);
    const two = colorScaleKind(['FCFCFF', 'F8696B']) as { points: { value: unknown }[] };
    expect(two.points.map((p) => p.value)).toEqual([{ type: 'min' }, { type: 'max' }]);
  });

  it.each([
    ['3Arrows', ['0', '33', '67']],
    ['4Rating', ['0', '25', '50', '75']],
    ['5Quarters', ['0', '20', '40', '60', '80']],
  ])('icon set %s thresholds are round(100·i/n) percents', (set, values) => {
    const kind = iconSetKind(set) as { thresholds: { type: string; value: string }[] };
    expect(kind.thresholds).toEqual(values.map((value) => ({ type: 'percent', value })));
  });

  it('icon sets come in four groups', () => {
    expect(ICON_SET_GROUPS.map((g) => g.id)).toEqual(['directional', 'shapes', 'indicators', 'ratings']);
  });

  it('Clear Rules: the selection sends its range, the sheet none', () => {
    expect(clearRulesCommand(2, sel)).toEqual({ type: 'clearCf', sheet: 2, range: sel });
    expect(clearRulesCommand(2, null)).toEqual({ type: 'clearCf', sheet: 2, range: null });
  });
});
