// Fills, lines and the computed style of each series (kind, family, palette
// colour, fill, stroke, width, dash, marker, smoothing, labels).
import { paletteColor, resolveColor } from './color';
import type {
  ChartJson,
  ChartKindJson,
  DashName,
  DataPointJson,
  DataLabelsJson,
  FillJson,
  LineFormatJson,
  MarkerJson,
  SeriesDataJson,
  SeriesJson,
} from './model';
import { pictureDataUrl } from './picture';
import type { Gradient, Rect } from './scene';
import { PT } from './text';

export const EMU_PER_PX = 9525;

const DASHES: Record<string, number[]> = {
  dot: [1, 3],
  dash: [4, 3],
  lgDash: [8, 3],
  dashDot: [4, 3, 1, 3],
  lgDashDot: [8, 3, 1, 3],
  lgDashDotDot: [8, 3, 1, 3, 1, 3],
  sysDash: [3, 1],
  sysDot: [1, 1],
  sysDashDot: [3, 1, 1, 1],
  sysDashDotDot: [3, 1, 1, 1, 1, 1],
};

/** The dash pattern of a named dash, scaled by the line width; none for solid lines. */
export function dashPattern(name: DashName | string | undefined, width: number): number[] | undefined {
  if (!name || !Object.prototype.hasOwnProperty.call(DASHES, name)) return undefined;
  const w = Math.max(0.5, width);
  return DASHES[name].map((v) => round2(v * w));
}

export const round2 = (v: number): number => Math.round(v * 100) / 100 + 0; // + 0: no -0 in a scene

/** A resolved stroke: null when there is no line. */
export interface Stroke {
  color: string;
  width: number;
  dash?: number[];
}

/** The stroke of a line format; `null` when it is off. */
export function lineStroke(
  line: LineFormatJson | undefined,
  fallbackColor: string | null,
  fallbackWidth: number,
  theme?: Record<string, string>,
): Stroke | null {
  if (line && typeof line === 'object' && line.none) return null;
  const color = line?.color ? resolveColor(line.color, fallbackColor ?? '#000000', theme) : fallbackColor;
  if (color === null) return null;
  const width = typeof line?.width === 'number' && Number.isFinite(line.width) && line.width >= 0
    ? Math.min(line.width / EMU_PER_PX, 200)
    : fallbackWidth;
  return { color, width, dash: dashPattern(line?.dash, width) };
}

/** What fills a shape: a colour, a gradient or a picture (with its colour underneath). */
export interface Paint {
  fill?: string;
  gradient?: Gradient;
  image?: string;
  tile?: boolean;
}

/** The paint of a fill over a rectangle; `null` for "no fill", `fallback` when absent. */
export function fillPaint(fill: FillJson | undefined, box: Rect, fallback: string | null, theme?: Record<string, string>): Paint | null {
  if (!fill || typeof fill !== 'object') return fallback === null ? null : { fill: fallback };
  switch (fill.type) {
    case 'none':
      return null;
    case 'solid':
      return { fill: resolveColor(fill.color, fallback ?? '#FFFFFF', theme) };
    case 'gradient': {
      const stops = (Array.isArray(fill.stops) ? fill.stops : [])
        .slice(0, 64)
        .map((s) => ({
          pos: Math.max(0, Math.min(1, typeof s?.pos === 'number' && Number.isFinite(s.pos) ? s.pos : 0)),
          color: resolveColor(s?.color, '#FFFFFF', theme),
        }));
      if (stops.length === 0) return null;
      const cx = box.x + box.w / 2;
      const cy = box.y + box.h / 2;
      if (fill.radial) {
        const r = round2(Math.hypot(box.w, box.h) / 2);
        return { fill: stops[0].color, gradient: { x0: round2(cx), y0: round2(cy), x1: round2(cx), y1: round2(cy), radial: true, r, stops } };
      }
      const a = ((typeof fill.angle === 'number' && Number.isFinite(fill.angle) ? fill.angle : 0) * Math.PI) / 180;
      const half = (Math.abs(box.w * Math.cos(a)) + Math.abs(box.h * Math.sin(a))) / 2;
      const dx = Math.cos(a) * half;
      const dy = Math.sin(a) * half;
      return {
        fill: stops[0].color,
        gradient: { x0: round2(cx - dx), y0: round2(cy - dy), x1: round2(cx + dx), y1: round2(cy + dy), stops },
      };
    }
    case 'picture': {
      const url = pictureDataUrl(fill.media);
      return url ? { fill: fallback ?? undefined, image: url, tile: fill.tile === true } : fallback === null ? null : { fill: fallback };
    }
    default:
      return fallback === null ? null : { fill: fallback };
  }
}

