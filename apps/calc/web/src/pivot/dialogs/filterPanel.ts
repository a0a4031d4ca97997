// The pivot filter panel as data: which fields a drop-down offers, the
// item list with its search and check marks (kept in flat arrays, so a
// field of a hundred thousand items stays cheap to search and toggle), the
// report-filter choice, and the commands of its menu entries and OK.

import { fieldPlace } from './common';
import type { AxisField, FilterRuleKind, PivotCommand, PivotInfo, PivotItem } from './types';

/** What a drop-down button stands for: one field, or every field of an axis ("Row Labels"). */
export type FilterTarget = { kind: 'field' | 'page'; field: number } | { kind: 'axis'; axis: 'rows' | 'cols' };

export function targetFields(info: PivotInfo, target: FilterTarget): number[] {
  return target.kind === 'axis' ? info.table[target.axis].map((a) => a.field) : [target.field];
}

export const isPageField = (info: PivotInfo, field: number) => fieldPlace(info.table, field)?.area === 'filters';

/** A date field that is not grouped offers Date Filters in place of Label Filters. */
export function labelRuleOf(info: PivotInfo, field: number): 'label' | 'date' {
  const f = info.fields.find((x) => x.index === field);
  return f?.kind === 'date' && !f.group ? 'date' : 'label';
}

function axisOf(info: PivotInfo, field: number): { area: 'rows' | 'cols'; index: number; record: AxisField } | null {
  const p = fieldPlace(info.table, field);
  return p && p.area !== 'filters' ? p : null;
}

/** The field's axis record changed by `edit`, sent as "updatePivot"; null for a field on no axis. */
export function axisUpdate(info: PivotInfo, field: number, edit: (r: AxisField) => AxisField): PivotCommand | null {
  const p = axisOf(info, field);
  if (!p) return null;
  const list = info.table[p.area].map((a, i) => (i === p.index ? edit({ ...a }) : a));
  return { type: 'updatePivot', id: info.table.id, patch: { [p.area]: list } };
}

export const sortCommand = (info: PivotInfo, field: number, descending: boolean) => axisUpdate(info, field, (r) => ({ ...r, sort: { kind: descending ? 'descending' : 'ascending' } }));

/** Whether "Clear Filter From" has anything to clear: hidden items or a rule. */
export function hasFilter(info: PivotInfo, field: number): boolean {
  const r = axisOf(info, field)?.record;
  return !!r && (!!r.filter || (r.hiddenItems?.length ?? 0) > 0);
}

export const clearAllCommand = (info: PivotInfo, field: number) =>
  axisUpdate(info, field, (r) => {
    delete r.filter;
    delete r.hiddenItems;
    return r;
  });

/** The rule kinds of a submenu: label (or date) filters, and value filters with Top 10. */
export const submenuKinds = (sub: 'label' | 'value'): FilterRuleKind[] => (sub === 'label' ? ['label', 'date'] : ['value', 'top']);

/** Whether the field's rule belongs to the submenu (its ✓ and its "Clear Filter"). */
export function submenuSet(info: PivotInfo, field: number, sub: 'label' | 'value'): boolean {
  const f = axisOf(info, field)?.record.filter;
  return !!f && submenuKinds(sub).includes(f.kind);
}

export const clearRuleCommand = (info: PivotInfo, field: number) =>
  axisUpdate(info, field, (r) => {
    delete r.filter;
    return r;
  });

// ---- The item list -----------------------------------------------------------

export interface ItemList {
  items: PivotItem[];
  /** Labels in lower case, for the search. */
  lower: string[];
  checked: Uint8Array;
}

export function itemList(items: PivotItem[]): ItemList {
  const checked = new Uint8Array(items.length);
  items.forEach((it, i) => (checked[i] = it.checked ? 1 : 0));
  return { items, lower: items.map((it) => it.label.toLowerCase()), checked };
}

/** Positions of the items whose label holds the search text, letter case aside; every item for no text. */
export function searchItems(list: ItemList, search: string): Int32Array {
  const n = list.items.length;
  const key = search.toLowerCase();
  if (key === '') return Int32Array.from({ length: n }, (_, i) => i);
  const out = new Int32Array(n);
  let k = 0;
  for (let i = 0; i < n; i++) if (list.lower[i].includes(key)) out[k++] = i;
  return out.slice(0, k);
}

export type TriState = 'on' | 'off' | 'mixed';

/** "(Select All)" over the items shown. */
export function selectAllState(list: ItemList, shown: Int32Array): TriState {
  let on = 0;
  for (const i of shown) on += list.checked[i];
  return on === 0 ? 'off' : on === shown.length ? 'on' : 'mixed';
}

/** A new list with the shown items (or the one item) checked or not; the others keep theirs. */
export function setChecks(list: ItemList, which: Iterable<number>, on: boolean): ItemList {
  const checked = list.checked.slice();
  for (const i of which) checked[i] = on ? 1 : 0;
  return { ...list, checked };
}

/**
 * OK of a row or column field: the field's hidden items are every item but
 * those checked and shown by the search (none: the member goes). Null, and
 * OK disabled, when no checked item is shown.
 */
export function hiddenItemsCommand(info: PivotInfo, field: number, list: ItemList, shown: Int32Array): PivotCommand | null {
  const keep = new Uint8Array(list.items.length);
  let any = false;
  for (const i of shown) if (list.checked[i]) (keep[i] = 1), (any = true);
  if (!any) return null;
  const hidden: number[] = [];
  list.items.forEach((it, i) => !keep[i] && hidden.push(it.index));
  hidden.sort((a, b) => a - b);
  return axisUpdate(info, field, (r) => {
    delete r.hiddenItems;
    return hidden.length ? { ...r, hiddenItems: hidden } : r;
  });
}

// ---- Report filter fields --------------------------------------------------------

export interface PageChoice {
  multiple: boolean;
  /** Single selection: an item index, or null for (All). */
  single: number | null;
}

export function pageInitial(info: PivotInfo, field: number): PageChoice {
  const sel = info.table.filters.find((p) => p.field === field)?.selected;
  const items = sel?.kind === 'items' ? sel.items : [];
  return { multiple: items.length > 1, single: items.length === 1 ? items[0] : null };
}

/** OK of a report filter: one item or (All), or the checked items (null when all are); null command when none is checked. */
export function pageCommand(info: PivotInfo, field: number, choice: PageChoice, list: ItemList): PivotCommand | null {
  const id = info.table.id;
  if (!choice.multiple) return { type: 'setPageFilter', id, field, selected: choice.single === null ? null : [choice.single] };
  const picked: number[] = [];
  list.items.forEach((it, i) => list.checked[i] && picked.push(it.index));
  if (picked.length === 0) return null;
  return { type: 'setPageFilter', id, field, selected: picked.length === list.items.length ? null : picked.sort((a, b) => a - b) };
}
