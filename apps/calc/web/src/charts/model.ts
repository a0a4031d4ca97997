// The chart records as the page reads and writes them: the chart model, its
// series and axes, the chart objects of a sheet and their anchors. Members the
// page does not touch travel along untouched (the index signatures).

import type { ObjectAnchor } from '../objects/frames';

export type Grouping = 'standard' | 'clustered' | 'stacked' | 'percentStacked';
export type ScatterStyle = 'marker' | 'line' | 'lineMarker' | 'smooth' | 'smoothMarker';
export type LabelPosition = 'outsideEnd' | 'insideEnd' | 'insideBase' | 'center' | 'bestFit' | 'left' | 'right' | 'top' | 'bottom';
export type LegendPosition = 'right' | 'left' | 'top' | 'bottom' | 'topRight';

export type ChartKind =
  | { type: 'bar'; direction: 'column' | 'bar'; grouping: Grouping }
  | { type: 'line'; grouping: Grouping; markers: boolean }
  | { type: 'area'; grouping: Grouping }
  | { type: 'pie' }
  | { type: 'doughnut' }
  | { type: 'scatter'; style: ScatterStyle }
  | { type: 'combo' }
  | { type: 'unsupported'; kind: string; xml?: string };

export type ChartValue = number | string | null;

export type DataRef = { type: 'ref'; formula: string; cache?: unknown[] } | { type: 'literal'; values: ChartValue[] };

export type TextSource = { type: 'literal'; text: string } | { type: 'ref'; formula: string };

export interface LineFormat {
  none?: boolean;
  color?: unknown;
  width?: number;
  dash?: string;
  [key: string]: unknown;
}

export interface DataLabels {
  showValue?: boolean;
  showPercent?: boolean;
  showCategory?: boolean;
  showSeries?: boolean;
  showRange?: boolean;
  position?: LabelPosition;
  points?: { idx: number; position?: LabelPosition; [key: string]: unknown }[];
  [key: string]: unknown;
}

export interface Series {
  name?: TextSource;
  values: DataRef;
  categories?: DataRef;
  kind?: ChartKind;
  axis?: 'primary' | 'secondary';
  fill?: unknown;
  line?: LineFormat;
  marker?: { symbol: string; size?: number; fill?: unknown; line?: LineFormat };
  dataLabels?: DataLabels;
  dataPoints?: { idx: number; fill?: unknown; line?: LineFormat; marker?: unknown }[];
  trendline?: { kind: { type: string; order?: number; period?: number }; [key: string]: unknown };
  errorBars?: { direction?: 'x'; amount: { type: string; value?: number }; [key: string]: unknown }[];
  smooth?: boolean;
  [key: string]: unknown;
}

export interface Axis {
  delete?: boolean;
  title?: ChartTitle;
  majorGridlines?: boolean;
  minorGridlines?: boolean;
  crosses?: { type: 'autoZero' | 'min' | 'max' } | { type: 'at'; value: number };
  [key: string]: unknown;
}

export interface ChartTitle {
  text?: TextSource;
  overlay?: boolean;
  layout?: ManualLayout;
  [key: string]: unknown;
}

export interface ManualLayout {
  x: number;
  y: number;
  w?: number;
  h?: number;
}

export interface Chart {
  kind: ChartKind;
  series: Series[];
  categories?: DataRef;
  axes: { cat: Axis; val: Axis; secondVal?: Axis };
  title?: ChartTitle;
  legend?: { position: LegendPosition; overlay?: boolean };
  legendLayout?: ManualLayout;
  plotLayout?: ManualLayout;
  dataLabels?: DataLabels;
  dataTable?: { keys?: boolean; horizontal?: boolean; vertical?: boolean; outline?: boolean; [key: string]: unknown };
  style?: number;
  varyColors?: boolean;
  gapWidth?: number;
  overlap?: number;
  holeSize?: number;
  firstSliceAngle?: number;
  displayBlanksAs?: 'gap' | 'zero' | 'span';
  plotVisibleOnly?: boolean;
  highLowLines?: LineFormat;
  upDownBars?: { gapWidth?: number; [key: string]: unknown };
  [key: string]: unknown;
}

export type { CellOffset } from '../objects/frames';
export type ChartAnchor = ObjectAnchor;

export interface ChartObject {
  id: number;
  name?: string;
  anchor: ChartAnchor;
  chart: Chart;
  pivot?: unknown;
  /** The stacking position among the sheet's charts, pictures and slicers (bottom lowest). */
  zIndex?: number;
}

/** A resolved series of the "chartData" reply. */
export interface SeriesData {
  name?: string;
  categories?: string[];
  values?: (number | null)[];
  xValues?: (number | null)[];
  formatCode?: string;
  [key: string]: unknown;
}

export interface ChartData {
  title?: string;
  series: SeriesData[];
  [key: string]: unknown;
}

/** A deep copy of plain JSON data. */
export function clone<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T);
}

/** JSON text of a value with object keys sorted, for comparing records whatever their member order. */
export function stableText(v: unknown): string {
  return JSON.stringify(v, (_k, x: unknown) => {
    if (x && typeof x === 'object' && !Array.isArray(x)) {
      const o = x as Record<string, unknown>;
      return Object.fromEntries(Object.keys(o).sort().map((k) => [k, o[k]]));
    }
    return x;
  });
}

export function sameJson(a: unknown, b: unknown): boolean {
  return stableText(a) === stableText(b);
}

export function isChartObject(v: unknown): v is ChartObject {
  if (!v || typeof v !== 'object') return false;
  const o = v as Record<string, unknown>;
  if (typeof o.id !== 'number' || !o.anchor || typeof o.anchor !== 'object' || !o.chart || typeof o.chart !== 'object') return false;
  const a = o.anchor as Record<string, unknown>;
  const cell = (v: unknown) => !!v && typeof v === 'object';
  const anchorOk = a.type === 'absolute' || (a.type === 'oneCell' && cell(a.from)) || (a.type === 'twoCell' && cell(a.from) && cell(a.to));
  const c = o.chart as Chart;
  return anchorOk && !!c.kind && typeof c.kind === 'object' && typeof c.kind.type === 'string' && Array.isArray(c.series) && !!c.axes && typeof c.axes === 'object';
}

/** Whether a chart's kind is one the page can edit. */
export function editable(chart: Chart): boolean {
  return chart.kind.type !== 'unsupported';
}

/** The kind a series draws with: its own in a combo, else the chart's. */
export function seriesKind(chart: Chart, s: Series): ChartKind {
  return chart.kind.type === 'combo' ? (s.kind ?? { type: 'bar', direction: 'column', grouping: 'clustered' }) : chart.kind;
}

export function isPieKind(k: ChartKind): boolean {
  return k.type === 'pie' || k.type === 'doughnut';
}

/** Horizontal bars: the chart's kind, or a combo's first bar series. */
export function isHorizontal(chart: Chart): boolean {
  if (chart.kind.type === 'bar') return chart.kind.direction === 'bar';
  if (chart.kind.type !== 'combo') return false;
  const bar = chart.series.map((s) => seriesKind(chart, s)).find((k) => k.type === 'bar');
  return bar?.type === 'bar' && bar.direction === 'bar';
}
