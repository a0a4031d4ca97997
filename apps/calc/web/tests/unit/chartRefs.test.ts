import { describe, expect, it } from 'vitest';
import { applySeriesFormula, chartDataRange, nameText, parseNameText, parseSheetRef, parseValuesText, seriesFormula, switchRowCol, valuesText } from '../../src/charts/refs';
import type { Chart } from '../../src/charts/model';

const ref = (formula: string) => ({ type: 'ref' as const, formula });
const base = (): Chart => ({
  kind: { type: 'bar', direction: 'column', grouping: 'clustered' },
  categories: ref('Sheet1!$A$2:$A$4'),
  series: [
    { name: ref('Sheet1!$B$1'), values: ref('Sheet1!$B$2:$B$4') },
    { name: ref('Sheet1!$C$1'), values: ref('Sheet1!$C$2:$C$4'), kind: { type: 'line', grouping: 'standard', markers: false } },
  ],
  axes: { cat: {}, val: {} },
});

describe('range fields', () => {
  it.each([
    ['', null],
    ['=', null],
    ['={1,2,3}', { type: 'literal', values: [1, 2, 3] }],
    ['{1,,"a""b"}', { type: 'literal', values: [1, null, 'a"b'] }],
    ['1, 2.5, -3', { type: 'literal', values: [1, 2.5, -3] }],
    ['={1,x}', { type: 'literal', values: [1, 'x'] }],
    ['=Sheet1!$A$1:$A$3', { type: 'ref', formula: 'Sheet1!$A$1:$A$3' }],
    ['Sheet1!A1', { type: 'ref', formula: 'Sheet1!A1' }],
    ['=12', { type: 'ref', formula: '12' }],
  ])('values %j', (text, want) => {
    expect(parseValuesText(text)).toEqual(want);
  });

  it('reads names and writes fields back', () => {
    expect(parseNameText('=Sheet1!$B$1')).toEqual(ref('Sheet1!$B$1'));
    expect(parseNameText('Sales')).toEqual({ type: 'literal', text: 'Sales' });
    expect(parseNameText('  ')).toBeNull();
    expect(parseNameText('=')).toEqual({ type: 'literal', text: '=' });
    expect(valuesText({ type: 'literal', values: [1, null, 'a"b'] })).toBe('={1,,"a""b"}');
    expect(valuesText(ref('Sheet1!$A$1'))).toBe('=Sheet1!$A$1');
    expect(nameText({ type: 'literal', text: 'x' })).toBe('x');
  });

  it('parses sheet references, quoted names included', () => {
    expect(parseSheetRef("='My ''x'' sheet'!$B$2:A1")).toEqual({ sheet: "My 'x' sheet", rect: { r0: 0, c0: 0, r1: 1, c1: 1 } });
    expect(parseSheetRef('C3')).toEqual({ sheet: null, rect: { r0: 2, c0: 2, r1: 2, c1: 2 } });
    expect(parseSheetRef('Sheet1!A1:B2:C3')).toBeNull();
    expect(parseSheetRef('SUM(A1)')).toBeNull();
  });

  it('covers every reference of a chart on one sheet', () => {
    expect(chartDataRange(base(), 'Sheet1')).toBe('=Sheet1!$A$1:$C$4');
    const other = base();
    other.series[1].values = ref('Other!$C$2:$C$4');
    expect(chartDataRange(other, 'Sheet1')).toBe('');
  });
});

