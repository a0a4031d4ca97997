// Executes paint ops on a canvas 2D context.

import type { PaintOp, TextOp } from './paint';
import { BUBBLE_H, BUBBLE_W, NOTE_MARK_SIZE, fontPx } from './paint';
import { drawIcon } from './icons';
import { drawPages, type PagesOp } from './marks';
import { paintSparklines, type PlacedSparkline } from './sparklines';

export function patternOn(pattern: string, x: number, y: number): boolean {
  const m = (v: number) => ((v % 4) + 4) % 4;
  switch (pattern) {
    case 'darkGray': return !(x % 2 === 1 && y % 2 === 1);
    case 'mediumGray': return (x + y) % 2 === 0;
    case 'lightGray': return x % 2 === 0 && y % 2 === 0;
    case 'gray125': return y % 2 === 0 && m(x + (y % 4 === 0 ? 0 : 2)) === 0;
    case 'gray0625': return x === 0 && y === 0;
    case 'darkHorizontal': return y < 2;
    case 'darkVertical': return x < 2;
    case 'darkDown': return m(x - y) < 2;
    case 'darkUp': return m(x + y) < 2;
    case 'darkGrid': return (Math.floor(x / 2) + Math.floor(y / 2)) % 2 === 0;
    case 'darkTrellis': return m(x + y) < 2 || m(x - y) < 2;
    case 'lightHorizontal': return y === 0;
    case 'lightVertical': return x === 0;
    case 'lightDown': return m(x - y) === 0;
    case 'lightUp': return m(x + y) === 0;
    case 'lightGrid': return x === 0 || y === 0;
    case 'lightTrellis': return m(x + y) === 0 || m(x - y) === 0;
    default: return false;
  }
}

const tiles = new Map<string, CanvasPattern | null>();

function tile(ctx: CanvasRenderingContext2D, pattern: string, fg: string, bg: string): CanvasPattern | string {
  const key = `${pattern}|${fg}|${bg}`;
  let p = tiles.get(key);
  if (p === undefined) {
    const c = document.createElement('canvas');
    c.width = 4;
    c.height = 4;
    const t = c.getContext('2d')!;
    for (let y = 0; y < 4; y++)
      for (let x = 0; x < 4; x++) {
        t.fillStyle = patternOn(pattern, x, y) ? fg : bg;
        t.fillRect(x, y, 1, 1);
      }
    p = ctx.createPattern(c, 'repeat');
    tiles.set(key, p);
  }
  return p ?? bg;
}

export function prepareCanvas(canvas: HTMLCanvasElement, width: number, height: number, zoom = 1): CanvasRenderingContext2D {
  const ratio = (globalThis.devicePixelRatio || 1) * zoom;
  const bw = Math.max(1, Math.floor(width * ratio));
  const bh = Math.max(1, Math.floor(height * ratio));
  if (canvas.width !== bw) canvas.width = bw;
  if (canvas.height !== bh) canvas.height = bh;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const ctx = canvas.getContext('2d')!;
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  return ctx;
}

const px = (v: number) => Math.round(v) - 0.5;

