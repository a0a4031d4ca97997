// References with their sheet as dialogs and commands write and read them:
// "Sheet1!$A$1:$B$4", "'My sheet'!B2", "C3". One rule for when a sheet name
// needs quotes, the same as the back end's formula writer, so that a name the
// page writes is read back as the same sheet everywhere.

import type { Rect, SheetId } from '../protocol/types';
import { colIndex, colLetters, MAX_COL, MAX_ROW } from './tokenizer';

/**
 * Whether a sheet name stands bare before "!": an ASCII letter or "_" then
 * letters, digits, "." or "_", and not something a formula reads as a cell
 * ("AB12") or an R1C1 reference ("R1C1", "R2", "RC").
 */
export function isPlainSheetName(name: string): boolean {
  return /^[A-Za-z_][A-Za-z0-9_.]*$/.test(name) && !/^[A-Za-z]{1,3}\d+$/.test(name) && !/^R\d*(C\d*)?$/i.test(name);
}

/** A sheet name as references write it: bare when plain, else quoted with inner quotes doubled. */
export function quoteSheet(name: string): string {
  return isPlainSheetName(name) ? name : `'${name.replace(/'/g, "''")}'`;
}

/** The sheet name with its "!". */
export function sheetPrefix(name: string): string {
  return `${quoteSheet(name)}!`;
}

const cellText = (row: number, col: number) => `${colLetters(col)}${row + 1}`;
const absCellText = (row: number, col: number) => `$${colLetters(col)}$${row + 1}`;
const single = (r: Rect) => r.r0 === r.r1 && r.c0 === r.c1;

/** "A1" or "A1:C3". */
export function rectText(r: Rect): string {
  return single(r) ? cellText(r.r0, r.c0) : `${cellText(r.r0, r.c0)}:${cellText(r.r1, r.c1)}`;
}

/** "$A$1" or "$A$1:$C$3". */
export function absRectText(r: Rect): string {
  return single(r) ? absCellText(r.r0, r.c0) : `${absCellText(r.r0, r.c0)}:${absCellText(r.r1, r.c1)}`;
}

/** A range with its sheet: "Sheet1!A1:C1", "'Q 1'!B2". */
export function refText(sheet: string, r: Rect): string {
  return `${sheetPrefix(sheet)}${rectText(r)}`;
}

/** An absolute range with its sheet: "Sheet1!$A$1:$B$4"; no prefix for a null sheet. */
export function absRefText(sheet: string | null, r: Rect): string {
  return `${sheet === null ? '' : sheetPrefix(sheet)}${absRectText(r)}`;
}

// ---- reading ----

export interface SheetRef {
  /** the sheet name as written (quotes undone); null without a prefix */
  sheet: string | null;
  rect: Rect;
}

/** "B2" or "$B$2" as a cell of the grid; null otherwise. */
export function parseCellRef(text: string): { row: number; col: number } | null {
  const m = /^\$?([A-Za-z]{1,3})\$?([0-9]{1,7})$/.exec(text.trim());
  if (!m) return null;
  const col = colIndex(m[1]);
  const row = Number(m[2]) - 1;
  if (col < 0 || col >= MAX_COL || row < 0 || row >= MAX_ROW) return null;
  return { row, col };
}

/**
 * A single-area reference such as "Sheet1!$A$1:$B$4" or "'My sheet'!A1" (an
 * optional leading "="), its corners in either order; null for anything
 * else. An unquoted sheet name must be a word (letters of any script, digits,
 * "_" and "."), as formulas take it.
 */
export function parseSheetRef(text: string): SheetRef | null {
  let s = text.trim();
  if (s.startsWith('=')) s = s.slice(1).trim();
  let sheet: string | null = null;
  if (s.startsWith("'")) {
    let i = 1;
    let name = '';
    while (i < s.length) {
      if (s[i] === "'" && s[i + 1] === "'") {
        name += "'";
        i += 2;
      } else if (s[i] === "'") break;
      else name += s[i++];
    }
    if (i >= s.length || s[i + 1] !== '!' || name === '') return null;
    sheet = name;
    s = s.slice(i + 2);
  } else {
    const bang = s.lastIndexOf('!');
    if (bang >= 0) {
      sheet = s.slice(0, bang);
      if (!/^[\p{L}_][\p{L}\p{N}_.]*$/u.test(sheet)) return null;
      s = s.slice(bang + 1);
    }
  }
  const parts = s.split(':');
  if (parts.length > 2) return null;
  const a = parseCellRef(parts[0]);
  const b = parts.length === 2 ? parseCellRef(parts[1]) : a;
  if (!a || !b) return null;
  return { sheet, rect: { r0: Math.min(a.row, b.row), c0: Math.min(a.col, b.col), r1: Math.max(a.row, b.row), c1: Math.max(a.col, b.col) } };
}

export interface SheetName {
  id: SheetId;
  name: string;
}

export interface SheetRange extends Rect {
  sheet: SheetId;
  /** the sheet's own name (as the workbook spells it) */
  name: string;
}

/** A reference on a sheet of the workbook (letter case of the name not counted; no prefix: the active sheet); null otherwise. */
export function parseRange(text: string, sheets: readonly SheetName[], active: SheetId): SheetRange | null {
  const ref = parseSheetRef(text);
  if (!ref) return null;
  const low = ref.sheet?.toLowerCase();
  const sheet = low === undefined ? sheets.find((x) => x.id === active) : sheets.find((x) => x.name.toLowerCase() === low);
  return sheet ? { sheet: sheet.id, name: sheet.name, ...ref.rect } : null;
}

/** "B12" or "$B$12" as (row, col); null for anything else. */
export function parseCell(text: string): { row: number; col: number } | null {
  const m = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})$/.exec(text.trim());
  if (!m) return null;
  let col = 0;
  for (const ch of m[1].toUpperCase()) col = col * 26 + (ch.charCodeAt(0) - 64);
  const row = Number(m[2]);
  if (col < 1 || col > 16384 || row < 1 || row > 1048576) return null;
  return { row: row - 1, col: col - 1 };
}
