import { describe, expect, it } from 'vitest';
import { makeTicks, minorTicks, niceStep, scaleAxis, type ScaleInput } from '../../src/chart/scale';
import { stackSeries } from '../../src/chart/stack';
import { seriesStyles } from '../../src/chart/style';
import type { ChartJson } from '../../src/chart';

describe('value-axis scaling', () => {
  const cases: [string, Partial<ScaleInput>, { min: number; max: number; major?: number; ticks?: number[] }][] = [
    ['2..10 on 300 px, spreadsheet rules: headroom pushes 10 to 12', { dataMin: 2, dataMax: 10, excelScale: true }, { min: 0, max: 12, major: 2 }],
    ['-5..5 keeps a minimum below zero', { dataMin: -5, dataMax: 5, excelScale: true }, { min: -6, max: 6, major: 2 }],
    ['all-negative data ends at 0', { dataMin: -10, dataMax: -2, excelScale: true }, { min: -12, max: 0 }],
    ['a single 0 gives 0..1', { dataMin: 0, dataMax: 0, excelScale: true }, { min: 0, max: 1 }],
    ['a single 0 with the preview rules', { dataMin: 0, dataMax: 0, excelScale: false }, { min: 0, max: 1 }],
    ['no data at all', { excelScale: true }, { min: 0, max: 1 }],
    ['values far from zero keep their own minimum', { dataMin: 100, dataMax: 110, excelScale: true }, { min: 98, max: 112, major: 2 }],
    ['preview rules add a step above a maximum on a tick', { dataMin: 0, dataMax: 10, excelScale: false, categoryValueAxis: true }, { min: 0, max: 12, major: 2 }],
    ['preview rules without that step elsewhere', { dataMin: 0, dataMax: 10, excelScale: false }, { min: 0, max: 10, major: 2 }],
    ['log base 10 over 3..450', { dataMin: 3, dataMax: 450, axis: { logBase: 10 }, excelScale: true }, { min: 1, max: 1000, ticks: [1, 10, 100, 1000] }],
    ['given min and max with a given unit', { dataMin: 3, dataMax: 4, axis: { min: 0, max: 10, majorUnit: 2.5 }, excelScale: true }, { min: 0, max: 10, ticks: [0, 2.5, 5, 7.5, 10] }],
    ['a unit that does not divide the range ends on the maximum', { dataMin: 0, dataMax: 10, axis: { min: 0, max: 10, majorUnit: 3 }, excelScale: true }, { min: 0, max: 10, ticks: [0, 3, 6, 9, 10] }],
    ['a unit of 1e-300 falls back to [min, max] at once', { dataMin: 1, dataMax: 5, axis: { majorUnit: 1e-300 }, excelScale: true }, { min: 0, max: 5.2, ticks: [0, 5.2] }],
    ['percent stacks fixed to 0..1', { dataMin: 0.2, dataMax: 1, fixedMin: 0, fixedMax: 1, excelScale: true }, { min: 0, max: 1, major: 0.2 }],
  ];
  it.each(cases)('%s', (_name, input, want) => {
    const s = scaleAxis({ length: 300, vertical: true, excelScale: true, ...input });
    expect(s.min).toBeCloseTo(want.min, 9);
    expect(s.max).toBeCloseTo(want.max, 9);
    if (want.major !== undefined) expect(s.major).toBeCloseTo(want.major, 12);
    if (want.ticks) expect(s.ticks).toEqual(want.ticks);
    else expect(s.ticks.length).toBeLessThanOrEqual(1001);
  });

  it('bounds every loop on hostile units', () => {
    for (const axis of [{ majorUnit: 1e-300 }, { minorUnit: 1e-300 }, { min: -1e308, max: 1e308 }, { logBase: 1.0000001 }, { logBase: 10, min: 1e-300, max: 1e300 }]) {
      const s = scaleAxis({ dataMin: 1, dataMax: 5, length: 300, vertical: true, axis, excelScale: true });
      expect(s.ticks.length).toBeLessThanOrEqual(1001);
      expect(minorTicks(s).length).toBeLessThanOrEqual(2000);
      expect(Number.isFinite(s.min) && Number.isFinite(s.max)).toBe(true);
    }
  });

  it('finds the nice steps 1, 2 and 5 times a power of ten', () => {
    expect([0.13, 1, 1.43, 2.1, 4.9, 7, 12, 0.0031].map(niceStep)).toEqual([0.2, 1, 2, 5, 5, 10, 20, 0.005]);
  });

  it('rounds ticks to 12 significant digits and leaves out minor ticks on major ones', () => {
    expect(makeTicks(0, 0.3, 0.1)).toEqual([0, 0.1, 0.2, 0.3]);
    expect(minorTicks({ min: 0, max: 1, major: 0.5, minor: 0.25, ticks: [0, 0.5, 1] })).toEqual([0.25, 0.75]);
  });
});

describe('stacking', () => {
  const chart = (grouping: string, type = 'bar'): ChartJson =>
    ({ kind: { type, direction: 'column', grouping }, series: [{}, {}] }) as ChartJson;
  const data = { series: [{ values: [1, 3, -2, null] }, { values: [3, 1, 4, 2] }] };

  it('percent stacks divide by the sum of magnitudes', () => {
    const styles = seriesStyles(chart('percentStacked'), data, undefined, 'Series');
    const { segments, range } = stackSeries(styles, 4, false, (s, i) => s.values[i] ?? null);
    expect(segments[0].top.slice(0, 3)).toEqual([0.25, 0.75, -1 / 3]);
    expect(segments[1].top.slice(0, 3)).toEqual([1, 1, 2 / 3]);
    expect(segments[0].top[3]).toBeNull();
    expect(segments[1].base[3]).toBe(0);
    expect(range.val.percent).toBe(true);
    expect(range.val.anyNeg).toBe(true);
  });

  it('stacked bars keep negative values apart, lines keep one running sum', () => {
    const bars = stackSeries(seriesStyles(chart('stacked'), data, undefined, 'S'), 4, false, (s, i) => s.values[i] ?? null);
    expect(bars.segments[1].base[2]).toBe(0);
    expect(bars.segments[1].top[2]).toBe(4);
    expect(bars.segments[0].top[2]).toBe(-2);
    expect([bars.range.val.min, bars.range.val.max]).toEqual([-2, 4]);
    const lines = stackSeries(seriesStyles(chart('stacked', 'line'), data, undefined, 'S'), 4, false, (s, i) => s.values[i] ?? null);
    expect(lines.segments[1].top[2]).toBe(2);
    expect(lines.segments[0].blank[3]).toBe(true);
    expect(lines.segments[1].top[3]).toBe(2);
  });
});
