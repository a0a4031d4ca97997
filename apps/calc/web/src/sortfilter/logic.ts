// Sorting and filtering on the page, the pure part: whether a region is
// empty (the document finds the region), the header guess, the choice of what a sort covers, the
// filter a panel builds from its checked entries (with the date tree), the
// initial state of the Custom AutoFilter, the Top 10 range check, duplicate
// sort levels, the record count and the filter buttons' boxes.

import type { CellView, Rect } from '../protocol/types';
import { filterButtonBox } from '../grid/paint';

export interface AutoFilterInfo extends Rect {
  columns?: { col: number; filter: Filter }[];
}

export interface SortStateInfo extends Rect {
  keys: { col: number; ascending?: boolean; [key: string]: unknown }[];
  columnSort?: boolean;
  [key: string]: unknown;
}

export type Filter =
  | { kind: 'values'; values: string[] }
  | { kind: 'dateGroups'; groups: DateGroup[]; values?: string[] }
  | { kind: 'custom'; criteria: Criterion[]; and: boolean }
  | { kind: 'top10'; top: boolean; percent: boolean; value: number }
  | { kind: 'dynamic'; filter: string }
  | { kind: 'color'; color?: unknown; font?: boolean }
  | { kind: 'icon'; set: string; icon: number };

export interface DateGroup {
  year: number;
  month?: number;
  day?: number;
}

export interface Criterion {
  op: string;
  value: string;
}

/** One entry of a column's value list. */
export interface FilterEntry {
  display: string;
  count: number;
  date?: [number, number, number];
}

export const MAX_LIST = 10000;
export const MAX_LEVELS = 64;
export const MAX_LEVEL_LINES = 1000;
export const MAX_SUGGESTIONS = 1000;

// ---- the current region ----------------------------------------------------------

export type CellAt = (row: number, col: number) => CellView | undefined;

function filled(cell: CellAt, row: number, col: number): boolean {
  const v = cell(row, col);
  return !!v && (!!v.input || !!v.spilled || (v.display ?? '') !== '');
}

/** Whether a region is one empty cell: nothing to sort or filter. */
export function regionIsEmpty(cell: CellAt, region: Rect): boolean {
  return region.r0 === region.r1 && region.c0 === region.c1 && !filled(cell, region.r0, region.c0);
}

// ---- the header guess --------------------------------------------------------------

function isText(v: CellView | undefined): boolean {
  return !!v && v.kind === 'text' && (v.display ?? '') !== '';
}
function isBlank(v: CellView | undefined): boolean {
  return !v || ((v.input ?? '') === '' && !v.spilled && (v.display ?? '') === '');
}

/** The first row is a header when it holds only texts and blanks (one text at
 * least) and either the second row holds something that is not text or the
 * key column's cells differ in style. */
export function guessHeader(cell: CellAt, styleOf: (row: number, col: number) => number, range: Rect, keyCol: number): boolean {
  if (range.r1 === range.r0) return false;
  let text = false;
  for (let c = range.c0; c <= range.c1; c++) {
    const v = cell(range.r0, c);
    if (isText(v)) text = true;
    else if (!isBlank(v)) return false;
  }
  if (!text) return false;
  for (let c = range.c0; c <= range.c1; c++) if (!isText(cell(range.r0 + 1, c))) return true;
  return styleOf(range.r0, keyCol) !== styleOf(range.r0 + 1, keyCol);
}

// ---- what a sort covers ----------------------------------------------------------------

export type SortPlan =
  | { kind: 'empty' }
  | { kind: 'byColumn'; target: Rect }
  | { kind: 'warning'; selection: Rect; expandTo: Rect }
  | { kind: 'range'; range: Rect };

export function bounding(a: Rect, b: Rect): Rect {
  return { r0: Math.min(a.r0, b.r0), c0: Math.min(a.c0, b.c0), r1: Math.max(a.r1, b.r1), c1: Math.max(a.c1, b.c1) };
}

/** Sort A to Z / Z to A: a single cell lets the document choose (its
 * AutoFilter or region); several rows with data beside them ask first.
 * `region` is the active cell's current region as the document found it. */
export function planSort(cell: CellAt, used: Rect, active: { row: number; col: number }, autoFilter: Rect | null | undefined, region: Rect): SortPlan {
  const single = used.r0 === used.r1 && used.c0 === used.c1;
  if (single) {
    const inFilter = autoFilter && active.row >= autoFilter.r0 && active.row <= autoFilter.r1 && active.col >= autoFilter.c0 && active.col <= autoFilter.c1;
    if (!inFilter && regionIsEmpty(cell, region)) return { kind: 'empty' };
    return { kind: 'byColumn', target: inFilter ? { r0: autoFilter!.r0, c0: autoFilter!.c0, r1: autoFilter!.r1, c1: autoFilter!.c1 } : region };
  }
  if (used.r1 > used.r0 && (region.c0 < used.c0 || region.c1 > used.c1)) return { kind: 'warning', selection: used, expandTo: bounding(used, region) };
  return { kind: 'range', range: used };
}

