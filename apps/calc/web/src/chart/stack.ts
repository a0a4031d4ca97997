// Stacking of category series: the value segment of every point (base and
// end), with stacked bars accumulating positive and negative values apart,
// stacked lines and areas keeping one running sum, and percent stacks
// dividing by the sum of magnitudes first; and the value range each axis
// must show.
import type { SeriesStyle } from './style';

export interface Segments {
  /** The value end of each point; null for a blank that draws nothing. */
  top: (number | null)[];
  /** The base of each point's segment. */
  base: number[];
  /** Blank points (kept for lines, which break at them). */
  blank: boolean[];
}

export interface StackResult {
  segments: Segments[];
  /** The data range per axis: primary ("val") and secondary ("secondVal"). */
  range: { val: { min?: number; max?: number; percent: boolean; anyNeg: boolean; anyPos: boolean }; secondVal: { min?: number; max?: number; percent: boolean; anyNeg: boolean; anyPos: boolean } };
}

/** The key of a stacking group: family, direction and grouping. */
export function groupKey(s: SeriesStyle): string {
  return `${s.family}|${s.horizontal ? 'bar' : 'column'}|${s.grouping}|${s.secondary ? 2 : 1}`;
}

export function isStacked(s: SeriesStyle): boolean {
  return s.grouping === 'stacked' || s.grouping === 'percentStacked';
}

/** The segments of every series over `count` categories. */
export function stackSeries(styles: SeriesStyle[], count: number, blanksAsZero: boolean, valueOf: (s: SeriesStyle, i: number) => number | null): StackResult {
  const range: StackResult['range'] = {
    val: { percent: false, anyNeg: false, anyPos: false },
    secondVal: { percent: false, anyNeg: false, anyPos: false },
  };
  const anyPrimary = styles.some((s) => !s.secondary);
  const axisOf = (s: SeriesStyle): 'val' | 'secondVal' => (s.secondary && anyPrimary ? 'secondVal' : 'val');
  const include = (axis: 'val' | 'secondVal', v: number): void => {
    const r = range[axis];
    if (!Number.isFinite(v)) return;
    if (r.min === undefined || v < r.min) r.min = v;
    if (r.max === undefined || v > r.max) r.max = v;
  };
  const segments: Segments[] = styles.map(() => ({ top: [], base: [], blank: [] }));
  const groups = new Map<string, number[]>();
  styles.forEach((s, k) => {
    const key = groupKey(s);
    const g = groups.get(key);
    if (g) g.push(k);
    else groups.set(key, [k]);
  });
  const value = (s: SeriesStyle, i: number): number | null => {
    const v = valueOf(s, i);
    if (v === null || !Number.isFinite(v)) return blanksAsZero ? 0 : null;
    return v;
  };
  for (const members of groups.values()) {
    const first = styles[members[0]];
    const axis = axisOf(first);
    const stacked = isStacked(first);
    const percent = first.grouping === 'percentStacked';
    const bars = first.family === 'bar';
    if (percent) range[axis].percent = true;
    for (const k of members) {
      const seg = segments[k];
      seg.top = new Array(count).fill(null);
      seg.base = new Array(count).fill(0);
      seg.blank = new Array(count).fill(false);
    }
    if (!stacked) {
      for (const k of members) {
        const s = styles[k];
        const seg = segments[k];
        for (let i = 0; i < count; i += 1) {
          const v = value(s, i);
          if (v === null) {
            seg.blank[i] = true;
            continue;
          }
          seg.top[i] = v;
          include(axis, v);
        }
      }
      continue;
    }
    for (let i = 0; i < count; i += 1) {
      let scale = 1;
      if (percent) {
        let sum = 0;
        for (const k of members) sum += Math.abs(value(styles[k], i) ?? 0);
        scale = sum === 0 ? 0 : 1 / sum;
      }
      let pos = 0;
      let neg = 0;
      let run = 0;
      for (const k of members) {
        const seg = segments[k];
        const raw = value(styles[k], i);
        if (raw === null) {
          seg.blank[i] = true;
          if (!bars) {
            seg.base[i] = run;
            seg.top[i] = run;
          }
          continue;
        }
        const v = raw * scale;
        if (bars) {
          if (v >= 0) {
            seg.base[i] = pos;
            pos += v;
            seg.top[i] = pos;
          } else {
            seg.base[i] = neg;
            neg += v;
            seg.top[i] = neg;
          }
        } else {
          seg.base[i] = run;
          run += v;
          seg.top[i] = run;
          include(axis, run);
          if (run < 0) range[axis].anyNeg = true;
          if (run > 0) range[axis].anyPos = true;
        }
      }
      if (bars) {
        include(axis, pos);
        include(axis, neg);
        if (neg < 0) range[axis].anyNeg = true;
        if (pos > 0) range[axis].anyPos = true;
      }
    }
  }
  return { segments, range };
}
