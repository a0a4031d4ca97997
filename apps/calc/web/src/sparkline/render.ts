// The sparkline renderer: one sparkline of a group drawn into a cell
// rectangle as a short list of rectangles, dots and lines, then painted on a
// canvas or written as SVG. It keeps no state; the group's shared scale is
// computed once per group and frame by the caller (groupScale).

import type { Color } from '../protocol/types';
import type { PlacedSparkline, SparkItem } from '../grid/sparklines';

export type { PlacedSparkline, SparkCell, SparkFrame, SparkItem } from '../grid/sparklines';
import { applyTint, THEME_COLORS } from '../grid/colors';
import { DEFAULT_COLORS } from './styles';
import type { ColorKey, SparklineAxis, SparklineColors, SparklineData, SparklineGroup } from './types';


export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Scale {
  min: number;
  max: number;
}



/** Theme slot → RRGGBB, over the default theme. */
export type Theme = Record<string, string>;

const r2 = (v: number) => Math.round(v * 100) / 100;

// Tinted theme colours by base and tint: a frame draws the same few thousands of times.
const tinted = new Map<string, string>();
function tint(base: string, t: number): string {
  const key = `${base}|${t}`;
  let hit = tinted.get(key);
  if (hit === undefined) {
    if (tinted.size > 4096) tinted.clear();
    hit = applyTint(base, t);
    tinted.set(key, hit);
  }
  return hit;
}

/** A colour as CSS "#RRGGBB"; automatic takes the given default. */
export function resolveSparkColor(c: Color | undefined, theme: Theme, fallback: string): string {
  if (!c || c.kind === 'auto') return fallback;
  if (c.kind === 'rgb') {
    const v = String(c.value ?? '').replace('#', '');
    return /^[0-9a-fA-F]{6,8}$/.test(v) ? `#${v.slice(-6).toUpperCase()}` : fallback;
  }
  const base = theme[c.value?.slot ?? ''] ?? THEME_COLORS[c.value?.slot ?? ''] ?? '000000';
  return tint(base, Number(c.value?.tint) || 0);
}

/** The values as drawn: blanks (null, not finite) become 0 with "zero", else null. */
function shownValues(group: SparklineGroup, data: SparklineData): (number | null)[] {
  const zero = group.emptyCells === 'zero';
  return (data.values ?? []).map((v) => (typeof v === 'number' && Number.isFinite(v) ? v : zero ? 0 : null));
}

/** The lowest and highest value over every sparkline of the group (0 counted where "zero" fills a blank); null without values. */
export function groupScale(group: SparklineGroup, data: readonly SparklineData[]): Scale | null {
  let min = Infinity;
  let max = -Infinity;
  const zero = group.emptyCells === 'zero';
  for (const d of data) {
    for (const v of d?.values ?? []) {
      const x = typeof v === 'number' && Number.isFinite(v) ? v : zero ? 0 : null;
      if (x === null) continue;
      if (x < min) min = x;
      if (x > max) max = x;
    }
  }
  return min <= max ? { min, max } : null;
}

/** Whether either end of the group's axis is shared by the whole group. */
export function usesGroupScale(group: SparklineGroup): boolean {
  return group.minAxis?.type === 'group' || group.maxAxis?.type === 'group';
}

function axisEnd(axis: SparklineAxis | undefined, own: number, shared: number | undefined): number {
  if (axis?.type === 'custom' && Number.isFinite(axis.value)) return axis.value;
  if (axis?.type === 'group' && shared !== undefined) return shared;
  return own;
}

/** Draws one sparkline of the group into the cell rectangle; nothing without values or when all are blank.
 * `px` is the size of one screen pixel in the cell's units (above 1 when the grid is zoomed out): the
 * least a bar is high or wide, so that the lowest column stays a bar on screen at every zoom. */
