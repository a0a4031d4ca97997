// The rule editor's form: one flat record for all six rule types, what it
// builds on OK (or the error it shows), and a stored rule opened back into it.

import type { Color, Rect } from '../protocol/types';
import { quickValueFormula, type CfKind, type CfRule, type CfValue, type Dxf } from './quick';
import { iconCount, iconSetKind } from './quick';

export type RuleType = 'values' | 'contains' | 'topBottom' | 'average' | 'uniqueDup' | 'formula';
export type ValueStyle = 'scale2' | 'scale3' | 'dataBar' | 'iconSet';
export interface FormValue {
  type: string;
  value: string;
}
export interface FormPoint extends FormValue {
  color: string;
}
export interface FormIcon extends FormValue {
  gt: boolean;
}

export const AVERAGES = ['above', 'below', 'equalAbove', 'equalBelow', 'std1Above', 'std1Below', 'std2Above', 'std2Below', 'std3Above', 'std3Below'] as const;
export type Average = (typeof AVERAGES)[number];

export interface RuleForm {
  type: RuleType;
  style: ValueStyle;
  points: FormPoint[];
  barColor: string;
  barMin: FormValue;
  barMax: FormValue;
  barOnly: boolean;
  barGradient: boolean;
  barBorder: string;
  barNegColor: string;
  barNegBorder: string;
  barAxis: string;
  barAxisColor: string;
  barDirection: string;
  barLengths: [number, number];
  iconSet: string;
  icons: FormIcon[];
  iconReverse: boolean;
  iconOnly: boolean;
  containsWhat: 'cellValue' | 'specificText' | 'dates' | 'blanks' | 'noBlanks' | 'errors' | 'noErrors';
  period: string;
  op: string;
  v1: string;
  v2: string;
  textOp: 'containing' | 'notContaining' | 'beginsWith' | 'endsWith';
  text: string;
  bottom: boolean;
  rank: string;
  percent: boolean;
  average: Average;
  unique: boolean;
  formula: string;
  dxf: Dxf;
  id: number;
  priority: number;
  stopIfTrue: boolean;
  ranges: Rect[];
}

const defaultIcons = (set: string): FormIcon[] =>
  ((iconSetKind(set) as { thresholds: { type: string; value: string }[] }).thresholds).map((t) => ({ type: t.type, value: t.value, gt: false }));

export function newRuleForm(ranges: Rect[]): RuleForm {
  return {
    type: 'values',
    style: 'scale2',
    points: [
      { type: 'min', value: '', color: 'F8696B' },
      { type: 'percentile', value: '50', color: 'FFEB84' },
      { type: 'max', value: '', color: '63BE7B' },
    ],
    barColor: '638EC6',
    barMin: { type: 'autoMin', value: '' },
    barMax: { type: 'autoMax', value: '' },
    barOnly: false,
    barGradient: true,
    barBorder: '',
    barNegColor: 'FF0000',
    barNegBorder: '',
    barAxis: 'automatic',
    barAxisColor: '000000',
    barDirection: 'context',
    barLengths: [0, 100],
    iconSet: '3TrafficLights1',
    icons: defaultIcons('3TrafficLights1'),
    iconReverse: false,
    iconOnly: false,
    containsWhat: 'cellValue',
    period: 'yesterday',
    op: 'between',
    v1: '',
    v2: '',
    textOp: 'containing',
    text: '',
    bottom: false,
    rank: '10',
    percent: false,
    average: 'above',
    unique: false,
    formula: '',
    dxf: {},
    id: 0,
    priority: 1,
    stopIfTrue: false,
    ranges,
  };
}

export type RuleError = 'value' | 'rank' | 'formula';
const rgb = (value: string): Color => ({ kind: 'rgb', value });
const NO_VALUE = new Set(['min', 'max', 'autoMin', 'autoMax']);

/** A threshold of the form as the rule's value, or null when its value is missing or not a number. */
function cfValue(v: FormValue): CfValue | null {
  if (NO_VALUE.has(v.type)) return { type: v.type } as CfValue;
  const s = v.value.trim().replace(/^=/, '');
  if (s === '') return null;
  if (v.type !== 'formula' && !Number.isFinite(Number(s))) return null;
  return { type: v.type, value: s } as CfValue;
}

