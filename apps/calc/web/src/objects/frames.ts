// Floating objects over the grid (pictures, charts): their anchors as pixel
// rectangles through the sheet's row and column geometry and back, the eight
// handles, hit tests, and the rectangles a move, a resize or a crop drag
// makes. Pure: no store, no DOM.

import type { AxisGeometry } from '../grid/geometry';

export const EMU_PER_PX = 9525;
export const EMU_PER_PT = 12700;
/** Pointer movement (sheet pixels) before a press on an object becomes a drag. */
export const DRAG_THRESHOLD = 3;
/** The smallest side a resize leaves. */
export const MIN_SIDE = 24;
/** Crop values are in 1/100,000 of the image's own size. */
export const CROP_WHOLE = 100000;

export interface CellOffset {
  col: number;
  row: number;
  colOffset: number;
  rowOffset: number;
}

/** Where a drawing object sits; lengths in EMU. */
export type ObjectAnchor =
  | { type: 'twoCell'; from: CellOffset; to: CellOffset }
  | { type: 'oneCell'; from: CellOffset; width: number; height: number }
  | { type: 'absolute'; x: number; y: number; width: number; height: number };

/** A rectangle in sheet pixels from the sheet's top-left corner. */
export interface PxRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface AxesGeometry {
  col: AxisGeometry;
  row: AxisGeometry;
}

