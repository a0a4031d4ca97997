// The Chart Design tab's transforms of a chart: Add Chart Element, the eight
// quick layouts, the colour sets of Change Colors and the eight chart styles.
// Pure functions from a chart to a changed copy.

import { clone, isHorizontal, isPieKind, seriesKind, type Axis, type Chart, type LabelPosition, type LegendPosition } from './model';
import { allowedLabelPositions, fitLabelPositions } from './presets';

const hasBars = (c: Chart) => c.kind.type === 'bar' || (c.kind.type === 'combo' && c.series.some((s) => seriesKind(c, s).type === 'bar'));
const hasLines = (c: Chart) => c.series.some((s) => seriesKind(c, s).type === 'line');
const isPie = (c: Chart) => isPieKind(c.kind);

function axis(c: Chart, name: 'cat' | 'val'): Axis {
  c.axes = c.axes ?? { cat: {}, val: {} };
  c.axes[name] = c.axes[name] ?? {};
  return c.axes[name];
}

/** For horizontal bar charts "horizontal" means the value axis. */
function horizontalAxis(c: Chart): 'cat' | 'val' {
  return isHorizontal(c) ? 'val' : 'cat';
}
function verticalAxis(c: Chart): 'cat' | 'val' {
  return isHorizontal(c) ? 'cat' : 'val';
}

function setLabels(c: Chart, position: LabelPosition | null): void {
  for (const s of c.series) delete s.dataLabels;
  if (position === null) {
    delete c.dataLabels;
    return;
  }
  const labels = { ...(c.dataLabels ?? {}) };
  if (!labels.showValue && !labels.showPercent && !labels.showCategory && !labels.showSeries && !labels.showRange) labels.showValue = true;
  labels.position = position;
  c.dataLabels = labels;
  fitLabelPositions(c);
}

function setTitle(c: Chart, mode: 'none' | 'above' | 'overlay'): void {
  if (mode === 'none') delete c.title;
  else c.title = { ...(c.title ?? {}), overlay: mode === 'overlay' ? true : undefined };
  if (c.title && c.title.overlay === undefined) delete c.title.overlay;
}

function setLegend(c: Chart, position: LegendPosition | null): void {
  if (position === null) delete c.legend;
  else c.legend = { ...(c.legend ?? {}), position };
  delete c.legendLayout;
}

function setAxisTitle(c: Chart, name: 'cat' | 'val', on: boolean): void {
  const a = axis(c, name);
  if (on) a.title = a.title ?? {};
  else delete a.title;
}

// ---- Add Chart Element ----

export type ElementChoice =
  | { item: 'axis'; which: 'h' | 'v' }
  | { item: 'axisTitle'; which: 'h' | 'v' }
  | { item: 'title'; mode: 'none' | 'above' | 'overlay' }
  | { item: 'labels'; position: LabelPosition | null }
  | { item: 'dataTable'; mode: 'none' | 'keys' | 'noKeys' }
  | { item: 'errorBars'; mode: 'none' | 'stdErr' | 'percentage' | 'stdDev' }
  | { item: 'gridlines'; which: 'hMajor' | 'vMajor' | 'hMinor' | 'vMinor' }
  | { item: 'legend'; position: LegendPosition | null }
  | { item: 'lines'; on: boolean }
  | { item: 'trendline'; kind: 'none' | 'linear' | 'exponential' | 'polynomial' | 'movingAverage' }
  | { item: 'upDownBars'; on: boolean };

/** Which Add Chart Element submenus are disabled for a chart. */
export function elementDisabled(c: Chart, item: ElementChoice['item']): boolean {
  const pie = isPie(c);
  switch (item) {
    case 'axis':
    case 'axisTitle':
    case 'gridlines':
      return pie;
    case 'errorBars':
    case 'trendline':
      return pie || c.series.length === 0;
    case 'dataTable':
      return pie || c.kind.type === 'scatter' || isHorizontal(c);
    case 'lines':
      return !hasLines(c);
    case 'upDownBars':
      return !hasLines(c) || c.series.length < 2;
    default:
      return false;
  }
}

