// The data tools' dialogs: Remove Duplicates with its result, Subtotal, Consolidate and Goal Seek
// with its status (Cancel undoes the written value). They register with the
// dialog router when this module loads.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { cellName } from '../formula/tokenizer';
import type { Rect } from '../protocol/types';
import { parseCell, parseSource } from './refs';
import { autoOutline } from './controller';

type Props = { d: DialogRecord; close: () => void };

function RemoveDuplicatesDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const range = d.range as Rect;
  const cols: number[] = [];
  for (let c = range.c0; c <= range.c1 && cols.length < 512; c++) cols.push(c);
  const [header, setHeader] = useState(!!d.hasHeader);
  const [ticked, setTicked] = useState<Set<number>>(new Set(cols));
  const label = (c: number) => {
    const head = header ? store.cellAt(range.r0, c)?.display : '';
    return head ? head : t('calc.dup.column', { col: cellName(0, c).replace(/\d+$/, '') });
  };
  const toggle = (c: number) => {
    const next = new Set(ticked);
    if (next.has(c)) next.delete(c);
    else next.add(c);
    setTicked(next);
  };
  const ok = () => {
    close();
    void store.applyChecked({
      type: 'removeDuplicates',
      sheet: store.getState().activeSheet,
      ...range,
      columns: cols.filter((c) => ticked.has(c)),
      hasHeader: header,
    });
  };
  return (
    <Modal
      title={t('cmd.removeDuplicates')}
      onClose={close}
      testId="remove-duplicates"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="remove-duplicates-ok" disabled={ticked.size === 0} onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <label class="mv-check">
        <input type="checkbox" checked={header} onChange={() => setHeader(!header)} data-testid="remove-duplicates-header" />
        {t('calc.dup.hasHeader')}
      </label>
      <div class="mv-list">
        {cols.map((c) => (
          <label class="mv-check" key={c}>
            <input type="checkbox" checked={ticked.has(c)} onChange={() => toggle(c)} />
            {label(c)}
          </label>
        ))}
      </div>
    </Modal>
  );
}

function DuplicatesResultDialog({ d, close }: Props) {
  const t = useT();
  const removed = Number(d.removed), remaining = Number(d.remaining);
  return (
    <Modal
      title={t('cmd.removeDuplicates')}
      onClose={close}
      testId="duplicates-result"
      footer={
        <button type="button" class="mv-primary" data-autofocus onClick={close}>
          {t('common.ok')}
        </button>
      }
    >
      <p data-testid="duplicates-result-text">
        {removed === 0 ? t('calc.dup.none') : t('calc.dup.result', { removed, remaining })}
      </p>
    </Modal>
  );
}

