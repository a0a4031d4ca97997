// The chart page's view of the chart renderer: one place that turns a chart,
// its data and a size into a scene and paints, hit-tests and outlines it, so
// that the controller, the layer and the dialogs share the same calls.

import type { Chart, ChartData } from './model';
import type { PxRect } from '../objects/frames';
import { elementBounds, hitTest, paint, paintSelectionMarks, render, selectionMarks, toSvg, type ChartElement as RendererElement, type ChartLabels, type ChartScene } from '../chart';

/** A chart element: the chart area, plot area, title, legend, an axis, a series or point, … */
export interface ChartElement {
  type: string;
  axis?: string;
  series?: number;
  point?: number;
  minor?: boolean;
}

export interface Scene {
  width: number;
  height: number;
  titleText?: string;
  [key: string]: unknown;
}

export interface DrawOptions {
  format(value: number, code: string): string;
  /** width in px of a text at a size in px, bold or not; 0 when unknown */
  measure?(text: string, sizePx: number, bold: boolean): number;
  labels?: Partial<ChartLabels>;
  excelScale?: boolean;
  autoRotateLabels?: boolean;
  thumbnail?: boolean;
  /** The workbook's theme colours by slot, over the default theme. */
  theme?: Record<string, string>;
}

export function sameElement(a: ChartElement | null | undefined, b: ChartElement | null | undefined): boolean {
  if (!a || !b) return !a && !b;
  return a.type === b.type && a.axis === b.axis && a.series === b.series && a.point === b.point && !!a.minor === !!b.minor;
}

export function renderChart(chart: Chart, data: ChartData, width: number, height: number, options: DrawOptions): Scene {
  return render(chart, data, width, height, {
    format: options.format,
    measure: options.measure,
    labels: options.labels,
    excelScale: options.excelScale,
    autoRotateLabels: options.autoRotateLabels,
    thumbnail: options.thumbnail,
    theme: options.theme,
  }) as unknown as Scene;
}

const scene = (s: Scene) => s as unknown as ChartScene;
const element = (e: ChartElement) => e as unknown as RendererElement;

export function paintScene(ctx: CanvasRenderingContext2D, s: Scene): void {
  paint(ctx, scene(s));
}

export function hitElement(s: Scene, x: number, y: number): ChartElement | null {
  return (hitTest(scene(s), x, y) as ChartElement | null) ?? null;
}

export function elementBox(s: Scene, el: ChartElement): PxRect | null {
  return elementBounds(scene(s), element(el));
}

export function paintSelection(ctx: CanvasRenderingContext2D, s: Scene, el: ChartElement): void {
  paintSelectionMarks(ctx, selectionMarks(scene(s), element(el)));
}

export function sceneSvg(s: Scene, prefix: string): string {
  return toSvg(scene(s), prefix);
}
