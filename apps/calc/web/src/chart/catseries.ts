// The series of a category plot: areas, bars, high-low lines, up-down bars,
// lines with markers, error bars, data labels and trendlines.
import { paletteColor } from './color';
import { polylineD, smoothD } from './builder';
import type { CatCtx } from './category';
import { drawTrend, errorBarD, errorRange, errorStroke } from './extras';
import { barLabelCentre, drawLabel, hasLabels, labelSpec, pointLabelCentre } from './labels';
import { drawMarker } from './markers';
import type { LabelPosition } from './model';
import type { Point } from './scene';
import { isStacked, groupKey } from './stack';
import { dataPoint, fillColor, lineStroke, markerPx, round2, type SeriesStyle } from './style';

const clamp = (v: number, lo: number, hi: number): number => Math.max(lo, Math.min(hi, v));

function clampToScale(ctx: CatCtx, axis: 'val' | 'secondVal', v: number): number {
  const sc = ctx.scales[axis] ?? ctx.scales.val;
  if (sc.log) return v <= 0 ? sc.min : clamp(v, sc.min, sc.max);
  return clamp(v, sc.min, sc.max);
}

/** Where each bar series sits in its slot: index in its group and bar width (axis units). */
interface BarPlace {
  j: number;
  width: number;
  gap: number;
  overlap: number;
}

const places = new WeakMap<CatCtx, Map<number, BarPlace>>();

function barPlaces(ctx: CatCtx): Map<number, BarPlace> {
  let map = places.get(ctx);
  if (map) return map;
  map = new Map();
  const chart = ctx.b.chart;
  const groups = new Map<string, SeriesStyle[]>();
  for (const s of ctx.styles) {
    if (s.family !== 'bar') continue;
    const k = groupKey(s);
    const g = groups.get(k);
    if (g) g.push(s);
    else groups.set(k, [s]);
  }
  for (const members of groups.values()) {
    const stacked = isStacked(members[0]);
    const gap = (typeof chart.gapWidth === 'number' && Number.isFinite(chart.gapWidth) ? clamp(chart.gapWidth, 0, 500) : 150) / 100;
    const overlap = (typeof chart.overlap === 'number' && Number.isFinite(chart.overlap) ? clamp(chart.overlap, -100, 100) : stacked ? 100 : 0) / 100;
    const m = stacked ? 1 : members.length;
    const width = ctx.slot / (m - (m - 1) * overlap + gap);
    members.forEach((s, j) => map!.set(s.index, { j: stacked ? 0 : j, width, gap, overlap }));
  }
  places.set(ctx, map);
  return map;
}

/** The centre of bar i of a bar series in axis units along the categories. */
function barCentre(ctx: CatCtx, s: SeriesStyle, i: number): number {
  const p = barPlaces(ctx).get(s.index);
  if (!p) return ctx.catAt(i);
  return i * ctx.slot + (p.gap / 2) * p.width + p.j * p.width * (1 - p.overlap) + p.width / 2;
}

export function drawAreas(ctx: CatCtx): void {
  const { b, styles, segs, count, plot } = ctx;
  const areas = styles.filter((s) => s.family === 'area');
  if (areas.length === 0 || count === 0) return;
  const ordered = areas.some((s) => !isStacked(s)) ? [...areas].reverse() : areas;
  for (const s of ordered) {
    const axis = ctx.axisOf(s);
    const seg = segs[s.index];
    const sc = ctx.scales[axis] ?? ctx.scales.val;
    const cross = sc.log ? sc.min : clamp(0, sc.min, sc.max);
    const top: Point[] = [];
    const bottom: Point[] = [];
    for (let i = 0; i < count; i += 1) {
      const c = ctx.catPx(ctx.catAt(i));
      const t = seg.top[i] ?? (isStacked(s) ? seg.base[i] : cross);
      top.push(ctx.pt(c, ctx.valPx(axis, clampToScale(ctx, axis, t))));
      const base = isStacked(s) ? seg.base[i] : cross;
      bottom.push(ctx.pt(c, ctx.valPx(axis, clampToScale(ctx, axis, base))));
    }
    const poly = [...top, ...bottom.reverse()];
    const el = { type: 'series' as const, series: s.index };
    b.path(polylineD(poly, true), s.fill ?? undefined, s.stroke ? { color: s.stroke, width: s.width, dash: s.dash } : null, el, { clip: { ...plot }, join: 'round' });
    b.hit({ shape: 'polygon', points: poly.map((p) => ({ x: round2(p.x), y: round2(p.y) })) }, el);
  }
}

