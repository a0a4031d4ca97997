// Data › Data Tools › Data Validation: Settings, Input Message and Error
// Alert over the form model; texts from files are shown as text, never markup.

import { useEffect, useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import type { Command } from '../views/commands';
import type { Rect } from '../protocol/types';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { circleInvalidData, clearValidationCircles } from './circles';
import { defaultValidationForm, formToValidation, validationToForm, type Allow, type Validation, type ValidationForm } from './validation';

const ALLOWS: Allow[] = ['any', 'whole', 'decimal', 'list', 'date', 'time', 'textLength', 'custom'];
const OPS = ['between', 'notBetween', 'equal', 'notEqual', 'greaterThan', 'lessThan', 'greaterThanOrEqual', 'lessThanOrEqual'];

const inside = (r: Rect, row: number, col: number) => row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;

/** The active cell's validation: the last listed one whose ranges hold it. */
async function activeValidation(store: CalcStore): Promise<Validation | null> {
  const sheet = store.getState().activeSheet;
  const { row, col } = store.activeAnchor();
  try {
    const { validations } = await store.api.sheetRules(sheet);
    const hits = (validations as Validation[]).filter((v) => v.ranges.some((r) => inside(r, row, col)));
    return hits.at(-1) ?? null;
  } catch (e) {
    store.pushError(e);
    return null;
  }
}

export function DataValidationDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const [form, setForm] = useState<ValidationForm>(defaultValidationForm());
  const [tab, setTab] = useState<'settings' | 'input' | 'error'>('settings');
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void activeValidation(store).then((v) => live && v && setForm(validationToForm(v)));
    return () => void (live = false);
  }, []);
  const set = (patch: Partial<ValidationForm>) => (setForm((f) => ({ ...f, ...patch })), setError(null));
  const text = (key: keyof ValidationForm, label: string, max?: number, testId?: string) => (
    <label class="mv-field">
      {t(label)}
      <input data-testid={testId} maxLength={max} value={form[key] as string} onInput={(e) => set({ [key]: (e.target as HTMLInputElement).value })} />
    </label>
  );
  const check = (key: keyof ValidationForm, label: string, disabled = false) => (
    <label class="mv-check">
      <input type="checkbox" disabled={disabled} checked={form[key] as boolean} onChange={(e) => set({ [key]: (e.target as HTMLInputElement).checked })} /> {t(label)}
    </label>
  );
  const ok = () => {
    const sheet = store.getState().activeSheet;
    const range = store.selectionRect();
    const r = formToValidation(form, [range]);
    if ('error' in r) {
      setTab('settings');
      setError(t(`calc.dv.err.${r.error}`));
      return;
    }
    close();
    // Through the rule-change path: a cell commit waits for it, then finds the new rule.
    if ('remove' in r) void store.ruleChange({ type: 'removeValidation', sheet, range });
    else void store.ruleChange({ type: 'setValidation', sheet, validation: r.validation });
  };
  const clearAll = () => {
    close();
    void store.ruleChange({ type: 'removeValidation', sheet: store.getState().activeSheet, range: store.selectionRect() });
  };
  const two = form.op === 'between' || form.op === 'notBetween';
  const compared = form.allow !== 'any' && form.allow !== 'list' && form.allow !== 'custom';
  return (
    <Modal
      title={t('calc.dv.title')}
      onClose={close}
      testId="data-validation"
      footer={
        <>
          <button type="button" data-testid="dv-clear" onClick={clearAll}>
            {t('calc.dv.clearAll')}
          </button>
          <button type="button" class="mv-primary" data-testid="dv-ok" onClick={ok}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <div role="tablist">
        {(['settings', 'input', 'error'] as const).map((id) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} data-testid={`dv-tab-${id}`} onClick={() => setTab(id)}>
            {t(`calc.dv.tab.${id}`)}
          </button>
        ))}
      </div>
      {error && (
        <p class="mv-error" role="alert">
          {error}
        </p>
      )}
      {tab === 'settings' && (
        <div role="tabpanel">
          <label class="mv-field">
            {t('calc.dv.allow')}
            <select data-testid="dv-allow" value={form.allow} onChange={(e) => set({ allow: (e.target as HTMLSelectElement).value as Allow })}>
              {ALLOWS.map((a) => (
                <option key={a} value={a}>
                  {t(`calc.dv.allow.${a}`)}
                </option>
              ))}
            </select>
          </label>
          {check('allowBlank', 'calc.dv.ignoreBlank', form.allow === 'any')}
          {form.allow === 'list' && check('showDropdown', 'calc.dv.dropdown')}
          {compared && (
            <>
              <label class="mv-field">
                {t('calc.dv.data')}
                <select data-testid="dv-op" value={form.op} onChange={(e) => set({ op: (e.target as HTMLSelectElement).value })}>
                  {OPS.map((o) => (
                    <option key={o} value={o}>
                      {t(`calc.dv.op.${o}`)}
                    </option>
                  ))}
                </select>
              </label>
              {text('f1', two ? 'calc.dv.minimum' : 'calc.dv.value', undefined, 'dv-f1')}
              {two && text('f2', 'calc.dv.maximum', undefined, 'dv-f2')}
            </>
          )}
          {form.allow === 'list' && (
            <label class="mv-field">
              {t('calc.dv.source')}
              <input data-testid="dv-source" placeholder={t('calc.dv.sourceHint')} value={form.source} onInput={(e) => set({ source: (e.target as HTMLInputElement).value })} />
            </label>
          )}
          {form.allow === 'custom' && text('formula', 'calc.dv.formula', undefined, 'dv-formula')}
        </div>
      )}
      {tab === 'input' && (
        <div role="tabpanel">
          {check('showInput', 'calc.dv.showInput')}
          {text('inputTitle', 'calc.dv.titleField', 32, 'dv-input-title')}
          <label class="mv-field">
            {t('calc.dv.inputMessage')}
            <textarea data-testid="dv-input-message" maxLength={255} value={form.inputMessage} onInput={(e) => set({ inputMessage: (e.target as HTMLTextAreaElement).value })} />
          </label>
        </div>
      )}
      {tab === 'error' && (
        <div role="tabpanel">
          {check('showError', 'calc.dv.showError')}
          <label class="mv-field">
            {t('calc.dv.style')}
            <select data-testid="dv-style" value={form.errorStyle} onChange={(e) => set({ errorStyle: (e.target as HTMLSelectElement).value as ValidationForm['errorStyle'] })}>
              {(['stop', 'warning', 'information'] as const).map((s) => (
                <option key={s} value={s}>
                  {t(`calc.dv.style.${s}`)}
                </option>
              ))}
            </select>
          </label>
          {text('errorTitle', 'calc.dv.titleField', 32, 'dv-error-title')}
          <label class="mv-field">
            {t('calc.dv.errorMessage')}
            <textarea data-testid="dv-error-message" maxLength={255} value={form.errorMessage} onInput={(e) => set({ errorMessage: (e.target as HTMLTextAreaElement).value })} />
          </label>
        </div>
      )}
    </Modal>
  );
}

registerDialog('dataValidation', DataValidationDialog);

/** The validation commands of the ribbon (the conditional-format rule commands are the rules menu's). */
export function ruleCommands(store: CalcStore): Command[] {
  const open = () => !!store.getState().info;
  return [
    { id: 'dataValidation', label: 'cmd.dataValidation', run: () => store.openDialog({ kind: 'dataValidation' }), enabled: open },
    { id: 'circleInvalid', label: 'cmd.circleInvalid', run: () => circleInvalidData(store), enabled: open },
    { id: 'clearCircles', label: 'cmd.clearCircles', run: () => clearValidationCircles(store), enabled: () => !!store.getState().circles },
  ];
}
