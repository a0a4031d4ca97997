import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { groupScale, paintSparklines, renderSparkline, resolveSparkColor, sparklineSvg, type SparkItem } from '../../src/sparkline/render';
import { DEFAULT_COLORS, colorsEqual, sparklineStyle, styleOf } from '../../src/sparkline/styles';
import type { SparklineGroup } from '../../src/sparkline/types';

// A 64 × 26 cell at the origin: the drawing box is x 2..62, y 3..23 (60 × 20).
const CELL = { x: 0, y: 0, w: 64, h: 26 };
const grp = (more: Partial<SparklineGroup> = {}): SparklineGroup => ({ sparklines: [{ row: 0, col: 0, data: 'Sheet1!A1:E1' }], ...more });
const draw = (values: (number | null)[], more: Partial<SparklineGroup> = {}, scale: { min: number; max: number } | null = null, dates?: (number | null)[]) =>
  renderSparkline(grp(more), { values, ...(dates ? { dates } : {}) }, CELL, {}, scale);
const rects = (items: SparkItem[]) => items.filter((i): i is Extract<SparkItem, { kind: 'rect' }> => i.kind === 'rect');
const dots = (items: SparkItem[]) => items.filter((i): i is Extract<SparkItem, { kind: 'dot' }> => i.kind === 'dot');
const lines = (items: SparkItem[]) => items.filter((i): i is Extract<SparkItem, { kind: 'line' }> => i.kind === 'line');

const hex = (n: number, key: keyof ReturnType<typeof sparklineStyle>) => resolveSparkColor(sparklineStyle(n)[key], {}, '');

describe('built-in styles', () => {
  // the same file the document's tests read: both sides give one colour per style number
  const shared = JSON.parse(readFileSync(new URL('../../../../../testdata/sparkline_styles.json', import.meta.url), 'utf8')) as { style: number; colors: unknown }[];
  it('equal the shared fixture of the 36 styles', () => {
    expect(shared.map((e) => e.style)).toEqual(Array.from({ length: 36 }, (_, i) => i + 1));
    for (const e of shared) expect(sparklineStyle(e.style), `style ${e.style}`).toEqual(e.colors);
  });
  it('style 25 is accent 1 with every special colour black', () => {
    const s = sparklineStyle(25);
    expect(s.series).toEqual({ kind: 'theme', value: { slot: 'accent1', tint: 0 } });
    for (const k of ['negative', 'axis', 'markers', 'first', 'last', 'high', 'low'] as const) expect(s[k]).toEqual({ kind: 'rgb', value: '000000' });
  });
  it('style 31 draws its line in dark1 tinted 0.35 with accent 1 for the special points', () => {
    const s = sparklineStyle(31);
    expect(s.series).toEqual({ kind: 'theme', value: { slot: 'dark1', tint: 0.35 } });
    for (const k of ['negative', 'markers', 'first', 'last', 'high', 'low'] as const) expect(s[k]).toEqual({ kind: 'theme', value: { slot: 'accent1', tint: 0 } });
    expect(hex(31, 'series')).toBe('#595959');
    expect(hex(31, 'high')).toBe('#4472C4');
  });
  it.each([
    [0, 1],
    [37, 36],
    [255, 36],
  ])('style %i gives the colours of style %i', (n, same) => expect(sparklineStyle(n)).toEqual(sparklineStyle(same)));
  it('the next accent after accent 6 is accent 1', () => {
    for (const n of [6, 12, 18]) expect(sparklineStyle(n).negative).toEqual({ kind: 'theme', value: { slot: 'accent1', tint: 0 } });
  });
  it('styleOf finds a style by value, not by the colour shown', () => {
    expect(styleOf(undefined)).toBe(1);
    expect(styleOf(sparklineStyle(17))).toBe(17);
    // dark1 with tint 0 shows black but is not the RGB black of style 25
    expect(styleOf({ ...sparklineStyle(25), axis: { kind: 'theme', value: { slot: 'dark1', tint: 0 } } })).toBe(0);
    expect(colorsEqual(DEFAULT_COLORS, { ...DEFAULT_COLORS, high: { kind: 'theme', value: { slot: 'accent1', tint: -0 } } })).toBe(true);
  });
});

