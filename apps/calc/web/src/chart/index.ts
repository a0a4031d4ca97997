// The chart renderer: a pure function from a chart record and its resolved
// data to a scene (drawing items, hit regions, plot rectangle, axis scales),
// and the painters and queries over a scene. No back end and no DOM here:
// the chart controller fetches the data and caches the scenes.
//
//   const scene = render(chart, data, 480, 288, { excelScale: true, autoRotateLabels: true });
//   paint(ctx, scene);                     // a canvas
//   const svg = toSvg(scene);              // print pages, the assistant's pictures
//   const el = hitTest(scene, x, y);       // the element under the pointer
//   const marks = selectionMarks(scene, el);
export type * from './model';
export type {
  AxisId,
  AxisScale,
  ChartElement,
  ChartScene,
  Gradient,
  GradientStop,
  HitRegion,
  HitShape,
  PathItem,
  Point,
  Rect,
  RectItem,
  SceneItem,
  SelectionMarks,
  TextItem,
} from './scene';
export { HANDLE_SIZE, SELECTION_COLOR, sameElement } from './scene';
export type { ChartLabels, RenderOptions } from './options';
export { DEFAULT_LABELS } from './options';
export { render } from './render';
export { paint, paintSelectionMarks, setImageRedraw } from './paint';
export { toSvg } from './svg';
export { elementBounds, hitTest, selectionMarks } from './hit';
export { fallbackFormat, fallbackMeasure } from './text';
export { paletteColor, resolveColor, DEFAULT_THEME } from './color';
