// Panes of the grid: the visible area cut by frozen rows and columns, and the
// mapping between points of the cell area and sheet positions.

import type { AxisGeometry } from './geometry';

export interface Segment {
  at: number;
  size: number;
  scroll: number;
}

/** Segments of one axis: frozen f (pixels) or split s (pixels), else one. */
export function segments(size: number, scroll: number, origin: number, frozen: number, split = 0, scroll0 = 0): Segment[] {
  if (frozen > 0) {
    const out = [{ at: 0, size: Math.min(frozen, size), scroll: origin }];
    if (size > frozen) out.push({ at: frozen, size: size - frozen, scroll: origin + frozen + scroll });
    return out;
  }
  if (split > 0 && split < size) return [{ at: 0, size: split, scroll: scroll0 }, { at: split, size: size - split, scroll }];
  return [{ at: 0, size, scroll: origin + scroll }];
}

/** Sheet position (pixels) of a point of one axis of the cell area. */
export function sheetPos(pos: number, scroll: number, origin: number, frozen: number, split = 0, scroll0 = 0): number {
  if (frozen > 0) return pos < frozen ? origin + pos : origin + pos + scroll;
  if (split > 0) return pos < split ? scroll0 + pos : scroll + (pos - split);
  return origin + pos + scroll;
}

/** Point of the cell area for a sheet position, or null when it is not shown. */
export function screenPos(n: number, scroll: number, origin: number, frozen: number, split = 0, scroll0 = 0): number | null {
  if (split > 0) {
    const o = n - scroll + split;
    if (o >= split) return o;
    const p = n - scroll0;
    return p >= 0 && p <= split ? p : null;
  }
  if (n < origin) return null;
  if (frozen > 0 && n <= origin + frozen) return n - origin;
  const i = n - origin - scroll;
  return i < frozen ? null : i;
}

/** The scroll that shows the span [a, b), or null when it is shown already
 * (frozen or plain panes). A span inside the frozen part is always shown; the
 * scrolled part then goes back to its start, so that going to A1 (Ctrl+Home)
 * shows the rows and columns that follow the frozen ones, as a fresh view does. */
export function revealScroll(a: number, b: number, scroll: number, size: number, origin: number, frozen: number): number | null {
  if (a < origin) return null;
  if (frozen > 0 && b - origin <= frozen) return scroll > 0 ? 0 : null;
  const u = a - origin;
  const h = b - origin;
  if (u < frozen + scroll) return Math.max(0, u - frozen);
  if (h > scroll + size && h - u <= size - frozen) return Math.max(0, h - size);
  if (h > scroll + size) return Math.max(0, u - frozen);
  return null;
}

export function visibleRange(geo: AxisGeometry, scroll: number, size: number): [number, number] {
  const a = geo.indexAt(scroll);
  return [a, Math.max(a, geo.indexAt(scroll + Math.max(0, size - 1)))];
}