export function drawBars(ctx: CatCtx): void {
  const { b, styles, segs, count, horizontal } = ctx;
  const chart = b.chart;
  for (const s of styles) {
    if (s.family !== 'bar') continue;
    const p = barPlaces(ctx).get(s.index);
    if (!p) continue;
    const axis = ctx.axisOf(s);
    const seg = segs[s.index];
    const stroke = s.stroke ? { color: s.stroke, width: s.width, dash: s.dash } : null;
    for (let i = 0; i < count; i += 1) {
      const top = seg.top[i];
      if (top === null) continue;
      const u0 = i * ctx.slot + (p.gap / 2) * p.width + p.j * p.width * (1 - p.overlap);
      const c0 = ctx.catPx(u0);
      const c1 = ctx.catPx(u0 + p.width);
      const v0 = ctx.valPx(axis, clampToScale(ctx, axis, seg.base[i]));
      const v1 = ctx.valPx(axis, clampToScale(ctx, axis, top));
      const x = horizontal ? Math.min(v0, v1) : Math.min(c0, c1);
      const y = horizontal ? Math.min(c0, c1) : Math.min(v0, v1);
      const w = horizontal ? Math.abs(v1 - v0) : Math.abs(c1 - c0);
      const h = horizontal ? Math.abs(c1 - c0) : Math.abs(v1 - v0);
      const dp = dataPoint(s, i);
      const own = fillColor(dp?.fill, b.theme);
      const fill = own !== undefined ? own : chart.varyColors && styles.length === 1 ? paletteColor(chart.style ?? 2, i, count, b.theme) : s.fill;
      const line = dp?.line ? lineStroke(dp.line, stroke?.color ?? '#000000', s.width, b.theme) : stroke;
      const el = { type: 'series' as const, series: s.index, point: i };
      b.rect(x, y, w, h, fill ? { fill } : null, line, el);
      b.hitRect(x, y, w, h, el);
    }
  }
}

export function drawHighLow(ctx: CatCtx): void {
  const { b, styles, segs, count } = ctx;
  const fmt = b.chart.highLowLines;
  if (!fmt || typeof fmt !== 'object') return;
  const lines = styles.filter((s) => s.family === 'line' && ctx.axisOf(s) === 'val');
  const stroke = lineStroke(fmt, '#404040', 1, b.theme);
  if (lines.length < 2 || !stroke) return;
  const el = { type: 'highLowLines' as const };
  const parts: string[] = [];
  for (let i = 0; i < count; i += 1) {
    let lo = Infinity;
    let hi = -Infinity;
    let n = 0;
    for (const s of lines) {
      const v = segs[s.index].top[i];
      if (v === null || segs[s.index].blank[i]) continue;
      n += 1;
      lo = Math.min(lo, v);
      hi = Math.max(hi, v);
    }
    if (n < 2) continue;
    const c = ctx.catPx(ctx.catAt(i));
    const a = ctx.pt(c, ctx.valPx('val', clampToScale(ctx, 'val', lo)));
    const z = ctx.pt(c, ctx.valPx('val', clampToScale(ctx, 'val', hi)));
    parts.push(`M${round2(a.x)} ${round2(a.y)}L${round2(z.x)} ${round2(z.y)}`);
    b.hitLine([a, z], 6, el);
  }
  if (parts.length > 0) b.path(parts.join(''), undefined, stroke, el, { cap: 'butt' });
}

