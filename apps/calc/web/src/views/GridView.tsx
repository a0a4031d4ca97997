import { useEffect, useRef, useState } from 'preact/hooks';
import { HEADER_FONT, HEADER_H, drawHeaders, rowHeaderWidth } from '../grid/headers';
import { expandButtonBox, filterButtonBox, paintPane, totalsButtonBox, type CfResult, type PivotPaintButton } from '../grid/paint';
import { audit, calcTools, trace } from '../names/controller';
import { sortFilter } from '../sortfilter/controller';
import { tables } from '../tables/controller';
import { nearButton } from '../sortfilter/logic';
import { revealScroll, screenPos, segments, sheetPos, type Segment } from '../grid/panes';
import { prepareCanvas, runOps } from '../grid/run';
import { sparklines } from '../sparkline/controller';
import { pivots } from '../pivot/controller';
import { circleOps, runEllipses } from '../grid/marks';
import { MAX_COLS, MAX_ROWS } from '../grid/geometry';
import type { CellView, Rect } from '../protocol/types';
import { navigate, selectionTo } from '../store/selection';
import { clipToExtent, documentJump } from '../store/region';
import type { CalcStore, Selection } from '../store/store';
import type { Command } from './commands';
import { PopupMenu, type MenuEntry } from './Menu';
import { COLUMN_MENU, ROW_MENU, cellMenu, menuEntries } from './menus';
import { useCalcStore, useT } from './useStore';
import { CellEditor, editorKey } from './Editors';
import { cellName, findRefs } from '../formula/tokenizer';
import type { EditState } from '../store/edit';
import { fillTarget, union, type FillMode } from '../clipboard/ops';
import { targetContext } from './shortcuts';
import { writeSystemText } from './formatCommands';
import { fieldDefault } from '../store/keyGate';
import { BUTTON_PX, gutterMarks, gutterSize, levelCentre, type OutlineAxis } from '../datatools/gutter';
import { applyBreaks, manualBreaks, movedBreaks, sheetBreakPreview, type BreakAxis } from '../print/breakPreview';
import { annotations } from '../annotations/controller';
import { AnnotationLayer } from '../annotations/Layer';
import { PictureLayer } from '../pictures/Layer';
import { SlicerLayer } from '../slicer/Layer';
import { pictures } from '../pictures/controller';
import { ValidationOverlay } from '../condfmt/ValidationOverlay';
import { ChartLayer } from '../charts/ChartLayer';

const LAST_ROW = MAX_ROWS - 1;
const LAST_COL = MAX_COLS - 1;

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