function drawText(ctx: CanvasRenderingContext2D, op: TextOp): void {
  ctx.save();
  ctx.font = op.font;
  ctx.fillStyle = op.color;
  const lh = op.lineHeight ?? Math.round(fontPx(op.font) * 1.364);
  const xPos = op.align === 'left' ? op.x + 3 : op.align === 'right' ? op.x + op.w - 3 - 1 : op.x + op.w / 2;
  ctx.textAlign = op.align === 'center' ? 'center' : op.align;
  if (op.lines) {
    ctx.beginPath();
    ctx.rect(op.x, op.y, op.w - 1, op.h - 1);
    ctx.clip();
    ctx.textBaseline = 'middle';
    const total = lh * op.lines.length;
    const top = op.valign === 'top' ? op.y + 1 : op.valign === 'middle' ? op.y + (op.h - total) / 2 : op.y + op.h - 1 - total;
    op.lines.forEach((line, i) => ctx.fillText(line, xPos, top + lh * i + lh / 2));
    ctx.restore();
    return;
  }
  const width = ctx.measureText(op.text).width;
  if (op.rotation) {
    ctx.beginPath();
    ctx.rect(op.clipX, op.y, op.clipW, op.h);
    ctx.clip();
    ctx.translate(op.x + op.w / 2, op.y + op.h / 2);
    ctx.rotate((-op.rotation * Math.PI) / 180);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(op.text, 0, 0);
    ctx.restore();
    return;
  }
  if (width > op.clipW - 6 || op.h < 16) {
    ctx.beginPath();
    ctx.rect(op.clipX, op.y, op.clipW, op.h);
    ctx.clip();
  }
  ctx.textBaseline = op.valign === 'top' ? 'top' : op.valign === 'middle' ? 'middle' : 'alphabetic';
  const yPos = op.valign === 'top' ? op.y + 2 : op.valign === 'middle' ? op.y + op.h / 2 : op.y + op.h - 3;
  ctx.fillText(op.text, xPos, yPos);
  const start = op.align === 'left' ? xPos : op.align === 'right' ? xPos - width : xPos - width / 2;
  const w = Math.min(width, op.clipW);
  if (op.strike) ctx.fillRect(start, yPos - fontPx(op.font) / 2.5, w, 1);
  if (op.underline) {
    const accounting = op.underlineKind === 'singleAccounting' || op.underlineKind === 'doubleAccounting';
    const ux = accounting ? op.x + 3 : start;
    const uw = accounting ? op.w - 6 : w;
    const uy = yPos + (accounting ? 3 : 1);
    ctx.fillRect(ux, uy, uw, 1);
    if (op.underlineKind === 'double' || op.underlineKind === 'doubleAccounting') ctx.fillRect(ux, uy + 2, uw, 1);
  }
  ctx.restore();
}

/** A white square with a grey outline and a small down triangle; a filtered
 * column adds a funnel, a sorted one an arrow (the triangle then moves to
 * the corner). */
/** A pivot label's +/- button: a white square in a grey frame with a dark minus, and a plus bar when collapsed. */
function drawExpandButton(ctx: CanvasRenderingContext2D, op: Extract<PaintOp, { op: 'expandButton' }>): void {
  const { x, y, size: s } = op;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(x, y, s, s);
  ctx.strokeStyle = '#7f7f7f';
  ctx.lineWidth = 1;
  ctx.strokeRect(x + 0.5, y + 0.5, s - 1, s - 1);
  ctx.fillStyle = '#222222';
  const mid = Math.floor(s / 2);
  ctx.fillRect(x + 2, y + mid, s - 4, 1);
  if (op.collapsed) ctx.fillRect(x + mid, y + 2, 1, s - 4);
}

/** An empty pivot: its outline, its name in bold and the hint wrapped below it, centred. */
function drawPivotPlaceholder(ctx: CanvasRenderingContext2D, op: Extract<PaintOp, { op: 'pivotPlaceholder' }>): void {
  ctx.save();
  ctx.strokeStyle = '#a6a6a6';
  ctx.lineWidth = 1;
  ctx.strokeRect(Math.round(op.x) + 0.5, Math.round(op.y) + 0.5, op.w - 1, op.h - 1);
  ctx.beginPath();
  ctx.rect(op.x, op.y, op.w, op.h);
  ctx.clip();
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.font = 'bold 14.67px Calibri, Carlito, sans-serif';
  ctx.fillStyle = '#000000';
  const cx = op.x + op.w / 2;
  ctx.font = '13.33px Calibri, Carlito, sans-serif';
  const words = op.text.split(/\s+/);
  const lines: string[] = [];
  let line = '';
  for (const w of words) {
    const next = line ? `${line} ${w}` : w;
    if (line && ctx.measureText(next).width > op.w - 16) {
      lines.push(line);
      line = w;
    } else line = next;
  }
  if (line) lines.push(line);
  const top = op.y + op.h / 2 - ((lines.length + 1) * 18) / 2 + 9;
  ctx.font = 'bold 14.67px Calibri, Carlito, sans-serif';
  ctx.fillText(op.name, cx, top);
  ctx.font = '13.33px Calibri, Carlito, sans-serif';
  ctx.fillStyle = '#595959';
  lines.forEach((l, i) => ctx.fillText(l, cx, top + 18 * (i + 1)));
  ctx.restore();
}

