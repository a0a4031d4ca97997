// The Watch Window: a side panel of watched cells with their sheet, name,
// address, value and formula, refreshed with the background error check.
// Texts from files are shown as text nodes only.

import { useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { cellName } from '../formula/tokenizer';
import { audit, calcTools } from './controller';

interface WatchRow {
  sheet: number;
  row: number;
  col: number;
  sheetName?: string;
  name?: string;
  value: string;
  formula?: string;
}

export function WatchWindow() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const name = useStoreSlice((s) => s.name);
  const ctl = audit(store);
  const [picked, setPicked] = useState(-1);
  if (!ctl.watchOpen) return null;
  const rows = ctl.watchRows as WatchRow[];
  const goTo = async (r: WatchRow) => {
    if (r.sheetName === undefined) return;
    if (r.sheet !== store.getState().activeSheet) await store.sheets.setActiveSheet(r.sheet);
    store.select({ anchor: { row: r.row, col: r.col }, focus: { row: r.row, col: r.col } });
    store.revealCell(r.row, r.col);
  };
  return (
    <aside
      class="mv-watch"
      data-testid="watch-window"
      aria-label={t('calc.watch.title')}
      onKeyDown={(e) => {
        if (e.key === 'Escape') ctl.toggleWatchWindow();
      }}
    >
      <header class="mv-row">
        <strong>{t('calc.watch.title')}</strong>
        <button type="button" data-testid="watch-add" onClick={() => void ctl.addWatches()}>
          {t('calc.watch.add')}
        </button>
        <button
          type="button"
          disabled={picked < 0 || picked >= rows.length}
          onClick={() => {
            ctl.removeWatch(picked);
            setPicked(-1);
          }}
        >
          {t('calc.watch.delete')}
        </button>
        <button type="button" aria-label={t('common.close')} onClick={() => ctl.toggleWatchWindow()}>
          ✕
        </button>
      </header>
      {rows.length === 0 ? (
        <p class="mv-note">{t('calc.watch.empty')}</p>
      ) : (
        <table class="mv-table" data-testid="watch-rows">
          <thead>
            <tr>
              <th>{t('calc.watch.book')}</th>
              <th>{t('calc.watch.sheet')}</th>
              <th>{t('calc.watch.name')}</th>
              <th>{t('calc.watch.cell')}</th>
              <th>{t('calc.watch.value')}</th>
              <th>{t('calc.watch.formula')}</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => (
              <tr key={`${r.sheet}:${r.row}:${r.col}`} class={i === picked ? 'mv-picked' : undefined} onClick={() => setPicked(i)} onDblClick={() => void goTo(r)}>
                <td>{name ?? 'Workbook.xlsx'}</td>
                <td>{r.sheetName ?? '#REF!'}</td>
                <td>{r.name ?? ''}</td>
                <td>{cellName(r.row, r.col)}</td>
                <td>{r.value}</td>
                <td>{r.formula ?? ''}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </aside>
  );
}

/** The status bar's Calculate button, shown while the workbook waits for a calculation. */
export function CalculateButton() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.info?.calc);
  if (!calcTools(store).needsCalc()) return null;
  return (
    <button type="button" class="mv-status-calc" data-testid="status-calculate" title={t('calc.needsCalc')} onClick={() => void calcTools(store).calculateNow()}>
      {t('calc.needsCalc.button')}
    </button>
  );
}
