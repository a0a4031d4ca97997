// The label, date, value and top-10 filter rules of a row or column field as
// data: the state a rule dialog opens on, when OK is enabled, and the
// "updatePivot" that sets the field's filter.

import { fieldPlace, formatDialogDate, numberText, parseDialogDate, parseDialogNumber } from './common';
import { DATE_OPS, LABEL_OPS, VALUE_OPS, type FilterRuleKind, type PivotCommand, type PivotFilter, type PivotInfo, type TopBy } from './types';

export const RULE_OPS: Record<Exclude<FilterRuleKind, 'top'>, readonly string[]> = { label: LABEL_OPS, date: DATE_OPS, value: VALUE_OPS };

export const isBetween = (op: string) => op === 'between' || op === 'notBetween';

export interface RuleState {
  rule: FilterRuleKind;
  op: string;
  value: string;
  value2: string;
  /** The data field a value or top rule reads (its position in the table's values). */
  data: number;
  bottom: boolean;
  count: string;
  by: TopBy;
}

/** Opens on the operator chosen in the menu, with the values of the field's filter when it is of this kind. */
export function ruleInitial(info: PivotInfo, field: number, rule: FilterRuleKind, op: string): RuleState {
  const place = fieldPlace(info.table, field);
  const f = place && place.area !== 'filters' ? place.record.filter : undefined;
  const ops = rule === 'top' ? null : RULE_OPS[rule];
  const s: RuleState = { rule, op: ops ? (ops.includes(op) ? op : ops[0]) : 'top', value: '', value2: '', data: 0, bottom: false, count: '10', by: 'items' };
  if (!f || f.kind !== rule) return s;
  switch (f.kind) {
    case 'label':
      return { ...s, value: f.value, value2: f.value2 ?? '' };
    case 'date':
      return { ...s, value: formatDialogDate(f.value), value2: isBetween(f.op) ? formatDialogDate(f.value2) : '' };
    case 'value':
      return { ...s, data: f.data, value: numberText(f.value), value2: isBetween(f.op) ? numberText(f.value2) : '' };
    case 'top':
      return { ...s, data: f.data, bottom: f.bottom, count: numberText(f.count), by: f.by };
  }
}

/** The filter the state describes, or null while it is not valid. */
export function ruleFilter(s: RuleState, info: PivotInfo): PivotFilter | null {
  const two = isBetween(s.op);
  const dataOk = s.data >= 0 && s.data < info.table.values.length;
  switch (s.rule) {
    case 'label':
      // A between rule needs both ends; an empty one would match nothing sensible.
      if (s.value === '' || (two && s.value2 === '')) return null;
      return { kind: 'label', op: s.op as never, value: s.value, ...(two ? { value2: s.value2 } : {}) };
    case 'date': {
      const a = parseDialogDate(s.value);
      const b = two ? parseDialogDate(s.value2) : 0;
      if (a === null || b === null) return null;
      return { kind: 'date', op: s.op as never, value: a, value2: b };
    }
    case 'value': {
      const a = parseDialogNumber(s.value);
      const b = two ? parseDialogNumber(s.value2) : 0;
      if (a === null || b === null || !dataOk) return null;
      return { kind: 'value', op: s.op as never, data: s.data, value: a, value2: b };
    }
    case 'top': {
      const n = parseDialogNumber(s.count);
      if (n === null || n <= 0 || !dataOk) return null;
      return { kind: 'top', data: s.data, bottom: s.bottom, count: n, by: s.by };
    }
  }
}

/** "updatePivot" with the field's axis, its filter replaced; null while the rule is not valid. */
export function ruleCommand(s: RuleState, info: PivotInfo, field: number): PivotCommand | null {
  const place = fieldPlace(info.table, field);
  const filter = ruleFilter(s, info);
  if (!filter || !place || place.area === 'filters') return null;
  const list = info.table[place.area].map((a, i) => (i === place.index ? { ...a, filter } : a));
  return { type: 'updatePivot', id: info.table.id, patch: { [place.area]: list } };
}
