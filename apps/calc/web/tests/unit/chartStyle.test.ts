import { describe, expect, it } from 'vitest';
import type { ChartJson, SeriesJson } from '../../src/chart';
import { dashPattern, fillPaint, lineStroke, seriesStyles } from '../../src/chart/style';
import { textLook } from '../../src/chart/text';

const rgb = (value: string) => ({ kind: 'rgb' as const, value });

describe('series styles', () => {
  const style = (kind: ChartJson['kind'], s: SeriesJson = {}, n = 1) =>
    seriesStyles({ kind, series: Array.from({ length: n }, () => s), style: 2 }, { series: [] }, undefined, 'Series')[0];

  it.each([
    ['line: stroke in the palette colour, 3 px, circle markers', { type: 'line', grouping: 'standard', markers: true }, {}, { stroke: '#4472C4', width: 3, marker: 'circle' }],
    ['line without markers', { type: 'line', grouping: 'standard', markers: false }, {}, { stroke: '#4472C4', marker: null }],
    ['line with the line switched off keeps its markers in the palette colour', { type: 'line', grouping: 'standard', markers: true }, { line: { none: true } }, { stroke: null, marker: 'circle', markerFill: '#4472C4' }],
    ['scatter markers only: no line without an explicit one', { type: 'scatter', style: 'marker' }, {}, { stroke: null, marker: 'circle' }],
    ['scatter markers only with an explicit line', { type: 'scatter', style: 'marker' }, { line: { color: rgb('FF0000') } }, { stroke: '#FF0000', marker: 'circle', markerFill: '#FF0000' }],
    ['smooth scatter without markers', { type: 'scatter', style: 'smooth' }, {}, { stroke: '#4472C4', marker: null, smooth: true }],
    ['a marker symbol none', { type: 'scatter', style: 'lineMarker' }, { marker: { symbol: 'none' } }, { marker: null }],
    ['bars have no outline by default', { type: 'bar', direction: 'column', grouping: 'clustered' }, {}, { stroke: null, fill: '#4472C4', width: 1 }],
    ['pies outline in white', { type: 'pie' }, {}, { stroke: '#FFFFFF' }],
    ['a series fill of none', { type: 'bar', direction: 'column', grouping: 'clustered' }, { fill: { type: 'none' } }, { fill: null }],
    ['a line width in EMU', { type: 'line', grouping: 'standard', markers: false }, { line: { width: 28575 } }, { width: 3 }],
  ] as [string, ChartJson['kind'], SeriesJson, Record<string, unknown>][])('%s', (_name, kind, s, want) => {
    const st = style(kind, s);
    const got: Record<string, unknown> = { stroke: st.stroke, width: st.width, marker: st.marker ? st.marker.symbol : null, fill: st.fill, smooth: st.smooth, markerFill: st.marker?.fill };
    for (const [k, v] of Object.entries(want)) expect(got[k], k).toEqual(v);
  });

  it('names missing series Series1, Series2, … and takes combo kinds per series', () => {
    const styles = seriesStyles(
      { kind: { type: 'combo' }, series: [{ kind: { type: 'line', grouping: 'standard', markers: false } }, {}] },
      { series: [] },
      undefined,
      'Series',
    );
    expect(styles.map((s) => [s.name, s.family, s.grouping])).toEqual([
      ['Series1', 'line', 'standard'],
      ['Series2', 'bar', 'clustered'],
    ]);
  });
});

describe('lines, fills and text looks', () => {
  it('scales dash patterns by the line width', () => {
    expect(dashPattern('dash', 2)).toEqual([8, 6]);
    expect(dashPattern('sysDashDotDot', 1)).toEqual([3, 1, 1, 1, 1, 1]);
    expect(dashPattern('solid', 3)).toBeUndefined();
    expect(dashPattern('bogus', 3)).toBeUndefined();
    expect(lineStroke({ width: 19050, dash: 'dot' }, '#000000', 1)).toEqual({ color: '#000000', width: 2, dash: [2, 6] });
    expect(lineStroke({ none: true }, '#000000', 1)).toBeNull();
  });

  it('runs gradients through the centre along the angle, radial ones to the corners', () => {
    const stops = [{ pos: 0, color: rgb('FF0000') }, { pos: 1.5, color: rgb('0000FF') }];
    const box = { x: 0, y: 0, w: 200, h: 100 };
    const horizontal = fillPaint({ type: 'gradient', stops, angle: 0 }, box, null)!;
    expect(horizontal.fill).toBe('#FF0000');
    expect(horizontal.gradient).toMatchObject({ x0: 0, y0: 50, x1: 200, y1: 50 });
    expect(horizontal.gradient!.stops[1]).toEqual({ pos: 1, color: '#0000FF' });
    const down = fillPaint({ type: 'gradient', stops, angle: 90 }, box, null)!;
    expect(down.gradient).toMatchObject({ x0: 100, y0: 0, x1: 100, y1: 100 });
    const radial = fillPaint({ type: 'gradient', stops, angle: 0, radial: true }, box, null)!;
    expect(radial.gradient).toMatchObject({ x0: 100, y0: 50, radial: true, r: 111.8 });
    expect(fillPaint({ type: 'gradient', stops: [], angle: 0 }, box, '#FFFFFF')).toBeNull();
    expect(fillPaint(undefined, box, '#FFFFFF')).toEqual({ fill: '#FFFFFF' });
    expect(fillPaint({ type: 'none' }, box, '#FFFFFF')).toBeNull();
  });

  it('scales element text by the chart-wide size, then applies the element format', () => {
    const title = 14 * (4 / 3);
    expect(textLook(title, { size: 18 }, undefined, { color: '#595959' }).size).toBeCloseTo((18 * 4 / 3 * title) / 12, 9);
    const own = textLook(title, { size: 18, bold: true, color: rgb('00FF00') }, { size: 10, italic: true }, { color: '#595959' });
    expect(own).toMatchObject({ size: 10 * (4 / 3), bold: true, italic: true, color: '#00FF00' });
    expect(textLook(12, undefined, { font: `A"b';{c}<d>` }, { color: '#595959' }).font).toBe('Abcd');
    expect(textLook(12, undefined, { rotation: -400 }, { color: '#595959' }).rotation).toBe(-90);
  });
});
