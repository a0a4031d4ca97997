// The chart tabs' own ribbon controls: the Format tab's Current Selection
// list and its Size fields (centimetres, 96 px per 2.54 cm).

import { useEffect, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { charts } from './controller';
import { chartElements, elementName } from './elements';
import { sameElement } from './draw';
import { anchorRect } from './frames';

const PX_PER_CM = 96 / 2.54;

/** Whether the chart tabs show: a chart of the active sheet is selected. Re-renders the caller when the chart selection changes. */
export function useChartTabs(): boolean {
  const store = useCalcStore();
  const ctl = charts(store);
  const [, setKey] = useState('');
  // only a change of the selection (or its chart) redraws the caller, not every drag step
  const keyOf = () => `${JSON.stringify(ctl.selected)}:${ctl.selectedChart() ? 1 : 0}:${ctl.pane ? 1 : 0}`;
  useEffect(() => ctl.subscribe(() => setKey(keyOf())), [ctl]);
  return !!ctl.selected && ctl.selected.sheet === store.getState().activeSheet && !!ctl.selectedChart();
}

export function ChartRibbonControl({ control }: { control: 'selection' | 'size' }) {
  return control === 'selection' ? <SelectionList /> : <SizeFields />;
}

function SelectionList() {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  useChartTabs();
  useStoreSlice((s) => s.version);
  const o = ctl.selectedChart();
  if (!o) return null;
  const list = chartElements(o.chart);
  const cur = ctl.selected?.element ?? { type: 'chartArea' };
  const at = Math.max(0, list.findIndex((e) => sameElement(e, cur)));
  const name = (i: number) => ctl.seriesName(ctl.selected!.sheet, o, i);
  return (
    <select
      data-cmd="chartCurrentSelection"
      aria-label={t('calc.group.currentSelection')}
      value={String(at)}
      onChange={(e) => {
        const el = list[Number((e.target as HTMLSelectElement).value)];
        if (el) ctl.select(ctl.selected!.sheet, o.id, el.type === 'chartArea' ? undefined : el);
      }}
    >
      {list.map((el, i) => (
        <option key={i} value={String(i)}>
          {elementName(o.chart, el, t, name)}
        </option>
      ))}
    </select>
  );
}

/** Height and width in cm with 2 decimals, at least 0.5 cm; Enter or a change of more than 0.005 cm moves the anchor. */
function SizeFields() {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  useChartTabs();
  useStoreSlice((s) => s.version);
  const o = ctl.selectedChart();
  const sheet = ctl.selected?.sheet;
  if (!o || sheet === undefined) return null;
  const rect = anchorRect(o.anchor, store.geometry(sheet));
  const field = (which: 'h' | 'w') => {
    const cm = (which === 'h' ? rect.h : rect.w) / PX_PER_CM;
    const commit = (text: string, force: boolean) => {
      const v = Number(text.replace(',', '.'));
      if (!Number.isFinite(v)) return;
      const next = Math.max(0.5, v);
      if (!force && Math.abs(next - cm) <= 0.005) return;
      const px = next * PX_PER_CM;
      void ctl.setRect(which === 'h' ? { ...rect, h: px } : { ...rect, w: px });
    };
    return (
      <label class="mv-field mv-rb-field" key={`${which}-${cm.toFixed(2)}`}>
        <span>{t(which === 'h' ? 'calc.chart.height' : 'calc.chart.width')}</span>
        <input
          data-testid={`chart-size-${which}`}
          size={9}
          defaultValue={`${cm.toFixed(2)} cm`}
          onKeyDown={(e) => e.key === 'Enter' && commit((e.target as HTMLInputElement).value.replace(/\s*cm$/, ''), true)}
          onChange={(e) => commit((e.target as HTMLInputElement).value.replace(/\s*cm$/, ''), false)}
        />
      </label>
    );
  };
  return (
    <>
      {field('h')}
      {field('w')}
    </>
  );
}

/** The ribbon item of a chart control. */
export function ChartRibbonItem({ item }: { item: Record<string, unknown> }) {
  return <ChartRibbonControl control={item.chartControl as 'selection' | 'size'} />;
}
