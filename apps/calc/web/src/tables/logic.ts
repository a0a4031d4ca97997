// The pure rules of tables on the page: the look a table style gives each
// cell, structured references as the formula editor points, completes and
// highlights them, the range text of the table dialogs, the header guess,
// table rows and columns from a selection, and the patches that keep a
// table's look when it becomes a plain range.

import type { CellStyle, CellView, Color, CustomStyle, DxfInfo, ElementType, Rect, StyleElement, TableColumnInfo, TableInfo, TableLookOptions, TableStylesInfo, TotalsCell } from '../protocol/types';
import { applyTint, resolveColor, themeSlot, type Theme } from '../grid/colors';

export type { TableLookOptions, TotalsCell, TableColumnInfo, TableInfo, DxfInfo, ElementType, StyleElement, CustomStyle, TableStylesInfo };

/** The element types in the order their formats apply (later ones win). */
export const ELEMENT_TYPES: ElementType[] = ['wholeTable', 'firstColumnStripe', 'secondColumnStripe', 'firstRowStripe', 'secondRowStripe', 'lastColumn', 'firstColumn', 'headerRow', 'totalRow'];

/** What a table style draws in one cell: CSS colours, borders as colours. */
export interface CellLook {
  fill?: string;
  color?: string;
  bold?: boolean;
  top?: string;
  bottom?: string;
  left?: string;
  right?: string;
}

export const DEFAULT_STYLE = 'TableStyleMedium2';

export const TOTALS_FUNCTIONS = ['average', 'count', 'countNums', 'max', 'min', 'sum', 'stdDev', 'var'] as const;

// ---- table geometry ----

export function firstDataRow(t: TableInfo): number {
  return t.headerRow ? t.r0 + 1 : t.r0;
}

export function lastDataRow(t: TableInfo): number {
  return t.totalsRow ? t.r1 - 1 : t.r1;
}

export function lookOf(t: TableInfo): Required<TableLookOptions> {
  const l = t.look ?? {};
  return { firstColumn: !!l.firstColumn, lastColumn: !!l.lastColumn, bandedRows: l.bandedRows ?? true, bandedColumns: !!l.bandedColumns };
}

export function contains(t: Rect, row: number, col: number): boolean {
  return row >= t.r0 && row <= t.r1 && col >= t.c0 && col <= t.c1;
}

// ---- built-in styles ----

const FAMILY_SIZE: Record<string, number> = { Light: 21, Medium: 28, Dark: 11 };
const PIVOT_SIZE: Record<string, number> = { Light: 28, Medium: 28, Dark: 28 };

function styleNumber(name: string, prefix: string, sizes: Record<string, number>, clampTo: boolean): { family: string; n: number } | null {
  const m = new RegExp(`^${prefix}(Light|Medium|Dark)([1-9][0-9]*)$`).exec(name);
  if (!m) return null;
  const n = Number(m[2]);
  const top = sizes[m[1]];
  if (clampTo) return { family: m[1], n: Math.min(n, top) };
  return n <= top ? { family: m[1], n } : null;
}

/** A built-in table style name of its family's range ("TableStyleLight1" … "TableStyleLight21", …). */
export function isBuiltinTableStyle(name: string): boolean {
  return styleNumber(name, 'TableStyle', FAMILY_SIZE, false) !== null;
}

/** A name the workbook keeps for its built-in table and pivot styles. Only
 * each family's own range is taken: "TableStyleLight99" may name a custom style. */
export function isReservedStyleName(name: string): boolean {
  return isBuiltinTableStyle(name) || styleNumber(name, 'PivotStyle', PIVOT_SIZE, false) !== null;
}

export function builtinStyleNames(family: 'Light' | 'Medium' | 'Dark'): string[] {
  return Array.from({ length: FAMILY_SIZE[family] }, (_, i) => `TableStyle${family}${i + 1}`);
}

/** The base colours of the built-in styles by colour index: black, then the theme's accents 1 to 6. */
function baseColors(theme: Theme | undefined): string[] {
  return ['000000', ...[1, 2, 3, 4, 5, 6].map((i) => themeSlot(`accent${i}`, theme) ?? '000000')];
}

export interface BuiltinProps {
  headerFill?: string;
  headerText: string;
  band?: string;
  bodyFill?: string;
  bodyText: string;
  inner?: string;
  vertical?: string;
  totalsFill?: string;
  totalsLine: string;
  edgeFill?: string;
  line: string;
}

