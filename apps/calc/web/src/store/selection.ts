// Selection rules: merged cells widen a selection; keyboard navigation over
// the cached cells. Pure functions over plain data.

import type { Rect } from '../protocol/types';
import { LAST_COL, LAST_ROW, rectsOverlap } from './sheetCache';

export interface CellPos {
  row: number;
  col: number;
}

export interface Selection {
  anchor: CellPos;
  focus: CellPos;
  range?: Rect;
  areas?: Rect[];
}

const mergeOf = (merges: readonly Rect[], p: CellPos) => merges.find((m) => p.row >= m.r0 && p.row <= m.r1 && p.col >= m.c0 && p.col <= m.c1);
const inside = (inner: Rect, outer: Rect) => inner.r0 >= outer.r0 && inner.r1 <= outer.r1 && inner.c0 >= outer.c0 && inner.c1 <= outer.c1;

/** Applies the merge rules to a new selection. */
export function withMerges(sel: Selection, merges: readonly Rect[]): Selection {
  const base: Selection = { anchor: sel.anchor, focus: sel.focus, ...(sel.areas ? { areas: sel.areas } : {}) };
  if (merges.length === 0) return base;
  const am = mergeOf(merges, sel.anchor);
  const anchor = am ? { row: am.r0, col: am.c0 } : sel.anchor;
  const r: Rect = {
    r0: Math.min(anchor.row, sel.focus.row),
    c0: Math.min(anchor.col, sel.focus.col),
    r1: Math.max(anchor.row, sel.focus.row),
    c1: Math.max(anchor.col, sel.focus.col),
  };
  if (am) {
    r.r0 = Math.min(r.r0, am.r0);
    r.c0 = Math.min(r.c0, am.c0);
    r.r1 = Math.max(r.r1, am.r1);
    r.c1 = Math.max(r.c1, am.c1);
  }
  for (let grew = true; grew; ) {
    grew = false;
    for (const m of merges) {
      if (rectsOverlap(m, r) && !inside(m, r)) {
        r.r0 = Math.min(r.r0, m.r0);
        r.c0 = Math.min(r.c0, m.c0);
        r.r1 = Math.max(r.r1, m.r1);
        r.c1 = Math.max(r.c1, m.c1);
        grew = true;
      }
    }
  }
  const corner = (anchor.row === r.r0 || anchor.row === r.r1) && (anchor.col === r.c0 || anchor.col === r.c1);
  if (corner) {
    const focus = { row: anchor.row === r.r0 ? r.r1 : r.r0, col: anchor.col === r.c0 ? r.c1 : r.c0 };
    return { ...base, anchor, focus };
  }
  return { ...base, anchor, focus: sel.focus, range: r };
}

export interface NavContext {
  filled(row: number, col: number): boolean;
  lastRow: number;
  lastCol: number;
  /** The last used column of one row (-1 when the row is empty). */
  lastColInRow?(row: number): number;
  page: number;
  merges: readonly Rect[];
  /** Whether the page knows the cell (its block is loaded, or it lies past the
   * document's used extent); without it every cell counts as known. */
  held?(row: number, col: number): boolean;
  /** The next visible index after i in a direction (hidden rows and columns are skipped). */
  stepRow?(row: number, dir: 1 | -1): number;
  stepCol?(col: number, dir: 1 | -1): number;
}

export interface NavKey {
  key: string;
  shift?: boolean;
  mod?: boolean;
}

const clampRow = (r: number) => Math.max(0, Math.min(LAST_ROW, r));
const clampCol = (c: number) => Math.max(0, Math.min(LAST_COL, c));

/** A Ctrl+Arrow jump the page cannot decide from the cells it holds: the document is to find its end. */
export interface EdgeRequest {
  edge: { from: CellPos; dr: number; dc: number };
}

// The end of a Ctrl+Arrow jump over the held cells: null when the walk would
// read a cell the page does not hold.
function jump(ctx: NavContext, from: CellPos, dr: number, dc: number): CellPos | null {
  const atEdge = (p: CellPos) => (dr > 0 && p.row >= LAST_ROW) || (dr < 0 && p.row <= 0) || (dc > 0 && p.col >= LAST_COL) || (dc < 0 && p.col <= 0);
  if (atEdge(from)) return from;
  const next = (p: CellPos) => ({ row: p.row + dr, col: p.col + dc });
  const unknown = (p: CellPos) => !!ctx.held && !ctx.held(p.row, p.col);
  const filled = (p: CellPos) => (unknown(p) ? null : ctx.filled(p.row, p.col));
  let p = from;
  const here = filled(p), ahead = filled(next(p));
  if (here === null || ahead === null) return null;
  if (here && ahead) {
    for (;;) {
      if (atEdge(p)) return p;
      const more = filled(next(p));
      if (more === null) return null;
      if (!more) return p;
      p = next(p);
    }
  }
  for (;;) {
    p = next(p);
    if (atEdge(p)) return p;
    const f = filled(p);
    if (f === null) return null;
    if (f) return p;
    if (dr > 0 && p.row > ctx.lastRow) return { row: LAST_ROW, col: p.col };
    if (dc > 0 && p.col > ctx.lastCol) return { row: p.row, col: LAST_COL };
  }
}

