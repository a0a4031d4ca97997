// Style records the formatting controls read and write: the toolbar's view of
// the active cell's style, the Format Cells state and the patch and border
// edits that turn an edited state into commands, the Borders menu, and the
// colours of the pickers. Pure: no store, no DOM.

import { resolveColor, type Theme } from '../grid/colors';
import type { CellStyle, Color } from '../protocol/types';
import { buildCode, readCode, type NumberState } from './codes';

export type Font = NonNullable<CellStyle['font']>;
export type Alignment = NonNullable<CellStyle['alignment']>;
export type Fill = NonNullable<CellStyle['fill']>;
export type BorderSide = { style: string; color?: Color };
export type Edge = 'top' | 'bottom' | 'left' | 'right' | 'insideHorizontal' | 'insideVertical' | 'diagonalUp' | 'diagonalDown';
export type EdgeEdit = { kind: 'line'; side: BorderSide } | { kind: 'none' };
export type BorderEdits = Partial<Record<Edge, EdgeEdit>>;

export const EDGES: Edge[] = ['top', 'bottom', 'left', 'right', 'insideHorizontal', 'insideVertical', 'diagonalUp', 'diagonalDown'];
export const LINE_STYLES = ['hair', 'dotted', 'dashed', 'thin', 'medium', 'thick', 'double'];
export const FONT_FAMILIES = ['Arial', 'Calibri', 'Cambria', 'Courier New', 'Georgia', 'Helvetica', 'Times New Roman', 'Verdana'];
export const FONT_SIZES = [8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72];
export const PATTERNS = [
  'darkGray', 'mediumGray', 'lightGray', 'gray125', 'gray0625', 'darkHorizontal', 'darkVertical', 'darkDown', 'darkUp', 'darkGrid', 'darkTrellis',
  'lightHorizontal', 'lightVertical', 'lightDown', 'lightUp', 'lightGrid', 'lightTrellis',
];
export const THEME_SLOTS = ['light1', 'dark1', 'light2', 'dark2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6'];
export const THEME_TINTS = [0, 0.8, 0.6, 0.4, -0.25, -0.5];
export const STANDARD_COLORS = ['C00000', 'FF0000', 'FFC000', 'FFFF00', '92D050', '00B050', '00B0F0', '0070C0', '002060', '7030A0'];

export const AUTO: Color = { kind: 'auto' };
const thin: BorderSide = { style: 'thin', color: AUTO };

/** A swatch's colour as "RRGGBB": RGB as it is, a theme slot in the workbook's `theme` (the default theme without one) with its tint in HSL; automatic and unknown slots black. */
export function swatchHex(c: Color, theme?: Theme): string {
  if (c.kind === 'rgb') return c.value.toUpperCase();
  return resolveColor(c, '#000000', theme).slice(1);
}