const BLACK = '#000000';
const WHITE = '#FFFFFF';

const propsCache = new Map<string, BuiltinProps | null>();

/** The colours of a built-in style by family and number (clamped into its range), its accents taken from the workbook's theme (the default theme without one). */
export function builtinProps(name: string, theme?: Theme): BuiltinProps | null {
  const accents = baseColors(theme);
  const key = `${name}|${accents.join('')}`;
  let p = propsCache.get(key);
  if (p === undefined) {
    p = computeProps(name, accents);
    if (propsCache.size > 256) propsCache.clear();
    propsCache.set(key, p);
  }
  return p;
}

function computeProps(name: string, accents: readonly string[]): BuiltinProps | null {
  const s = styleNumber(name, 'TableStyle', FAMILY_SIZE, true);
  if (!s) return null;
  const a = (s.n - 1) % 7;
  const group = Math.floor((s.n - 1) / 7);
  const tintOf = (index: number, t: number) => applyTint(index === 0 ? '808080' : accents[index], t);
  const tint = (t: number) => tintOf(a, t);
  const base = `#${accents[a].toUpperCase()}`;
  const p: BuiltinProps = { headerText: BLACK, line: base, band: tint(0.8), bodyText: BLACK, totalsLine: base };
  if (s.family === 'Light') {
    if (group === 0) p.headerText = a === 0 ? BLACK : tint(-0.25);
    else if (group === 1) Object.assign(p, { headerFill: base, headerText: WHITE, band: WHITE, inner: base });
    else Object.assign(p, { inner: tint(0.4), vertical: tint(0.4) });
  } else if (s.family === 'Medium') {
    if (group === 0) Object.assign(p, { headerFill: base, headerText: WHITE, inner: tint(0.4) });
    else if (group === 1) Object.assign(p, { headerFill: base, headerText: WHITE, band: tint(0.6), bodyFill: tint(0.8), inner: WHITE, vertical: WHITE, totalsFill: base, totalsLine: WHITE, line: WHITE });
    else if (group === 2) Object.assign(p, { headerFill: BLACK, headerText: WHITE, inner: tint(0.6), edgeFill: tint(0.6) });
    else Object.assign(p, { headerFill: tint(0.6), band: tint(0.6), bodyFill: tint(0.8), inner: tint(0.4), vertical: tint(0.4) });
  } else if (group === 0) {
    const dark = a === 0 ? '#404040' : tint(-0.5);
    Object.assign(p, { headerFill: BLACK, headerText: WHITE, band: dark, bodyFill: a === 0 ? '#737373' : tint(-0.25), bodyText: WHITE, totalsFill: dark, totalsLine: WHITE, edgeFill: dark, line: WHITE });
  } else {
    const u = [0, 1, 3, 5][s.n - 8] ?? 0;
    Object.assign(p, { headerFill: BLACK, headerText: WHITE, band: tintOf(u, 0.4), bodyFill: tintOf(u, 0.6), totalsFill: tintOf(u, 0.4), line: BLACK });
  }
  return p;
}

function builtinLook(p: BuiltinProps, t: TableInfo, row: number, col: number): CellLook {
  const look = lookOf(t);
  const out: CellLook = {};
  if (t.headerRow && row === t.r0) {
    if (p.headerFill) out.fill = p.headerFill;
    else out.top = p.line;
    out.color = p.headerText;
    out.bold = true;
    out.bottom = p.line;
    return out;
  }
  if (t.totalsRow && row === t.r1) {
    out.bold = true;
    out.top = p.totalsLine;
    out.bottom = p.line;
    if (p.totalsFill) out.fill = p.totalsFill;
    if (p.bodyText !== BLACK) out.color = p.bodyText;
    return out;
  }
  const d0 = firstDataRow(t);
  const d1 = lastDataRow(t);
  if (p.bodyFill) out.fill = p.bodyFill;
  if (p.bodyText !== BLACK) out.color = p.bodyText;
  if (look.bandedRows && (row - d0) % 2 === 0 && p.band) out.fill = p.band;
  if (look.bandedColumns && !look.bandedRows && (col - t.c0) % 2 === 0 && p.band) out.fill = p.band;
  if ((look.firstColumn && col === t.c0) || (look.lastColumn && col === t.c1)) {
    if (p.edgeFill) out.fill = p.edgeFill;
    out.bold = true;
  }
  if (p.inner && row < d1) out.bottom = p.inner;
  if (row === d1 && !t.totalsRow) out.bottom = p.line;
  if (row === d0 && !t.headerRow) out.top = p.line;
  if (p.vertical && col < t.c1) out.right = p.vertical;
  return out;
}

