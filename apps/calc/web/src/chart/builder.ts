// The scene under construction: drawing items rounded to 0.01 px, hit
// regions in drawing order, and the shared context of one render (options,
// text tools, theme, the chart-wide text format).
import type { ChartJson, TextFormatJson } from './model';
import { DEFAULT_LABELS, type ChartLabels, type RenderOptions } from './options';
import type { AxisId, AxisScale, ChartElement, Gradient, HitRegion, HitShape, PathItem, Point, Rect, RectItem, SceneItem, TextItem } from './scene';
import { round2, type Paint, type Stroke } from './style';
import { DEFAULT_TEXT_COLOR, textLook, textTools, type TextLook, type TextTools } from './text';

export class Builder {
  readonly items: SceneItem[] = [];
  readonly hits: HitRegion[] = [];
  readonly axes: Partial<Record<AxisId, AxisScale>> = {};
  plot: Rect | null = null;
  titleText?: string;
  readonly tools: TextTools;
  readonly labels: ChartLabels;
  readonly theme: Record<string, string> | undefined;
  readonly thumbnail: boolean;
  readonly excelScale: boolean;
  readonly autoRotate: boolean;
  readonly textColor: string;

  constructor(
    readonly chart: ChartJson,
    readonly width: number,
    readonly height: number,
    readonly options: RenderOptions,
  ) {
    this.tools = textTools(options.measure, options.format);
    this.labels = { ...DEFAULT_LABELS, ...(options.labels ?? {}) };
    this.theme = options.theme && typeof options.theme === 'object' ? options.theme : undefined;
    this.thumbnail = options.thumbnail === true;
    this.excelScale = options.excelScale === true;
    this.autoRotate = options.autoRotateLabels === true;
    this.textColor = typeof options.textColor === 'string' && /^#[0-9A-Fa-f]{6}$/.test(options.textColor) ? options.textColor.toUpperCase() : DEFAULT_TEXT_COLOR;
  }

  /** The look of an element's text from its default size in px and its own format. */
  look(defaultPx: number, own: TextFormatJson | undefined, bold = false): TextLook {
    return textLook(defaultPx, this.chart.textFormat, own, { bold, color: this.textColor }, this.theme);
  }

  measure(text: string, look: TextLook): number {
    return this.tools.measure(text, look.size, look.bold);
  }

  rect(x: number, y: number, w: number, h: number, paint: Paint | null, stroke: Stroke | null, el?: ChartElement, extra?: Partial<RectItem>): RectItem {
    const item: RectItem = { kind: 'rect', x: round2(x), y: round2(y), w: round2(w), h: round2(h), lineWidth: stroke ? round2(stroke.width) : 1 };
    if (paint?.fill) item.fill = paint.fill;
    if (paint?.gradient) item.gradient = paint.gradient;
    if (paint?.image) {
      item.image = paint.image;
      if (paint.tile) item.tile = true;
    }
    if (stroke && stroke.width > 0) {
      item.stroke = stroke.color;
      if (stroke.dash) item.dash = stroke.dash;
    }
    if (el) item.el = el;
    if (extra) Object.assign(item, extra);
    this.items.push(item);
    return item;
  }

  path(d: string, fill: string | null | undefined, stroke: Stroke | null, el?: ChartElement, extra?: Partial<PathItem>): PathItem {
    const item: PathItem = { kind: 'path', d, lineWidth: stroke ? round2(stroke.width) : 1 };
    if (fill) item.fill = fill;
    if (stroke && stroke.width > 0) {
      item.stroke = stroke.color;
      if (stroke.dash) item.dash = stroke.dash;
    }
    if (el) item.el = el;
    if (extra) Object.assign(item, extra);
    this.items.push(item);
    return item;
  }

  gradientPath(d: string, gradient: Gradient | undefined, fill: string | undefined, stroke: Stroke | null, el?: ChartElement, extra?: Partial<PathItem>): PathItem {
    const item = this.path(d, fill, stroke, el, extra);
    if (gradient) item.gradient = gradient;
    return item;
  }

  text(x: number, y: number, text: string, look: TextLook, align: TextItem['align'], baseline: TextItem['baseline'], el?: ChartElement, rotate?: number): TextItem {
    const item: TextItem = { kind: 'text', x: round2(x), y: round2(y), text, size: round2(look.size), color: look.color, align, baseline };
    if (look.bold) item.bold = true;
    if (look.italic) item.italic = true;
    if (look.font) item.font = look.font;
    if (rotate) item.rotate = rotate;
    if (el) item.el = el;
    this.items.push(item);
    return item;
  }

  hit(shape: HitShape, el: ChartElement): void {
    this.hits.push({ ...shape, el } as HitRegion);
  }

  hitRect(x: number, y: number, w: number, h: number, el: ChartElement): void {
    this.hit({ shape: 'rect', x: round2(Math.min(x, x + w)), y: round2(Math.min(y, y + h)), w: round2(Math.abs(w)), h: round2(Math.abs(h)) }, el);
  }

  hitLine(points: Point[], width: number, el: ChartElement): void {
    if (points.length === 0) return;
    this.hit({ shape: 'polyline', points, width }, el);
  }
}

/** SVG path data of a polyline. */
export function polylineD(points: Point[], close = false): string {
  if (points.length === 0) return '';
  const parts: string[] = new Array(points.length);
  for (let i = 0; i < points.length; i += 1) parts[i] = (i === 0 ? 'M' : 'L') + round2(points[i].x) + ' ' + round2(points[i].y);
  return parts.join('') + (close ? 'Z' : '');
}

/** SVG path data of a smooth curve through the points: cubic Bézier segments with control points 1/6 of the neighbours' difference away. */
export function smoothD(p: Point[]): string {
  if (p.length < 3) return polylineD(p);
  const out: string[] = ['M' + round2(p[0].x) + ' ' + round2(p[0].y)];
  for (let i = 0; i < p.length - 1; i += 1) {
    const p0 = p[Math.max(0, i - 1)];
    const p1 = p[i];
    const p2 = p[i + 1];
    const p3 = p[Math.min(p.length - 1, i + 2)];
    const c1x = p1.x + (p2.x - p0.x) / 6;
    const c1y = p1.y + (p2.y - p0.y) / 6;
    const c2x = p2.x - (p3.x - p1.x) / 6;
    const c2y = p2.y - (p3.y - p1.y) / 6;
    out.push('C' + round2(c1x) + ' ' + round2(c1y) + ' ' + round2(c2x) + ' ' + round2(c2y) + ' ' + round2(p2.x) + ' ' + round2(p2.y));
  }
  return out.join('');
}

export function rectD(x: number, y: number, w: number, h: number): string {
  return `M${round2(x)} ${round2(y)}h${round2(w)}v${round2(h)}h${round2(-w)}Z`;
}


/**
 * A manual layout as fractions a scene can use: x and y finite, each
 * fraction kept within −1..2 (a file may say anything), w and h positive
 * or absent. Undefined when there is no usable layout.
 */
export function manualLayout(l: unknown): { x: number; y: number; w?: number; h?: number } | undefined {
  if (!l || typeof l !== 'object') return undefined;
  const m = l as { x?: unknown; y?: unknown; w?: unknown; h?: unknown };
  if (typeof m.x !== 'number' || typeof m.y !== 'number' || !Number.isFinite(m.x) || !Number.isFinite(m.y)) return undefined;
  const f = (v: number): number => Math.max(-1, Math.min(2, v));
  const size = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.min(2, v) : undefined);
  return { x: f(m.x), y: f(m.y), w: size(m.w), h: size(m.h) };
}
