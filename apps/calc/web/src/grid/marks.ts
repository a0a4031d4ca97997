// Marks laid over the cells after they are painted: the red ellipses around
// cells whose values break their validation, trace arrows and error-check
// triangles. Pure geometry plus a runner, as the cell painter; the caller
// gives the pane's column and row positions.
import type { Rect, SheetId } from '../protocol/types';
import type { AxisGeometry } from './geometry';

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

/** One arrow as the painter sees it: from a rectangle (or, external, from
 * another sheet) to a cell. */
export interface ArrowMark {
  from: Rect;
  to: { row: number; col: number };
  external: boolean;
}

export type MarkOp =
  | {
      op: 'trace';
      x1: number;
      y1: number;
      x2: number;
      y2: number;
      color: string;
      dash: number[];
      head: [number, number][];
      box?: { x: number; y: number; w: number; h: number };
      dot: boolean;
      icon: boolean;
    }
  | { op: 'triangle'; points: [number, number][]; color: string }
  | PagesOp;

/** Page Break Preview over one pane: the grey outside the printed area, the
 * page numbers, the break lines and the frame of the printed area. */
export interface PagesOp {
  op: 'pages';
  shade: { x: number; y: number; w: number; h: number }[];
  labels: { x: number; y: number; text: string }[];
  lines: { x1: number; y1: number; x2: number; y2: number; manual: boolean }[];
  frame: { x: number; y: number; w: number; h: number };
}

export const PAGE_LINE_COLOR = '#1f4fd1';
export const PAGE_SHADE = 'rgba(128,128,128,0.35)';
export const PAGE_LABEL_COLOR = 'rgba(160,160,160,0.45)';

/** The pages of a sheet as Page Break Preview shows them (sheet rows and columns). */
/** The axis of a page break: a break above a row or left of a column. */
export type BreakAxis = 'rows' | 'cols';

export interface PageBreakMarks {
  lastRow: number;
  lastCol: number;
  rows: readonly { at: number; manual: boolean }[];
  cols: readonly { at: number; manual: boolean }[];
  rowBands: readonly (readonly [number, number])[];
  colBands: readonly (readonly [number, number])[];
}

/** Page Break Preview in pane pixels; what lies outside the pane is left out. */
export function pageBreakOps(p: PageBreakMarks, cols: AxisGeometry, rows: AxisGeometry, scrollX: number, scrollY: number, width: number, height: number, label: (page: number) => string): PagesOp {
  const X1 = cols.offset(p.lastCol + 1) - scrollX;
  const Y1 = rows.offset(p.lastRow + 1) - scrollY;
  const shade: PagesOp['shade'] = [];
  if (X1 < width) shade.push({ x: Math.max(0, X1), y: 0, w: width - Math.max(0, X1), h: height });
  if (Y1 < height && X1 > 0) shade.push({ x: 0, y: Math.max(0, Y1), w: Math.min(width, X1), h: height - Math.max(0, Y1) });
  const M = 4;
  const lines: PagesOp['lines'] = [];
  for (const l of p.rows) {
    const y = rows.offset(l.at) - scrollY;
    if (y >= -M && y <= height + M) lines.push({ x1: Math.max(-M, -scrollX), y1: y, x2: Math.min(width + M, X1), y2: y, manual: l.manual });
  }
  for (const l of p.cols) {
    const x = cols.offset(l.at) - scrollX;
    if (x >= -M && x <= width + M) lines.push({ x1: x, y1: Math.max(-M, -scrollY), x2: x, y2: Math.min(height + M, Y1), manual: l.manual });
  }
  const labels: PagesOp['labels'] = [];
  const nr = p.rowBands.length;
  p.colBands.forEach(([c0, c1], ci) => {
    const x0 = cols.offset(c0) - scrollX;
    const x1 = cols.offset(c1) - scrollX;
    if (x1 <= 0 || x0 >= width || c1 <= c0) return;
    p.rowBands.forEach(([r0, r1], ri) => {
      const y0 = rows.offset(r0) - scrollY;
      const y1 = rows.offset(r1) - scrollY;
      if (y1 <= 0 || y0 >= height || r1 <= r0) return;
      labels.push({ x: (x0 + x1) / 2, y: (y0 + y1) / 2, text: label(ci * nr + ri + 1) });
    });
  });
  return { op: 'pages', shade, labels, lines, frame: { x: 0 - scrollX, y: 0 - scrollY, w: X1 + scrollX, h: Y1 + scrollY } };
}

