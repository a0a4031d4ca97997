// Slicers as the page sees them: the views the document gives per sheet,
// the box's layout (caption bar, button grid, which buttons are in view),
// the 14 built-in styles' colours, the selection a click makes, and the
// unit conversions of the ribbon. Pure: no store, no DOM.

import { applyTint, themeSlot, type Theme } from '../grid/colors';
import type { ObjectAnchor, PxRect } from '../objects/frames';
import { EMU_PER_PX } from '../objects/frames';

export type SlicerSource =
  | { kind: 'table'; table: number; column: number }
  | { kind: 'pivot'; cache: number; field: number; pivots: number[] };

export type SlicerSort = 'ascending' | 'descending';

export interface SlicerRecord {
  id: number;
  name: string;
  caption: string;
  showCaption?: boolean;
  cache: string;
  style?: string;
  columns?: number;
  rowHeight?: number;
  anchor: ObjectAnchor;
  /** The stacking position among the sheet's charts, pictures and slicers (bottom lowest). */
  zIndex?: number;
}

export interface SlicerItem {
  name: string;
  selected: boolean;
  hasData: boolean;
}

export interface SlicerPivot {
  id: number;
  name: string;
  sheet: number;
}

export interface SlicerView {
  slicer: SlicerRecord;
  source: SlicerSource;
  items: SlicerItem[];
  sort: SlicerSort;
  pivotTables?: SlicerPivot[];
}

export interface SlicerPatch {
  name?: string;
  caption?: string;
  showCaption?: boolean;
  columns?: number;
  rowHeight?: number;
  style?: string;
  anchor?: ObjectAnchor;
  sort?: SlicerSort;
}

// ---- sizes ----

export const NEW_WIDTH = 192;
export const NEW_HEIGHT = 265;
export const CAPTION_HEIGHT = 30;
export const PADDING = 8;
export const GAP = 4;
export const MIN_SIZE = 40;
export const DEFAULT_ROW_HEIGHT = 241300;
export const PX_PER_CM = 96 / 2.54;

export const columnsOf = (s: SlicerRecord): number => Math.max(1, Math.floor(Number(s.columns) || 1));
export const captionShown = (s: SlicerRecord): boolean => s.showCaption !== false;

export function buttonHeight(rowHeight: number | undefined): number {
  const emu = typeof rowHeight === 'number' && Number.isFinite(rowHeight) ? rowHeight : DEFAULT_ROW_HEIGHT;
  return Math.max(12, Math.round(emu / EMU_PER_PX));
}

export function buttonWidth(boxWidth: number, columns: number): number {
  return Math.max(10, (boxWidth - 2 * PADDING - (columns - 1) * GAP) / columns);
}

/** Where the buttons of a box lie: the list area below the caption and the
 * button grid inside it (positions relative to the list's top-left corner). */
export interface ButtonGrid {
  top: number;
  height: number;
  columns: number;
  bw: number;
  bh: number;
  rows: number;
  /** the scrolled content's height */
  content: number;
}

export function buttonGrid(s: SlicerRecord, rect: PxRect, count: number): ButtonGrid {
  const top = captionShown(s) ? CAPTION_HEIGHT : 0;
  const columns = columnsOf(s);
  const bh = buttonHeight(s.rowHeight);
  const rows = Math.ceil(count / columns);
  return {
    top,
    height: Math.max(0, rect.h - top),
    columns,
    bw: buttonWidth(rect.w, columns),
    bh,
    rows,
    content: rows === 0 ? 0 : 2 * PADDING + rows * bh + (rows - 1) * GAP,
  };
}

/** The item indices whose buttons show in the list scrolled by `scroll` px
 * (one row more on each side), so a list of any length draws a screenful. */
export function visibleItems(g: ButtonGrid, scroll: number, count: number): { first: number; last: number } {
  if (count === 0 || g.rows === 0) return { first: 0, last: -1 };
  const pitch = g.bh + GAP;
  const r0 = Math.max(0, Math.floor((scroll - PADDING) / pitch) - 1);
  const r1 = Math.min(g.rows - 1, Math.ceil((scroll + g.height - PADDING) / pitch) + 1);
  return { first: r0 * g.columns, last: Math.min(count - 1, (r1 + 1) * g.columns - 1) };
}

/** A button's place in the list's content. */
export function buttonPlace(g: ButtonGrid, index: number): { x: number; y: number } {
  const row = Math.floor(index / g.columns);
  const col = index % g.columns;
  return { x: PADDING + col * (g.bw + GAP), y: PADDING + row * (g.bh + GAP) };
}

export const toCm = (px: number): number => Math.round((px / PX_PER_CM) * 100) / 100;
export const fromCm = (cm: number): number => cm * PX_PER_CM;

