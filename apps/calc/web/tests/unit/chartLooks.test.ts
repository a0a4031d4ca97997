import { describe, expect, it } from 'vitest';
import { applyChartStyle, applyColors, applyElement, colorSetOf, elementChecked, elementDisabled, quickLayout } from '../../src/charts/looks';
import { buildCombo, comboRows, freeChartSheetName } from '../../src/charts/combo';
import { chartElements, elementName, resetToStyle, setShapeColor } from '../../src/charts/elements';
import { parseField } from '../../src/charts/fields';
import type { Chart } from '../../src/charts/model';

const ref = (formula: string) => ({ type: 'ref' as const, formula });
const base = (kind: Chart['kind'] = { type: 'bar', direction: 'column', grouping: 'clustered' }, n = 2): Chart => ({
  kind,
  series: Array.from({ length: n }, (_, i) => ({ values: ref(`Sheet1!$${'BCD'[i]}$2:$${'BCD'[i]}$4`) })),
  axes: { cat: {}, val: {} },
});
const accent = (n: number) => ({ kind: 'theme', value: { slot: `accent${n}`, tint: 0 } });

describe('Add Chart Element', () => {
  it('data labels replace the series labels, turn values on and take a position the kind allows', () => {
    const c = base({ type: 'bar', direction: 'column', grouping: 'stacked' });
    c.series[0].dataLabels = { showCategory: true };
    const out = applyElement(c, { item: 'labels', position: 'insideEnd' });
    expect(out.series[0].dataLabels).toBeUndefined();
    expect(out.dataLabels).toEqual({ showValue: true, position: 'insideEnd' });
    expect(elementChecked(out, { item: 'labels', position: 'insideEnd' })).toBe(true);
    expect(applyElement(out, { item: 'labels', position: null }).dataLabels).toBeUndefined();
  });

  it('means the value axis by "horizontal" on horizontal bars', () => {
    const bar = base({ type: 'bar', direction: 'bar', grouping: 'clustered' });
    expect(applyElement(bar, { item: 'axis', which: 'h' }).axes.val.delete).toBe(true);
    expect(applyElement(base(), { item: 'axis', which: 'h' }).axes.cat.delete).toBe(true);
    // primary major horizontal gridlines belong to the vertical axis
    expect(applyElement(base(), { item: 'gridlines', which: 'hMajor' }).axes.val.majorGridlines).toBe(true);
    expect(applyElement(bar, { item: 'gridlines', which: 'hMajor' }).axes.cat.majorGridlines).toBe(true);
  });

  it('gives scatter error bars in both directions, and trendlines to the selected series', () => {
    const sc = applyElement(base({ type: 'scatter', style: 'marker' }), { item: 'errorBars', mode: 'percentage' });
    expect(sc.series[0].errorBars).toEqual([{ amount: { type: 'percentage', value: 5 } }, { direction: 'x', amount: { type: 'percentage', value: 5 } }]);
    const tl = applyElement(base(), { item: 'trendline', kind: 'movingAverage' }, 1);
    expect([tl.series[0].trendline, tl.series[1].trendline]).toEqual([undefined, { kind: { type: 'movingAverage', period: 2 } }]);
    expect(applyElement(base(), { item: 'upDownBars', on: true }).upDownBars).toEqual({ gapWidth: 150 });
  });

  it.each([
    ['pie', { type: 'pie' }, ['axis', 'axisTitle', 'dataTable', 'errorBars', 'gridlines', 'lines', 'trendline', 'upDownBars']],
    ['columns', { type: 'bar', direction: 'column', grouping: 'clustered' }, ['lines', 'upDownBars']],
    ['horizontal bars', { type: 'bar', direction: 'bar', grouping: 'clustered' }, ['dataTable', 'lines', 'upDownBars']],
    ['lines', { type: 'line', grouping: 'standard', markers: false }, []],
  ] as const)('disables the right submenus for %s', (_n, kind, want) => {
    const items = ['axis', 'axisTitle', 'title', 'labels', 'dataTable', 'errorBars', 'gridlines', 'legend', 'lines', 'trendline', 'upDownBars'] as const;
    expect(items.filter((i) => elementDisabled(base(kind as Chart['kind']), i))).toEqual(want);
  });
});

