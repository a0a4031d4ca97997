// The page's read-only copy of one sheet: the cells, row and column views the
// grid has asked for, loaded in blocks of 64 rows by 32 columns.

import type { CellView, ColView, Rect, RowView, SheetFormat } from '../protocol/types';

export const BLOCK_ROWS = 64;
export const BLOCK_COLS = 32;
export const LAST_ROW = 1048575;
export const LAST_COL = 16383;

export function cellKey(row: number, col: number): number {
  return row * 16384 + col;
}

export function blockKey(blockRow: number, blockCol: number): string {
  return `${blockRow}:${blockCol}`;
}

/** The block's rectangle, clamped to the sheet. */
export function blockRect(blockRow: number, blockCol: number): Rect {
  return {
    r0: blockRow * BLOCK_ROWS,
    c0: blockCol * BLOCK_COLS,
    r1: Math.min(blockRow * BLOCK_ROWS + BLOCK_ROWS - 1, LAST_ROW),
    c1: Math.min(blockCol * BLOCK_COLS + BLOCK_COLS - 1, LAST_COL),
  };
}

export function cellIsEmpty(v: CellView): boolean {
  return !v.input && !v.display && !v.style && !v.note && !v.comment && !v.link && !v.pivot;
}

/** Whether a cell counts toward the used extent: it holds an input or a spilled value. */
export function cellHasContent(v: CellView): boolean {
  return !!v.input || !!v.spilled;
}

export function colIsEmpty(v: ColView): boolean {
  return v.width == null && v.style == null && !v.hidden && !v.outlineLevel && !v.collapsed;
}

export function rowIsEmpty(v: RowView): boolean {
  return v.height == null && v.style == null && !v.hidden && !v.outlineLevel && !v.collapsed && !v.filtered;
}

export function rectsOverlap(a: Rect, b: Rect): boolean {
  return a.r0 <= b.r1 && b.r0 <= a.r1 && a.c0 <= b.c1 && b.c0 <= a.c1;
}

export function inRect(r: Rect, row: number, col: number): boolean {
  return row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;
}

/** The runs with the lines a..b taken out (a run across them is split). */
export function cutRuns(runs: [number, number][], a: number, b: number): [number, number][] {
  if (!runs.some(([x, y]) => x <= b && y >= a)) return runs;
  const out: [number, number][] = [];
  for (const [x, y] of runs) {
    if (y < a || x > b) out.push([x, y]);
    else {
      if (x < a) out.push([x, a - 1]);
      if (y > b) out.push([b + 1, y]);
    }
  }
  return out;
}

export class SheetCache {
  cells = new Map<number, Map<number, CellView>>();
  cols = new Map<number, ColView>();
  rows = new Map<number, RowView>();
  format: SheetFormat = { defaultColWidth: 8.43, defaultRowHeight: 15 };
  merges: Rect[] = [];
  loaded = new Set<string>();
  spills = new Map<number, CellView>();
  cf = new Map<number, unknown>();
  validations: { ranges: Rect[]; [key: string]: unknown }[] = [];
  /** Whether `validations` holds the sheet's list as the document last gave it. */
  validationsKnown = false;
  validationsLoad: Promise<void> | null = null;
  /** Runs of hidden (or filtered) rows and of hidden columns, [first, last],
   * in order and apart: what snapshots report of whole runs, also past the
   * blocks loaded, kept current by the row and column views that follow. */
  hiddenRows: [number, number][] = [];
  hiddenCols: [number, number][] = [];

  // The last row and column of the stored cells with content, kept as cells
  // come and go: the grid asks for it on every frame, and a walk over all the
  // cells would grow with every block scrolling has loaded. Losing a cell on
  // that edge leaves the edge to one walk when it is next asked.
  private edge = { lastRow: -1, lastCol: -1 };
  private edgeStale = false;

  cell(row: number, col: number): CellView | undefined {
    return this.cells.get(row)?.get(col);
  }

  /** The last row and column holding a cell with content (-1 for none). */
  contentExtent(): { lastRow: number; lastCol: number } {
    if (this.edgeStale) {
      let lastRow = -1;
      let lastCol = -1;
      for (const cv of this.allCells()) {
        if (!cellHasContent(cv)) continue;
        if (cv.row > lastRow) lastRow = cv.row;
        if (cv.col > lastCol) lastCol = cv.col;
      }
      this.edge = { lastRow, lastCol };
      this.edgeStale = false;
    }
    return { ...this.edge };
  }

