// The Text Import Wizard (decode, split, column formats, a live preview)
// and the Save As CSV dialog. The options live in the dialog; the document
// decodes, splits and imports.
import { cellName } from '../../formula/tokenizer';
import { parseCell } from '../../formula/sheetRefs';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { DialogRecord } from '../../store/store';
import {
  CSV_SEPARATORS,
  ENCODINGS,
  LatestOnly,
  PREVIEW_ROWS,
  RULER_CHAR_PX,
  addBreak,
  delimitedReset,
  proposedBreaks,
  columnCount,
  firstLines,
  EMPTY_PREVIEW,
  formatOf,
  initialOptions,
  shownFormat,
  moveBreak,
  removeBreak,
  rulerChars,
  withDecimal,
  withFormat,
  withOther,
  type ColumnFormat,
  type DateOrder,
  type Decoded,
  type Delimited,
  type Encoding,
  type TextOptions,
  type TextPreview,
} from '../../store/textImport';
import { useCalcStore, useT } from '../useStore';
import { Modal } from './kit';

type P = { d: DialogRecord; close: () => void };

/** The format's name; a date names its day-month order ("Date (DMY)"). */
function formatLabel(t: ReturnType<typeof useT>, f: ColumnFormat): string {
  const name = t(`calc.wizard.format.${f.kind}`);
  return f.kind === 'date' ? `${name} (${f.order.toUpperCase()})` : name;
}

/** The fixed-width ruler over the first lines: click adds, drag moves, double click removes a break. */
function Ruler(props: { text: string; breaks: number[]; onChange: (b: number[]) => void }) {
  const lines = useMemo(() => firstLines(props.text, PREVIEW_ROWS), [props.text]);
  const width = rulerChars(lines) * RULER_CHAR_PX;
  const ref = useRef<HTMLDivElement>(null);
  const dragging = useRef<number | null>(null);
  const xOf = (e: MouseEvent) => e.clientX - ref.current!.getBoundingClientRect().left;
  return (
    <div
      ref={ref}
      class="mv-ruler"
      data-testid="wizard-ruler"
      style={{ width: `${width}px`, position: 'relative', fontFamily: 'monospace', fontSize: '13px', lineHeight: '16px', cursor: 'pointer', userSelect: 'none' }}
      onClick={(e) => {
        if ((e.target as HTMLElement).dataset.break) return;
        props.onChange(addBreak(props.breaks, xOf(e)));
      }}
    >
      {lines.map((l, i) => (
        <div key={i} style={{ whiteSpace: 'pre', height: '16px' }}>
          {[...l].map((c, k) => (
            <span key={k} style={{ display: 'inline-block', width: `${RULER_CHAR_PX}px` }}>
              {c}
            </span>
          ))}
        </div>
      ))}
      {props.breaks.map((b) => (
        <div
          key={b}
          data-break={String(b)}
          data-testid="wizard-break"
          style={{ position: 'absolute', top: 0, bottom: 0, left: `${b * RULER_CHAR_PX - 1}px`, width: '3px', background: '#1f6f43', cursor: 'ew-resize' }}
          onPointerDown={(e) => {
            dragging.current = b;
            const up = (ev: PointerEvent) => {
              window.removeEventListener('pointerup', up);
              const from = dragging.current;
              dragging.current = null;
              if (from !== null && Math.abs(ev.clientX - e.clientX) > 2) props.onChange(moveBreak(props.breaks, from, xOf(ev)));
            };
            window.addEventListener('pointerup', up);
          }}
          onDblClick={(e) => {
            e.stopPropagation();
            props.onChange(removeBreak(props.breaks, b));
          }}
        />
      ))}
    </div>
  );
}