function drawFilterButton(ctx: CanvasRenderingContext2D, op: Extract<PaintOp, { op: 'filterButton' }>): void {
  const { x, y, size: s } = op;
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(x, y, s, s);
  ctx.strokeStyle = '#a6a6a6';
  ctx.lineWidth = 1;
  ctx.strokeRect(x + 0.5, y + 0.5, s - 1, s - 1);
  const marked = op.filtered || op.arrow !== null;
  const tw = marked ? s * 0.3 : s * 0.5;
  const tx = marked ? x + s - tw - 2 : x + (s - tw) / 2;
  const ty = marked ? y + s - tw / 2 - 3 : y + s / 2 - tw / 4;
  ctx.fillStyle = '#444444';
  ctx.beginPath();
  ctx.moveTo(tx, ty);
  ctx.lineTo(tx + tw, ty);
  ctx.lineTo(tx + tw / 2, ty + tw / 2);
  ctx.closePath();
  ctx.fill();
  if (op.filtered) {
    ctx.fillStyle = '#217346';
    const fx = x + 2;
    const fy = y + 3;
    const fw = s * 0.45;
    ctx.beginPath();
    ctx.moveTo(fx, fy);
    ctx.lineTo(fx + fw, fy);
    ctx.lineTo(fx + fw * 0.6, fy + fw * 0.5);
    ctx.lineTo(fx + fw * 0.6, fy + fw);
    ctx.lineTo(fx + fw * 0.4, fy + fw);
    ctx.lineTo(fx + fw * 0.4, fy + fw * 0.5);
    ctx.closePath();
    ctx.fill();
  }
  if (op.arrow) {
    ctx.strokeStyle = '#444444';
    const ax = x + (op.filtered ? s * 0.62 : s * 0.35);
    const top = y + 3;
    const bottom = y + s - 3;
    ctx.beginPath();
    ctx.moveTo(ax, top);
    ctx.lineTo(ax, bottom);
    if (op.arrow === 'asc') {
      ctx.moveTo(ax - 2, top + 2);
      ctx.lineTo(ax, top);
      ctx.lineTo(ax + 2, top + 2);
    } else {
      ctx.moveTo(ax - 2, bottom - 2);
      ctx.lineTo(ax, bottom);
      ctx.lineTo(ax + 2, bottom - 2);
    }
    ctx.stroke();
  }
}

type TraceOp = Extract<PaintOp, { op: 'trace' }>;

/** The trace arrows in a few batched paths, one set per colour: boxes,
 * lines, heads and dots each stroked or filled once, so a thousand arrows
 * cost a handful of draw calls. */
/** The part of a segment inside the box [lo, hiX] × [lo, hiY] (Liang–Barsky),
 * or null when none is: a long arrow whose ends both lie far outside the pane
 * is rasterised only where it shows. */
export function clipSegment(x1: number, y1: number, x2: number, y2: number, lo: number, hiX: number, hiY: number): [number, number, number, number] | null {
  let t0 = 0;
  let t1 = 1;
  const dx = x2 - x1;
  const dy = y2 - y1;
  const edges: [number, number][] = [
    [-dx, x1 - lo],
    [dx, hiX - x1],
    [-dy, y1 - lo],
    [dy, hiY - y1],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return null;
      continue;
    }
    const r = q / p;
    if (p < 0) {
      if (r > t1) return null;
      if (r > t0) t0 = r;
    } else {
      if (r < t0) return null;
      if (r < t1) t1 = r;
    }
  }
  return [x1 + t0 * dx, y1 + t0 * dy, x1 + t1 * dx, y1 + t1 * dy];
}

