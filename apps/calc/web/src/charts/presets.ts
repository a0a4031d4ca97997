// The 25 chart presets of the Insert tab and Change Chart Type, the
// conversion of a chart to a preset, the preset a chart already is, the
// default chart and the label positions each kind allows.

import { clone, isPieKind, sameJson, seriesKind, type Chart, type ChartKind, type DataLabels, type LabelPosition } from './model';

export type PresetGroup = 'column' | 'bar' | 'line' | 'area' | 'pie' | 'scatter' | 'combo';

export interface Preset {
  id: string;
  group: PresetGroup;
  kind: ChartKind;
  /** combo presets: the first series' kind and the last series' kind */
  combo?: { first: ChartKind; last: ChartKind; secondaryLast: boolean };
}

const bar = (direction: 'column' | 'bar', grouping: 'clustered' | 'stacked' | 'percentStacked'): ChartKind => ({ type: 'bar', direction, grouping });
const line = (grouping: 'standard' | 'stacked' | 'percentStacked', markers: boolean): ChartKind => ({ type: 'line', grouping, markers });
const area = (grouping: 'standard' | 'stacked' | 'percentStacked'): ChartKind => ({ type: 'area', grouping });
const scatter = (style: 'marker' | 'smoothMarker' | 'smooth' | 'lineMarker' | 'line'): ChartKind => ({ type: 'scatter', style });
const COMBO: ChartKind = { type: 'combo' };

export const PRESETS: readonly Preset[] = [
  { id: 'colClustered', group: 'column', kind: bar('column', 'clustered') },
  { id: 'colStacked', group: 'column', kind: bar('column', 'stacked') },
  { id: 'colPercent', group: 'column', kind: bar('column', 'percentStacked') },
  { id: 'barClustered', group: 'bar', kind: bar('bar', 'clustered') },
  { id: 'barStacked', group: 'bar', kind: bar('bar', 'stacked') },
  { id: 'barPercent', group: 'bar', kind: bar('bar', 'percentStacked') },
  { id: 'line', group: 'line', kind: line('standard', false) },
  { id: 'lineStacked', group: 'line', kind: line('stacked', false) },
  { id: 'linePercent', group: 'line', kind: line('percentStacked', false) },
  { id: 'lineMarkers', group: 'line', kind: line('standard', true) },
  { id: 'lineStackedMarkers', group: 'line', kind: line('stacked', true) },
  { id: 'linePercentMarkers', group: 'line', kind: line('percentStacked', true) },
  { id: 'area', group: 'area', kind: area('standard') },
  { id: 'areaStacked', group: 'area', kind: area('stacked') },
  { id: 'areaPercent', group: 'area', kind: area('percentStacked') },
  { id: 'pie', group: 'pie', kind: { type: 'pie' } },
  { id: 'doughnut', group: 'pie', kind: { type: 'doughnut' } },
  { id: 'scatter', group: 'scatter', kind: scatter('marker') },
  { id: 'scatterSmoothMarkers', group: 'scatter', kind: scatter('smoothMarker') },
  { id: 'scatterSmooth', group: 'scatter', kind: scatter('smooth') },
  { id: 'scatterLineMarkers', group: 'scatter', kind: scatter('lineMarker') },
  { id: 'scatterLine', group: 'scatter', kind: scatter('line') },
  { id: 'comboColLine', group: 'combo', kind: COMBO, combo: { first: bar('column', 'clustered'), last: line('standard', false), secondaryLast: false } },
  { id: 'comboColLineSecondary', group: 'combo', kind: COMBO, combo: { first: bar('column', 'clustered'), last: line('standard', false), secondaryLast: true } },
  { id: 'comboAreaCol', group: 'combo', kind: COMBO, combo: { first: area('stacked'), last: bar('column', 'clustered'), secondaryLast: false } },
];

export function preset(id: string): Preset | undefined {
  return PRESETS.find((p) => p.id === id);
}

