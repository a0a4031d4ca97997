// Render: the chart frame, the title, the legend and the plot of the
// chart's kind, into a scene. Bad input never throws: anything unreadable
// falls back on its default, and an unknown kind draws the unsupported text.
import { Builder, manualLayout } from './builder';
import { drawCategoryPlot } from './category';
import { drawLegend } from './legend';
import type { ChartDataJson, ChartJson } from './model';
import type { RenderOptions } from './options';
import { drawPiePlot } from './pie';
import { drawScatterPlot } from './scatter';
import type { ChartScene, Rect } from './scene';
import { fillPaint, lineStroke, seriesStyles, type SeriesStyle } from './style';
import { PT } from './text';

const KNOWN_KINDS = new Set(['bar', 'line', 'area', 'pie', 'doughnut', 'scatter', 'combo']);
const MAX_SIDE = 16384;

function asObject<T>(v: unknown): T {
  return (v && typeof v === 'object' && !Array.isArray(v) ? v : {}) as T;
}

function side(v: number): number {
  return Number.isFinite(v) ? Math.max(1, Math.min(MAX_SIDE, v)) : 1;
}

/** Renders a chart into a scene of at least 1 × 1 px. */
export function render(chartIn: ChartJson | unknown, dataIn: ChartDataJson | unknown, width: number, height: number, options: RenderOptions = {}): ChartScene {
  const chart = asObject<ChartJson>(chartIn);
  const data = asObject<ChartDataJson>(dataIn);
  const w = side(width);
  const h = side(height);
  const b = new Builder(chart, w, h, asObject<RenderOptions>(options));
  try {
    draw(b, chart, data);
  } catch (e) {
    // a fault in one chart must not take the sheet down: show the frame only
    if (typeof console !== 'undefined') console.error('chart render failed', e);
    b.items.splice(1);
    b.hits.splice(1);
  }
  return { width: w, height: h, items: b.items, hits: b.hits, plot: b.plot, axes: b.axes, titleText: b.titleText };
}