/** A typed number (a comma taken as the decimal point) within bounds, else null. */
export function parseBounded(text: string, min: number, max: number): number | null {
  const t = text.trim().replace(',', '.');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(t)) return null;
  const v = Number(t);
  return Number.isFinite(v) && v >= min && v <= max ? v : null;
}

// ---- selection ----

/** The `selected` list a click on item `index` sends (undefined: no filter).
 * Without multi-select the click keeps only that item; with it the item is
 * toggled, except that the last selected item stays. A list naming every
 * item is no filter. */
export function clickSelection(items: readonly SlicerItem[], index: number, multi: boolean): string[] | undefined {
  if (index < 0 || index >= items.length) return undefined;
  if (!multi) return items.length <= 1 ? undefined : [items[index].name];
  const on = items.map((i) => i.selected);
  const count = on.filter(Boolean).length;
  if (on[index] && count <= 1) {
    // the only selected item stays selected
  } else on[index] = !on[index];
  if (on.every(Boolean)) return undefined;
  return items.filter((_, i) => on[i]).map((i) => i.name);
}

const everySelected = new WeakMap<readonly SlicerItem[], boolean>();

/** Whether every item is selected (the slicer filters nothing); kept per item
 * list, since a box redraws often and a list may hold 100,000 items. */
export function allSelected(items: readonly SlicerItem[]): boolean {
  let v = everySelected.get(items);
  if (v === undefined) {
    v = items.every((i) => i.selected);
    everySelected.set(items, v);
  }
  return v;
}

// ---- styles ----

export interface SlicerColors {
  frame: string;
  background: string;
  caption: string;
  on: string;
  onText: string;
  off: string;
  offText: string;
  noData: string;
  border: string;
}

export interface SlicerStyleEntry {
  name: string;
  group: 'light' | 'other' | 'dark';
  n: number;
}

/** The built-in styles in gallery order. */
export const SLICER_STYLES: readonly SlicerStyleEntry[] = [
  ...[1, 2, 3, 4, 5, 6].map((n) => ({ name: `SlicerStyleLight${n}`, group: 'light' as const, n })),
  { name: 'SlicerStyleOther1', group: 'other', n: 1 },
  { name: 'SlicerStyleOther2', group: 'other', n: 2 },
  ...[1, 2, 3, 4, 5, 6].map((n) => ({ name: `SlicerStyleDark${n}`, group: 'dark' as const, n })),
];

export const DEFAULT_STYLE = 'SlicerStyleLight1';

/** The style a slicer is drawn in: its own when built in, else Light 1. */
export function styleName(style: string | undefined): string {
  return SLICER_STYLES.some((s) => s.name === style) ? style! : DEFAULT_STYLE;
}

/** The colours a slicer is drawn in: its style's, the accents taken from the workbook's theme (the default theme without one). */
export function slicerColors(style: string | undefined, theme?: Theme): SlicerColors {
  const e = SLICER_STYLES.find((s) => s.name === styleName(style))!;
  if (e.group === 'other') {
    return e.n === 1
      ? { frame: '#BFBFBF', background: '#FFFFFF', caption: '#000000', on: '#D9D9D9', onText: '#000000', off: '#FFFFFF', offText: '#000000', noData: '#A6A6A6', border: '#BFBFBF' }
      : { frame: '#7F7F7F', background: '#F2F2F2', caption: '#000000', on: '#7F7F7F', onText: '#FFFFFF', off: '#FFFFFF', offText: '#000000', noData: '#A6A6A6', border: '#7F7F7F' };
  }
  const accent = themeSlot(`accent${e.n}`, theme) ?? '000000';
  const T = (t: number) => applyTint(accent, t);
  const base = `#${accent.toUpperCase()}`;
  if (e.group === 'light') {
    return { frame: T(0.4), background: '#FFFFFF', caption: '#000000', on: T(0.6), onText: '#000000', off: '#FFFFFF', offText: '#000000', noData: '#A6A6A6', border: T(0.4) };
  }
  return { frame: base, background: T(0.8), caption: '#000000', on: base, onText: '#FFFFFF', off: T(0.6), offText: '#000000', noData: '#7F7F7F', border: base };
}

/** The gallery label's key and number of a built-in style. */
export function styleLabel(e: SlicerStyleEntry): { key: string; n: number } {
  return { key: `calc.slicer.style${e.group[0].toUpperCase()}${e.group.slice(1)}`, n: e.n };
}

// ---- insertion ----

/** The one-cell anchor of new slicers at a cell. */
export function insertAnchor(row: number, col: number): ObjectAnchor {
  return { type: 'oneCell', from: { col, row, colOffset: 0, rowOffset: 0 }, width: NEW_WIDTH * EMU_PER_PX, height: NEW_HEIGHT * EMU_PER_PX };
}

/** The text an item button shows. */
export const itemText = (name: string, blank: string): string => (name === '' ? blank : name);
