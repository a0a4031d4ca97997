// Marker symbols of line and scatter series as path data.
import type { Builder } from './builder';
import type { ChartElement } from './scene';
import { round2, type MarkerStyle } from './style';

const STROKED_ONLY = new Set(['x', 'plus', 'star']);

function f(v: number): string {
  return String(round2(v));
}

/** The path data of a marker centred on (x, y). */
export function markerD(symbol: string, x: number, y: number, size: number): string {
  const h = size / 2;
  switch (symbol) {
    case 'square':
      return `M${f(x - h)} ${f(y - h)}H${f(x + h)}V${f(y + h)}H${f(x - h)}Z`;
    case 'diamond':
      return `M${f(x)} ${f(y - h)}L${f(x + h)} ${f(y)}L${f(x)} ${f(y + h)}L${f(x - h)} ${f(y)}Z`;
    case 'triangle':
      return `M${f(x)} ${f(y - h)}L${f(x + h)} ${f(y + h)}L${f(x - h)} ${f(y + h)}Z`;
    case 'x':
      return `M${f(x - h)} ${f(y - h)}L${f(x + h)} ${f(y + h)}M${f(x + h)} ${f(y - h)}L${f(x - h)} ${f(y + h)}`;
    case 'plus':
      return `M${f(x - h)} ${f(y)}H${f(x + h)}M${f(x)} ${f(y - h)}V${f(y + h)}`;
    case 'star':
      return `M${f(x - h)} ${f(y - h)}L${f(x + h)} ${f(y + h)}M${f(x + h)} ${f(y - h)}L${f(x - h)} ${f(y + h)}M${f(x)} ${f(y - h)}V${f(y + h)}`;
    case 'dash': {
      const q = size / 8;
      return `M${f(x - h)} ${f(y - q)}H${f(x + h)}V${f(y + q)}H${f(x - h)}Z`;
    }
    case 'dot':
      return circleD(x, y, size / 4);
    default:
      return circleD(x, y, h);
  }
}

export function circleD(x: number, y: number, r: number): string {
  return `M${f(x - r)} ${f(y)}A${f(r)} ${f(r)} 0 1 0 ${f(x + r)} ${f(y)}A${f(r)} ${f(r)} 0 1 0 ${f(x - r)} ${f(y)}Z`;
}

/** Draws one marker and registers its circle hit region. */
export function drawMarker(b: Builder, m: MarkerStyle, x: number, y: number, el: ChartElement, hit = true): void {
  const stroked = STROKED_ONLY.has(m.symbol);
  const d = markerD(m.symbol, x, y, m.size);
  if (stroked) b.path(d, undefined, { color: m.stroke ?? m.fill ?? '#000000', width: 1 }, el);
  else b.path(d, m.fill ?? undefined, m.stroke ? { color: m.stroke, width: 1 } : null, el);
  if (hit) b.hit({ shape: 'circle', cx: round2(x), cy: round2(y), r: round2(Math.max(4, m.size / 2 + 1)) }, el);
}
