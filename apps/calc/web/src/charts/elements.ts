// A chart's elements as the Format tab lists them, their names, and "Reset
// to Match Style" for a series, its labels or its trendline.

import { clone, isHorizontal, isPieKind, type Chart } from './model';
import type { ChartElement } from './draw';

/** The chart's elements in the Format tab's order. */
export function chartElements(c: Chart): ChartElement[] {
  const out: ChartElement[] = [{ type: 'chartArea' }];
  const pie = isPieKind(c.kind);
  const cat = c.axes?.cat ?? {};
  const val = c.axes?.val ?? {};
  if (!pie) {
    out.push({ type: 'axis', axis: 'cat' });
    if (cat.title) out.push({ type: 'axisTitle', axis: 'cat' });
    if (cat.majorGridlines) out.push({ type: 'gridlines', axis: 'cat' });
    if (cat.minorGridlines) out.push({ type: 'gridlines', axis: 'cat', minor: true });
  }
  if (c.legend) out.push({ type: 'legend' });
  out.push({ type: 'plotArea' });
  if (c.title) out.push({ type: 'title' });
  if (!pie) {
    out.push({ type: 'axis', axis: 'val' });
    if (val.title) out.push({ type: 'axisTitle', axis: 'val' });
    if (val.majorGridlines) out.push({ type: 'gridlines', axis: 'val' });
    if (val.minorGridlines) out.push({ type: 'gridlines', axis: 'val', minor: true });
    if (c.axes?.secondVal) out.push({ type: 'axis', axis: 'secondVal' });
  }
  c.series.forEach((s, i) => {
    out.push({ type: 'series', series: i });
    if (s.dataLabels || c.dataLabels) out.push({ type: 'dataLabels', series: i });
    if (s.trendline) out.push({ type: 'trendline', series: i });
    if (s.errorBars?.length) out.push({ type: 'errorBars', series: i });
  });
  if (c.dataTable) out.push({ type: 'dataTable' });
  if (c.upDownBars) out.push({ type: 'upDownBars' });
  if (c.highLowLines) out.push({ type: 'highLowLines' });
  return out;
}

function axisName(c: Chart, axis: string | undefined, t: (k: string) => string): string {
  const horizontal = isHorizontal(c);
  if (axis === 'secondVal') return t(horizontal ? 'calc.chart.el.secondHValue' : 'calc.chart.el.secondVValue');
  if (axis === 'cat') return t(horizontal ? 'calc.chart.el.vCategory' : 'calc.chart.el.hCategory');
  return t(horizontal ? 'calc.chart.el.hValue' : 'calc.chart.el.vValue');
}

/** An element's name: "Chart Area", "Vertical (Value) Axis Major Gridlines", "Series "Sales" Point 3", … */
export function elementName(c: Chart, el: ChartElement, t: (k: string, p?: Record<string, unknown>) => string, seriesName: (i: number) => string): string {
  switch (el.type) {
    case 'axis':
      return axisName(c, el.axis, t);
    case 'axisTitle':
      return `${axisName(c, el.axis, t)} ${t('calc.chart.el.titleSuffix')}`;
    case 'gridlines':
      return `${axisName(c, el.axis, t)} ${t(el.minor ? 'calc.chart.el.minorGridlines' : 'calc.chart.el.majorGridlines')}`;
    case 'series':
    case 'dataLabels':
    case 'trendline':
    case 'errorBars': {
      const base = `${t('calc.chart.series')} "${seriesName(el.series ?? 0)}"`;
      const withPoint = el.point !== undefined ? `${base} ${t('calc.chart.el.point')} ${el.point + 1}` : base;
      return el.type === 'series' ? withPoint : `${withPoint} ${t(`calc.chart.el.${el.type}`)}`;
    }
    default:
      return t(`calc.chart.el.${el.type}`);
  }
}

/** Removes the element's own fill, line and marker colours and point overrides, keeping a marker symbol of none. */
export function resetToStyle(source: Chart, el: ChartElement): Chart {
  const c = clone(source);
  const s = c.series[el.series ?? -1];
  if (!s) return c;
  if (el.type === 'series') {
    delete s.fill;
    delete s.line;
    delete s.dataPoints;
    if (s.marker) {
      if (s.marker.symbol === 'none') s.marker = { symbol: 'none' };
      else delete s.marker;
    }
  } else if (el.type === 'dataLabels' && s.dataLabels) {
    for (const k of ['fill', 'line', 'textFormat']) delete s.dataLabels[k];
  } else if (el.type === 'trendline' && s.trendline) delete s.trendline.line;
  return c;
}

/** Shape Fill or Shape Outline of the selected series or point: a colour, or null for none. */
export function setShapeColor(source: Chart, el: ChartElement, which: 'fill' | 'outline', color: unknown | null): Chart {
  const c = clone(source);
  const s = c.series[el.series ?? -1];
  if (!s) return c;
  const fill = color ? { type: 'solid', color } : { type: 'none' };
  const line = color ? { color } : { none: true };
  if (el.point !== undefined) {
    const pts = s.dataPoints ?? [];
    const at = pts.find((p) => p.idx === el.point) ?? (pts.push({ idx: el.point }), pts[pts.length - 1]);
    if (which === 'fill') at.fill = fill;
    else at.line = { ...(at.line ?? {}), ...line };
    pts.sort((a, b) => a.idx - b.idx);
    s.dataPoints = pts;
  } else if (which === 'fill') s.fill = fill;
  else s.line = { ...(s.line ?? {}), ...line, ...(color ? { none: undefined } : {}) };
  if (s.line && s.line.none === undefined) delete s.line.none;
  return c;
}
