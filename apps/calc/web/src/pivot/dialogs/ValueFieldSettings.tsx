// Value Field Settings: the summary function, "show values as" with its base
// field and base item, and the number format of one data field.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { fieldName } from './common';
import { ChoiceList } from '../../views/dialogs/ChoiceList';
import { Footer, ROW_PX, VirtualList } from './ui';
import { chooseBaseField, chooseFormat, chooseFunc, needsBaseField, needsBaseItem, NUMBER_FORMATS, valueFieldCommand, valueFieldInitial, type BaseChoice, type ValueFieldState } from './valueField';
import { AGG_FUNCS, SHOW_AS_KINDS, type ApplyCommand, type LoadItems, type PivotInfo, type PivotItem, type ShowAsKind } from './types';
import './dialogs.css';

export interface ValueFieldSettingsProps {
  info: PivotInfo | null;
  /** The data field's position in the table's values. */
  index: number;
  items: LoadItems;
  onApply: ApplyCommand;
  onClose: () => void;
}

/** The base items: a disabled placeholder, (previous), (next), then the base field's items. */
function BaseItems(props: { s: ValueFieldState; items: PivotItem[] | null; enabled: boolean; onPick: (b: BaseChoice) => void }) {
  const t = useT();
  const { s, items } = props;
  const list = items ?? [];
  const fixed: { value: BaseChoice; label: string }[] = [
    { value: '', label: '—' },
    { value: 'previous', label: t('calc.pivot.vfs.previous') },
    { value: 'next', label: t('calc.pivot.vfs.next') },
  ];
  const entry = (i: number) => (i < fixed.length ? fixed[i] : { value: list[i - fixed.length].index as BaseChoice, label: list[i - fixed.length].label });
  return (
    <VirtualList
      count={props.enabled ? fixed.length + list.length : 1}
      height={ROW_PX * 6}
      role="listbox"
      label={t('calc.pivot.vfs.baseItem')}
      testId="pivot-base-items"
      class={props.enabled ? '' : 'mv-pv-muted'}
      row={(i) => {
        const e = entry(i);
        const pickable = props.enabled && e.value !== '';
        return (
          <div
            key={i}
            class="mv-pv-row"
            role="option"
            aria-selected={props.enabled && s.baseItem === e.value}
            aria-disabled={!pickable}
            onClick={() => pickable && props.onPick(e.value)}
          >
            <span class="mv-pv-text">{e.label}</span>
          </div>
        );
      }}
    />
  );
}

export function ValueFieldSettingsDialog(props: ValueFieldSettingsProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<ValueFieldState | null>(() => (info ? valueFieldInitial(info, props.index) : null));
  const [tab, setTab] = useState<'summarize' | 'showAs'>('summarize');
  const [items, setItems] = useState<PivotItem[] | null>(null);
  // A state made before the info came in is made now.
  useEffect(() => {
    if (!s && info) setS(valueFieldInitial(info, props.index));
  }, [info]);
  const wantItems = !!s && needsBaseItem(s.kind) && s.baseField !== null;
  useEffect(() => {
    if (!wantItems || s?.baseField == null) return;
    let alive = true;
    setItems(null);
    props.items(s.baseField).then(
      (list) => alive && setItems(list),
      () => alive && setItems([]),
    );
    return () => {
      alive = false;
    };
  }, [wantItems, s?.baseField]);
  if (!info || !s) return null;
  const cmd = valueFieldCommand(s, info, props.index);
  const ok = cmd
    ? () => {
        props.onClose();
        void props.onApply(cmd);
      }
    : null;
  const fieldNeeded = needsBaseField(s.kind);
  return (
    <Modal title={t('calc.pivot.vfs.title')} onClose={props.onClose} testId="pivot-value-field" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <div class="mv-pv-grid">
        <span>{t('calc.pivot.vfs.sourceName')}</span>
        <span data-testid="pivot-source-name">{fieldName(info, s.stored.field)}</span>
        <label for="mv-pv-vfs-name">{t('calc.pivot.vfs.customName')}</label>
        <input id="mv-pv-vfs-name" data-autofocus data-testid="pivot-custom-name" value={s.name} onInput={(e) => setS({ ...s, name: (e.target as HTMLInputElement).value })} />
      </div>
      <div class="mv-pv-tabs" role="tablist">
        {(['summarize', 'showAs'] as const).map((k) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {t(k === 'summarize' ? 'calc.pivot.vfs.summarizeTab' : 'calc.pivot.vfs.showAsTab')}
          </button>
        ))}
      </div>
      {tab === 'summarize' ? (
        <div role="tabpanel">
          <p>{t('calc.pivot.vfs.summarizeBy')}</p>
          <ChoiceList
            rows={8}
            label={t('calc.pivot.vfs.summarizeTab')}
            testId="pivot-func"
            value={s.func}
            items={AGG_FUNCS.map((f) => ({ value: f, label: t(`calc.pivot.func.${f}`) }))}
            onChange={(f) => setS(chooseFunc(s, info, f))}
          />
        </div>
      ) : (
        <div role="tabpanel">
          <label class="mv-field">
            <span>{t('calc.pivot.vfs.showAs')}</span>
            <select data-testid="pivot-show-as" value={s.kind} onChange={(e) => setS({ ...s, kind: (e.target as HTMLSelectElement).value as ShowAsKind })}>
              {SHOW_AS_KINDS.map((k) => (
                <option key={k} value={k}>
                  {t(`calc.pivot.showAs.${k}`)}
                </option>
              ))}
            </select>
          </label>
          <div class="mv-pv-calc">
            <div class="mv-field">
              <span>{t('calc.pivot.vfs.baseField')}</span>
              <ChoiceList
                rows={6}
                disabled={!fieldNeeded}
                label={t('calc.pivot.vfs.baseField')}
                testId="pivot-base-field"
                value={s.baseField === null ? '' : String(s.baseField)}
                items={info.fields.map((f) => ({ value: String(f.index), label: f.name }))}
                onChange={(v) => setS(chooseBaseField(s, Number(v)))}
              />
            </div>
            <div class="mv-field">
              <span>{t('calc.pivot.vfs.baseItem')}</span>
              {wantItems && items === null ? <div class="mv-pv-muted">{t('calc.pivot.loading')}</div> : <BaseItems s={s} items={items} enabled={wantItems} onPick={(b) => setS({ ...s, baseItem: b })} />}
            </div>
          </div>
        </div>
      )}
      <label class="mv-field">
        <span>{t('calc.pivot.vfs.numberFormat')}</span>
        <select data-testid="pivot-number-format" value={s.format} onChange={(e) => setS(chooseFormat(s, (e.target as HTMLSelectElement).value as ValueFieldState['format']))}>
          {NUMBER_FORMATS.map((f) => (
            <option key={f} value={f}>
              {f === '' ? t('calc.pivot.vfs.general') : f === 'custom' ? t('calc.pivot.vfs.custom') : f}
            </option>
          ))}
        </select>
      </label>
      {s.format === 'custom' && (
        <label class="mv-field">
          <span>{t('calc.pivot.vfs.code')}</span>
          <input data-testid="pivot-format-code" value={s.code} onInput={(e) => setS({ ...s, code: (e.target as HTMLInputElement).value })} />
        </label>
      )}
    </Modal>
  );
}
