// The chart commands of the ribbon: the Insert tab's Charts group, and the
// Chart Design and Format tabs (shown while a chart is selected).

import { popupBelow, type Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { charts } from './controller';
import { GALLERIES } from './presets';
import { resetToStyle } from './elements';

export function chartCommands(store: CalcStore): Command[] {
  const ctl = () => charts(store);
  const has = () => !!store.getState().info;
  const selected = () => {
    const s = ctl().selected;
    return !!s && s.sheet === store.getState().activeSheet && !!ctl().selectedChart();
  };
  const can = () => selected() && ctl().editableSelected();
  const popup = (id: string, label: string, kind: string, extra: Record<string, unknown> = {}, enabled = can): Command => ({
    id,
    label,
    run: () => store.openDialog({ kind, ...popupBelow(id), ...extra }),
    enabled,
  });
  return [
    { id: 'recommendedCharts', label: 'cmd.recommendedCharts', run: () => store.openDialog({ kind: 'chartInsert' }), enabled: has },
    ...GALLERIES.map((g) => popup(g.id, g.label, 'chartGallery', { gallery: g.id }, has)),
    popup('chartAddElement', 'calc.chart.addElement', 'chartElementMenu'),
    popup('chartQuickLayout', 'calc.chart.quickLayout', 'chartPicker', { what: 'layout' }),
    popup('chartColors', 'calc.chart.changeColors', 'chartPicker', { what: 'colors' }),
    popup('chartStyles', 'calc.chart.styles', 'chartPicker', { what: 'style' }),
    { id: 'chartSwitchRowCol', label: 'calc.chart.switchRowCol', run: () => ctl().switchRowCol(), enabled: can },
    { id: 'chartSelectData', label: 'calc.chart.selectData', run: () => ctl().openDialog('chartSelectData'), enabled: can },
    { id: 'chartChangeType', label: 'calc.chart.changeType', run: () => ctl().openDialog('chartChangeType'), enabled: can },
    { id: 'chartMove', label: 'calc.chart.moveTitle', run: () => ctl().openDialog('chartMove'), enabled: selected },
    { id: 'chartFormatSelection', label: 'calc.chart.formatSelection', run: () => ctl().openPane(), enabled: can },
    {
      id: 'chartResetStyle',
      label: 'calc.chart.resetStyle',
      run: () => {
        const el = ctl().selected?.element;
        if (el?.series !== undefined) return ctl().edit((c) => resetToStyle(c, el));
      },
      enabled: () => {
        const el = ctl().selected?.element;
        return can() && !!el && el.series !== undefined && (el.type === 'series' || el.type === 'dataLabels' || el.type === 'trendline');
      },
    },
    ...(['fill', 'outline'] as const).map(
      (which): Command => ({
        id: which === 'fill' ? 'chartShapeFill' : 'chartShapeOutline',
        label: which === 'fill' ? 'calc.chart.shapeFill' : 'calc.chart.shapeOutline',
        run: () => store.openDialog({ kind: 'chartShapeColor', which, ...popupBelow(which === 'fill' ? 'chartShapeFill' : 'chartShapeOutline') }),
        enabled: () => can() && ctl().selected?.element?.type === 'series',
      }),
    ),
    { id: 'chartResetLayout', label: 'calc.chart.resetLayout', run: () => ctl().resetLayout(ctl().selected?.element), enabled: can },
    { id: 'chartDelete', label: 'calc.chart.delete', run: () => ctl().remove(), enabled: selected },
  ];
}