function GoalSeekDialog({ close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const a = store.activeAnchor();
  const [setCell, setSetCell] = useState(cellName(a.row, a.col));
  const [toValue, setToValue] = useState('');
  const [changing, setChanging] = useState('');
  const [status, setStatus] = useState<{ found: boolean; value: number; result: number | null; written: boolean } | null>(null);
  const run = async () => {
    const set = parseCell(setCell), change = parseCell(changing);
    const target = Number(toValue.replace(',', '.'));
    if (!set || !change || toValue.trim() === '' || !Number.isFinite(target)) {
      store.pushError(new Error(t('calc.goalSeek.invalid')));
      return;
    }
    const sheet = store.getState().activeSheet;
    const result = await store.guard(() => store.api.goalSeek(sheet, set, target, change));
    if (!result) return;
    const r = result as { found: boolean; value: number | null; result: number | null };
    const value = r.value ?? 0;
    const written = await store.applyChecked({ type: 'setInput', sheet, row: change.row, col: change.col, input: String(value) });
    setStatus({ found: r.found, value, result: r.result, written });
  };
  const cancel = () => {
    close();
    if (status?.written) void store.undo();
  };
  const field = (label: string, value: string, set: (v: string) => void, id: string) => (
    <label class="mv-field">
      <span>{label}</span>
      <input value={value} data-testid={id} autoComplete="off" onInput={(e) => set((e.target as HTMLInputElement).value)} />
    </label>
  );
  return (
    <Modal
      title={t('cmd.goalSeek')}
      onClose={cancel}
      testId="goal-seek"
      footer={
        status ? (
          <>
            <button type="button" data-testid="goal-seek-cancel" onClick={cancel}>
              {t('common.cancel')}
            </button>
            <button type="button" class="mv-primary" data-testid="goal-seek-ok" onClick={close}>
              {t('common.ok')}
            </button>
          </>
        ) : (
          <>
            <button type="button" onClick={close}>
              {t('common.cancel')}
            </button>
            <button type="button" class="mv-primary" data-testid="goal-seek-run" onClick={() => void run()}>
              {t('common.ok')}
            </button>
          </>
        )
      }
    >
      {status ? (
        <p data-testid="goal-seek-status">
          {t(status.found ? 'calc.goalSeek.found' : 'calc.goalSeek.notFound', { cell: setCell.toUpperCase() })}
          <br />
          {t('calc.goalSeek.values', { target: toValue, current: status.result === null ? '—' : String(status.result) })}
        </p>
      ) : (
        <>
          {field(t('calc.goalSeek.setCell'), setCell, setSetCell, 'goal-seek-set')}
          {field(t('calc.goalSeek.toValue'), toValue, setToValue, 'goal-seek-to')}
          {field(t('calc.goalSeek.changing'), changing, setChanging, 'goal-seek-changing')}
        </>
      )}
    </Modal>
  );
}

const SUBTOTAL_FUNCTIONS = ['sum', 'count', 'average', 'max', 'min', 'product', 'countNums', 'stdDev', 'stdDevP', 'var', 'varP'];

function SubtotalDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const range = d.range as Rect;
  const cols: number[] = [];
  for (let c = range.c0; c <= range.c1 && cols.length < 512; c++) cols.push(c);
  const [groupBy, setGroupBy] = useState(range.c0);
  const [fn, setFn] = useState('sum');
  const [ticked, setTicked] = useState<Set<number>>(new Set([range.c1]));
  const [replace, setReplace] = useState(true);
  const [below, setBelow] = useState(true);
  const label = (c: number) => store.cellAt(range.r0, c)?.display || t('calc.dup.column', { col: cellName(0, c).replace(/\d+$/, '') });
  const sheet = store.getState().activeSheet;
  const toggle = (c: number) => {
    const next = new Set(ticked);
    if (next.has(c)) next.delete(c);
    else next.add(c);
    setTicked(next);
  };
  const ok = () => {
    close();
    void store.applyChecked({
      type: 'subtotal',
      sheet,
      ...range,
      groupBy,
      function: fn,
      columns: cols.filter((c) => ticked.has(c)),
      replace,
      summaryBelow: below,
    });
  };
  const removeAll = () => {
    close();
    void store.applyChecked({ type: 'removeSubtotals', sheet, ...range });
  };
  return (
    <Modal
      title={t('cmd.subtotal')}
      onClose={close}
      testId="subtotal"
      footer={
        <>
          <button type="button" data-testid="subtotal-remove" onClick={removeAll}>
            {t('calc.subtotal.removeAll')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="subtotal-ok" disabled={ticked.size === 0} onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <label class="mv-field">
        <span>{t('calc.subtotal.groupBy')}</span>
        <select data-testid="subtotal-group" value={String(groupBy)} onChange={(e) => setGroupBy(Number((e.target as HTMLSelectElement).value))}>
          {cols.map((c) => (
            <option key={c} value={String(c)}>
              {label(c)}
            </option>
          ))}
        </select>
      </label>
      <label class="mv-field">
        <span>{t('calc.subtotal.function')}</span>
        <select data-testid="subtotal-function" value={fn} onChange={(e) => setFn((e.target as HTMLSelectElement).value)}>
          {SUBTOTAL_FUNCTIONS.map((f) => (
            <option key={f} value={f}>
              {t(`calc.subtotal.fn.${f}`)}
            </option>
          ))}
        </select>
      </label>
      <span>{t('calc.subtotal.addTo')}</span>
      <div class="mv-list">
        {cols.map((c) => (
          <label class="mv-check" key={c}>
            <input type="checkbox" checked={ticked.has(c)} onChange={() => toggle(c)} />
            {label(c)}
          </label>
        ))}
      </div>
      <label class="mv-check">
        <input type="checkbox" checked={replace} onChange={() => setReplace(!replace)} />
        {t('calc.subtotal.replace')}
      </label>
      <label class="mv-check">
        <input type="checkbox" checked={below} onChange={() => setBelow(!below)} />
        {t('calc.subtotal.below')}
      </label>
    </Modal>
  );
}

function ConsolidateDialog({ close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const [fn, setFn] = useState('sum');
  const [refs, setRefs] = useState('');
  const [top, setTop] = useState(false);
  const [left, setLeft] = useState(false);
  const [links, setLinks] = useState(false);
  const ok = () => {
    const sheets = store.getState().info?.sheets ?? [];
    const active = store.getState().activeSheet;
    const lines = refs.split('\n').map((l) => l.trim()).filter((l) => l !== '');
    const sources = lines.map((l) => parseSource(l, sheets, active));
    if (sources.some((s) => s === null)) {
      store.pushError(new Error(t('calc.consolidate.badReference')));
      return;
    }
    const r = store.selectionRect();
    close();
    void store.applyChecked({ type: 'consolidate', sheet: active, row: r.r0, col: r.c0, function: fn, sources, topRow: top, leftCol: left, links });
  };
  return (
    <Modal
      title={t('calc.consolidate.title')}
      onClose={close}
      testId="consolidate"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="consolidate-ok" onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <label class="mv-field">
        <span>{t('calc.subtotal.function')}</span>
        <select data-testid="consolidate-function" value={fn} onChange={(e) => setFn((e.target as HTMLSelectElement).value)}>
          {SUBTOTAL_FUNCTIONS.map((f) => (
            <option key={f} value={f}>
              {t(`calc.subtotal.fn.${f}`)}
            </option>
          ))}
        </select>
      </label>
      <label class="mv-field">
        <span>{t('calc.consolidate.references')}</span>
        <textarea data-testid="consolidate-refs" rows={4} value={refs} onInput={(e) => setRefs((e.target as HTMLTextAreaElement).value)} />
      </label>
      <label class="mv-check">
        <input type="checkbox" checked={top} onChange={() => setTop(!top)} />
        {t('calc.consolidate.topRow')}
      </label>
      <label class="mv-check">
        <input type="checkbox" checked={left} onChange={() => setLeft(!left)} />
        {t('calc.consolidate.leftCol')}
      </label>
      <label class="mv-check">
        <input type="checkbox" checked={links} onChange={() => setLinks(!links)} />
        {t('calc.consolidate.links')}
      </label>
    </Modal>
  );
}

/** Outline Settings: where the summary rows and columns stand; Create also builds the outline. */
function OutlineSettingsDialog({ close }: Props) {
  const store = useCalcStore();
  const t = useT();
  const sheet = store.getState().activeSheet;
  const props = (store.sheetInfo()?.outline ?? {}) as { summaryBelow?: boolean; summaryRight?: boolean };
  const was = { summaryBelow: props.summaryBelow ?? true, summaryRight: props.summaryRight ?? true };
  const [below, setBelow] = useState(was.summaryBelow);
  const [right, setRight] = useState(was.summaryRight);
  const save = async (): Promise<boolean> => {
    if (below === was.summaryBelow && right === was.summaryRight) return true;
    return store.applyChecked({ type: 'setOutlineProps', sheet, props: { summaryBelow: below, summaryRight: right } });
  };
  const ok = () => {
    close();
    void save();
  };
  const create = async () => {
    close();
    if (await save()) await autoOutline(store);
  };
  return (
    <Modal
      title={t('calc.outline.settings')}
      onClose={close}
      testId="outline-settings"
      footer={
        <>
          <button type="button" data-testid="outline-create" onClick={() => void create()}>
            {t('calc.outline.create')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="outline-ok" onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <span>{t('calc.outline.direction')}</span>
      <label class="mv-check">
        <input type="checkbox" data-testid="outline-below" checked={below} onChange={() => setBelow(!below)} />
        {t('calc.outline.summaryBelow')}
      </label>
      <label class="mv-check">
        <input type="checkbox" data-testid="outline-right" checked={right} onChange={() => setRight(!right)} />
        {t('calc.outline.summaryRight')}
      </label>
    </Modal>
  );
}

registerDialog('outlineSettings', OutlineSettingsDialog);
registerDialog('removeDuplicates', RemoveDuplicatesDialog);
registerDialog('consolidate', ConsolidateDialog);
registerDialog('subtotal', SubtotalDialog);
registerDialog('duplicatesResult', DuplicatesResultDialog);
registerDialog('goalSeek', GoalSeekDialog);
