// Painting a scene on a canvas, and the selection marks over it. Picture
// fills load asynchronously from their data URLs; a finished load calls the
// redraw callback that the chart controller sets.
import { isPictureUrl } from './picture';
import { safeFontName } from './text';
import { HANDLE_SIZE, SELECTION_COLOR, type ChartScene, type PathItem, type RectItem, type SelectionMarks, type TextItem } from './scene';

export const FONT_FALLBACK = "Calibri, Carlito, 'Liberation Sans', Arial, sans-serif";

let redraw: (() => void) | null = null;
const MAX_IMAGES = 64;
const images = new Map<string, HTMLImageElement | null>();

/** Called when a picture fill's image has loaded, so that the chart can be painted again. */
export function setImageRedraw(cb: (() => void) | null): void {
  redraw = cb;
}

function image(url: string): HTMLImageElement | null {
  if (images.has(url)) {
    const img = images.get(url) ?? null;
    return img && img.complete && img.naturalWidth > 0 ? img : null;
  }
  if (typeof Image === 'undefined') return null;
  if (images.size >= MAX_IMAGES) {
    const oldest = images.keys().next().value;
    if (oldest !== undefined) images.delete(oldest);
  }
  const img = new Image();
  images.set(url, img);
  img.onload = () => redraw?.();
  img.onerror = () => images.set(url, null);
  img.src = url;
  return null;
}

/** The CSS font of a text item. */
export function cssFont(t: Pick<TextItem, 'size' | 'bold' | 'italic' | 'font'>): string {
  const font = safeFontName(t.font);
  const size = Number.isFinite(t.size) && t.size > 0 ? t.size : 12;
  return `${t.italic ? 'italic ' : ''}${t.bold ? 'bold ' : ''}${size}px ${font ? `'${font}', ` : ''}${FONT_FALLBACK}`;
}

function roundedPath(ctx: CanvasRenderingContext2D, r: RectItem): void {
  ctx.beginPath();
  const rad = Math.max(0, Math.min(r.radius ?? 0, r.w / 2, r.h / 2));
  if (rad > 0 && typeof ctx.roundRect === 'function') ctx.roundRect(r.x, r.y, r.w, r.h, rad);
  else ctx.rect(r.x, r.y, r.w, r.h);
}

function gradientOf(ctx: CanvasRenderingContext2D, g: NonNullable<RectItem['gradient']>): CanvasGradient {
  const grad = g.radial ? ctx.createRadialGradient(g.x0, g.y0, 0, g.x0, g.y0, Math.max(0, g.r ?? 0)) : ctx.createLinearGradient(g.x0, g.y0, g.x1, g.y1);
  for (const s of g.stops) grad.addColorStop(Math.max(0, Math.min(1, s.pos)), s.color);
  return grad;
}

function paintRect(ctx: CanvasRenderingContext2D, r: RectItem): void {
  const simple = !r.gradient && !r.image && !r.shadow && !r.radius;
  ctx.setLineDash(r.dash ?? []);
  if (simple) {
    if (r.fill) {
      ctx.fillStyle = r.fill;
      ctx.fillRect(r.x, r.y, r.w, r.h);
    }
    if (r.stroke) {
      ctx.strokeStyle = r.stroke;
      ctx.lineWidth = r.lineWidth;
      ctx.strokeRect(r.x, r.y, r.w, r.h);
    }
    return;
  }
  roundedPath(ctx, r);
  const fill = r.gradient ? gradientOf(ctx, r.gradient) : (r.fill ?? (r.shadow ? '#FFFFFF' : null));
  if (fill) {
    ctx.save();
    if (r.shadow) {
      ctx.shadowColor = 'rgba(0,0,0,0.4)';
      ctx.shadowBlur = 4;
      ctx.shadowOffsetX = 2;
      ctx.shadowOffsetY = 2;
    }
    ctx.fillStyle = fill;
    ctx.fill();
    ctx.restore();
  }
  if (isPictureUrl(r.image)) {
    const img = image(r.image);
    if (img) {
      ctx.save();
      roundedPath(ctx, r);
      ctx.clip();
      if (r.tile) {
        const pattern = ctx.createPattern(img, 'repeat');
        if (pattern) {
          ctx.fillStyle = pattern;
          ctx.fillRect(r.x, r.y, r.w, r.h);
        }
      } else ctx.drawImage(img, r.x, r.y, r.w, r.h);
      ctx.restore();
    }
  }
  if (r.stroke) {
    roundedPath(ctx, r);
    ctx.strokeStyle = r.stroke;
    ctx.lineWidth = r.lineWidth;
    ctx.stroke();
  }
}

