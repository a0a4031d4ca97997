// The colours of the 84 built-in pivot styles as one table, and the look
// the painter gives each cell of a pivot table from its style and options.

import { applyTint, themeSlot, type Theme } from '../grid/colors';
import type { TableCellLook } from '../grid/paint';
import type { Rect } from '../protocol/types';
import { bodyStart, tagOf, type CellAt } from './body';
import type { PivotSummary } from './types';

export const DEFAULT_PIVOT_STYLE = 'PivotStyleLight16';
export const OUTLINE = '#A6A6A6';

export interface PivotStyleColors {
  headerFill: string | null;
  headerText: string;
  line: string;
  bodyFill: string | null;
  bodyText: string;
  band: string;
  subtotalFill: string | null;
  totalFill: string | null;
}

type Family = 'Light' | 'Medium' | 'Dark';
/** One row per family and group of seven: the colours from the base, the tint rule and the accent index. */
type Row = (base: string, T: (t: number) => string, a: number) => PivotStyleColors;
const W = '#FFFFFF';
const K = '#000000';
const c = (headerFill: string | null, headerText: string, line: string, bodyFill: string | null, band: string, subtotalFill: string | null, totalFill: string | null, bodyText = K): PivotStyleColors => ({
  headerFill, headerText, line, bodyFill, bodyText, band, subtotalFill, totalFill,
});

const TABLE: Record<Family, Row[]> = {
  Light: [
    (b, T) => c(null, K, b, null, T(0.8), null, null),
    (b, T) => c(b, W, b, null, T(0.8), null, null),
    (_b, T) => c(T(0.8), K, T(0.4), null, T(0.8), null, null),
    (_b, T) => c(T(0.6), K, T(0.4), null, T(0.8), T(0.8), null),
  ],
  Medium: [
    (b, T) => c(b, W, b, null, T(0.8), T(0.8), T(0.6)),
    (b, T) => c(T(-0.25), W, b, null, T(0.6), null, T(0.8)),
    (b, T) => c(b, W, W, T(0.8), T(0.6), null, null),
    (_b, T) => c(T(0.4), K, T(0.4), T(0.8), T(0.6), null, T(0.6)),
  ],
  Dark: [
    (_b, T, a) => c(K, W, W, a === 0 ? '#595959' : T(-0.25), a === 0 ? '#404040' : T(-0.5), null, '#262626', W),
    (b, T) => c(T(-0.5), W, W, b, T(-0.25), null, T(-0.5), W),
    (b, T) => c(K, W, b, T(0.6), T(0.4), T(0.4), T(0.4)),
    (b, T) => c(T(-0.25), W, b, T(0.8), T(0.6), null, T(0.4)),
  ],
};

/** The family and number of a built-in style name (others: the default style), the number clamped to 1…28. */
export function parseStyleName(name: string | undefined): { family: Family; n: number } {
  const m = /^PivotStyle(Light|Medium|Dark)(\d+)$/.exec(name ?? '');
  if (!m) return { family: 'Light', n: 16 };
  return { family: m[1] as Family, n: Math.max(1, Math.min(28, Number(m[2]))) };
}

/** The colours of a built-in pivot style, its accents taken from the workbook's theme (the default theme without one). */
export function pivotStyleColors(name: string | undefined, theme?: Theme): PivotStyleColors {
  const { family, n } = parseStyleName(name);
  const a = (n - 1) % 7;
  const s = Math.floor((n - 1) / 7);
  const accent = a === 0 ? '000000' : (themeSlot(`accent${a}`, theme) ?? '000000').toUpperCase();
  const base = `#${accent}`;
  const T = (t: number) => applyTint(a === 0 ? '808080' : accent, t);
  return TABLE[family][s](base, T, a);
}

/** The 84 built-in names in gallery order: Light, Medium, Dark, each 1…28. */
export const BUILTIN_PIVOT_STYLES: string[] = (['Light', 'Medium', 'Dark'] as const).flatMap((f) => Array.from({ length: 28 }, (_, i) => `PivotStyle${f}${i + 1}`));

export type RowKind = 'grand' | 'subtotal' | 'data';

/** A look function over one pivot: the body split and each row's kind computed once. */
export function pivotLooker(p: PivotSummary, cell: CellAt, rowCells: (row: number) => Iterable<{ col: number; pivot?: unknown }>, buttons: boolean, theme?: Theme): (row: number, col: number) => (TableCellLook & { shift?: number }) | null {
  const t: Rect = p.table;
  const colors = pivotStyleColors(p.style, theme);
  const body = bodyStart(t, p.id, cell);
  const kinds = new Map<number, RowKind>();
  let empty: boolean | null = null;
  const isEmpty = () => {
    if (empty !== null) return empty;
    empty = true;
    for (let r = t.r0; r <= t.r1 && empty; r++)
      for (const v of rowCells(r)) {
        const g = tagOf(v as never, p.id);
        if (g && g.kind !== 'blank' && v.col >= t.c0 && v.col <= t.c1) {
          empty = false;
          break;
        }
      }
    return empty;
  };
  const rowKind = (r: number): RowKind => {
    let k = kinds.get(r);
    if (k) return k;
    k = 'data';
    for (const v of rowCells(r)) {
      if (v.col < t.c0 || v.col > t.c1) continue;
      const g = tagOf(v as never, p.id);
      if (!g) continue;
      if (g.kind === 'grandTotal' && v.col < body.col) {
        k = 'grand';
        break;
      }
      if (g.kind === 'subtotal') k = 'subtotal';
    }
    kinds.set(r, k);
    return k;
  };
  return (row, col) => {
    if (row < t.r0 || row > t.r1 || col < t.c0 || col > t.c1) return null;
    const tag = tagOf(cell(row, col), p.id);
    if (!tag) return null;
    const look: TableCellLook & { shift?: number } = {};
    if (isEmpty()) {
      if (row === t.r0) look.top = OUTLINE;
      if (row === t.r1) look.bottom = OUTLINE;
      if (col === t.c0) look.left = OUTLINE;
      if (col === t.c1) look.right = OUTLINE;
      return look;
    }
    const expandable = tag.collapsed !== undefined && (tag.kind === 'rowLabel' || tag.kind === 'colLabel');
    if (expandable && buttons) look.shift = 13;
    if (row < body.row) {
      if (colors.headerFill) look.fill = colors.headerFill;
      if (colors.headerText !== '#000000') look.color = colors.headerText;
      if (p.colHeaders || tag.kind === 'header') look.bold = true;
      if (row === body.row - 1) look.bottom = colors.line;
      if (row === t.r0 && !colors.headerFill) look.top = colors.line;
      return look;
    }
    if (colors.bodyFill) look.fill = colors.bodyFill;
    if (colors.bodyText !== '#000000') look.color = colors.bodyText;
    if (p.banded && (row - body.row) % 2 === 1) look.fill = colors.band;
    else if (!p.banded && p.bandedCols && col >= body.col && (col - body.col) % 2 === 1) look.fill = colors.band;
    const kind = rowKind(row);
    if (kind === 'grand') {
      look.bold = true;
      look.top = colors.line;
      if (colors.totalFill) look.fill = colors.totalFill;
    } else if (kind === 'subtotal') {
      if (p.rowHeaders || tag.kind !== 'rowLabel') look.bold = true;
      if (colors.subtotalFill) look.fill = colors.subtotalFill;
    }
    if (tag.kind === 'grandTotal') look.bold = true;
    if (expandable && tag.kind === 'rowLabel' && p.rowHeaders) look.bold = true;
    if (row === t.r1) look.bottom = colors.line;
    return look;
  };
}