/** The plain colour of a fill (the first stop of a gradient), null for none, undefined when absent. */
export function fillColor(fill: FillJson | undefined, theme?: Record<string, string>): string | null | undefined {
  if (!fill || typeof fill !== 'object') return undefined;
  if (fill.type === 'none') return null;
  if (fill.type === 'solid') return resolveColor(fill.color, '#000000', theme);
  if (fill.type === 'gradient' && Array.isArray(fill.stops) && fill.stops.length > 0) return resolveColor(fill.stops[0]?.color, '#000000', theme);
  return undefined;
}

export type Family = 'bar' | 'line' | 'area' | 'pie' | 'doughnut' | 'scatter';

export interface MarkerStyle {
  symbol: string;
  /** px */
  size: number;
  fill: string | null;
  stroke: string | null;
}

export interface SeriesStyle {
  index: number;
  kind: ChartKindJson;
  family: Family;
  /** bar direction "bar": categories run down the vertical axis */
  horizontal: boolean;
  grouping: string;
  secondary: boolean;
  color: string;
  fill: string | null;
  stroke: string | null;
  width: number;
  dash?: number[];
  marker: MarkerStyle | null;
  smooth: boolean;
  labels?: DataLabelsJson;
  name: string;
  values: (number | null)[];
  categories: string[];
  /** the groups of categories in levels, as the data gives them (checked where drawn) */
  categoryLevels?: unknown;
  xValues?: (number | null)[];
  formatCode?: string;
  categoryFormatCode?: string;
  labelTexts?: (string | null)[];
  errorData?: { plus?: (number | null)[]; minus?: (number | null)[] }[];
  src: SeriesJson;
}

const DEFAULT_COMBO_KIND: ChartKindJson = { type: 'bar', direction: 'column', grouping: 'clustered' };

function familyOf(kind: ChartKindJson): Family {
  switch (kind.type) {
    case 'line':
    case 'area':
    case 'pie':
    case 'doughnut':
    case 'scatter':
      return kind.type;
    default:
      return 'bar';
  }
}

function groupingOf(kind: ChartKindJson): string {
  const g = (kind as { grouping?: unknown }).grouping;
  if (g === 'stacked' || g === 'percentStacked') return g;
  return kind.type === 'bar' ? 'clustered' : 'standard';
}

const MAX_POINTS = 1_000_000;

function numberList(v: unknown): (number | null)[] {
  if (!Array.isArray(v)) return [];
  const n = Math.min(v.length, MAX_POINTS);
  const out = new Array<number | null>(n);
  for (let i = 0; i < n; i += 1) {
    const x = v[i];
    out[i] = typeof x === 'number' && Number.isFinite(x) ? x : null;
  }
  return out;
}

function textList(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const n = Math.min(v.length, MAX_POINTS);
  const out = new Array<string>(n);
  for (let i = 0; i < n; i += 1) out[i] = v[i] === null || v[i] === undefined ? '' : String(v[i]);
  return out;
}

const SCATTER_MARKERS = new Set(['marker', 'lineMarker', 'smoothMarker']);