/** Draws Page Break Preview: shade, page numbers, lines, then the frame. */
export function drawPages(ctx: CanvasRenderingContext2D, op: PagesOp): void {
  ctx.save();
  ctx.fillStyle = PAGE_SHADE;
  for (const r of op.shade) ctx.fillRect(r.x, r.y, r.w, r.h);
  ctx.fillStyle = PAGE_LABEL_COLOR;
  ctx.font = 'bold 48px system-ui';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  for (const l of op.labels) ctx.fillText(l.text, l.x, l.y);
  ctx.strokeStyle = PAGE_LINE_COLOR;
  for (const manual of [false, true]) {
    ctx.lineWidth = manual ? 2.5 : 1.5;
    ctx.setLineDash(manual ? [] : [6, 4]);
    ctx.beginPath();
    for (const l of op.lines) {
      if (l.manual !== manual) continue;
      ctx.moveTo(l.x1, l.y1);
      ctx.lineTo(l.x2, l.y2);
    }
    ctx.stroke();
  }
  ctx.setLineDash([]);
  ctx.lineWidth = 2.5;
  ctx.strokeRect(op.frame.x + 1.25, op.frame.y + 1.25, Math.max(0, op.frame.w - 2.5), Math.max(0, op.frame.h - 2.5));
  ctx.restore();
}

export const ARROW_COLOR = '#2a62d6';
export const EXTERNAL_COLOR = '#202020';
export const ERROR_GREEN = '#008000';
const HEAD = 7;

/** The ops of the arrows in pane coordinates (sheet offsets minus the
 * scroll); every arrow is placed, the canvas clips what lies outside. */
export function arrowOps(arrows: readonly ArrowMark[], cols: AxisGeometry, rows: AxisGeometry, scrollX: number, scrollY: number, width = Infinity, height = Infinity): MarkOp[] {
  const out: MarkOp[] = [];
  // Arrows wholly outside the pane (lines, heads, boxes and icons) are left out.
  const outside = (xa: number, ya: number, xb: number, yb: number) =>
    Math.max(xa, xb) < scrollX - 16 || Math.min(xa, xb) > scrollX + width + 16 || Math.max(ya, yb) < scrollY - 16 || Math.min(ya, yb) > scrollY + height + 16;
  const centre = (r: number, c: number): [number, number] => [cols.offset(c) + cols.size(c) / 2, rows.offset(r) + rows.size(r) / 2];
  for (const a of arrows) {
    const [x2, y2] = centre(a.to.row, a.to.col);
    let x1: number;
    let y1: number;
    if (a.external) {
      x1 = Math.max(4, cols.offset(a.to.col) - 40);
      y1 = Math.max(4, rows.offset(a.to.row) - 24);
    } else {
      [x1, y1] = centre(a.from.r0, a.from.c0);
    }
    const multi0 = !a.external && (a.from.r0 !== a.from.r1 || a.from.c0 !== a.from.c1);
    if (outside(x1, y1, x2, y2) && (!multi0 || outside(cols.offset(a.from.c0), rows.offset(a.from.r0), cols.offset(a.from.c1 + 1), rows.offset(a.from.r1 + 1)))) continue;
    const len = Math.hypot(x2 - x1, y2 - y1) || 1;
    const ux = (x2 - x1) / len;
    const uy = (y2 - y1) / len;
    const bx = x2 - ux * HEAD;
    const by = y2 - uy * HEAD;
    const head: [number, number][] = [
      [x2 - scrollX, y2 - scrollY],
      [bx - (uy * HEAD) / 2 - scrollX, by + (ux * HEAD) / 2 - scrollY],
      [bx + (uy * HEAD) / 2 - scrollX, by - (ux * HEAD) / 2 - scrollY],
    ];
    const multi = multi0;
    out.push({
      op: 'trace',
      x1: x1 - scrollX,
      y1: y1 - scrollY,
      x2: bx - scrollX,
      y2: by - scrollY,
      color: a.external ? EXTERNAL_COLOR : ARROW_COLOR,
      dash: a.external ? [4, 3] : [],
      head,
      box: multi
        ? { x: cols.offset(a.from.c0) - scrollX, y: rows.offset(a.from.r0) - scrollY, w: cols.offset(a.from.c1 + 1) - cols.offset(a.from.c0), h: rows.offset(a.from.r1 + 1) - rows.offset(a.from.r0) }
        : undefined,
      dot: !a.external,
      icon: a.external,
    });
  }
  return out;
}

/** Green triangles in the top-left corner of the flagged cells inside the rows and columns shown. */
export function errorTriangleOps(cells: readonly { row: number; col: number }[], cols: AxisGeometry, rows: AxisGeometry, view: Rect, scrollX: number, scrollY: number): MarkOp[] {
  const out: MarkOp[] = [];
  for (const c of cells) {
    if (c.row < view.r0 || c.row > view.r1 || c.col < view.c0 || c.col > view.c1) continue;
    if (cols.size(c.col) === 0 || rows.size(c.row) === 0) continue;
    const x = cols.offset(c.col) - scrollX;
    const y = rows.offset(c.row) - scrollY;
    const s = Math.min(6, cols.size(c.col), rows.size(c.row));
    out.push({ op: 'triangle', points: [[x, y], [x + s, y], [x, y + s]], color: ERROR_GREEN });
  }
  return out;
}
