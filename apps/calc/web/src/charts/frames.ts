// Chart frames on the grid: the anchor geometry comes from the shared object
// layer (src/objects/frames.ts); this adds what only charts need: where a new
// chart goes, the chart-sheet size and rectangle comparisons.

import type { AxesGeometry, PxRect } from '../objects/frames';

export { anchorRect, rectAnchor, EMU_PER_PX, type PxRect } from '../objects/frames';

/** A chart sheet shows its first chart at this size (px). */
export const CHART_SHEET_SIZE = { w: 960, h: 600 };

/** The anchor of a chart moved to a new chart sheet: 8,670,364 × 6,292,273 EMU at 0, 0. */
export const CHART_SHEET_ANCHOR = { type: 'absolute' as const, x: 0, y: 0, width: 8670364, height: 6292273 };

/** The rectangle where a new chart goes: 480 × 288 px at the left edge of the column two right of the selection's last column (capped at 16,380) and the top of its first row (capped at 1,048,000). */
export function insertRect(sel: { r0: number; c1: number }, g: AxesGeometry): PxRect {
  const col = Math.min(sel.c1, 16380) + 2;
  const row = Math.min(sel.r0, 1048000);
  return { x: g.col.offset(col), y: g.row.offset(row), w: 480, h: 288 };
}

export function sameRect(a: PxRect, b: PxRect, tolerance = 1): boolean {
  return Math.abs(a.x - b.x) <= tolerance && Math.abs(a.y - b.y) <= tolerance && Math.abs(a.w - b.w) <= tolerance && Math.abs(a.h - b.h) <= tolerance;
}