describe('series formula', () => {
  it('writes name, categories, values and order', () => {
    expect(seriesFormula(base(), 1)).toBe('=SERIES(Sheet1!$C$1,Sheet1!$A$2:$A$4,Sheet1!$C$2:$C$4,2)');
    const lit = base();
    lit.series[0] = { name: { type: 'literal', text: 'A "q"' }, values: { type: 'literal', values: [1, 2] } };
    expect(seriesFormula(lit, 0)).toBe('=SERIES("A ""q""",Sheet1!$A$2:$A$4,{1,2},1)');
  });

  it('applies a typed formula: name, values, shared categories not stored, order moves', () => {
    const c = applySeriesFormula(base(), 1, 'series("New",Sheet1!$A$2:$A$4,{4,5,6},1)')!;
    expect(c.series[0]).toMatchObject({ name: { type: 'literal', text: 'New' }, values: { type: 'literal', values: [4, 5, 6] } });
    expect(c.series[0].categories).toBeUndefined();
    expect(c.series[0].kind?.type).toBe('line');
    expect(c.series[1].name).toEqual(ref('Sheet1!$B$1'));
    const own = applySeriesFormula(base(), 0, '=SERIES(,Sheet1!$D$2:$D$4,Sheet1!$B$2:$B$4,99)')!;
    expect(own.series[1].name).toBeUndefined();
    expect(own.series[1].categories).toEqual(ref('Sheet1!$D$2:$D$4'));
  });

  it.each([
    ['=SERIES(Sheet1!$B$1,Sheet1!$B$2:$B$4)'],
    ['=SERIES(a,b,,1)'],
    ['=SUM(a,b,c)'],
    ['=SERIES(a,b,c,d,e,f)'],
  ])('refuses %s', (text) => {
    expect(applySeriesFormula(base(), 0, text)).toBeNull();
  });

  it('splits arguments at commas outside quotes, parentheses and braces', () => {
    const c = applySeriesFormula(base(), 0, '=SERIES("a,b",{"x","y,z"},(Sheet1!$B$2:$B$4),1)')!;
    expect(c.series[0].name).toEqual({ type: 'literal', text: 'a,b' });
    expect(c.series[0].categories).toEqual({ type: 'literal', values: ['x', 'y,z'] });
    expect(c.series[0].values).toEqual(ref('(Sheet1!$B$2:$B$4)'));
  });
});

describe('switch rows and columns', () => {
  it('turns column series into row series, names from the categories and categories from the names', () => {
    const out = switchRowCol(base())!;
    expect(out.series.map((s) => s.values)).toEqual([ref('Sheet1!$B$2:$C$2'), ref('Sheet1!$B$3:$C$3'), ref('Sheet1!$B$4:$C$4')]);
    expect(out.series.map((s) => s.name)).toEqual([ref('Sheet1!$A$2'), ref('Sheet1!$A$3'), ref('Sheet1!$A$4')]);
    expect(out.categories).toEqual(ref('Sheet1!$B$1:$C$1'));
    // kinds follow positions, the last for extra positions
    expect(out.series.map((s) => s.kind?.type)).toEqual([undefined, 'line', 'line']);
    const again = switchRowCol({ ...base(), series: out.series, categories: out.categories })!;
    expect(again.series.map((s) => s.values)).toEqual([ref('Sheet1!$B$2:$B$4'), ref('Sheet1!$C$2:$C$4')]);
    expect(again.categories).toEqual(ref('Sheet1!$A$2:$A$4'));
  });

  it.each([
    ['columns that do not follow each other', (c: Chart) => (c.series[1].values = ref('Sheet1!$D$2:$D$4'))],
    ['different rows', (c: Chart) => (c.series[1].values = ref('Sheet1!$C$2:$C$5'))],
    ['two sheets', (c: Chart) => (c.series[1].values = ref('Other!$C$2:$C$4'))],
    ['a literal', (c: Chart) => (c.series[1].values = { type: 'literal', values: [1] })],
  ])('refuses %s', (_what, change) => {
    const c = base();
    change(c);
    expect(switchRowCol(c)).toBeNull();
  });
});

describe('reference outlines', () => {
  it('outlines categories, names and values on the shown sheet, each range of a colour once', async () => {
    const { chartRefHighlights, CATEGORY_COLOR, NAME_COLOR, VALUE_COLOR } = await import('../../src/charts/highlights');
    const c = base();
    c.series[0].categories = ref('Sheet1!$A$2:$A$4');
    c.series[1].values = ref("'Other'!$C$2:$C$4");
    expect(chartRefHighlights(c, 'sheet1').map((h) => [h.color, h.rect])).toEqual([
      [CATEGORY_COLOR, { r0: 1, c0: 0, r1: 3, c1: 0 }],
      [NAME_COLOR, { r0: 0, c0: 1, r1: 0, c1: 1 }],
      [VALUE_COLOR, { r0: 1, c0: 1, r1: 3, c1: 1 }],
      [NAME_COLOR, { r0: 0, c0: 2, r1: 0, c1: 2 }],
    ]);
  });
});