export function drawUpDown(ctx: CatCtx): void {
  const { b, styles, segs, count, horizontal } = ctx;
  const ud = b.chart.upDownBars;
  if (!ud || typeof ud !== 'object') return;
  const lines = styles.filter((s) => s.family === 'line' && ctx.axisOf(s) === 'val');
  if (lines.length < 2) return;
  const first = lines[0];
  const last = lines[lines.length - 1];
  const gap = typeof ud.gapWidth === 'number' && Number.isFinite(ud.gapWidth) ? clamp(ud.gapWidth, 0, 500) : 150;
  const width = ctx.slot / (1 + gap / 100);
  const el = { type: 'upDownBars' as const };
  for (let i = 0; i < count; i += 1) {
    const a = segs[first.index].blank[i] ? null : segs[first.index].top[i];
    const z = segs[last.index].blank[i] ? null : segs[last.index].top[i];
    if (a === null || z === null || a === z) continue;
    const up = z > a;
    const look = up ? ud.up : ud.down;
    const fill = fillColor(look?.fill, b.theme);
    const paint = fill === null ? null : { fill: fill ?? (up ? '#FFFFFF' : '#595959') };
    const stroke = lineStroke(look?.line, '#595959', 1, b.theme);
    const c = ctx.catPx(ctx.catAt(i));
    const v0 = ctx.valPx('val', clampToScale(ctx, 'val', a));
    const v1 = ctx.valPx('val', clampToScale(ctx, 'val', z));
    const r = horizontal
      ? { x: Math.min(v0, v1), y: c - width / 2, w: Math.abs(v1 - v0), h: width }
      : { x: c - width / 2, y: Math.min(v0, v1), w: width, h: Math.abs(v1 - v0) };
    b.rect(r.x, r.y, r.w, r.h, paint, stroke, el);
    b.hitRect(r.x, r.y, r.w, r.h, el);
  }
}

/**
 * The pixel points of a line series, broken into runs at blanks (unless
 * spanned). With more than four points per pixel column of the plot, each
 * run keeps per column its lowest and highest point, in their order: the
 * column's whole vertical extent, which is what its pixels can show (the
 * stroke is wider than a pixel). Built on the fly, so that a long series
 * makes no point objects it would throw away. `points` (every point, for
 * markers) only when asked.
 */
function lineRuns(ctx: CatCtx, s: SeriesStyle, wantPoints: boolean): { runs: Point[][]; points: (Point | null)[] } {
  const axis = ctx.axisOf(s);
  const seg = ctx.segs[s.index];
  const span = ctx.b.chart.displayBlanksAs === 'span';
  const runs: Point[][] = [];
  const points: (Point | null)[] = wantPoints ? new Array(ctx.count).fill(null) : [];
  const thin = !ctx.horizontal && ctx.count > 4 * Math.max(4, ctx.plot.w);
  const x0 = ctx.catPx(ctx.catAt(0));
  const dx = ctx.count > 1 ? ctx.catPx(ctx.catAt(1)) - x0 : 0;
  const sc = ctx.scales[axis] ?? ctx.scales.val;
  const linear = !sc.log;
  const y0 = linear ? ctx.valPx(axis, 0) : 0;
  const dy = linear ? ctx.valPx(axis, 1) - y0 : 0;
  let run: Point[] = [];
  // the pixel column being collected when thinning: its lowest and highest point
  let col = NaN;
  let lo: Point | null = null;
  let hi: Point | null = null;
  let loAt = 0;
  let hiAt = 0;
  const flush = (): void => {
    if (!lo || !hi) return;
    if (lo === hi) run.push(lo);
    else if (loAt < hiAt) run.push(lo, hi);
    else run.push(hi, lo);
    lo = hi = null;
    col = NaN;
  };
  const endRun = (): void => {
    flush();
    if (run.length > 0) runs.push(run);
    run = [];
  };
  for (let i = 0; i < ctx.count; i += 1) {
    const v = seg.top[i];
    if (v === null || seg.blank[i]) {
      if (!span) endRun();
      continue;
    }
    const x = ctx.horizontal ? ctx.valPx(axis, v) : x0 + dx * i;
    const y = ctx.horizontal ? ctx.catPx(ctx.catAt(i)) : linear ? y0 + dy * v : ctx.valPx(axis, v);
    const p = { x, y };
    if (wantPoints) points[i] = p;
    if (!thin) {
      run.push(p);
      continue;
    }
    const c = Math.floor(x);
    if (c !== col) {
      flush();
      col = c;
      lo = hi = p;
      loAt = hiAt = i;
      continue;
    }
    if (p.y < lo!.y) {
      lo = p;
      loAt = i;
    }
    if (p.y > hi!.y) {
      hi = p;
      hiAt = i;
    }
  }
  endRun();
  return { runs, points };
}

