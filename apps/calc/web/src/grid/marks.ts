// Marks laid over the cells after they are painted: the red ellipses around
// cells whose values break their validation. Pure geometry plus a runner, as
// the cell painter; the caller gives the pane's column and row positions.
import type { Rect, SheetId } from '../protocol/types';

export interface EllipseOp {
  op: 'ellipse';
  cx: number;
  cy: number;
  rx: number;
  ry: number;
  color: string;
  width: number;
}

export const CIRCLE_COLOR = '#FF0000';
export const CIRCLE_WIDTH = 1.5;

export interface Circles {
  sheet: SheetId;
  cells: readonly Rect[];
}

/**
 * One ellipse per circled rectangle of the shown sheet (none for another
 * sheet's circles), centred on it with radii half its width + 4 and half its
 * height + 3. `x(col)` and `y(row)` give a line's left or top edge in pane
 * pixels; rectangles wholly outside `view` (pane pixels) are left out.
 */
export function circleOps(
  circles: Circles | null | undefined,
  sheet: SheetId,
  x: (col: number) => number,
  y: (row: number) => number,
  view: { width: number; height: number },
): EllipseOp[] {
  if (!circles || circles.sheet !== sheet) return [];
  const out: EllipseOp[] = [];
  for (const r of circles.cells) {
    const left = x(r.c0);
    const top = y(r.r0);
    const w = x(r.c1 + 1) - left;
    const h = y(r.r1 + 1) - top;
    if (w <= 0 || h <= 0) continue; // hidden lines
    const rx = w / 2 + 4;
    const ry = h / 2 + 3;
    const cx = left + w / 2;
    const cy = top + h / 2;
    if (cx + rx < 0 || cy + ry < 0 || cx - rx > view.width || cy - ry > view.height) continue;
    out.push({ op: 'ellipse', cx, cy, rx, ry, color: CIRCLE_COLOR, width: CIRCLE_WIDTH });
  }
  return out;
}

/** Strokes the ellipses on the context, in order. */
export function runEllipses(ctx: CanvasRenderingContext2D, ops: readonly EllipseOp[]): void {
  for (const o of ops) {
    ctx.beginPath();
    ctx.strokeStyle = o.color;
    ctx.lineWidth = o.width;
    ctx.setLineDash([]);
    ctx.ellipse(o.cx, o.cy, o.rx, o.ry, 0, 0, Math.PI * 2);
    ctx.stroke();
  }
}
