// Data labels: which parts a label shows (cell text, series name, category,
// value, percentage), its format and position, and where it is drawn
// beside a bar end, a point or a slice.
import { manualLayout, type Builder } from './builder';
import type { DataLabelsJson, LabelPosition, ManualLayoutJson, PointLabelJson, TextFormatJson } from './model';
import type { Point } from './scene';
import type { SeriesStyle } from './style';
import { DEFAULT_TEXT_PX, type TextLook } from './text';

export interface LabelSpec {
  text: string;
  position?: LabelPosition;
  look: TextLook;
  layout?: ManualLayoutJson;
  leaderLines: boolean;
  w: number;
  h: number;
}

const pointEntries = new WeakMap<DataLabelsJson, Map<number, PointLabelJson>>();

function pointEntry(labels: DataLabelsJson, i: number): PointLabelJson | undefined {
  if (!Array.isArray(labels.points) || labels.points.length === 0) return undefined;
  let map = pointEntries.get(labels);
  if (!map) {
    map = new Map();
    for (const p of labels.points) if (p && typeof p.idx === 'number' && !map.has(p.idx)) map.set(p.idx, p);
    pointEntries.set(labels, map);
  }
  return map.get(i);
}

/** Whether a series shows any labels at all (cheap check before a loop over its points). */
export function hasLabels(s: SeriesStyle): boolean {
  const l = s.labels;
  if (!l || typeof l !== 'object') return false;
  return !!(l.showValue || l.showPercent || l.showCategory || l.showSeries || l.showRange || (Array.isArray(l.points) && l.points.length > 0));
}

/** The label of point i, or null when it shows nothing. */
export function labelSpec(
  b: Builder,
  s: SeriesStyle,
  i: number,
  value: number | null,
  category: string,
  percent: number | null,
): LabelSpec | null {
  const l = s.labels;
  if (!l || typeof l !== 'object' || b.thumbnail) return null;
  const own = pointEntry(l, i);
  if (own?.delete) return null;
  const flags = own ?? l;
  const parts: string[] = [];
  if (flags.showRange) {
    const t = s.labelTexts?.[i];
    if (typeof t === 'string' && t !== '') parts.push(t);
  }
  if (flags.showSeries) parts.push(s.name);
  if (flags.showCategory && category !== '') parts.push(category);
  if (flags.showValue && value !== null) parts.push(b.tools.format(value, own?.numberFormat ?? l.numberFormat ?? s.formatCode ?? 'General'));
  if (flags.showPercent && percent !== null && Number.isFinite(percent)) parts.push(b.tools.format(percent, '0%'));
  if (parts.length === 0) return null;
  const text = parts.join(', ');
  const format: TextFormatJson | undefined = own?.textFormat ?? l.textFormat;
  const look = b.look(DEFAULT_TEXT_PX, format);
  return {
    text,
    position: own?.position ?? l.position,
    look,
    layout: own?.layout ?? (own ? undefined : l.layout),
    leaderLines: l.leaderLines === true,
    w: b.measure(text, look),
    h: look.size * 1.2,
  };
}

/** Draws a label centred on (cx, cy), or at its manual layout with a leader line from `anchor`. */
export function drawLabel(b: Builder, spec: LabelSpec, cx: number, cy: number, series: number, point: number, anchor?: Point): void {
  const el = { type: 'dataLabels' as const, series, point };
  let x = cx;
  let y = cy;
  const lay = manualLayout(spec.layout);
  if (lay) {
    x = lay.x * b.width + spec.w / 2;
    y = lay.y * b.height + spec.h / 2;
    if (spec.leaderLines && anchor) b.path(`M${anchor.x} ${anchor.y}L${x} ${y}`, undefined, { color: '#A6A6A6', width: 1 }, el);
  }
  b.text(x, y, spec.text, spec.look, 'center', 'middle', el);
  b.hitRect(x - spec.w / 2 - 2, y - spec.h / 2 - 1, spec.w + 4, spec.h + 2, el);
}

/**
 * The centre of a bar or area label: `end` and `base` are the value end and
 * the base of the bar along the value direction (`horizontal` bars run left
 * to right), `cross` its centre across.
 */
export function barLabelCentre(spec: LabelSpec, position: LabelPosition, end: number, base: number, cross: number, horizontal: boolean): Point {
  const half = horizontal ? spec.w / 2 + 4 : spec.h / 2 + 3;
  const dir = end >= base ? 1 : -1; // along the axis from base to end
  let along: number;
  switch (position) {
    case 'insideEnd':
      along = end - dir * half;
      break;
    case 'insideBase':
      along = base + dir * half;
      break;
    case 'center':
      along = (end + base) / 2;
      break;
    default:
      along = end + dir * half;
  }
  return horizontal ? { x: along, y: cross } : { x: cross, y: along };
}

/** The centre of a label beside a point. */
export function pointLabelCentre(spec: LabelSpec, position: LabelPosition | undefined, x: number, y: number): Point {
  switch (position) {
    case 'left':
      return { x: x - 6 - spec.w / 2, y };
    case 'top':
      return { x, y: y - 4 - spec.h / 2 };
    case 'bottom':
      return { x, y: y + 4 + spec.h / 2 };
    case 'center':
      return { x, y };
    default:
      return { x: x + 6 + spec.w / 2, y };
  }
}