/** Whether a choice is the chart's current state (its menu item shows checked). */
export function elementChecked(c: Chart, ch: ElementChoice): boolean {
  switch (ch.item) {
    case 'axis':
      return !c.axes?.[ch.which === 'h' ? horizontalAxis(c) : verticalAxis(c)]?.delete;
    case 'axisTitle':
      return !!c.axes?.[ch.which === 'h' ? horizontalAxis(c) : verticalAxis(c)]?.title;
    case 'title':
      return ch.mode === 'none' ? !c.title : !!c.title && !!c.title.overlay === (ch.mode === 'overlay');
    case 'labels': {
      const on = !!c.dataLabels && !!(c.dataLabels.showValue || c.dataLabels.showPercent || c.dataLabels.showCategory || c.dataLabels.showSeries || c.dataLabels.showRange);
      return ch.position === null ? !on : on && (c.dataLabels!.position ?? allowedLabelPositions(c.kind)[0]) === ch.position;
    }
    case 'dataTable':
      return ch.mode === 'none' ? !c.dataTable : !!c.dataTable && !!c.dataTable.keys === (ch.mode === 'keys');
    case 'errorBars': {
      const amount = c.series.find((s) => s.errorBars?.length)?.errorBars?.[0]?.amount.type;
      return ch.mode === 'none' ? !amount : amount === ch.mode;
    }
    case 'gridlines': {
      const name = ch.which[0] === 'h' ? verticalAxis(c) : horizontalAxis(c);
      return !!c.axes?.[name]?.[ch.which.endsWith('Major') ? 'majorGridlines' : 'minorGridlines'];
    }
    case 'legend':
      return ch.position === null ? !c.legend : c.legend?.position === ch.position;
    case 'lines':
      return ch.on === !!c.highLowLines;
    case 'trendline': {
      const t = c.series.find((s) => s.trendline)?.trendline?.kind.type;
      return ch.kind === 'none' ? !t : t === ch.kind;
    }
    case 'upDownBars':
      return ch.on === !!c.upDownBars;
  }
}

/** The chart with an Add Chart Element choice applied; `series` is the selected series for error bars and trendlines. */
export function applyElement(source: Chart, ch: ElementChoice, series?: number): Chart {
  const c = clone(source);
  switch (ch.item) {
    case 'axis': {
      const a = axis(c, ch.which === 'h' ? horizontalAxis(c) : verticalAxis(c));
      if (a.delete) delete a.delete;
      else a.delete = true;
      break;
    }
    case 'axisTitle': {
      const name = ch.which === 'h' ? horizontalAxis(c) : verticalAxis(c);
      setAxisTitle(c, name, !c.axes[name]?.title);
      break;
    }
    case 'title':
      setTitle(c, ch.mode);
      break;
    case 'labels':
      setLabels(c, ch.position);
      break;
    case 'dataTable':
      if (ch.mode === 'none') delete c.dataTable;
      else c.dataTable = { ...(c.dataTable ?? {}), keys: ch.mode === 'keys' };
      break;
    case 'errorBars': {
      const targets = series !== undefined && c.series[series] ? [c.series[series]] : c.series;
      for (const s of targets) {
        if (ch.mode === 'none') {
          delete s.errorBars;
          continue;
        }
        const amount = ch.mode === 'stdErr' ? { type: 'stdErr' } : ch.mode === 'percentage' ? { type: 'percentage', value: 5 } : { type: 'stdDev', value: 1 };
        s.errorBars = c.kind.type === 'scatter' ? [{ amount }, { direction: 'x', amount: { ...amount } }] : [{ amount }];
      }
      break;
    }
    case 'gridlines': {
      // horizontal gridlines run along the horizontal axis, so they belong to the vertical one
      const a = axis(c, ch.which[0] === 'h' ? verticalAxis(c) : horizontalAxis(c));
      const k = ch.which.endsWith('Major') ? 'majorGridlines' : 'minorGridlines';
      if (a[k]) delete a[k];
      else a[k] = true;
      break;
    }
    case 'legend':
      setLegend(c, ch.position);
      break;
    case 'lines':
      if (ch.on) c.highLowLines = c.highLowLines ?? {};
      else delete c.highLowLines;
      break;
    case 'trendline': {
      const s = c.series[series ?? 0] ?? c.series[0];
      if (!s) break;
      if (ch.kind === 'none') delete s.trendline;
      else s.trendline = { ...(s.trendline ?? {}), kind: ch.kind === 'movingAverage' ? { type: 'movingAverage', period: 2 } : ch.kind === 'polynomial' ? { type: 'polynomial', order: 2 } : { type: ch.kind } };
      break;
    }
    case 'upDownBars':
      if (ch.on) c.upDownBars = { gapWidth: 150, ...(c.upDownBars ?? {}) };
      else delete c.upDownBars;
      break;
  }
  return c;
}

// ---- Quick Layout ----

interface LayoutSpec {
  title: boolean;
  legend: LegendPosition | null;
  labels: LabelPosition | null;
  valGrid: 'major' | 'minor' | 'none';
  valTitle?: boolean;
  catTitle?: boolean;
  hideVal?: boolean;
}