const paths = new WeakMap<PathItem, Path2D>();
const strokeChunks = new WeakMap<PathItem, Path2D[] | null>();

const POLYLINE = /^[ML0-9.\- ]*$/;
const CHUNK = 256;

/**
 * A long plain polyline stroked in pieces of 256 segments. The canvas
 * strokes one long, self-overlapping thick line many times slower than the
 * same line in pieces; with round joins and caps the pieces meet exactly
 * as the joins would. Null for anything else (curves, arcs, dashes, fills).
 */
function chunks(p: PathItem): Path2D[] | null {
  if (strokeChunks.has(p)) return strokeChunks.get(p) ?? null;
  let out: Path2D[] | null = null;
  if (!p.fill && !p.gradient && !p.dash && p.join === 'round' && p.cap === 'round' && p.d.length > 8 * CHUNK && POLYLINE.test(p.d)) {
    out = [];
    const cmds = p.d.match(/[ML][^ML]*/g) ?? [];
    let piece: string[] = [];
    let prev = '';
    for (const c of cmds) {
      if (c[0] === 'M') {
        if (piece.length > 1) out.push(new Path2D(piece.join('')));
        piece = [c];
      } else {
        piece.push(c);
        if (piece.length > CHUNK) {
          out.push(new Path2D(piece.join('')));
          piece = ['M' + c.slice(1)];
        }
      }
      prev = c;
    }
    if (piece.length > 1) out.push(new Path2D(piece.join('')));
    else if (piece.length === 1 && prev[0] === 'M') out.push(new Path2D(piece[0]));
  }
  strokeChunks.set(p, out);
  return out;
}

function paintPath(ctx: CanvasRenderingContext2D, p: PathItem): void {
  if (typeof Path2D === 'undefined') return;
  let path = paths.get(p);
  if (!path) {
    path = new Path2D(p.d);
    paths.set(p, path);
  }
  if (p.clip) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(p.clip.x, p.clip.y, p.clip.w, p.clip.h);
    ctx.clip();
  }
  if (p.gradient || p.fill) {
    ctx.fillStyle = p.gradient ? gradientOf(ctx, p.gradient) : (p.fill as string);
    ctx.fill(path, 'evenodd');
  }
  if (p.stroke) {
    ctx.setLineDash(p.dash ?? []);
    ctx.strokeStyle = p.stroke;
    ctx.lineWidth = p.lineWidth;
    ctx.lineJoin = p.join ?? 'miter';
    ctx.lineCap = p.cap ?? 'butt';
    const pieces = chunks(p);
    if (pieces) for (const piece of pieces) ctx.stroke(piece);
    else ctx.stroke(path);
  }
  if (p.clip) ctx.restore();
}

function paintText(ctx: CanvasRenderingContext2D, t: TextItem): void {
  ctx.font = cssFont(t);
  ctx.fillStyle = t.color;
  ctx.textAlign = t.align;
  ctx.textBaseline = t.baseline;
  if (t.rotate) {
    ctx.save();
    ctx.translate(t.x, t.y);
    ctx.rotate((t.rotate * Math.PI) / 180);
    ctx.fillText(t.text, 0, 0);
    ctx.restore();
  } else ctx.fillText(t.text, t.x, t.y);
}

/** Draws every item of the scene in order. */
export function paint(ctx: CanvasRenderingContext2D, scene: ChartScene): void {
  ctx.save();
  try {
    for (const item of scene.items) {
      if (item.kind === 'rect') paintRect(ctx, item);
      else if (item.kind === 'path') paintPath(ctx, item);
      else paintText(ctx, item);
    }
  } finally {
    ctx.setLineDash([]);
    ctx.restore();
  }
}

/** Draws selection frames and handles (#217346, 1 px frames, white 5 × 5 px handles). */
export function paintSelectionMarks(ctx: CanvasRenderingContext2D, marks: SelectionMarks): void {
  ctx.save();
  ctx.setLineDash([]);
  ctx.lineWidth = 1;
  ctx.strokeStyle = SELECTION_COLOR;
  for (const f of marks.frames) ctx.strokeRect(Math.round(f.x) + 0.5, Math.round(f.y) + 0.5, Math.round(f.w), Math.round(f.h));
  ctx.fillStyle = '#FFFFFF';
  const h = HANDLE_SIZE;
  for (const p of marks.handles) {
    const x = Math.round(p.x - h / 2) + 0.5;
    const y = Math.round(p.y - h / 2) + 0.5;
    ctx.fillRect(x, y, h, h);
    ctx.strokeRect(x, y, h, h);
  }
  ctx.restore();
}