/** The selection a jump (or, with shift, an extension) to `to` makes. */
export function selectionTo(sel: Selection, to: CellPos, shift: boolean, merges: readonly Rect[]): Selection {
  if (shift) return withMerges({ anchor: sel.anchor, focus: to }, merges);
  const m = mergeOf(merges, to);
  return m ? withMerges({ anchor: { row: m.r0, col: m.c0 }, focus: { row: m.r1, col: m.c1 } }, merges) : { anchor: to, focus: to };
}

/** The selection after one navigation key, null when the key is not a
 * navigation key, or the jump the document is to end when the page cannot. */
export function navigate(sel: Selection, k: NavKey, ctx: NavContext): Selection | EdgeRequest | null {
  const dirs: Record<string, [number, number]> = { ArrowDown: [1, 0], ArrowUp: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1] };
  const single = (p: CellPos): Selection => selectionTo(sel, p, false, ctx.merges);
  const stepR = (r: number, d: 1 | -1) => (ctx.stepRow ? ctx.stepRow(r, d) : clampRow(r + d));
  const stepC = (c: number, d: 1 | -1) => (ctx.stepCol ? ctx.stepCol(c, d) : clampCol(c + d));
  const move = (from: CellPos, dr: number, dc: number): CellPos => {
    const m = mergeOf(ctx.merges, from);
    const edgeRow = m ? (dr > 0 ? m.r1 : dr < 0 ? m.r0 : from.row) : from.row;
    const edgeCol = m ? (dc > 0 ? m.c1 : dc < 0 ? m.c0 : from.col) : from.col;
    return { row: dr ? stepR(edgeRow, dr as 1 | -1) : from.row, col: dc ? stepC(edgeCol, dc as 1 | -1) : from.col };
  };
  const d = dirs[k.key];
  if (d) {
    const from = k.shift ? sel.focus : sel.anchor;
    const to = k.mod ? jump(ctx, from, d[0], d[1]) : move(from, d[0], d[1]);
    if (!to) return { edge: { from, dr: d[0], dc: d[1] } };
    return selectionTo(sel, to, !!k.shift, ctx.merges);
  }
  switch (k.key) {
    case 'Tab':
      return single(move(sel.anchor, 0, k.shift ? -1 : 1));
    case 'Enter':
      return single(move(sel.anchor, k.shift ? -1 : 1, 0));
    case 'PageDown':
    case 'PageUp': {
      if (k.mod) return null;
      const dr = k.key === 'PageDown' ? ctx.page : -ctx.page;
      const from = k.shift ? sel.focus : sel.anchor;
      const to = { row: clampRow(from.row + dr), col: from.col };
      return selectionTo(sel, to, !!k.shift, ctx.merges);
    }
    case 'Home': {
      const from = k.shift ? sel.focus : sel.anchor;
      const to = k.mod ? { row: 0, col: 0 } : { row: from.row, col: 0 };
      return selectionTo(sel, to, !!k.shift, ctx.merges);
    }
    case 'End': {
      const from = k.shift ? sel.focus : sel.anchor;
      const rowEnd = ctx.lastColInRow ? ctx.lastColInRow(from.row) : ctx.lastCol;
      const to = k.mod ? { row: Math.max(0, ctx.lastRow), col: Math.max(0, ctx.lastCol) } : { row: from.row, col: Math.max(0, rowEnd) };
      return selectionTo(sel, to, !!k.shift, ctx.merges);
    }
    case 'a':
    case 'A':
      if (!k.mod) return null;
      if (ctx.lastRow < 0) return { anchor: { row: 0, col: 0 }, focus: { row: LAST_ROW, col: LAST_COL } };
      return { anchor: { row: 0, col: 0 }, focus: { row: ctx.lastRow, col: ctx.lastCol } };
    default:
      return null;
  }
}
