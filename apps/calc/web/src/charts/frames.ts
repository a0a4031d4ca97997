// Chart frames on the grid: the anchor geometry comes from the shared object
// layer (src/objects/frames.ts); this adds what only charts need: the size of
// a new chart, the chart-sheet size and rectangle comparisons.

import type { PxRect } from '../objects/frames';

export { anchorRect, rectAnchor, EMU_PER_PX, type PxRect } from '../objects/frames';

/** A chart sheet shows its first chart at this size (px) until the grid tells the area it shows, and prints it in this shape. */
export const CHART_SHEET_SIZE = { w: 960, h: 600 };

/** The anchor of a chart moved to a new chart sheet: 8,670,364 × 6,292,273 EMU at 0, 0. */
export const CHART_SHEET_ANCHOR = { type: 'absolute' as const, x: 0, y: 0, width: 8670364, height: 6292273 };

/** The size of a new chart (px); where it goes is the shared placement of new objects (src/objects/placement.ts). */
export const INSERT_SIZE = { w: 480, h: 288 };

export function sameRect(a: PxRect, b: PxRect, tolerance = 1): boolean {
  return Math.abs(a.x - b.x) <= tolerance && Math.abs(a.y - b.y) <= tolerance && Math.abs(a.w - b.w) <= tolerance && Math.abs(a.h - b.h) <= tolerance;
}
