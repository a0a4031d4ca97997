// Sizes of one axis of a sheet: a default size plus the indexes that have a
// size of their own (hidden ones are 0). Offsets come from prefix sums over
// the overrides and binary search, so the cost follows the overrides, never
// the axis length.

export const MAX_ROWS = 1048576;
export const MAX_COLS = 16384;

export function colWidthPx(chars: number): number {
  return Math.round(chars * 7 + 5);
}
export function pxToColChars(px: number): number {
  return Math.max(0, Math.round(((px - 5) / 7) * 100) / 100);
}
export function rowHeightPx(points: number): number {
  return Math.round((points * 96) / 72);
}
export function pxToRowPoints(px: number): number {
  return Math.max(0, Math.round(((px * 72) / 96) * 100) / 100);
}

export class AxisGeometry {
  /** Spans of indexes with one size of their own, [first[k], last[k]], in
   * order and apart; a run of hidden indexes is one span of size 0. */
  private readonly first: number[] = [];
  private readonly last: number[] = [];
  private readonly sz: number[] = [];
  /** pre[k]: the sum of (size - default) over the indexes of the spans before k. */
  private readonly pre: number[];

  /** `overrides` are single indexes with their size (the last one of an
   * index wins); `hiddenRuns` are [first, last] runs of hidden indexes, which
   * win over the single overrides inside them. */
  constructor(
    readonly defaultSize: number,
    readonly count: number,
    overrides: Iterable<[number, number]> = [],
    hiddenRuns: Iterable<[number, number]> = [],
  ) {
    const runs = [...hiddenRuns]
      .map(([a, b]): [number, number] => [Math.max(0, a), Math.min(count - 1, b)])
      .filter(([a, b]) => a <= b)
      .sort((x, y) => x[0] - y[0]);
    const merged: [number, number][] = [];
    for (const [a, b] of runs) {
      const top = merged[merged.length - 1];
      if (top && a <= top[1] + 1) top[1] = Math.max(top[1], b);
      else merged.push([a, b]);
    }
    const inRun = (i: number): boolean => {
      let lo = 0;
      let hi = merged.length - 1;
      while (lo <= hi) {
        const mid = (lo + hi) >> 1;
        if (merged[mid][1] < i) lo = mid + 1;
        else if (merged[mid][0] > i) hi = mid - 1;
        else return true;
      }
      return false;
    };
    const list = [...overrides].filter(([i]) => i >= 0 && i < count && !inRun(i)).sort((a, b) => a[0] - b[0]);
    const singles: [number, number][] = [];
    for (const [i, s] of list) {
      const size = Math.max(0, s);
      const top = singles[singles.length - 1];
      if (top && top[0] === i) top[1] = size;
      else singles.push([i, size]);
    }
    // Both lists in index order, one span each; an override that ends at
    // the default size is none, and touching hidden spans join.
    const push = (a: number, b: number, size: number): void => {
      if (size === defaultSize) return;
      const n = this.first.length;
      if (n && size === 0 && this.sz[n - 1] === 0 && this.last[n - 1] + 1 === a) this.last[n - 1] = b;
      else {
        this.first.push(a);
        this.last.push(b);
        this.sz.push(size);
      }
    };
    let m = 0;
    for (const [i, size] of singles) {
      while (m < merged.length && merged[m][0] < i) push(merged[m][0], merged[m][1], 0), m++;
      push(i, i, size);
    }
    for (; m < merged.length; m++) push(merged[m][0], merged[m][1], 0);
    const n = this.first.length;
    this.pre = new Array(n + 1);
    this.pre[0] = 0;
    for (let k = 0; k < n; k++) this.pre[k + 1] = this.pre[k] + (this.last[k] - this.first[k] + 1) * (this.sz[k] - defaultSize);
  }

  /** Number of spans that end before index i; the span at that place holds i when it starts at or before i. */
  private before(i: number): number {
    let lo = 0;
    let hi = this.last.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.last[mid] < i) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  /** The span holding i, or -1. */
  private spanOf(i: number): number {
    const k = this.before(i);
    return k < this.first.length && this.first[k] <= i ? k : -1;
  }

  /** The run of hidden indexes holding i, or null when i is shown. With a
   * default size of 0 every index between two spans is hidden. */
  private hiddenRun(i: number): [number, number] | null {
    const k = this.before(i);
    if (k < this.first.length && this.first[k] <= i) return this.sz[k] === 0 ? [this.first[k], this.last[k]] : null;
    if (this.defaultSize > 0) return null;
    return [k > 0 ? this.last[k - 1] + 1 : 0, k < this.first.length ? this.first[k] - 1 : this.count - 1];
  }

  size(i: number): number {
    const k = this.spanOf(i);
    return k >= 0 ? this.sz[k] : this.defaultSize;
  }

  hidden(i: number): boolean {
    return this.size(i) === 0;
  }

  /** Pixel start of index i (i may equal count: the total length). */
  offset(i: number): number {
    const c = Math.max(0, Math.min(i, this.count));
    const k = this.before(c);
    const inside = k < this.first.length && this.first[k] <= c ? (c - this.first[k]) * (this.sz[k] - this.defaultSize) : 0;
    return c * this.defaultSize + this.pre[k] + inside;
  }

  get total(): number {
    return this.offset(this.count);
  }

  /** The index whose span holds pixel px (clamped to the axis). Zero-size
   * indexes are never answered. */
  indexAt(px: number): number {
    if (px <= 0) return this.firstVisible(0);
    if (px >= this.total) return this.lastVisible(this.count - 1);
    // Last span k whose start is <= px.
    let lo = 0;
    let hi = this.first.length - 1;
    let k = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const start = this.first[mid] * this.defaultSize + this.pre[mid];
      if (start <= px) {
        k = mid;
        lo = mid + 1;
      } else hi = mid - 1;
    }
    let base = 0;
    let baseOffset = 0;
    if (k >= 0) {
      const start = this.first[k] * this.defaultSize + this.pre[k];
      const length = (this.last[k] - this.first[k] + 1) * this.sz[k];
      if (px < start + length) return this.first[k] + Math.floor((px - start) / this.sz[k]);
      base = this.last[k] + 1;
      baseOffset = start + length;
    }
    const i = base + Math.floor((px - baseOffset) / this.defaultSize);
    return Math.min(i, this.count - 1);
  }

  /** The first index from `from` on that is shown; the last index when none is. */
  firstVisible(from: number): number {
    const i = Math.max(0, from);
    if (i >= this.count - 1) return i;
    const run = this.hiddenRun(i);
    return run ? Math.min(run[1] + 1, this.count - 1) : i;
  }

  /** The last index up to `from` that is shown; 0 when none is. */
  lastVisible(from: number): number {
    const i = Math.min(this.count - 1, from);
    if (i <= 0) return i;
    const run = this.hiddenRun(i);
    return run ? Math.max(run[0] - 1, 0) : i;
  }

  /** Next index after i (dir 1) or before it (dir -1) that is not hidden; i itself when none. */
  step(i: number, dir: 1 | -1): number {
    let j = i + dir;
    if (j < 0 || j >= this.count) return i;
    const run = this.hiddenRun(j);
    if (run) j = dir > 0 ? run[1] + 1 : run[0] - 1;
    return j >= 0 && j < this.count ? j : i;
  }

  /** The first shown index after i, or count when there is none: the walk
   * over the shown indexes of a range, whatever the hidden runs inside it. */
  nextShown(i: number): number {
    const j = this.step(i, 1);
    return j === i ? this.count : j;
  }
}