function drawFrame(b: Builder, chart: ChartJson): void {
  const ca = asObject<NonNullable<ChartJson['chartArea']>>(chart.chartArea);
  const box = { x: 0.5, y: 0.5, w: b.width - 1, h: b.height - 1 };
  const optionFill = typeof b.options.area?.fill === 'string' && /^#[0-9A-Fa-f]{6}$/.test(b.options.area.fill) ? b.options.area.fill.toUpperCase() : '#FFFFFF';
  const paint = ca.fill ? fillPaint(ca.fill, box, optionFill, b.theme) : { fill: optionFill };
  let stroke;
  if (ca.line) stroke = lineStroke(ca.line, '#D9D9D9', 1, b.theme);
  else if (b.thumbnail || b.options.area?.stroke === null) stroke = null;
  else {
    const s = b.options.area?.stroke;
    stroke = { color: typeof s === 'string' && /^#[0-9A-Fa-f]{6}$/.test(s) ? s.toUpperCase() : '#D9D9D9', width: 1 };
  }
  const extra: Record<string, unknown> = {};
  if (ca.shadow) extra.shadow = true;
  if (chart.roundedCorners && !b.thumbnail) extra.radius = 8;
  b.rect(box.x, box.y, box.w, box.h, paint, stroke, { type: 'chartArea' }, extra);
  b.hitRect(0, 0, b.width, b.height, { type: 'chartArea' });
}

function titleText(chart: ChartJson, data: ChartDataJson, styles: SeriesStyle[]): string | undefined {
  if (typeof data.title === 'string' && data.title !== '') return data.title;
  const t = chart.title;
  if (!t || typeof t !== 'object') return undefined;
  const src = t.text;
  if (src && typeof src === 'object') {
    if (src.type === 'literal' && typeof src.text === 'string') return src.text;
    if (src.type === 'ref') {
      const c = src.cache as unknown;
      if (typeof c === 'string') return c;
      if (Array.isArray(c)) return c.filter((x) => x !== null && x !== undefined).map(String).join(' ');
    }
  }
  if (styles.length === 1) return styles[0].name;
  return undefined;
}

function drawTitle(b: Builder, chart: ChartJson, data: ChartDataJson, styles: SeriesStyle[], area: Rect): Rect {
  if (b.thumbnail) return area;
  const text = titleText(chart, data, styles);
  if (text === undefined || text === '') return area;
  const t = asObject<NonNullable<ChartJson['title']>>(chart.title);
  const look = b.look(14 * PT, t.textFormat);
  const lineH = look.size * 1.2;
  const tw = b.measure(text, look);
  const el = { type: 'title' as const };
  const lay = manualLayout(t.layout);
  b.titleText = text;
  if (lay) {
    const x = lay.x * b.width + 4;
    const y = lay.y * b.height + 2;
    b.text(x, y, text, look, 'left', 'top', el, look.rotation || undefined);
    b.hitRect(x - 2, y - 1, tw + 4, lineH + 2, el);
  } else {
    const x = b.width / 2;
    b.text(x, area.y, text, look, 'center', 'top', el, look.rotation || undefined);
    b.hitRect(x - tw / 2 - 2, area.y - 1, tw + 4, lineH + 2, el);
  }
  if (t.overlay) return area;
  return { x: area.x, y: area.y + lineH + 6, w: area.w, h: Math.max(1, area.h - lineH - 6) };
}

function draw(b: Builder, chart: ChartJson, data: ChartDataJson): void {
  drawFrame(b, chart);
  const kind = asObject<{ type?: unknown; kind?: unknown }>(chart.kind);
  const type = typeof kind.type === 'string' ? kind.type : '';
  if (!KNOWN_KINDS.has(type)) {
    const name = type === 'unsupported' && typeof kind.kind === 'string' ? kind.kind : type || '?';
    const text = b.labels.unsupported.replace('{kind}', name.slice(0, 64));
    b.text(b.width / 2, b.height / 2, text, b.look(12, undefined), 'center', 'middle', { type: 'chartArea' });
    return;
  }
  const styles = seriesStyles(chart, data, b.theme, b.labels.series);
  const pad = b.thumbnail ? 3 : 8;
  let area: Rect = { x: pad, y: pad, w: Math.max(1, b.width - 2 * pad), h: Math.max(1, b.height - 2 * pad) };
  area = drawTitle(b, chart, data, styles, area);
  area = drawLegend(b, styles, area);
  const plotBg = b.items.length;
  const hitsBefore = b.hits.length;
  if (type === 'pie' || type === 'doughnut') drawPiePlot(b, styles, area, type === 'doughnut');
  else if (type === 'scatter' || (type === 'combo' && styles.length > 0 && styles.every((s) => s.family === 'scatter'))) drawScatterPlot(b, styles, area);
  else drawCategoryPlot(b, styles, area);
  insertPlotArea(b, chart, plotBg, hitsBefore);
}

/** The plot area's fill and border go under the plot's items, its hit region under the plot's regions. */
function insertPlotArea(b: Builder, chart: ChartJson, at: number, hitAt: number): void {
  const plot = b.plot;
  if (!plot) return;
  const el = { type: 'plotArea' as const };
  b.hits.splice(hitAt, 0, { shape: 'rect', x: plot.x, y: plot.y, w: plot.w, h: plot.h, el });
  const pa = chart.plotArea;
  if (!pa || typeof pa !== 'object') return;
  const paint = pa.fill ? fillPaint(pa.fill, plot, null, b.theme) : null;
  const stroke = pa.line ? lineStroke(pa.line, '#D9D9D9', 1, b.theme) : null;
  if (!paint && !stroke && !pa.shadow) return;
  const count = b.items.length;
  b.rect(plot.x, plot.y, plot.w, plot.h, paint, stroke, el, pa.shadow ? { shadow: true } : undefined);
  const item = b.items.splice(count, 1)[0];
  b.items.splice(at, 0, item);
}
