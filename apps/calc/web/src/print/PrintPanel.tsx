// The print page of the File view: the options on the left, a preview of one
// page at a time on the right. The preview draws only the page shown, inside
// a shadow root so the page's own styles stay out; a long sheet paginates
// without drawing its pages.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import type { PrintDocument } from './document';
import { toDom } from './node';
import { drawPage } from './layers';
import { acceptNumber, NUMBER_BOUNDS, PAPERS, type HeaderFooter, type PrintOptions } from './options';
import { buildJob, hideJob, jobKey, pdfOrPrint, printJob, rangePages, showJob } from './job';
import type { PrintBackend } from './output';
import type { BackstagePageProps } from '../views/backstageParts';

const PREVIEW_CSS = [
  ':host { display: block; }',
  '.mv-preview { background: #d4d4d4; padding: 16px; min-height: 100%; box-sizing: border-box; }',
  '.mv-preview .mv-print-page { box-shadow: 0 1px 6px rgba(0,0,0,.35); margin: 0 auto; transform-origin: top left; }',
].join('\n');

function Preview(props: { doc: PrintDocument | null; pages: number[]; index: number; status: string | null }) {
  const host = useRef<HTMLDivElement>(null);
  const [zoom, setZoom] = useState(1);
  useLayoutEffect(() => {
    const el = host.current;
    if (!el || !props.doc) return;
    const fit = () => {
      const w = el.clientWidth - 40;
      const h = el.clientHeight - 40;
      const z = w > 0 && h > 0 ? Math.min(w / (props.doc!.widthIn * 96), h / (props.doc!.heightIn * 96)) : 1;
      setZoom(Math.min(1.5, Math.max(0.05, z)));
    };
    fit();
    const ro = typeof ResizeObserver === 'function' ? new ResizeObserver(fit) : null;
    ro?.observe(el);
    return () => ro?.disconnect();
  }, [props.doc]);
  useLayoutEffect(() => {
    const el = host.current;
    if (!el) return;
    const shadow = el.shadowRoot ?? el.attachShadow({ mode: 'open' });
    shadow.replaceChildren();
    const style = document.createElement('style');
    style.textContent = `${PREVIEW_CSS}\n${props.doc?.css ?? ''}`;
    shadow.appendChild(style);
    const n = props.pages[props.index];
    if (!props.doc || n === undefined) return;
    const wrap = document.createElement('div');
    wrap.className = 'mv-preview';
    const page = toDom(drawPage(props.doc.page(n - 1)), document);
    page.style.setProperty('zoom', String(Math.round(zoom * 10000) / 10000));
    wrap.appendChild(page);
    shadow.appendChild(wrap);
  }, [props.doc, props.pages, props.index, zoom]);
  return (
    <div class="mv-print-preview" data-testid="print-preview" data-pages={String(props.pages.length)}>
      {props.status && <div class="mv-print-status">{props.status}</div>}
      <div class="mv-print-sheet" ref={host} />
    </div>
  );
}

function HfFields(props: { label: string; value: HeaderFooter; kind: 'header' | 'footer'; onChange: (v: HeaderFooter) => void }) {
  return (
    <fieldset class="mv-print-hf">
      <legend>{props.label}</legend>
      {(['left', 'center', 'right'] as const).map((slot) => (
        <label key={slot}>
          {slot}
          <input
            type="text"
            data-testid={`print-${props.kind}-${slot}`}
            value={props.value[slot]}
            placeholder={props.kind === 'footer' && slot === 'center' ? 'Page &P of &N' : ''}
            onInput={(e) => props.onChange({ ...props.value, [slot]: (e.target as HTMLInputElement).value })}
          />
        </label>
      ))}
    </fieldset>
  );
}