describe('sparkline renderer', () => {
  it('draws nothing without values, when all are blank or when the box is empty', () => {
    expect(draw([])).toEqual([]);
    expect(draw([null, Number.NaN, null])).toEqual([]);
    expect(renderSparkline(grp(), { values: [1, 2] }, { x: 0, y: 0, w: 4, h: 4 })).toEqual([]);
  });

  it('win/loss: positive bars fill the upper half, negative the lower, zero and blank nothing', () => {
    const items = draw([2, -1, 0, null, 5], { kind: 'winLoss', showAxis: true });
    const bars = rects(items);
    // slots of 12 px, bars of 9.6 px centred; the middle is at y 13
    expect(bars.map((b) => [b.x, b.y, b.w, b.h])).toEqual([
      [3.2, 3, 9.6, 9.5],
      [15.2, 13.5, 9.6, 9.5],
      [51.2, 3, 9.6, 9.5],
    ]);
    expect(lines(items)).toEqual([{ kind: 'line', points: [[2, 13], [62, 13]], color: '#000000', width: 1, axis: true }]);
    // the negative bar takes the negative colour only when negative points are on
    expect(bars[1].color).toBe(bars[0].color);
    expect(rects(draw([2, -1], { kind: 'winLoss', negative: true }))[1].color).toBe(hex(1, 'negative'));
  });

  it('column: bars stand on the zero line, or on the bottom or top when zero is outside the scale', () => {
    const cases: [string, (number | null)[], [number, number][]][] = [
      // scale −5..5: zero at y 13
      ['zero inside', [5, -5], [[3, 10], [13, 10]]],
      // scale 1..3: the base is the bottom (y 23)
      ['all positive', [1, 3], [[22, 1], [3, 20]]],
      // scale −3..−1: the base is the top (y 3)
      ['all negative', [-1, -3], [[3, 1], [3, 20]]],
    ];
    for (const [name, values, want] of cases) {
      const got = rects(draw(values, { kind: 'column' })).map((r) => [r.y, r.h]);
      expect(got, name).toEqual(want);
    }
    // zoomed out to 50 % one screen pixel is two of the cell's: the lowest bar stays one screen pixel high
    const half = rects(renderSparkline(grp({ kind: 'column' }), { values: [1, 3] }, CELL, {}, null, 2));
    expect(half.map((r) => [r.y, r.h])).toEqual([[21, 2], [3, 20]]);
  });

  it('column: custom and group axis ends clamp the bars; equal ends are widened by one', () => {
    // custom 0..10: 20 stays at the top, 5 reaches the middle
    const custom = rects(draw([20, 5], { kind: 'column', minAxis: { type: 'custom', value: 0 }, maxAxis: { type: 'custom', value: 10 } }));
    expect(custom.map((r) => [r.y, r.h])).toEqual([[3, 20], [13, 10]]);
    // the group's scale 0..8 for a sparkline whose own values are 4 and 8
    const shared = rects(draw([4, 8], { kind: 'column', minAxis: { type: 'group' }, maxAxis: { type: 'group' } }, { min: 0, max: 8 }));
    expect(shared.map((r) => [r.y, r.h])).toEqual([[13, 10], [3, 20]]);
    // 3, 3: the scale becomes 2..4, the base is the bottom
    expect(rects(draw([3, 3], { kind: 'column' })).map((r) => [r.y, r.h])).toEqual([[13, 10], [13, 10]]);
  });

  it('line: broken at blanks, joined with "span", dipping to 0 with "zero"', () => {
    const values = [1, 3, null, 2, 4];
    expect(lines(draw(values)).map((l) => l.points.length)).toEqual([2, 2]);
    expect(lines(draw(values, { emptyCells: 'span' })).map((l) => l.points.length)).toEqual([4]);
    const zero = lines(draw(values, { emptyCells: 'zero' }));
    expect(zero.map((l) => l.points.length)).toEqual([5]);
    // scale 0..4: the blank sits on the bottom
    expect(zero[0].points[2]).toEqual([32, 23]);
    // width: 0.75 pt → 1 px; 6 pt → 8 px; never below 0.5 px
    expect(lines(draw([1, 2]))[0].width).toBe(1);
    expect(lines(draw([1, 2], { lineWeight: 6 }))[0].width).toBe(8);
    expect(lines(draw([1, 2], { lineWeight: 0 }))[0].width).toBe(0.5);
  });

  it('line: one value sits in the middle, dates give x positions, right-to-left reverses', () => {
    expect(dots(draw([7], { markers: true }))[0]).toMatchObject({ x: 32, y: 13 });
    const dated = lines(draw([1, 2, 3], {}, null, [0, 1, 4]))[0].points.map((p) => p[0]);
    expect(dated).toEqual([2, 17, 62]);
    // equal dates fall back to even spacing
    expect(lines(draw([1, 2, 3], {}, null, [5, 5, 5]))[0].points.map((p) => p[0])).toEqual([2, 32, 62]);
    const rtl = lines(draw([1, 2, 3], { rightToLeft: true }))[0].points;
    expect(rtl[0][1]).toBeLessThan(rtl[2][1]);
  });

  it('markers: every point in the markers colour, special points first match wins', () => {
    const all = dots(draw([3, 1, 5, -2], { markers: true }));
    expect(all.map((d) => d.color)).toEqual(Array(4).fill(hex(1, 'markers')));
    // radius max(1.5, 1.25 × width)
    expect(all[0].r).toBe(1.5);
    expect(dots(draw([1, 2], { markers: true, lineWeight: 1.5 }))[0].r).toBe(2.5);
    const special = dots(draw([3, 1, 5, -2, 4], { high: true, low: true, first: true, last: true, negative: true }));
    // no markers: only the special points; high (5) before first; low (−2) before negative
    expect(special.map((d) => [d.x, d.color])).toEqual([
      [2, hex(1, 'first')],
      [32, hex(1, 'high')],
      [47, hex(1, 'low')],
      [62, hex(1, 'last')],
    ]);
    // the highest value's first position only
    expect(dots(draw([5, 5], { high: true })).map((d) => d.x)).toEqual([2]);
  });

  it('the axis line comes first, at zero, only when zero lies inside the scale', () => {
    const items = draw([2, -2], { showAxis: true });
    expect(items[0]).toEqual({ kind: 'line', points: [[2, 13], [62, 13]], color: '#000000', width: 1, axis: true });
    expect(lines(draw([1, 2], { showAxis: true }))).toHaveLength(1);
  });

  it('the group scale covers every sparkline, with 0 where "zero" fills a blank', () => {
    const g = grp();
    expect(groupScale(g, [{ values: [1, 5] }, { values: [3, null, 9] }])).toEqual({ min: 1, max: 9 });
    expect(groupScale({ ...g, emptyCells: 'zero' }, [{ values: [1, 5] }, { values: [3, null, 9] }])).toEqual({ min: 0, max: 9 });
    expect(groupScale(g, [{ values: [null] }])).toBeNull();
  });

  it('writes SVG with numbers rounded to 0.01', () => {
    const svg = sparklineSvg(draw([1, 2, 4], { markers: true }), 64, 26);
    expect(svg.startsWith('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="26" viewBox="0 0 64 26">')).toBe(true);
    expect(svg).toContain('<polyline points="2,23 32,16.33 62,3"');
    expect(svg.match(/<circle /g)).toHaveLength(3);
  });

  it('a pane paints its sparklines as one path per layer and colour; a drawing past its cell is clipped alone', () => {
    const calls: string[] = [];
    const ctx = new Proxy({} as Record<string, unknown>, {
      get: (_t, k: string) => (k in _t ? _t[k] : (...a: unknown[]) => calls.push(`${k}${k === 'rect' ? `(${a.join(',')})` : ''}`)),
      set: (t, k: string, v) => ((t[k] = v), true),
    }) as unknown as CanvasRenderingContext2D;
    const cell = (x: number, items: SparkItem[]) => ({ x, y: 0, w: 64, h: 26, items });
    const line = draw([1, 3, 2], { markers: true });
    const thick = draw([1, 3, 2], { lineWeight: 6 });
    paintSparklines(ctx, [cell(0, line), cell(64, line), cell(128, thick)]);
    // lines of both cells in one stroke, their dots in one fill, then the thick one clipped
    expect(calls.filter((c) => c === 'stroke' || c === 'fill' || c === 'clip')).toEqual(['stroke', 'fill', 'clip', 'stroke']);
    expect(calls.filter((c) => c.startsWith('rect'))).toEqual(['rect(0,0,64,26)']);
  });
});