describe('quick layouts, colours and styles', () => {
  it('layout 2: title above, legend top, labels outside end, value axis hidden without gridlines', () => {
    const c = quickLayout({ ...base(), axes: { cat: {}, val: { majorGridlines: true } } }, 2);
    expect([c.title, c.legend, c.dataLabels?.position, c.axes.val.delete, c.axes.val.majorGridlines]).toEqual([{}, { position: 'top' }, 'outsideEnd', true, undefined]);
    const seven = quickLayout(base(), 7);
    expect([seven.title, seven.axes.val.minorGridlines, !!seven.axes.val.title, !!seven.axes.cat.title]).toEqual([undefined, true, true, true]);
    // a label position the kind does not allow becomes its first one
    expect(quickLayout(base({ type: 'area', grouping: 'standard' }), 4).dataLabels?.position).toBe('center');
  });

  it('colour sets set the style, drop own colours and give accents in order', () => {
    const c = base({ type: 'line', grouping: 'standard', markers: true });
    c.series[0].fill = { type: 'solid', color: accent(3) };
    c.series[0].dataPoints = [{ idx: 0 }];
    const mono = applyColors(c, 'mono2');
    expect([mono.style, mono.series[0].fill, mono.series[0].dataPoints]).toEqual([4, undefined, undefined]);
    expect(colorSetOf(mono)).toBe('mono2');
    const two = applyColors(c, 'colorful2');
    expect(two.series.map((s) => s.line?.color)).toEqual([accent(2), accent(4)]);
    expect(colorSetOf(two)).toBeNull();
    const pie = applyColors({ ...base({ type: 'pie' }, 1), varyColors: true }, 'colorful4', 3);
    expect(pie.series[0].dataPoints?.map((p) => p.fill)).toEqual([6, 5, 4].map((n) => ({ type: 'solid', color: accent(n) })));
  });

  it('chart styles set gridlines, gaps and areas on top of the chart', () => {
    const s2 = applyChartStyle(base(), 2);
    expect([s2.axes.val.delete, s2.gapWidth, s2.overlap, s2.dataLabels?.position]).toEqual([true, 50, 0, 'insideEnd']);
    const stacked = applyChartStyle(base({ type: 'bar', direction: 'column', grouping: 'stacked' }), 5);
    expect([stacked.gapWidth, stacked.overlap, stacked.axes.cat.majorGridlines]).toEqual([80, 100, true]);
    const pie = applyChartStyle({ ...base({ type: 'pie' }, 1), gapWidth: 10 }, 6);
    expect(pie.gapWidth).toBeUndefined();
    const s8 = applyChartStyle({ ...base(), legend: { position: 'bottom' } }, 8);
    expect([s8.roundedCorners, s8.legend?.position, s8.textFormat]).toEqual([true, 'right', { color: { kind: 'rgb', value: 'FFFFFF' } }]);
    const line = applyChartStyle(base({ type: 'line', grouping: 'standard', markers: true }), 3);
    expect(line.kind).toEqual({ type: 'line', grouping: 'standard', markers: false });
    // style 1 keeps markers
    expect(applyChartStyle(base({ type: 'line', grouping: 'standard', markers: true }), 1).kind).toMatchObject({ markers: true });
  });
});

describe('Change Chart Type combos, elements and fields', () => {
  it('defaults the last of several series to Line and builds the secondary axis from the ticks', () => {
    expect(comboRows(base(undefined, 3)).map((r) => r.kind)).toEqual(['colClustered', 'colClustered', 'line']);
    const c = buildCombo(base(undefined, 2), [{ kind: 'area', secondary: false }, { kind: 'lineMarkers', secondary: true }]);
    expect(c.series.map((s) => [s.kind, s.axis])).toEqual([[{ type: 'area', grouping: 'standard' }, undefined], [{ type: 'line', grouping: 'standard', markers: true }, 'secondary']]);
    expect(c.axes.secondVal).toEqual({ crosses: { type: 'max' } });
    expect(comboRows(c).map((r) => [r.kind, r.secondary])).toEqual([['area', false], ['lineMarkers', true]]);
    expect(buildCombo(c, [{ kind: 'colClustered', secondary: false }, { kind: 'line', secondary: false }])).toMatchObject({ gapWidth: 219, overlap: -27, axes: { cat: {}, val: {} } });
  });

  it('lists elements in order and names them', () => {
    const c: Chart = { ...base(), legend: { position: 'right' }, title: {}, axes: { cat: { title: {} }, val: { majorGridlines: true } } };
    c.series[1].trendline = { kind: { type: 'linear' } };
    const list = chartElements(c).map((e) => elementName(c, e, (k) => k.split('.').pop()!, (i) => `S${i + 1}`));
    expect(list).toEqual(['chartArea', 'hCategory', 'hCategory titleSuffix', 'legend', 'plotArea', 'title', 'vValue', 'vValue majorGridlines', 'series "S1"', 'series "S2"', 'series "S2" trendline']);
  });

  it('resets a series to its style but keeps a marker of none', () => {
    const c = base({ type: 'line', grouping: 'standard', markers: true });
    c.series[0] = { ...c.series[0], fill: { type: 'none' }, line: { color: accent(1) }, marker: { symbol: 'none', fill: { type: 'none' } }, dataPoints: [{ idx: 1 }] };
    expect(resetToStyle(c, { type: 'series', series: 0 }).series[0]).toEqual({ values: c.series[0].values, marker: { symbol: 'none' } });
  });

  it('fills or outlines the selected series or point, none for no colour', () => {
    const red = { kind: 'rgb', value: 'FF0000' };
    const s = setShapeColor(base(), { type: 'series', series: 1 }, 'fill', red);
    expect(s.series[1].fill).toEqual({ type: 'solid', color: red });
    const p = setShapeColor(s, { type: 'series', series: 1, point: 2 }, 'outline', null);
    expect(p.series[1].dataPoints).toEqual([{ idx: 2, line: { none: true } }]);
    const back = setShapeColor(p, { type: 'series', series: 1 }, 'outline', red);
    expect(back.series[1].line).toEqual({ color: red });
  });

  it.each([
    ['', null],
    ['abc', undefined],
    ['1,5', 1.5],
    ['900', 500],
    ['-3', 0],
    ['2.6', 3, true],
  ] as const)('reads the field %j', (text, want, round = false) => {
    expect(parseField(text, 0, 500, round)).toBe(want);
  });

  it('names a new chart sheet after the first free number, whatever the case', () => {
    expect(freeChartSheetName(['Sheet1', 'chart1', 'CHART2'])).toBe('Chart3');
  });
});
