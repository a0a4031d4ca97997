// Column and row headers, drawn on their own canvas.

import type { Rect } from '../protocol/types';
import type { AxisGeometry } from './geometry';
import type { Segment } from './panes';

export const HEADER_W = 46;
export const HEADER_H = 22;
export const HEADER_FONT = '12px system-ui, sans-serif';

/** The row header's width: 46 px, or wider when the largest row number shown
 * (1-based) needs it, so that seven-digit numbers are never clipped. */
export function rowHeaderWidth(lastRowNumber: number, measure: (text: string) => number): number {
  const digits = String(Math.max(1, Math.floor(lastRowNumber))).length;
  return Math.max(HEADER_W, Math.ceil(measure('0'.repeat(digits)) + 12));
}

export function colLabel(c: number): string {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

export interface HeaderInput {
  cols: AxisGeometry;
  rows: AxisGeometry;
  colSegs: Segment[];
  rowSegs: Segment[];
  width: number;
  height: number;
  selection: Rect;
  r1c1?: boolean;
  /** the row header's width (HEADER_W when not given) */
  headerWidth?: number;
  /** a column or row being resized: its guide position in the cell area */
  guide?: { axis: 'x' | 'y'; pos: number } | null;
}

export function drawHeaders(ctx: CanvasRenderingContext2D, h: HeaderInput): void {
  const HW = h.headerWidth ?? HEADER_W;
  const allRows = h.selection.r0 === 0 && h.selection.r1 >= h.rows.count - 1;
  const allCols = h.selection.c0 === 0 && h.selection.c1 >= h.cols.count - 1;
  ctx.font = HEADER_FONT;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = '#f3f3f3';
  ctx.fillRect(0, 0, HW + h.width, HEADER_H);
  ctx.fillRect(0, 0, HW, HEADER_H + h.height);
  ctx.lineWidth = 1;
  for (const seg of h.colSegs) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(HW + seg.at, 0, seg.size, HEADER_H);
    ctx.clip();
    const [a, b] = [h.cols.indexAt(seg.scroll), h.cols.indexAt(seg.scroll + Math.max(0, seg.size - 1))];
    for (let c = a; c <= b; c = h.cols.nextShown(c)) {
      const w = h.cols.size(c);
      if (w === 0) continue;
      const x = HW + seg.at + h.cols.offset(c) - seg.scroll;
      if (c >= h.selection.c0 && c <= h.selection.c1) {
        ctx.fillStyle = allRows ? '#217346' : '#d3e3d8';
        ctx.fillRect(x, 0, w, HEADER_H);
      }
      ctx.fillStyle = allRows && c >= h.selection.c0 && c <= h.selection.c1 ? '#ffffff' : '#444';
      ctx.fillText(h.r1c1 ? String(c + 1) : colLabel(c), x + w / 2, HEADER_H / 2);
      ctx.strokeStyle = '#c8c8c8';
      ctx.beginPath();
      ctx.moveTo(Math.round(x + w) - 0.5, 0);
      ctx.lineTo(Math.round(x + w) - 0.5, HEADER_H);
      ctx.stroke();
    }
    ctx.restore();
  }
  for (const seg of h.rowSegs) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, HEADER_H + seg.at, HW, seg.size);
    ctx.clip();
    const [a, b] = [h.rows.indexAt(seg.scroll), h.rows.indexAt(seg.scroll + Math.max(0, seg.size - 1))];
    for (let r = a; r <= b; r = h.rows.nextShown(r)) {
      const rh = h.rows.size(r);
      if (rh === 0) continue;
      const y = HEADER_H + seg.at + h.rows.offset(r) - seg.scroll;
      if (r >= h.selection.r0 && r <= h.selection.r1) {
        ctx.fillStyle = allCols ? '#217346' : '#d3e3d8';
        ctx.fillRect(0, y, HW, rh);
      }
      ctx.fillStyle = allCols && r >= h.selection.r0 && r <= h.selection.r1 ? '#ffffff' : '#444';
      ctx.fillText(String(r + 1), HW / 2, y + rh / 2);
      ctx.strokeStyle = '#c8c8c8';
      ctx.beginPath();
      ctx.moveTo(0, Math.round(y + rh) - 0.5);
      ctx.lineTo(HW, Math.round(y + rh) - 0.5);
      ctx.stroke();
    }
    ctx.restore();
  }
  ctx.strokeStyle = '#c8c8c8';
  ctx.beginPath();
  ctx.moveTo(0, HEADER_H - 0.5);
  ctx.lineTo(HW + h.width, HEADER_H - 0.5);
  ctx.moveTo(HW - 0.5, 0);
  ctx.lineTo(HW - 0.5, HEADER_H + h.height);
  ctx.stroke();
  ctx.fillStyle = '#e6e6e6';
  ctx.fillRect(0, 0, HW - 1, HEADER_H - 1);
  if (h.guide) {
    ctx.fillStyle = '#217346';
    if (h.guide.axis === 'x') ctx.fillRect(HW + h.guide.pos, 0, 1, HEADER_H + h.height);
    else ctx.fillRect(0, HEADER_H + h.guide.pos, HW + h.width, 1);
  }
}