const LAYOUTS: LayoutSpec[] = [
  { title: true, legend: 'right', labels: null, valGrid: 'major' },
  { title: true, legend: 'top', labels: 'outsideEnd', valGrid: 'none', hideVal: true },
  { title: true, legend: 'bottom', labels: null, valGrid: 'major' },
  { title: false, legend: 'bottom', labels: 'outsideEnd', valGrid: 'none' },
  { title: true, legend: null, labels: null, valGrid: 'major', valTitle: true },
  { title: true, legend: null, labels: 'outsideEnd', valGrid: 'major', valTitle: true },
  { title: false, legend: 'right', labels: null, valGrid: 'minor', valTitle: true, catTitle: true },
  { title: true, legend: null, labels: null, valGrid: 'major', valTitle: true, catTitle: true },
];

export const QUICK_LAYOUT_COUNT = LAYOUTS.length;

/** Quick layout n (1..8). */
export function quickLayout(source: Chart, n: number): Chart {
  const l = LAYOUTS[n - 1];
  if (!l) return clone(source);
  const c = clone(source);
  setTitle(c, l.title ? 'above' : 'none');
  setLegend(c, l.legend);
  setLabels(c, l.labels);
  const val = axis(c, 'val');
  val.majorGridlines = l.valGrid === 'major' ? true : undefined;
  val.minorGridlines = l.valGrid === 'minor' ? true : undefined;
  if (!val.majorGridlines) delete val.majorGridlines;
  if (!val.minorGridlines) delete val.minorGridlines;
  if (l.hideVal) val.delete = true;
  else delete val.delete;
  setAxisTitle(c, 'val', !!l.valTitle);
  setAxisTitle(c, 'cat', !!l.catTitle);
  fitLabelPositions(c);
  return c;
}

// ---- Change Colors ----

export interface ColorSet {
  id: string;
  label: string;
  style: number;
  /** the accents given to the series (or points) in order */
  accents?: number[];
}

export const COLOR_SETS: readonly ColorSet[] = [
  { id: 'colorful1', label: 'calc.chart.colors.colorful1', style: 2 },
  { id: 'colorful2', label: 'calc.chart.colors.colorful2', style: 2, accents: [2, 4, 6, 1, 3, 5] },
  { id: 'colorful3', label: 'calc.chart.colors.colorful3', style: 2, accents: [3, 5, 1, 2, 4, 6] },
  { id: 'colorful4', label: 'calc.chart.colors.colorful4', style: 2, accents: [6, 5, 4, 3, 2, 1] },
  ...[1, 2, 3, 4, 5, 6].map((n) => ({ id: `mono${n}`, label: `calc.chart.colors.mono${n}`, style: n + 2 })),
  { id: 'monoGray', label: 'calc.chart.colors.monoGray', style: 1 },
];

const accentColor = (n: number) => ({ kind: 'theme', value: { slot: `accent${n}`, tint: 0 } });

/** Applies a colour set: the chart's style, the series' own colours removed, and with an accent order each series (or pie point) an accent. */
export function applyColors(source: Chart, id: string, pointCount = 0): Chart {
  const set = COLOR_SETS.find((s) => s.id === id);
  const c = clone(source);
  if (!set) return c;
  c.style = set.style;
  for (const s of c.series) {
    delete s.fill;
    if (s.line) {
      delete s.line.color;
      if (Object.keys(s.line).length === 0) delete s.line;
    }
    delete s.dataPoints;
    if (s.marker) {
      delete s.marker.fill;
      delete s.marker.line;
    }
  }
  if (set.accents) {
    const acc = set.accents;
    if (isPie(c) && c.varyColors && c.series[0]) {
      c.series[0].dataPoints = Array.from({ length: pointCount }, (_, i) => ({ idx: i, fill: { type: 'solid', color: accentColor(acc[i % acc.length]) } }));
    } else {
      c.series.forEach((s, i) => {
        const color = accentColor(acc[i % acc.length]);
        const k = seriesKind(c, s).type;
        if (k === 'line' || k === 'scatter') {
          s.line = { ...(s.line ?? {}), color };
          s.marker = { ...(s.marker ?? { symbol: 'auto' }), fill: { type: 'solid', color }, line: { color } };
        } else s.fill = { type: 'solid', color };
      });
    }
  }
  return c;
}

