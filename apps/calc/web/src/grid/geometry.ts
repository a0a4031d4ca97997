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
  private readonly idx: number[];
  private readonly sz: number[];
  /** pre[k]: the sum of (size - default) over the overrides before k. */
  private readonly pre: number[];
  /** For a hidden override k: the first and last index of the run of
   * consecutive hidden indexes it belongs to, so walks jump a run at once. */
  private readonly runFirst: number[];
  private readonly runLast: number[];

  constructor(
    readonly defaultSize: number,
    readonly count: number,
    overrides: Iterable<[number, number]> = [],
  ) {
    const list = [...overrides].filter(([i]) => i >= 0 && i < count).sort((a, b) => a[0] - b[0]);
    this.idx = [];
    this.sz = [];
    // The last override of an index wins; one that ends at the default size
    // is no override.
    for (const [i, s] of list) {
      const size = Math.max(0, s);
      if (this.idx.length && this.idx[this.idx.length - 1] === i) this.sz[this.sz.length - 1] = size;
      else {
        this.idx.push(i);
        this.sz.push(size);
      }
    }
    let kept = 0;
    for (let k = 0; k < this.idx.length; k++) {
      if (this.sz[k] === defaultSize) continue;
      this.idx[kept] = this.idx[k];
      this.sz[kept++] = this.sz[k];
    }
    this.idx.length = kept;
    this.sz.length = kept;
    this.pre = new Array(this.idx.length + 1);
    this.pre[0] = 0;
    for (let k = 0; k < this.idx.length; k++) this.pre[k + 1] = this.pre[k] + this.sz[k] - defaultSize;
    const n = this.idx.length;
    this.runFirst = new Array(n);
    this.runLast = new Array(n);
    for (let k = 0; k < n; k++) {
      const joins = k > 0 && this.sz[k - 1] === 0 && this.idx[k - 1] === this.idx[k] - 1;
      this.runFirst[k] = this.sz[k] === 0 && joins ? this.runFirst[k - 1] : this.idx[k];
    }
    for (let k = n - 1; k >= 0; k--) {
      const joins = k < n - 1 && this.sz[k + 1] === 0 && this.idx[k + 1] === this.idx[k] + 1;
      this.runLast[k] = this.sz[k] === 0 && joins ? this.runLast[k + 1] : this.idx[k];
    }
  }

  /** The run of hidden indexes holding i, or null when i is shown. With a
   * default size of 0 every index between two overrides is hidden. */
  private hiddenRun(i: number): [number, number] | null {
    const k = this.before(i);
    if (k < this.idx.length && this.idx[k] === i) return this.sz[k] === 0 ? [this.runFirst[k], this.runLast[k]] : null;
    if (this.defaultSize > 0) return null;
    return [k > 0 ? this.idx[k - 1] + 1 : 0, k < this.idx.length ? this.idx[k] - 1 : this.count - 1];
  }

  /** Number of overrides strictly before index i. */
  private before(i: number): number {
    let lo = 0;
    let hi = this.idx.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.idx[mid] < i) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  size(i: number): number {
    const k = this.before(i);
    return k < this.idx.length && this.idx[k] === i ? this.sz[k] : this.defaultSize;
  }

  hidden(i: number): boolean {
    return this.size(i) === 0;
  }

  /** Pixel start of index i (i may equal count: the total length). */
  offset(i: number): number {
    const c = Math.max(0, Math.min(i, this.count));
    return c * this.defaultSize + this.pre[this.before(c)];
  }

  get total(): number {
    return this.offset(this.count);
  }

  /** The index whose span holds pixel px (clamped to the axis). Zero-size
   * indexes are never answered. */
  indexAt(px: number): number {
    if (px <= 0) return this.firstVisible(0);
    if (px >= this.total) return this.lastVisible(this.count - 1);
    // Largest override k whose start is <= px.
    let lo = 0;
    let hi = this.idx.length - 1;
    let k = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const start = this.idx[mid] * this.defaultSize + this.pre[mid];
      if (start <= px) {
        k = mid;
        lo = mid + 1;
      } else hi = mid - 1;
    }
    let base = 0;
    let baseOffset = 0;
    if (k >= 0) {
      const start = this.idx[k] * this.defaultSize + this.pre[k];
      if (px < start + this.sz[k]) return this.idx[k];
      base = this.idx[k] + 1;
      baseOffset = start + this.sz[k];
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
