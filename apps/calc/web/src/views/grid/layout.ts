// The grid's layout: where the headings, the outline gutters, the frozen and
// split panes and their scroll offsets put the sheet on screen, and what a
// point of the grid falls on.

import { HEADER_FONT, HEADER_H, rowHeaderWidth } from '../../grid/headers';
import { screenPos, segments, sheetPos, type Segment } from '../../grid/panes';
import { MAX_COLS, MAX_ROWS } from '../../grid/geometry';
import type { Rect } from '../../protocol/types';
import type { CalcStore, Selection } from '../../store/store';
import { cellName } from '../../formula/tokenizer';
import { BUTTON_PX, gutterMarks, gutterSize, levelCentre, type OutlineAxis } from '../../grid/gutter';
import { pageBreakPreview } from './pageBreaks';
import type { BreakAxis } from '../../grid/marks';

export const LAST_ROW = MAX_ROWS - 1;
export const LAST_COL = MAX_COLS - 1;

export type GridHit =
  | { kind: 'none' }
  | { kind: 'corner' }
  | { kind: 'colEdge'; col: number }
  | { kind: 'colHeader'; col: number }
  | { kind: 'rowEdge'; row: number }
  | { kind: 'rowHeader'; row: number }
  | { kind: 'fillHandle' }
  | { kind: 'splitter'; axis: 'x' | 'y' | 'both' }
  | { kind: 'outline'; axis: 'rows' | 'cols'; level: number; index?: number; collapsed?: boolean }
  | { kind: 'pageBreak'; axis: BreakAxis; at: number }
  | { kind: 'cell'; row: number; col: number };

export interface Layout {
  width: number;
  height: number;
  headers: boolean;
  /** the outline gutters: left of the row headings (gx) and above the column headings (gy) */
  gx: number;
  gy: number;
  maxRows: number;
  maxCols: number;
  hx: number;
  hy: number;
  colSegs: Segment[];
  rowSegs: Segment[];
  frozenW: number;
  frozenH: number;
  originX: number;
  originY: number;
  scrollX: number;
  scrollY: number;
  splitX: number;
  splitY: number;
  scrollX0: number;
  scrollY0: number;
}

/** Per grid: a splitter being dragged and the own scroll offsets of the left and top panes. */
export interface SplitState {
  liveX: number | null;
  liveY: number | null;
  scrollX0: number;
  scrollY0: number;
}

const splitStates = new WeakMap<HTMLElement, SplitState>();

export function splitState(el: HTMLElement): SplitState {
  let st = splitStates.get(el);
  if (!st) {
    st = { liveX: null, liveY: null, scrollX0: 0, scrollY0: 0 };
    splitStates.set(el, st);
  }
  return st;
}

export function selRect(s: Selection): Rect {
  if (s.range) return s.range;
  return {
    r0: Math.min(s.anchor.row, s.focus.row),
    c0: Math.min(s.anchor.col, s.focus.col),
    r1: Math.max(s.anchor.row, s.focus.row),
    c1: Math.max(s.anchor.col, s.focus.col),
  };
}

export function rectName(r: Rect): string {
  const a = cellName(r.r0, r.c0);
  return r.r0 === r.r1 && r.c0 === r.c1 ? a : `${a}:${cellName(r.r1, r.c1)}`;
}

/** What a screen reader hears for the active cell: its address (the merge's
 * top-left cell) and the text it shows, or its input while formulas are shown. */
export function activeCellLabel(store: CalcStore): string {
  const a = store.activeAnchor();
  const cell = store.cellAt(a.row, a.col);
  const shown = cell?.input ? store.controllers.calcTools.displayInput(cell.input, a.row, a.col) : '';
  const text = (store.getState().showFormulas ? shown || cell?.display : cell?.display) ?? '';
  const name = cellName(a.row, a.col);
  return text ? `${name} ${text}` : name;
}

let headerMeasure: CanvasRenderingContext2D | null = null;
const headerWidths = new Map<number, number>();

/** The header text's width, measured once per digit count. */
export function headerTextWidth(text: string): number {
  let w = headerWidths.get(text.length);
  if (w === undefined) {
    headerMeasure ??= document.createElement('canvas').getContext('2d');
    if (headerMeasure) headerMeasure.font = HEADER_FONT;
    w = headerMeasure ? headerMeasure.measureText(text).width : text.length * 8;
    headerWidths.set(text.length, w);
  }
  return w;
}

