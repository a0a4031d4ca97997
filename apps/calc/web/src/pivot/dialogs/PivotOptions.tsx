// PivotTable Options: the name, what error values and empty cells show, the
// grand totals, repeated item labels and field headers.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { optionsCommand, optionsInitial, type OptionsState } from './options';
import { Check, Footer } from './ui';
import type { ApplyCommand, PivotInfo } from './types';
import './dialogs.css';

export interface PivotOptionsProps {
  info: PivotInfo | null;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function PivotOptionsDialog(props: PivotOptionsProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<OptionsState | null>(() => (info ? optionsInitial(info) : null));
  useEffect(() => {
    if (!s && info) setS(optionsInitial(info));
  }, [info]);
  if (!info || !s) return null;
  const set = (patch: Partial<OptionsState>) => setS({ ...s, ...patch });
  const ok = () => {
    const cmd = optionsCommand(s, info);
    props.onClose();
    void props.onApply(cmd);
  };
  const text = (value: string, on: boolean, onInput: (v: string) => void, label: string, testId: string) => (
    <input aria-label={label} data-testid={testId} disabled={!on} value={value} onInput={(e) => onInput((e.target as HTMLInputElement).value)} />
  );
  return (
    <Modal title={t('calc.pivot.opts.title')} onClose={props.onClose} testId="pivot-options" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <label class="mv-pv-inline">
        <span>{t('calc.pivot.opts.name')}</span>
        <input data-autofocus data-testid="pivot-options-name" value={s.name} onInput={(e) => set({ name: (e.target as HTMLInputElement).value })} />
      </label>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.opts.format')}</legend>
        <div class="mv-pv-inline">
          <Check label={t('calc.pivot.opts.errorAs')} checked={s.errorOn} onChange={(v) => set({ errorOn: v })} testId="pivot-options-error-on" />
          {text(s.errorText, s.errorOn, (v) => set({ errorText: v }), t('calc.pivot.opts.errorAs'), 'pivot-options-error')}
        </div>
        <div class="mv-pv-inline">
          <Check label={t('calc.pivot.opts.emptyAs')} checked={s.emptyOn} onChange={(v) => set({ emptyOn: v })} testId="pivot-options-empty-on" />
          {text(s.emptyText, s.emptyOn, (v) => set({ emptyText: v }), t('calc.pivot.opts.emptyAs'), 'pivot-options-empty')}
        </div>
      </fieldset>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.opts.totals')}</legend>
        <Check label={t('calc.pivot.opts.grandRows')} checked={s.grandRows} onChange={(v) => set({ grandRows: v })} testId="pivot-options-grand-rows" />
        <Check label={t('calc.pivot.opts.grandCols')} checked={s.grandCols} onChange={(v) => set({ grandCols: v })} testId="pivot-options-grand-cols" />
      </fieldset>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.opts.display')}</legend>
        <Check label={t('calc.pivot.repeatLabels')} checked={s.repeatLabels} onChange={(v) => set({ repeatLabels: v })} />
        <Check label={t('calc.pivot.opts.fieldHeaders')} checked={s.fieldHeaders} onChange={(v) => set({ fieldHeaders: v })} />
      </fieldset>
    </Modal>
  );
}
