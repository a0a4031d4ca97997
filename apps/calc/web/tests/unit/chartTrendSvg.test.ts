import { describe, expect, it } from 'vitest';
import { render, toSvg, type ChartJson, type RenderOptions } from '../../src/chart';
import { pictureDataUrl } from '../../src/chart/picture';
import { coefText, fitTrend, movingAverage, polynomialEquation, polyFit } from '../../src/chart/trendline';
import fixture from './fixtures/trendline_linest.json';

interface Case {
  kind: 'linear' | 'polynomial' | 'logarithmic' | 'exponential' | 'power';
  order?: number;
  points: string;
  xs: number[];
  ys: number[];
  coefficients: number[];
  r2: number;
}

describe('trendline fits against LibreOffice LINEST and LOGEST', () => {
  it.each((fixture.cases as Case[]).map((c) => [`${c.kind}${c.order ? ' ' + c.order : ''} over ${c.points}`, c] as const))('%s', (_name, c) => {
    const kind = c.kind === 'polynomial' ? { type: 'polynomial' as const, order: c.order! } : { type: c.kind };
    const fit = fitTrend(kind, c.xs, c.ys)!;
    expect(fit).not.toBeNull();
    expect(fit.coefficients).toHaveLength(c.coefficients.length);
    fit.coefficients.forEach((v, k) => expect(v).toBeCloseTo(c.coefficients[k], 7));
    expect(fit.r2).toBeCloseTo(c.r2, 9);
  });

  it('has no fit without more points than the order, or over a singular system', () => {
    expect(polyFit([1, 2, 3], [1, 4, 9], 3)).toBeNull();
    expect(polyFit([2, 2, 2, 2], [1, 2, 3, 4], 1)).toBeNull();
    expect(fitTrend({ type: 'logarithmic' }, [-1, 0], [1, 2])).toBeNull();
    expect(fitTrend({ type: 'polynomial', order: 9 }, [1, 2, 3], [1, 2, 3])).toBeNull();
  });

  it('writes equations from the highest power down', () => {
    expect(polynomialEquation([1, -0.5, 0, 2])).toBe('y = 2x³ - 0.5x + 1');
    expect(polynomialEquation([-3, -2])).toBe('y = -2x - 3');
    expect(polynomialEquation([5, 1e-14])).toBe('y = 5');
    expect(polynomialEquation([0, 0])).toBe('y = 0');
    expect(polynomialEquation([2.5, 1.23456], 'ln(x)')).toBe('y = 1.235ln(x) + 2.5');
    expect(coefText(1234567)).toBe('1.235E+06');
    expect(coefText(0.00001234)).toBe('1.234E-05');
    expect(fitTrend({ type: 'exponential' }, [1, 2, 3], [Math.E, Math.E ** 2, Math.E ** 3])!.equation).toBe('y = 1e^(1x)');
    expect(fitTrend({ type: 'power' }, [1, 2, 4], [3, 12, 48])!.equation).toBe('y = 3x^2');
  });

  it('averages the non-blank values of each window', () => {
    expect(movingAverage([1, 3, null, 5, 7], 2)).toEqual([null, 2, 3, 5, 6]);
    expect(movingAverage([1, 2], 1)).toEqual([null, null]);
  });

  it('draws the equation and R² inside the plot', () => {
    const chart: ChartJson = {
      kind: { type: 'scatter', style: 'marker' },
      series: [{ trendline: { kind: { type: 'linear' }, displayEquation: true, displayRSquared: true } }],
      axes: { cat: {}, val: {} },
    };
    const s = render(chart, { series: [{ name: 'a', values: [2, 4, 6.5, 8], xValues: [1, 2, 3, 4] }] }, 400, 300, { excelScale: true });
    const texts = s.items.filter((i) => i.kind === 'text' && i.el?.type === 'trendline');
    expect(texts.map((t) => (t.kind === 'text' ? t.text : ''))).toEqual(['y = 2.05x', 'R² = 0.9917']);
    for (const t of texts) {
      if (t.kind !== 'text') continue;
      expect(t.x).toBeGreaterThanOrEqual(s.plot!.x);
      expect(t.y).toBeGreaterThanOrEqual(s.plot!.y);
      expect(t.y).toBeLessThanOrEqual(s.plot!.y + s.plot!.h);
    }
  });
});

describe('SVG output and picture fills', () => {
  const sheet: RenderOptions = { excelScale: true };
  const chart: ChartJson = {
    kind: { type: 'bar', direction: 'column', grouping: 'clustered' },
    series: [{}],
    legend: { position: 'right' },
    textFormat: { font: `Evil'"; } <x>Font` },
    axes: { cat: {}, val: {} },
    chartArea: { fill: { type: 'gradient', stops: [{ pos: 0, color: { kind: 'rgb', value: 'FF0000' } }, { pos: 1, color: { kind: 'rgb', value: 'zzz' } }], angle: 90 }, shadow: true },
  };
  const scene = render(chart, { series: [{ name: '<script>&"', values: [1, 2], categories: ['a', 'b'] }] }, 300, 200, sheet);

  it('escapes texts and attributes', () => {
    const svg = toSvg(scene);
    expect(svg).not.toMatch(/<script/);
    expect(svg).toContain('&lt;script&gt;&amp;&quot;');
    expect(svg).toContain(`font-family="&#39;Evil  xFont&#39;, Calibri`);
    expect(svg).not.toMatch(/Evil'/);
    for (const m of svg.matchAll(/(?:fill|stroke|stop-color)="(#[^"]*)"/g)) expect(m[1]).toMatch(/^#[0-9A-F]{6}$/);
    expect(svg.match(/<filter/g)).toHaveLength(1);
  });

  it('gives every document its own id prefix', () => {
    const a = toSvg(scene);
    const b = toSvg(scene);
    const ids = (s: string) => [...s.matchAll(/ id="([^"]+)"/g)].map((m) => m[1]);
    expect(ids(a).length).toBeGreaterThan(0);
    for (const id of ids(a)) expect(ids(b)).not.toContain(id);
    expect(ids(toSvg(scene, 'p"1<'))[0]).toMatch(/^p_1_-/);
  });

  it('makes data URLs of image types only', () => {
    const png = { contentType: 'image/png', data: 'iVBORw0KGgo=' };
    expect(pictureDataUrl(png)).toBe('data:image/png;base64,iVBORw0KGgo=');
    expect(pictureDataUrl({ contentType: 'image/svg+xml', data: 'PHN2Zz4=' })).toBe('data:image/svg+xml;base64,PHN2Zz4=');
    for (const bad of [
      { contentType: 'text/html', data: 'PGgxPg==' },
      { contentType: 'image/png;x=1', data: 'AA==' },
      { contentType: 'image/png', data: 'AA=="><script>' },
      { data: 'AA==' },
      { contentType: 'image/png', data: '' },
      null,
    ]) expect(pictureDataUrl(bad)).toBeNull();
  });

  it('draws a picture fill as an <image>, never inline', () => {
    const picture = (contentType: string) =>
      toSvg(render({ ...chart, chartArea: { fill: { type: 'picture', media: { contentType, data: 'PHN2Zz48c2NyaXB0Lz48L3N2Zz4=' } } } }, {}, 200, 100, sheet));
    const svg = picture('image/svg+xml');
    expect(svg).toMatch(/<image [^>]*href="data:image\/svg\+xml;base64,PHN2Zz48c2NyaXB0Lz48L3N2Zz4="/);
    expect(svg.match(/<svg/g)).toHaveLength(1);
    expect(picture('text/html')).not.toMatch(/<image/);
    expect(picture('')).not.toMatch(/data:/);
  });
});
