// Value-axis scaling: the bounds, major and minor units and ticks of an axis
// from the data range, the axis length and the axis options. Every loop is
// bounded (8 passes, 1,000 ticks, 2,000 minor ticks, 100 log ticks) and the
// tick count is known before a tick is made, so no unit from a file can
// make the page spin or allocate without end.
import type { AxisJson, CrossesJson } from './model';
import type { AxisScale } from './scene';

export const MAX_PASSES = 8;
export const MAX_TICKS = 1000;
export const MAX_MINOR_TICKS = 2000;
export const MAX_LOG_TICKS = 100;

/** Rounds to 12 significant digits so that 0.1 + 0.2 ticks read 0.3. */
export function round12(v: number): number {
  return Number.isFinite(v) && v !== 0 ? Number(v.toPrecision(12)) : v;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The smallest of 1, 2, 5 × 10^j (j from k − 1 to k + 1) not below x, else 10^(k+1). */
export function niceStep(x: number): number {
  if (!(x > 0) || !Number.isFinite(x)) return 1;
  const k = Math.floor(Math.log10(x));
  const floor = x * (1 - 1e-9);
  for (let j = k - 1; j <= k + 1; j += 1) {
    const p = Math.pow(10, j);
    for (const m of [1, 2, 5]) {
      const c = round12(m * p);
      if (c >= floor) return c;
    }
  }
  return round12(Math.pow(10, k + 1));
}

/** The next step of the 1, 2, 5 sequence strictly above `step`. */
function nextNiceStep(step: number): number {
  const n = niceStep(step * (1 + 1e-6));
  return n > step ? n : round12(step * 2);
}

export interface ScaleInput {
  dataMin?: number;
  dataMax?: number;
  length: number;
  vertical: boolean;
  axis?: AxisJson;
  /** The spreadsheet's rules (headroom, zero clamping); the preview rules when off. */
  excelScale: boolean;
  /** The value axis of a category chart (the preview rules add a step above a maximum that lies on a tick). */
  categoryValueAxis?: boolean;
  /** Bounds fixed by the caller (percent stacks), replaced by the axis' own min and max. */
  fixedMin?: number;
  fixedMax?: number;
}

function snap(v: number, unit: number, up: boolean): number {
  const q = v / unit;
  if (!Number.isFinite(q)) return v;
  const n = up ? Math.ceil(q - 1e-9) : Math.floor(q + 1e-9);
  const r = round12(n * unit);
  return Number.isFinite(r) ? r : v;
}

function logScale(inp: ScaleInput, base: number): AxisScale {
  const ax = inp.axis ?? {};
  const lg = (v: number): number => Math.log(v) / Math.log(base);
  const dmax = finite(inp.dataMax) && inp.dataMax > 0 ? inp.dataMax : 1;
  const lowest = Math.min(finite(inp.dataMin) ? inp.dataMin : dmax, finite(inp.dataMax) ? inp.dataMax : dmax);
  const dmin = lowest > 0 ? lowest : 1;
  let max = finite(ax.max) && ax.max > 0 ? ax.max : Math.pow(base, Math.ceil(lg(dmax) - 1e-9));
  const min = finite(ax.min) && ax.min > 0 ? ax.min : Math.pow(base, Math.floor(lg(dmin) + 1e-9));
  if (!(max > min)) max = min * base;
  if (!Number.isFinite(max)) max = Number.MAX_VALUE;
  const ticks: number[] = [];
  for (let t = min, i = 0; i < MAX_LOG_TICKS && t <= max * (1 + 1e-9); i += 1, t *= base) ticks.push(round12(t));
  return { min: round12(min), max: round12(max), major: base, minor: base, ticks, log: base };
}

/** The computed scale of one value axis. */
export function scaleAxis(inp: ScaleInput): AxisScale {
  const ax = inp.axis ?? {};
  if (finite(ax.logBase) && ax.logBase > 1) return logScale(inp, ax.logBase);
  const givenMin = finite(ax.min) ? ax.min : finite(inp.fixedMin) ? inp.fixedMin : undefined;
  const givenMax = finite(ax.max) ? ax.max : finite(inp.fixedMax) ? inp.fixedMax : undefined;
  const givenMajor = finite(ax.majorUnit) && ax.majorUnit > 0 ? ax.majorUnit : undefined;
  const hasMin = finite(inp.dataMin);
  const hasMax = finite(inp.dataMax);
  let lo = hasMin ? (inp.dataMin as number) : 0;
  let hi = hasMax ? (inp.dataMax as number) : hasMin ? lo : 1;
  if (lo > hi) [lo, hi] = [hi, lo];
  const dataLo = lo;
  const dataHi = hi;
  let min = lo;
  let max = hi;
  if (min >= 0 && min < (5 / 6) * max) min = 0;
  if (max <= 0 && max > (5 / 6) * min) max = 0;
  if (givenMin !== undefined) min = givenMin;
  if (givenMax !== undefined) max = givenMax;
  if (max <= min) {
    if (givenMax === undefined) max = min === 0 ? 1 : min > 0 ? 2 * min : 0;
    else if (givenMin === undefined) min = max === 0 ? -1 : max > 0 ? 0 : 2 * max;
    if (!(max > min)) max = min + 1;
  }
  if (!(max > min)) max = min + Math.max(1, Math.abs(min) * 1e-9); // min + 1 lost to rounding
  const adjMin = min;
  const adjMax = max;
  const target = Math.max(2, Math.floor(Math.max(0, inp.length) / (inp.vertical ? 40 : 70)));
  let major = givenMajor ?? niceStep((max - min) / target);

  if (inp.excelScale) {
    let head = 0;
    if (hasMax) {
      const span = dataHi - dataLo;
      head = 0.05 * (span !== 0 ? span : Math.abs(dataHi) !== 0 ? Math.abs(dataHi) : 1);
    }
    const top = adjMax === 0 && dataHi <= 0 ? 0 : Math.max(adjMax, dataHi + head);
    const bottom = adjMin === 0 ? 0 : Math.min(adjMin, dataLo - head);
    for (let pass = 0; pass < MAX_PASSES; pass += 1) {
      min = givenMin ?? snap(bottom, major, false);
      max = givenMax ?? snap(top, major, true);
      if (givenMin === undefined && min < 0 && dataLo >= 0) min = 0;
      if (givenMax === undefined && max > 0 && dataHi <= 0 && adjMax <= 0) max = 0;
      if (!(max > min)) max = round12(min + major);
      if (givenMajor !== undefined || Math.round((max - min) / major) <= target + 1) break;
      if (pass < MAX_PASSES - 1) major = nextNiceStep(major);
    }
  } else {
    for (let pass = 0; pass < MAX_PASSES; pass += 1) {
      min = givenMin ?? snap(adjMin, major, false);
      max = givenMax ?? snap(adjMax, major, true);
      if (givenMax === undefined && inp.categoryValueAxis && hasMax && dataHi !== 0 && Math.abs(dataHi - max) <= Math.abs(major) * 1e-9) {
        max = round12(max + major);
      }
      if (!(max > min)) max = round12(min + major);
      if (givenMajor !== undefined || Math.round((max - min) / major) <= target) break;
      if (pass < MAX_PASSES - 1) major = nextNiceStep(major);
    }
  }
  if (!(max > min)) max = min + major;
  const minor = finite(ax.minorUnit) && ax.minorUnit > 0 ? ax.minorUnit : major / 5;
  return { min, max, major, minor, ticks: makeTicks(min, max, major) };
}

/** min, min + major, …, max; just [min, max] when there would be more than 1,000 steps. */
export function makeTicks(min: number, max: number, major: number): number[] {
  const steps = (max - min) / major;
  if (!Number.isFinite(steps) || steps > MAX_TICKS || steps < 0) return [min, max];
  const n = Math.floor(steps + 1e-6);
  const ticks: number[] = [];
  for (let i = 0; i <= n; i += 1) ticks.push(round12(min + i * major));
  if (steps - n > 1e-6) ticks.push(max);
  return ticks;
}

/** Minor ticks strictly between min and max, away from the major ticks. */
export function minorTicks(s: AxisScale): number[] {
  if (s.log) return [];
  const out: number[] = [];
  const steps = (s.max - s.min) / s.minor;
  if (!Number.isFinite(steps) || steps <= 0) return out;
  const n = Math.min(MAX_MINOR_TICKS, Math.ceil(steps));
  const tol = s.minor * 1e-6;
  for (let i = 1; i < n; i += 1) {
    const t = round12(s.min + i * s.minor);
    if (t <= s.min || t >= s.max) continue;
    const q = (t - s.min) / s.major;
    if (Math.abs(q - Math.round(q)) * s.major <= tol) continue;
    out.push(t);
  }
  return out;
}

/** The fraction of the axis at which a value lies (log: by logarithms, values ≤ 0 at −1); reversed axes mirror it. */
export function fraction(s: AxisScale, v: number, reverse = false): number {
  let f: number;
  if (s.log) {
    if (!(v > 0)) f = -1;
    else f = (Math.log(v) - Math.log(s.min)) / (Math.log(s.max) - Math.log(s.min));
  } else {
    f = (v - s.min) / (s.max - s.min);
  }
  if (!Number.isFinite(f)) f = 0;
  return reverse ? 1 - f : f;
}

/** Where the other axis crosses this one. */
export function crossingValue(s: AxisScale, crosses: CrossesJson | undefined): number {
  const c = crosses?.type;
  if (c === 'min') return s.min;
  if (c === 'max') return s.max;
  if (c === 'at' && crosses && 'value' in crosses && finite(crosses.value)) return Math.max(s.min, Math.min(s.max, crosses.value));
  if (s.log || s.min > 0) return s.min;
  if (s.max < 0) return s.max;
  return 0;
}
