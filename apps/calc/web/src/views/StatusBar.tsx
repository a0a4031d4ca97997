import { i18n } from '../i18n';
import { useCalcStore, useStoreSlice, useT } from './useStore';
import { AutosaveStatus } from './Session';
import { SlotViews } from './slots';
import { CommandIcon } from './ribbon/Icon';

export function StatusBar() {
  const t = useT();
  const store = useCalcStore();
  const revision = useStoreSlice((s) => s.revision);
  const dirty = useStoreSlice((s) => s.dirty);
  const warnings = useStoreSlice((s) => s.warnings);
  const cycle = useStoreSlice((s) => s.cycle);
  useStoreSlice((s) => s.version);
  const texts = warnings.map((w) => i18n.warningText(w));
  const protectedSheet = store.sheetInfo()?.protection?.sheet === true;
  return (
    <footer class="mv-status" data-testid="status-bar">
      <span data-testid="status-revision">{t('calc.status.revision', { revision })}</span>
      <span>{dirty ? t('status.modified') : t('status.saved')}</span>
      <AutosaveStatus />
      <SlotViews slot="statusStart" />
      {texts.length > 0 && (
        <span class="mv-status-warn" title={texts.join('\n')}>
          {texts.length === 1 ? texts[0] : t('calc.status.warnings', { count: texts.length, list: texts.join('; ') })}
        </span>
      )}
      {protectedSheet && (
        <span data-testid="status-protected" title={t('calc.protect.status')} aria-label={t('calc.protect.status')} role="img">
          <CommandIcon id="protectSheet" />
        </span>
      )}
      {cycle && <span class="mv-status-cycle">{t('calc.status.circular', { cell: cycle })}</span>}
      <SlotViews slot="status" />
      <span class="mv-status-fill" />
      <span data-testid="status-zoom">{`${Math.round(store.sheetView().zoom)} %`}</span>
    </footer>
  );
}