// ---- custom styles ----

function elementArea(t: TableInfo, e: StyleElement, stripes: Record<string, number>): ((row: number, col: number) => Rect | null) | null {
  const look = lookOf(t);
  const d0 = firstDataRow(t);
  const d1 = lastDataRow(t);
  const whole: Rect = { r0: t.r0, c0: t.c0, r1: t.r1, c1: t.c1 };
  switch (e.type) {
    case 'wholeTable':
      return () => whole;
    case 'headerRow':
      return t.headerRow ? (row) => (row === t.r0 ? { ...whole, r1: t.r0 } : null) : null;
    case 'totalRow':
      return t.totalsRow ? (row) => (row === t.r1 ? { ...whole, r0: t.r1 } : null) : null;
    case 'firstColumn':
      return look.firstColumn ? (_r, col) => (col === t.c0 ? { ...whole, c1: t.c0 } : null) : null;
    case 'lastColumn':
      return look.lastColumn ? (_r, col) => (col === t.c1 ? { ...whole, c0: t.c1 } : null) : null;
    case 'firstRowStripe':
    case 'secondRowStripe': {
      if (!look.bandedRows) return null;
      const a = stripes.firstRowStripe;
      const b = stripes.secondRowStripe;
      const first = e.type === 'firstRowStripe';
      return (row) => {
        if (row < d0 || row > d1) return null;
        const p = (row - d0) % (a + b);
        if (p < a !== first) return null;
        const start = row - (first ? p : p - a);
        return { r0: start, r1: Math.min(d1, start + (first ? a : b) - 1), c0: t.c0, c1: t.c1 };
      };
    }
    case 'firstColumnStripe':
    case 'secondColumnStripe': {
      if (!look.bandedColumns) return null;
      const a = stripes.firstColumnStripe;
      const b = stripes.secondColumnStripe;
      const first = e.type === 'firstColumnStripe';
      return (row, col) => {
        if (row < d0 || row > d1) return null;
        const p = (col - t.c0) % (a + b);
        if (p < a !== first) return null;
        const start = col - (first ? p : p - a);
        return { r0: d0, r1: d1, c0: start, c1: Math.min(t.c1, start + (first ? a : b) - 1) };
      };
    }
  }
}

function clampSize(n: number | undefined): number {
  return Math.max(1, Math.min(9, Math.floor(Number(n) || 1)));
}

function customLook(style: CustomStyle, t: TableInfo, row: number, col: number, theme: Theme | undefined): CellLook {
  const stripes: Record<string, number> = { firstRowStripe: 1, secondRowStripe: 1, firstColumnStripe: 1, secondColumnStripe: 1 };
  for (const e of style.elements) if (e.type in stripes) stripes[e.type] = clampSize(e.size);
  const out: CellLook = {};
  for (const type of ELEMENT_TYPES) {
    const e = style.elements.find((x) => x.type === type);
    if (!e) continue;
    const area = elementArea(t, e, stripes)?.(row, col);
    if (!area) continue;
    const d = e.dxf ?? {};
    if (d.fill) out.fill = resolveColor(d.fill, WHITE, theme);
    if (d.fontColor) out.color = resolveColor(d.fontColor, BLACK, theme);
    if (d.bold !== undefined) out.bold = d.bold;
    const b = d.borders ?? {};
    const side = (s: { style: string; color?: Color } | undefined) => (s && s.style && s.style !== 'none' ? resolveColor(s.color, BLACK, theme) : undefined);
    const top = row === area.r0 ? side(b.top) : undefined;
    const bottom = row === area.r1 ? side(b.bottom) : undefined;
    const left = col === area.c0 ? side(b.left) : undefined;
    const right = col === area.c1 ? side(b.right) : undefined;
    if (top) out.top = top;
    if (bottom) out.bottom = bottom;
    if (left) out.left = left;
    if (right) out.right = right;
  }
  return out;
}

export function findCustom(styles: TableStylesInfo | null | undefined, name: string): CustomStyle | undefined {
  const low = name.toLowerCase();
  return styles?.custom?.find((s) => s.name.toLowerCase() === low);
}