/** The ribbon's five galleries, each with the preset groups it lists. */
export const GALLERIES: readonly { id: string; label: string; groups: PresetGroup[] }[] = [
  { id: 'chartColumn', label: 'calc.chart.gallery.column', groups: ['column', 'bar'] },
  { id: 'chartLine', label: 'calc.chart.gallery.line', groups: ['line', 'area'] },
  { id: 'chartPie', label: 'calc.chart.gallery.pie', groups: ['pie'] },
  { id: 'chartScatter', label: 'calc.chart.gallery.scatter', groups: ['scatter'] },
  { id: 'chartCombo', label: 'calc.chart.gallery.combo', groups: ['combo'] },
];

/** The types of Change Chart Type, in order, with their preset groups. */
export const CHART_TYPES: readonly { id: string; label: string; groups: PresetGroup[] }[] = [
  { id: 'column', label: 'calc.chart.type.column', groups: ['column'] },
  { id: 'line', label: 'calc.chart.type.line', groups: ['line'] },
  { id: 'pie', label: 'calc.chart.type.pie', groups: ['pie'] },
  { id: 'bar', label: 'calc.chart.type.bar', groups: ['bar'] },
  { id: 'area', label: 'calc.chart.type.area', groups: ['area'] },
  { id: 'scatter', label: 'calc.chart.type.scatter', groups: ['scatter'] },
  { id: 'combo', label: 'calc.chart.type.combo', groups: ['combo'] },
];

export function presetLabel(id: string): string {
  return `calc.chart.t.${id}`;
}

/** Clustered columns without series, value gridlines on: the chart inserted when nothing can be recommended. */
export function defaultChart(): Chart {
  return {
    kind: bar('column', 'clustered'),
    series: [],
    axes: { cat: {}, val: { majorGridlines: true } },
    gapWidth: 219,
    overlap: -27,
  };
}

/** The label positions a kind allows, the first being where labels go when theirs is not allowed. */
export function allowedLabelPositions(kind: ChartKind): LabelPosition[] {
  switch (kind.type) {
    case 'bar':
      return kind.grouping === 'clustered' || kind.grouping === 'standard' ? ['outsideEnd', 'center', 'insideEnd', 'insideBase'] : ['center', 'insideEnd', 'insideBase'];
    case 'pie':
      return ['bestFit', 'center', 'insideEnd', 'outsideEnd'];
    case 'doughnut':
    case 'area':
      return ['center'];
    case 'line':
    case 'scatter':
      return ['right', 'center', 'left', 'top', 'bottom'];
    case 'combo':
    case 'unsupported':
      return ['outsideEnd', 'center', 'insideEnd', 'insideBase', 'right', 'top'];
  }
}

function fitLabels(labels: DataLabels | undefined, allowed: LabelPosition[]): void {
  if (!labels) return;
  if (labels.position && !allowed.includes(labels.position)) labels.position = allowed[0];
  for (const p of labels.points ?? []) if (p.position && !allowed.includes(p.position)) p.position = allowed[0];
}

/** Moves every label position the chart's kinds do not allow to the kind's first allowed one. */
export function fitLabelPositions(chart: Chart): void {
  fitLabels(chart.dataLabels, allowedLabelPositions(chart.kind));
  for (const s of chart.series) fitLabels(s.dataLabels, allowedLabelPositions(seriesKind(chart, s)));
}

function barGaps(chart: Chart, stacked: boolean): void {
  chart.gapWidth = stacked ? 150 : 219;
  chart.overlap = stacked ? 100 : -27;
}