function kindOf(f: RuleForm): CfKind | RuleError {
  switch (f.type) {
    case 'values': {
      if (f.style === 'scale2' || f.style === 'scale3') {
        const pts = f.style === 'scale2' ? [f.points[0], f.points[2]] : f.points;
        const values = pts.map(cfValue);
        if (values.some((v) => v === null)) return 'value';
        return { type: 'colorScale', points: pts.map((p, i) => ({ value: values[i]!, color: rgb(p.color) })) };
      }
      if (f.style === 'dataBar') {
        const min = cfValue(f.barMin);
        const max = cfValue(f.barMax);
        if (!min || !max) return 'value';
        const k: Record<string, unknown> = { type: 'dataBar', color: rgb(f.barColor), min, max, showValue: !f.barOnly };
        if (!f.barGradient) k.gradient = false;
        if (f.barBorder) k.border = rgb(f.barBorder);
        if (f.barNegColor !== 'FF0000') k.negativeColor = rgb(f.barNegColor);
        if (f.barNegBorder) k.negativeBorder = rgb(f.barNegBorder);
        if (f.barAxisColor !== '000000') k.axisColor = rgb(f.barAxisColor);
        if (f.barAxis !== 'automatic') k.axis = f.barAxis;
        if (f.barDirection !== 'context') k.direction = f.barDirection;
        if (f.barLengths[0] !== 10) k.minLength = f.barLengths[0];
        if (f.barLengths[1] !== 90) k.maxLength = f.barLengths[1];
        return k as CfKind;
      }
      const thresholds: CfValue[] = [];
      for (const [i, icon] of f.icons.entries()) {
        const v = i === 0 ? (icon.type === 'min' ? ({ type: 'min' } as CfValue) : cfValue({ type: icon.type, value: icon.value.trim() || '0' })) : cfValue(icon);
        if (!v) return 'value';
        thresholds.push(v);
      }
      const k: Record<string, unknown> = { type: 'iconSet', set: f.iconSet, thresholds, reverse: f.iconReverse, showValue: !f.iconOnly };
      if (f.icons.some((icon, i) => i > 0 && icon.gt)) k.greater = f.icons.map((icon, i) => i > 0 && icon.gt);
      return k as CfKind;
    }
    case 'contains':
      switch (f.containsWhat) {
        case 'cellValue': {
          const two = f.op === 'between' || f.op === 'notBetween';
          const a = quickValueFormula(f.v1);
          const b = two ? quickValueFormula(f.v2) : '';
          if (a === null || b === null) return 'value';
          return { type: 'cellIs', op: f.op, formulas: two ? [a, b] : [a] };
        }
        case 'specificText': {
          if (f.text === '') return 'value';
          const type = ({ containing: 'containsText', notContaining: 'notContainsText', beginsWith: 'beginsWith', endsWith: 'endsWith' } as const)[f.textOp];
          return { type, text: f.text };
        }
        case 'dates':
          return { type: 'timePeriod', period: f.period };
        default:
          return { type: ({ blanks: 'containsBlanks', noBlanks: 'notContainsBlanks', errors: 'containsErrors', noErrors: 'notContainsErrors' } as const)[f.containsWhat] };
      }
    case 'topBottom': {
      const n = Math.round(Number(f.rank.trim() === '' ? NaN : f.rank));
      if (!Number.isFinite(n) || n < 1 || n > (f.percent ? 100 : 1000)) return 'rank';
      return { type: 'top10', rank: n, percent: f.percent, bottom: f.bottom };
    }
    case 'average': {
      const m = /^std(\d)(Above|Below)$/.exec(f.average);
      if (m) return { type: 'aboveAverage', above: m[2] === 'Above', equal: false, stdDev: Number(m[1]) };
      return { type: 'aboveAverage', above: f.average === 'above' || f.average === 'equalAbove', equal: f.average.startsWith('equal') };
    }
    case 'uniqueDup':
      return { type: f.unique ? 'uniqueValues' : 'duplicateValues' };
    case 'formula': {
      const formula = f.formula.trim().replace(/^=/, '');
      return formula === '' ? 'formula' : { type: 'expression', formula };
    }
  }
}

/** OK: the rule the form describes, or the error line's key. */
export function formToRule(f: RuleForm): { rule: CfRule } | { error: RuleError } {
  const kind = kindOf(f);
  if (typeof kind === 'string') return { error: kind };
  const rule: CfRule = { id: f.id, ranges: f.ranges, priority: f.priority, stopIfTrue: f.stopIfTrue, kind };
  const drawn = kind.type === 'colorScale' || kind.type === 'dataBar' || kind.type === 'iconSet';
  if (!drawn && Object.keys(f.dxf).length > 0) rule.dxf = f.dxf;
  return { rule };
}

const hex = (c: Color | undefined, fallback: string) => (c && c.kind === 'rgb' ? c.value : fallback);
const formValue = (v: CfValue): FormValue => ({ type: v.type, value: 'value' in v ? v.value : '' });