/** The deepest outline levels of the active sheet: rows, then columns. */
export function outlineDepth(store: CalcStore): [number, number] {
  const m = store.sheetInfo()?.maxOutline;
  const level = (v: unknown) => (typeof v === 'number' && Number.isInteger(v) ? Math.max(0, Math.min(7, v)) : 0);
  return Array.isArray(m) ? [level(m[0]), level(m[1])] : [0, 0];
}

export interface GutterButton {
  axis: 'rows' | 'cols';
  level: number;
  /** the button's centre in grid coordinates */
  x: number;
  y: number;
  /** a group toggle: its summary line and state */
  index?: number;
  collapsed?: boolean;
}

/** The outline gutters' buttons and brackets in grid coordinates, pane by pane. */
export function gutterLayout(store: CalcStore, L: Layout): { buttons: GutterButton[]; brackets: { x1: number; y1: number; x2: number; y2: number }[] } {
  const buttons: GutterButton[] = [];
  const brackets: { x1: number; y1: number; x2: number; y2: number }[] = [];
  if (!L.headers || (L.maxRows === 0 && L.maxCols === 0)) return { buttons, brackets };
  const geo = store.geometry();
  const cache = store.cache(store.getState().activeSheet);
  const props = (store.sheetInfo()?.outline ?? {}) as { summaryBelow?: boolean; summaryRight?: boolean };
  const axisOf = (rows: boolean): OutlineAxis => {
    const g = rows ? geo.row : geo.col;
    const views = rows ? cache.rows : cache.cols;
    return {
      count: g.count,
      offset: (i) => g.offset(i),
      size: (i) => g.size(i),
      nextShown: (i) => g.nextShown(i),
      levelOf: (i) => views.get(i)?.outlineLevel ?? 0,
      collapsedAt: (i) => !!views.get(i)?.collapsed,
    };
  };
  if (L.maxRows > 0) {
    const headingMid = L.gy + HEADER_H / 2;
    for (let level = 1; level <= L.maxRows + 1; level++) buttons.push({ axis: 'rows', level, x: levelCentre(level), y: headingMid });
    const a = axisOf(true);
    for (const seg of L.rowSegs) {
      if (seg.size <= 0) continue;
      const first = geo.row.indexAt(seg.scroll);
      const last = geo.row.indexAt(seg.scroll + seg.size - 1);
      const y = (p: number) => L.hy + seg.at + p - seg.scroll;
      const inSeg = (p: number) => y(p) >= L.hy + seg.at && y(p) <= L.hy + seg.at + seg.size;
      const m = gutterMarks(a, first, last, L.maxRows, props.summaryBelow ?? true);
      for (const b of m.brackets) {
        const x = levelCentre(b.level);
        brackets.push({ x1: x, y1: Math.max(L.hy + seg.at, y(b.from)), x2: x, y2: Math.min(L.hy + seg.at + seg.size, y(b.to)) });
      }
      for (const t of m.toggles) if (inSeg(t.at)) buttons.push({ axis: 'rows', level: t.level, x: levelCentre(t.level), y: y(t.at), index: t.index, collapsed: t.collapsed });
    }
  }
  if (L.maxCols > 0) {
    const headingMid = L.gx + (L.hx - L.gx) / 2;
    for (let level = 1; level <= L.maxCols + 1; level++) buttons.push({ axis: 'cols', level, x: headingMid, y: levelCentre(level) });
    const a = axisOf(false);
    for (const seg of L.colSegs) {
      if (seg.size <= 0) continue;
      const first = geo.col.indexAt(seg.scroll);
      const last = geo.col.indexAt(seg.scroll + seg.size - 1);
      const x = (p: number) => L.hx + seg.at + p - seg.scroll;
      const inSeg = (p: number) => x(p) >= L.hx + seg.at && x(p) <= L.hx + seg.at + seg.size;
      const m = gutterMarks(a, first, last, L.maxCols, props.summaryRight ?? true);
      for (const b of m.brackets) {
        const yy = levelCentre(b.level);
        brackets.push({ x1: Math.max(L.hx + seg.at, x(b.from)), y1: yy, x2: Math.min(L.hx + seg.at + seg.size, x(b.to)), y2: yy });
      }
      for (const t of m.toggles) if (inSeg(t.at)) buttons.push({ axis: 'cols', level: t.level, x: x(t.at), y: levelCentre(t.level), index: t.index, collapsed: t.collapsed });
    }
  }
  return { buttons, brackets };
}