  /** Stores a cell view, or removes the cell when the view carries nothing. */
  putCell(v: CellView): void {
    const key = cellKey(v.row, v.col);
    if (cellIsEmpty(v)) {
      this.removeCell(v.row, v.col);
      return;
    }
    let row = this.cells.get(v.row);
    if (!row) {
      row = new Map();
      this.cells.set(v.row, row);
    }
    if (cellHasContent(v)) {
      if (v.row > this.edge.lastRow) this.edge.lastRow = v.row;
      if (v.col > this.edge.lastCol) this.edge.lastCol = v.col;
    } else this.lose(row.get(v.col));
    row.set(v.col, v);
    if (v.spill) this.spills.set(key, v);
    else this.spills.delete(key);
  }

  removeCell(r: number, c: number): void {
    const row = this.cells.get(r);
    if (row) {
      this.lose(row.get(c));
      row.delete(c);
      if (row.size === 0) this.cells.delete(r);
    }
    this.spills.delete(cellKey(r, c));
  }

  /** A cell that no longer counts: the edge is found again if it lay on it. */
  private lose(v: CellView | undefined): void {
    if (v && cellHasContent(v) && (v.row === this.edge.lastRow || v.col === this.edge.lastCol)) this.edgeStale = true;
  }

  putCol(v: ColView): void {
    if (!v.hidden && this.inHiddenRun('cols', v.col)) this.hiddenCols = cutRuns(this.hiddenCols, v.col, v.col);
    if (colIsEmpty(v)) this.cols.delete(v.col);
    else this.cols.set(v.col, v);
  }

  putRow(v: RowView): void {
    if (!v.hidden && !v.filtered && this.inHiddenRun('rows', v.row)) this.hiddenRows = cutRuns(this.hiddenRows, v.row, v.row);
    if (rowIsEmpty(v)) this.rows.delete(v.row);
    else this.rows.set(v.row, v);
  }

  /** Takes a snapshot's whole hidden runs for the lines first..last: they
   * replace what was known of that stretch and of the runs themselves. */
  putHiddenRuns(axis: 'rows' | 'cols', first: number, last: number, runs: [number, number][]): void {
    let lo = first;
    let hi = last;
    for (const [a, b] of runs) {
      lo = Math.min(lo, a);
      hi = Math.max(hi, b);
    }
    let kept = cutRuns(axis === 'rows' ? this.hiddenRows : this.hiddenCols, lo, hi);
    for (const [a, b] of runs) if (a <= b) kept.push([a, b]);
    kept = kept.sort((x, y) => x[0] - y[0]);
    if (axis === 'rows') this.hiddenRows = kept;
    else this.hiddenCols = kept;
  }

  /** The known hidden run holding line i, or null. */
  hiddenRunAt(axis: 'rows' | 'cols', i: number): [number, number] | null {
    const runs = axis === 'rows' ? this.hiddenRows : this.hiddenCols;
    let lo = 0;
    let hi = runs.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (runs[mid][1] < i) lo = mid + 1;
      else if (runs[mid][0] > i) hi = mid - 1;
      else return runs[mid];
    }
    return null;
  }

  /** Whether line i lies in a known hidden run. */
  inHiddenRun(axis: 'rows' | 'cols', i: number): boolean {
    return this.hiddenRunAt(axis, i) !== null;
  }

  /** Removes every cell (and spill entry) inside the rectangle, walking
   * whichever is shorter: the rectangle's rows or the stored rows (a block
   * arriving after thousands of others walks its own 64 rows). */
  clearRect(r: Rect): void {
    const clearRow = (row: number, cols: Map<number, CellView>) => {
      for (const col of [...cols.keys()]) if (col >= r.c0 && col <= r.c1) this.removeCell(row, col);
    };
    if (r.r1 - r.r0 + 1 < this.cells.size) {
      for (let row = r.r0; row <= r.r1; row++) {
        const cols = this.cells.get(row);
        if (cols) clearRow(row, cols);
      }
    } else for (const [row, cols] of this.cells) if (row >= r.r0 && row <= r.r1) clearRow(row, cols);
    // a spill entry always has its cell, which removeCell took with it
  }

  /** Drops the conditional-format results inside the rectangle, walking the
   * shorter of the rectangle's positions and the stored results. */
  clearCf(r: Rect): void {
    if ((r.r1 - r.r0 + 1) * (r.c1 - r.c0 + 1) < this.cf.size) {
      for (let row = r.r0; row <= r.r1; row++) for (let col = r.c0; col <= r.c1; col++) this.cf.delete(cellKey(row, col));
    } else for (const key of [...this.cf.keys()]) if (inRect(r, Math.floor(key / 16384), key % 16384)) this.cf.delete(key);
  }

  /** Every stored cell, row by row (unordered maps; callers sort when needed). */
  *allCells(): Iterable<CellView> {
    for (const row of this.cells.values()) yield* row.values();
  }
}
