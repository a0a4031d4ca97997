// Pagination of one print table: the scale, then each axis split greedily
// into bands (manual breaks start a band; a row or column never is cut; a
// repeated title band takes its share of every page that repeats it), and
// pages as every (column band, row band) pair, down then over. Bands are
// kept, pages are made one at a time, so a million rows paginate without a
// million-row page list.

import type { PrintOptions } from './options';

export type Band = [number, number];

export interface PaginateInput {
  /** widths of the table's columns and heights of its rows, in px (hidden ones left out) */
  colWidths: ArrayLike<number>;
  rowHeights: ArrayLike<number>;
  options: Pick<PrintOptions, 'scale' | 'percent' | 'headings' | 'repeatRows'>;
  printable: { width: number; height: number };
  /** manual breaks as table indices: a band starts there */
  breaks?: { rows?: number[]; cols?: number[] };
  /** title bands of the part as half-open table index ranges */
  titles?: { rows?: Band; cols?: Band };
}

export interface PageSlice {
  rows: Band;
  cols: Band;
  /** leading table rows repeated at the top (title rows that start at row 0) */
  repeat: number;
  titleRows?: Band;
  titleCols?: Band;
}

export interface Pagination {
  scale: number;
  headingWidth: number;
  headingHeight: number;
  colBands: Band[];
  rowBands: Band[];
  titleRows?: Band;
  titleCols?: Band;
  /** which bands repeat their axis' titles */
  colRepeats: boolean[];
  rowRepeats: boolean[];
  pageCount: number;
}

export const HEADING_COL_PX = 40;
export const HEADING_ROW_PX = 20;

function total(sizes: ArrayLike<number>, from = 0, to = sizes.length): number {
  let t = 0;
  for (let i = from; i < to; i++) t += sizes[i];
  return t;
}

/** The print scale: the mode's ratio of the printable area to the content (+2 px), clamped to 0.1..4. */
export function printScale(mode: PrintOptions['scale'], percent: number, printable: { width: number; height: number }, content: { width: number; height: number }): number {
  const rw = content.width > 0 ? printable.width / (content.width + 2) : 1;
  const rh = content.height > 0 ? printable.height / (content.height + 2) : 1;
  let s: number;
  switch (mode) {
    case 'custom':
      s = percent / 100;
      break;
    case 'fitSheet':
      s = Math.min(1, rw, rh);
      break;
    case 'fitColumns':
      s = Math.min(1, rw);
      break;
    case 'fitRows':
      s = Math.min(1, rh);
      break;
    default:
      s = 1;
  }
  if (!Number.isFinite(s)) s = 1;
  return Math.min(4, Math.max(0.1, s));
}

function clampBand(b: Band | undefined, n: number): Band | undefined {
  if (!b) return undefined;
  const s = Math.max(0, Math.min(b[0], n));
  const e = Math.max(s, Math.min(b[1], n));
  return e > s ? [s, e] : undefined;
}

/** Greedy split of one axis; `repeats` tells for each band whether it carries the title band. */
export function splitAxis(sizes: ArrayLike<number>, usable: number, breaks: ReadonlySet<number>, title: Band | undefined): { bands: Band[]; repeats: boolean[] } {
  const n = sizes.length;
  if (n === 0) return { bands: [[0, 0]], repeats: [false] };
  const titleSize = title ? total(sizes, title[0], title[1]) : 0;
  const repeatsAt = (first: number) => !!title && first >= title[1] && titleSize < usable;
  const bands: Band[] = [];
  const repeats: boolean[] = [];
  let first = 0;
  let run = 0;
  let limit = usable - (repeatsAt(0) ? titleSize : 0);
  for (let i = 0; i < n; i++) {
    if (i > first && (breaks.has(i) || run + sizes[i] > limit + 0.01)) {
      bands.push([first, i]);
      repeats.push(repeatsAt(first));
      first = i;
      run = 0;
      limit = usable - (repeatsAt(i) ? titleSize : 0);
    }
    run += sizes[i];
  }
  bands.push([first, n]);
  repeats.push(repeatsAt(first));
  return { bands, repeats };
}

export function paginate(inp: PaginateInput): Pagination {
  const { options: o } = inp;
  const headingWidth = o.headings ? HEADING_COL_PX : 0;
  const headingHeight = o.headings ? HEADING_ROW_PX : 0;
  const content = { width: total(inp.colWidths) + headingWidth, height: total(inp.rowHeights) + headingHeight };
  const scale = printScale(o.scale, o.percent, inp.printable, content);
  const usableW = inp.printable.width / scale - headingWidth - 2;
  const usableH = inp.printable.height / scale - headingHeight - 2;
  const nRows = inp.rowHeights.length;
  const nCols = inp.colWidths.length;
  const titleRows = clampBand(o.repeatRows > 0 ? [0, o.repeatRows] : inp.titles?.rows, nRows);
  const titleCols = clampBand(inp.titles?.cols, nCols);
  const rowBreaks = new Set((inp.breaks?.rows ?? []).filter((i) => i > 0 && i < nRows));
  const colBreaks = new Set((inp.breaks?.cols ?? []).filter((i) => i > 0 && i < nCols));
  const rows = splitAxis(inp.rowHeights, usableH, rowBreaks, titleRows);
  const cols = splitAxis(inp.colWidths, usableW, colBreaks, titleCols);
  return {
    scale,
    headingWidth,
    headingHeight,
    colBands: cols.bands,
    rowBands: rows.bands,
    titleRows,
    titleCols,
    colRepeats: cols.repeats,
    rowRepeats: rows.repeats,
    pageCount: cols.bands.length * rows.bands.length,
  };
}

/** Page `index` (0-based) of a pagination: all row bands of the first column band, then of the next. */
export function pageSlice(p: Pagination, index: number): PageSlice {
  const nr = p.rowBands.length;
  const ci = Math.floor(index / nr);
  const ri = index % nr;
  const slice: PageSlice = { rows: p.rowBands[ri], cols: p.colBands[ci], repeat: 0 };
  if (p.rowRepeats[ri] && p.titleRows) {
    slice.titleRows = p.titleRows;
    if (p.titleRows[0] === 0) slice.repeat = p.titleRows[1];
  }
  if (p.colRepeats[ci] && p.titleCols) slice.titleCols = p.titleCols;
  return slice;
}