export function TextImportDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const name = String(d.name ?? '');
  const [decoded, setDecoded] = useState<Decoded | null>(null);
  const [encoding, setEncoding] = useState<Encoding | null>(null);
  const [options, setOptions] = useState<TextOptions | null>(null);
  const [step, setStep] = useState(1);
  const [preview, setPreview] = useState<TextPreview>(EMPTY_PREVIEW);
  const rows = preview.rows;
  const [column, setColumn] = useState(0);
  const gate = useRef(new LatestOnly());

  // Text to Columns opens the same wizard over the texts of one column and
  // writes the fields from a destination cell instead of opening a document.
  const columns = d.textToColumns as { sheet: number; r0: number; c0: number; r1: number; text: string } | undefined;
  const [dest, setDest] = useState(columns ? cellName(columns.r0, columns.c0) : '');
  const decode = async (enc?: Encoding) => {
    if (columns) {
      const r: Decoded = { text: columns.text, encoding: 'utf8', separator: '\t', decimal: '.' };
      setDecoded(r);
      setEncoding(r.encoding);
      setOptions(initialOptions(r));
      return;
    }
    try {
      const r = (await store.api.decodeText(String(d.bytesBase64 ?? ''), enc)) as Decoded;
      setDecoded(r);
      setEncoding(r.encoding);
      setOptions(initialOptions(r));
      setStep(1);
      setColumn(0);
    } catch (e) {
      store.pushError(e);
      close();
    }
  };
  useEffect(() => {
    void decode();
  }, []);

  // The preview follows every change of the options; late answers to older options are dropped.
  useEffect(() => {
    if (!decoded || !options) return;
    void gate.current
      .ask(() => store.api.splitPreview(decoded.text, options, PREVIEW_ROWS))
      .then((r) => {
        if (r.fresh) setPreview(r.value);
      })
      .catch(() => undefined);
  }, [decoded, options]);

  if (!decoded || !options) return null;
  const title = t('calc.wizard.step', { title: columns ? t('cmd.textToColumns') : t('calc.wizard.title', { name }), step, of: 3 });
  const split = options.split;
  const delim = split.kind === 'delimited' ? split : null;
  const setDelim = (next: Delimited) => setOptions({ ...options, split: next });
  const cols = columnCount(rows);
  const finish = () => {
    if (columns) {
      const at = dest.trim() === '' ? null : parseCell(dest);
      if (dest.trim() !== '' && !at) {
        store.pushError(new Error(t('calc.wizard.badDestination')));
        return;
      }
      close();
      void store.applyChecked({
        type: 'textToColumns',
        sheet: columns.sheet,
        r0: columns.r0,
        c0: columns.c0,
        r1: columns.r1,
        options,
        ...(at ? { dest: [at.row, at.col] } : {}),
      });
      return;
    }
    close();
    void store.openText(decoded.text, name, options);
  };
  // A General column shows the date order the document chose; choosing
  // another order here makes it the column's own.
  const fmt = shownFormat(options, preview, column);
  const checkbox = (key: 'tab' | 'semicolon' | 'comma' | 'space') => (
    <label>
      <input type="checkbox" data-testid={`wizard-${key}`} checked={delim![key]} onChange={(e) => setDelim({ ...delim!, [key]: (e.target as HTMLInputElement).checked })} />
      {t(`calc.wizard.${key}`)}
    </label>
  );

  return (
    <Modal
      title={title}
      onClose={close}
      testId="text-wizard"
      wide
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" disabled={step === 1} onClick={() => setStep(step - 1)}>
            {t('calc.wizard.back')}
          </button>
          <button type="button" disabled={step === 3} data-testid="wizard-next" onClick={() => setStep(step + 1)}>
            {t('calc.wizard.next')}
          </button>
          <button type="button" class="mv-primary" data-testid="wizard-finish" onClick={finish}>
            {t('calc.wizard.finish')}
          </button>
        </>
      }
    >
      {step === 1 && (
        <div>
          <fieldset>
            <legend>{t('calc.wizard.dataType')}</legend>
            <label class="mv-check">
              <input
                type="radio"
                name="mv-split"
                data-testid="wizard-delimited"
                checked={split.kind === 'delimited'}
                onChange={() => setOptions({ ...options, split: delimitedReset() })}
              />
              {t('calc.wizard.delimited')}
            </label>
            <label class="mv-check">
              <input
                type="radio"
                name="mv-split"
                data-testid="wizard-fixed"
                checked={split.kind === 'fixedWidth'}
                onChange={() => setOptions({ ...options, split: { kind: 'fixedWidth', breaks: proposedBreaks(firstLines(decoded.text, PREVIEW_ROWS)) } })}
              />
              {t('calc.wizard.fixedWidth')}
            </label>
          </fieldset>
          <label class="mv-field">
            <span>{t('calc.wizard.origin')}</span>
            <select data-testid="wizard-origin" value={encoding ?? 'utf8'} onChange={(e) => void decode((e.target as HTMLSelectElement).value as Encoding)}>
              {ENCODINGS.map((e) => (
                <option key={e} value={e}>
                  {t(`calc.wizard.encoding.${e}`)}
                </option>
              ))}
            </select>
          </label>
        </div>
      )}
      {step === 2 && delim && (
        <div>
          <fieldset>
            <legend>{t('calc.wizard.delimiters')}</legend>
            {checkbox('tab')}
            {checkbox('semicolon')}
            {checkbox('comma')}
            {checkbox('space')}
            <label>
              <input type="checkbox" data-testid="wizard-other" checked={delim.other !== undefined} onChange={(e) => setDelim(withOther(delim, (e.target as HTMLInputElement).checked, delim.other ?? ''))} />
              {t('calc.wizard.other')}
            </label>
            <input
              data-testid="wizard-other-char"
              maxLength={2}
              size={2}
              value={delim.other ?? ''}
              onInput={(e) => {
                const v = (e.target as HTMLInputElement).value;
                setDelim(v ? withOther(delim, true, v) : withOther(delim, false, ''));
              }}
            />
          </fieldset>
          <label>
            <input type="checkbox" data-testid="wizard-consecutive" checked={delim.consecutive} onChange={(e) => setDelim({ ...delim, consecutive: (e.target as HTMLInputElement).checked })} />
            {t('calc.wizard.consecutive')}
          </label>
          <label class="mv-field">
            <span>{t('calc.wizard.qualifier')}</span>
            <select
              data-testid="wizard-qualifier"
              value={options.qualifier ?? 'none'}
              onChange={(e) => {
                const v = (e.target as HTMLSelectElement).value;
                setOptions({ ...options, qualifier: v === 'none' ? null : v });
              }}
            >
              <option value={'"'}>"</option>
              <option value={"'"}>'</option>
              <option value="none">{t('calc.wizard.none')}</option>
            </select>
          </label>
        </div>
      )}
      {step === 2 && split.kind === 'fixedWidth' && (
        <div>
          <p>{t('calc.wizard.rulerHelp')}</p>
          <Ruler text={decoded.text} breaks={split.breaks} onChange={(breaks) => setOptions({ ...options, split: { kind: 'fixedWidth', breaks } })} />
        </div>
      )}
      {step === 3 && (
        <div>
          <fieldset>
            <legend>{t('calc.wizard.columnFormat')}</legend>
            {(['general', 'text', 'date', 'skip'] as const).map((k) => (
              <label key={k}>
                <input
                  type="radio"
                  name="mv-format"
                  data-testid={`wizard-format-${k}`}
                  checked={fmt.kind === k}
                  onChange={() => setOptions(withFormat(options, column, k === 'date' ? { kind: 'date', order: 'mdy' } : ({ kind: k } as ColumnFormat)))}
                />
                {t(`calc.wizard.format.${k}`)}
              </label>
            ))}
            {fmt.kind === 'date' && (
              <select data-testid="wizard-date-order" value={fmt.order} onChange={(e) => setOptions(withFormat(options, column, { kind: 'date', order: (e.target as HTMLSelectElement).value as DateOrder }))}>
                <option value="mdy">MDY</option>
                <option value="dmy">DMY</option>
                <option value="ymd">YMD</option>
              </select>
            )}
          </fieldset>
          {columns && (
            <label class="mv-field">
              <span>{t('calc.wizard.destination')}</span>
              <input data-testid="wizard-destination" value={dest} autoComplete="off" onInput={(e) => setDest((e.target as HTMLInputElement).value)} />
            </label>
          )}
          <label class="mv-field">
            <span>{t('calc.wizard.decimal')}</span>
            <select data-testid="wizard-decimal" value={options.decimal} onChange={(e) => setOptions(withDecimal(options, (e.target as HTMLSelectElement).value))}>
              <option value=".">.</option>
              <option value=",">,</option>
            </select>
          </label>
          <label class="mv-field">
            <span>{t('calc.wizard.thousands')}</span>
            <select data-testid="wizard-thousands" value={options.thousands} onChange={(e) => setOptions({ ...options, thousands: (e.target as HTMLSelectElement).value })}>
              <option value=",">,</option>
              <option value=".">.</option>
              <option value=" ">{t('calc.wizard.spaceSep')}</option>
              <option value="'">'</option>
            </select>
          </label>
        </div>
      )}
      <div style={{ overflow: 'auto', maxHeight: '220px', marginTop: '8px' }}>
        <table class="mv-preview" data-testid="wizard-preview" style={{ borderCollapse: 'collapse', fontFamily: 'monospace' }}>
          {step === 3 && (
            <thead>
              <tr>
                {Array.from({ length: cols }, (_, i) => (
                  <th key={i} data-col={i} onClick={() => setColumn(i)} style={{ cursor: 'pointer', background: i === column ? '#d7eadf' : undefined, padding: '2px 6px' }}>
                    {formatLabel(t, shownFormat(options, preview, i))}
                  </th>
                ))}
              </tr>
            </thead>
          )}
          <tbody>
            {rows.map((r, ri) => (
              <tr key={ri}>
                {Array.from({ length: cols }, (_, i) => (
                  <td
                    key={i}
                    onClick={() => setColumn(i)}
                    style={{
                      padding: '2px 6px',
                      border: '1px solid #ddd',
                      whiteSpace: 'pre',
                      textDecoration: step === 3 && formatOf(options, i).kind === 'skip' ? 'line-through' : undefined,
                      background: step === 3 && i === column ? '#eef6f1' : undefined,
                    }}
                  >
                    {r[i] ?? ''}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Modal>
  );
}

export function SaveCsvDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [separator, setSeparator] = useState(',');
  const [bom, setBom] = useState(true);
  const [quoteAll, setQuoteAll] = useState(false);
  const save = async () => {
    const ok = await store.saveCsv({ separator, bom, quoteAll }, typeof d.name === 'string' ? d.name : undefined);
    if (ok) close();
  };
  return (
    <Modal
      title={t('calc.csv.title')}
      onClose={close}
      testId="save-csv-dialog"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="csv-save" onClick={() => void save()}>
            {t('calc.csv.save')}
          </button>
        </>
      }
    >
      <p data-testid="csv-warning">{t('calc.csv.warning')}</p>
      <label class="mv-field">
        <span>{t('calc.csv.separator')}</span>
        <select data-testid="csv-separator" value={separator} onChange={(e) => setSeparator((e.target as HTMLSelectElement).value)}>
          {CSV_SEPARATORS.map(([v, key]) => (
            <option key={key} value={v}>
              {t(key)}
            </option>
          ))}
        </select>
      </label>
      <label>
        <input type="checkbox" data-testid="csv-bom" checked={bom} onChange={(e) => setBom((e.target as HTMLInputElement).checked)} />
        {t('calc.csv.bom')}
      </label>
      <label>
        <input type="checkbox" data-testid="csv-quote-all" checked={quoteAll} onChange={(e) => setQuoteAll((e.target as HTMLInputElement).checked)} />
        {t('calc.csv.quoteAll')}
      </label>
    </Modal>
  );
}