/** Paints the gutters: background, brackets, then the buttons (digits, or + and −). */
export function drawGutters(ctx: CanvasRenderingContext2D, L: Layout, gl: ReturnType<typeof gutterLayout>): void {
  ctx.save();
  ctx.fillStyle = '#f8f8f8';
  if (L.gx > 0) ctx.fillRect(0, 0, L.gx, L.hy + L.height);
  if (L.gy > 0) ctx.fillRect(0, 0, L.hx + L.width, L.gy);
  ctx.strokeStyle = '#808080';
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (const b of gl.brackets) {
    ctx.moveTo(Math.round(b.x1) + 0.5, Math.round(b.y1) + 0.5);
    ctx.lineTo(Math.round(b.x2) + 0.5, Math.round(b.y2) + 0.5);
  }
  ctx.stroke();
  ctx.font = '9px system-ui';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  const h = BUTTON_PX / 2;
  for (const b of gl.buttons) {
    const x0 = Math.round(b.x - h);
    const y0 = Math.round(b.y - h);
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(x0, y0, BUTTON_PX, BUTTON_PX);
    ctx.strokeStyle = '#808080';
    ctx.strokeRect(x0 + 0.5, y0 + 0.5, BUTTON_PX - 1, BUTTON_PX - 1);
    ctx.fillStyle = '#333333';
    if (b.index === undefined) ctx.fillText(String(b.level), x0 + h, y0 + h + 0.5);
    else {
      ctx.fillRect(x0 + 3, y0 + 5, BUTTON_PX - 6, 1);
      if (b.collapsed) ctx.fillRect(x0 + 5, y0 + 3, 1, BUTTON_PX - 6);
    }
  }
  ctx.restore();
}

/** The gutter button within 2 px of a point, if any. */
export function gutterHit(store: CalcStore, L: Layout, x: number, y: number): GridHit | null {
  if (!(x < L.gx || y < L.gy)) return null;
  const reach = BUTTON_PX / 2 + 2;
  for (const b of gutterLayout(store, L).buttons) {
    if (Math.abs(x - b.x) <= reach && Math.abs(y - b.y) <= reach) return { kind: 'outline', axis: b.axis, level: b.level, index: b.index, collapsed: b.collapsed };
  }
  return { kind: 'none' };
}

export function layoutOf(store: CalcStore, scroller: HTMLElement): Layout {
  const view = store.sheetView();
  const geo = store.geometry();
  const headers = view.showHeadings;
  const [maxRows, maxCols] = outlineDepth(store);
  const gx = headers ? gutterSize(maxRows) : 0;
  const gy = headers ? gutterSize(maxCols) : 0;
  const hy = headers ? gy + HEADER_H : 0;
  const height = Math.max(0, scroller.clientHeight - hy);
  const fr = view.frozenRows;
  const frozenH = fr > 0 ? geo.row.offset(view.topRow + fr) - geo.row.offset(view.topRow) : 0;
  const originY = fr > 0 ? geo.row.offset(view.topRow) : 0;
  const scrollY = scroller.scrollTop;
  const sp = splitState(scroller);
  const frozen = view.frozenCols > 0 || fr > 0;
  const splitY = frozen ? 0 : (sp.liveY ?? (view.splitY ?? 0) / 15);
  const rowSegs = segments(height, scrollY, originY, frozenH, splitY, sp.scrollY0);
  // The row header is as wide as the largest row number it shows needs.
  let lastRow = 0;
  for (const seg of rowSegs) if (seg.size > 0) lastRow = Math.max(lastRow, geo.row.indexAt(seg.scroll + seg.size - 1));
  const hx = headers ? gx + rowHeaderWidth(lastRow + 1, headerTextWidth) : 0;
  const width = Math.max(0, scroller.clientWidth - hx);
  const fc = view.frozenCols;
  const frozenW = fc > 0 ? geo.col.offset(view.leftCol + fc) - geo.col.offset(view.leftCol) : 0;
  const originX = fc > 0 ? geo.col.offset(view.leftCol) : 0;
  const scrollX = scroller.scrollLeft;
  const splitX = frozen ? 0 : (sp.liveX ?? (view.splitX ?? 0) / 15);
  return {
    splitX,
    splitY,
    scrollX0: sp.scrollX0,
    scrollY0: sp.scrollY0,
    width,
    height,
    headers,
    gx,
    gy,
    maxRows,
    maxCols,
    hx,
    hy,
    frozenW,
    frozenH,
    originX,
    originY,
    scrollX,
    scrollY,
    colSegs: segments(width, scrollX, originX, frozenW, splitX, sp.scrollX0),
    rowSegs,
  };
}

