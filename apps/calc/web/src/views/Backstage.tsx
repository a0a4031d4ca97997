import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { useFollowed } from './followed';
import { useCalcStore, useStoreSlice, useT } from './useStore';
import { useFocusReturn } from './focusReturn';
import { LanguageSelect } from './ribbon/Ribbon';
import { APP_VERSION, versionLabel } from './version';
import { RecentList } from './Session';
import { ReportServiceContext, useReportAvailable } from './Report';
import type { PrintBackend } from '../protocol/shell';
import { useBackend } from './backend';
import { backstagePage, pdfExport, privacyNotes } from './backstageParts';

function reportHost(address: string): string {
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}

/** The File view: a full-window modal with the document commands. */
export function Backstage(props: { page: string; onClose: () => void; raise: (combo: string) => void; backend?: PrintBackend | null }) {
  const t = useT();
  const store = useCalcStore();
  const name = useStoreSlice((s) => s.name);
  const ref = useRef<HTMLDivElement>(null);
  const report = useContext(ReportServiceContext);
  const canReport = useReportAvailable();
  // the page shown follows the one asked for when that changes; a click on another stays
  const [page, setPage] = useFollowed(props.page);
  const [pdfBusy, setPdfBusy] = useState(false);
  const backend = props.backend ?? null;
  /** Export PDF… without the panel: the current options and page range. */
  const exportNow = async () => {
    const run = pdfExport();
    if (!backend || !run) return;
    await run(store, backend, t, setPdfBusy);
  };
  useFocusReturn(ref);
  useEffect(() => {
    (ref.current?.querySelector<HTMLElement>('[data-autofocus]') ?? ref.current?.querySelector<HTMLElement>('button'))?.focus();
  }, []);
  // A control that held the focus can disappear under it (a dialog of the
  // view closing, a list replaced by a message), leaving the focus on the
  // document's body, outside the view and its keys. A key pressed then is
  // the view's: Escape closes it unless one of its own dialogs is open, any
  // other key first brings the focus back to the innermost open dialog.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const active = document.activeElement;
      if (active !== null && active !== document.body) return;
      const root = ref.current;
      if (!root) return;
      const inner = [...root.querySelectorAll<HTMLElement>('[role=dialog]')].pop();
      if (e.key === 'Escape' && !inner) {
        e.preventDefault();
        e.stopPropagation();
        props.onClose();
        return;
      }
      const target = inner ?? root;
      (target.querySelector<HTMLElement>('[data-autofocus]') ?? target.querySelector<HTMLElement>('button:not([disabled])') ?? target).focus();
      if (e.key === 'Escape' || e.key === 'Tab') {
        e.preventDefault();
        e.stopPropagation();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [props.onClose]);
  const ai = useBackend()?.ai ?? null;
  const run = (fn: () => void) => () => {
    props.onClose();
    fn();
  };
  const FeaturePage = backstagePage(page);
  const onKey = (e: KeyboardEvent) => {
    // A dialog open inside the view has already moved the focus within itself.
    if (e.defaultPrevented) return;
    if (e.key === 'Escape') {
      e.stopPropagation();
      props.onClose();
    } else if (e.key === 'Tab') {
      const list = [...ref.current!.querySelectorAll<HTMLElement>('button:not([disabled]), input, select')];
      const i = list.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (i <= 0 ? list.length - 1 : i - 1) : (i + 1) % list.length;
      list[next]?.focus();
      e.preventDefault();
    }
  };
  return (
    <div class="mv-backstage" data-testid="backstage" role="dialog" aria-modal="true" aria-label={t('ribbon.file')} ref={ref} tabIndex={-1} onKeyDown={onKey}>
      <nav class="mv-bs-nav">
        <button type="button" data-autofocus onClick={props.onClose}>
          ← {t('backstage.back')}
        </button>
        <button type="button" aria-current={page === 'home'} onClick={() => setPage('home')}>
          {t('backstage.home')}
        </button>
        <button type="button" data-bs="new" onClick={run(() => props.raise('Mod+N'))}>
          {t('backstage.new')}
        </button>
        <button type="button" data-bs="open" aria-current={page === 'open'} onClick={() => setPage('open')}>
          {t('backstage.open')}
        </button>
        <button type="button" data-bs="save" onClick={run(() => void store.saveFile())}>
          {t('backstage.save')}
        </button>
        <button type="button" data-bs="saveAs" aria-current={page === 'save'} onClick={() => setPage('save')}>
          {t('backstage.saveAs')}
        </button>
        <button type="button" data-bs="saveCsv" onClick={run(() => store.openDialog({ kind: 'saveCsv' }))}>
          {t('backstage.saveCsv')}
        </button>
        <button type="button" data-bs="print" aria-current={page === 'print'} disabled={!backend} onClick={() => setPage('print')}>
          {t('backstage.print')}
        </button>
        <button type="button" data-bs="exportPdf" disabled={!backend} onClick={() => void exportNow()}>
          {t('backstage.exportPdf')}
        </button>
        <span class="mv-bs-spacer" />
        <button type="button" data-bs="close" onClick={run(() => props.raise('Mod+W'))}>
          {t('backstage.close')}
        </button>
        {canReport && (
          <button type="button" data-bs="report" title={t('report.backstageTip')} onClick={run(() => report?.open())}>
            {t('report.backstage')}
          </button>
        )}
        <button type="button" data-bs="options" disabled={!ai} onClick={run(() => ai?.openSettings())}>
          {t('backstage.options')}
        </button>
        <LanguageSelect />
        <div class="mv-bs-version" title={APP_VERSION}>
          {`Molvane Calc ${versionLabel(APP_VERSION)}`}
        </div>
      </nav>
      {FeaturePage ? (
        <main class={`mv-bs-main ${FeaturePage.className}`}>
          <FeaturePage.view
            page={page}
            suggestedName={name ?? t('doc.untitled')}
            onLocal={run(() => props.raise(page === 'open' ? 'Mod+O' : 'Mod+Shift+S'))}
            onDone={props.onClose}
            backend={backend}
            busy={setPdfBusy}
          />
        </main>
      ) : (
      <main class="mv-bs-main">
        <header class="mv-bs-head">
          <span class="mv-appname">Molvane Calc</span> <span>{name ?? t('doc.untitled')}</span>
        </header>
        <section>
          <h2>{t('recent.title')}</h2>
          <RecentList onOpened={props.onClose} />
        </section>
        <section>
          <h2>{t('privacy.title')}</h2>
          <p>{t('privacy.desktop')}</p>
          {privacyNotes().map((Note, i) => (
            <Note key={i} />
          ))}
          {canReport && <p data-testid="privacy-report">{t('privacy.report', { host: reportHost(report?.getAddress() ?? '') })}</p>}
        </section>
      </main>
      )}
      {pdfBusy && (
        <div class="mv-pdf-busy" data-testid="pdf-busy" role="status" aria-modal="true">
          {t('pdf.busy')}
        </div>
      )}
    </div>
  );
}
