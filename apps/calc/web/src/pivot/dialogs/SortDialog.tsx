// The Sort dialog of a row or column field: manual, or ascending or
// descending by the field's labels or a data field's values.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { fieldName } from './common';
import { sortDialogCommand, sortInitial, type SortState } from './sort';
import { Footer, Radio } from './ui';
import type { ApplyCommand, PivotInfo } from './types';
import './dialogs.css';

export interface SortDialogProps {
  info: PivotInfo | null;
  field: number;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function PivotSortDialog(props: SortDialogProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<SortState | null>(() => (info ? sortInitial(info, props.field) : null));
  useEffect(() => {
    if (!s && info) setS(sortInitial(info, props.field));
  }, [info]);
  if (!info || !s) return null;
  const name = fieldName(info, props.field);
  const cmd = sortDialogCommand(s, info, props.field);
  const ok = cmd
    ? () => {
        props.onClose();
        void props.onApply(cmd);
      }
    : null;
  const bySelect = (how: 'ascending' | 'descending') => (
    <select
      aria-label={t(`calc.pivot.sort.${how}`)}
      data-testid={`pivot-sort-by-${how}`}
      disabled={s.how !== how}
      value={s.how === how ? String(s.by) : 'field'}
      onChange={(e) => {
        const v = (e.target as HTMLSelectElement).value;
        setS({ how, by: v === 'field' ? 'field' : Number(v) });
      }}
    >
      <option value="field">{name}</option>
      {info.captions.map((c, i) => (
        <option key={i} value={String(i)}>
          {c}
        </option>
      ))}
    </select>
  );
  return (
    <Modal title={t('calc.pivot.sort.title', { field: name })} onClose={props.onClose} testId="pivot-sort-dialog" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <Radio name="mv-pv-sort" label={t('calc.pivot.sort.manual')} checked={s.how === 'manual'} onChange={() => setS({ how: 'manual', by: 'field' })} testId="pivot-sort-manual" />
      {(['ascending', 'descending'] as const).map((how) => (
        <div key={how}>
          <Radio name="mv-pv-sort" label={t(`calc.pivot.sort.${how}`)} checked={s.how === how} onChange={() => setS({ how, by: s.how === 'manual' ? 'field' : s.by })} testId={`pivot-sort-${how}`} />
          <div class="mv-pv-inline" style={{ paddingLeft: '1.5em' }}>
            {bySelect(how)}
          </div>
        </div>
      ))}
    </Modal>
  );
}
