// The bar above the grid while pivot tables of the active sheet are stale.

import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { pivots } from './controller';

export function PivotStaleBar() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useStoreSlice((s) => s.activeSheet);
  const count = pivots(store).staleHere().length;
  if (count === 0) return null;
  return (
    <div class="mv-pv-stale" role="status" data-testid="pivot-stale-bar">
      <strong>{t('calc.pivot.staleTitle')}</strong>
      <span>{t('calc.pivot.staleText', { count })}</span>
      <button type="button" data-testid="pivot-stale-refresh" onClick={() => void pivots(store).refreshStale().then(() => store.focusGrid())}>
        {t('calc.pivot.refresh')}
      </button>
    </div>
  );
}

/** The status bar's count of the active sheet's stale pivot tables. */
export function PivotStaleStatus() {
  const t = useT();
  const stale = pivots(useCalcStore()).staleHere().length;
  return stale > 0 ? <span data-testid="pivot-stale-status">{t('calc.pivot.staleStatus', { count: stale })}</span> : null;
}
