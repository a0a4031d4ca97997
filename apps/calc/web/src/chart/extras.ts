// Error bars and trendlines as drawn in either plot: the error amounts of a
// point, the bar from low to high with its end caps, and a fitted curve
// (or moving average) clipped to the plot with its equation and R².
import type { Builder } from './builder';
import { polylineD } from './builder';
import type { DataRefJson, ErrorBarsJson } from './model';
import type { Point, Rect } from './scene';
import { lineStroke, dashPattern, round2, type SeriesStyle } from './style';
import { PT } from './text';
import { fitTrend, movingAverage, sampleCurve } from './trendline';

function refValues(ref: DataRefJson | undefined): (number | null)[] | undefined {
  if (!ref || typeof ref !== 'object') return undefined;
  const list = ref.type === 'literal' ? ref.values : Array.isArray((ref as { cache?: unknown }).cache) ? ((ref as { cache: unknown[] }).cache) : undefined;
  if (!Array.isArray(list)) return undefined;
  return list.map((v) => (typeof v === 'number' && Number.isFinite(v) ? v : null));
}

/** For one error-bar entry, a function from (point index, value) to [low, high], or null for no bar. */
export function errorRange(s: SeriesStyle, entry: ErrorBarsJson, entryIndex: number, values: (number | null)[]): (i: number, v: number) => [number, number] | null {
  const amount = entry.amount;
  const type = amount?.type;
  const plusOn = entry.barType !== 'minus';
  const minusOn = entry.barType !== 'plus';
  const finiteVals = values.filter((v): v is number => v !== null && Number.isFinite(v));
  const n = finiteVals.length;
  const mean = n > 0 ? finiteVals.reduce((a, v) => a + v, 0) / n : 0;
  const ss = finiteVals.reduce((a, v) => a + (v - mean) ** 2, 0);
  const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  switch (type) {
    case 'fixed': {
      const a = Math.abs(num((amount as { value?: unknown }).value));
      return (_i, v) => [minusOn ? v - a : v, plusOn ? v + a : v];
    }
    case 'percentage': {
      const p = Math.abs(num((amount as { value?: unknown }).value)) / 100;
      return (_i, v) => [minusOn ? v - Math.abs(v) * p : v, plusOn ? v + Math.abs(v) * p : v];
    }
    case 'stdDev': {
      if (n < 2) return () => null;
      const d = num((amount as { value?: unknown }).value) * Math.sqrt(ss / (n - 1));
      // centred on the series' mean, not on the point
      return () => [minusOn ? mean - d : mean, plusOn ? mean + d : mean];
    }
    case 'stdErr': {
      if (n < 2) return () => null;
      const e = Math.sqrt(ss / (n * (n - 1)));
      return (_i, v) => [minusOn ? v - e : v, plusOn ? v + e : v];
    }
    case 'custom': {
      const fromData = s.errorData?.[entryIndex];
      const c = amount as { plus?: DataRefJson; minus?: DataRefJson };
      const plus = Array.isArray(fromData?.plus) ? fromData.plus : refValues(c.plus);
      const minus = Array.isArray(fromData?.minus) ? fromData.minus : refValues(c.minus);
      const at = (list: (number | null)[] | undefined, i: number): number => {
        if (!list || list.length === 0) return 0;
        const v = list.length === 1 ? list[0] : list[i];
        return typeof v === 'number' && Number.isFinite(v) ? Math.abs(v) : 0;
      };
      return (i, v) => [minusOn ? v - at(minus, i) : v, plusOn ? v + at(plus, i) : v];
    }
    default:
      return () => null;
  }
}

/** One error bar from `a` to `b` (pixels) with end caps across it. */
export function errorBarD(a: Point, b: Point, caps: boolean): string {
  let d = `M${round2(a.x)} ${round2(a.y)}L${round2(b.x)} ${round2(b.y)}`;
  if (!caps) return d;
  const vertical = Math.abs(a.x - b.x) < Math.abs(a.y - b.y) || (a.x === b.x && a.y === b.y);
  for (const p of [a, b]) {
    d += vertical ? `M${round2(p.x - 3.5)} ${round2(p.y)}H${round2(p.x + 3.5)}` : `M${round2(p.x)} ${round2(p.y - 3.5)}V${round2(p.y + 3.5)}`;
  }
  return d;
}

export function errorStroke(b: Builder, entry: ErrorBarsJson): ReturnType<typeof lineStroke> {
  return lineStroke(entry.line, '#595959', 1, b.theme);
}

/**
 * Draws a series' trendline over points (x, y) in data units; `toPx` maps
 * them into the plot.
 */
export function drawTrend(b: Builder, s: SeriesStyle, xs: number[], ys: (number | null)[], toPx: (x: number, y: number) => Point, plot: Rect): void {
  const t = s.src.trendline;
  if (!t || typeof t !== 'object' || !t.kind) return;
  const el = { type: 'trendline' as const, series: s.index };
  const stroke = lineStroke(t.line, s.color, 1.5 * PT, b.theme);
  if (!stroke) return;
  if (!t.line?.dash) stroke.dash = dashPattern('sysDot', stroke.width);
  let pts: Point[] = [];
  let eq: string | null = null;
  let r2: number | null = null;
  if (t.kind.type === 'movingAverage') {
    const avg = movingAverage(ys, Number((t.kind as { period?: unknown }).period));
    for (let i = 0; i < avg.length; i += 1) {
      const a = avg[i];
      if (a !== null) pts.push(toPx(xs[i], a));
    }
  } else {
    const fx: number[] = [];
    const fy: number[] = [];
    for (let i = 0; i < xs.length; i += 1) {
      const y = ys[i];
      if (y !== null && Number.isFinite(y) && Number.isFinite(xs[i])) {
        fx.push(xs[i]);
        fy.push(y);
      }
    }
    const fit = fitTrend(t.kind, fx, fy);
    if (!fit || fx.length === 0) return;
    let x0 = Infinity;
    let x1 = -Infinity;
    for (const x of fx) {
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
    }
    pts = sampleCurve(fit, x0, x1).map((p) => toPx(p.x, p.y));
    if (t.displayEquation) eq = fit.equation;
    if (t.displayRSquared) r2 = fit.r2;
  }
  pts = pts.filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y) && Math.abs(p.x) < 1e7 && Math.abs(p.y) < 1e7);
  if (pts.length < 2) return;
  b.path(polylineD(pts), undefined, stroke, el, { join: 'round', cap: 'round', clip: { ...plot } });
  b.hitLine(pts, Math.max(6, stroke.width + 4), el);
  const texts = [eq, r2 === null ? null : `R² = ${Number(r2.toFixed(4))}`].filter((x): x is string => x !== null);
  if (texts.length === 0 || b.thumbnail) return;
  const look = { size: 12, bold: false, italic: false, color: b.textColor };
  // above the curve's end, one line under the other, kept inside the plot
  const end = pts[pts.length - 1];
  const h = 12 * 1.2;
  const top = Math.max(plot.y + 2, Math.min(plot.y + plot.h - 2 - texts.length * h, end.y - texts.length * h));
  texts.forEach((text, k) => {
    const w = b.measure(text, look);
    const x = Math.max(plot.x + 2, Math.min(plot.x + plot.w - w - 2, end.x - w));
    b.text(x, top + k * h, text, look, 'left', 'top', el);
    b.hitRect(x, top + k * h, w, h, el);
  });
}