/** The computed styles of every series: one per model series (or data series when the model has fewer). */
export function seriesStyles(chart: ChartJson, data: { series?: SeriesDataJson[] }, theme: Record<string, string> | undefined, seriesWord: string): SeriesStyle[] {
  const model = Array.isArray(chart.series) ? chart.series : [];
  const resolved = Array.isArray(data.series) ? data.series : [];
  const n = Math.min(Math.max(model.length, resolved.length), 255);
  const chartKind: ChartKindJson = chart.kind && typeof chart.kind === 'object' ? chart.kind : { type: 'unsupported' };
  const style = typeof chart.style === 'number' ? chart.style : 2;
  const out: SeriesStyle[] = [];
  for (let i = 0; i < n; i += 1) {
    const s: SeriesJson = model[i] && typeof model[i] === 'object' ? model[i] : {};
    const d: SeriesDataJson = resolved[i] && typeof resolved[i] === 'object' ? resolved[i] : {};
    let kind = chartKind;
    if (chartKind.type === 'combo') kind = s.kind && typeof s.kind === 'object' && s.kind.type !== 'combo' ? s.kind : DEFAULT_COMBO_KIND;
    const family = familyOf(kind);
    const color = paletteColor(style, i, n, theme);
    const ownFill = fillColor(s.fill, theme);
    const fill = ownFill === undefined ? color : ownFill;
    const lineOff = s.line?.none === true;
    const lineColor = s.line?.color ? resolveColor(s.line.color, color, theme) : undefined;
    const scatterStyle = kind.type === 'scatter' ? kind.style ?? 'marker' : undefined;
    let stroke: string | null;
    if (family === 'line' || family === 'scatter') {
      const noLines = scatterStyle === 'marker';
      if (lineOff || (noLines && !s.line)) stroke = null;
      else stroke = lineColor ?? (ownFill ?? color);
    } else if (lineOff) stroke = null;
    else stroke = lineColor ?? (family === 'pie' || family === 'doughnut' ? '#FFFFFF' : null);
    const rawWidth = s.line?.width;
    const width = typeof rawWidth === 'number' && Number.isFinite(rawWidth) && rawWidth >= 0
      ? Math.min(rawWidth / EMU_PER_PX, 200)
      : family === 'line' || family === 'scatter' ? 3 : 1;
    let marker: MarkerStyle | null = null;
    if (family === 'line' || family === 'scatter') {
      const kindMarkers = kind.type === 'line' ? kind.markers !== false : SCATTER_MARKERS.has(scatterStyle ?? 'marker');
      const m: MarkerJson | undefined = s.marker && typeof s.marker === 'object' ? s.marker : undefined;
      if (!(m?.symbol === 'none' || (!m && !kindMarkers))) {
        const base = lineColor ?? (ownFill ?? color);
        const mFill = fillColor(m?.fill, theme);
        marker = {
          symbol: !m?.symbol || m.symbol === 'auto' ? 'circle' : m.symbol,
          size: markerPx(m?.size),
          fill: mFill === undefined ? base : mFill,
          stroke: m?.line?.none ? null : m?.line?.color ? resolveColor(m.line.color, base, theme) : base,
        };
      }
    }
    const smooth = typeof s.smooth === 'boolean' ? s.smooth : scatterStyle === 'smooth' || scatterStyle === 'smoothMarker';
    const name = typeof d.name === 'string' && d.name !== '' ? d.name : literalName(s) ?? `${seriesWord}${i + 1}`;
    out.push({
      index: i,
      kind,
      family,
      horizontal: kind.type === 'bar' && kind.direction === 'bar',
      grouping: groupingOf(kind),
      secondary: s.axis === 'secondary',
      color,
      fill,
      stroke,
      width,
      dash: lineOff ? undefined : dashPattern(s.line?.dash, width),
      marker,
      smooth,
      labels: s.dataLabels ?? chart.dataLabels,
      name,
      values: numberList(d.values),
      categories: textList(d.categories),
      categoryLevels: Array.isArray(d.categoryLevels) ? d.categoryLevels : undefined,
      xValues: Array.isArray(d.xValues) ? numberList(d.xValues) : undefined,
      formatCode: typeof d.formatCode === 'string' ? d.formatCode : undefined,
      categoryFormatCode: typeof d.categoryFormatCode === 'string' ? d.categoryFormatCode : undefined,
      labelTexts: Array.isArray(d.labelTexts) ? d.labelTexts.map((t) => (typeof t === 'string' ? t : null)) : undefined,
      errorData: Array.isArray(d.errorBars) ? d.errorBars : undefined,
      src: s,
    });
  }
  return out;
}

export function markerPx(sizePt: unknown): number {
  const pt = typeof sizePt === 'number' && Number.isFinite(sizePt) ? Math.max(2, Math.min(72, sizePt)) : 5;
  return pt * PT;
}

function literalName(s: SeriesJson): string | undefined {
  const n = s.name;
  if (n && typeof n === 'object' && n.type === 'literal' && typeof n.text === 'string' && n.text !== '') return n.text;
  return undefined;
}

const pointMaps = new WeakMap<SeriesJson, Map<number, DataPointJson>>();

/** The data point entry of a series for point i (indexed once per series). */
export function dataPoint(s: SeriesStyle, i: number): DataPointJson | undefined {
  const pts = s.src.dataPoints;
  if (!Array.isArray(pts) || pts.length === 0) return undefined;
  let map = pointMaps.get(s.src);
  if (!map) {
    map = new Map();
    for (const p of pts) if (p && typeof p.idx === 'number' && !map.has(p.idx)) map.set(p.idx, p);
    pointMaps.set(s.src, map);
  }
  return map.get(i);
}
