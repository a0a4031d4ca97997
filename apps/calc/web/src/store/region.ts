// The ranges commands act on, read from the sheet's real cells: the current
// region around a cell and the used extent come from the document, since the
// page holds only the blocks it has shown. A command that widened a cell or
// clipped a selection over the page's blocks alone would act on, or propose,
// a range cut wherever the loaded rows end.

import type { Rect, SheetId } from '../protocol/types';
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

/** The last row of the run of filled cells going down a column from `row`
 * (a filled cell), read from the document's cells a slice at a time;
 * undefined when the document refused. */
export async function runEnd(store: StoreCore, sheet: SheetId, col: number, row: number): Promise<number | undefined> {
  const ext = await sheetExtent(store, sheet);
  if (!ext) return undefined;
  for (let r0 = row + 1; r0 <= ext.lastRow; r0 += RUN_SLICE) {
    const r1 = Math.min(ext.lastRow, r0 + RUN_SLICE - 1);
    // one cell would stand for the whole sheet: the query covers two rows at least
    const q0 = r1 > r0 || r0 < LAST_ROW ? r0 : r0 - 1;
    const q1 = Math.max(r1, q0 + 1);
    const blanks = await store.guard(() => store.api.goToSpecial(sheet, { r0: q0, c0: col, r1: q1, c1: col }, q0, col, 'blanks', undefined, false));
    if (blanks === undefined) return undefined;
    let first = Infinity;
    for (const b of blanks) if (b.r1 >= r0 && b.r0 <= r1) first = Math.min(first, Math.max(b.r0, r0));
    if (first !== Infinity) return first - 1;
  }
  return Math.max(row, ext.lastRow);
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
