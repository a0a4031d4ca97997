// Field Settings of a row or column field: subtotals (automatic, none or
// custom functions), the layout form, repeated item labels and items without
// data. A report filter field only gets a note.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { fieldName } from './common';
import { fieldSettingsCommand, fieldSettingsInitial, fieldSettingsOk, SUBTOTAL_FUNCS, toggleCustom, type FieldSettingsState } from './fieldSettings';
import { Check, Footer, Radio } from './ui';
import type { ApplyCommand, PivotInfo } from './types';
import './dialogs.css';

export interface FieldSettingsProps {
  info: PivotInfo | null;
  /** The cache field's index. */
  field: number;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function FieldSettingsDialog(props: FieldSettingsProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<FieldSettingsState | 'page' | null>(() => (info ? fieldSettingsInitial(info, props.field) : null));
  useEffect(() => {
    if (s === null && info) setS(fieldSettingsInitial(info, props.field));
  }, [info]);
  if (!info || s === null) return null;
  const title = t('calc.pivot.fs.title');
  if (s === 'page') {
    return (
      <Modal title={title} onClose={props.onClose} testId="pivot-field-settings" footer={<Footer onOk={props.onClose} onClose={props.onClose} />}>
        <p>{t('calc.pivot.pageFieldNote')}</p>
      </Modal>
    );
  }
  const ok = fieldSettingsOk(s)
    ? () => {
        const cmd = fieldSettingsCommand(s, info);
        props.onClose();
        if (cmd) void props.onApply(cmd);
      }
    : null;
  const set = (patch: Partial<FieldSettingsState>) => setS({ ...s, ...patch });
  return (
    <Modal title={title} onClose={props.onClose} testId="pivot-field-settings" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <div class="mv-pv-grid">
        <span>{t('calc.pivot.vfs.sourceName')}</span>
        <span data-testid="pivot-source-name">{fieldName(info, props.field)}</span>
      </div>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.fs.subtotals')}</legend>
        {(['automatic', 'none', 'custom'] as const).map((k) => (
          <Radio key={k} name="mv-pv-subtotals" label={t(`calc.pivot.fs.sub.${k}`)} checked={s.subtotals === k} onChange={() => set({ subtotals: k })} testId={`pivot-subtotals-${k}`} />
        ))}
        <div class="mv-pv-funcs" role="group" aria-label={t('calc.pivot.fs.sub.custom')}>
          {SUBTOTAL_FUNCS.map((f) => (
            <Check key={f} label={t(`calc.pivot.func.${f}`)} checked={s.custom.includes(f)} disabled={s.subtotals !== 'custom'} onChange={(on) => setS(toggleCustom(s, f, on))} />
          ))}
        </div>
      </fieldset>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.fs.layout')}</legend>
        {(['compact', 'outline', 'tabular'] as const).map((k) => (
          <Radio key={k} name="mv-pv-layout" label={t(`calc.pivot.fs.layout.${k}`)} checked={s.layout === k} onChange={() => set({ layout: k })} testId={`pivot-layout-${k}`} />
        ))}
        <Check label={t('calc.pivot.repeatLabels')} checked={s.repeatLabels} onChange={(v) => set({ repeatLabels: v })} />
        <Check label={t('calc.pivot.fs.showAllItems')} checked={s.showAllItems} onChange={(v) => set({ showAllItems: v })} />
      </fieldset>
    </Modal>
  );
}
