// The series formula in the formula bar: while a series of a chart is
// selected the bar shows =SERIES(name, categories, values, order) instead of
// the cell's formula; Enter applies a typed one, Escape or leaving drops it.

import type { VNode } from 'preact';
import { useState } from 'preact/hooks';
import { useCalcStore, useT } from '../views/useStore';
import { useChartTabs } from './ribbon';
import { charts } from './controller';
import { applySeriesFormula, seriesFormula } from './refs';

/** The selected series' index when a series (or its point) of a chart on the active sheet is selected. */
export function useSelectedSeries(): number | null {
  const store = useCalcStore();
  const shown = useChartTabs();
  const el = charts(store).selected?.element;
  return shown && el && el.type === 'series' && el.series !== undefined ? el.series : null;
}

export function SeriesFormulaField({ index }: { index: number }) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const o = ctl.selectedChart();
  const [text, setText] = useState<string | null>(null);
  if (!o) return null;
  const shown = text ?? seriesFormula(o.chart, index);
  const commit = async () => {
    const next = applySeriesFormula(o.chart, index, shown);
    if (!next) {
      store.pushError(new Error(t('calc.chart.badSeriesFormula')));
      return;
    }
    setText(null);
    await ctl.setSeries(next.series, next.categories);
  };
  return (
    <div class="mv-fb-field">
      <input
        class="mv-fb-input"
        data-testid="series-formula"
        aria-label={t('calc.chart.seriesFormula')}
        spellcheck={false}
        value={shown}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            void commit();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            setText(null);
            store.focusGrid();
          }
        }}
        onBlur={() => setText(null)}
      />
    </div>
  );
}

/** The formula bar's editor while a chart series is selected. */
export function useSeriesFormulaEditor(): VNode | null {
  const series = useSelectedSeries();
  return series !== null ? <SeriesFormulaField key={series} index={series} /> : null;
}