export function clamp(v: number, lo: number, hi: number): number {
  return Math.max(lo, Math.min(hi, v));
}

// ---- the Sort dialog --------------------------------------------------------------------

export type SortAs = 'auto' | 'numbers' | 'text' | 'cellColor' | 'fontColor' | 'icon';

export interface SortLevel {
  col: number;
  ascending: boolean;
  kind: SortAs;
  color?: unknown;
  icon?: { set: string; icon: number };
  customList?: string[];
}

/** The levels sorting by value that share a column with an earlier or later
 * value level; colour and icon levels never count. */
export function duplicateLevels(levels: SortLevel[]): Set<number> {
  const byCol = new Map<number, number[]>();
  levels.forEach((l, i) => {
    if (l.kind === 'cellColor' || l.kind === 'fontColor' || l.kind === 'icon') return;
    byCol.set(l.col, [...(byCol.get(l.col) ?? []), i]);
  });
  const out = new Set<number>();
  for (const list of byCol.values()) if (list.length > 1) for (const i of list) out.add(i);
  return out;
}

/** The keys of a sortRange from the dialog's levels. */
export function levelKeys(levels: SortLevel[]): Record<string, unknown>[] {
  return levels.map((l) => {
    const key: Record<string, unknown> = { col: l.col, ascending: l.ascending };
    if (l.kind === 'numbers' || l.kind === 'text') key.kind = l.kind;
    if (l.kind === 'cellColor' || l.kind === 'fontColor') key.sortOn = l.color === undefined || l.color === null ? { type: l.kind } : { type: l.kind, color: l.color };
    else if (l.kind === 'icon') key.sortOn = { type: 'icon', set: l.icon?.set ?? '3TrafficLights1', icon: l.icon?.icon ?? 0 };
    else if (l.customList && l.customList.length > 0) key.customList = [...l.customList];
    return key;
  });
}

/** The first column (row, left to right) of the range no level uses yet. */
export function nextFreeLine(levels: SortLevel[], first: number, last: number): number | null {
  const used = new Set(levels.map((l) => l.col));
  for (let c = first; c <= Math.min(last, first + MAX_LEVEL_LINES - 1); c++) if (!used.has(c)) return c;
  return null;
}

export const BUILTIN_LISTS: string[][] = [
  ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'],
  ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'],
  ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'],
  ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'],
];