export function PrintPanel(props: { backend: PrintBackend | null; busy: (on: boolean) => void }) {
  const t = useT();
  const store = useCalcStore();
  const options = useStoreSlice((s) => s.printOptions);
  const revision = useStoreSlice((s) => s.revision);
  const [doc, setDoc] = useState<PrintDocument | null>(null);
  const [building, setBuilding] = useState(true);
  const [buildError, setBuildError] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const [running, setRunning] = useState(false);
  const [allPages, setAllPages] = useState(options.range.trim() === '');
  const [rangeText, setRangeText] = useState(options.range);
  const set = (patch: Partial<PrintOptions>) => store.set({ printOptions: { ...store.getState().printOptions, ...patch } });
  const { range: _range, ...layout } = options;
  const layoutKey = JSON.stringify(layout);

  useEffect(() => {
    let alive = true;
    setBuilding(true);
    let built: PrintDocument | null = null;
    const timer = setTimeout(() => {
      const key = jobKey(store, store.getState().printOptions);
      buildJob(store, store.getState().printOptions, t).then(
        (d) => {
          if (!alive) return;
          built = d;
          showJob(d, key);
          setDoc(d);
          setBuildError(null);
          setBuilding(false);
        },
        (e) => {
          if (!alive) return;
          setDoc(null);
          setBuildError(store.errorText(e));
          setBuilding(false);
        },
      );
    }, 120);
    return () => {
      alive = false;
      clearTimeout(timer);
      if (built) hideJob(built);
    };
  }, [layoutKey, revision]);

  const chosen = useMemo(() => (doc ? rangePages(doc, options.range, t) : { pages: [] as number[] }), [doc, options.range]);
  const pages = 'pages' in chosen ? chosen.pages : [];
  const rangeError = 'error' in chosen && doc && doc.pageCount > 0 ? chosen.error : null;
  useEffect(() => setIndex((i) => Math.min(i, Math.max(0, pages.length - 1))), [pages.length]);
  const reason = building ? t('print.preparing') : buildError ? buildError : rangeError ? rangeError : pages.length === 0 ? t('print.nothing') : null;
  const step = (d: number) => setIndex((i) => Math.max(0, Math.min(pages.length - 1, i + d)));
  const run = async (what: 'print' | 'pdf') => {
    if (!doc || !props.backend || running) return;
    setRunning(true);
    try {
      if (what === 'print') await printJob(store, props.backend, doc, pages, t);
      else await pdfOrPrint(store, props.backend, doc, pages, t, props.busy);
    } finally {
      setRunning(false);
    }
  };
  const num = (key: 'percent' | 'repeatRows') => (e: Event) => {
    const [min, max] = NUMBER_BOUNDS[key];
    const v = acceptNumber((e.target as HTMLInputElement).value, min, max);
    if (v !== null) set({ [key]: Math.round(v) } as Partial<PrintOptions>);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'PageDown') {
      step(1);
      e.preventDefault();
    } else if (e.key === 'PageUp') {
      step(-1);
      e.preventDefault();
    }
  };
  const status = building ? t('print.previewPreparing') : pages.length === 0 && !rangeError ? t('print.nothing') : null;

  return (
    <div class="mv-print-panel" data-testid="print-panel" onKeyDown={onKey}>
      <div class="mv-print-options">
        <div class="mv-print-actions">
          <button type="button" data-testid="print-button" title={reason ?? t('print.printTip')} disabled={!!reason || running || !props.backend} aria-busy={running} onClick={() => void run('print')}>
            {t('print.print')}
          </button>
          {props.backend?.capabilities.pdf && (
            <button type="button" data-testid="print-export-pdf" title={reason ?? t('print.exportTip')} disabled={!!reason || running} aria-busy={running} onClick={() => void run('pdf')}>
              {t('print.exportPdf')}
            </button>
          )}
        </div>
        <p class="mv-print-note">{t('print.osNote')}</p>
        <div class="mv-print-error" data-testid="print-error" role="alert">
          {buildError ?? rangeError ?? ''}
        </div>
        {doc?.capped?.map((sheet) => (
          <p key={sheet} class="mv-print-note" data-testid="print-capped">
            {t('print.capped', { sheet })}
          </p>
        ))}
        <h3>{t('print.settings')}</h3>
        <select data-testid="print-what" value={options.what} onChange={(e) => set({ what: (e.target as HTMLSelectElement).value as PrintOptions['what'] })}>
          <option value="active">{t('print.what.active')}</option>
          <option value="workbook">{t('print.what.workbook')}</option>
          <option value="selection">{t('print.what.selection')}</option>
        </select>
        <h3>{t('print.pages')}</h3>
        <label>
          <input
            type="radio"
            name="mv-print-range"
            checked={allPages}
            onChange={() => {
              setAllPages(true);
              set({ range: '' });
            }}
          />
          {t('print.allPages')}
        </label>
        <label>
          <input
            type="radio"
            name="mv-print-range"
            checked={!allPages}
            onChange={() => {
              setAllPages(false);
              set({ range: rangeText });
            }}
          />
          {t('print.pagesFrom')}
          <input
            type="text"
            data-testid="print-range"
            value={rangeText}
            placeholder={t('print.rangeHint')}
            onInput={(e) => {
              const v = (e.target as HTMLInputElement).value;
              setRangeText(v);
              setAllPages(false);
              set({ range: v });
            }}
          />
        </label>
        <h3>{t('print.layout')}</h3>
        <select data-testid="print-orientation" value={options.orientation} onChange={(e) => set({ orientation: (e.target as HTMLSelectElement).value as PrintOptions['orientation'] })}>
          <option value="portrait">{t('print.portrait')}</option>
          <option value="landscape">{t('print.landscape')}</option>
        </select>
        <select data-testid="print-paper" value={options.paper} onChange={(e) => set({ paper: (e.target as HTMLSelectElement).value as PrintOptions['paper'] })}>
          {Object.entries(PAPERS).map(([k, p]) => (
            <option key={k} value={k}>
              {p.label}
            </option>
          ))}
        </select>
        <select data-testid="print-margins" value={options.margins} onChange={(e) => set({ margins: (e.target as HTMLSelectElement).value as PrintOptions['margins'] })}>
          <option value="normal">{t('print.margins.normal')}</option>
          <option value="narrow">{t('print.margins.narrow')}</option>
          <option value="wide">{t('print.margins.wide')}</option>
        </select>
        <select data-testid="print-scale" value={options.scale} onChange={(e) => set({ scale: (e.target as HTMLSelectElement).value as PrintOptions['scale'] })}>
          <option value="actual">{t('print.scale.actual')}</option>
          <option value="fitSheet">{t('print.scale.fitSheet')}</option>
          <option value="fitColumns">{t('print.scale.fitColumns')}</option>
          <option value="fitRows">{t('print.scale.fitRows')}</option>
          <option value="custom">{t('print.scale.custom')}</option>
        </select>
        {options.scale === 'custom' && (
          <label>
            {t('print.scalePercent')}
            <input type="number" min={10} max={400} data-testid="print-percent" value={options.percent} onChange={num('percent')} />
          </label>
        )}
        <h3>{t('print.sheetOptions')}</h3>
        <label>
          <input type="checkbox" data-testid="print-gridlines" checked={options.gridlines} onChange={(e) => set({ gridlines: (e.target as HTMLInputElement).checked })} />
          {t('print.gridlines')}
        </label>
        <label>
          <input type="checkbox" data-testid="print-headings" checked={options.headings} onChange={(e) => set({ headings: (e.target as HTMLInputElement).checked })} />
          {t('print.headings')}
        </label>
        <label>
          {t('print.repeatRows')}
          <input type="number" min={0} max={50} data-testid="print-repeat-rows" value={options.repeatRows} onChange={num('repeatRows')} />
        </label>
        <h3>{t('print.headerFooter')}</h3>
        <p class="mv-print-note">{t('print.hfHint')}</p>
        <HfFields label={t('print.header')} kind="header" value={options.header} onChange={(header) => set({ header })} />
        <HfFields label={t('print.footer')} kind="footer" value={options.footer} onChange={(footer) => set({ footer })} />
      </div>
      <div class="mv-print-right">
        <Preview doc={doc} pages={pages} index={index} status={status} />
        <div class="mv-print-nav">
          <button type="button" data-testid="print-prev" aria-label={t('print.prevPage')} disabled={index <= 0} onClick={() => step(-1)}>
            ‹
          </button>
          <span data-testid="print-counter">{pages.length ? t('print.counter', { page: index + 1, count: pages.length }) : t('print.noPages')}</span>
          <button type="button" data-testid="print-next" aria-label={t('print.nextPage')} disabled={index >= pages.length - 1} onClick={() => step(1)}>
            ›
          </button>
        </div>
      </div>
    </div>
  );
}

/** The print panel as the File view's Print page. */
export function PrintPage(props: BackstagePageProps) {
  return <PrintPanel backend={props.backend} busy={props.busy} />;
}
