// Hit testing (topmost region first), element bounds and selection marks.
import { sameElement, type ChartElement, type ChartScene, type HitRegion, type Point, type Rect, type SelectionMarks } from './scene';

const TAU = Math.PI * 2;

function boundsOf(r: HitRegion): Rect {
  switch (r.shape) {
    case 'rect':
      return { x: r.x, y: r.y, w: r.w, h: r.h };
    case 'circle':
      return { x: r.cx - r.r, y: r.cy - r.r, w: 2 * r.r, h: 2 * r.r };
    case 'sector':
      return { x: r.cx - r.r1, y: r.cy - r.r1, w: 2 * r.r1, h: 2 * r.r1 };
    default: {
      let x0 = Infinity;
      let y0 = Infinity;
      let x1 = -Infinity;
      let y1 = -Infinity;
      for (const p of r.points) {
        if (p.x < x0) x0 = p.x;
        if (p.y < y0) y0 = p.y;
        if (p.x > x1) x1 = p.x;
        if (p.y > y1) y1 = p.y;
      }
      const pad = r.shape === 'polyline' ? r.width / 2 : 0;
      if (x0 > x1) return { x: 0, y: 0, w: 0, h: 0 };
      return { x: x0 - pad, y: y0 - pad, w: x1 - x0 + 2 * pad, h: y1 - y0 + 2 * pad };
    }
  }
}

const boxes = new WeakMap<HitRegion, Rect>();

function box(r: HitRegion): Rect {
  let b = boxes.get(r);
  if (!b) {
    b = boundsOf(r);
    boxes.set(r, b);
  }
  return b;
}

function segmentDistance2(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = Math.max(0, Math.min(1, t));
  const ex = a.x + t * dx - p.x;
  const ey = a.y + t * dy - p.y;
  return ex * ex + ey * ey;
}

/** Whether a region holds the point. */
export function contains(r: HitRegion, x: number, y: number): boolean {
  const b = box(r);
  if (x < b.x || x > b.x + b.w || y < b.y || y > b.y + b.h) return false;
  switch (r.shape) {
    case 'rect':
      return true;
    case 'circle':
      return (x - r.cx) ** 2 + (y - r.cy) ** 2 <= r.r * r.r;
    case 'sector': {
      const d = Math.hypot(x - r.cx, y - r.cy);
      if (d < r.r0 || d > r.r1) return false;
      let a = Math.atan2(x - r.cx, -(y - r.cy)); // clockwise from 12 o'clock
      if (a < 0) a += TAU;
      let a0 = r.a0 % TAU;
      if (a0 < 0) a0 += TAU;
      const sweep = r.a1 - r.a0;
      if (sweep >= TAU) return true;
      let rel = a - a0;
      if (rel < 0) rel += TAU;
      return rel <= sweep;
    }
    case 'polygon': {
      let inside = false;
      const p = r.points;
      for (let i = 0, j = p.length - 1; i < p.length; j = i, i += 1) {
        if (p[i].y > y !== p[j].y > y && x < ((p[j].x - p[i].x) * (y - p[i].y)) / (p[j].y - p[i].y) + p[i].x) inside = !inside;
      }
      return inside;
    }
    case 'polyline': {
      const lim = (r.width / 2) ** 2;
      const p = r.points;
      const pt = { x, y };
      if (p.length === 1) return segmentDistance2(pt, p[0], p[0]) <= lim;
      for (let i = 1; i < p.length; i += 1) if (segmentDistance2(pt, p[i - 1], p[i]) <= lim) return true;
      return false;
    }
    default:
      return false;
  }
}

/** The element of the topmost hit region that holds (x, y), or null. */
export function hitTest(scene: ChartScene, x: number, y: number): ChartElement | null {
  if (!Number.isFinite(x) || !Number.isFinite(y)) return null;
  const hits = scene.hits;
  for (let i = hits.length - 1; i >= 0; i -= 1) if (contains(hits[i], x, y)) return hits[i].el;
  return null;
}

function matches(region: ChartElement, el: ChartElement): boolean {
  if ((el.type === 'series' || el.type === 'dataLabels') && el.point === undefined) {
    return region.type === el.type && region.series === el.series;
  }
  return sameElement(region, el);
}

function union(a: Rect | null, b: Rect): Rect {
  if (!a) return { ...b };
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

/** The union of the bounding boxes of the element's regions (a series without a point includes all its points). */
export function elementBounds(scene: ChartScene, el: ChartElement): Rect | null {
  let out: Rect | null = null;
  for (const r of scene.hits) if (matches(r.el, el)) out = union(out, box(r));
  return out;
}

/** The frames and handles shown for a selected element. */
export function selectionMarks(scene: ChartScene, el: ChartElement): SelectionMarks {
  const marks: SelectionMarks = { frames: [], handles: [] };
  if (!el || el.type === 'chartArea') return marks;
  if (el.type === 'series' || el.type === 'trendline') {
    const regions = scene.hits.filter((r) => matches(r.el, el));
    const pointwise = regions.filter((r) => r.shape === 'rect' || r.shape === 'circle' || r.shape === 'sector');
    if (pointwise.length > 0) {
      for (const r of pointwise) {
        if (r.shape === 'rect') marks.handles.push({ x: r.x, y: r.y }, { x: r.x + r.w, y: r.y }, { x: r.x, y: r.y + r.h }, { x: r.x + r.w, y: r.y + r.h });
        else if (r.shape === 'circle') marks.handles.push({ x: r.cx, y: r.cy });
        else if (r.shape === 'sector') {
          const mid = (r.a0 + r.a1) / 2;
          for (const rad of [r.r1, (r.r0 + r.r1) / 2]) marks.handles.push({ x: r.cx + rad * Math.sin(mid), y: r.cy - rad * Math.cos(mid) });
        }
      }
      return marks;
    }
    for (const r of regions) {
      if (r.shape !== 'polyline' && r.shape !== 'polygon') continue;
      const n = Math.max(1, Math.floor(r.points.length / 20));
      for (let i = 0; i < r.points.length; i += n) marks.handles.push({ ...r.points[i] });
    }
    return marks;
  }
  const b = elementBounds(scene, el);
  if (!b) return marks;
  marks.frames.push(b);
  marks.handles.push({ x: b.x, y: b.y }, { x: b.x + b.w, y: b.y }, { x: b.x, y: b.y + b.h }, { x: b.x + b.w, y: b.y + b.h });
  return marks;
}
