// The chart's references as texts: the range fields of Select Data Source,
// the series formula of the formula bar, the chart's data range and the
// switch of rows and columns. Pure functions over the chart records.

import type { Rect } from '../protocol/types';
import { absRefText, parseSheetRef, type SheetRef } from '../formula/sheetRefs';
import { clone, sameJson, type Chart, type ChartValue, type DataRef, type Series, type TextSource } from './model';

// ---- references with their sheet ----

export { parseSheetRef, type SheetRef } from '../formula/sheetRefs';

// ---- range fields ----

/** Splits at commas outside double quotes, parentheses and braces. */
export function splitArgs(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let quoted = false;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"') quoted = false;
    } else if (ch === '"') quoted = true;
    else if (ch === '(' || ch === '{') depth++;
    else if (ch === ')' || ch === '}') depth = Math.max(0, depth - 1);
    else if (ch === ',' && depth === 0) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out;
}

function literalItem(raw: string): ChartValue {
  const s = raw.trim();
  if (s === '') return null;
  if (s.length >= 2 && s.startsWith('"') && s.endsWith('"')) return s.slice(1, -1).replace(/""/g, '"');
  if (/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(s)) return Number(s);
  return s;
}

/** A series values (or categories) field: empty or "=" is nothing; a list in braces, or plain digits, signs, points, commas, blanks and quotes, a literal list; anything else a reference. */
export function parseValuesText(text: string): DataRef | null {
  const s = text.trim();
  if (s === '' || s === '=') return null;
  const body = s.startsWith('=') ? s.slice(1).trim() : s;
  if (body.startsWith('{') && body.endsWith('}')) return { type: 'literal', values: splitArgs(body.slice(1, -1)).map(literalItem) };
  if (!s.startsWith('=') && /^[0-9+\-., "]*$/.test(s)) return { type: 'literal', values: splitArgs(s).map(literalItem) };
  return { type: 'ref', formula: body };
}

/** A series name field: "=" and more is a reference, other non-empty text a literal, empty nothing. */
export function parseNameText(text: string): TextSource | null {
  const s = text.trim();
  if (s.startsWith('=') && s.length > 1) return { type: 'ref', formula: s.slice(1).trim() };
  return s === '' ? null : { type: 'literal', text };
}

function literalText(values: ChartValue[]): string {
  return `{${values.map((v) => (v === null ? '' : typeof v === 'string' ? `"${v.replace(/"/g, '""')}"` : String(v))).join(',')}}`;
}

/** A data reference written back into its field. */
export function valuesText(ref: DataRef | null | undefined): string {
  if (!ref) return '';
  return ref.type === 'ref' ? `=${ref.formula}` : `=${literalText(ref.values)}`;
}

export function nameText(name: TextSource | null | undefined): string {
  if (!name) return '';
  return name.type === 'ref' ? `=${name.formula}` : name.text;
}

// ---- the series formula ----

function formulaPart(ref: DataRef | undefined): string {
  if (!ref) return '';
  return ref.type === 'ref' ? ref.formula : literalText(ref.values);
}

/** "=SERIES(name, categories, values, order)" of the series at `index`. */
export function seriesFormula(chart: Chart, index: number): string {
  const s = chart.series[index];
  if (!s) return '';
  const name = !s.name ? '' : s.name.type === 'ref' ? s.name.formula : `"${s.name.text.replace(/"/g, '""')}"`;
  return `=SERIES(${name},${formulaPart(s.categories ?? chart.categories)},${formulaPart(s.values)},${index + 1})`;
}

function formulaRef(text: string): DataRef | null {
  const s = text.trim();
  if (s === '') return null;
  if (s.startsWith('{') && s.endsWith('}')) return { type: 'literal', values: splitArgs(s.slice(1, -1)).map(literalItem) };
  return { type: 'ref', formula: s };
}

/** The chart with the series at `index` changed by a typed series formula; null when the formula is not valid. */
export function applySeriesFormula(chart: Chart, index: number, text: string): Chart | null {
  if (!chart.series[index]) return null;
  let s = text.trim();
  if (s.startsWith('=')) s = s.slice(1).trim();
  const m = /^series\s*\(([\s\S]*)\)$/i.exec(s);
  if (!m) return null;
  const args = splitArgs(m[1]);
  if (args.length < 3 || args.length > 5) return null;
  const values = formulaRef(args[2]);
  if (!values) return null;
  const c = clone(chart);
  const series: Series = { ...c.series[index], values };
  const nameArg = args[0].trim();
  if (nameArg === '') delete series.name;
  else if (nameArg.length >= 2 && nameArg.startsWith('"') && nameArg.endsWith('"')) series.name = { type: 'literal', text: nameArg.slice(1, -1).replace(/""/g, '"') };
  else series.name = { type: 'ref', formula: nameArg };
  const cats = formulaRef(args[1]);
  if (!cats || sameJson(cats, c.categories)) delete series.categories;
  else series.categories = cats;
  c.series[index] = series;
  if (args.length >= 4) {
    const order = Number(args[3].trim());
    if (args[3].trim() !== '' && Number.isInteger(order)) {
      const to = Math.max(0, Math.min(c.series.length - 1, order - 1));
      const [moved] = c.series.splice(index, 1);
      c.series.splice(to, 0, moved);
    }
  }
  return c;
}