function drawTraces(ctx: CanvasRenderingContext2D, ops: readonly TraceOp[], width: number, height: number): void {
  // What lies beyond this margin of the pane cannot reach a shown pixel.
  const M = 16;
  const shows = (x: number, y: number) => x >= -M && y >= -M && x <= width + M && y <= height + M;
  const colours = [...new Set(ops.map((o) => o.color))];
  ctx.lineWidth = 1.5;
  for (const colour of colours) {
    const mine = ops.filter((o) => o.color === colour);
    ctx.strokeStyle = colour;
    ctx.fillStyle = colour;
    ctx.setLineDash([]);
    ctx.beginPath();
    for (const o of mine) if (o.box) ctx.rect(o.box.x + 0.75, o.box.y + 0.75, Math.max(0, o.box.w - 1.5), Math.max(0, o.box.h - 1.5));
    ctx.stroke();
    for (const dashed of [false, true]) {
      const lines = mine.filter((o) => (o.dash.length > 0) === dashed);
      if (lines.length === 0) continue;
      ctx.setLineDash(dashed ? lines[0].dash : []);
      ctx.beginPath();
      for (const o of lines) {
        // A dashed line keeps its ends, so that its dashes stay put as the sheet scrolls.
        const seg = dashed ? [o.x1, o.y1, o.x2, o.y2] : clipSegment(o.x1, o.y1, o.x2, o.y2, -M, width + M, height + M);
        if (!seg) continue;
        ctx.moveTo(seg[0], seg[1]);
        ctx.lineTo(seg[2], seg[3]);
      }
      ctx.stroke();
    }
    ctx.setLineDash([]);
    ctx.beginPath();
    for (const o of mine) {
      if (shows(o.head[0][0], o.head[0][1])) {
        ctx.moveTo(o.head[0][0], o.head[0][1]);
        ctx.lineTo(o.head[1][0], o.head[1][1]);
        ctx.lineTo(o.head[2][0], o.head[2][1]);
        ctx.closePath();
      }
      if (o.dot && shows(o.x1, o.y1)) {
        ctx.moveTo(o.x1 + 3, o.y1);
        ctx.arc(o.x1, o.y1, 3, 0, Math.PI * 2);
      }
    }
    ctx.fill();
  }
  const icons = ops.filter((o) => o.icon);
  if (icons.length === 0) return;
  ctx.lineWidth = 1;
  ctx.fillStyle = '#ffffff';
  ctx.beginPath();
  for (const o of icons) ctx.rect(o.x1 - 8, o.y1 - 6, 16, 12);
  ctx.fill();
  ctx.strokeStyle = icons[0].color;
  ctx.beginPath();
  for (const o of icons) {
    const x = o.x1 - 8;
    const y = o.y1 - 6;
    ctx.rect(x + 0.5, y + 0.5, 15, 11);
    ctx.moveTo(x + 8, y);
    ctx.lineTo(x + 8, y + 12);
    ctx.moveTo(x, y + 6);
    ctx.lineTo(x + 16, y + 6);
  }
  ctx.stroke();
}

/** A speech bubble (a rounded body with a tail at its lower left) 3 px inside the corner, on whole pixels so its outline stays sharp. */
function drawBubble(ctx: CanvasRenderingContext2D, op: Extract<PaintOp, { op: 'commentMark' }>): void {
  const r = Math.round(op.x) - 3.5;
  const x = r - BUBBLE_W;
  const y = Math.round(op.y) + 3.5;
  const b = y + BUBBLE_H - 3;
  ctx.beginPath();
  ctx.moveTo(x + 1, y);
  ctx.lineTo(r - 1, y);
  ctx.lineTo(r, y + 1);
  ctx.lineTo(r, b - 1);
  ctx.lineTo(r - 1, b);
  ctx.lineTo(x + 4, b);
  ctx.lineTo(x + 1, b + 3);
  ctx.lineTo(x + 1, b);
  ctx.lineTo(x, b - 1);
  ctx.lineTo(x, y + 1);
  ctx.closePath();
  ctx.setLineDash([]);
  if (op.filled) {
    ctx.fillStyle = op.color;
    ctx.fill();
  }
  ctx.strokeStyle = op.color;
  ctx.lineWidth = 1;
  ctx.stroke();
}

