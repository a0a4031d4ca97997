// The rule editor (New Formatting Rule / Edit Formatting Rule): the six rule
// types, the description editor of each over the flat rule form, the format
// sample with its Format… dialog, and the error line of a refused OK.

import { Fragment } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { drawIcon } from '../grid/icons';
import { ICON_SET_GROUPS, iconCount, newRule, TIME_PERIODS, type CfRule } from './quick';
import { AVERAGES, formToRule, newRuleForm, withIconSet, withValueType, type FormValue, type RuleForm, type RuleType, type ValueStyle } from './ruleForm';
import { DxfDialog, DxfSample } from './FormatDialog';
import './condfmt.css';

export const RULE_TYPES: RuleType[] = ['values', 'contains', 'topBottom', 'average', 'uniqueDup', 'formula'];
const STYLES: ValueStyle[] = ['scale2', 'scale3', 'dataBar', 'iconSet'];
const OPS = ['between', 'notBetween', 'equal', 'notEqual', 'greaterThan', 'lessThan', 'greaterThanOrEqual', 'lessThanOrEqual'];
const CONTAINS = ['cellValue', 'specificText', 'dates', 'blanks', 'noBlanks', 'errors', 'noErrors'] as const;
const TEXT_OPS = ['containing', 'notContaining', 'beginsWith', 'endsWith'] as const;
const VALUE_TYPES = ['num', 'percent', 'formula', 'percentile'];
const ALL_SETS = ICON_SET_GROUPS.flatMap((g) => g.sets);
const NO_VALUE = new Set(['min', 'max', 'autoMin', 'autoMax']);

function Icon({ set, index }: { set: string; index: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const c = ref.current;
    const ctx = c?.getContext('2d');
    if (!c || !ctx) return;
    ctx.clearRect(0, 0, c.width, c.height);
    drawIcon(ctx, set, index, 0, 0, 16);
  }, [set, index]);
  return <canvas ref={ref} width={16} height={16} class="mv-cf-icon" aria-hidden="true" />;
}

export function IconRow({ set, reverse }: { set: string; reverse?: boolean }) {
  const n = iconCount(set);
  return (
    <span class="mv-cf-icons">
      {Array.from({ length: n }, (_, i) => (
        <Icon key={i} set={set} index={reverse ? n - 1 - i : i} />
      ))}
    </span>
  );
}