// ---- the chart's data range ----

function refsOf(chart: Chart): string[] {
  const out: string[] = [];
  const push = (r: DataRef | TextSource | undefined) => r && r.type === 'ref' && out.push(r.formula);
  push(chart.categories);
  for (const s of chart.series) {
    push(s.name);
    push(s.categories);
    push(s.values);
  }
  return out;
}

/** "=" and the absolute range covering every reference of the chart, when they all lie on one sheet; empty otherwise. */
export function chartDataRange(chart: Chart, activeSheet: string): string {
  const refs = refsOf(chart).map(parseSheetRef);
  if (refs.length === 0 || refs.some((r) => !r)) return '';
  const sheets = new Set(refs.map((r) => (r!.sheet ?? activeSheet).toLowerCase()));
  if (sheets.size !== 1) return '';
  const sheet = refs[0]!.sheet ?? activeSheet;
  const all = refs.map((r) => r!.rect);
  const box = { r0: Math.min(...all.map((r) => r.r0)), c0: Math.min(...all.map((r) => r.c0)), r1: Math.max(...all.map((r) => r.r1)), c1: Math.max(...all.map((r) => r.c1)) };
  return `=${absRefText(sheet, box)}`;
}

// ---- switching rows and columns ----

/** The series and categories with rows and columns switched; null when the chart's data cannot be switched. */
export function switchRowCol(chart: Chart): { series: Series[]; categories?: DataRef } | null {
  const n = chart.series.length;
  if (n === 0) return null;
  const refs = chart.series.map((s) => (s.values.type === 'ref' ? parseSheetRef(s.values.formula) : null));
  if (refs.some((r) => !r)) return null;
  const list = refs as SheetRef[];
  const sheetKey = (r: SheetRef) => (r.sheet ?? '').toLowerCase();
  if (new Set(list.map(sheetKey)).size !== 1) return null;
  const sheet = list[0].sheet;
  const first = list[0].rect;
  // a single series counts by its own shape
  const byCols = n === 1 ? first.c0 === first.c1 : list.every((r) => r.rect.c0 === r.rect.c1 && r.rect.r0 === first.r0 && r.rect.r1 === first.r1);
  const byRows = !byCols && (n === 1 ? first.r0 === first.r1 : list.every((r) => r.rect.r0 === r.rect.r1 && r.rect.c0 === first.c0 && r.rect.c1 === first.c1));
  if (!byCols && !byRows) return null;
  // the series' columns (rows) must follow each other
  for (let i = 1; i < n; i++) if ((byCols ? list[i].rect.c0 : list[i].rect.r0) !== (byCols ? first.c0 : first.r0) + i) return null;
  const write = (r: Rect) => absRefText(sheet, r);
  const lo = byCols ? first.r0 : first.c0;
  const hi = byCols ? first.r1 : first.c1;
  const along0 = byCols ? first.c0 : first.r0;
  const along1 = along0 + n - 1;
  const oldCats = chart.categories ?? chart.series[0].categories;
  const catRef = oldCats?.type === 'ref' ? parseSheetRef(oldCats.formula) : null;
  const catFits = !!catRef && (byCols ? catRef.rect.c0 === catRef.rect.c1 && catRef.rect.r0 === lo && catRef.rect.r1 === hi : catRef.rect.r0 === catRef.rect.r1 && catRef.rect.c0 === lo && catRef.rect.c1 === hi);
  const series: Series[] = [];
  for (let k = lo; k <= hi; k++) {
    const old = chart.series[Math.min(k - lo, n - 1)];
    const rect = byCols ? { r0: k, c0: along0, r1: k, c1: along1 } : { r0: along0, c0: k, r1: along1, c1: k };
    const s: Series = { values: { type: 'ref', formula: write(rect) } };
    if (old.kind) s.kind = clone(old.kind);
    if (old.axis) s.axis = old.axis;
    if (catFits) {
      const cr = catRef!.rect;
      const at = byCols ? { r0: k, c0: cr.c0, r1: k, c1: cr.c0 } : { r0: cr.r0, c0: k, r1: cr.r0, c1: k };
      s.name = { type: 'ref', formula: absRefText(catRef!.sheet, at) };
    }
    series.push(s);
  }
  // new categories: the old names, when they are single cells along one row (column) in the series' order
  const names = chart.series.map((s) => (s.name?.type === 'ref' ? parseSheetRef(s.name.formula) : null));
  let categories: DataRef | undefined;
  if (names.every((x) => x && x.rect.r0 === x.rect.r1 && x.rect.c0 === x.rect.c1)) {
    const ns = names as SheetRef[];
    const line = byCols ? ns[0].rect.r0 : ns[0].rect.c0;
    const start = byCols ? ns[0].rect.c0 : ns[0].rect.r0;
    const ordered = ns.every((x, i) => (byCols ? x.rect.r0 === line && x.rect.c0 === start + i : x.rect.c0 === line && x.rect.r0 === start + i) && sheetKey(x) === sheetKey(ns[0]));
    if (ordered) {
      const rect = byCols ? { r0: line, c0: start, r1: line, c1: start + n - 1 } : { r0: start, c0: line, r1: start + n - 1, c1: line };
      categories = { type: 'ref', formula: absRefText(ns[0].sheet, rect) };
    }
  }
  return categories ? { series, categories } : { series };
}
