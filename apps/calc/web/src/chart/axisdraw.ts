// Pieces of axes shared by the category and scatter plots: tick label
// texts, gridlines, axis titles and the number format of a value axis.
import { manualLayout, type Builder } from './builder';
import type { AxisJson, ChartTitleJson } from './model';
import { minorTicks } from './scale';
import type { AxisId, AxisScale, Rect } from './scene';
import { lineStroke, round2, type SeriesStyle } from './style';
import { DEFAULT_TEXT_PX, PT, type TextLook } from './text';

export const GRID = '#D9D9D9';
export const GRID_MINOR = '#F2F2F2';
export const AXIS_LINE = '#BFBFBF';
export const TITLE_PX = 10 * PT;
/** The margin an axis title takes: 10 pt × 1.2 + 4. */
export const TITLE_MARGIN = TITLE_PX * 1.2 + 4;

/** The number format of a value axis. */
export function valueAxisFormat(axis: AxisJson | undefined, percent: boolean, styles: SeriesStyle[]): string {
  if (axis && typeof axis.numberFormat === 'string' && axis.numberFormat !== '') return axis.numberFormat;
  if (percent) return '0%';
  for (const s of styles) if (s.formatCode) return s.formatCode;
  return 'General';
}

export function tickTexts(b: Builder, scale: AxisScale, code: string): string[] {
  return scale.ticks.map((t) => b.tools.format(t, code));
}

export function widest(b: Builder, texts: string[], look: TextLook): number {
  let w = 0;
  for (const t of texts) w = Math.max(w, b.measure(t, look));
  return w;
}

export function axisLook(b: Builder, axis: AxisJson | undefined): TextLook {
  return b.look(DEFAULT_TEXT_PX, axis?.textFormat);
}

/** Whether a value axis shows tick labels. */
export function showsTickLabels(b: Builder, axis: AxisJson | undefined): boolean {
  return !b.thumbnail && !axis?.delete && axis?.tickLabels !== 'none';
}

/**
 * Gridlines of one axis across the plot: `vertical` when the axis runs up
 * the plot (the lines are horizontal). Minor lines first, then major.
 */
export function drawGridlines(b: Builder, axisId: AxisId, axis: AxisJson | undefined, scale: AxisScale, plot: Rect, vertical: boolean, toPx: (v: number) => number): void {
  const lines = (values: number[], color: string, minor: boolean): void => {
    if (values.length === 0) return;
    const el = minor ? { type: 'gridlines' as const, axis: axisId, minor: true } : { type: 'gridlines' as const, axis: axisId };
    const parts: string[] = [];
    for (const v of values) {
      const p = round2(toPx(v));
      if (vertical) {
        parts.push(`M${round2(plot.x)} ${p}H${round2(plot.x + plot.w)}`);
        b.hitLine([{ x: plot.x, y: p }, { x: plot.x + plot.w, y: p }], 5, el);
      } else {
        parts.push(`M${p} ${round2(plot.y)}V${round2(plot.y + plot.h)}`);
        b.hitLine([{ x: p, y: plot.y }, { x: p, y: plot.y + plot.h }], 5, el);
      }
    }
    b.path(parts.join(''), undefined, { color, width: 1 }, el, { cap: 'butt' });
  };
  if (axis?.minorGridlines) lines(minorTicks(scale), GRID_MINOR, true);
  if (axis?.majorGridlines) lines(scale.ticks, GRID, false);
}

/** The stroke of an axis line (#BFBFBF, 1 px by default). */
export function axisStroke(b: Builder, axis: AxisJson | undefined): ReturnType<typeof lineStroke> {
  return lineStroke(axis?.line, AXIS_LINE, 1, b.theme);
}

function titleText(b: Builder, title: ChartTitleJson): string {
  const t = title.text;
  if (t && typeof t === 'object') {
    if (t.type === 'literal' && typeof t.text === 'string') return t.text;
    if (t.type === 'ref') {
      const c = t.cache as unknown;
      if (typeof c === 'string') return c;
      if (Array.isArray(c)) return c.filter((x) => x !== null && x !== undefined).map(String).join(' ');
    }
  }
  return b.labels.axisTitle;
}

export type Side = 'left' | 'right' | 'top' | 'bottom';

/** Draws an axis title on the side its margin was reserved, 8 px inside the working area. */
export function drawAxisTitle(b: Builder, axisId: AxisId, axis: AxisJson | undefined, side: Side, area: Rect, plot: Rect): void {
  const title = axis?.title;
  if (!title || b.thumbnail || axis?.delete) return;
  const text = titleText(b, title);
  const look = b.look(TITLE_PX, title.textFormat, true);
  const verticalSide = side === 'left' || side === 'right';
  const rotate = look.rotation !== undefined ? look.rotation : verticalSide ? -90 : 0;
  let cx: number;
  let cy: number;
  const inset = 0.6 * TITLE_PX;
  if (side === 'left') [cx, cy] = [area.x + inset, plot.y + plot.h / 2];
  else if (side === 'right') [cx, cy] = [area.x + area.w - inset, plot.y + plot.h / 2];
  else if (side === 'top') [cx, cy] = [plot.x + plot.w / 2, area.y + inset];
  else [cx, cy] = [plot.x + plot.w / 2, area.y + area.h - inset];
  const lay = manualLayout(title.layout);
  if (lay) [cx, cy] = [lay.x * b.width, lay.y * b.height];
  const el = { type: 'axisTitle' as const, axis: axisId };
  b.text(cx, cy, text, look, 'center', 'middle', el, rotate || undefined);
  const w = b.measure(text, look) + 6;
  const h = look.size * 1.2 + 2;
  if (rotate) b.hitRect(cx - h / 2, cy - w / 2, h, w, el);
  else b.hitRect(cx - w / 2, cy - h / 2, w, h, el);
}
