// The ranges commands act on, read from the sheet's real cells: the current
// region around a cell and the used extent come from the document, since the
// page holds only the blocks it has shown. A command that widened a cell or
// clipped a selection over the page's blocks alone would act on, or propose,
// a range cut wherever the loaded rows end.

import type { Rect, SheetId } from '../protocol/types';
import type { CellPos } from './selection';
import { LAST_COL, LAST_ROW } from './sheetCache';
import type { StoreCore } from './core';

export interface Extent {
  lastRow: number;
  lastCol: number;
}

/** The cells a header guess reads: the range's first two rows, at most this many columns wide. */
const HEAD_COLS = 1024;

/** The used extent of the sheet's cells ({-1, -1} for an empty sheet); undefined when the document refused (the error shown). */
export async function sheetExtent(store: StoreCore, sheet: SheetId): Promise<Extent | undefined> {
  const last = await store.guard(() => store.api.usedRange(sheet));
  if (last === undefined) return undefined;
  return last ? { lastRow: last[0], lastCol: last[1] } : { lastRow: -1, lastCol: -1 };
}

/** The block of content around a cell, bounded by empty rows and columns (the
 * cell alone when nothing touches it); undefined when the document refused. */
export async function sheetRegion(store: StoreCore, sheet: SheetId, row: number, col: number): Promise<Rect | undefined> {
  const cell = { r0: row, c0: col, r1: row, c1: col };
  const areas = await store.guard(() => store.api.goToSpecial(sheet, cell, row, col, 'currentRegion', undefined, false));
  if (areas === undefined) return undefined;
  return areas[0] ?? cell;
}

/** A range clipped to the sheet's used extent, never smaller than its first cell. */
export function clipToExtent(r: Rect, ext: Extent): Rect {
  return { r0: r.r0, c0: r.c0, r1: Math.max(r.r0, Math.min(r.r1, ext.lastRow)), c1: Math.max(r.c0, Math.min(r.c1, ext.lastCol)) };
}

/** A range clipped to the sheet's used extent; undefined when the document refused. */
export async function usedPart(store: StoreCore, sheet: SheetId, r: Rect): Promise<Rect | undefined> {
  const ext = await sheetExtent(store, sheet);
  return ext && clipToExtent(r, ext);
}

/** The selection, or the current region of its cell when one cell is
 * selected, with the blocks of the range's first two rows loaded: what a
 * header guess or the column names of a dialog read. */
export async function selectionOrRegion(store: StoreCore): Promise<Rect | undefined> {
  const sheet = store.getState().activeSheet;
  const sel = store.selectionRect();
  const range = sel.r0 === sel.r1 && sel.c0 === sel.c1 ? await sheetRegion(store, sheet, sel.r0, sel.c0) : sel;
  if (range) await loadHead(store, sheet, range);
  return range;
}

/** Loads the blocks of a range's first two rows (and of its first cell), what a header guess reads. */
export function loadHead(store: StoreCore, sheet: SheetId, r: Rect): Promise<void> {
  return store.ensureRegion(sheet, r.r0, r.c0, Math.min(r.r1, r.r0 + 1), Math.min(r.c1, r.c0 + HEAD_COLS - 1, LAST_COL));
}

/** Rows one blank-cell query covers: fewer blank runs than the document
 * answers at once even when every other cell is blank. */
const RUN_SLICE = 8192;

const FILLED_TYPES = { numbers: true, text: true, logicals: true, errors: true };

/** The cells with content (constants and formulas) of a range of two cells
 * or more, as areas apart from each other; undefined when the document refused. */
export async function filledAreas(store: StoreCore, sheet: SheetId, r: Rect): Promise<Rect[] | undefined> {
  const ask = (kind: string) => store.guard(() => store.api.goToSpecial(sheet, r, r.r0, r.c0, kind, FILLED_TYPES, false));
  const [constants, formulas] = await Promise.all([ask('constants'), ask('formulas')]);
  return constants && formulas ? [...constants, ...formulas] : undefined;
}