/** The hex field's value as a colour: six hex digits after an optional "#", upper-cased; else null. */
export function hexEntry(text: string): Color | null {
  const t = text.trim().replace(/^#/, '');
  return /^[0-9a-fA-F]{6}$/.test(t) ? { kind: 'rgb', value: t.toUpperCase() } : null;
}

export function sameColor(a: Color | null | undefined, b: Color | null | undefined): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

/** The toolbar's view: a pattern fill dropped, the font defaulting to Calibri 11. */
export function toolbarValue(style: CellStyle): CellStyle {
  const out: CellStyle = { ...style, font: { font: { kind: 'named', value: 'Calibri' }, size: 1100, ...(style.font ?? {}) } };
  if (out.fill?.kind === 'pattern') delete out.fill;
  return out;
}

export function familyOf(font: Font | undefined): string {
  const f = font?.font;
  if (!f) return 'Calibri';
  if (f.kind === 'named') return f.value;
  return /major/i.test(f.value) ? 'Cambria' : 'Calibri';
}

/** The family list with the current family first when it is not listed. */
export function familyChoices(current: string): string[] {
  return FONT_FAMILIES.includes(current) ? FONT_FAMILIES : [current, ...FONT_FAMILIES];
}

/** The size list with the current size in order when missing. */
export function sizeChoices(current: number): number[] {
  return FONT_SIZES.includes(current) ? FONT_SIZES : [...FONT_SIZES, current].sort((a, b) => a - b);
}

/** A typed size field entry: the patch, or null when it is discarded or unchanged. */
export function sizeEntry(text: string, currentPoints: number): CellStyle | null {
  const t = text.trim();
  if (t === '') return null;
  const v = Number(t.replace(',', '.'));
  if (!Number.isFinite(v) || v < 1 || v > 409) return null;
  const size = Math.round(v * 100);
  if (size === Math.round(currentPoints * 100)) return null;
  return { font: { size } };
}

export type ToggleFont = 'bold' | 'italic' | 'underline' | 'strike';

/** The patch that flips one emphasis of the active cell's style. */
export function togglePatch(style: CellStyle, which: ToggleFont): CellStyle {
  const f = style.font ?? {};
  if (which === 'underline') {
    const under = (f.underline ?? 'none') !== 'none' || !!style.underlineAccounting;
    return { font: { underline: under ? 'none' : 'single' }, underlineAccounting: false };
  }
  return { font: { [which]: !f[which] } };
}

/** A plain underline replaces an accounting one. */
export function normalisePatch(patch: CellStyle): CellStyle {
  if (patch.font?.underline !== undefined && !('underlineAccounting' in patch)) return { ...patch, underlineAccounting: false };
  return patch;
}

// ---- the Borders menu ----

export type BorderMenu = 'bottom' | 'top' | 'left' | 'right' | 'none' | 'all' | 'outside' | 'thickOutside' | 'bottomDouble' | 'thickBottom' | 'topBottom';
export const BORDER_MENU: BorderMenu[] = ['bottom', 'top', 'left', 'right', 'none', 'all', 'outside', 'thickOutside', 'bottomDouble', 'thickBottom', 'topBottom'];

export function borderMenuEdits(kind: BorderMenu): BorderEdits {
  const line = (side: BorderSide = thin): EdgeEdit => ({ kind: 'line', side });
  const medium = { style: 'medium', color: AUTO };
  switch (kind) {
    case 'bottom':
    case 'top':
    case 'left':
    case 'right':
      return { [kind]: line() };
    case 'none':
      return Object.fromEntries(EDGES.map((e) => [e, { kind: 'none' }]));
    case 'all':
      return { top: line(), bottom: line(), left: line(), right: line(), insideHorizontal: line(), insideVertical: line() };
    case 'outside':
      return { top: line(), bottom: line(), left: line(), right: line() };
    case 'thickOutside':
      return { top: line(medium), bottom: line(medium), left: line(medium), right: line(medium) };
    case 'bottomDouble':
      return { bottom: line({ style: 'double', color: AUTO }) };
    case 'thickBottom':
      return { bottom: line(medium) };
    case 'topBottom':
      return { top: line(), bottom: line() };
  }
}

// ---- Format Cells ----

export type Underline = 'none' | 'single' | 'double' | 'singleAccounting' | 'doubleAccounting';

export interface FormatState {
  numberFormat: string;
  horizontal: NonNullable<Alignment['horizontal']>;
  vertical: NonNullable<Alignment['vertical']>;
  indent: number;
  wrapText: boolean;
  shrinkToFit: boolean;
  merge: boolean;
  rotation: number;
  fontFamily: string;
  bold: boolean;
  italic: boolean;
  strike: boolean;
  fontSize: number;
  underline: Underline;
  color: Color | null;
  script: 'superscript' | 'subscript' | 'baseline';
  edges: Partial<Record<Edge, BorderSide>>;
  fill: Color | null;
  pattern: string | null;
  patternColor: Color | null;
  locked: boolean;
  hidden: boolean;
}

/** The dialog's state from the active cell's style; `merged` tells whether the selection overlaps a merge. */
export function formatState(style: CellStyle, merged: boolean): FormatState {
  const a = style.alignment ?? {};
  const f = style.font ?? {};
  const u = f.underline ?? 'none';
  const edges: Partial<Record<Edge, BorderSide>> = {};
  for (const e of ['top', 'bottom', 'left', 'right', 'diagonalUp', 'diagonalDown'] as const) {
    const side = style.borders?.[e];
    if (side) edges[e] = { style: side.style, color: side.color ?? AUTO };
  }
  const fill = style.fill;
  return {
    numberFormat: style.numberFormat ?? 'General',
    horizontal: a.horizontal ?? 'general',
    vertical: a.vertical ?? 'bottom',
    indent: a.indent ?? 0,
    wrapText: !!a.wrapText,
    shrinkToFit: !!a.shrinkToFit,
    merge: merged,
    rotation: a.textRotation ?? 0,
    fontFamily: familyOf(f),
    bold: !!f.bold,
    italic: !!f.italic,
    strike: !!f.strike,
    fontSize: (f.size ?? 1100) / 100,
    underline: u === 'none' ? 'none' : style.underlineAccounting ? (u === 'double' ? 'doubleAccounting' : 'singleAccounting') : u,
    color: f.color ?? null,
    script: f.verticalAlign ?? 'baseline',
    edges,
    fill: fill?.kind === 'solid' ? fill.color : fill?.kind === 'pattern' ? (fill.color.bg ?? null) : null,
    pattern: fill?.kind === 'pattern' ? fill.color.pattern : null,
    patternColor: fill?.kind === 'pattern' ? (fill.color.fg ?? null) : null,
    locked: style.protection?.locked ?? true,
    hidden: style.protection?.hidden ?? false,
  };
}

/** The state as the dialog remembers it on opening: its code normalised through the builder. */
export function originalState(style: CellStyle, merged: boolean): { state: FormatState; number: NumberState } {
  const state = formatState(style, merged);
  const number = readCode(state.numberFormat);
  return { state: { ...state, numberFormat: buildCode(number) }, number };
}

/** Clicking an edge on the Border page: clears an edge with exactly the chosen line, else sets it. */
export function clickEdge(edges: FormatState['edges'], edge: Edge, line: BorderSide): FormatState['edges'] {
  const cur = edges[edge];
  const out = { ...edges };
  if (cur && cur.style === line.style && sameColor(cur.color ?? AUTO, line.color ?? AUTO)) delete out[edge];
  else out[edge] = { ...line };
  return out;
}

export function presetEdges(edges: FormatState['edges'], preset: 'none' | 'outline' | 'inside', line: BorderSide): FormatState['edges'] {
  if (preset === 'none') return {};
  const names: Edge[] = preset === 'outline' ? ['top', 'bottom', 'left', 'right'] : ['insideHorizontal', 'insideVertical'];
  const out = { ...edges };
  for (const e of names) out[e] = { ...line };
  return out;
}

/** What the dialog's OK sends: the style patch, the border edits and whether merging changed. */
export function formatChanges(orig: FormatState, edited: FormatState): { patch: CellStyle | null; borders: BorderEdits | null; merge: boolean | null; refit: boolean } {
  const patch: CellStyle = {};
  if (edited.numberFormat !== orig.numberFormat) patch.numberFormat = edited.numberFormat;
  const al: Alignment = {};
  if (edited.horizontal !== orig.horizontal) al.horizontal = edited.horizontal;
  if (edited.vertical !== orig.vertical) al.vertical = edited.vertical;
  if (edited.indent !== orig.indent) al.indent = Math.max(0, Math.min(15, Math.round(edited.indent)));
  if (edited.wrapText !== orig.wrapText) al.wrapText = edited.wrapText;
  if (edited.shrinkToFit !== orig.shrinkToFit) al.shrinkToFit = edited.shrinkToFit;
  if (edited.rotation !== orig.rotation) al.textRotation = Math.max(-90, Math.min(90, Math.round(edited.rotation)));
  if (Object.keys(al).length) patch.alignment = al;
  const font: Font = {};
  if (edited.fontFamily !== orig.fontFamily) font.font = { kind: 'named', value: edited.fontFamily };
  if (edited.bold !== orig.bold) font.bold = edited.bold;
  if (edited.italic !== orig.italic) font.italic = edited.italic;
  if (edited.fontSize !== orig.fontSize) font.size = Math.round(edited.fontSize * 100);
  if (edited.underline !== orig.underline) {
    font.underline = edited.underline.startsWith('double') ? 'double' : edited.underline === 'none' ? 'none' : 'single';
    patch.underlineAccounting = edited.underline.endsWith('Accounting');
  }
  if (!sameColor(edited.color, orig.color)) font.color = edited.color ?? AUTO;
  if (edited.strike !== orig.strike) font.strike = edited.strike;
  if (edited.script !== orig.script) font.verticalAlign = edited.script;
  if (Object.keys(font).length) patch.font = font;
  if (!sameColor(edited.fill, orig.fill) || edited.pattern !== orig.pattern || !sameColor(edited.patternColor, orig.patternColor)) {
    if (edited.pattern) {
      const color: { pattern: string; fg?: Color; bg?: Color } = { pattern: edited.pattern };
      if (edited.patternColor) color.fg = edited.patternColor;
      if (edited.fill) color.bg = edited.fill;
      patch.fill = { kind: 'pattern', color };
    } else if (edited.fill) patch.fill = { kind: 'solid', color: edited.fill };
    else patch.fill = { kind: 'none' };
  }
  const prot: NonNullable<CellStyle['protection']> = {};
  if (edited.locked !== orig.locked) prot.locked = edited.locked;
  if (edited.hidden !== orig.hidden) prot.hidden = edited.hidden;
  if (Object.keys(prot).length) patch.protection = prot;
  const borders: BorderEdits = {};
  for (const e of EDGES) {
    const a = orig.edges[e];
    const b = edited.edges[e];
    if (JSON.stringify(a ?? null) === JSON.stringify(b ?? null)) continue;
    borders[e] = b ? { kind: 'line', side: b } : { kind: 'none' };
  }
  return {
    patch: Object.keys(patch).length ? patch : null,
    borders: Object.keys(borders).length ? borders : null,
    merge: edited.merge !== orig.merge ? edited.merge : null,
    refit: edited.wrapText !== orig.wrapText || edited.rotation !== orig.rotation,
  };
}
