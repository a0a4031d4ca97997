// Insert Calculated Field and Insert Calculated Item: a name with the
// existing ones as suggestions, the formula, and the names to insert. Add,
// Modify and Delete send at once and keep the dialog open.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { calcDeleteCommand, calcEntries, calcInitial, calcMatch, calcSaveCommand, insertable, insertName, START_FORMULA, typeName, type CalcState, type CalcTarget } from './calc';
import { fieldName } from './common';
import { Footer, ROW_PX, VirtualList } from './ui';
import type { ApplyCommand, LoadItems, PivotCommand, PivotInfo, PivotItem } from './types';
import './dialogs.css';

export interface CalcDialogProps {
  info: PivotInfo | null;
  /** Absent: calculated fields; a cache field index: that field's calculated items. */
  field?: number;
  items: LoadItems;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function CalcDialog(props: CalcDialogProps) {
  const t = useT();
  const { info } = props;
  const target: CalcTarget = props.field === undefined ? { kind: 'field' } : { kind: 'item', field: props.field };
  const entries = info ? calcEntries(info, target) : [];
  const [s, setS] = useState<CalcState | null>(() => (info ? calcInitial(entries, t('calc.pivot.calcDefaultName')) : null));
  const [items, setItems] = useState<PivotItem[]>([]);
  const [picked, setPicked] = useState(-1);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (!s && info) setS(calcInitial(entries, t('calc.pivot.calcDefaultName')));
  }, [info]);
  useEffect(() => {
    if (target.kind !== 'item') return;
    let alive = true;
    props.items(target.field).then(
      (list) => alive && setItems(list),
      () => alive && setItems([]),
    );
    return () => {
      alive = false;
    };
  }, [props.field]);
  if (!info || !s) return null;
  const names = insertable(info, target, items);
  const hit = calcMatch(entries, s.name);
  const save = calcSaveCommand(s, info, target, entries);
  const del = calcDeleteCommand(s, info, target, entries);
  // Sends and waits; a refused command keeps what was typed.
  const send = async (cmd: PivotCommand, after?: () => void) => {
    setBusy(true);
    try {
      const ok = await props.onApply(cmd);
      if (ok !== false) after?.();
    } finally {
      setBusy(false);
    }
  };
  const insert = (i: number) => i >= 0 && i < names.length && setS(insertName(s, names[i]));
  const title = target.kind === 'field' ? t('calc.pivot.calcFieldTitle') : t('calc.pivot.calcItemTitle', { field: fieldName(info, target.field) });
  const ok = () => {
    props.onClose();
    if (save) void props.onApply(save);
  };
  return (
    <Modal
      title={title}
      onClose={props.onClose}
      testId={target.kind === 'field' ? 'pivot-calc-field' : 'pivot-calc-item'}
      footer={<Footer onOk={ok} onClose={props.onClose} />}
    >
      <div class="mv-pv-calc">
        <div>
          <label class="mv-field">
            <span>{t('calc.pivot.calc.name')}</span>
            <input data-autofocus list="mv-pv-calc-names" data-testid="pivot-calc-name" value={s.name} onInput={(e) => setS(typeName(s, entries, (e.target as HTMLInputElement).value))} />
          </label>
          <datalist id="mv-pv-calc-names">
            {entries.map((e) => (
              <option key={e.at} value={e.name} />
            ))}
          </datalist>
          <label class="mv-field">
            <span>{t('calc.pivot.calc.formula')}</span>
            <input data-testid="pivot-calc-formula" value={s.formula} onInput={(e) => setS({ ...s, formula: (e.target as HTMLInputElement).value })} />
          </label>
        </div>
        <div class="mv-pv-calc-buttons">
          <button type="button" disabled={!save || busy} data-testid="pivot-calc-add" onClick={() => save && void send(save)}>
            {t(hit ? 'calc.pivot.calc.modify' : 'calc.pivot.calc.add')}
          </button>
          <button type="button" disabled={!del || busy} data-testid="pivot-calc-delete" onClick={() => del && void send(del, () => setS({ name: '', formula: START_FORMULA }))}>
            {t('calc.pivot.calc.delete')}
          </button>
        </div>
      </div>
      <div class="mv-field">
        <span id="mv-pv-calc-list">{t(target.kind === 'field' ? 'calc.pivot.calc.fields' : 'calc.pivot.calc.items')}</span>
        <VirtualList
          count={names.length}
          height={ROW_PX * 7}
          role="listbox"
          label={t(target.kind === 'field' ? 'calc.pivot.calc.fields' : 'calc.pivot.calc.items')}
          testId="pivot-calc-names"
          row={(i) => (
            <div key={i} class="mv-pv-row" role="option" aria-selected={picked === i} onClick={() => setPicked(i)} onDblClick={() => insert(i)}>
              <span class="mv-pv-text">{names[i]}</span>
            </div>
          )}
        />
        <div class="mv-pv-inline">
          <button type="button" disabled={picked < 0 || picked >= names.length} data-testid="pivot-calc-insert" onClick={() => insert(picked)}>
            {t(target.kind === 'field' ? 'calc.pivot.calc.insertField' : 'calc.pivot.calc.insertItem')}
          </button>
        </div>
      </div>
    </Modal>
  );
}
