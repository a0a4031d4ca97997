// Trendline fits: least squares for linear and polynomial lines (normal
// equations by Gauss-Jordan elimination with partial pivoting), the
// logarithmic, exponential and power forms through a straight-line fit of
// transformed points, moving averages, R² and the equation text.
import type { TrendlineKindJson } from './model';

export interface Fit {
  /** The fitted value at x (NaN where the form has none). */
  predict(x: number): number;
  /** Polynomial coefficients from x^0 up (linear: [b, a]); for exponential and power [a, b]; logarithmic [b, a]. */
  coefficients: number[];
  r2: number;
  equation: string;
}

/** Solves the least-squares polynomial of `order` through the points; null when it has no unique fit. */
export function polyFit(xs: number[], ys: number[], order: number): number[] | null {
  const n = xs.length;
  const m = order + 1;
  if (order < 1 || n <= order) return null;
  // normal equations A c = r with A[j][k] = Σ x^(j+k), r[j] = Σ y x^j
  const pow = new Array<number>(2 * order + 1).fill(0);
  const rhs = new Array<number>(m).fill(0);
  for (let i = 0; i < n; i += 1) {
    let p = 1;
    for (let k = 0; k <= 2 * order; k += 1) {
      pow[k] += p;
      if (k < m) rhs[k] += ys[i] * p;
      p *= xs[i];
    }
  }
  const a: number[][] = [];
  for (let j = 0; j < m; j += 1) {
    const row = new Array<number>(m + 1);
    for (let k = 0; k < m; k += 1) row[k] = pow[j + k];
    row[m] = rhs[j];
    a.push(row);
  }
  for (let col = 0; col < m; col += 1) {
    let best = col;
    for (let r = col + 1; r < m; r += 1) if (Math.abs(a[r][col]) > Math.abs(a[best][col])) best = r;
    if (!(Math.abs(a[best][col]) >= 1e-12)) return null;
    [a[col], a[best]] = [a[best], a[col]];
    const piv = a[col][col];
    for (let k = col; k <= m; k += 1) a[col][k] /= piv;
    for (let r = 0; r < m; r += 1) {
      if (r === col) continue;
      const factor = a[r][col];
      if (factor === 0) continue;
      for (let k = col; k <= m; k += 1) a[r][k] -= factor * a[col][k];
    }
  }
  const c = a.map((row) => row[m]);
  return c.every(Number.isFinite) ? c : null;
}

function evalPoly(c: number[], x: number): number {
  let v = 0;
  for (let k = c.length - 1; k >= 0; k -= 1) v = v * x + c[k];
  return v;
}

/** 1 − SSres / SStot (1 when SStot is 0). */
export function rSquared(ys: number[], fitted: number[]): number {
  const n = ys.length;
  if (n === 0) return 1;
  let mean = 0;
  for (const y of ys) mean += y;
  mean /= n;
  let res = 0;
  let tot = 0;
  for (let i = 0; i < n; i += 1) {
    res += (ys[i] - fitted[i]) ** 2;
    tot += (ys[i] - mean) ** 2;
  }
  return tot === 0 ? 1 : 1 - res / tot;
}

/** A coefficient with 4 significant digits; exponential with 3 decimals when ≥ 1e6 or below 1e−4. */
export function coefText(v: number): string {
  if (!Number.isFinite(v)) return String(v);
  const a = Math.abs(v);
  if (a !== 0 && (a >= 1e6 || a < 1e-4)) {
    const [m, e] = v.toExponential(3).split('e');
    const n = Number(e);
    return `${m}E${n < 0 ? '-' : '+'}${String(Math.abs(n)).padStart(2, '0')}`;
  }
  return String(Number(v.toPrecision(4)));
}

const SUPERSCRIPTS = ['', '', '²', '³', '⁴', '⁵', '⁶'];