export function drawLines(ctx: CatCtx): void {
  const { b, styles, plot } = ctx;
  // line series, then the scatter-family series of a combo at the category points
  const ordered = [...styles.filter((s) => s.family === 'line'), ...styles.filter((s) => s.family === 'scatter')];
  for (const s of ordered) {
    const wantPoints = !!s.marker || (Array.isArray(s.src.dataPoints) && s.src.dataPoints.length > 0);
    const { runs, points } = lineRuns(ctx, s, wantPoints);
    const el = { type: 'series' as const, series: s.index };
    if (s.stroke) {
      const d = runs.map((r) => (s.smooth ? smoothD(r) : polylineD(r))).join('');
      if (d !== '') b.path(d, undefined, { color: s.stroke, width: s.width, dash: s.dash }, el, { join: 'round', cap: 'round', clip: { ...plot } });
      for (const r of runs) b.hitLine(r.length === 1 ? [r[0], r[0]] : r, Math.max(6, s.width + 4), el);
    }
    if (wantPoints) drawPointMarkers(ctx, s, points);
  }
}

/** Markers of a series: the series marker or a data point's own, only where the point lies within 1 px of the plot. */
export function drawPointMarkers(ctx: CatCtx | { b: CatCtx['b']; plot: CatCtx['plot'] }, s: SeriesStyle, points: (Point | null)[]): void {
  const { b, plot } = ctx;
  const hasOwn = Array.isArray(s.src.dataPoints) && s.src.dataPoints.length > 0;
  if (!s.marker && !hasOwn) return;
  for (let i = 0; i < points.length; i += 1) {
    const p = points[i];
    if (!p) continue;
    if (p.x < plot.x - 1 || p.x > plot.x + plot.w + 1 || p.y < plot.y - 1 || p.y > plot.y + plot.h + 1) continue;
    let m = s.marker;
    const own = hasOwn ? dataPoint(s, i)?.marker : undefined;
    if (own) {
      if (own.symbol === 'none') continue;
      const base = m ?? { symbol: 'circle', size: markerPx(undefined), fill: s.stroke ?? s.fill, stroke: s.stroke ?? s.fill };
      const f = fillColor(own.fill, b.theme);
      m = {
        symbol: !own.symbol || own.symbol === 'auto' ? base.symbol : own.symbol,
        size: own.size !== undefined ? markerPx(own.size) : base.size,
        fill: f === undefined ? base.fill : f,
        stroke: own.line?.none ? null : own.line?.color ? lineStroke(own.line, base.stroke, 1, b.theme)?.color ?? null : base.stroke,
      };
    }
    if (!m) continue;
    drawMarker(b, m, p.x, p.y, { type: 'series', series: s.index, point: i });
  }
}

