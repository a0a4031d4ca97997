// The fields pane's layout operations: a pivot's four areas as a working
// copy, adding, moving and removing entries, and the "updatePivot" patch
// that turns a changed layout into one command. All pure.

import type { AggFunc, AreaEntry, AreaId, AxisField, DataField, PageField, PivotFieldInfo, PivotLayout, PivotTableRecord } from './types';

/** The function names of default captions, as the document writes them ("Count" for countNums too). */
const CAPTION_NAMES: Record<AggFunc, string> = {
  sum: 'Sum',
  count: 'Count',
  average: 'Average',
  max: 'Max',
  min: 'Min',
  product: 'Product',
  countNums: 'Count',
  stdDev: 'StdDev',
  stdDevP: 'StdDevp',
  var: 'Var',
  varP: 'Varp',
  distinctCount: 'Distinct Count',
};

/** "{function} of {field}": the caption of a data field without a name of its own. */
export function defaultCaption(func: AggFunc | undefined, fieldName: string): string {
  return `${CAPTION_NAMES[func ?? 'sum'] ?? 'Sum'} of ${fieldName}`;
}

/** A data field's caption: its own name, else "Sum of Sales" after its function. */
export function dataCaption(d: DataField, fields: readonly PivotFieldInfo[]): string {
  return d.name || defaultCaption(d.func, fields[d.field]?.name ?? '');
}

const clone = <T>(v: T): T => JSON.parse(JSON.stringify(v)) as T;

/** The layout a pivot table has now. */
export function layoutOf(t: PivotTableRecord): PivotLayout {
  const o = t.options ?? {};
  return {
    filters: clone(t.filters ?? []),
    rows: clone(t.rows ?? []),
    cols: clone(t.cols ?? []),
    values: clone(t.values ?? []),
    valuesIn: o.valuesIn === 'rows' ? 'rows' : 'columns',
    ...(typeof o.valuesPosition === 'number' ? { valuesPosition: o.valuesPosition } : {}),
  };
}

/** The axis area the Σ Values entry lives in. */
const valuesArea = (l: PivotLayout): 'rows' | 'cols' => (l.valuesIn === 'rows' ? 'rows' : 'cols');

/** Whether the Σ Values entry is shown (two or more data fields). */
export const showsValues = (l: PivotLayout): boolean => l.values.length >= 2;

type AxisEntry = AxisField | 'values';

function axisEntries(l: PivotLayout, area: 'rows' | 'cols'): AxisEntry[] {
  const list: AxisEntry[] = [...l[area]];
  if (showsValues(l) && valuesArea(l) === area) {
    const at = Math.max(0, Math.min(list.length, l.valuesPosition ?? list.length));
    list.splice(at, 0, 'values');
  }
  return list;
}

/** Puts axis entry lists back into a layout; the Σ Values entry's place sets `valuesIn` and `valuesPosition`. */
function withAxes(l: PivotLayout, rows: AxisEntry[], cols: AxisEntry[]): PivotLayout {
  const out: PivotLayout = { ...l, rows: rows.filter((e): e is AxisField => e !== 'values'), cols: cols.filter((e): e is AxisField => e !== 'values') };
  const inRows = rows.indexOf('values');
  const inCols = cols.indexOf('values');
  if (inRows >= 0 || inCols >= 0) {
    const list = inRows >= 0 ? rows : cols;
    const at = inRows >= 0 ? inRows : inCols;
    out.valuesIn = inRows >= 0 ? 'rows' : 'columns';
    delete out.valuesPosition;
    if (at < list.length - 1) out.valuesPosition = at;
  }
  return out;
}

/** The entries of an area as the pane lists them. */
export function areaEntries(l: PivotLayout, area: AreaId): AreaEntry[] {
  if (area === 'filters') return l.filters.map((f) => ({ kind: 'field', field: f.field }));
  if (area === 'values') return l.values.map((d, index) => ({ kind: 'data', index, field: d.field }));
  return axisEntries(l, area).map((e) => (e === 'values' ? { kind: 'values' } : { kind: 'field', field: e.field }));
}

/** Whether a field is used in any area. */
export function fieldUsed(l: PivotLayout, field: number): boolean {
  return l.rows.some((f) => f.field === field) || l.cols.some((f) => f.field === field) || l.filters.some((f) => f.field === field) || l.values.some((d) => d.field === field);
}

const insertAt = <T>(list: T[], item: T, at: number | undefined): T[] => {
  const out = [...list];
  out.splice(at === undefined ? out.length : Math.max(0, Math.min(out.length, at)), 0, item);
  return out;
};

