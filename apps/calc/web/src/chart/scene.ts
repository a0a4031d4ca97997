// The chart scene: plain data (drawing items, hit regions, the plot rectangle
// and the axis scales) so that the controller can cache it and paint it as
// often as it likes, on a canvas or as SVG.

/** The part of a chart a drawing item or hit region belongs to. */
export type AxisId = 'cat' | 'val' | 'secondVal';

export type ChartElement =
  | { type: 'chartArea' }
  | { type: 'plotArea' }
  | { type: 'title' }
  | { type: 'legend' }
  | { type: 'dataTable' }
  | { type: 'highLowLines' }
  | { type: 'upDownBars' }
  | { type: 'axis'; axis: AxisId }
  | { type: 'axisTitle'; axis: AxisId }
  | { type: 'gridlines'; axis: AxisId; minor?: boolean }
  | { type: 'series'; series: number; point?: number }
  | { type: 'dataLabels'; series: number; point?: number }
  | { type: 'trendline'; series: number }
  | { type: 'errorBars'; series: number };

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface GradientStop {
  pos: number;
  color: string;
}

/** In scene coordinates; radial gradients are centred on (x0, y0) with radius r. */
export interface Gradient {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
  radial?: boolean;
  r?: number;
  stops: GradientStop[];
}

export interface RectItem {
  kind: 'rect';
  x: number;
  y: number;
  w: number;
  h: number;
  fill?: string;
  gradient?: Gradient;
  /** A data URL of an allowed image type only. */
  image?: string;
  tile?: boolean;
  shadow?: boolean;
  radius?: number;
  stroke?: string;
  lineWidth: number;
  dash?: number[];
  el?: ChartElement;
}

export interface PathItem {
  kind: 'path';
  d: string;
  fill?: string;
  gradient?: Gradient;
  stroke?: string;
  lineWidth: number;
  dash?: number[];
  join?: 'round' | 'miter' | 'bevel';
  cap?: 'round' | 'butt' | 'square';
  clip?: Rect;
  el?: ChartElement;
}

export interface TextItem {
  kind: 'text';
  x: number;
  y: number;
  text: string;
  size: number;
  color: string;
  align: 'left' | 'center' | 'right';
  baseline: 'top' | 'middle' | 'bottom';
  bold?: boolean;
  italic?: boolean;
  font?: string;
  rotate?: number;
  el?: ChartElement;
}

export type SceneItem = RectItem | PathItem | TextItem;

/** Angles in radians, clockwise from 12 o'clock. */
export type HitShape =
  | { shape: 'rect'; x: number; y: number; w: number; h: number }
  | { shape: 'circle'; cx: number; cy: number; r: number }
  | { shape: 'polygon'; points: Point[] }
  | { shape: 'polyline'; points: Point[]; width: number }
  | { shape: 'sector'; cx: number; cy: number; r0: number; r1: number; a0: number; a1: number };

export type HitRegion = HitShape & { el: ChartElement };

export interface AxisScale {
  min: number;
  max: number;
  major: number;
  minor: number;
  ticks: number[];
  log?: number;
}

export interface ChartScene {
  width: number;
  height: number;
  items: SceneItem[];
  /** In drawing order: the last region that holds a point is the topmost. */
  hits: HitRegion[];
  plot: Rect | null;
  axes: Partial<Record<AxisId, AxisScale>>;
  titleText?: string;
}

/** Frames and handles shown around a selected element. */
export interface SelectionMarks {
  frames: Rect[];
  handles: Point[];
}

export const SELECTION_COLOR = '#217346';
export const HANDLE_SIZE = 5;

/** Two references are equal when their type and their members are. */
export function sameElement(a: ChartElement | null | undefined, b: ChartElement | null | undefined): boolean {
  if (!a || !b) return false;
  if (a.type !== b.type) return false;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  for (const k of ['axis', 'series', 'point', 'minor']) {
    const vx = k === 'minor' ? x[k] === true : x[k];
    const vy = k === 'minor' ? y[k] === true : y[k];
    if (vx !== vy) return false;
  }
  return true;
}
