import { describe, expect, it } from 'vitest';
import { PRESETS, allowedLabelPositions, defaultChart, presetOf, toPreset } from '../../src/charts/presets';
import type { Chart, Series } from '../../src/charts/model';

const ref = (formula: string) => ({ type: 'ref' as const, formula });
const series = (n: number): Series[] => Array.from({ length: n }, (_, i) => ({ values: ref(`Sheet1!$${'BCDE'[i]}$2:$${'BCDE'[i]}$5`), name: ref(`Sheet1!$${'BCDE'[i]}$1`) }));
const chart = (kind: Chart['kind'], n = 2, extra: Partial<Chart> = {}): Chart => ({ kind, series: series(n), categories: ref('Sheet1!$A$2:$A$5'), axes: { cat: {}, val: {} }, ...extra });

describe('chart presets', () => {
  it('lists the 25 presets in order, each group together', () => {
    expect(PRESETS.map((p) => p.id)).toEqual([
      'colClustered', 'colStacked', 'colPercent', 'barClustered', 'barStacked', 'barPercent',
      'line', 'lineStacked', 'linePercent', 'lineMarkers', 'lineStackedMarkers', 'linePercentMarkers',
      'area', 'areaStacked', 'areaPercent', 'pie', 'doughnut',
      'scatter', 'scatterSmoothMarkers', 'scatterSmooth', 'scatterLineMarkers', 'scatterLine',
      'comboColLine', 'comboColLineSecondary', 'comboAreaCol',
    ]);
  });

  it('converts a pie to clustered columns with value gridlines, gap 219 and overlap -27', () => {
    const pie = toPreset(chart({ type: 'bar', direction: 'column', grouping: 'clustered' }, 1), 'pie');
    expect(pie.varyColors).toBe(true);
    expect(pie.legend).toEqual({ position: 'bottom' });
    expect(pie.title).toEqual({});
    const back = toPreset(pie, 'colClustered');
    expect(back.kind).toEqual({ type: 'bar', direction: 'column', grouping: 'clustered' });
    expect(back.axes.val.majorGridlines).toBe(true);
    expect([back.gapWidth, back.overlap, back.varyColors]).toEqual([219, -27, undefined]);
  });

  it.each([
    ['colStacked', 150, 100],
    ['barPercent', 150, 100],
    ['barClustered', 219, -27],
    ['line', undefined, undefined],
  ])('%s sets gap %s and overlap %s and drops the old ones', (id, gap, overlap) => {
    const c = toPreset(chart({ type: 'doughnut' }, 2, { holeSize: 50, firstSliceAngle: 90, gapWidth: 10 }), id);
    expect([c.gapWidth, c.overlap, c.holeSize, c.firstSliceAngle]).toEqual([gap, overlap, undefined, undefined]);
  });

  it('gives a doughnut a hole of 75 and keeps an existing legend and title', () => {
    const c = toPreset(chart({ type: 'line', grouping: 'standard', markers: false }, 2, { legend: { position: 'right' }, title: { overlay: true } }), 'doughnut');
    expect([c.holeSize, c.legend, c.title]).toEqual([75, { position: 'right' }, { overlay: true }]);
  });

  it('turns the first series into the x values when going to scatter without categories', () => {
    const c = toPreset(chart({ type: 'line', grouping: 'standard', markers: false }, 3, { categories: undefined }), 'scatter');
    expect(c.categories).toEqual(ref('Sheet1!$B$2:$B$5'));
    expect(c.series.map((s) => s.values)).toEqual([ref('Sheet1!$C$2:$C$5'), ref('Sheet1!$D$2:$D$5')]);
    // with categories nothing moves
    expect(toPreset(chart({ type: 'line', grouping: 'standard', markers: false }, 3), 'scatter').series).toHaveLength(3);
  });

  it('builds combos: the last series takes the last kind, the secondary axis only with secondaryLast', () => {
    const c = toPreset(chart({ type: 'bar', direction: 'column', grouping: 'clustered' }, 3), 'comboColLineSecondary');
    expect(c.series.map((s) => [s.kind?.type, s.axis])).toEqual([['bar', undefined], ['bar', undefined], ['line', 'secondary']]);
    expect(c.axes.secondVal).toEqual({ crosses: { type: 'max' } });
    expect([c.gapWidth, c.overlap]).toEqual([219, -27]);
    const plain = toPreset(c, 'comboColLine');
    expect(plain.axes.secondVal).toBeUndefined();
    expect(plain.series.map((s) => s.axis)).toEqual([undefined, undefined, undefined]);
    const back = toPreset(c, 'colClustered');
    expect(back.series.every((s) => !s.kind && !s.axis)).toBe(true);
    expect(back.axes.secondVal).toBeUndefined();
  });

  it('moves label positions the new kind does not allow to its first allowed one', () => {
    const c = chart({ type: 'line', grouping: 'standard', markers: false }, 2, { dataLabels: { showValue: true, position: 'right' } });
    c.series[0].dataLabels = { showValue: true, position: 'top', points: [{ idx: 0, position: 'left' }] };
    const bar = toPreset(c, 'colStacked');
    expect(bar.dataLabels?.position).toBe('center');
    expect(bar.series[0].dataLabels?.position).toBe('center');
    expect(bar.series[0].dataLabels?.points?.[0].position).toBe('center');
    expect(toPreset(c, 'pie').dataLabels?.position).toBe('bestFit');
  });

  it('names the preset a chart is, combos by every series', () => {
    for (const p of PRESETS) expect([p.id, presetOf(toPreset(chart({ type: 'bar', direction: 'column', grouping: 'clustered' }, 3), p.id))]).toEqual([p.id, p.id]);
    const odd = toPreset(chart({ type: 'bar', direction: 'column', grouping: 'clustered' }, 3), 'comboColLine');
    odd.series[0].kind = { type: 'area', grouping: 'standard' };
    expect(presetOf(odd)).toBeNull();
    expect(presetOf({ ...defaultChart(), kind: { grouping: 'clustered', direction: 'column', type: 'bar' } })).toBe('colClustered');
  });

  it('allows the label positions of each kind', () => {
    expect(allowedLabelPositions({ type: 'bar', direction: 'bar', grouping: 'clustered' })).toEqual(['outsideEnd', 'center', 'insideEnd', 'insideBase']);
    expect(allowedLabelPositions({ type: 'area', grouping: 'stacked' })).toEqual(['center']);
    expect(allowedLabelPositions({ type: 'scatter', style: 'line' })[0]).toBe('right');
    expect(allowedLabelPositions({ type: 'combo' })).toEqual(['outsideEnd', 'center', 'insideEnd', 'insideBase', 'right', 'top']);
  });
});
