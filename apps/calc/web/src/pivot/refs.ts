// The pivot dialogs' reference texts: the source range or name, the location
// cell, and the prefilled source of the active cell's region.

import type { Rect, SheetId } from '../protocol/types';
import { absRefText, parseRange, type SheetName } from '../formula/sheetRefs';
import type { PivotSourceInfo, PivotSourceSpec, PivotTarget } from './types';

const NAME = /^[\p{L}_\\][\p{L}\p{N}_.\\]*$/u;

/**
 * A range reference on a known sheet (none given: the active one), else a
 * defined or table name (letters, digits, "_", "." and "\", not starting
 * with a digit or "."); null when neither.
 */
export function parseSource(text: string, sheets: readonly SheetName[], active: SheetId): PivotSourceSpec | null {
  const s = text.trim().replace(/^=\s*/, '');
  if (s === '') return null;
  const r = parseRange(s, sheets, active);
  if (r) return { kind: 'range', sheet: r.sheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 };
  // "A1"-like words and sheet-qualified texts that did not parse are not names
  if (s.includes('!') || /^[A-Za-z]{1,3}\d+$/.test(s)) return null;
  return NAME.test(s) ? { kind: 'name', name: s } : null;
}

/** A pivot's own source as a command names it: a range's sheet by id, a table by its name; null when its sheet is gone. */
export function sourceSpecOf(src: PivotSourceInfo, sheets: readonly SheetName[]): PivotSourceSpec | null {
  if (src.kind !== 'range') return { kind: 'name', name: src.name };
  const sheet = sheets.find((s) => s.name === src.sheet);
  return sheet ? { kind: 'range', sheet: sheet.id, r0: src.r0, c0: src.c0, r1: src.r1, c1: src.c1 } : null;
}

/** A cell on a known sheet (the first cell of a range) as where the table goes. */
export function parseLocation(text: string, sheets: readonly SheetName[], active: SheetId): Extract<PivotTarget, { kind: 'cell' }> | null {
  const r = parseRange(text, sheets, active);
  return r ? { kind: 'cell', sheet: r.sheet, row: r.r0, col: r.c0 } : null;
}

/** "Sheet1!$A$1:$D$41" for a region with its sheet (both corners, even of one cell); empty for a single empty cell. */
export function sourceText(sheetName: string, region: Rect, empty: boolean): string {
  const one = region.r0 === region.r1 && region.c0 === region.c1;
  if (empty && one) return '';
  const text = absRefText(sheetName, region);
  return one ? `${text}:${absRefText(null, region)}` : text;
}

/** An absolute cell reference, with the sheet prefix when a name is given. */
export function absCell(row: number, col: number, sheetName?: string): string {
  return absRefText(sheetName ?? null, { r0: row, c0: col, r1: row, c1: col });
}