/** "y = 2x³ - 0.5x + 1" from coefficients x^0 up; `unit` names the linear term ("x" or "ln(x)"). */
export function polynomialEquation(c: number[], unit = 'x'): string {
  const largest = Math.max(...c.map(Math.abs));
  const clean = c.map((v) => (Math.abs(v) < 1e-10 * largest ? 0 : v));
  let text = '';
  for (let k = clean.length - 1; k >= 0; k -= 1) {
    const v = clean[k];
    if (v === 0) continue;
    const body = coefText(Math.abs(v)) + (k === 0 ? '' : k === 1 ? unit : 'x' + SUPERSCRIPTS[k]);
    if (text === '') text = (v < 0 ? '-' : '') + body;
    else text += (v < 0 ? ' - ' : ' + ') + body;
  }
  if (text === '') text = coefText(clean[0] ?? 0);
  return 'y = ' + text;
}

/** The fit of a trendline kind over points with finite x and y; null when there is none. */
export function fitTrend(kind: TrendlineKindJson, xs: number[], ys: number[]): Fit | null {
  switch (kind?.type) {
    case 'linear':
    case 'polynomial': {
      const order = kind.type === 'linear' ? 1 : Math.floor(Number((kind as { order?: unknown }).order));
      if (!(order >= 1 && order <= 6)) return null;
      const c = polyFit(xs, ys, order);
      if (!c) return null;
      const fitted = xs.map((x) => evalPoly(c, x));
      return { predict: (x) => evalPoly(c, x), coefficients: c, r2: rSquared(ys, fitted), equation: polynomialEquation(c) };
    }
    case 'logarithmic': {
      const px: number[] = [];
      const py: number[] = [];
      for (let i = 0; i < xs.length; i += 1) if (xs[i] > 0) {
        px.push(Math.log(xs[i]));
        py.push(ys[i]);
      }
      const c = polyFit(px, py, 1);
      if (!c) return null;
      const fitted = px.map((x) => c[0] + c[1] * x);
      return {
        predict: (x) => (x > 0 ? c[0] + c[1] * Math.log(x) : NaN),
        coefficients: c,
        r2: rSquared(py, fitted),
        equation: polynomialEquation(c, 'ln(x)'),
      };
    }
    case 'exponential':
    case 'power': {
      const power = kind.type === 'power';
      const px: number[] = [];
      const py: number[] = [];
      for (let i = 0; i < xs.length; i += 1) {
        if (!(ys[i] > 0) || (power && !(xs[i] > 0))) continue;
        px.push(power ? Math.log(xs[i]) : xs[i]);
        py.push(Math.log(ys[i]));
      }
      const c = polyFit(px, py, 1);
      if (!c) return null;
      const a = Math.exp(c[0]);
      const b = c[1];
      const fitted = px.map((x) => c[0] + b * x);
      return {
        predict: power ? (x) => (x > 0 ? a * Math.pow(x, b) : NaN) : (x) => a * Math.exp(b * x),
        coefficients: [a, b],
        r2: rSquared(py, fitted),
        equation: power ? `y = ${coefText(a)}x^${coefText(b)}` : `y = ${coefText(a)}e^(${coefText(b)}x)`,
      };
    }
    default:
      return null;
  }
}

/** Moving averages: from index period − 1, the mean of the non-blank values among the last `period`. */
export function movingAverage(values: (number | null)[], period: number): (number | null)[] {
  const p = Math.floor(period);
  const out = new Array<number | null>(values.length).fill(null);
  if (!(p >= 2)) return out;
  let sum = 0;
  let count = 0;
  for (let i = 0; i < values.length; i += 1) {
    const v = values[i];
    if (v !== null && Number.isFinite(v)) {
      sum += v;
      count += 1;
    }
    if (i >= p) {
      const old = values[i - p];
      if (old !== null && Number.isFinite(old)) {
        sum -= old;
        count -= 1;
      }
    }
    if (i >= p - 1 && count > 0) out[i] = sum / count;
  }
  return out;
}

export const CURVE_SAMPLES = 49;

/** The 49 sample points of a fitted curve from the first to the last x. */
export function sampleCurve(fit: Fit, x0: number, x1: number): { x: number; y: number }[] {
  const out: { x: number; y: number }[] = [];
  for (let i = 0; i < CURVE_SAMPLES; i += 1) {
    const x = x0 + ((x1 - x0) * i) / (CURVE_SAMPLES - 1);
    const y = fit.predict(x);
    if (Number.isFinite(y)) out.push({ x, y });
  }
  return out;
}
