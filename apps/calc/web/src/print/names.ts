// The sheet-side print data the workbook keeps: the print area and print
// titles (built-in defined names of the sheet) read into ranges and bands.

import type { Rect, SheetId, WorkbookInfo } from '../protocol/types';
import { colIndex } from '../formula/tokenizer';
import type { Band } from './paginate';

const LAST_ROW = 1048575;
const LAST_COL = 16383;

interface NameRecord {
  name?: string;
  sheet?: SheetId | null;
  refersTo?: string;
  builtin?: string;
}

/** A piece without its sheet prefix ("'My sheet'!$A$1" → "$A$1"). */
export function stripSheet(piece: string): string {
  const bang = piece.lastIndexOf('!');
  return bang >= 0 ? piece.slice(bang + 1) : piece;
}

const CELL = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})$/;
const ROWS = /^\$?(\d{1,7}):\$?(\d{1,7})$/;
const COLS = /^\$?([A-Za-z]{1,3}):\$?([A-Za-z]{1,3})$/;

function cell(text: string): { row: number; col: number } | null {
  const m = CELL.exec(text);
  if (!m) return null;
  const row = Number(m[2]) - 1;
  const col = colIndex(m[1]);
  return row >= 0 && row <= LAST_ROW && col >= 0 && col <= LAST_COL ? { row, col } : null;
}

/** "A1", "$A$1:$C$9", "1:3" or "A:C" as a range; null when it is none of these. */
export function parseArea(text: string): Rect | null {
  const t = stripSheet(text.trim().replace(/^=/, '')).trim();
  let m = ROWS.exec(t);
  if (m) {
    const a = Number(m[1]) - 1;
    const b = Number(m[2]) - 1;
    if (a < 0 || b < 0 || a > LAST_ROW || b > LAST_ROW) return null;
    return { r0: Math.min(a, b), c0: 0, r1: Math.max(a, b), c1: LAST_COL };
  }
  m = COLS.exec(t);
  if (m) {
    const a = colIndex(m[1]);
    const b = colIndex(m[2]);
    if (a > LAST_COL || b > LAST_COL) return null;
    return { r0: 0, c0: Math.min(a, b), r1: LAST_ROW, c1: Math.max(a, b) };
  }
  const [p, q, extra] = t.split(':');
  if (extra !== undefined) return null;
  const a = cell(p);
  const b = q === undefined ? a : cell(q);
  if (!a || !b) return null;
  return { r0: Math.min(a.row, b.row), c0: Math.min(a.col, b.col), r1: Math.max(a.row, b.row), c1: Math.max(a.col, b.col) };
}

function builtinOf(info: WorkbookInfo | null, sheet: SheetId, kind: 'printArea' | 'printTitles'): string | null {
  for (const n of (info?.names ?? []) as NameRecord[]) if (n && n.builtin === kind && n.sheet === sheet && typeof n.refersTo === 'string') return n.refersTo;
  return null;
}

/** The sheet's print areas in written order (unreadable pieces left out). */
export function printAreas(info: WorkbookInfo | null, sheet: SheetId): Rect[] {
  const refers = builtinOf(info, sheet, 'printArea');
  if (!refers) return [];
  return refers
    .split(',')
    .map((p) => parseArea(p))
    .filter((r): r is Rect => !!r);
}

/** The sheet's print titles: rows n:m as the band [n−1, m), columns A:C in ascending order; the last span of a kind counts. */
export function printTitles(info: WorkbookInfo | null, sheet: SheetId): { rows?: Band; cols?: Band } {
  const refers = builtinOf(info, sheet, 'printTitles');
  const out: { rows?: Band; cols?: Band } = {};
  if (!refers) return out;
  for (const raw of refers.split(',')) {
    const t = stripSheet(raw.trim().replace(/^=/, '')).trim();
    let m = ROWS.exec(t);
    if (m) {
      // A span written bottom row first gives an empty band: no rows repeat.
      out.rows = [Number(m[1]) - 1, Number(m[2])];
      continue;
    }
    m = COLS.exec(t);
    if (m) {
      const a = colIndex(m[1]);
      const b = colIndex(m[2]);
      out.cols = [Math.min(a, b), Math.max(a, b) + 1];
    }
  }
  return out;
}