/**
 * How many numbers and texts (constants and formula results) the rows r0..r1
 * of one column hold, counted by the document over every row; undefined when
 * it cannot say (a column of more alternating runs than it answers at once).
 */
export async function columnKinds(store: StoreCore, sheet: SheetId, col: number, r0: number, r1: number): Promise<{ numbers: number; texts: number } | undefined> {
  if (r1 < r0) return { numbers: 0, texts: 0 };
  // one cell would stand for the whole sheet: the query covers two at least
  const q = r1 > r0 ? { r0, c0: col, r1, c1: col } : r0 > 0 ? { r0: r0 - 1, c0: col, r1, c1: col } : { r0, c0: col, r1: r0 + 1, c1: col };
  const count = async (kind: string, types: object) => {
    const areas = await store.api.goToSpecial(sheet, q, q.r0, q.c0, kind, { numbers: false, text: false, logicals: false, errors: false, ...types }, false);
    let n = 0;
    for (const a of areas) if (a.c0 <= col && a.c1 >= col) n += Math.max(0, Math.min(a.r1, r1) - Math.max(a.r0, r0) + 1);
    return n;
  };
  try {
    const [nc, nf, tc, tf] = await Promise.all([count('constants', { numbers: true }), count('formulas', { numbers: true }), count('constants', { text: true }), count('formulas', { text: true })]);
    return { numbers: nc + nf, texts: tc + tf };
  } catch {
    return undefined;
  }
}

/**
 * The nearest index from `start` going `dir` as far as `bound` (inside the
 * used extent) along one line of cells (column `at` when `column`, else row
 * `at`) whose cell is blank (no content) or filled (any other: a constant, a
 * formula or a cell a formula's array spills into), read from the document's
 * blank cells a slice at a time; null when there is none, undefined when the
 * document refused.
 */
async function nearest(store: StoreCore, sheet: SheetId, column: boolean, at: number, start: number, bound: number, dir: 1 | -1, want: 'blank' | 'filled'): Promise<number | null | undefined> {
  const last = column ? LAST_ROW : LAST_COL;
  for (let s = start; dir > 0 ? s <= bound : s >= bound; s += dir * RUN_SLICE) {
    const e = dir > 0 ? Math.min(bound, s + RUN_SLICE - 1) : Math.max(bound, s - RUN_SLICE + 1);
    const lo = Math.min(s, e), hi = Math.max(s, e);
    // one cell would stand for the whole sheet: the query covers two at least
    const q0 = hi > lo || lo < last ? lo : lo - 1;
    const q1 = Math.max(hi, q0 + 1);
    const q = column ? { r0: q0, c0: at, r1: q1, c1: at } : { r0: at, c0: q0, r1: at, c1: q1 };
    const areas = await store.guard(() => store.api.goToSpecial(sheet, q, q.r0, q.c0, 'blanks', undefined, false));
    if (areas === undefined) return undefined;
    // The blank runs of the slice, in the walk's order.
    const runs = areas
      .map((r) => [Math.max(column ? r.r0 : r.c0, lo), Math.min(column ? r.r1 : r.c1, hi)])
      .filter(([a, b]) => a <= b)
      .sort((x, y) => (dir > 0 ? x[0] - y[0] : y[1] - x[1]));
    if (want === 'blank') {
      if (runs.length > 0) return dir > 0 ? runs[0][0] : runs[0][1];
      continue;
    }
    // Filled: the first index of the slice that no blank run covers.
    let i = dir > 0 ? lo : hi;
    for (const [a, b] of runs) {
      if (dir > 0 ? a > i : b < i) break;
      if (dir > 0 ? b >= i : a <= i) i = dir > 0 ? b + 1 : a - 1;
    }
    if (dir > 0 ? i <= hi : i >= lo) return i;
  }
  return null;
}

/** The last row of the run of filled cells going down a column from `row`
 * (a filled cell), read from the document's cells a slice at a time;
 * undefined when the document refused. */