export function drawErrorBars(ctx: CatCtx): void {
  const { b, styles, segs, count } = ctx;
  for (const s of styles) {
    const entries = s.src.errorBars;
    if (!Array.isArray(entries) || entries.length === 0) continue;
    const axis = ctx.axisOf(s);
    const seg = segs[s.index];
    const el = { type: 'errorBars' as const, series: s.index };
    entries.forEach((entry, k) => {
      if (!entry || entry.direction === 'x') return;
      const range = errorRange(s, entry, k, s.values);
      const stroke = errorStroke(b, entry);
      if (!stroke) return;
      const parts: string[] = [];
      for (let i = 0; i < count; i += 1) {
        const raw = s.values[i];
        const top = seg.top[i];
        if (raw === null || raw === undefined || top === null) continue;
        const r = range(i, top);
        if (!r) continue;
        const c = ctx.catPx(s.family === 'bar' && !isStacked(s) ? barCentre(ctx, s, i) : s.family === 'bar' ? barCentre(ctx, s, i) : ctx.catAt(i));
        const a = ctx.pt(c, ctx.valPx(axis, clampToScale(ctx, axis, r[0])));
        const z = ctx.pt(c, ctx.valPx(axis, clampToScale(ctx, axis, r[1])));
        parts.push(errorBarD(a, z, entry.noEndCap !== true));
        b.hitLine([a, z], 6, el);
      }
      if (parts.length > 0) b.path(parts.join(''), undefined, stroke, el, { cap: 'butt' });
    });
  }
}

export function drawLabels(ctx: CatCtx): void {
  const { b, styles, segs, count, horizontal } = ctx;
  if (b.thumbnail) return;
  let shares: Map<string, number[]> | null = null;
  const familySum = (family: string, i: number): number => {
    if (!shares) shares = new Map();
    let list = shares.get(family);
    if (!list) {
      list = new Array(count).fill(0);
      for (const s of styles) if (s.family === family) for (let k = 0; k < count; k += 1) list[k] += Math.abs(s.values[k] ?? 0);
      shares.set(family, list);
    }
    return list[i];
  };
  for (const s of styles) {
    if (!hasLabels(s)) continue;
    const axis = ctx.axisOf(s);
    const seg = segs[s.index];
    for (let i = 0; i < count; i += 1) {
      const v = s.values[i];
      const top = seg.top[i];
      if (v === null || v === undefined || top === null) continue;
      const sum = familySum(s.family, i);
      const spec = labelSpec(b, s, i, v, ctx.labels[i] ?? '', sum > 0 ? Math.abs(v) / sum : 0);
      if (!spec) continue;
      const end = ctx.valPx(axis, clampToScale(ctx, axis, top));
      const base = ctx.valPx(axis, clampToScale(ctx, axis, seg.base[i]));
      let centre: Point;
      if (s.family === 'bar') {
        const pos: LabelPosition = spec.position ?? (isStacked(s) ? 'center' : 'outsideEnd');
        centre = barLabelCentre(spec, pos, end, base, ctx.catPx(barCentre(ctx, s, i)), horizontal);
      } else if (s.family === 'area') {
        const pos: LabelPosition = spec.position ?? 'center';
        centre = barLabelCentre(spec, pos, end, base, ctx.catPx(ctx.catAt(i)), horizontal);
      } else {
        const p = ctx.pt(ctx.catPx(ctx.catAt(i)), end);
        centre = pointLabelCentre(spec, spec.position ?? 'right', p.x, p.y);
      }
      drawLabel(b, spec, centre.x, centre.y, s.index, i, ctx.pt(ctx.catPx(ctx.catAt(i)), end));
    }
  }
}

export function drawTrendlines(ctx: CatCtx): void {
  const { b, styles, count, plot } = ctx;
  for (const s of styles) {
    if (!s.src.trendline) continue;
    const axis = ctx.axisOf(s);
    const xs = Array.from({ length: count }, (_, i) => i + 1);
    const ys = Array.from({ length: count }, (_, i) => s.values[i] ?? null);
    drawTrend(b, s, xs, ys, (x, y) => ctx.pt(ctx.catPx(ctx.catAt(x - 1)), ctx.valPx(axis, y)), plot);
  }
}