export interface Crop {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export type Handle = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';
export const HANDLES: readonly Handle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const px = (emu: unknown): number => num(emu) / EMU_PER_PX;
const emu = (p: number): number => Math.max(0, Math.round(p * EMU_PER_PX));

function corner(c: CellOffset, geo: AxesGeometry): { x: number; y: number } {
  return { x: geo.col.offset(num(c.col)) + px(c.colOffset), y: geo.row.offset(num(c.row)) + px(c.rowOffset) };
}

/** The pixel rectangle of an anchor on the sheet as it is laid out now. */
export function anchorRect(a: ObjectAnchor, geo: AxesGeometry): PxRect {
  if (a.type === 'absolute') return { x: px(a.x), y: px(a.y), w: Math.max(0, px(a.width)), h: Math.max(0, px(a.height)) };
  const p = corner(a.from, geo);
  if (a.type === 'oneCell') return { x: p.x, y: p.y, w: Math.max(0, px(a.width)), h: Math.max(0, px(a.height)) };
  const q = corner(a.to, geo);
  return { x: p.x, y: p.y, w: Math.max(0, q.x - p.x), h: Math.max(0, q.y - p.y) };
}

/** The cell holding a sheet point and the distance into it, in EMU. */
export function pointCell(x: number, y: number, geo: AxesGeometry): CellOffset {
  const col = geo.col.indexAt(Math.max(0, x));
  const row = geo.row.indexAt(Math.max(0, y));
  return { col, row, colOffset: emu(x - geo.col.offset(col)), rowOffset: emu(y - geo.row.offset(row)) };
}

/** An anchor of the given kind for a pixel rectangle. */
export function rectAnchor(r: PxRect, type: ObjectAnchor['type'], geo: AxesGeometry): ObjectAnchor {
  const x = Math.max(0, r.x);
  const y = Math.max(0, r.y);
  if (type === 'absolute') return { type, x: emu(x), y: emu(y), width: emu(r.w), height: emu(r.h) };
  const from = pointCell(x, y, geo);
  if (type === 'oneCell') return { type, from, width: emu(r.w), height: emu(r.h) };
  return { type, from, to: pointCell(x + r.w, y + r.h, geo) };
}

/** The centre of each handle. */
export function handlePoint(r: PxRect, h: Handle): { x: number; y: number } {
  const x = h.includes('w') ? r.x : h.includes('e') ? r.x + r.w : r.x + r.w / 2;
  const y = h.startsWith('n') ? r.y : h.startsWith('s') ? r.y + r.h : r.y + r.h / 2;
  return { x, y };
}

/** How near (pixels, largest axis distance) the pointer must be to a handle. */
export function handleReach(r: PxRect): number {
  return Math.max(4, Math.min(16, r.w / 6, r.h / 6));
}

/** The handle of a rectangle under a sheet point (the nearest one wins), or null. */
export function handleAt(r: PxRect, x: number, y: number): Handle | null {
  const reach = handleReach(r);
  let best: Handle | null = null;
  let bestD = Infinity;
  for (const h of HANDLES) {
    const p = handlePoint(r, h);
    const d = Math.max(Math.abs(x - p.x), Math.abs(y - p.y));
    if (d <= reach && d < bestD) {
      best = h;
      bestD = d;
    }
  }
  return best;
}

export function contains(r: PxRect, x: number, y: number): boolean {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

/** The CSS z-index above every drawing object: the selected object's handles. */
export const HANDLES_Z = 2147483647;

/** The CSS z-index of a drawing object from its stacking position (`zIndex`
 * of its record, bottom lowest, shared by charts, pictures and slicers):
 * above 0, where the layers' own marks lie, and below the handles. Objects
 * of equal positions stack as their layers come: charts, pictures, slicers. */
export function stackZ(zIndex: number | undefined): number {
  const z = typeof zIndex === 'number' && Number.isFinite(zIndex) ? Math.floor(zIndex) : 0;
  return Math.min(Math.max(z, 0), HANDLES_Z - 2) + 1;
}

/** The topmost (last) item whose rectangle holds the point. */
export function topmostAt<T extends { rect: PxRect }>(items: readonly T[], x: number, y: number): T | undefined {
  for (let i = items.length - 1; i >= 0; i--) if (contains(items[i].rect, x, y)) return items[i];
  return undefined;
}

/** The line edge (start of an index, or the axis end) nearest a pixel position. */
export function nearestEdge(axis: AxisGeometry, p: number): number {
  const i = axis.indexAt(Math.max(0, p));
  const a = axis.offset(i);
  const b = axis.offset(axis.nextShown(i));
  return p - a <= b - p ? a : b;
}

/** The rectangle moved by (dx, dy), never left of or above the sheet origin;
 * with `snap` its top-left corner goes to the nearest column and row edges. */
export function moveRect(r: PxRect, dx: number, dy: number, snap?: AxesGeometry): PxRect {
  let x = Math.max(0, r.x + dx);
  let y = Math.max(0, r.y + dy);
  if (snap) {
    x = nearestEdge(snap.col, x);
    y = nearestEdge(snap.row, y);
  }
  return { x, y, w: r.w, h: r.h };
}

/** The rectangle with the handle's sides dragged by (dx, dy): each side at
 * least MIN_SIDE (or `min`) from the opposite one, never past the sheet
 * origin; with `snap` the dragged sides go to the nearest cell edges. */
export function resizeRect(r: PxRect, h: Handle, dx: number, dy: number, snap?: AxesGeometry, min = MIN_SIDE): PxRect {
  let l = r.x;
  let t = r.y;
  let rt = r.x + r.w;
  let b = r.y + r.h;
  if (h.includes('w')) {
    l = Math.max(0, r.x + dx);
    if (snap) l = nearestEdge(snap.col, l);
    l = Math.max(0, Math.min(l, rt - min));
  } else if (h.includes('e')) {
    rt = r.x + r.w + dx;
    if (snap) rt = nearestEdge(snap.col, rt);
    rt = Math.max(rt, l + min);
  }
  if (h.startsWith('n')) {
    t = Math.max(0, r.y + dy);
    if (snap) t = nearestEdge(snap.row, t);
    t = Math.max(0, Math.min(t, b - min));
  } else if (h.startsWith('s')) {
    b = r.y + r.h + dy;
    if (snap) b = nearestEdge(snap.row, b);
    b = Math.max(b, t + min);
  }
  return { x: l, y: t, w: rt - l, h: b - t };
}

const clampCrop = (v: number): number => Math.max(-CROP_WHOLE, Math.min(99000, v));

/** The crop after the visible rectangle `from` became `to` in a crop drag:
 * each side's crop grows by the distance that side moved inwards, as a share
 * of the whole image's size on that axis. */
export function cropAfter(crop: Crop, from: PxRect, to: PxRect): Crop {
  const fullW = from.w / Math.max(0.01, 1 - (crop.left + crop.right) / CROP_WHOLE);
  const fullH = from.h / Math.max(0.01, 1 - (crop.top + crop.bottom) / CROP_WHOLE);
  const share = (d: number, full: number) => (full > 0 ? Math.round((d / full) * CROP_WHOLE) : 0);
  return {
    left: clampCrop(crop.left + share(to.x - from.x, fullW)),
    top: clampCrop(crop.top + share(to.y - from.y, fullH)),
    right: clampCrop(crop.right + share(from.x + from.w - (to.x + to.w), fullW)),
    bottom: clampCrop(crop.bottom + share(from.y + from.h - (to.y + to.h), fullH)),
  };
}

/** Where the whole image lies relative to its visible (cropped) rectangle:
 * its offset and size in pixels. Negative crops leave space around it. */
export function imageBox(r: PxRect, crop: Crop | undefined): PxRect {
  if (!crop) return { x: 0, y: 0, w: r.w, h: r.h };
  const fw = r.w / Math.max(0.01, 1 - (crop.left + crop.right) / CROP_WHOLE);
  const fh = r.h / Math.max(0.01, 1 - (crop.top + crop.bottom) / CROP_WHOLE);
  return { x: (-fw * crop.left) / CROP_WHOLE, y: (-fh * crop.top) / CROP_WHOLE, w: fw, h: fh };
}

/** A natural image size scaled down to fit 640 px on its longer side. */
export function fitInsertSize(width: number, height: number, limit = 640): { w: number; h: number } {
  const f = Math.min(1, limit / Math.max(width, height, 1));
  return { w: Math.max(1, Math.round(width * f)), h: Math.max(1, Math.round(height * f)) };
}
