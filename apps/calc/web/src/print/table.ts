// One unit of printing (a sheet, or one range of its print area) laid out as
// a table: the shown rows and columns with their sizes, the title bands and
// manual breaks as table indices. Cells stay in the sheet's source and are
// read when a page is drawn, so a long sheet costs its rows, never a copy of
// its cells.

import type { CellStyle, CellView, Rect } from '../protocol/types';
import type { CfResult } from '../grid/paint';
import type { Band } from './paginate';

/** What a part reads of its sheet. */
export interface SheetSource {
  name: string;
  /** px; 0 for a hidden column or row */
  colWidth(col: number): number;
  rowHeight(row: number): number;
  cell(row: number, col: number): CellView | undefined;
  style(row: number, col: number): CellStyle;
  /** the conditional-format result the back end gave the cell, if any */
  cf?(row: number, col: number): CfResult | undefined;
  merges: readonly Rect[];
  /** manual breaks as sheet row and column numbers: a page starts there */
  breaks: { rows: readonly number[]; cols: readonly number[] };
  /** last row and column holding something; −1 when the sheet is empty */
  used: { lastRow: number; lastCol: number };
}

export interface PrintPart {
  sheetName: string;
  source: SheetSource;
  /** sheet row and column of each table index, and their sizes */
  rows: Int32Array;
  rowHeights: Float64Array;
  cols: Int32Array;
  colWidths: Float64Array;
  breaks: { rows: number[]; cols: number[] };
  titles: { rows?: Band; cols?: Band };
  /** the charts of the printed range, drawn over its cells */
  charts?: PrintChart[];
  /** a chart sheet: one page holding its chart, fitted to the printable area */
  chartPage?: { w: number; h: number; svg: string };
}

/** A chart on a printed part: the sheet cell of its top-left corner, px into that cell, its size and its picture (the renderer's SVG text). */
export interface PrintChart {
  row: number;
  col: number;
  dx: number;
  dy: number;
  w: number;
  h: number;
  svg: string;
}

/** The first table index whose sheet line is at least `n` (binary search). */
export function lowerIndex(lines: Int32Array, n: number): number {
  let lo = 0;
  let hi = lines.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (lines[mid] < n) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The shown lines of `from..to` (inclusive) with their sizes, after `lead` lines. */
function shownLines(lead: [number, number] | null, from: number, to: number, size: (i: number) => number): { lines: Int32Array; sizes: Float64Array; leadCount: number } {
  const lines: number[] = [];
  const sizes: number[] = [];
  if (lead)
    for (let i = lead[0]; i <= lead[1]; i++) {
      const s = size(i);
      if (s > 0) {
        lines.push(i);
        sizes.push(s);
      }
    }
  const leadCount = lines.length;
  for (let i = from; i <= to; i++) {
    const s = size(i);
    if (s > 0) {
      lines.push(i);
      sizes.push(s);
    }
  }
  return { lines: Int32Array.from(lines), sizes: Float64Array.from(sizes), leadCount };
}

function bandIndices(lines: Int32Array, band: Band | undefined): Band | undefined {
  if (!band || band[1] <= band[0]) return undefined;
  const s = lowerIndex(lines, band[0]);
  const e = lowerIndex(lines, band[1]);
  return e > s ? [s, e] : undefined;
}

function breakIndices(lines: Int32Array, breaks: readonly number[]): number[] {
  const out = new Set<number>();
  for (const n of breaks) {
    const i = lowerIndex(lines, n);
    if (i > 0 && i < lines.length) out.add(i);
  }
  return [...out].sort((a, b) => a - b);
}

/**
 * Lays out the whole sheet (no `area`) from A1 to its used corner, or one
 * print-area range. An area reaching past the used cells prints what exists;
 * title rows and columns are kept only where they lie before the area.
 * Null when there is nothing to print.
 */
export function layoutPart(src: SheetSource, area: Rect | null, titles: { rows?: Band; cols?: Band }): PrintPart | null {
  const { lastRow, lastCol } = src.used;
  if (lastRow < 0 || lastCol < 0) return null;
  let r: Rect;
  let leadRows: [number, number] | null = null;
  let leadCols: [number, number] | null = null;
  let tr = titles.rows;
  let tc = titles.cols;
  if (area) {
    r = { r0: area.r0, c0: area.c0, r1: Math.min(area.r1, lastRow), c1: Math.min(area.c1, lastCol) };
    if (r.r1 < r.r0 || r.c1 < r.c0) return null;
    if (tr && tr[0] < r.r0 && tr[1] > tr[0]) leadRows = [tr[0], Math.min(tr[1], r.r0) - 1];
    else tr = undefined;
    if (tc && tc[0] < r.c0 && tc[1] > tc[0]) leadCols = [tc[0], Math.min(tc[1], r.c0) - 1];
    else tc = undefined;
  } else {
    r = { r0: 0, c0: 0, r1: lastRow, c1: lastCol };
  }
  const rows = shownLines(leadRows, r.r0, r.r1, (i) => src.rowHeight(i));
  const cols = shownLines(leadCols, r.c0, r.c1, (i) => src.colWidth(i));
  if (rows.lines.length === 0 || cols.lines.length === 0) return null;
  return {
    sheetName: src.name,
    source: src,
    rows: rows.lines,
    rowHeights: rows.sizes,
    cols: cols.lines,
    colWidths: cols.sizes,
    breaks: { rows: breakIndices(rows.lines, src.breaks.rows), cols: breakIndices(cols.lines, src.breaks.cols) },
    titles: {
      rows: area ? (rows.leadCount > 0 ? [0, rows.leadCount] : undefined) : bandIndices(rows.lines, tr),
      cols: area ? (cols.leadCount > 0 ? [0, cols.leadCount] : undefined) : bandIndices(cols.lines, tc),
    },
  };
}
