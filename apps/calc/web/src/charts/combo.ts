// Change Chart Type's combo table (a kind and a secondary-axis tick per
// series) and the default name of a new chart sheet. Pure.

import { clone, sameJson, seriesKind, type Chart, type ChartKind } from './model';

export const COMBO_KINDS: { id: string; label: string; kind: ChartKind }[] = [
  { id: 'colClustered', label: 'calc.chart.t.colClustered', kind: { type: 'bar', direction: 'column', grouping: 'clustered' } },
  { id: 'colStacked', label: 'calc.chart.t.colStacked', kind: { type: 'bar', direction: 'column', grouping: 'stacked' } },
  { id: 'line', label: 'calc.chart.t.line', kind: { type: 'line', grouping: 'standard', markers: false } },
  { id: 'lineMarkers', label: 'calc.chart.t.lineMarkers', kind: { type: 'line', grouping: 'standard', markers: true } },
  { id: 'area', label: 'calc.chart.t.area', kind: { type: 'area', grouping: 'standard' } },
  { id: 'areaStacked', label: 'calc.chart.t.areaStacked', kind: { type: 'area', grouping: 'stacked' } },
];

/** A combo built from a choice of kind and secondary axis per series. */
export function buildCombo(source: Chart, rows: { kind: string; secondary: boolean }[]): Chart {
  const c = clone(source);
  c.kind = { type: 'combo' };
  c.series.forEach((s, i) => {
    s.kind = clone(COMBO_KINDS.find((k) => k.id === rows[i]?.kind)?.kind ?? COMBO_KINDS[0].kind);
    if (rows[i]?.secondary) s.axis = 'secondary';
    else delete s.axis;
  });
  c.axes = c.axes ?? { cat: {}, val: {} };
  if (c.series.some((s) => s.axis === 'secondary')) c.axes.secondVal = { ...(c.axes.secondVal ?? {}), crosses: { type: 'max' } };
  else delete c.axes.secondVal;
  if (c.series.some((s) => s.kind?.type === 'bar')) {
    c.gapWidth = c.gapWidth ?? 219;
    c.overlap = c.overlap ?? -27;
  }
  return c;
}

/** The combo table's first choices: a combo's own kinds, else Line for the last of several series and Clustered Column for the others. */
export function comboRows(chart: Chart): { kind: string; secondary: boolean }[] {
  const n = chart.series.length;
  return chart.series.map((s, i) => {
    const own = chart.kind.type === 'combo' ? COMBO_KINDS.find((k) => sameJson(k.kind, seriesKind(chart, s)))?.id : undefined;
    return { kind: own ?? (n > 1 && i === n - 1 ? 'line' : 'colClustered'), secondary: s.axis === 'secondary' };
  });
}

/** "Chart" and the first number from 1 that no sheet name uses (compared without case). */
export function freeChartSheetName(names: readonly string[], word = 'Chart'): string {
  const taken = new Set(names.map((n) => n.toLowerCase()));
  for (let n = 1; ; n++) if (!taken.has(`${word}${n}`.toLowerCase())) return `${word}${n}`;
}