export function renderSparkline(group: SparklineGroup, data: SparklineData, cell: Box, theme: Theme = {}, scale: Scale | null = null, px = 1): SparkItem[] {
  let values = shownValues(group, data);
  let dates = data.dates ? data.dates.slice(0, values.length) : undefined;
  if (group.rightToLeft) {
    values = values.reverse();
    dates = dates?.reverse();
  }
  const n = values.length;
  let firstI = -1;
  let lastI = -1;
  let hiI = -1;
  let loI = -1;
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v === null) continue;
    if (firstI < 0) firstI = i;
    lastI = i;
    if (hiI < 0 || v > values[hiI]!) hiI = i;
    if (loI < 0 || v < values[loI]!) loI = i;
  }
  if (firstI < 0) return [];
  const L = cell.x + 2;
  const T = cell.y + 3;
  const W = cell.w - 4;
  const H = cell.h - 6;
  if (W <= 0 || H <= 0) return [];

  const colors: SparklineColors = group.colors ?? DEFAULT_COLORS;
  const resolved: Partial<Record<ColorKey, string>> = {};
  const color = (k: ColorKey) => (resolved[k] ??= resolveSparkColor(colors[k], theme, '') || resolveSparkColor(DEFAULT_COLORS[k], theme, '#000000'));
  const special = (i: number): string | null => {
    const v = values[i];
    if (group.high && i === hiI) return color('high');
    if (group.low && i === loI) return color('low');
    if (group.first && i === firstI) return color('first');
    if (group.last && i === lastI) return color('last');
    if (group.negative && v !== null && v < 0) return color('negative');
    return null;
  };
  const kind = group.kind ?? 'line';
  const items: SparkItem[] = [];
  const hline = (y: number) => items.push({ kind: 'line', points: [[r2(L), r2(y)], [r2(L + W), r2(y)]], color: color('axis'), width: 1, axis: true });

  const slot = W / n;
  const bw = Math.max(px, slot * 0.8);
  if (kind === 'winLoss') {
    const mid = T + H / 2;
    if (group.showAxis) hline(mid);
    for (let i = 0; i < n; i++) {
      const v = values[i];
      if (v === null || v === 0) continue;
      const x = L + i * slot + (slot - bw) / 2;
      const c = special(i) ?? color('series');
      if (v > 0) items.push({ kind: 'rect', x: r2(x), y: r2(T), w: r2(bw), h: r2(mid - 0.5 - T), color: c });
      else items.push({ kind: 'rect', x: r2(x), y: r2(mid + 0.5), w: r2(bw), h: r2(T + H - mid - 0.5), color: c });
    }
    return items;
  }

  let ownMin = Infinity;
  let ownMax = -Infinity;
  for (const v of values) {
    if (v === null) continue;
    if (v < ownMin) ownMin = v;
    if (v > ownMax) ownMax = v;
  }
  let min = axisEnd(group.minAxis, ownMin, scale?.min);
  let max = axisEnd(group.maxAxis, ownMax, scale?.max);
  if (min === max) {
    min -= 1;
    max += 1;
  }
  const lo = Math.min(min, max);
  const hi = Math.max(min, max);
  const y = (v: number) => T + H - ((Math.max(lo, Math.min(hi, v)) - min) / (max - min)) * H;
  const zeroInside = lo <= 0 && hi >= 0;

  if (kind === 'column') {
    const base = zeroInside ? y(0) : hi < 0 ? T : T + H;
    for (let i = 0; i < n; i++) {
      const v = values[i];
      if (v === null) continue;
      const yv = y(v);
      let top = Math.min(yv, base);
      let h = Math.abs(yv - base);
      if (h < px) {
        h = px;
        top = yv < base || (yv === base && base !== T) ? base - px : base;
      }
      items.push({ kind: 'rect', x: r2(L + i * slot + (slot - bw) / 2), y: r2(top), w: r2(bw), h: r2(h), color: special(i) ?? color('series') });
    }
    if (group.showAxis && zeroInside) hline(y(0));
    return items;
  }

  // line
  const width = Math.max(0.5, (Number.isFinite(group.lineWeight) ? group.lineWeight! : 0.75) * (4 / 3));
  let xs: (i: number) => number = (i) => (n > 1 ? L + (i * W) / (n - 1) : L + W / 2);
  if (dates) {
    let dmin = Infinity;
    let dmax = -Infinity;
    let all = true;
    for (let i = 0; i < n && all; i++) {
      if (values[i] === null) continue;
      const d = dates[i];
      if (typeof d !== 'number' || !Number.isFinite(d)) all = false;
      else {
        if (d < dmin) dmin = d;
        if (d > dmax) dmax = d;
      }
    }
    if (all && dmax > dmin) xs = (i) => L + (((dates![i] as number) - dmin) / (dmax - dmin)) * W;
  }
  if (group.showAxis && zeroInside) hline(y(0));
  const series = color('series');
  let run: [number, number][] = [];
  const flush = () => {
    if (run.length >= 2) items.push({ kind: 'line', points: run, color: series, width: r2(width) });
    run = [];
  };
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v === null) {
      if (group.emptyCells !== 'span') flush();
      continue;
    }
    run.push([r2(xs(i)), r2(y(v))]);
  }
  flush();
  const radius = r2(Math.max(1.5, 1.25 * width));
  for (let i = 0; i < n; i++) {
    const v = values[i];
    if (v === null) continue;
    const c = special(i) ?? (group.markers ? color('markers') : null);
    if (c) items.push({ kind: 'dot', x: r2(xs(i)), y: r2(y(v)), r: radius, color: c });
  }
  return items;
}

