// The Chart Design tab's Add Chart Element menu as menu entries: each
// submenu's choices with their checked state, a submenu disabled where the
// chart has no such element.

import type { MenuEntry } from '../views/Menu';
import type { Chart } from './model';
import { allowedLabelPositions } from './presets';
import { elementChecked, elementDisabled, type ElementChoice } from './looks';

const POSITION_KEYS: Record<string, string> = {
  outsideEnd: 'calc.chart.pos.outsideEnd',
  insideEnd: 'calc.chart.pos.insideEnd',
  insideBase: 'calc.chart.pos.insideBase',
  center: 'calc.chart.pos.center',
  bestFit: 'calc.chart.pos.bestFit',
  left: 'calc.chart.pos.left',
  right: 'calc.chart.pos.right',
  top: 'calc.chart.pos.top',
  bottom: 'calc.chart.pos.bottom',
};

export function elementMenu(chart: Chart, t: (k: string) => string, apply: (c: ElementChoice) => void): MenuEntry[] {
  const entry = (id: string, label: string, ch: ElementChoice): MenuEntry => ({ id, label: t(label), checked: elementChecked(chart, ch), run: () => apply(ch) });
  const sub = (id: ElementChoice['item'], label: string, items: MenuEntry[]): MenuEntry => ({ id: `el-${id}`, label: t(label), disabled: elementDisabled(chart, id), submenu: items });
  return [
    sub('axis', 'calc.chart.el.menu.axes', [entry('el-axis-h', 'calc.chart.el.primaryHorizontal', { item: 'axis', which: 'h' }), entry('el-axis-v', 'calc.chart.el.primaryVertical', { item: 'axis', which: 'v' })]),
    sub('axisTitle', 'calc.chart.el.menu.axisTitles', [entry('el-at-h', 'calc.chart.el.primaryHorizontal', { item: 'axisTitle', which: 'h' }), entry('el-at-v', 'calc.chart.el.primaryVertical', { item: 'axisTitle', which: 'v' })]),
    sub('title', 'calc.chart.el.menu.title', [
      entry('el-title-none', 'calc.chart.none', { item: 'title', mode: 'none' }),
      entry('el-title-above', 'calc.chart.el.aboveChart', { item: 'title', mode: 'above' }),
      entry('el-title-overlay', 'calc.chart.el.centeredOverlay', { item: 'title', mode: 'overlay' }),
    ]),
    sub('labels', 'calc.chart.el.menu.labels', [
      entry('el-labels-none', 'calc.chart.none', { item: 'labels', position: null }),
      ...allowedLabelPositions(chart.kind).map((p) => entry(`el-labels-${p}`, POSITION_KEYS[p], { item: 'labels', position: p })),
    ]),
    sub('dataTable', 'calc.chart.el.menu.dataTable', [
      entry('el-table-none', 'calc.chart.none', { item: 'dataTable', mode: 'none' }),
      entry('el-table-keys', 'calc.chart.el.withKeys', { item: 'dataTable', mode: 'keys' }),
      entry('el-table-nokeys', 'calc.chart.el.noKeys', { item: 'dataTable', mode: 'noKeys' }),
    ]),
    sub('errorBars', 'calc.chart.el.menu.errorBars', [
      entry('el-err-none', 'calc.chart.none', { item: 'errorBars', mode: 'none' }),
      entry('el-err-stdErr', 'calc.chart.err.stdErr', { item: 'errorBars', mode: 'stdErr' }),
      entry('el-err-percentage', 'calc.chart.err.percentage', { item: 'errorBars', mode: 'percentage' }),
      entry('el-err-stdDev', 'calc.chart.err.stdDev', { item: 'errorBars', mode: 'stdDev' }),
    ]),
    sub('gridlines', 'calc.chart.el.menu.gridlines', [
      entry('el-grid-hMajor', 'calc.chart.el.hMajor', { item: 'gridlines', which: 'hMajor' }),
      entry('el-grid-vMajor', 'calc.chart.el.vMajor', { item: 'gridlines', which: 'vMajor' }),
      entry('el-grid-hMinor', 'calc.chart.el.hMinor', { item: 'gridlines', which: 'hMinor' }),
      entry('el-grid-vMinor', 'calc.chart.el.vMinor', { item: 'gridlines', which: 'vMinor' }),
    ]),
    sub('legend', 'calc.chart.el.menu.legend', [
      entry('el-legend-none', 'calc.chart.none', { item: 'legend', position: null }),
      ...(['right', 'top', 'left', 'bottom'] as const).map((p) => entry(`el-legend-${p}`, POSITION_KEYS[p], { item: 'legend', position: p })),
    ]),
    sub('lines', 'calc.chart.el.menu.lines', [entry('el-lines-none', 'calc.chart.none', { item: 'lines', on: false }), entry('el-lines-hilo', 'calc.chart.el.highLow', { item: 'lines', on: true })]),
    sub('trendline', 'calc.chart.el.menu.trendline', [
      entry('el-trend-none', 'calc.chart.none', { item: 'trendline', kind: 'none' }),
      entry('el-trend-linear', 'calc.chart.trend.linear', { item: 'trendline', kind: 'linear' }),
      entry('el-trend-exponential', 'calc.chart.trend.exponential', { item: 'trendline', kind: 'exponential' }),
      entry('el-trend-polynomial', 'calc.chart.trend.polynomial', { item: 'trendline', kind: 'polynomial' }),
      entry('el-trend-movingAverage', 'calc.chart.trend.movingAverage', { item: 'trendline', kind: 'movingAverage' }),
    ]),
    sub('upDownBars', 'calc.chart.el.menu.upDownBars', [entry('el-updown-none', 'calc.chart.none', { item: 'upDownBars', on: false }), entry('el-updown-on', 'calc.chart.el.upDownBars', { item: 'upDownBars', on: true })]),
  ];
}