/** The chart converted to a preset, keeping its data, titles and formats. */
export function toPreset(source: Chart, id: string): Chart {
  const p = preset(id);
  if (!p) return clone(source);
  const c = clone(source);
  const wasPie = isPieKind(source.kind);
  c.kind = clone(p.kind);
  for (const k of ['gapWidth', 'overlap', 'holeSize', 'firstSliceAngle', 'varyColors'] as const) delete c[k];
  c.axes = c.axes ?? { cat: {}, val: {} };
  for (const s of c.series) {
    delete s.kind;
    if (!p.combo) delete s.axis;
  }
  const k = p.kind;
  if (k.type === 'bar') barGaps(c, k.grouping === 'stacked' || k.grouping === 'percentStacked');
  if (isPieKind(k)) {
    c.varyColors = true;
    if (k.type === 'doughnut') c.holeSize = 75;
    if (!c.legend) c.legend = { position: 'bottom' };
    if (!c.title) c.title = {};
  } else if (wasPie) c.axes.val = { ...c.axes.val, majorGridlines: true };
  if (k.type === 'scatter' && source.kind.type !== 'scatter' && !c.categories && c.series.length >= 2 && c.series.every((s) => !s.categories)) {
    c.categories = c.series[0].values;
    c.series = c.series.slice(1);
  }
  if (p.combo) {
    const n = c.series.length;
    c.series.forEach((s, i) => {
      const last = n > 1 && i === n - 1;
      s.kind = clone(last ? p.combo!.last : p.combo!.first);
      if (last && p.combo!.secondaryLast) s.axis = 'secondary';
      else delete s.axis;
    });
    const secondary = c.series.some((s) => s.axis === 'secondary');
    if (secondary) c.axes.secondVal = { ...(c.axes.secondVal ?? {}), crosses: { type: 'max' } };
    else delete c.axes.secondVal;
    if (c.series.some((s) => s.kind?.type === 'bar')) barGaps(c, false);
  } else delete c.axes.secondVal;
  fitLabelPositions(c);
  return c;
}

/** The preset the chart is, to mark the current choice; null when none matches. */
export function presetOf(chart: Chart): string | null {
  if (chart.kind.type === 'combo') {
    const n = chart.series.length;
    for (const p of PRESETS) {
      if (!p.combo) continue;
      const ok = chart.series.every((s, i) => {
        const last = n > 1 && i === n - 1;
        const want = last ? p.combo!.last : p.combo!.first;
        const secondary = s.axis === 'secondary';
        return sameJson(seriesKind(chart, s), want) && secondary === (last && p.combo!.secondaryLast);
      });
      if (ok && n > 0) return p.id;
    }
    return null;
  }
  return PRESETS.find((p) => !p.combo && sameJson(p.kind, chart.kind))?.id ?? null;
}

/** Sample data of the gallery thumbnails: three series over four categories, scatter two over five x, pie one. */
export function sampleData(group: PresetGroup): { chart: Pick<Chart, 'series' | 'categories'>; data: { series: { name: string; categories: string[]; values: number[]; xValues?: number[] }[] } } {
  const cats = ['1', '2', '3', '4'];
  const lit = (values: (number | string)[]) => ({ type: 'literal' as const, values });
  if (group === 'scatter') {
    const x = [1, 2, 3, 4, 5];
    const a = [2, 4, 3, 5, 4];
    const b = [1, 2, 4, 3, 5];
    return {
      chart: { series: [{ values: lit(a) }, { values: lit(b) }], categories: lit(x) },
      data: { series: [{ name: 'A', categories: x.map(String), values: a, xValues: x }, { name: 'B', categories: x.map(String), values: b, xValues: x }] },
    };
  }
  if (group === 'pie') {
    const v = [5, 3, 2, 1];
    return { chart: { series: [{ values: lit(v) }], categories: lit(cats) }, data: { series: [{ name: 'A', categories: cats, values: v }] } };
  }
  const rows = [
    [4, 2.5, 3.5, 4.5],
    [2.4, 4.4, 1.8, 2.8],
    [2, 2, 3, 5],
  ];
  return {
    chart: { series: rows.map((r) => ({ values: lit(r) })), categories: lit(cats) },
    data: { series: rows.map((r, i) => ({ name: 'ABC'[i], categories: cats, values: r })) },
  };
}