interface Layout {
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

function splitState(el: HTMLElement): SplitState {
  let st = splitStates.get(el);
  if (!st) {
    st = { liveX: null, liveY: null, scrollX0: 0, scrollY0: 0 };
    splitStates.set(el, st);
  }
  return st;
}

function selRect(s: Selection): Rect {
  if (s.range) return s.range;
  return {
    r0: Math.min(s.anchor.row, s.focus.row),
    c0: Math.min(s.anchor.col, s.focus.col),
    r1: Math.max(s.anchor.row, s.focus.row),
    c1: Math.max(s.anchor.col, s.focus.col),
  };
}

function rectName(r: Rect): string {
  const a = cellName(r.r0, r.c0);
  return r.r0 === r.r1 && r.c0 === r.c1 ? a : `${a}:${cellName(r.r1, r.c1)}`;
}

/** What a screen reader hears for the active cell: its address (the merge's
 * top-left cell) and the text it shows, or its input while formulas are shown. */
export function activeCellLabel(store: CalcStore): string {
  const a = store.activeAnchor();
  const cell = store.cellAt(a.row, a.col);
  const shown = cell?.input ? calcTools(store).displayInput(cell.input, a.row, a.col) : '';
  const text = (store.getState().showFormulas ? shown || cell?.display : cell?.display) ?? '';
  const name = cellName(a.row, a.col);
  return text ? `${name} ${text}` : name;
}

let headerMeasure: CanvasRenderingContext2D | null = null;
const headerWidths = new Map<number, number>();

/** The header text's width, measured once per digit count. */
function headerTextWidth(text: string): number {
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
function outlineDepth(store: CalcStore): [number, number] {
  const m = store.sheetInfo()?.maxOutline;
  const level = (v: unknown) => (typeof v === 'number' && Number.isInteger(v) ? Math.max(0, Math.min(7, v)) : 0);
  return Array.isArray(m) ? [level(m[0]), level(m[1])] : [0, 0];
}

interface GutterButton {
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
function gutterLayout(store: CalcStore, L: Layout): { buttons: GutterButton[]; brackets: { x1: number; y1: number; x2: number; y2: number }[] } {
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
function drawGutters(ctx: CanvasRenderingContext2D, L: Layout, gl: ReturnType<typeof gutterLayout>): void {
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
function gutterHit(store: CalcStore, L: Layout, x: number, y: number): GridHit | null {
  if (!(x < L.gx || y < L.gy)) return null;
  const reach = BUTTON_PX / 2 + 2;
  for (const b of gutterLayout(store, L).buttons) {
    if (Math.abs(x - b.x) <= reach && Math.abs(y - b.y) <= reach) return { kind: 'outline', axis: b.axis, level: b.level, index: b.index, collapsed: b.collapsed };
  }
  return { kind: 'none' };
}

function layoutOf(store: CalcStore, scroller: HTMLElement): Layout {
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
function sizeSpacer(spacer: HTMLElement, L: Layout, geo: ReturnType<CalcStore['geometry']>, R: number, C: number): void {
  spacer.style.width = `${L.hx + geo.col.offset(C) + (C >= MAX_COLS ? SHEET_END_MARGIN : 0)}px`;
  spacer.style.height = `${L.hy + geo.row.offset(R) + (R >= MAX_ROWS ? SHEET_END_MARGIN : 0)}px`;
}

/** The page-break line of Page Break Preview within 4 px of a sheet point, if any. */
function pageLineAt(store: CalcStore, sx: number, sy: number): { axis: BreakAxis; at: number } | null {
  const pv = sheetBreakPreview(store);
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

export function GridView({ commands }: { commands: Map<string, Command> }) {
  const store = useCalcStore();
  const t = useT();
  const root = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const spacer = useRef<HTMLDivElement>(null);
  const a11yRow = useRef<HTMLDivElement>(null);
  const a11yCell = useRef<HTMLDivElement>(null);
  const editorBox = useRef<HTMLDivElement>(null);
  // a pinch zoom in progress (percent), shown at once and stored when the pinch ends
  const pinchZoom = useRef<number | null>(null);
  // Ctrl+wheel movement not yet worth a zoom step
  const wheelZoom = useRef(0);
  const touches = useRef(new Map<number, { x: number; y: number }>());
  const pinch = useRef<{ d0: number; z0: number; selection: Selection } | null>(null);
  const grown = useRef({ rows: 0, cols: 0, sheet: -1 });
  const guide = useRef<{ axis: 'x' | 'y'; pos: number } | null>(null);
  // a page-break line of Page Break Preview being dragged
  const breakDrag = useRef<{ axis: BreakAxis; from: number; to: number } | null>(null);
  const frame = useRef(0);
  const [menu, setMenu] = useState<{ x: number; y: number; label: string; items: MenuEntry[] } | null>(null);
  // the fill handle's drag: the target beyond the selection, and the preview text beside the pointer
  const fillDrag = useRef<{ src: Rect; target: Rect | null } | null>(null);
  const [fillTip, setFillTip] = useState<{ x: number; y: number; text: string } | null>(null);
  const fillOpts = useRef<HTMLButtonElement>(null);
  const flashHint = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const sc = scroller.current!;
    const draw = () => {
      frame.current = 0;
      const st = store.getState();
      const sheet = st.activeSheet;
      const el = root.current;
      if (!el || !st.info) return;
      if (grown.current.sheet !== sheet) grown.current = { rows: 0, cols: 0, sheet };
      const geo = store.geometry();
      const ext = store.usedExtent();
      const L = layoutOf(store, sc);
      // scrollable extent
      const lastVisRow = geo.row.indexAt(L.scrollY + L.height);
      const lastVisCol = geo.col.indexAt(L.scrollX + L.width);
      if (L.scrollY + L.height >= geo.row.offset(Math.max(200, ext.lastRow + 51, grown.current.rows)) - 4 * geo.row.defaultSize)
        grown.current.rows = Math.max(grown.current.rows, lastVisRow + 100);
      if (L.scrollX + L.width >= geo.col.offset(Math.max(30, ext.lastCol + 11, grown.current.cols)) - 2 * geo.col.defaultSize)
        grown.current.cols = Math.max(grown.current.cols, lastVisCol + 20);
      const R = Math.min(MAX_ROWS, Math.max(200, ext.lastRow + 51, grown.current.rows));
      const C = Math.min(MAX_COLS, Math.max(30, ext.lastCol + 11, grown.current.cols));
      sizeSpacer(spacer.current!, L, geo, R, C);
      const cache = store.cache(sheet);
      const z = (pinchZoom.current ?? store.sheetView().zoom) / 100;
      // A zoomed element's percentage size is not scaled with it: the grid is
      // given its area's size in its own zoomed pixels, so it fills the area
      // (scroll bars included) at every zoom.
      const area = el.parentElement!;
      const w = z === 1 ? '' : `${area.clientWidth / z}px`;
      const h = z === 1 ? '' : `${area.clientHeight / z}px`;
      if (el.style.zoom !== String(z)) el.style.zoom = String(z);
      if (el.style.width !== w) el.style.width = w;
      if (el.style.height !== h) el.style.height = h;
      const ctx = prepareCanvas(canvas.current!, L.hx + L.width, L.hy + L.height, z);
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, L.hx + L.width, L.hy + L.height);
      const sel = selRect(st.selection);
      const view = store.sheetView();
      const filterButtons = [...sortFilter(store).filterButtons(), ...tables(store).filterButtons(sheet)];
      const tableLookOf = tables(store).looks(sheet);
      const pv = pivots(store);
      const pivotLook = pv.looks(sheet);
      const tableLook = pivotLook ? (r: number, c: number) => pivotLook(r, c) ?? tableLookOf(r, c) : tableLookOf;
      const pivotButton = pivotLook
        ? (v: CellView): PivotPaintButton | null => {
            const b = pv.buttonOf(v, sheet);
            return !b ? null : b.kind === 'expand' ? b : { kind: 'drop', filtered: pv.filtered(v.pivot!.id, b.target) };
          }
        : undefined;
      const textShift = pivotLook ? (r: number, c: number) => pivotLook(r, c)?.shift ?? 0 : undefined;
      const pivotPlaceholders = pivotLook ? pv.placeholders(sheet).map((x) => ({ table: x.table, name: x.name, text: t('calc.pivot.placeholder') })) : undefined;
      const sparkFrame = sparklines(store).frame(sheet);
      const anchor = store.activeAnchor();
      const totalsButton = !st.edit && tables(store).totalsCellAt(anchor.row, anchor.col) ? anchor : null;
      const preview = st.pageBreakPreview ? sheetBreakPreview(store) : null;
      const drag = breakDrag.current;
      // A line being dragged is shown where it would go, as a manual break.
      const moved = (lines: readonly { at: number; manual: boolean }[], axis: BreakAxis) =>
        drag && drag.axis === axis ? [...lines.filter((l) => l.at !== drag.from), { at: drag.to, manual: true }] : lines;
      const pageMarks = preview ? { marks: { ...preview, rows: moved(preview.rows, 'rows'), cols: moved(preview.cols, 'cols') }, label: (n: number) => t('calc.view.page', { n }) } : null;
      const tools = calcTools(store);
      const formulaText = tools.r1c1() ? (c: { input: string; row: number; col: number }) => tools.displayInput(c.input, c.row, c.col) : undefined;
      const notes = annotations(store);
      const panes: { cs: Segment; rs: Segment }[] = [];
      for (const rs of [...L.rowSegs].reverse()) for (const cs of [...L.colSegs].reverse()) if (cs.size > 0 && rs.size > 0) panes.push({ cs, rs });
      for (const { cs, rs } of [...panes].reverse()) {
        const c0 = geo.col.indexAt(cs.scroll);
        const c1 = geo.col.indexAt(cs.scroll + cs.size - 1);
        const r0 = geo.row.indexAt(rs.scroll);
        const r1 = geo.row.indexAt(rs.scroll + rs.size - 1);
        void store.ensureRegion(sheet, Math.max(0, r0 - 8), Math.max(0, c0 - 2), Math.min(LAST_ROW, r1 + 8), Math.min(LAST_COL, c1 + 2), true);
        const ops = paintPane({
          viewport: { scrollX: cs.scroll, scrollY: rs.scroll, width: cs.size, height: rs.size },
          cols: geo.col,
          rows: geo.row,
          cell: (r, c) => cache.cell(r, c),
          rowCells: (r) => cache.cells.get(r)?.values() ?? [],
          rowStyle: (r) => cache.rows.get(r)?.style,
          colStyle: (c) => cache.cols.get(c)?.style,
          merges: cache.merges,
          cf: (r, c) => cache.cf.get(r * 16384 + c) as CfResult | undefined,
          showFormulas: st.showFormulas,
          formulaText,
          styles: store.styles(),
          measure: store.measure,
          gridlines: view.showGridlines,
          filterButtons,
          arrows: trace(store).on(sheet),
          errorMarks: audit(store).marks(sheet),
          pages: pageMarks,
          followed: (r, c) => notes.isFollowed(sheet, r, c),
          tableLook,
          pivotButton,
          textShift,
          pivotPlaceholders,
          totalsButton,
          sparklines: sparkFrame,
          theme: store.theme(),
        });
        ctx.save();
        ctx.translate(L.hx + cs.at, L.hy + rs.at);
        ctx.beginPath();
        ctx.rect(0, 0, cs.size, rs.size);
        ctx.clip();
        runOps(ctx, ops, cs.size, rs.size);
        // selection
        const x0 = geo.col.offset(sel.c0) - cs.scroll;
        const y0 = geo.row.offset(sel.r0) - rs.scroll;
        const x1 = geo.col.offset(sel.c1 + 1) - cs.scroll;
        const y1 = geo.row.offset(sel.r1 + 1) - rs.scroll;
        const cx0 = Math.max(-4, x0);
        const cy0 = Math.max(-4, y0);
        const cx1 = Math.min(cs.size + 4, x1);
        const cy1 = Math.min(rs.size + 4, y1);
        if (cx1 > cx0 && cy1 > cy0) {
          const a = store.activeAnchor();
          const m = store.mergeAt(a.row, a.col);
          const ar = m ?? { r0: a.row, c0: a.col, r1: a.row, c1: a.col };
          ctx.fillStyle = 'rgba(33, 115, 70, 0.12)';
          ctx.beginPath();
          ctx.rect(cx0, cy0, cx1 - cx0, cy1 - cy0);
          if (!(ar.r0 === sel.r0 && ar.c0 === sel.c0 && ar.r1 === sel.r1 && ar.c1 === sel.c1)) {
            ctx.rect(geo.col.offset(ar.c0) - cs.scroll, geo.row.offset(ar.r0) - rs.scroll, geo.col.offset(ar.c1 + 1) - geo.col.offset(ar.c0), geo.row.offset(ar.r1 + 1) - geo.row.offset(ar.r0));
            ctx.fill('evenodd');
          }
          ctx.strokeStyle = '#217346';
          ctx.lineWidth = 2;
          ctx.strokeRect(cx0 + 1, cy0 + 1, cx1 - cx0 - 2, cy1 - cy0 - 2);
        }
        // cells whose values break their validation, on their own sheet only
        runEllipses(ctx, circleOps(st.circles, sheet, (c) => geo.col.offset(c) - cs.scroll, (r) => geo.row.offset(r) - rs.scroll, { width: cs.size, height: rs.size }));
        // the active cell's spill range: solid, or dashed red when blocked
        const act = store.activeCell();
        const anchorCell = act?.spilled ? cache.cell(act.spilled[0], act.spilled[1]) : act;
        if (anchorCell?.spill && !st.edit) {
          const sr = anchorCell.spill;
          const blocked = anchorCell.display === '#SPILL!';
          ctx.strokeStyle = blocked ? '#d8352a' : '#2a62d6';
          ctx.lineWidth = 1;
          ctx.setLineDash(blocked ? [4, 3] : []);
          ctx.strokeRect(geo.col.offset(sr.c0) - cs.scroll + 0.5, geo.row.offset(sr.r0) - rs.scroll + 0.5, geo.col.offset(sr.c1 + 1) - geo.col.offset(sr.c0) - 1, geo.row.offset(sr.r1 + 1) - geo.row.offset(sr.r0) - 1);
          ctx.setLineDash([]);
        }
        const edit = st.edit as EditState | null;
        if (edit && edit.text.startsWith('=')) {
          const sheetName = store.sheetInfo()?.name.toLowerCase();
          const own = edit.sheet === sheet;
          const a1 = findRefs(edit.text);
          const structured = own ? tables(store).structuredRefs(edit.text, edit.sheet, edit.cell, new Set(a1.map((r) => r.color)).size) : [];
          for (const ref of [...a1, ...structured.map((x) => ({ ...x, sheet: null }))]) {
            if (ref.sheet ? ref.sheet.toLowerCase() !== sheetName : !own) continue;
            const rx = geo.col.offset(ref.range.c0) - cs.scroll;
            const ry = geo.row.offset(ref.range.r0) - rs.scroll;
            const rw = geo.col.offset(ref.range.c1 + 1) - geo.col.offset(ref.range.c0);
            const rh = geo.row.offset(ref.range.r1 + 1) - geo.row.offset(ref.range.r0);
            ctx.fillStyle = `${ref.color}1a`;
            ctx.fillRect(rx, ry, rw, rh);
            ctx.strokeStyle = ref.color!;
            ctx.lineWidth = 2;
            const pointed = edit.point && edit.point.start === ref.start;
            ctx.setLineDash(pointed ? [5, 3] : []);
            ctx.strokeRect(rx + 1, ry + 1, rw - 2, rh - 2);
            ctx.setLineDash([]);
          }
        }
        for (const area of st.selection.areas ?? []) {
          const ax = geo.col.offset(area.c0) - cs.scroll;
          const ay = geo.row.offset(area.r0) - rs.scroll;
          ctx.fillStyle = 'rgba(33, 115, 70, 0.12)';
          ctx.fillRect(ax, ay, geo.col.offset(area.c1 + 1) - geo.col.offset(area.c0), geo.row.offset(area.r1 + 1) - geo.row.offset(area.r0));
        }
        // the copied range's marching ants, and the fill handle's target while dragging
        const outline = (r: Rect, color: string, dash: number[], offset: number) => {
          ctx.strokeStyle = color;
          ctx.lineWidth = 2;
          ctx.setLineDash(dash);
          ctx.lineDashOffset = offset;
          ctx.strokeRect(geo.col.offset(r.c0) - cs.scroll + 1, geo.row.offset(r.r0) - rs.scroll + 1, geo.col.offset(r.c1 + 1) - geo.col.offset(r.c0) - 2, geo.row.offset(r.r1 + 1) - geo.row.offset(r.r0) - 2);
          ctx.setLineDash([]);
          ctx.lineDashOffset = 0;
        };
        if (st.clipMark && st.clipMark.sheet === sheet) outline(st.clipMark.range, '#217346', [4, 4], -Math.floor(performance.now() / 60) % 8);
        const fd = fillDrag.current;
        if (fd?.target) outline(union(fd.src, fd.target), '#7a7a7a', [3, 3], 0);
        ctx.restore();
      }
      // frozen-pane lines
      ctx.fillStyle = '#8a8a8a';
      if (L.frozenW > 0) ctx.fillRect(L.hx + L.frozenW - 1, L.hy, 1, L.height);
      if (L.frozenH > 0) ctx.fillRect(L.hx, L.hy + L.frozenH - 1, L.width, 1);
      // split bars
      for (const [axis, pos] of [['x', L.splitX], ['y', L.splitY]] as const) {
        if (pos <= 0) continue;
        ctx.fillStyle = '#d6d6d6';
        if (axis === 'x') ctx.fillRect(L.hx + pos - 2, L.hy, 5, L.height);
        else ctx.fillRect(L.hx, L.hy + pos - 2, L.width, 5);
        ctx.fillStyle = '#a6a6a6';
        if (axis === 'x') {
          ctx.fillRect(L.hx + pos - 3, L.hy, 1, L.height);
          ctx.fillRect(L.hx + pos + 3, L.hy, 1, L.height);
        } else {
          ctx.fillRect(L.hx, L.hy + pos - 3, L.width, 1);
          ctx.fillRect(L.hx, L.hy + pos + 3, L.width, 1);
        }
      }
      // fill handle
      if (!st.edit) {
        const hxp = screenPos(geo.col.offset(sel.c1 + 1), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
        const hyp = screenPos(geo.row.offset(sel.r1 + 1), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
        const whole = sel.r0 === 0 && sel.c0 === 0 && sel.r1 === LAST_ROW && sel.c1 === LAST_COL;
        if (hxp !== null && hyp !== null && !whole && hxp <= L.width && hyp <= L.height) {
          ctx.fillStyle = '#ffffff';
          ctx.fillRect(L.hx + hxp - 5, L.hy + hyp - 5, 8, 8);
          ctx.fillStyle = '#217346';
          ctx.fillRect(L.hx + hxp - 4, L.hy + hyp - 4, 6, 6);
        }
      }
      // Flash Fill's suggestion: the texts it would write, in grey, and its hint box
      const flash = store.controllers.flash.preview;
      const hint = flashHint.current;
      let hintAt: { x: number; y: number } | null = null;
      if (flash && flash.sheet === sheet) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(L.hx, L.hy, L.width, L.height);
        ctx.clip();
        ctx.font = `${(11 * 96) / 72}px Calibri, Carlito, Arial, sans-serif`;
        ctx.fillStyle = '#a6a6a6';
        ctx.textAlign = 'left';
        ctx.textBaseline = 'bottom';
        for (const c of flash.cells.slice(0, 400)) {
          const b = gridBox(L, c.row, flash.col);
          if (!b || b.w <= 0 || b.h <= 0 || b.y > L.hy + L.height || b.y + b.h < L.hy) continue;
          hintAt ??= { x: b.x + b.w + 4, y: b.y };
          ctx.save();
          ctx.beginPath();
          ctx.rect(b.x, b.y, b.w, b.h);
          ctx.clip();
          ctx.fillText(c.input, b.x + 3, b.y + b.h - 2);
          ctx.restore();
        }
        ctx.restore();
      }
      if (hint) {
        if (!hintAt) hint.hidden = true;
        else {
          hint.hidden = false;
          hint.style.left = `${hintAt.x}px`;
          hint.style.top = `${hintAt.y}px`;
        }
      }
      if (L.headers) {
        ctx.save();
        ctx.translate(L.gx, L.gy);
        drawHeaders(ctx, { headerWidth: L.hx - L.gx, cols: geo.col, rows: geo.row, colSegs: L.colSegs, rowSegs: L.rowSegs, width: L.width, height: L.height, selection: sel, guide: guide.current, r1c1: store.editing.r1c1() });
        ctx.restore();
        if (L.gx > 0 || L.gy > 0) drawGutters(ctx, L, gutterLayout(store, L));
      }
      const box = editorBox.current;
      if (box) {
        const ed = st.edit as EditState | null;
        const at = ed && ed.sheet === sheet ? ed.cell : store.activeAnchor();
        const m = store.mergeAt(at.row, at.col) ?? { r0: at.row, c0: at.col, r1: at.row, c1: at.col };
        const ex = screenPos(geo.col.offset(m.c0), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
        const ey = screenPos(geo.row.offset(m.r0), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
        box.style.left = `${L.hx + (ex ?? -10000)}px`;
        box.style.top = `${L.hy + (ey ?? -10000)}px`;
        box.style.setProperty('--mv-ed-w', `${geo.col.offset(m.c1 + 1) - geo.col.offset(m.c0)}px`);
        box.style.setProperty('--mv-ed-h', `${geo.row.offset(m.r1 + 1) - geo.row.offset(m.r0) + 1}px`);
      }
      // the Auto Fill Options button at the corner of the last drag fill
      const btn = fillOpts.current;
      if (btn) {
        const fo = store.clip.fillOptions();
        const u = fo ? union(fo.src, fo.target) : null;
        const bx = u ? screenPos(geo.col.offset(u.c1 + 1), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) : null;
        const by = u ? screenPos(geo.row.offset(u.r1 + 1), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) : null;
        const shown = !(bx === null || by === null || bx > L.width || by > L.height);
        if (!shown) delete btn.dataset.shown;
        else {
          btn.dataset.shown = '';
          btn.style.left = `${L.hx + bx! + 2}px`;
          btn.style.top = `${L.hy + by! + 2}px`;
        }
      }
      // the annotation layer follows the scrolled pane
      {
        const cs = L.colSegs.at(-1)!;
        const rs = L.rowSegs.at(-1)!;
        const ox = L.hx + cs.at - cs.scroll;
        const oy = L.hy + rs.at - rs.scroll;
        // frozen columns and rows keep their own place
        const fx = L.frozenW > 0 ? L.originX + L.frozenW : -1;
        const fy = L.frozenH > 0 ? L.originY + L.frozenH : -1;
        notes.setScreen({
          sheet,
          left: L.hx,
          top: L.hy,
          width: L.width,
          height: L.height,
          x: (v) => (v < fx ? L.hx + v - L.originX : v + ox),
          y: (v) => (v < fy ? L.hy + v - L.originY : v + oy),
          r0: geo.row.indexAt(rs.scroll),
          r1: geo.row.indexAt(rs.scroll + Math.max(0, rs.size - 1)),
          c0: geo.col.indexAt(cs.scroll),
          c1: geo.col.indexAt(cs.scroll + Math.max(0, cs.size - 1)),
          key: `${sheet}:${ox}:${oy}:${fx}:${fy}:${L.hx}:${L.hy}:${L.width}:${L.height}:${st.version}`,
        });
        notes.of(sheet);
        // a chart sheet's chart fills what the grid shows of it
        if (store.controllers.charts.isChartSheet(sheet)) store.controllers.charts.setChartSheetArea({ x: cs.scroll, y: rs.scroll, w: Math.max(1, L.width), h: Math.max(1, L.height) });
      }
      el.dataset.activeCell = cellName(store.activeAnchor().row, store.activeAnchor().col);
      el.dataset.selection = rectName(sel);
      // The active cell as the grid's active descendant: a new id per cell, so
      // that moving is announced, and its address and shown text as its name.
      const cellEl = a11yCell.current;
      if (cellEl) {
        const act = store.activeAnchor();
        const id = `mv-cell-${sheet}-${act.row}-${act.col}`;
        const label = activeCellLabel(store);
        if (cellEl.id !== id) cellEl.id = id;
        if (cellEl.getAttribute('aria-label') !== label) cellEl.setAttribute('aria-label', label);
        const setOnce = (e: Element, name: string, value: string) => e.getAttribute(name) !== value && e.setAttribute(name, value);
        setOnce(cellEl, 'aria-colindex', String(act.col + 1));
        setOnce(a11yRow.current!, 'aria-rowindex', String(act.row + 1));
        if (sc.getAttribute('aria-activedescendant') !== id) sc.setAttribute('aria-activedescendant', id);
      }
    };
    const schedule = () => {
      if (!frame.current) frame.current = requestAnimationFrame(draw);
    };
    store.scheduleFrame = schedule;
    store.focusGrid = () => (store.getState().edit ? store.editing.focusEditor() : sc.focus({ preventScroll: true }));
    store.viewport = () => {
      const L = layoutOf(store, sc);
      const geo = store.geometry();
      const view = store.sheetView();
      const paneRow = geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
      const paneCol = geo.col.indexAt(L.colSegs.at(-1)!.scroll);
      const topRow = view.frozenRows > 0 ? view.topRow : L.splitY > 0 ? geo.row.indexAt(L.rowSegs[0].scroll) : paneRow;
      const leftCol = view.frozenCols > 0 ? view.leftCol : L.splitX > 0 ? geo.col.indexAt(L.colSegs[0].scroll) : paneCol;
      return { sheet: store.getState().activeSheet, topRow, leftCol, paneRow, paneCol };
    };
    store.visibleArea = () => {
      const L = layoutOf(store, sc);
      const cs = L.colSegs.at(-1)!;
      const rs = L.rowSegs.at(-1)!;
      return { x: cs.scroll, y: rs.scroll, w: cs.size, h: rs.size };
    };
    store.splitHere = () => {
      const L = layoutOf(store, sc);
      const geo = store.geometry();
      const a = store.activeAnchor();
      const paneRow = geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
      const paneCol = geo.col.indexAt(L.colSegs.at(-1)!.scroll);
      let x = a.col > paneCol ? (screenPos(geo.col.offset(a.col), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) ?? 0) : 0;
      let y = a.row > paneRow ? (screenPos(geo.row.offset(a.row), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) ?? 0) : 0;
      if (x <= 0 || x >= L.width) x = 0;
      if (y <= 0 || y >= L.height) y = 0;
      if (x === 0 && y === 0) {
        x = Math.round(L.width / 2);
        y = Math.round(L.height / 2);
      }
      return {
        splitX: Math.round(x * 15),
        splitY: Math.round(y * 15),
        topRow: paneRow,
        leftCol: paneCol,
        paneRow: y ? geo.row.indexAt(sheetPos(y, L.scrollY, L.originY, 0)) : paneRow,
        paneCol: x ? geo.col.indexAt(sheetPos(x, L.scrollX, L.originX, 0)) : paneCol,
      };
    };
    store.revealCell = (row, col) => {
      requestAnimationFrame(() => {
        const L = layoutOf(store, sc);
        const geo = store.geometry();
        if (row + 20 >= grown.current.rows) grown.current.rows = Math.max(grown.current.rows, row + 50);
        if (col + 5 >= grown.current.cols) grown.current.cols = Math.max(grown.current.cols, col + 10);
        const ext = store.usedExtent();
        sizeSpacer(spacer.current!, L, geo, Math.min(MAX_ROWS, Math.max(200, ext.lastRow + 51, grown.current.rows)), Math.min(MAX_COLS, Math.max(30, ext.lastCol + 11, grown.current.cols)));
        const sy = revealScroll(geo.row.offset(row), geo.row.offset(row + 1), L.scrollY, L.height, L.originY, L.frozenH);
        const sx = revealScroll(geo.col.offset(col), geo.col.offset(col + 1), L.scrollX, L.width, L.originX, L.frozenW);
        if (sy !== null) sc.scrollTop = sy;
        if (sx !== null) sc.scrollLeft = sx;
        schedule();
      });
    };
    const measureCanvas = document.createElement('canvas').getContext('2d')!;
    const cache = new Map<string, number>();
    // Setting a canvas's font parses it: done only when the font changes.
    let measureFont = '';
    store.measure = (text, font) => {
      const key = `${font}\u0000${text}`;
      let w = cache.get(key);
      if (w === undefined) {
        if (cache.size > 20000) cache.clear();
        if (font !== measureFont) measureCanvas.font = measureFont = font;
        w = measureCanvas.measureText(text).width;
        cache.set(key, w);
      }
      return w;
    };
    const unsub = store.subscribe(schedule);
    // marching ants move while a copy is pending
    const ants = setInterval(() => {
      if (store.getState().clipMark) schedule();
    }, 120);
    // Keyboard copy, cut and paste arrive as the page's clipboard events;
    // they belong to the grid unless an edit, a field or a dialog has them.
    const ours = (target: EventTarget | null) => {
      const st = store.getState();
      if (st.edit || st.dialog || !st.info) return false;
      return !targetContext(target).inField;
    };
    const onCopy = (e: ClipboardEvent) => {
      if (!ours(e.target)) return;
      e.preventDefault();
      const cut = e.type === 'cut';
      // at once only when the document's extent is current: the loaded cells alone would cut a long column short
      const ext = store.exactExtent();
      const r = ext && clipToExtent(store.selectionRect(), ext);
      if (r && store.clip.loaded(store.getState().activeSheet, r)) e.clipboardData?.setData('text/plain', store.clip.copyNow(cut, r));
      // the keys after it wait for the cells: a move before they arrive would copy the wrong ones
      else void store.keys.hold(store.clip.copy(cut).then(writeSystemText));
    };
    const onPaste = (e: ClipboardEvent) => {
      if (!ours(e.target)) return;
      e.preventDefault();
      // an image file while no cells are held becomes a picture
      const file = e.clipboardData?.files?.[0];
      if (file && file.type.startsWith('image/') && !store.clip.hasClip()) return void pictures(store).pasteImage(file);
      pasteText(e.clipboardData?.getData('text/plain') ?? '');
    };
    const pasteText = (text: string) => {
      // a copied chart pastes when no cells wait on the page's clipboard
      if (store.controllers.charts.hasClip() && !store.clip.hasClip()) void store.keys.hold(store.controllers.charts.paste());
      else if (!text && store.clip.hasClip()) void store.keys.hold(store.clip.paste(null));
      else if (text || store.clipboard) void store.keys.hold(store.clip.paste(text || store.clipboard));
    };
    // A copy, cut or paste key held back while earlier keys took effect comes
    // back without its clipboard event: the grid does its part itself, a text
    // field gets its own.
    store.keys.keyDefault = (k, target) => {
      const clip = (k.ctrlKey || k.metaKey) && !k.altKey && !k.shiftKey ? ({ c: 'copy', x: 'cut', v: 'paste' } as const)[k.key.toLowerCase() as 'c' | 'x' | 'v'] : undefined;
      if (!clip) return void fieldDefault(k, target);
      if (!ours(target)) return void document.execCommand(clip);
      if (clip === 'paste') return pasteText('');
      const cut = clip === 'cut';
      const range = store.selectionRect();
      if (store.clip.loaded(store.getState().activeSheet, range)) void writeSystemText(store.clip.copyNow(cut));
      else void store.keys.hold(store.clip.copy(cut).then(writeSystemText));
    };
    window.addEventListener('keydown', store.keys.onKeyDown, true);
    document.addEventListener('copy', onCopy);
    document.addEventListener('cut', onCopy);
    document.addEventListener('paste', onPaste);
    const unbusy = store.watchBusy((b) => {
      if (b) root.current?.setAttribute('data-busy', '');
      else root.current?.removeAttribute('data-busy');
    });
    const ro = new ResizeObserver(schedule);
    ro.observe(sc);
    // a zoomed grid has a fixed size: its area's changes size it again
    if (root.current?.parentElement) ro.observe(root.current.parentElement);
    sc.addEventListener('scroll', schedule, { passive: true });
    // When the sheet or its pane layout changes, scroll to where the view says the panes start.
    let lastKey = '';
    const onSheet = store.subscribe(() => {
      const sheet = store.getState().activeSheet;
      const view = store.sheetView();
      const splitDown = !view.frozenRows && !view.frozenCols && (view.splitY ?? 0) > 0;
      const splitAcross = !view.frozenRows && !view.frozenCols && (view.splitX ?? 0) > 0;
      // Another document counts as another sheet even when its first sheet
      // has the same id and view: it opens at its own saved view.
      const key = JSON.stringify([store.documentCount, sheet, view.frozenRows, view.frozenCols, view.topRow, view.leftCol, splitAcross, splitDown]);
      if (key === lastKey) return;
      const sheetChanged = !lastKey.startsWith(`[${store.documentCount},${sheet},`);
      lastKey = key;
      if (sheetChanged) grown.current = { rows: 0, cols: 0, sheet };
      const geo = store.geometry();
      grown.current.rows = Math.max(grown.current.rows, view.topRow + view.frozenRows + 60);
      grown.current.cols = Math.max(grown.current.cols, view.leftCol + view.frozenCols + 20);
      const sp = splitState(sc);
      sp.scrollY0 = splitDown ? geo.row.offset(view.topRow) : 0;
      sp.scrollX0 = splitAcross ? geo.col.offset(view.leftCol) : 0;
      const paneRow = view.paneRow ?? view.topRow;
      const paneCol = view.paneCol ?? view.leftCol;
      const pRow = view.frozenRows > 0 ? Math.max(paneRow, view.topRow + view.frozenRows) : splitDown ? paneRow : view.topRow;
      const pCol = view.frozenCols > 0 ? Math.max(paneCol, view.leftCol + view.frozenCols) : splitAcross ? paneCol : view.leftCol;
      const top = geo.row.offset(pRow) - (view.frozenRows > 0 ? geo.row.offset(view.topRow + view.frozenRows) : 0);
      const left = geo.col.offset(pCol) - (view.frozenCols > 0 ? geo.col.offset(view.leftCol + view.frozenCols) : 0);
      const ext = store.usedExtent();
      const L = layoutOf(store, sc);
      sizeSpacer(spacer.current!, L, geo, Math.min(MAX_ROWS, Math.max(200, ext.lastRow + 51, grown.current.rows)), Math.min(MAX_COLS, Math.max(30, ext.lastCol + 11, grown.current.cols)));
      sc.scrollTop = Math.max(0, top);
      sc.scrollLeft = Math.max(0, left);
    });
    schedule();
    return () => {
      unsub();
      clearInterval(ants);
      document.removeEventListener('copy', onCopy);
      document.removeEventListener('cut', onCopy);
      document.removeEventListener('paste', onPaste);
      window.removeEventListener('keydown', store.keys.onKeyDown, true);
      store.keys.keyDefault = null;
      onSheet();
      unbusy();
      ro.disconnect();
      sc.removeEventListener('scroll', schedule);
      if (frame.current) cancelAnimationFrame(frame.current);
    };
  }, [store]);

  /** A client point in the grid's own (unzoomed) pixels. */
  const point = (e: { clientX: number; clientY: number }) => {
    const el = root.current!;
    const r = el.getBoundingClientRect();
    const f = r.width / Math.max(1, el.offsetWidth) || 1;
    return { x: (e.clientX - r.left) / f, y: (e.clientY - r.top) / f };
  };

  /** Two touch points zoom the grid (50..200 %) around their midpoint; the zoom is stored when they lift. */
  const onTouchPointer = (e: PointerEvent): boolean => {
    if (e.pointerType !== 'touch') return false;
    const map = touches.current;
    if (e.type === 'pointerdown') map.set(e.pointerId, { x: e.clientX, y: e.clientY });
    else if (e.type === 'pointermove' && map.has(e.pointerId)) map.set(e.pointerId, { x: e.clientX, y: e.clientY });
    else if (e.type === 'pointerup' || e.type === 'pointercancel') map.delete(e.pointerId);
    const pts = [...map.values()];
    const dist = pts.length >= 2 ? Math.hypot(pts[0].x - pts[1].x, pts[0].y - pts[1].y) : 0;
    if (pts.length >= 2 && !pinch.current) {
      pinch.current = { d0: Math.max(1, dist), z0: store.sheetView().zoom, selection: store.getState().selection };
      return true;
    }
    if (pinch.current && pts.length >= 2) {
      pinchZoom.current = Math.max(50, Math.min(200, Math.round(((pinch.current.z0 * dist) / pinch.current.d0) * 100) / 100));
      store.scheduleFrame();
      return true;
    }
    if (pinch.current && pts.length < 2) {
      const zoom = pinchZoom.current;
      store.select(pinch.current.selection);
      pinch.current = null;
      pinchZoom.current = null;
      if (zoom !== null) void store.setSheetView({ zoom });
      return true;
    }
    return false;
  };

  /** A cell's box in grid coordinates (as `point` gives them); null off screen. */
  const gridBox = (L: Layout, row: number, col: number) => {
    const geo = store.geometry();
    const x = screenPos(geo.col.offset(col), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
    const y = screenPos(geo.row.offset(row), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
    if (x === null || y === null) return null;
    return { x: L.hx + x, y: L.hy + y, w: geo.col.size(col), h: geo.row.size(row) };
  };
  /** The same box in window coordinates. */
  const clientBox = (row: number, col: number) => {
    const el = root.current;
    const sc = scroller.current;
    if (!el || !sc) return null;
    const b = gridBox(layoutOf(store, sc), row, col);
    if (!b) return null;
    const r = el.getBoundingClientRect();
    const f = r.width / Math.max(1, el.offsetWidth) || 1;
    return { x: r.left + b.x * f, y: r.top + b.y * f, w: b.w * f, h: b.h * f };
  };
  useEffect(() => {
    const ops = sortFilter(store);
    ops.cellBox = clientBox;
    return () => {
      if (ops.cellBox === clientBox) ops.cellBox = null;
    };
  });
  /** Opens the filter panel when the press is on (or within 2 px of) a filter button. */
  const filterButtonPress = (L: Layout, hit: GridHit, p: { x: number; y: number }): boolean => {
    if (hit.kind !== 'cell') return false;
    const ops = sortFilter(store);
    const col = ops.buttonAt(hit.row, hit.col, (c) => {
      const b = gridBox(L, hit.row, c);
      return b ? filterButtonBox(b.x, b.y, b.w, b.h) : null;
    }, p.x, p.y);
    if (col === null) return tableFilterButtonPress(L, hit, p);
    const box = clientBox(hit.row, col);
    ops.openFilterMenu(col, box ? { x: box.x, y: box.y + box.h } : { x: p.x, y: p.y });
    return true;
  };
  /** The same for the filter buttons of a table's header row: the panel over the table's filter. */
  const tableFilterButtonPress = (L: Layout, hit: GridHit & { kind: 'cell' }, p: { x: number; y: number }): boolean => {
    for (const c of [hit.col, hit.col - 1, hit.col + 1]) {
      if (c < 0) continue;
      const at = tables(store).filterButtonAt(hit.row, c);
      if (!at) continue;
      const b = gridBox(L, hit.row, c);
      const box = b ? filterButtonBox(b.x, b.y, b.w, b.h) : null;
      if (!box || !nearButton(box, p.x, p.y)) continue;
      const cb = clientBox(hit.row, c);
      store.openDialog({ kind: 'filterMenu', col: c, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y }, table: at.table.id });
      return true;
    }
    return false;
  };

  /** A press within 2 px of a pivot button: +/- toggles the label, a drop-down opens the pivot filter. */
  const pivotButtonPress = (L: Layout, hit: GridHit, p: { x: number; y: number }): boolean => {
    if (hit.kind !== 'cell') return false;
    const ctl = pivots(store);
    if (ctl.of().length === 0) return false;
    const cache = store.cache(store.getState().activeSheet);
    for (const c of [hit.col, hit.col - 1, hit.col + 1]) {
      if (c < 0) continue;
      const v = cache.cell(hit.row, c);
      const b = v ? ctl.buttonOf(v) : null;
      if (!v || !b) continue;
      const g = gridBox(L, hit.row, c);
      if (!g) continue;
      const box = b.kind === 'expand' ? expandButtonBox(g.x, g.y, g.h, store.style(v.style ?? 0).alignment?.indent ?? 0) : filterButtonBox(g.x, g.y, g.w, g.h);
      if (!box || !nearButton(box, p.x, p.y)) continue;
      const tag = v.pivot!;
      if (b.kind === 'expand') void ctl.expandCollapse(tag.id, tag.field!, tag.item!, !b.collapsed);
      else {
        store.select({ anchor: { row: hit.row, col: c }, focus: { row: hit.row, col: c } });
        const cb = clientBox(hit.row, c);
        store.openDialog({ kind: 'pivotFilter', id: tag.id, target: b.target, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y } });
      }
      return true;
    }
    return false;
  };

  /** Opens the total-row menu when the press is within 2 px of the active totals cell's button. */
  const totalsButtonPress = (L: Layout, p: { x: number; y: number }): boolean => {
    const a = store.activeAnchor();
    const hit = tables(store).totalsCellAt(a.row, a.col);
    if (!hit) return false;
    const b = gridBox(L, a.row, a.col);
    const box = b ? totalsButtonBox(b.x, b.y, b.w, b.h) : null;
    if (!box || !nearButton(box, p.x, p.y)) return false;
    const cb = clientBox(a.row, a.col);
    store.openDialog({ kind: 'totalsMenu', id: hit.table.id, col: a.col, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y } });
    return true;
  };

  const onPointerDown = (e: PointerEvent) => {
    if (onTouchPointer(e)) return;
    if (e.button !== 0) return;
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    const p = point(e);
    if (p.x > sc.clientWidth || p.y > sc.clientHeight) return; // scrollbars
    const hit = hitTest(store, L, p.x, p.y, e.pointerType === 'touch');
    const st = store.getState();
    if (hit.kind === 'none') return;
    if (!st.edit && totalsButtonPress(L, p)) {
      e.preventDefault();
      return;
    }
    if (!st.edit && filterButtonPress(L, hit, p)) {
      e.preventDefault();
      return;
    }
    if (!st.edit && pivotButtonPress(L, hit, p)) {
      e.preventDefault();
      return;
    }
    const notes = annotations(store);
    // a press on another cell lets a pinned thread card and a selected note go
    if (notes.pinned && !(hit.kind === 'cell' && hit.row === notes.pinned.row && hit.col === notes.pinned.col)) notes.pin(null);
    if (notes.selectedNote) notes.selectNote(null);
    if (!st.edit && hit.kind === 'cell' && (e.ctrlKey || e.metaKey) && !e.shiftKey && store.cellAt(hit.row, hit.col)?.link) {
      // Ctrl+click follows the cell's link instead of adding to the selection
      e.preventDefault();
      store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      void annotations(store).follow({ sheet: st.activeSheet, row: hit.row, col: hit.col });
      return;
    }
    const pointable = hit.kind === 'cell' || hit.kind === 'colHeader' || hit.kind === 'rowHeader';
    if (st.edit && pointable && store.editing.canPoint()) {
      e.preventDefault();
      const ed = store.editing.edit!;
      const pos = (h: GridHit): { a: { row: number; col: number }; f: { row: number; col: number } } | null =>
        h.kind === 'cell'
          ? { a: { row: h.row, col: h.col }, f: { row: h.row, col: h.col } }
          : h.kind === 'colHeader'
            ? { a: { row: 0, col: h.col }, f: { row: LAST_ROW, col: h.col } }
            : h.kind === 'rowHeader'
              ? { a: { row: h.row, col: 0 }, f: { row: h.row, col: LAST_COL } }
              : null;
      const p0 = pos(hit)!;
      const anchorAt = e.shiftKey && ed.point && ed.selStart === ed.point.end ? ed.point.anchor : p0.a;
      store.editing.pointRange(anchorAt, p0.f);
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const h = pos(hitTest(store, layoutOf(store, sc), q.x, q.y));
        if (h) store.editing.pointRange(anchorAt, h.f);
      };
      const up = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', up);
        store.editing.focusEditor();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', up);
      return;
    }
    if (st.edit && hit.kind !== 'colEdge' && hit.kind !== 'rowEdge' && !store.commitEditNow()) return;
    if (e.pointerType === 'touch' && hit.kind === 'cell') {
      // a touch on a cell selects it only as a tap: short, still, and not part of a pinch
      const t0 = performance.now();
      const x0 = e.clientX;
      const y0 = e.clientY;
      const up = (ev: PointerEvent) => {
        window.removeEventListener('pointerup', up);
        onTouchPointer(ev);
        if (pinch.current || performance.now() - t0 > 500 || Math.hypot(ev.clientX - x0, ev.clientY - y0) > 10) return;
        const sel = store.getState().selection;
        const single = sel.anchor.row === sel.focus.row && sel.anchor.col === sel.focus.col && !sel.range;
        if (single && sel.anchor.row === hit.row && sel.anchor.col === hit.col) store.editing.beginEdit(null, 'cell');
        else store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      };
      window.addEventListener('pointerup', up);
      return;
    }
    e.preventDefault();
    sc.focus({ preventScroll: true });
    const geo = store.geometry();
    const anchor = st.selection.anchor;
    const move = (fn: (h: GridHit) => void, up?: () => void) => {
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        fn(hitTest(store, layoutOf(store, sc), q.x, q.y));
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        up?.();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
    };
    if (hit.kind === 'splitter') {
      const sp = splitState(sc);
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const Lnow = layoutOf(store, sc);
        if (hit.axis !== 'y') sp.liveX = Math.max(0, Math.min(Lnow.width, q.x - Lnow.hx));
        if (hit.axis !== 'x') sp.liveY = Math.max(0, Math.min(Lnow.height, q.y - Lnow.hy));
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        const Lnow = layoutOf(store, sc);
        const patch: Record<string, number> = {};
        const settle = (v: number | null, size: number) => (v === null ? null : v < 8 || v > size - 8 ? 0 : Math.round(v * 15));
        const x = settle(sp.liveX, Lnow.width);
        const y = settle(sp.liveY, Lnow.height);
        if (x !== null) patch.splitX = x;
        if (y !== null) patch.splitY = y;
        sp.liveX = null;
        sp.liveY = null;
        if (Object.keys(patch).length) void store.setSheetView(patch);
        store.scheduleFrame();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      return;
    }
    if (hit.kind === 'colEdge' || hit.kind === 'rowEdge') {
      const axis = hit.kind === 'colEdge' ? 'x' : 'y';
      const index = hit.kind === 'colEdge' ? hit.col : hit.row;
      const g = axis === 'x' ? geo.col : geo.row;
      const start = g.size(index);
      const startPos = axis === 'x' ? p.x : p.y;
      const zoomF = sc.getBoundingClientRect().width / Math.max(1, sc.offsetWidth) || 1;
      let size = start;
      const edgeScreen = () => (axis === 'x' ? (screenPos(g.offset(index), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) ?? 0) : (screenPos(g.offset(index), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) ?? 0));
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        size = Math.max(0, Math.round(start + ((axis === 'x' ? q.x : q.y) - startPos) / zoomF));
        guide.current = { axis, pos: edgeScreen() + size };
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        guide.current = null;
        store.scheduleFrame();
        if (size !== start) void (axis === 'x' ? store.setColWidth(index, size) : store.setRowHeight(index, size));
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      return;
    }
    if (hit.kind === 'pageBreak') {
      // Dragged to a cell, the break stands before that cell's row or column.
      const { axis, at } = hit;
      breakDrag.current = { axis, from: at, to: at };
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const Lnow = layoutOf(store, sc);
        const g = store.geometry();
        const sxq = sheetPos(q.x - Lnow.hx, Lnow.scrollX, Lnow.originX, Lnow.frozenW, Lnow.splitX, Lnow.scrollX0);
        const syq = sheetPos(q.y - Lnow.hy, Lnow.scrollY, Lnow.originY, Lnow.frozenH, Lnow.splitY, Lnow.scrollY0);
        breakDrag.current = { axis, from: at, to: Math.max(1, axis === 'rows' ? g.row.indexAt(syq) : g.col.indexAt(sxq)) };
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        const drag = breakDrag.current;
        breakDrag.current = null;
        store.scheduleFrame();
        const info = store.sheetInfo();
        if (!drag || !info || drag.to === drag.from) return;
        void applyBreaks(store, [{ type: 'setPageBreaks', sheet: info.id, axis, breaks: movedBreaks(manualBreaks(info, axis), drag.from, drag.to) }]);
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
      return;
    }
    if (hit.kind === 'outline') {
      const sheet = store.getState().activeSheet;
      void store.applyChecked(
        hit.index === undefined
          ? { type: 'showOutlineLevel', sheet, axis: hit.axis, level: hit.level }
          : { type: 'setOutlineCollapsed', sheet, axis: hit.axis, index: hit.index, collapsed: !hit.collapsed },
      );
      return;
    }
    if (hit.kind === 'corner') {
      store.select({ anchor: { row: 0, col: 0 }, focus: { row: LAST_ROW, col: LAST_COL } });
      return;
    }
    if (hit.kind === 'colHeader') {
      const a = e.shiftKey ? anchor.col : hit.col;
      store.select({ anchor: { row: 0, col: a }, focus: { row: LAST_ROW, col: hit.col } });
      move(
        (h) => h.kind === 'colHeader' && store.select({ anchor: { row: 0, col: a }, focus: { row: LAST_ROW, col: h.col } }),
        () => void store.clip.selectionDone(),
      );
      return;
    }
    if (hit.kind === 'rowHeader') {
      const a = e.shiftKey ? anchor.row : hit.row;
      store.select({ anchor: { row: a, col: 0 }, focus: { row: hit.row, col: LAST_COL } });
      move(
        (h) => h.kind === 'rowHeader' && store.select({ anchor: { row: a, col: 0 }, focus: { row: h.row, col: LAST_COL } }),
        () => void store.clip.selectionDone(),
      );
      return;
    }
    if (hit.kind === 'fillHandle') {
      const src = selRect(st.selection);
      const drag: { src: Rect; target: Rect | null } = { src, target: null };
      fillDrag.current = drag;
      let mode: FillMode = 'auto';
      let seq = 0;
      const sheet = st.activeSheet;
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const h = hitTest(store, layoutOf(store, sc), q.x, q.y);
        mode = ev.ctrlKey || ev.metaKey ? 'alternate' : 'auto';
        const next = h.kind === 'cell' ? fillTarget(src, h) : h.kind === 'fillHandle' ? null : drag.target;
        if (JSON.stringify(next) === JSON.stringify(drag.target)) {
          setFillTip((tip) => (tip ? { ...tip, x: ev.clientX + 14, y: ev.clientY + 16 } : tip));
          return;
        }
        drag.target = next;
        store.scheduleFrame();
        const my = ++seq;
        if (!next) return setFillTip(null);
        const at = { x: ev.clientX + 14, y: ev.clientY + 16 };
        store.api.fillPreview(sheet, src, next, mode).then(
          (text) => my === seq && setFillTip(text ? { ...at, text } : null),
          () => my === seq && setFillTip(null),
        );
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        seq++;
        fillDrag.current = null;
        setFillTip(null);
        store.scheduleFrame();
        if (drag.target) void store.clip.fill(drag.target, mode);
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
      return;
    }
    if (hit.kind === 'cell') {
      const a = e.shiftKey ? anchor : { row: hit.row, col: hit.col };
      store.select({ anchor: a, focus: { row: hit.row, col: hit.col } });
      move(
        (h) => h.kind === 'cell' && store.select({ anchor: a, focus: { row: h.row, col: h.col } }),
        () => void store.clip.selectionDone(),
      );
    }
  };

  const onDblClick = (e: MouseEvent) => {
    const L = layoutOf(store, scroller.current!);
    const p = point(e);
    const hit = hitTest(store, L, p.x, p.y);
    if (hit.kind === 'splitter') void store.setSheetView(hit.axis === 'both' ? { splitX: 0, splitY: 0 } : hit.axis === 'x' ? { splitX: 0 } : { splitY: 0 });
    else if (hit.kind === 'colEdge') void store.autofitCols([hit.col]);
    else if (hit.kind === 'rowEdge') void store.autofitRow(hit.row);
    else if (hit.kind === 'fillHandle') void store.clip.fillToData();
    else if (hit.kind === 'cell' && !store.getState().edit) {
      if (store.cellAt(hit.row, hit.col)?.pivot) void pivots(store).doubleClick(hit.row, hit.col).then((done) => !done && pivots(store).refuseEdit());
      else store.beginEditHook?.('edit');
    }
  };

  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    const L = layoutOf(store, scroller.current!);
    const p = point(e);
    const hit = hitTest(store, L, p.x, p.y);
    const sel = selRect(store.getState().selection);
    if (hit.kind === 'cell') {
      if (!(hit.row >= sel.r0 && hit.row <= sel.r1 && hit.col >= sel.c0 && hit.col <= sel.c1)) store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.cell'), items: menuEntries(cellMenu(!!tables(store).active()), commands) });
    } else if (hit.kind === 'colHeader' || hit.kind === 'colEdge') {
      const whole = sel.r0 === 0 && sel.r1 === LAST_ROW && hit.col >= sel.c0 && hit.col <= sel.c1;
      if (!whole) store.select({ anchor: { row: 0, col: hit.col }, focus: { row: LAST_ROW, col: hit.col } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.column'), items: menuEntries(COLUMN_MENU, commands) });
    } else if (hit.kind === 'rowHeader' || hit.kind === 'rowEdge') {
      const whole = sel.c0 === 0 && sel.c1 === LAST_COL && hit.row >= sel.r0 && hit.row <= sel.r1;
      if (!whole) store.select({ anchor: { row: hit.row, col: 0 }, focus: { row: hit.row, col: LAST_COL } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.row'), items: menuEntries(ROW_MENU, commands) });
    }
  };

  const onPointerMove = (e: PointerEvent) => {
    if (onTouchPointer(e)) return;
    if (e.buttons) return;
    const hit = hitTest(store, layoutOf(store, scroller.current!), point(e).x, point(e).y, e.pointerType === 'touch');
    annotations(store).hoverAt(hit.kind === 'cell' ? { sheet: store.getState().activeSheet, row: hit.row, col: hit.col } : null);
    const cursor = hit.kind === 'splitter' ? (hit.axis === 'both' ? 'move' : hit.axis === 'x' ? 'col-resize' : 'row-resize') : hit.kind === 'colEdge' ? 'col-resize' : hit.kind === 'rowEdge' ? 'row-resize' : hit.kind === 'fillHandle' ? 'crosshair' : hit.kind === 'outline' ? 'pointer' : hit.kind === 'pageBreak' ? (hit.axis === 'rows' ? 'row-resize' : 'col-resize') : hit.kind === 'cell' ? (store.getState().painter ? 'copy' : 'cell') : 'default';
    if (scroller.current!.style.cursor !== cursor) scroller.current!.style.cursor = cursor;
  };

  const onWheel = (e: WheelEvent) => {
    // Ctrl with the wheel zooms, in steps of 10 %, as the page's zoom allows
    // (10 to 400 %): a wheel's notch is a step, a touchpad's small movements
    // add up to one.
    if ((e.ctrlKey || e.metaKey) && e.deltaY) {
      e.preventDefault();
      const dy = e.deltaY * (e.deltaMode === 1 ? 20 : e.deltaMode === 2 ? 400 : 1);
      const acc = Math.sign(dy) === Math.sign(wheelZoom.current) ? wheelZoom.current + dy : dy;
      if (Math.abs(acc) < 40) {
        wheelZoom.current = acc;
        return;
      }
      wheelZoom.current = 0;
      const zoom = store.sheetView().zoom;
      const next = Math.max(10, Math.min(400, acc < 0 ? Math.floor(zoom / 10) * 10 + 10 : Math.ceil(zoom / 10) * 10 - 10));
      if (next !== zoom) void store.setSheetView({ zoom: next });
      return;
    }
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    if (L.splitX <= 0 && L.splitY <= 0) return;
    const p = point(e);
    const unit = e.deltaMode === 1 ? 20 : e.deltaMode === 2 ? 400 : 1;
    const sp = splitState(sc);
    const dy = e.deltaY * unit;
    const dx = (e.shiftKey && !e.deltaX ? e.deltaY : e.deltaX) * unit;
    if (L.splitY > 0 && p.y - L.hy < L.splitY && !e.shiftKey && dy) {
      e.preventDefault();
      sp.scrollY0 = Math.max(0, sp.scrollY0 + dy);
      store.scheduleFrame();
    } else if (L.splitX > 0 && p.x - L.hx < L.splitX && dx) {
      e.preventDefault();
      sp.scrollX0 = Math.max(0, sp.scrollX0 + dx);
      store.scheduleFrame();
    }
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const st = store.getState();
    if (e.defaultPrevented) return;
    if (st.edit) {
      // keys that reach the grid before the editor has focus still belong to the edit
      const ed = store.editing.edit!;
      if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
        e.preventDefault();
        store.editing.setEditText(ed.text.slice(0, ed.selStart) + e.key + ed.text.slice(ed.selEnd), ed.selStart + 1);
        store.editing.focusEditor();
      } else if (editorKey(store, e)) e.preventDefault();
      return;
    }
    if (store.controllers.flash.preview && !e.altKey && !e.ctrlKey && !e.metaKey) {
      if (e.key === 'Enter' && !e.shiftKey) {
        e.preventDefault();
        void store.controllers.flash.accept();
        return;
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        store.controllers.flash.dismiss();
        return;
      }
    }
    if (e.key === 'Escape') {
      store.clip.stopFormatPainter();
      store.clip.clearClip();
      if (store.getState().clipMark) store.set({ clipMark: null });
      return;
    }
    if (e.key === 'ArrowDown' && e.altKey && !e.ctrlKey && !e.metaKey) {
      const a = store.activeAnchor();
      const af = sortFilter(store).autoFilter();
      if (af && a.row === af.r0 && a.col >= af.c0 && a.col <= af.c1) {
        e.preventDefault();
        const box = clientBox(a.row, a.col);
        sortFilter(store).openFilterMenu(a.col, box ? { x: box.x, y: box.y + box.h } : { x: 100, y: 100 });
        return;
      }
      const pv = pivots(store);
      const pc = store.cellAt(a.row, a.col);
      const drop = pc ? pv.buttonOf(pc) : null;
      if (pc?.pivot && drop?.kind === 'drop') {
        e.preventDefault();
        const box = clientBox(a.row, a.col);
        store.openDialog({ kind: 'pivotFilter', id: pc.pivot.id, target: drop.target, at: box ? { x: box.x, y: box.y + box.h } : { x: 100, y: 100 } });
        return;
      }
      // a table's filter button at the cell takes Alt+ArrowDown before a validation list
      const button = store.controllers.tables.filterButtonAt(a.row, a.col);
      if (button) {
        e.preventDefault();
        const box = clientBox(a.row, a.col);
        store.openDialog({ kind: 'filterMenu', col: a.col, at: box ? { x: box.x, y: box.y + box.h } : { x: 100, y: 100 }, table: button.table.id });
        return;
      }
      if (store.openValidationList?.()) {
        e.preventDefault();
        return;
      }
    }
    // Alt with an arrow is a command (Group, Ungroup), never a move of the selection.
    if (e.altKey && e.key.startsWith('Arrow')) return;
    const mod = e.ctrlKey || e.metaKey;
    // Ctrl+A and Ctrl+Shift+* inside a pivot table select its whole location
    if (mod && !e.altKey && ((e.key.toLowerCase() === 'a' && !e.shiftKey) || e.key === '*') && pivots(store).active()) {
      e.preventDefault();
      pivots(store).selectPart('entire');
      return;
    }
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    const geo = store.geometry();
    const mainRows = geo.row.indexAt(L.rowSegs.at(-1)!.scroll + L.rowSegs.at(-1)!.size) - geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
    const next = navigate(st.selection, { key: e.key, shift: e.shiftKey && e.key !== 'Tab' && e.key !== 'Enter', mod }, store.navContext(mainRows - 1));
    if (next) {
      e.preventDefault();
      const extend = e.shiftKey && e.key !== 'Tab' && e.key !== 'Enter';
      const show = (finalSel: Selection) => {
        store.select(finalSel);
        const p = extend ? finalSel.focus : store.activeAnchor();
        const r = selRect(store.getState().selection);
        if (!(r.c0 === 0 && r.r0 === 0 && r.r1 === LAST_ROW)) store.revealCell(p.row, p.col);
      };
      if ('edge' in next) {
        // a jump past the loaded rows: the document finds its end, the keys after it wait
        const { from, dr, dc } = next.edge;
        const sel = st.selection;
        const sheet = st.activeSheet;
        void store.keys.hold(
          documentJump(store, sheet, from, dr, dc).then((to) => {
            const now = store.getState();
            if (to && now.selection === sel && now.activeSheet === sheet) show(selectionTo(sel, to, extend, store.merges()));
          }),
        );
        return;
      }
      show(next);
      return;
    }
    if (e.key.length === 1 && !mod && !e.altKey && !(e.shiftKey && e.key === ' ')) {
      if (store.beginEditHook) {
        e.preventDefault();
        store.beginEditHook('enter', e.key);
      }
    }
  };

  return (
    <div class="mv-grid-outer">
      <div class="mv-grid" ref={root} data-testid="grid">
        <canvas ref={canvas} class="mv-grid-canvas" />
        <div ref={editorBox} class="mv-editor-box">
          <CellEditor />
          <ValidationOverlay />
        </div>
        <div ref={flashHint} class="mv-flash-hint" data-testid="flash-preview" hidden>
          {t('calc.flash.hint')}
        </div>
        <PictureLayer />
        <ChartLayer />
        <SlicerLayer />
        <AnnotationLayer />
        <button
          ref={fillOpts}
          type="button"
          class="mv-fill-opts"
          data-testid="fill-options"
          aria-haspopup="menu"
          title={t('calc.fill.options')}
          onClick={(e) => {
            const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
            const run = (kind: 'copy' | 'series' | 'formats' | 'noFormats') => () => void store.clip.refill(kind).finally(() => store.focusGrid());
            setMenu({
              x: r.left,
              y: r.bottom + 2,
              label: t('calc.fill.options'),
              items: [
                { id: 'fill-copy', label: t('calc.fill.copy'), run: run('copy') },
                { id: 'fill-series', label: t('calc.fill.series'), run: run('series') },
                { id: 'fill-formats', label: t('calc.fill.formats'), run: run('formats') },
                { id: 'fill-noFormats', label: t('calc.fill.noFormats'), run: run('noFormats') },
              ],
            });
          }}
        >
          ⊞▾
        </button>
        <div
          ref={scroller}
          class="mv-grid-scroll"
          data-calc-grid=""
          tabIndex={0}
          role="grid"
          aria-rowcount={MAX_ROWS}
          aria-colcount={MAX_COLS}
          aria-label={t('calc.grid')}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerLeave={() => annotations(store).hoverAt(null)}
          onPointerUp={(e) => onTouchPointer(e)}
          onPointerCancel={(e) => onTouchPointer(e)}
          onDblClick={onDblClick}
          onContextMenu={onContextMenu}
          onWheel={onWheel}
          onKeyDown={onKeyDown}
        >
          <div ref={spacer} class="mv-grid-spacer" />
          <div ref={a11yRow} role="row" class="mv-sr-only">
            <div ref={a11yCell} role="gridcell" aria-selected="true" />
          </div>
        </div>
      </div>
      {menu && <PopupMenu x={menu.x} y={menu.y} label={menu.label} items={menu.items} onClose={() => setMenu(null)} />}
      {fillTip && (
        <div class="mv-fill-tip" data-testid="fill-tip" style={{ left: `${fillTip.x}px`, top: `${fillTip.y}px` }}>
          {fillTip.text}
        </div>
      )}
    </div>
  );
}