/** Adds field f to an area at a position among the area's entries (the end when none). */
export function addField(l: PivotLayout, field: number, area: AreaId, fields: readonly PivotFieldInfo[], at?: number): PivotLayout {
  if (area === 'values') {
    const kind = fields[field]?.kind;
    const d: DataField = kind === 'number' || kind === 'date' ? { field } : { field, func: 'count' };
    return { ...l, values: insertAt(l.values, d, at) };
  }
  const prevAxis = l.rows.find((f) => f.field === field) ?? l.cols.find((f) => f.field === field);
  const prevPage = l.filters.find((f) => f.field === field);
  let rows = axisEntries(l, 'rows');
  let cols = axisEntries(l, 'cols');
  const filters = l.filters.filter((f) => f.field !== field);
  // a field moving down its own area lands where the pointer showed
  const target = area === 'rows' ? rows : area === 'cols' ? cols : l.filters;
  const own = target.findIndex((e) => e !== 'values' && e.field === field);
  if (at !== undefined && own >= 0 && own < at) at -= 1;
  rows = rows.filter((e) => e === 'values' || e.field !== field);
  cols = cols.filter((e) => e === 'values' || e.field !== field);
  if (area === 'filters') {
    const page: PageField = prevPage ?? { field };
    return { ...withAxes(l, rows, cols), filters: insertAt(filters, page, at) };
  }
  const axis: AxisField = prevAxis ? { ...prevAxis, field } : { field };
  if (area === 'rows') rows = insertAt(rows, axis, at);
  else cols = insertAt(cols, axis, at);
  return { ...withAxes(l, rows, cols), filters };
}

/** Removes an entry: a data field alone, an axis or page field from all three field areas; the Σ Values entry stays. */
export function removeEntry(l: PivotLayout, e: AreaEntry): PivotLayout {
  if (e.kind === 'values') return l;
  if (e.kind === 'data') return { ...l, values: l.values.filter((_, i) => i !== e.index) };
  const rows = axisEntries(l, 'rows').filter((x) => x === 'values' || x.field !== e.field);
  const cols = axisEntries(l, 'cols').filter((x) => x === 'values' || x.field !== e.field);
  return { ...withAxes(l, rows, cols), filters: l.filters.filter((f) => f.field !== e.field) };
}

/** Moves the entry at `from` of area `fromArea` to index `to` of `toArea` (an index among that area's entries before the move). */
export function moveEntry(l: PivotLayout, fromArea: AreaId, from: number, toArea: AreaId, to: number, fields: readonly PivotFieldInfo[]): PivotLayout {
  const entry = areaEntries(l, fromArea)[from];
  if (!entry) return l;
  if (fromArea === toArea) {
    const dest = to > from ? to - 1 : to;
    if (dest === from) return l;
    if (fromArea === 'values') {
      const values = [...l.values];
      const [d] = values.splice(from, 1);
      return { ...l, values: insertAt(values, d, dest) };
    }
    if (fromArea === 'filters') {
      const filters = [...l.filters];
      const [f] = filters.splice(from, 1);
      return { ...l, filters: insertAt(filters, f, dest) };
    }
    const rows = axisEntries(l, 'rows');
    const cols = axisEntries(l, 'cols');
    const list = fromArea === 'rows' ? rows : cols;
    const [x] = list.splice(from, 1);
    list.splice(Math.max(0, Math.min(list.length, dest)), 0, x);
    return withAxes(l, rows, cols);
  }
  if (entry.kind === 'values') {
    if (toArea !== 'rows' && toArea !== 'cols') return l;
    const rows: AxisEntry[] = axisEntries(l, 'rows').filter((x) => x !== 'values');
    const cols: AxisEntry[] = axisEntries(l, 'cols').filter((x) => x !== 'values');
    const list = toArea === 'rows' ? rows : cols;
    list.splice(Math.max(0, Math.min(list.length, to)), 0, 'values');
    return withAxes(l, rows, cols);
  }
  if (entry.kind === 'data') return addField(removeEntry(l, entry), entry.field, toArea, fields, to);
  if (toArea === 'values') return addField(removeEntry(l, entry), entry.field, 'values', fields, to);
  return addField(l, entry.field, toArea, fields, to);
}

/** Checking an unused field adds it to Values (numbers) or Rows; unchecking removes it everywhere. */
export function toggleField(l: PivotLayout, field: number, fields: readonly PivotFieldInfo[]): PivotLayout {
  if (fieldUsed(l, field)) {
    const out = removeEntry(l, { kind: 'field', field });
    return { ...out, values: out.values.filter((d) => d.field !== field) };
  }
  return addField(l, field, fields[field]?.kind === 'number' ? 'values' : 'rows', fields);
}

export interface PivotPatch {
  name?: string;
  rows?: AxisField[];
  cols?: AxisField[];
  filters?: PageField[];
  values?: DataField[];
  options?: Record<string, unknown>;
  layout?: 'compact' | 'outline' | 'tabular';
}

/** The "updatePivot" patch from a table to a layout; null when nothing changed. */
export function layoutPatch(t: PivotTableRecord, l: PivotLayout): PivotPatch | null {
  const patch: PivotPatch = {};
  const same = (a: unknown, b: unknown) => JSON.stringify(a ?? []) === JSON.stringify(b ?? []);
  if (!same(t.rows, l.rows)) patch.rows = l.rows;
  if (!same(t.cols, l.cols)) patch.cols = l.cols;
  if (!same(t.filters, l.filters)) patch.filters = l.filters;
  if (!same(t.values, l.values)) patch.values = l.values;
  const o = t.options ?? {};
  const valuesIn = o.valuesIn === 'rows' ? 'rows' : 'columns';
  const position = typeof o.valuesPosition === 'number' ? o.valuesPosition : undefined;
  if (valuesIn !== l.valuesIn || position !== l.valuesPosition) {
    const options: Record<string, unknown> = { ...o, valuesIn: l.valuesIn };
    if (l.valuesPosition === undefined) delete options.valuesPosition;
    else options.valuesPosition = l.valuesPosition;
    patch.options = options;
  }
  return Object.keys(patch).length ? patch : null;
}