/** A new custom list's entries: split at commas and line breaks, trimmed, empties dropped. */
export function splitListEntries(text: string): string[] {
  return text
    .split(/[,\r\n]+/)
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

// ---- the values list of the filter panel ------------------------------------------------

/** Entries matching a search: a case-insensitive part of the shown text;
 * blanks never match a non-empty search. */
export function matchesSearch(e: FilterEntry, search: string): boolean {
  if (search === '') return true;
  if (e.display === '') return false;
  return e.display.toLowerCase().includes(search.toLowerCase());
}

/** Which entries start checked for the column's filter. */
export function initialChecks(entries: FilterEntry[], filter: Filter | null | undefined): boolean[] {
  if (filter?.kind === 'values') {
    const keep = new Set(filter.values.map((v) => v.toLowerCase()));
    return entries.map((e) => keep.has(e.display.toLowerCase()));
  }
  if (filter?.kind === 'dateGroups') {
    const values = new Set((filter.values ?? []).map((v) => v.toLowerCase()));
    return entries.map((e) => {
      if (!e.date) return values.has(e.display.toLowerCase());
      const [y, m, d] = e.date;
      return filter.groups.some((g) => g.year === y && (g.month === undefined || (g.month === m && (g.day === undefined || g.day === d))));
    });
  }
  return entries.map(() => true);
}

export interface DateNode {
  key: string;
  label: string;
  level: 0 | 1 | 2;
  year: number;
  month?: number;
  day?: number;
  /** Indexes of the entries under this node. */
  entries: number[];
  children: DateNode[];
}

/** The date entries as a tree of years, months and days, in entry order. */
export function dateTree(entries: FilterEntry[], monthName: (m: number) => string): DateNode[] {
  const years: DateNode[] = [];
  entries.forEach((e, i) => {
    if (!e.date) return;
    const [y, m, d] = e.date;
    let yn = years.find((n) => n.year === y);
    if (!yn) years.push((yn = { key: `${y}`, label: `${y}`, level: 0, year: y, entries: [], children: [] }));
    let mn = yn.children.find((n) => n.month === m);
    if (!mn) yn.children.push((mn = { key: `${y}-${m}`, label: monthName(m), level: 1, year: y, month: m, entries: [], children: [] }));
    let dn = mn.children.find((n) => n.day === d);
    if (!dn) mn.children.push((dn = { key: `${y}-${m}-${d}`, label: `${d}`, level: 2, year: y, month: m, day: d, entries: [], children: [] }));
    for (const n of [yn, mn, dn]) n.entries.push(i);
  });
  return years;
}

/** A node's checkbox: all, none or some of its entries checked. */
export function nodeState(node: { entries: number[] }, checked: boolean[]): 'all' | 'none' | 'some' {
  const n = node.entries.filter((i) => checked[i]).length;
  return n === 0 ? 'none' : n === node.entries.length ? 'all' : 'some';
}

/** The filter OK sets from the checked entries; null clears the column's
 * filter; undefined means OK is disabled (nothing checked). */
export function filterFromChecks(entries: FilterEntry[], checked: boolean[], search: string, tree: boolean): Filter | null | undefined {
  if (tree) {
    if (checked.every(Boolean)) return null;
    if (!checked.some(Boolean)) return undefined;
    const groups: DateGroup[] = [];
    for (const y of dateTree(entries, String)) {
      if (nodeState(y, checked) === 'all') {
        groups.push({ year: y.year });
        continue;
      }
      for (const m of y.children) {
        if (nodeState(m, checked) === 'all') groups.push({ year: y.year, month: m.month });
        else for (const d of m.children) if (nodeState(d, checked) === 'all') groups.push({ year: y.year, month: m.month, day: d.day });
      }
    }
    const values = entries.filter((e, i) => !e.date && checked[i]).map((e) => e.display);
    return values.length > 0 ? { kind: 'dateGroups', groups, values } : { kind: 'dateGroups', groups };
  }
  const kept = entries.filter((e, i) => checked[i] && matchesSearch(e, search));
  if (kept.length === 0) return undefined;
  if (kept.length === entries.length) return null;
  return { kind: 'values', values: kept.map((e) => e.display) };
}

// ---- Custom AutoFilter and Top 10 --------------------------------------------------------

export const CUSTOM_OPS = ['eq', 'ne', 'gt', 'ge', 'lt', 'le', 'beginsWith', 'endsWith', 'contains', 'notContains'] as const;

export interface CustomState {
  op1: string;
  value1: string;
  and: boolean;
  /** '' for "(none)". */
  op2: string;
  value2: string;
}

/** The dialog's first state: the column's own custom filter, else the preset. */
export function customInitial(filter: Filter | null | undefined, preset: string): CustomState {
  if (filter?.kind === 'custom' && filter.criteria.length > 0) {
    const [a, b] = filter.criteria;
    return { op1: a.op, value1: a.value, and: filter.and, op2: b?.op ?? '', value2: b?.value ?? '' };
  }
  if (preset === 'between') return { op1: 'ge', value1: '', and: true, op2: 'le', value2: '' };
  return { op1: preset === 'custom' ? 'eq' : preset, value1: '', and: true, op2: '', value2: '' };
}

export function customFilter(s: CustomState): Filter {
  const criteria: Criterion[] = [{ op: s.op1, value: s.value1.trim() }];
  if (s.op2) criteria.push({ op: s.op2, value: s.value2.trim() });
  return { kind: 'custom', criteria, and: criteria.length === 1 ? true : s.and };
}

/** A whole number from 1 to 500 items or 1 to 100 percent, else null. */
export function top10Value(text: string, percent: boolean): number | null {
  const t = text.trim();
  if (!/^\d+$/.test(t)) return null;
  const v = Number(t);
  return v >= 1 && v <= (percent ? 100 : 500) ? v : null;
}

// ---- the record count and the filter buttons -------------------------------------------------

/** "{shown} of {total} records found" while some column is filtered; `filteredRows` is the document's count of the data rows its filters hide. */
export function recordsFound(af: AutoFilterInfo | null | undefined, filteredRows: number): { shown: number; total: number } | null {
  if (!af || !(af.columns ?? []).length) return null;
  const total = af.r1 - af.r0;
  return { shown: total - Math.min(total, Math.max(0, filteredRows)), total };
}

/** The button's square in a header cell (drawn by the grid painter). */
export const buttonBox = filterButtonBox;

export { nearButton } from '../grid/paint';

/** The arrow a column's button shows: the first key of the sheet's sort state
 * when it covers the filter's columns and last row. */
export function sortArrow(af: Rect, state: SortStateInfo | null | undefined, col: number): 'asc' | 'desc' | null {
  if (!state || state.columnSort || state.keys.length === 0) return null;
  if (state.c0 !== af.c0 || state.c1 !== af.c1 || state.r1 !== af.r1) return null;
  const k = state.keys[0];
  if (k.col !== col) return null;
  return k.ascending === false ? 'desc' : 'asc';
}

/** More numbers than texts below the header: Number Filters. */
export function numberColumn(kinds: Iterable<CellView['kind']>): boolean {
  let n = 0;
  let t = 0;
  for (const k of kinds) {
    if (k === 'number') n++;
    else if (k === 'text') t++;
  }
  return n > t;
}