// A bar's top and bottom on whole device pixels: where the zoom or the screen's scale puts a cell between
// pixels, a bar one screen pixel high (the least the renderer draws) would otherwise be painted as two
// half-tone rows, a faint line instead of a bar. Every bar keeps at least one row.
function barRows(ctx: CanvasRenderingContext2D): (y: number, h: number) => [number, number] {
  const m = typeof ctx.getTransform === 'function' ? ctx.getTransform() : null;
  if (!m || m.b !== 0 || m.c !== 0 || !(m.d > 0)) return (y, h) => [y, h];
  return (y, h) => {
    const top = Math.round(m.d * y + m.f);
    const bottom = Math.max(top + 1, Math.round(m.d * (y + h) + m.f));
    return [(top - m.f) / m.d, (bottom - top) / m.d];
  };
}

/** Paints the items on a canvas; lines with round joins and caps. */
export function paintSparkline(ctx: CanvasRenderingContext2D, items: readonly SparkItem[]): void {
  const rows = barRows(ctx);
  for (const it of items) {
    if (it.kind === 'rect') {
      ctx.fillStyle = it.color;
      const [y, h] = rows(it.y, it.h);
      ctx.fillRect(it.x, y, it.w, h);
    } else if (it.kind === 'dot') {
      ctx.fillStyle = it.color;
      ctx.beginPath();
      ctx.arc(it.x, it.y, it.r, 0, Math.PI * 2);
      ctx.fill();
    } else {
      ctx.strokeStyle = it.color;
      ctx.lineWidth = it.width;
      ctx.lineJoin = 'round';
      ctx.lineCap = 'round';
      ctx.beginPath();
      it.points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
      ctx.stroke();
    }
  }
}


const inside = new WeakMap<readonly SparkItem[], { w: number; h: number; fits: boolean }>();

/** Whether every item, with its stroke or radius, stays inside the w × h cell (then no clip is needed). */
function fitsCell(items: readonly SparkItem[], w: number, h: number): boolean {
  const hit = inside.get(items);
  if (hit && hit.w === w && hit.h === h) return hit.fits;
  let fits = true;
  for (const it of items) {
    if (it.kind === 'rect') fits = it.x >= 0 && it.y >= 0 && it.x + it.w <= w && it.y + it.h <= h;
    else if (it.kind === 'dot') fits = it.x - it.r >= 0 && it.y - it.r >= 0 && it.x + it.r <= w && it.y + it.r <= h;
    else {
      const m = it.width / 2;
      fits = it.points.every(([x, y]) => x - m >= 0 && y - m >= 0 && x + m <= w && y + m <= h);
    }
    if (!fits) break;
  }
  inside.set(items, { w, h, fits });
  return fits;
}

