// Where a new floating object (a chart, a PivotChart, a slicer) lands: beside
// the cells it comes from, clear of the objects already on the sheet and
// inside the part of the sheet the grid shows, so that it hides neither its
// own data, another object, nor goes under a pane beside the grid.

import type { Rect, SheetId } from '../protocol/types';
import type { CalcStore } from '../store/store';
import type { AxesGeometry, PxRect } from './frames';

/** The last column and row a new object's top-left cell may take. */
const LAST_COL = 16380;
const LAST_ROW = 1048000;

export interface Placement {
  row: number;
  col: number;
  rect: PxRect;
}

const overlaps = (a: PxRect, b: PxRect): boolean => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

/** The first index of an axis whose start is at or past a pixel position. */
function edgeFrom(axis: AxesGeometry['col'], px: number, last: number): number {
  let i = axis.indexAt(Math.max(0, px));
  if (axis.offset(i) < px) i++;
  return Math.min(i, last);
}

/**
 * The cell and rectangle of a new object of `size` for the cells `source`:
 * first at the top of the source's first row, two columns right of its last
 * column, moved right past every object of `taken` it would cover, as long
 * as it stays inside `view` (the sheet pixels the grid shows; no bound
 * without it); else below the source, at its first column two rows under its
 * last (further left when that column would run past the view's right edge),
 * moved down past the objects in the way; when even that runs off the
 * sheet, the first place beside the source.
 */
export function placeBeside(source: Rect, size: { w: number; h: number }, geo: AxesGeometry, taken: readonly PxRect[], view?: PxRect | null): Placement {
  const at = (row: number, col: number): Placement => ({ row, col, rect: { x: geo.col.offset(col), y: geo.row.offset(row), w: size.w, h: size.h } });
  const first = at(Math.min(source.r0, LAST_ROW), Math.min(source.c1, LAST_COL) + 2);
  const inView = (r: PxRect) => !view || r.x + r.w <= view.x + view.w;
  // each step passes every object it hit, so the walk ends within taken.length + 1 steps
  for (let p = first, step = 0; step <= taken.length && inView(p.rect); step++) {
    const hit = taken.filter((t) => overlaps(t, p.rect));
    if (!hit.length) return p;
    const col = edgeFrom(geo.col, Math.max(...hit.map((t) => t.x + t.w)), LAST_COL);
    if (col <= p.col) break;
    p = at(p.row, col);
  }
  // below the source, moved left when the source's first column would put the
  // object past the right edge of what the grid shows (never left of it)
  let belowCol = Math.min(source.c0, LAST_COL);
  if (view && geo.col.offset(belowCol) + size.w > view.x + view.w) {
    belowCol = Math.max(edgeFrom(geo.col, view.x, LAST_COL), Math.min(belowCol, geo.col.indexAt(Math.max(0, view.x + view.w - size.w))));
  }
  for (let p = at(Math.min(source.r1, LAST_ROW - 2) + 2, belowCol), step = 0; step <= taken.length; step++) {
    const hit = taken.filter((t) => overlaps(t, p.rect));
    if (!hit.length) return p;
    const row = edgeFrom(geo.row, Math.max(...hit.map((t) => t.y + t.h)), LAST_ROW);
    if (row <= p.row) break;
    p = at(row, p.col);
  }
  return first;
}

/** The rectangles of the charts, pictures and slicers on a sheet. */
export function objectRects(store: CalcStore, sheet: SheetId): PxRect[] {
  const c = store.controllers;
  return [...c.charts.objectRects(sheet), ...c.pictures.objectRects(sheet), ...c.slicers.objectRects(sheet)];
}

/** Where a new object of `size` for the cells `source` lands on a sheet: clear of the sheet's objects and, on the active sheet, inside what the grid shows now. */
export function placeNew(store: CalcStore, sheet: SheetId, source: Rect, size: { w: number; h: number }): Placement {
  const view = sheet === store.getState().activeSheet ? (store.visibleArea?.() ?? null) : null;
  return placeBeside(source, size, store.geometry(sheet), objectRects(store, sheet), view);
}