/** The look of one cell of a table: a custom style of that name first, then a built-in; any other name draws nothing. Theme colours take the workbook's `theme`. */
export function cellLook(t: TableInfo, styles: TableStylesInfo | null | undefined, row: number, col: number, theme?: Theme): CellLook | null {
  if (!t.style || !contains(t, row, col)) return null;
  const custom = findCustom(styles, t.style);
  if (custom) return customLook(custom, t, row, col, theme);
  const p = builtinProps(t.style, theme);
  return p && isBuiltinTableStyle(t.style) ? builtinLook(p, t, row, col) : null;
}

// ---- the gallery preview and the copy of a built-in style ----

export interface PreviewColors {
  header: string;
  headerText: string;
  band1: string;
  band2: string;
  line: string;
}

export function previewColors(name: string, styles: TableStylesInfo | null | undefined, theme?: Theme): PreviewColors {
  const custom = findCustom(styles, name);
  if (custom) {
    const el = (type: ElementType) => custom.elements.find((e) => e.type === type)?.dxf;
    const fill = (d: DxfInfo | undefined) => (d?.fill ? resolveColor(d.fill, WHITE, theme) : undefined);
    const whole = fill(el('wholeTable'));
    const bottom = (d: DxfInfo | undefined) => (d?.borders?.bottom ? resolveColor(d.borders.bottom.color, BLACK, theme) : undefined);
    return {
      header: fill(el('headerRow')) ?? whole ?? WHITE,
      headerText: el('headerRow')?.fontColor ? resolveColor(el('headerRow')!.fontColor, BLACK, theme) : BLACK,
      band1: fill(el('firstRowStripe')) ?? whole ?? WHITE,
      band2: fill(el('secondRowStripe')) ?? whole ?? WHITE,
      line: bottom(el('wholeTable')) ?? bottom(el('headerRow')) ?? '#BFBFBF',
    };
  }
  const p = builtinProps(name, theme) ?? builtinProps(DEFAULT_STYLE, theme)!;
  return { header: p.headerFill ?? WHITE, headerText: p.headerText, band1: p.band ?? WHITE, band2: p.bodyFill ?? WHITE, line: p.line };
}

const rgb = (css: string): Color => ({ kind: 'rgb', value: css.replace('#', '').toUpperCase() });

/** A built-in style as custom elements (the start of a duplicate), in the colours it is drawn with under `theme`. */
export function builtinAsElements(name: string, theme?: Theme): StyleElement[] {
  const p = builtinProps(name, theme);
  if (!p) return [];
  const thin = (c: string) => ({ style: 'thin', color: rgb(c) });
  const out: StyleElement[] = [];
  const whole: DxfInfo = { borders: { top: thin(p.line), bottom: thin(p.line) } };
  if (p.bodyFill) whole.fill = rgb(p.bodyFill);
  if (p.bodyText !== BLACK) whole.fontColor = rgb(p.bodyText);
  out.push({ type: 'wholeTable', dxf: whole });
  if (p.band) out.push({ type: 'firstColumnStripe', dxf: { fill: rgb(p.band) } }, { type: 'firstRowStripe', dxf: { fill: rgb(p.band) } });
  const edge: DxfInfo = { bold: true, ...(p.edgeFill ? { fill: rgb(p.edgeFill) } : {}) };
  out.push({ type: 'lastColumn', dxf: { ...edge } }, { type: 'firstColumn', dxf: { ...edge } });
  out.push({ type: 'headerRow', dxf: { bold: true, fontColor: rgb(p.headerText), ...(p.headerFill ? { fill: rgb(p.headerFill) } : {}), borders: { bottom: thin(p.line) } } });
  out.push({ type: 'totalRow', dxf: { bold: true, ...(p.totalsFill ? { fill: rgb(p.totalsFill) } : {}), borders: { top: { style: 'double', color: rgb(p.totalsLine) } } } });
  return out;
}

// ---- style names ----

/** Why a style name cannot be used: "" while empty (OK disabled, no message), the taken message, or null. */
export function styleNameProblem(name: string, custom: readonly CustomStyle[], own?: string): string | null {
  const n = name.trim();
  if (!n) return '';
  const low = n.toLowerCase();
  if (isReservedStyleName(n)) return 'calc.tableStyle.taken';
  if (own !== undefined && own.toLowerCase() === low) return null;
  return custom.some((s) => s.name.toLowerCase() === low) ? 'calc.tableStyle.taken' : null;
}

export function firstFreeStyleName(base: string, custom: readonly CustomStyle[]): string {
  const taken = new Set(custom.map((s) => s.name.toLowerCase()));
  for (let i = 1; ; i++) if (!taken.has(`${base} ${i}`.toLowerCase())) return `${base} ${i}`;
}

