import { describe, expect, it } from 'vitest';
import { customRangeText, errorBarOf, parseErrorRange, withCustomRange, withErrorKind } from '../../src/charts/errorBars';
import { applyElement, elementChecked } from '../../src/charts/looks';
import { elementMenu } from '../../src/charts/elementMenu';
import type { Chart, Series } from '../../src/charts/model';

type Bars = Series['errorBars'];
const y5: Bars = [{ amount: { type: 'percentage', value: 5 }, noEndCap: true }];

describe('the format pane\'s error bars', () => {
  it.each<[string, Bars, 'x' | 'y', Parameters<typeof withErrorKind>[2], Bars]>([
    ['X bars beside the Y bars', y5, 'x', 'fixed', [{ amount: { type: 'percentage', value: 5 }, noEndCap: true }, { amount: { type: 'fixed', value: 1 }, direction: 'x' }]],
    ['Y bars keep their end cap when the kind changes', y5, 'y', 'stdDev', [{ amount: { type: 'stdDev', value: 1 }, noEndCap: true }]],
    ['removing the X bars keeps the Y bars', [...y5!, { direction: 'x', amount: { type: 'stdErr' } }], 'x', 'none', y5],
    ['removing the last bars removes the list', y5, 'y', 'none', undefined],
    ['a custom amount starts without ranges', undefined, 'x', 'custom', [{ amount: { type: 'custom' }, direction: 'x' }]],
  ])('%s', (_name, bars, axis, kind, want) => {
    expect(withErrorKind(bars, axis, kind)).toEqual(want);
  });

  it('custom ranges: a reference or a list of numbers per side, an empty field clears its side, anything else changes nothing', () => {
    let bars = withErrorKind(y5, 'x', 'custom');
    bars = withCustomRange(bars, 'x', 'plus', '=Sheet1!$C$2:$C$5');
    bars = withCustomRange(bars, 'x', 'minus', '={1,2,3}');
    const x = errorBarOf(bars, 'x');
    expect(x?.amount).toEqual({ type: 'custom', plus: { type: 'ref', formula: 'Sheet1!$C$2:$C$5' }, minus: { type: 'literal', values: [1, 2, 3] } });
    expect(customRangeText(x, 'plus')).toBe('=Sheet1!$C$2:$C$5');
    // the Y bars are untouched
    expect(errorBarOf(bars, 'y')).toEqual(y5![0]);
    for (const bad of ['=SUM(A1:A3)', '=Sheet1!A1:B2:C3', '={1,"a"}', '=1/0']) expect(withCustomRange(bars, 'x', 'plus', bad), bad).toBeNull();
    expect(parseErrorRange('=Sheet1!A1:B2:C3')).toEqual({ error: true });
    // a side's range only on custom bars
    expect(withCustomRange(y5, 'y', 'plus', '=A1:A3')).toBeNull();
    const cleared = withCustomRange(bars, 'x', 'minus', '');
    expect(errorBarOf(cleared, 'x')?.amount).toEqual({ type: 'custom', plus: { type: 'ref', formula: 'Sheet1!$C$2:$C$5' } });
  });
});

describe('Add Chart Element: a polynomial trendline', () => {
  const chart: Chart = { kind: { type: 'line', grouping: 'standard' }, series: [{ values: { type: 'ref', formula: 'Sheet1!$B$2:$B$9' } }, { values: { type: 'ref', formula: 'Sheet1!$C$2:$C$9' } }], axes: { cat: {}, val: {} } } as Chart;

  it('is in the menu, sets order 2 on the selected series and shows checked', () => {
    const menu = elementMenu(chart, (k) => k, () => {});
    const trend = menu.find((m) => m.id === 'el-trendline');
    const sub = (trend as { submenu?: { id: string; label: string }[] }).submenu ?? [];
    expect(sub.map((e) => e.id)).toContain('el-trend-polynomial');
    expect(sub.find((e) => e.id === 'el-trend-polynomial')?.label).toBe('calc.chart.trend.polynomial');
    const out = applyElement(chart, { item: 'trendline', kind: 'polynomial' }, 1);
    expect(out.series[1].trendline?.kind).toEqual({ type: 'polynomial', order: 2 });
    expect(out.series[0].trendline).toBeUndefined();
    expect(elementChecked(out, { item: 'trendline', kind: 'polynomial' })).toBe(true);
    expect(elementChecked(out, { item: 'trendline', kind: 'linear' })).toBe(false);
  });
});