export async function runEnd(store: StoreCore, sheet: SheetId, col: number, row: number): Promise<number | undefined> {
  const ext = await sheetExtent(store, sheet);
  if (!ext) return undefined;
  const blank = await nearest(store, sheet, true, col, row + 1, ext.lastRow, 1, 'blank');
  if (blank === undefined) return undefined;
  return blank === null ? Math.max(row, ext.lastRow) : blank - 1;
}

/**
 * Where Ctrl+Arrow from `from` lands (one of dr, dc is 1 or -1, the other 0),
 * read from the document's cells: to the end of the run of filled cells when
 * the cell and the next are filled, else to the next filled cell, else to the
 * sheet's edge. The page's own walk stops where its loaded rows end; this one
 * never does. Undefined when the document refused.
 */
export async function documentJump(store: StoreCore, sheet: SheetId, from: CellPos, dr: number, dc: number): Promise<CellPos | undefined> {
  const column = dr !== 0;
  const dir = (column ? dr : dc) > 0 ? 1 : -1;
  const i = column ? from.row : from.col;
  const at = column ? from.col : from.row;
  const last = column ? LAST_ROW : LAST_COL;
  const pos = (j: number): CellPos => (column ? { row: j, col: at } : { row: at, col: j });
  if ((dir > 0 && i >= last) || (dir < 0 && i <= 0)) return from;
  const ext = await sheetExtent(store, sheet);
  if (!ext) return undefined;
  // the line's cells past the extent, and every cell of a line outside it, are empty
  const end = (column ? ext.lastCol : ext.lastRow) < at ? -1 : column ? ext.lastRow : ext.lastCol;
  const filled = async (j: number): Promise<boolean | undefined> => {
    if (j > end) return false;
    const b = await nearest(store, sheet, column, at, j, j, 1, 'blank');
    return b === undefined ? undefined : b === null;
  };
  const [here, ahead] = await Promise.all([filled(i), filled(i + dir)]);
  if (here === undefined || ahead === undefined) return undefined;
  if (here && ahead) {
    const blank = await nearest(store, sheet, column, at, i + dir, dir > 0 ? end : 0, dir, 'blank');
    if (blank === undefined) return undefined;
    return pos(blank === null ? (dir > 0 ? end : 0) : blank - dir);
  }
  const start = dir > 0 ? i + 1 : Math.min(i - 1, end);
  const next = await nearest(store, sheet, column, at, start, dir > 0 ? end : 0, dir, 'filled');
  if (next === undefined) return undefined;
  return pos(next ?? (dir > 0 ? last : 0));
}

const NUMBERS_ONLY = { numbers: true, text: false, logicals: false, errors: false };

/** The first row (`across`: column) of the run of numbers, constants or
 * formula results, that ends at (row, col) going up (left), read from the
 * document's cells a slice at a time; undefined when the document refused. */
export async function numberRunStart(store: StoreCore, sheet: SheetId, row: number, col: number, across: boolean): Promise<number | undefined> {
  for (let hi = across ? col : row; ; ) {
    const lo = Math.max(0, hi - RUN_SLICE + 1);
    // one cell would stand for the whole sheet: the query covers two at least
    const q = across ? { r0: row, c0: lo, r1: row, c1: Math.max(hi, lo + 1) } : { r0: lo, c0: col, r1: Math.max(hi, lo + 1), c1: col };
    const ask = (kind: string) => store.guard(() => store.api.goToSpecial(sheet, q, q.r0, q.c0, kind, NUMBERS_ONLY, false));
    const [constants, formulas] = await Promise.all([ask('constants'), ask('formulas')]);
    if (!constants || !formulas) return undefined;
    const spans = [...constants, ...formulas].map((r) => (across ? [r.c0, Math.min(r.c1, hi)] : [r.r0, Math.min(r.r1, hi)])).sort((a, b) => b[1] - a[1]);
    let start = hi + 1;
    for (const [first, last] of spans) {
      if (last < start - 1) break;
      start = Math.min(start, first);
    }
    if (start > lo || lo === 0) return start;
    hi = lo - 1;
  }
}