// ---- structured references ----

const PLAIN_COLUMN = /^[\p{L}_\\.?][\p{L}\p{N}_.\\?]*$/u;

/** Whether a column name must be put between an extra pair of brackets. */
export function needsBrackets(name: string): boolean {
  return name === '' || /^\p{N}/u.test(name) || !PLAIN_COLUMN.test(name);
}

export function escapeColumn(name: string): string {
  return name.replace(/['[\]#]/g, "'$&");
}

/** The reference inserted when pointing at a table data cell from a formula in the same row. */
export function pointRef(t: TableInfo, col: number, editCol: number): string {
  const name = t.columns[col - t.c0]?.name ?? '';
  const inner = needsBrackets(name) ? `[${escapeColumn(name)}]` : escapeColumn(name);
  const ref = `[@${inner}]`;
  return editCol >= t.c0 && editCol <= t.c1 ? ref : `${t.name}${ref}`;
}

export interface CompletionContext {
  table: string | null;
  thisRow: boolean;
  /** an inner bracket is already open */
  inner: boolean;
  prefix: string;
}

const CONTEXT = /([\p{L}_\\][\p{L}\p{N}_.\\?]*)?\[(\[)?(@(\[)?)?([^[\]"]*)$/u;

export function completionContext(text: string, caret: number): CompletionContext | null {
  if (!text.startsWith('=')) return null;
  const before = text.slice(0, caret);
  if ((before.match(/"/g)?.length ?? 0) % 2 !== 0) return null;
  const m = CONTEXT.exec(before);
  if (!m) return null;
  return { table: m[1] ?? null, thisRow: !!m[3], inner: !!m[2] || !!m[4], prefix: m[5] };
}

export const SPECIALS = ['#All', '#Data', '#Headers', '#Totals', '#This Row'];

export interface CompletionItem {
  label: string;
  table: string;
  insert: string;
  special: boolean;
}

export function completionItems(ctx: CompletionContext, t: TableInfo): CompletionItem[] {
  const p = ctx.prefix.toLowerCase();
  const out: CompletionItem[] = [];
  for (const c of t.columns) {
    if (!c.name.toLowerCase().startsWith(p)) continue;
    const wrap = ctx.thisRow && !ctx.inner && needsBrackets(c.name);
    out.push({ label: c.name, table: t.name, special: false, insert: wrap ? `[${escapeColumn(c.name)}]]` : `${escapeColumn(c.name)}]` });
  }
  if (!ctx.thisRow) for (const s of SPECIALS) if (s.toLowerCase().startsWith(p)) out.push({ label: s, table: t.name, special: true, insert: `${s}]` });
  return out;
}

function unescape(s: string): string {
  return s.replace(/'(.)/gsu, '$1');
}

/** Splits "[a],[b]:[c]" into its bracketed items with the separators between them; null when malformed. */
function bracketItems(s: string): { items: string[]; seps: string[] } | null {
  const items: string[] = [];
  const seps: string[] = [];
  let i = 0;
  while (i < s.length) {
    let sep = '';
    while (i < s.length && (s[i] === ',' || s[i] === ' ' || s[i] === ':')) sep += s[i++];
    if (i >= s.length) return null;
    if (items.length > 0) seps.push(sep.trim() === '' ? ' ' : sep.trim());
    else if (sep.trim() !== '') return null;
    if (s[i] !== '[') return null;
    let j = i + 1;
    let text = '';
    while (j < s.length && s[j] !== ']') {
      if (s[j] === "'" && j + 1 < s.length) {
        text += s[j + 1];
        j += 2;
      } else text += s[j++];
    }
    if (j >= s.length) return null;
    items.push(text);
    i = j + 1;
  }
  return { items, seps };
}

const normSpecial = (s: string) => s.trim().replace(/\s+/g, ' ').toLowerCase();

/** The cells a typed structured reference names, for highlighting; null when it names none. */
export function resolveRef(text: string, tables: readonly TableInfo[], edited: { row: number; col: number }): Rect | null {
  const open = text.indexOf('[');
  const name = open < 0 ? text : text.slice(0, open);
  const t = name
    ? tables.find((x) => x.name.toLowerCase() === name.toLowerCase())
    : tables.find((x) => contains(x, edited.row, edited.col));
  if (!t) return null;
  const d0 = firstDataRow(t);
  const d1 = lastDataRow(t);
  const all = { c0: t.c0, c1: t.c1 };
  if (open < 0) return { r0: d0, r1: d1, ...all };
  if (!text.endsWith(']')) return null;
  const body = text.slice(open + 1, -1);
  const colOf = (n: string): number | null => {
    const i = t.columns.findIndex((c) => c.name.toLowerCase() === n.toLowerCase());
    return i < 0 ? null : t.c0 + i;
  };
  let thisRow = false;
  const specials = new Set<string>();
  let cols: { c0: number; c1: number } | null = null;
  const addCols = (a: number, b: number) => {
    const lo = Math.min(a, b);
    const hi = Math.max(a, b);
    cols = cols ? { c0: Math.min(cols.c0, lo), c1: Math.max(cols.c1, hi) } : { c0: lo, c1: hi };
  };
  if (body === '') {
    // data rows, all columns
  } else if (body.startsWith('@')) {
    thisRow = true;
    const rest = body.slice(1);
    if (rest.startsWith('[')) {
      const parts = bracketItems(rest);
      if (!parts || parts.items.length > 2 || (parts.items.length === 2 && parts.seps[0] !== ':')) return null;
      const cs = parts.items.map(colOf);
      if (cs.some((c) => c === null)) return null;
      addCols(cs[0]!, cs.at(-1)!);
    } else if (rest !== '') {
      const c = colOf(unescape(rest));
      if (c === null) return null;
      addCols(c, c);
    }
  } else if (!body.startsWith('[')) {
    const item = unescape(body);
    if (item.startsWith('#')) {
      if (!SPECIALS.some((s) => normSpecial(s) === normSpecial(item))) return null;
      specials.add(normSpecial(item));
    } else {
      const c = colOf(item);
      if (c === null) return null;
      addCols(c, c);
    }
  } else {
    const parts = bracketItems(body);
    if (!parts) return null;
    for (let i = 0; i < parts.items.length; i++) {
      const item = parts.items[i];
      if (item.trim().startsWith('#')) {
        if (!SPECIALS.some((s) => normSpecial(s) === normSpecial(item))) return null;
        specials.add(normSpecial(item));
        continue;
      }
      const c = colOf(item);
      if (c === null) return null;
      if (parts.seps[i] === ':' && i + 1 < parts.items.length) {
        const d = colOf(parts.items[i + 1]);
        if (d === null) return null;
        addCols(c, d);
        i++;
      } else addCols(c, c);
    }
    if (specials.has('#this row')) thisRow = true;
  }
  const c = cols ?? all;
  if (thisRow) return edited.row >= d0 && edited.row <= d1 ? { r0: edited.row, r1: edited.row, ...c } : null;
  if (specials.has('#all')) return { r0: t.r0, r1: t.r1, ...c };
  const hasData = specials.has('#data') || (!specials.has('#headers') && !specials.has('#totals'));
  let r0: number;
  if (specials.has('#headers')) {
    if (!t.headerRow) return null;
    r0 = t.r0;
  } else if (hasData) r0 = d0;
  else r0 = t.r1;
  let r1: number;
  if (specials.has('#totals')) {
    if (!t.totalsRow) return null;
    r1 = t.r1;
  } else if (hasData) r1 = d1;
  else r1 = t.r0;
  return { r0, r1, ...c };
}

// ---- the dialogs' range text ----

const colName = (c: number): string => {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
};

/** "=$A$1:$D$5" (one cell: "=$A$1"). */
export function absRef(r: Rect): string {
  const cell = (row: number, col: number) => `$${colName(col)}$${row + 1}`;
  return r.r0 === r.r1 && r.c0 === r.c1 ? `=${cell(r.r0, r.c0)}` : `=${cell(r.r0, r.c0)}:${cell(r.r1, r.c1)}`;
}

const CELL = /^\$?([A-Za-z]{1,3})\$?([0-9]{1,7})$/;

function parseCell(s: string): { row: number; col: number } | null {
  const m = CELL.exec(s);
  if (!m) return null;
  let col = 0;
  for (const ch of m[1].toUpperCase()) col = col * 26 + (ch.charCodeAt(0) - 64);
  const row = Number(m[2]);
  if (col < 1 || col > 16384 || row < 1 || row > 1048576) return null;
  return { row: row - 1, col: col - 1 };
}

/** A reference typed in a table dialog: an optional "=", an optional sheet
 * name (plain or quoted with doubled quotes) and "!", then a cell or a cell
 * range with optional "$". The sheet name is not kept. */
export function parseRangeRef(text: string): Rect | null {
  let s = text.trim();
  if (s.startsWith('=')) s = s.slice(1).trim();
  if (s.startsWith("'")) {
    let i = 1;
    while (i < s.length) {
      if (s[i] === "'" && s[i + 1] === "'") i += 2;
      else if (s[i] === "'") break;
      else i++;
    }
    if (i >= s.length || s[i + 1] !== '!' || i === 1) return null;
    s = s.slice(i + 2);
  } else {
    const bang = s.indexOf('!');
    if (bang >= 0) {
      if (!/^[\p{L}_][\p{L}\p{N}_.]*$/u.test(s.slice(0, bang))) return null;
      s = s.slice(bang + 1);
    }
  }
  const parts = s.split(':');
  if (parts.length > 2) return null;
  const a = parseCell(parts[0]);
  const b = parts.length === 2 ? parseCell(parts[1]) : a;
  if (!a || !b) return null;
  return { r0: Math.min(a.row, b.row), c0: Math.min(a.col, b.col), r1: Math.max(a.row, b.row), c1: Math.max(a.col, b.col) };
}

// ---- header guess ----

/** The first row is a header when its cells are all text or empty with at
 * least one text, and the range has one row or some cell of the second row is not text. */
export function guessHeaders(cell: (row: number, col: number) => CellView | undefined, r: Rect): boolean {
  const isText = (row: number, col: number) => cell(row, col)?.kind === 'text';
  const isEmpty = (row: number, col: number) => {
    const v = cell(row, col);
    return !v || v.kind === 'empty' || (v.input === '' && v.display === '');
  };
  let someText = false;
  for (let c = r.c0; c <= r.c1; c++) {
    if (isText(r.r0, c)) someText = true;
    else if (!isEmpty(r.r0, c)) return false;
  }
  if (!someText) return false;
  if (r.r0 === r.r1) return true;
  for (let c = r.c0; c <= r.c1; c++) if (!isText(r.r0 + 1, c)) return true;
  return false;
}

// ---- table rows and columns from the selection ----

export function tableRowsAt(t: TableInfo, sel: Rect): { at: number; count: number } {
  const at = Math.max(sel.r0, firstDataRow(t));
  const last = Math.min(sel.r1, lastDataRow(t));
  return { at, count: Math.max(1, last - at + 1) };
}

export function tableColsAt(t: TableInfo, sel: Rect): { at: number; count: number } {
  const at = Math.max(sel.c0, t.c0);
  const last = Math.min(sel.c1, t.c1);
  return { at, count: Math.max(1, last - at + 1) };
}

// ---- Convert to Range ----

/** The direct format that stands for a cell look; an empty object for none. */
export function lookPatch(look: CellLook | null): CellStyle {
  const p: CellStyle = {};
  if (!look) return p;
  if (look.fill) p.fill = { kind: 'solid', color: rgb(look.fill) };
  const coloured = look.color && look.color.toUpperCase() !== BLACK;
  if (look.bold || coloured) p.font = { ...(look.bold ? { bold: true } : {}), ...(coloured ? { color: rgb(look.color!) } : {}) };
  const borders: NonNullable<CellStyle['borders']> = {};
  for (const side of ['top', 'bottom', 'left', 'right'] as const) if (look[side]) borders[side] = { style: 'thin', color: rgb(look[side]!) };
  if (Object.keys(borders).length) p.borders = borders;
  return p;
}

export interface RangeFormat extends Rect {
  patch: CellStyle;
}

/** The entries of convertToRange: equal patches side by side merged into row
 * runs, and rows with the same runs merged into bands, so that each cell
 * gets its own patch exactly once; cells without a look get no entry. */
export function convertPatches(t: TableInfo, lookAt: (row: number, col: number) => CellLook | null): RangeFormat[] {
  const out: RangeFormat[] = [];
  let open: { key: string; entries: RangeFormat[] } | null = null;
  for (let r = t.r0; r <= t.r1; r++) {
    const runs: RangeFormat[] = [];
    const keys: string[] = [];
    let prev = '';
    for (let c = t.c0; c <= t.c1; c++) {
      const patch = lookPatch(lookAt(r, c));
      const key = JSON.stringify(patch);
      if (key === '{}') {
        prev = '';
        continue;
      }
      const last = runs.at(-1);
      if (last && key === prev && last.c1 === c - 1) last.c1 = c;
      else {
        runs.push({ r0: r, c0: c, r1: r, c1: c, patch });
        keys.push(key);
      }
      prev = key;
    }
    const rowKey = runs.map((x, i) => `${x.c0}-${x.c1}:${keys[i]}`).join('|');
    if (open && open.key === rowKey) for (const e of open.entries) e.r1 = r;
    else {
      open = { key: rowKey, entries: runs };
      out.push(...runs);
    }
  }
  return out;
}

// ---- highlighting ----

export interface StructuredSpan {
  start: number;
  end: number;
  range: Rect;
}

const NAME_CHAR = /[\p{L}\p{N}_.\\?]/u;

/** The structured references of a formula (and plain table names) with the
 * cells each names, outside string literals; spans that name no cells are left out. */
export function structuredSpans(text: string, tables: readonly TableInfo[], edited: { row: number; col: number }): StructuredSpan[] {
  const out: StructuredSpan[] = [];
  if (!text.startsWith('=')) return out;
  let i = 1;
  while (i < text.length) {
    const ch = text[i];
    if (ch === '"') {
      const close = text.indexOf('"', i + 1);
      i = close < 0 ? text.length : close + 1;
      continue;
    }
    const startsName = /[\p{L}_\\]/u.test(ch) && !(i > 0 && NAME_CHAR.test(text[i - 1]));
    if (!startsName && ch !== '[') {
      i++;
      continue;
    }
    const start = i;
    let j = i;
    if (startsName) while (j < text.length && NAME_CHAR.test(text[j])) j++;
    const name = text.slice(start, j);
    if (text[j] !== '[') {
      // a plain table name (not a function call)
      if (name && text[j] !== '(' && tables.some((t) => t.name.toLowerCase() === name.toLowerCase())) {
        const range = resolveRef(name, tables, edited);
        if (range) out.push({ start, end: j, range });
      }
      i = Math.max(j, i + 1);
      continue;
    }
    // the bracket part, nested one level, with ' escaping the next character
    let depth = 0;
    let k = j;
    for (; k < text.length; k++) {
      const c = text[k];
      if (c === "'") {
        k++;
        continue;
      }
      if (c === '[') depth++;
      else if (c === ']' && --depth === 0) break;
    }
    if (k >= text.length) break;
    const range = resolveRef(text.slice(start, k + 1), tables, edited);
    if (range) out.push({ start, end: k + 1, range });
    i = k + 1;
  }
  return out;
}

// ---- the workbook's style list after the gallery and the style dialog ----

/** The list after the style dialog's OK: the style replaces the one it was
 * opened on (modify) or is appended; a renamed default follows the rename;
 * with the default box on the style becomes the default, with it off a
 * default naming it is dropped. */
export function savedStyles(
  styles: TableStylesInfo,
  style: CustomStyle,
  modified: string | undefined,
  asDefault: boolean,
): { styles: TableStylesInfo; renamed: { from: string; to: string }[] } {
  const custom = styles.custom ?? [];
  const oldLow = modified?.toLowerCase();
  const replaced = oldLow !== undefined && custom.some((s) => s.name.toLowerCase() === oldLow);
  const list = replaced ? custom.map((s) => (s.name.toLowerCase() === oldLow ? style : s)) : [...custom, style];
  const renamed = modified !== undefined && modified !== style.name ? [{ from: modified, to: style.name }] : [];
  let def = styles.defaultStyle;
  if (def && oldLow !== undefined && def.toLowerCase() === oldLow) def = style.name;
  if (asDefault) def = style.name;
  else if (def && def.toLowerCase() === style.name.toLowerCase()) def = undefined;
  return { styles: { custom: list, ...(def ? { defaultStyle: def } : {}) }, renamed };
}

/** The list without a custom style (by name, without case); a default naming it is dropped. */
export function withoutStyle(styles: TableStylesInfo, name: string): TableStylesInfo {
  const low = name.toLowerCase();
  const def = styles.defaultStyle && styles.defaultStyle.toLowerCase() !== low ? styles.defaultStyle : undefined;
  return { custom: (styles.custom ?? []).filter((s) => s.name.toLowerCase() !== low), ...(def ? { defaultStyle: def } : {}) };
}

/** The list with a new default; the built-in default is left unnamed. */
export function withDefault(styles: TableStylesInfo, name: string): TableStylesInfo {
  return { custom: styles.custom ?? [], ...(name !== DEFAULT_STYLE ? { defaultStyle: name } : {}) };
}