/** Room left below the last row and right of the last column of the sheet,
 * so that a scroll bar drawn over the content (overlay scroll bars) never
 * hides them. */
export const SHEET_END_MARGIN = 16;

/** Sizes the scrollable area to R rows and C columns. */
export function sizeSpacer(spacer: HTMLElement, L: Layout, geo: ReturnType<CalcStore['geometry']>, R: number, C: number): void {
  spacer.style.width = `${L.hx + geo.col.offset(C) + (C >= MAX_COLS ? SHEET_END_MARGIN : 0)}px`;
  spacer.style.height = `${L.hy + geo.row.offset(R) + (R >= MAX_ROWS ? SHEET_END_MARGIN : 0)}px`;
}

/** The page-break line of Page Break Preview within 4 px of a sheet point, if any. */
export function pageLineAt(store: CalcStore, sx: number, sy: number): { axis: BreakAxis; at: number } | null {
  const pv = pageBreakPreview(store);
  if (!pv) return null;
  const geo = store.geometry();
  const inRows = sy <= geo.row.offset(pv.lastRow + 1) + 4;
  const inCols = sx <= geo.col.offset(pv.lastCol + 1) + 4;
  for (const l of pv.rows) if (inCols && Math.abs(sy - geo.row.offset(l.at)) <= 4) return { axis: 'rows', at: l.at };
  for (const l of pv.cols) if (inRows && Math.abs(sx - geo.col.offset(l.at)) <= 4) return { axis: 'cols', at: l.at };
  return null;
}

/** Hit-tests a point relative to the grid's top-left corner. */
export function hitTest(store: CalcStore, L: Layout, x: number, y: number, touch = false): GridHit {
  const geo = store.geometry();
  if (x < 0 || y < 0 || x > L.hx + L.width || y > L.hy + L.height) return { kind: 'none' };
  const inGutter = gutterHit(store, L, x, y);
  if (inGutter) return inGutter;
  if (L.headers && x < L.hx && y < L.hy) return { kind: 'corner' };
  const sx = sheetPos(x - L.hx, L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
  const sy = sheetPos(y - L.hy, L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
  const col = geo.col.indexAt(sx);
  const row = geo.row.indexAt(sy);
  if (L.headers && y < L.hy) {
    const tol = touch ? 10 : 4;
    const right = geo.col.offset(col + 1);
    const left = geo.col.offset(col);
    if (Math.abs(sx - right) <= tol) return { kind: 'colEdge', col };
    if (col > 0 && Math.abs(sx - left) <= tol) return { kind: 'colEdge', col: geo.col.lastVisible(col - 1) };
    return { kind: 'colHeader', col };
  }
  if (L.headers && x < L.hx) {
    const tol = touch ? 5 : 2;
    const bottom = geo.row.offset(row + 1);
    const top = geo.row.offset(row);
    if (Math.abs(sy - bottom) <= tol + 1) return { kind: 'rowEdge', row };
    if (row > 0 && Math.abs(sy - top) <= tol) return { kind: 'rowEdge', row: geo.row.lastVisible(row - 1) };
    return { kind: 'rowHeader', row };
  }
  const nearX = L.splitX > 0 && Math.abs(x - L.hx - L.splitX) <= 3;
  const nearY = L.splitY > 0 && Math.abs(y - L.hy - L.splitY) <= 3;
  if (nearX || nearY) return { kind: 'splitter', axis: nearX && nearY ? 'both' : nearX ? 'x' : 'y' };
  const st = store.getState();
  if (!st.edit) {
    const r = selRect(st.selection);
    const hxp = screenPos(geo.col.offset(r.c1 + 1), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
    const hyp = screenPos(geo.row.offset(r.r1 + 1), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
    if (hxp !== null && hyp !== null && Math.abs(x - L.hx - (hxp - 1)) <= 5 && Math.abs(y - L.hy - (hyp - 1)) <= 5) return { kind: 'fillHandle' };
    const line = st.pageBreakPreview ? pageLineAt(store, sx, sy) : null;
    if (line) return { kind: 'pageBreak', ...line };
  }
  return { kind: 'cell', row, col };
}