/** The colour set matching the chart: the style-only set of its style when no series has colours of its own. */
export function colorSetOf(c: Chart): string | null {
  const own = c.series.some((s) => s.fill || s.line?.color || s.dataPoints?.length || s.marker?.fill || s.marker?.line);
  if (own) return null;
  return COLOR_SETS.find((s) => !s.accents && s.style === (c.style ?? 2))?.id ?? null;
}

// ---- Chart Styles ----

interface StyleSpec {
  grid: ('valMajor' | 'valMinor' | 'catMajor')[];
  labels?: LabelPosition | null;
  gap: number;
  overlap: number;
  markers: 'keep' | 'on' | 'off';
  hideVal?: boolean;
  legend?: LegendPosition;
}

const STYLES: StyleSpec[] = [
  { grid: ['valMajor'], labels: null, gap: 219, overlap: -27, markers: 'keep' },
  { grid: [], labels: 'insideEnd', gap: 50, overlap: 0, markers: 'on', hideVal: true },
  { grid: ['valMajor', 'valMinor'], gap: 100, overlap: 0, markers: 'off' },
  { grid: [], labels: 'outsideEnd', gap: 150, overlap: 0, markers: 'on' },
  { grid: ['valMajor', 'catMajor'], gap: 80, overlap: -10, markers: 'on' },
  { grid: ['valMajor'], gap: 300, overlap: 0, markers: 'off' },
  { grid: ['valMajor', 'valMinor'], gap: 60, overlap: 20, markers: 'on', legend: 'top' },
  { grid: [], labels: 'center', gap: 30, overlap: 0, markers: 'off', legend: 'right' },
];

export const CHART_STYLE_COUNT = STYLES.length;

const theme = (slot: string, tint = 0) => ({ kind: 'theme', value: { slot, tint } });
const WHITE = { kind: 'rgb', value: 'FFFFFF' };
const light1 = (tint: number) => theme('light1', tint);
const dark1 = (tint = 0) => theme('dark1', tint);

/** Chart style n (1..8) on top of the chart. */
export function applyChartStyle(source: Chart, n: number): Chart {
  const st = STYLES[n - 1];
  const c = clone(source);
  if (!st) return c;
  const val = axis(c, 'val');
  const cat = axis(c, 'cat');
  delete val.delete;
  for (const [a, k] of [[val, 'majorGridlines'], [val, 'minorGridlines'], [cat, 'majorGridlines']] as const) delete a[k];
  if (st.grid.includes('valMajor')) val.majorGridlines = true;
  if (st.grid.includes('valMinor')) val.minorGridlines = true;
  if (st.grid.includes('catMajor')) cat.majorGridlines = true;
  if (st.hideVal) val.delete = true;
  if (st.labels !== undefined) setLabels(c, st.labels);
  if (isPie(c)) {
    delete c.gapWidth;
    delete c.overlap;
  } else if (hasBars(c)) {
    c.gapWidth = st.gap;
    const stacked = c.kind.type === 'bar' && (c.kind.grouping === 'stacked' || c.kind.grouping === 'percentStacked');
    c.overlap = stacked ? 100 : st.overlap;
  }
  if (c.kind.type === 'line' && st.markers !== 'keep') c.kind = { ...c.kind, markers: st.markers === 'on' };
  if (st.legend && c.legend) c.legend = { ...c.legend, position: st.legend };
  delete c.chartArea;
  delete c.plotArea;
  delete c.roundedCorners;
  const tf = c.textFormat as Record<string, unknown> | undefined;
  if (tf) {
    delete tf.color;
    if (Object.keys(tf).length === 0) delete c.textFormat;
  }
  const white = () => (c.textFormat = { ...((c.textFormat as Record<string, unknown> | undefined) ?? {}), color: WHITE });
  switch (n) {
    case 3:
      c.plotArea = { fill: { type: 'solid', color: light1(-0.05) } };
      break;
    case 4:
      c.chartArea = { shadow: true };
      break;
    case 5:
      c.plotArea = { fill: { type: 'solid', color: light1(-0.15) }, line: { color: dark1(0.75) } };
      break;
    case 6:
      c.chartArea = { fill: { type: 'gradient', stops: [{ pos: 0, color: WHITE }, { pos: 1, color: light1(-0.15) }], angle: 90 }, line: { none: true } };
      break;
    case 7:
      c.chartArea = { fill: { type: 'solid', color: dark1(0.25) }, line: { none: true } };
      white();
      break;
    case 8:
      c.chartArea = { fill: { type: 'solid', color: dark1() }, line: { none: true } };
      c.roundedCorners = true;
      white();
      break;
  }
  fitLabelPositions(c);
  return c;
}