export function RuleEditor({ initial, editing, onOk, onCancel }: { initial: RuleForm; editing: boolean; onOk: (rule: CfRule) => void; onCancel: () => void }) {
  const t = useT();
  const [form, setForm] = useState<RuleForm>(initial);
  const [error, setError] = useState<string | null>(null);
  const [formatting, setFormatting] = useState(false);
  const [negative, setNegative] = useState(false);
  const set = (patch: Partial<RuleForm>) => (setForm((f) => ({ ...f, ...patch })), setError(null));
  const ok = () => {
    const r = formToRule(form);
    if ('error' in r) setError(t(`calc.cf.err.${r.error}`));
    else onOk(r.rule);
  };
  const select = (value: string, options: readonly string[], label: (o: string) => string, onChange: (v: string) => void, aria: string, testId?: string, disabled = false) => (
    <select data-testid={testId} aria-label={aria} value={value} disabled={disabled} onChange={(e) => onChange((e.target as HTMLSelectElement).value)}>
      {options.map((o) => (
        <option key={o} value={o}>
          {label(o)}
        </option>
      ))}
    </select>
  );
  const typeName = (o: string) => t(`calc.cf.vtype.${o}`);
  const valueRow = (label: string, v: FormValue, types: string[], onChange: (v: FormValue) => void, testId: string) => (
    <>
      <span>{t(label)}</span>
      {select(v.type, types, typeName, (type) => onChange(withValueType(v, type)), t(label), `${testId}-type`)}
      <input data-testid={`${testId}-value`} aria-label={t('calc.cf.value')} disabled={NO_VALUE.has(v.type)} value={NO_VALUE.has(v.type) ? '' : v.value} onInput={(e) => onChange({ ...v, value: (e.target as HTMLInputElement).value })} />
    </>
  );
  const colorInput = (value: string, label: string, onChange: (hex: string) => void, testId?: string, disabled = false) => (
    <input type="color" data-testid={testId} aria-label={t(label)} disabled={disabled} value={`#${value}`} onInput={(e) => onChange((e.target as HTMLInputElement).value.slice(1).toUpperCase())} />
  );
  const check = (checked: boolean, label: string, onChange: (v: boolean) => void, testId?: string) => (
    <label class="mv-check">
      <input type="checkbox" data-testid={testId} checked={checked} onChange={(e) => onChange((e.target as HTMLInputElement).checked)} /> {t(label)}
    </label>
  );

  const scale = () => {
    const rows: [string, number, string[]][] = [
      ['calc.cf.ed.minimum', 0, ['min', ...VALUE_TYPES]],
      ...(form.style === 'scale3' ? ([['calc.cf.ed.midpoint', 1, VALUE_TYPES]] as [string, number, string[]][]) : []),
      ['calc.cf.ed.maximum', 2, ['max', ...VALUE_TYPES]],
    ];
    const setPoint = (i: number, p: RuleForm['points'][number]) => set({ points: form.points.map((x, j) => (j === i ? p : x)) });
    return (
      <div class="mv-cf-grid">
        {rows.map(([label, i, types]) => (
          <Fragment key={i}>
            {valueRow(label, form.points[i], types, (v) => setPoint(i, { ...form.points[i], ...v }), `cf-rule-point${i}`)}
            {colorInput(form.points[i].color, 'calc.cf.ed.color', (c) => setPoint(i, { ...form.points[i], color: c }), `cf-rule-point${i}-color`)}
          </Fragment>
        ))}
      </div>
    );
  };
  const bar = () => (
    <>
      <div class="mv-cf-grid">
        {valueRow('calc.cf.ed.minimum', form.barMin, ['autoMin', 'min', ...VALUE_TYPES], (v) => set({ barMin: v }), 'cf-rule-barmin')}
        <span />
        {valueRow('calc.cf.ed.maximum', form.barMax, ['autoMax', 'max', ...VALUE_TYPES], (v) => set({ barMax: v }), 'cf-rule-barmax')}
        <span />
      </div>
      <div class="mv-field">
        <span>{t('calc.cf.ed.fill')}</span>
        {select(form.barGradient ? 'gradient' : 'solid', ['solid', 'gradient'], (o) => t(`calc.cf.ed.fill.${o}`), (v) => set({ barGradient: v === 'gradient' }), t('calc.cf.ed.fill'), 'cf-rule-bar-fill')}
        {colorInput(form.barColor, 'calc.cf.ed.color', (c) => set({ barColor: c }), 'cf-rule-bar-color')}
      </div>
      {check(form.barOnly, 'calc.cf.ed.barOnly', (v) => set({ barOnly: v }))}
      <div class="mv-field">
        <span>{t('calc.cf.ed.border')}</span>
        {select(form.barBorder ? 'solid' : 'none', ['none', 'solid'], (o) => t(`calc.cf.ed.border.${o}`), (v) => set({ barBorder: v === 'solid' ? form.barColor : '' }), t('calc.cf.ed.border'), 'cf-rule-bar-border')}
        {colorInput(form.barBorder || form.barColor, 'calc.cf.ed.borderColor', (c) => set({ barBorder: c }), undefined, !form.barBorder)}
      </div>
      <label class="mv-field">
        <span>{t('calc.cf.ed.direction')}</span>
        {select(form.barDirection, ['context', 'leftToRight', 'rightToLeft'], (o) => t(`calc.cf.ed.direction.${o}`), (v) => set({ barDirection: v }), t('calc.cf.ed.direction'))}
      </label>
      <button type="button" aria-expanded={negative} data-testid="cf-rule-negative" onClick={() => setNegative(!negative)}>
        {t('calc.cf.ed.negative')}
      </button>
      {negative && (
        <fieldset>
          <div class="mv-field">
            <span>{t('calc.cf.ed.negFill')}</span>
            {colorInput(form.barNegColor, 'calc.cf.ed.negFill', (c) => set({ barNegColor: c }))}
          </div>
          {form.barBorder && (
            <div class="mv-field">
              <span>{t('calc.cf.ed.negBorder')}</span>
              {colorInput(form.barNegBorder || form.barBorder, 'calc.cf.ed.negBorder', (c) => set({ barNegBorder: c }), undefined, !form.barNegBorder)}
              {check(!form.barNegBorder, 'calc.cf.ed.sameAsPositive', (v) => set({ barNegBorder: v ? '' : form.barBorder }))}
            </div>
          )}
          <label class="mv-field">
            <span>{t('calc.cf.ed.axis')}</span>
            {select(form.barAxis, ['automatic', 'midpoint', 'none'], (o) => t(`calc.cf.ed.axis.${o}`), (v) => set({ barAxis: v }), t('calc.cf.ed.axis'))}
          </label>
          <div class="mv-field">
            <span>{t('calc.cf.ed.axisColor')}</span>
            {colorInput(form.barAxisColor, 'calc.cf.ed.axisColor', (c) => set({ barAxisColor: c }))}
          </div>
        </fieldset>
      )}
    </>
  );
  const icons = () => {
    const n = form.icons.length;
    const setIcon = (i: number, patch: Partial<RuleForm['icons'][number]>) => set({ icons: form.icons.map((x, j) => (j === i ? { ...x, ...patch } : x)) });
    const rows = [];
    for (let i = n - 1; i >= 0; i--) {
      const icon = form.icons[i];
      rows.push(
        <div key={i} class="mv-cf-row" data-testid={`cf-rule-icon${i}`}>
          <Icon set={form.iconSet} index={form.iconReverse ? n - 1 - i : i} />
          {i === 0 ? (
            <span>{t('calc.cf.ed.otherwise')}</span>
          ) : (
            <>
              <span>{t('calc.cf.ed.whenValueIs')}</span>
              {select(icon.gt ? '>' : '>=', ['>=', '>'], (o) => o, (v) => setIcon(i, { gt: v === '>' }), t('calc.cf.ed.operator'))}
              <input aria-label={t('calc.cf.value')} data-testid={`cf-rule-icon${i}-value`} value={icon.value} onInput={(e) => setIcon(i, { value: (e.target as HTMLInputElement).value })} />
              {select(icon.type, VALUE_TYPES, typeName, (type) => setIcon(i, { type }), t('calc.cf.ed.type'))}
            </>
          )}
        </div>,
      );
    }
    return (
      <>
        <label class="mv-field">
          <span>{t('calc.cf.ed.iconStyle')}</span>
          {select(form.iconSet, ALL_SETS, (o) => t(`calc.cf.icons.${o}`), (v) => (setForm((f) => withIconSet(f, v)), setError(null)), t('calc.cf.ed.iconStyle'), 'cf-rule-iconset')}
        </label>
        {check(form.iconReverse, 'calc.cf.ed.reverse', (v) => set({ iconReverse: v }))}
        {check(form.iconOnly, 'calc.cf.ed.iconOnly', (v) => set({ iconOnly: v }))}
        {rows}
      </>
    );
  };
  const description = () => {
    switch (form.type) {
      case 'values':
        return (
          <>
            <label class="mv-field">
              <span>{t('calc.cf.ed.formatStyle')}</span>
              {select(form.style, STYLES, (o) => t(`calc.cf.ed.style.${o}`), (v) => set({ style: v as ValueStyle }), t('calc.cf.ed.formatStyle'), 'cf-rule-style')}
            </label>
            {form.style === 'scale2' || form.style === 'scale3' ? scale() : form.style === 'dataBar' ? bar() : icons()}
          </>
        );
      case 'contains':
        return (
          <div class="mv-cf-row">
            {select(form.containsWhat, CONTAINS, (o) => t(`calc.cf.ed.contains.${o}`), (v) => set({ containsWhat: v as RuleForm['containsWhat'] }), t('calc.cf.ed.contains'), 'cf-rule-contains')}
            {form.containsWhat === 'cellValue' && (
              <>
                {select(form.op, OPS, (o) => t(`calc.dv.op.${o}`), (v) => set({ op: v }), t('calc.cf.ed.operator'), 'cf-rule-op')}
                <input data-testid="cf-rule-v1" aria-label={t('calc.cf.value')} value={form.v1} onInput={(e) => set({ v1: (e.target as HTMLInputElement).value })} />
                {(form.op === 'between' || form.op === 'notBetween') && (
                  <>
                    <span>{t('calc.cf.and')}</span>
                    <input data-testid="cf-rule-v2" aria-label={t('calc.cf.value')} value={form.v2} onInput={(e) => set({ v2: (e.target as HTMLInputElement).value })} />
                  </>
                )}
              </>
            )}
            {form.containsWhat === 'specificText' && (
              <>
                {select(form.textOp, TEXT_OPS, (o) => t(`calc.cf.ed.textOp.${o}`), (v) => set({ textOp: v as RuleForm['textOp'] }), t('calc.cf.ed.operator'), 'cf-rule-textop')}
                <input data-testid="cf-rule-text" aria-label={t('calc.cf.value')} value={form.text} onInput={(e) => set({ text: (e.target as HTMLInputElement).value })} />
              </>
            )}
            {form.containsWhat === 'dates' && select(form.period, TIME_PERIODS, (o) => t(`calc.cf.period.${o}`), (v) => set({ period: v }), t('calc.cf.ed.period'), 'cf-rule-period')}
          </div>
        );
      case 'topBottom':
        return (
          <div class="mv-cf-row">
            {select(form.bottom ? 'bottom' : 'top', ['top', 'bottom'], (o) => t(`calc.cf.ed.rank.${o}`), (v) => set({ bottom: v === 'bottom' }), t('calc.cf.ed.rank'), 'cf-rule-topbottom')}
            <input data-testid="cf-rule-rank" aria-label={t('calc.cf.ed.rank')} inputMode="numeric" value={form.rank} onInput={(e) => set({ rank: (e.target as HTMLInputElement).value })} />
            {check(form.percent, 'calc.cf.ed.percentOfRange', (v) => set({ percent: v }), 'cf-rule-percent')}
          </div>
        );
      case 'average':
        return (
          <div class="mv-cf-row">
            {select(form.average, AVERAGES, (o) => t(`calc.cf.ed.average.${o}`), (v) => set({ average: v as RuleForm['average'] }), t('calc.cf.ed.comparedToAverage'), 'cf-rule-average')}
            <span>{t('calc.cf.ed.averageOfRange')}</span>
          </div>
        );
      case 'uniqueDup':
        return (
          <div class="mv-cf-row">
            {select(form.unique ? 'unique' : 'duplicate', ['duplicate', 'unique'], (o) => t(`calc.cf.dup.${o}`), (v) => set({ unique: v === 'unique' }), t('calc.cf.ed.uniqueDup'), 'cf-rule-unique')}
            <span>{t('calc.cf.ed.valuesInRange')}</span>
          </div>
        );
      case 'formula':
        return (
          <label class="mv-field">
            <span>{t('calc.cf.ed.formulaPrompt')}</span>
            <input data-testid="cf-rule-formula" value={form.formula} onInput={(e) => set({ formula: (e.target as HTMLInputElement).value })} />
          </label>
        );
    }
  };
  return (
    <>
      <Modal
        title={t(editing ? 'calc.cf.editRuleTitle' : 'calc.cf.newRuleTitle')}
        onClose={onCancel}
        testId="cf-rule"
        wide
        footer={
          <>
            <button type="button" class="mv-primary" data-testid="cf-rule-ok" onClick={ok}>
              {t('common.ok')}
            </button>
            <button type="button" onClick={onCancel}>
              {t('common.cancel')}
            </button>
          </>
        }
      >
        <div class="mv-cf-editor">
          <div>{t('calc.cf.ed.selectType')}</div>
          <ul
            class="mv-cf-editor-types"
            role="listbox"
            tabIndex={0}
            data-autofocus
            aria-label={t('calc.cf.ed.selectType')}
            onKeyDown={(e) => {
              const i = RULE_TYPES.indexOf(form.type);
              if (e.key === 'ArrowDown' && i < RULE_TYPES.length - 1) set({ type: RULE_TYPES[i + 1] });
              else if (e.key === 'ArrowUp' && i > 0) set({ type: RULE_TYPES[i - 1] });
              else return;
              e.preventDefault();
            }}
          >
            {RULE_TYPES.map((type) => (
              <li key={type} role="option" data-testid={`cf-rule-type-${type}`} aria-selected={type === form.type} onClick={() => set({ type })}>
                {t(`calc.cf.ruleType.${type}`)}
              </li>
            ))}
          </ul>
          <fieldset>
            <legend>{t('calc.cf.ed.description')}</legend>
            {description()}
          </fieldset>
          {form.type !== 'values' && (
            <div class="mv-cf-row">
              <span>{t('calc.cf.ed.preview')}</span>
              <DxfSample dxf={form.dxf} testId="cf-rule-sample" />
              <button type="button" data-testid="cf-rule-format" onClick={() => setFormatting(true)}>
                {t('calc.cf.ed.format')}
              </button>
            </div>
          )}
          {error && (
            <p class="mv-error" role="alert" data-testid="cf-rule-error">
              {error}
            </p>
          )}
        </div>
      </Modal>
      {formatting && <DxfDialog dxf={form.dxf} onCancel={() => setFormatting(false)} onOk={(dxf) => (setFormatting(false), set({ dxf }))} />}
    </>
  );
}

/** New Rule… and More Rules…: the editor over a new form for the selection; OK adds the rule. */
export function NewRuleDialog({ d, close }: { d: DialogRecord; close: () => void }) {
  const store = useCalcStore();
  const start = (d.start ?? {}) as Partial<Pick<RuleForm, 'type' | 'style'>>;
  const [initial] = useState(() => ({ ...newRuleForm([store.selectionRect()]), ...start }));
  return (
    <RuleEditor
      initial={initial}
      editing={false}
      onCancel={close}
      onOk={(rule) => {
        close();
        void store.applyChecked({ type: 'addCfRule', sheet: store.getState().activeSheet, rule: newRule(rule.ranges, rule.kind, rule.dxf) });
      }}
    />
  );
}

registerDialog('cfRule', NewRuleDialog);
