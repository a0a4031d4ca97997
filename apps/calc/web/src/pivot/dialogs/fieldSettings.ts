// Field Settings as data: the subtotals, layout and item options of one row
// or column field, the table's "repeat item labels" option, and the
// "updatePivot" OK sends. A report filter field has none of these.

import { fieldPlace } from './common';
import { AGG_FUNCS, type AggFunc, type AxisField, type AxisLayout, type PivotCommand, type PivotInfo, type PivotPatch } from './types';

/** The custom subtotal functions, in their canonical order (distinct count has no subtotal). */
export const SUBTOTAL_FUNCS: readonly AggFunc[] = AGG_FUNCS.filter((f) => f !== 'distinctCount');

export interface FieldSettingsState {
  area: 'rows' | 'cols';
  index: number;
  subtotals: 'automatic' | 'none' | 'custom';
  custom: AggFunc[];
  layout: AxisLayout;
  repeatLabels: boolean;
  showAllItems: boolean;
}

/** The state of a row or column field; 'page' for a report filter; null for a field on no axis. */
export function fieldSettingsInitial(info: PivotInfo, field: number): FieldSettingsState | 'page' | null {
  const place = fieldPlace(info.table, field);
  if (!place) return null;
  if (place.area === 'filters') return 'page';
  const r = place.record;
  const sub = r.subtotals ?? { kind: 'automatic' };
  return {
    area: place.area,
    index: place.index,
    subtotals: sub.kind,
    custom: sub.kind === 'custom' ? SUBTOTAL_FUNCS.filter((f) => sub.functions.includes(f)) : [],
    layout: r.layout ?? 'compact',
    repeatLabels: info.table.options.repeatLabels === true,
    showAllItems: r.showAllItems === true,
  };
}

export function toggleCustom(s: FieldSettingsState, func: AggFunc, on: boolean): FieldSettingsState {
  const set = new Set(s.custom);
  if (on) set.add(func);
  else set.delete(func);
  return { ...s, custom: SUBTOTAL_FUNCS.filter((f) => set.has(f)) };
}

export const fieldSettingsOk = (s: FieldSettingsState) => s.subtotals !== 'custom' || s.custom.length > 0;

/** The axis record as OK writes it, its other members (sort, filter, hidden items…) kept. */
export function axisRecordOf(s: FieldSettingsState, stored: AxisField): AxisField {
  const out: AxisField = { ...stored };
  delete out.subtotals;
  delete out.layout;
  delete out.showAllItems;
  if (s.subtotals === 'none') out.subtotals = { kind: 'none' };
  else if (s.subtotals === 'custom') out.subtotals = { kind: 'custom', functions: [...s.custom] };
  if (s.layout !== 'compact') out.layout = s.layout;
  if (s.showAllItems) out.showAllItems = true;
  return out;
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);
const normal = (r: AxisField) => axisRecordOf(fieldSettingsNormal(r), r);
function fieldSettingsNormal(r: AxisField): FieldSettingsState {
  const sub = r.subtotals ?? { kind: 'automatic' };
  return {
    area: 'rows',
    index: 0,
    subtotals: sub.kind,
    custom: sub.kind === 'custom' ? SUBTOTAL_FUNCS.filter((f) => sub.functions.includes(f)) : [],
    layout: r.layout ?? 'compact',
    repeatLabels: false,
    showAllItems: r.showAllItems === true,
  };
}

/**
 * "updatePivot" with the field's axis (when its record changed) and the
 * options (when "repeat item labels" changed); null when nothing changed or
 * OK is disabled.
 */
export function fieldSettingsCommand(s: FieldSettingsState, info: PivotInfo): PivotCommand | null {
  if (!fieldSettingsOk(s)) return null;
  const list = info.table[s.area];
  const stored = list[s.index];
  if (!stored) return null;
  const patch: PivotPatch = {};
  const record = axisRecordOf(s, stored);
  // The stored record may spell defaults out ({kind:"automatic"}, "compact"):
  // compare both in the written form.
  if (!sameJson(record, normal(stored))) patch[s.area] = list.map((a, i) => (i === s.index ? record : a));
  if (s.repeatLabels !== (info.table.options.repeatLabels === true)) patch.options = { ...info.table.options, repeatLabels: s.repeatLabels };
  return Object.keys(patch).length ? { type: 'updatePivot', id: info.table.id, patch } : null;
}