export function runOps(ctx: CanvasRenderingContext2D, ops: readonly PaintOp[], width: number, height: number, background?: string): void {
  if (background) {
    ctx.fillStyle = background;
    ctx.fillRect(0, 0, width, height);
  }
  const traces: TraceOp[] = [];
  let pages: PagesOp | null = null;
  const sparks: PlacedSparkline[] = [];
  for (const op of ops) {
    if (sparks.length && op.op !== 'sparkline') paintSparklines(ctx, sparks.splice(0));
    switch (op.op) {
      case 'fill':
        ctx.fillStyle = op.color;
        ctx.fillRect(op.x, op.y, op.w, op.h);
        break;
      case 'pattern':
        ctx.fillStyle = tile(ctx, op.pattern, op.fg, op.bg);
        ctx.fillRect(op.x, op.y, op.w, op.h);
        break;
      case 'gridlines':
        ctx.strokeStyle = '#e1e3e6';
        ctx.lineWidth = 1;
        ctx.setLineDash([]);
        ctx.beginPath();
        for (const x of op.xs) {
          ctx.moveTo(px(x), 0);
          ctx.lineTo(px(x), op.height);
        }
        for (const y of op.ys) {
          ctx.moveTo(0, px(y));
          ctx.lineTo(op.width, px(y));
        }
        ctx.stroke();
        break;
      case 'noteMark':
        ctx.fillStyle = op.color;
        ctx.beginPath();
        ctx.moveTo(op.x - NOTE_MARK_SIZE, op.y);
        ctx.lineTo(op.x, op.y);
        ctx.lineTo(op.x, op.y + NOTE_MARK_SIZE);
        ctx.closePath();
        ctx.fill();
        break;
      case 'commentMark':
        drawBubble(ctx, op);
        break;
      case 'line':
        ctx.strokeStyle = op.color;
        ctx.lineWidth = op.width;
        ctx.setLineDash(op.dash);
        ctx.beginPath();
        ctx.moveTo(px(op.x1), px(op.y1));
        ctx.lineTo(px(op.x2), px(op.y2));
        ctx.stroke();
        ctx.setLineDash([]);
        break;
      case 'bar': {
        if (op.fade) {
          const g = ctx.createLinearGradient(op.x, 0, op.x + op.w, 0);
          g.addColorStop(op.fade === 'left' ? 1 : 0, op.color);
          g.addColorStop(op.fade === 'left' ? 0 : 1, '#ffffff');
          ctx.fillStyle = g;
        } else ctx.fillStyle = op.color;
        ctx.fillRect(op.x, op.y, op.w, op.h);
        if (op.border) {
          ctx.strokeStyle = op.border;
          ctx.lineWidth = 1;
          ctx.strokeRect(op.x + 0.5, op.y + 0.5, Math.max(0, op.w - 1), Math.max(0, op.h - 1));
        }
        if (op.axisX !== undefined) {
          ctx.strokeStyle = op.axisColor ?? '#000';
          ctx.setLineDash([1, 1]);
          ctx.beginPath();
          ctx.moveTo(px(op.axisX), op.y - 1);
          ctx.lineTo(px(op.axisX), op.y + op.h + 1);
          ctx.stroke();
          ctx.setLineDash([]);
        }
        break;
      }
      case 'icon':
        drawIcon(ctx, op.set, op.index, op.x, op.y, op.size);
        break;
      case 'text':
        drawText(ctx, op);
        break;
      case 'sparkline':
        // the pane's sparklines come together and are painted as one batch
        sparks.push(op);
        break;
      case 'filterButton':
        drawFilterButton(ctx, op);
        break;
      case 'expandButton':
        drawExpandButton(ctx, op);
        break;
      case 'pivotPlaceholder':
        drawPivotPlaceholder(ctx, op);
        break;
      case 'triangle':
        ctx.fillStyle = op.color;
        ctx.beginPath();
        ctx.moveTo(op.points[0][0], op.points[0][1]);
        for (const [x, y] of op.points.slice(1)) ctx.lineTo(x, y);
        ctx.closePath();
        ctx.fill();
        break;
      case 'pages':
        pages = op;
        break;
      case 'trace':
        traces.push(op);
        break;
    }
  }
  if (sparks.length) paintSparklines(ctx, sparks);
  if (traces.length) drawTraces(ctx, traces, width, height);
  if (pages) drawPages(ctx, pages);
}