/** A cellIs operand as the text typed for it. */
export function enteredText(f: string): string {
  if (/^".*"$/s.test(f)) return f.slice(1, -1).replaceAll('""', '"');
  if (f === '' || Number.isFinite(Number(f)) || f === 'TRUE' || f === 'FALSE') return f;
  return `=${f}`;
}

/** A stored rule opened in the editor. */
export function ruleToForm(rule: CfRule): RuleForm {
  const f: RuleForm = { ...newRuleForm(rule.ranges), id: rule.id, priority: rule.priority, stopIfTrue: rule.stopIfTrue, dxf: rule.dxf ?? {} };
  const k = rule.kind;
  switch (k.type) {
    case 'colorScale': {
      f.type = 'values';
      f.style = k.points.length === 3 ? 'scale3' : 'scale2';
      const pts = k.points.map((p) => ({ ...formValue(p.value), color: hex(p.color, 'FFFFFF') }));
      f.points = pts.length === 3 ? pts : [pts[0], f.points[1], pts[pts.length - 1]];
      break;
    }
    case 'dataBar': {
      f.type = 'values';
      f.style = 'dataBar';
      f.barColor = hex(k.color, '638EC6');
      f.barMin = formValue(k.min);
      f.barMax = formValue(k.max);
      f.barOnly = !k.showValue;
      f.barGradient = k.gradient !== false;
      f.barBorder = k.border ? hex(k.border, '000000') : '';
      const more = k as unknown as Record<string, Color | string | number | undefined>;
      f.barNegColor = hex(more.negativeColor as Color | undefined, 'FF0000');
      f.barNegBorder = more.negativeBorder ? hex(more.negativeBorder as Color, 'FF0000') : '';
      f.barAxisColor = hex(more.axisColor as Color | undefined, '000000');
      f.barAxis = (more.axis as string) ?? 'automatic';
      f.barDirection = (more.direction as string) ?? 'context';
      f.barLengths = [k.minLength ?? 10, k.maxLength ?? 90];
      break;
    }
    case 'iconSet':
      f.type = 'values';
      f.style = 'iconSet';
      f.iconSet = k.set;
      f.icons = k.thresholds.map((t, i) => ({ ...formValue(t), gt: !!k.greater?.[i] }));
      f.iconReverse = k.reverse;
      f.iconOnly = !k.showValue;
      break;
    case 'cellIs':
      f.type = 'contains';
      f.op = k.op;
      f.v1 = enteredText(k.formulas[0] ?? '');
      f.v2 = enteredText(k.formulas[1] ?? '');
      break;
    case 'containsText':
    case 'notContainsText':
    case 'beginsWith':
    case 'endsWith':
      f.type = 'contains';
      f.containsWhat = 'specificText';
      f.textOp = ({ containsText: 'containing', notContainsText: 'notContaining', beginsWith: 'beginsWith', endsWith: 'endsWith' } as const)[k.type];
      f.text = k.text;
      break;
    case 'timePeriod':
      f.type = 'contains';
      f.containsWhat = 'dates';
      f.period = k.period;
      break;
    case 'containsBlanks':
    case 'notContainsBlanks':
    case 'containsErrors':
    case 'notContainsErrors':
      f.type = 'contains';
      f.containsWhat = ({ containsBlanks: 'blanks', notContainsBlanks: 'noBlanks', containsErrors: 'errors', notContainsErrors: 'noErrors' } as const)[k.type];
      break;
    case 'top10':
      f.type = 'topBottom';
      f.rank = String(k.rank);
      f.percent = k.percent;
      f.bottom = k.bottom;
      break;
    case 'aboveAverage':
      f.type = 'average';
      f.average = (k.stdDev ? `std${k.stdDev}${k.above ? 'Above' : 'Below'}` : `${k.equal ? 'equal' + (k.above ? 'Above' : 'Below') : k.above ? 'above' : 'below'}`) as Average;
      break;
    case 'duplicateValues':
    case 'uniqueValues':
      f.type = 'uniqueDup';
      f.unique = k.type === 'uniqueValues';
      break;
    case 'expression':
      f.type = 'formula';
      f.formula = `=${k.formula}`;
      break;
  }
  return f;
}

/** The form with another icon set: thresholds reset only when the icon count differs. */
export function withIconSet(f: RuleForm, set: string): RuleForm {
  return { ...f, iconSet: set, icons: iconCount(set) === f.icons.length ? f.icons : defaultIcons(set) };
}

/** One value of the form with another type: types without a value drop it. */
export function withValueType<T extends FormValue>(v: T, type: string): T {
  return { ...v, type, value: NO_VALUE.has(type) ? '' : NO_VALUE.has(v.type) ? '' : v.value };
}
