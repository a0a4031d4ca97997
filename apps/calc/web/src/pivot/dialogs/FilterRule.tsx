// The label, date, value and top-10 filter dialogs of a row or column field.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { fieldName } from './common';
import { isBetween, RULE_OPS, ruleCommand, ruleInitial, type RuleState } from './filterRule';
import { Footer } from './ui';
import type { ApplyCommand, FilterRuleKind, PivotInfo, TopBy } from './types';
import './dialogs.css';

export interface FilterRuleProps {
  info: PivotInfo | null;
  field: number;
  rule: FilterRuleKind;
  /** The operator chosen in the filter menu. */
  op: string;
  onApply: ApplyCommand;
  onClose: () => void;
}

const TITLES: Record<FilterRuleKind, string> = { label: 'calc.pivot.rule.labelTitle', date: 'calc.pivot.rule.dateTitle', value: 'calc.pivot.rule.valueTitle', top: 'calc.pivot.rule.topTitle' };

export function FilterRuleDialog(props: FilterRuleProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<RuleState | null>(() => (info ? ruleInitial(info, props.field, props.rule, props.op) : null));
  useEffect(() => {
    if (!s && info) setS(ruleInitial(info, props.field, props.rule, props.op));
  }, [info]);
  if (!info || !s) return null;
  const set = (patch: Partial<RuleState>) => setS({ ...s, ...patch });
  const cmd = ruleCommand(s, info, props.field);
  const ok = cmd
    ? () => {
        props.onClose();
        void props.onApply(cmd);
      }
    : null;
  const input = (key: 'value' | 'value2', label: string, auto: boolean) => (
    <input
      aria-label={label}
      data-autofocus={auto || undefined}
      data-testid={`pivot-rule-${key}`}
      placeholder={s.rule === 'date' ? 'yyyy-mm-dd' : undefined}
      inputMode={s.rule === 'value' ? 'decimal' : undefined}
      value={s[key]}
      onInput={(e) => set({ [key]: (e.target as HTMLInputElement).value })}
    />
  );
  const dataSelect = (
    <select aria-label={t('calc.pivot.rule.dataField')} data-testid="pivot-rule-data" value={String(s.data)} onChange={(e) => set({ data: Number((e.target as HTMLSelectElement).value) })}>
      {info.captions.map((c, i) => (
        <option key={i} value={String(i)}>
          {c}
        </option>
      ))}
    </select>
  );
  return (
    <Modal title={t(TITLES[s.rule], { field: fieldName(info, props.field) })} onClose={props.onClose} testId="pivot-filter-rule" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      {s.rule === 'top' ? (
        <div class="mv-pv-inline">
          <span>{t('calc.pivot.rule.show')}</span>
          <select aria-label={t('calc.pivot.rule.topBottom')} data-testid="pivot-rule-bottom" value={s.bottom ? 'bottom' : 'top'} onChange={(e) => set({ bottom: (e.target as HTMLSelectElement).value === 'bottom' })}>
            <option value="top">{t('calc.pivot.rule.top')}</option>
            <option value="bottom">{t('calc.pivot.rule.bottom')}</option>
          </select>
          <input type="number" min={1} data-autofocus aria-label={t('calc.pivot.rule.count')} data-testid="pivot-rule-count" value={s.count} onInput={(e) => set({ count: (e.target as HTMLInputElement).value })} />
          <select aria-label={t('calc.pivot.rule.by')} data-testid="pivot-rule-by" value={s.by} onChange={(e) => set({ by: (e.target as HTMLSelectElement).value as TopBy })}>
            {(['items', 'percent', 'sum'] as const).map((b) => (
              <option key={b} value={b}>
                {t(`calc.pivot.rule.by.${b}`)}
              </option>
            ))}
          </select>
          <span>{t('calc.pivot.rule.byField')}</span>
          {dataSelect}
        </div>
      ) : (
        <>
          <p>{t(s.rule === 'value' ? 'calc.pivot.rule.showValue' : s.rule === 'date' ? 'calc.pivot.rule.showDate' : 'calc.pivot.rule.showLabel')}</p>
          <div class="mv-pv-inline">
            {s.rule === 'value' && dataSelect}
            <select aria-label={t('calc.pivot.rule.operator')} data-testid="pivot-rule-op" value={s.op} onChange={(e) => set({ op: (e.target as HTMLSelectElement).value })}>
              {RULE_OPS[s.rule].map((op) => (
                <option key={op} value={op}>
                  {t(`calc.pivot.op.${op}`).replace(/…$/, '')}
                </option>
              ))}
            </select>
            {input('value', t('calc.pivot.rule.value'), true)}
            {isBetween(s.op) && (
              <>
                <span>{t('calc.pivot.rule.and')}</span>
                {input('value2', t('calc.pivot.rule.value2'), false)}
              </>
            )}
          </div>
          {s.rule === 'label' && <p class="mv-note">{t('calc.pivot.rule.wildcards')}</p>}
        </>
      )}
    </Modal>
  );
}