/** Paints many sparklines of one pane: items of one kind and colour are drawn
 * as one path, layer by layer as each cell orders them (axis, line or bars,
 * dots); cells whose drawing would cross their edges are drawn one by one,
 * clipped to the cell. Cells do not overlap, so the layers keep each cell's order. */
export function paintSparklines(ctx: CanvasRenderingContext2D, cells: readonly PlacedSparkline[]): void {
  type Batch = { layer: number; first: SparkItem; list: { x: number; y: number; it: SparkItem }[] };
  const batches = new Map<string, Batch>();
  const clipped: PlacedSparkline[] = [];
  for (const c of cells) {
    if (!fitsCell(c.items, c.w, c.h)) {
      clipped.push(c);
      continue;
    }
    const classes: string[] = [];
    for (const it of c.items) {
      const cls = it.kind === 'line' ? (it.axis ? 'axis' : 'line') : it.kind;
      let layer = classes.indexOf(cls);
      if (layer < 0) layer = classes.push(cls) - 1;
      const key = `${layer}|${it.kind}|${it.color}|${it.kind === 'line' ? it.width : 0}`;
      let b = batches.get(key);
      if (!b) batches.set(key, (b = { layer, first: it, list: [] }));
      b.list.push({ x: c.x, y: c.y, it });
    }
  }
  const ordered = [...batches.values()].sort((a, b) => a.layer - b.layer);
  const rows = barRows(ctx);
  for (const b of ordered) {
    ctx.beginPath();
    for (const { x, y, it } of b.list) {
      if (it.kind === 'rect') {
        const [top, h] = rows(y + it.y, it.h);
        ctx.rect(x + it.x, top, it.w, h);
      } else if (it.kind === 'dot') {
        ctx.moveTo(x + it.x + it.r, y + it.y);
        ctx.arc(x + it.x, y + it.y, it.r, 0, Math.PI * 2);
      } else it.points.forEach(([px, py], i) => (i === 0 ? ctx.moveTo(x + px, y + py) : ctx.lineTo(x + px, y + py)));
    }
    const it = b.first;
    if (it.kind === 'line') {
      ctx.strokeStyle = it.color;
      ctx.lineWidth = it.width;
      ctx.lineJoin = 'round';
      ctx.lineCap = 'round';
      ctx.stroke();
    } else {
      ctx.fillStyle = it.color;
      ctx.fill();
    }
  }
  for (const c of clipped) {
    ctx.save();
    ctx.translate(c.x, c.y);
    ctx.beginPath();
    ctx.rect(0, 0, c.w, c.h);
    ctx.clip();
    paintSparkline(ctx, c.items);
    ctx.restore();
  }
}

/** The items as an SVG document of the cell's size. */
export function sparklineSvg(items: readonly SparkItem[], width: number, height: number): string {
  const n = (v: number) => String(r2(v));
  const body = items
    .map((it) => {
      if (it.kind === 'rect') return `<rect x="${n(it.x)}" y="${n(it.y)}" width="${n(it.w)}" height="${n(it.h)}" fill="${it.color}"/>`;
      if (it.kind === 'dot') return `<circle cx="${n(it.x)}" cy="${n(it.y)}" r="${n(it.r)}" fill="${it.color}"/>`;
      const pts = it.points.map(([x, y]) => `${n(x)},${n(y)}`).join(' ');
      return `<polyline points="${pts}" fill="none" stroke="${it.color}" stroke-width="${n(it.width)}" stroke-linejoin="round" stroke-linecap="round"/>`;
    })
    .join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${n(width)}" height="${n(height)}" viewBox="0 0 ${n(width)} ${n(height)}">${body}</svg>`;
}
