// The grid painter: a pure function from the cached cells of one pane to a
// flat list of drawing instructions. It never fetches or owns data.

import type { CellStyle, CellView, Color, Rect } from '../protocol/types';
import { resolveColor, type Theme } from './colors';
import type { AxisGeometry } from './geometry';
import type { SparkCell, SparkFrame, SparkItem } from './sparklines';
import { arrowOps, errorTriangleOps, pageBreakOps, type ArrowMark, type MarkOp, type PageBreakMarks } from './marks';

export type PaintOp =
  | { op: 'fill'; x: number; y: number; w: number; h: number; color: string }
  | { op: 'pattern'; x: number; y: number; w: number; h: number; pattern: string; fg: string; bg: string }
  | { op: 'gridlines'; xs: number[]; ys: number[]; width: number; height: number }
  | { op: 'bar'; row: number; col: number; x: number; y: number; w: number; h: number; color: string; negative: boolean; fade?: 'left' | 'right'; border?: string; axisX?: number; axisColor?: string }
  | { op: 'icon'; row: number; col: number; x: number; y: number; size: number; set: string; index: number }
  | { op: 'line'; x1: number; y1: number; x2: number; y2: number; color: string; width: number; dash: number[] }
  | { op: 'sparkline'; row: number; col: number; x: number; y: number; w: number; h: number; items: readonly SparkItem[] }
  | { op: 'filterButton'; row: number; col: number; x: number; y: number; size: number; filtered: boolean; arrow: 'asc' | 'desc' | null }
  | { op: 'expandButton'; row: number; col: number; x: number; y: number; size: number; collapsed: boolean }
  | { op: 'pivotPlaceholder'; x: number; y: number; w: number; h: number; name: string; text: string }
  | AnnotationMarkOp
  | MarkOp
  | TextOp;

/** A filter button in a header cell of an AutoFilter or a table. */
export interface FilterButton {
  row: number;
  col: number;
  filtered: boolean;
  arrow: 'asc' | 'desc' | null;
}

/** The totals-row drop-down: the filter button's size, 1 px after the cell's right edge, bottom-aligned. */
export function totalsButtonBox(x: number, y: number, w: number, h: number): { x: number; y: number; size: number } | null {
  const size = Math.min(16, w - 2, h - 2);
  if (size < 6) return null;
  return { x: x + w + 1, y: y + h - size, size };
}

/** The button's square in a header cell: min(16, width − 2, height − 2) px,
 * 1 px inside the bottom-right corner; none below 6 px. */
export function filterButtonBox(x: number, y: number, w: number, h: number): { x: number; y: number; size: number } | null {
  const size = Math.min(16, w - 2, h - 2);
  if (size < 6) return null;
  return { x: x + w - size - 1, y: y + h - size - 1, size };
}

export interface TextOp {
  op: 'text';
  row: number;
  col: number;
  x: number;
  y: number;
  w: number;
  h: number;
  align: 'left' | 'center' | 'right';
  valign: 'top' | 'middle' | 'bottom';
  font: string;
  color: string;
  underline: boolean;
  underlineKind?: 'double' | 'singleAccounting' | 'doubleAccounting';
  strike: boolean;
  text: string;
  clipX: number;
  clipW: number;
  lines?: string[];
  lineHeight?: number;
  rotation?: number;
}

/** A note's triangle or a comment's speech bubble in a cell's top-right corner (x, y: that corner). */
export type AnnotationMarkOp =
  | { op: 'noteMark'; row: number; col: number; x: number; y: number; color: string }
  | { op: 'commentMark'; row: number; col: number; x: number; y: number; color: string; filled: boolean };

export const NOTE_MARK_COLOR = '#d0021b';
export const COMMENT_MARK_COLOR = '#7719aa';
/** The note triangle's side and the bubble's size and gap from the corner, in pixels. */
export const NOTE_MARK_SIZE = 6;
export const BUBBLE_W = 10;
export const BUBBLE_H = 10;

export interface CfResult {
  color?: Color;
  dxf?: {
    fontColor?: Color;
    bold?: boolean;
    italic?: boolean;
    underline?: boolean;
    strike?: boolean;
    fill?: Color;
    borders?: Partial<Record<'left' | 'right' | 'top' | 'bottom', { style: string; color?: Color }>>;
    numberFormat?: string;
  };
  bar?: { from: number; to: number; axis?: number; color?: Color; negative?: boolean; gradient?: boolean; border?: Color; axisColor?: Color };
  icon?: number;
  iconSet?: string;
  hideValue?: boolean;
  display?: string;
}

export interface Viewport {
  scrollX: number;
  scrollY: number;
  width: number;
  height: number;
}

export interface PaintInput {
  viewport: Viewport;
  cols: AxisGeometry;
  rows: AxisGeometry;
  cell(row: number, col: number): CellView | undefined;
  /** The cached cells of one row (any order). */
  rowCells(row: number): Iterable<CellView>;
  rowStyle(row: number): number | null | undefined;
  colStyle(col: number): number | null | undefined;
  merges: readonly Rect[];
  cf?(row: number, col: number): CfResult | undefined;
  showFormulas?: boolean;
  /** The input shown while formulas are shown (R1C1 when that style is on); the stored input without it. */
  formulaText?(cell: CellView): string;
  styles: readonly CellStyle[];
  measure(text: string, font: string): number;
  background?: string;
  gridlines?: boolean;
  filterButtons?: readonly FilterButton[];
  /** Trace arrows of the sheet, drawn after every other mark. */
  arrows?: readonly ArrowMark[];
  /** Cells flagged by the error checks. */
  errorMarks?: readonly { row: number; col: number }[];
  /** Page Break Preview: the sheet's pages, drawn over everything else, with the text of a page number. */
  pages?: { marks: PageBreakMarks; label(page: number): string } | null;
  /** Cells whose link was followed in this window: link-coloured text takes the followed colour. */
  followed?(row: number, col: number): boolean;
  /** The active cell of a table's totals row: its drop-down button is drawn just right of it. */
  totalsButton?: { row: number; col: number } | null;
  /** The look a table style gives a cell, drawn under the cell's own format. */
  tableLook?(row: number, col: number): TableCellLook | null;
  /** The sheet's sparklines in this frame, each drawn clipped to its cell (or merge) when that is at least 4 × 4 px. */
  sparklines?: SparkFrame | null;
  /** Pixels a cell's text moves right (a pivot label beside its expand button). */
  textShift?(row: number, col: number): number;
  /** The button a pivot cell shows: +/- on an expandable label, a drop-down on a page or header cell. */
  pivotButton?(cell: CellView): PivotPaintButton | null;
  /** Pivots without any filled cell: an outline and their name with a hint, centred in the table. */
  pivotPlaceholders?: readonly { table: Rect; name: string; text: string }[];
  /** The workbook's own theme colours, which theme colours of fills, fonts and borders take; the default theme without it. */
  theme?: Theme;
}

export type PivotPaintButton = { kind: 'expand'; collapsed: boolean } | { kind: 'drop'; filtered: boolean };

/** The expand button of a pivot label: min(9, height − 4) px (none below 5), 2 px plus the indent from the left, centred. */
export function expandButtonBox(x: number, y: number, h: number, indent: number): { x: number; y: number; size: number } | null {
  const size = Math.min(9, h - 4);
  if (size < 5) return null;
  return { x: x + 2 + INDENT * indent, y: y + Math.floor((h - size) / 2), size };
}

/** A table style's look of one cell: CSS colours, the borders as colours. */
export interface TableCellLook {
  fill?: string;
  color?: string;
  bold?: boolean;
  top?: string;
  bottom?: string;
  left?: string;
  right?: string;
}

const cssRgb = (css: string): Color => ({ kind: 'rgb', value: css.replace('#', '') });

/** The style of each cell as it is drawn, on the grid and on a printed page: its own format over the look its table or pivot table gives it. */
export function lookedStyles(own: (row: number, col: number) => CellStyle, look: PaintInput['tableLook']): (row: number, col: number) => CellStyle {
  return look ? (row, col) => withTableLook(own(row, col), look(row, col)) : own;
}

/** The cell's own format over its table look: what the cell sets wins. */
export function withTableLook(base: CellStyle, look: TableCellLook | null | undefined): CellStyle {
  if (!look) return base;
  const s: CellStyle = { ...base };
  if (look.fill && (!base.fill || base.fill.kind === 'none')) s.fill = { kind: 'solid', color: cssRgb(look.fill) };
  const color = base.font?.color;
  if ((look.bold && base.font?.bold === undefined) || (look.color && (!color || color.kind === 'auto'))) {
    s.font = { ...base.font };
    if (look.bold && base.font?.bold === undefined) s.font.bold = true;
    if (look.color && (!color || color.kind === 'auto')) s.font.color = cssRgb(look.color);
  }
  if (look.top || look.bottom || look.left || look.right) {
    const b = { ...base.borders };
    for (const side of ['top', 'bottom', 'left', 'right'] as const) {
      const own = b[side];
      if (look[side] && (!own || !own.style || own.style === 'none')) b[side] = { style: 'thin', color: cssRgb(look[side]!) };
    }
    s.borders = b;
  }
  return s;
}

export const PAD = 3;
export const INDENT = 9;
export const GRIDLINE = '#e1e3e6';
export const BAR_COLOR = '#638EC6';
const OVERFLOW_COLS = 32;
const FALLBACK_FONTS = 'Carlito, Arial, sans-serif';

export function fontPx(font: string): number {
  const m = /([\d.]+)px/.exec(font);
  return m ? Number(m[1]) : 14.67;
}

export function lineHeightOf(font: string): number {
  return Math.round(fontPx(font) * 1.364);
}

export function fontString(style: CellStyle, overrides: { bold?: boolean; italic?: boolean } = {}, sizeOverride?: number): string {
  const f = style.font ?? {};
  const italic = overrides.italic ?? f.italic;
  const bold = overrides.bold ?? f.bold;
  const points = (f.size ?? 1100) / 100;
  const px = sizeOverride ?? (points * 96) / 72;
  const name = f.font ? (f.font.kind === 'theme' ? (f.font.value.startsWith('major') ? 'Cambria' : 'Calibri') : f.font.value) : 'Calibri';
  return `${italic ? 'italic ' : ''}${bold ? 'bold ' : ''}${px.toFixed(2)}px "${name}", ${FALLBACK_FONTS}`;
}

function horizontal(style: CellStyle, kind: CellView['kind'] | undefined): 'left' | 'center' | 'right' {
  const h = style.alignment?.horizontal;
  if (h === 'center') return 'center';
  if (h === 'right') return 'right';
  if (h === 'left' || h === 'fill' || h === 'justify') return 'left';
  if (kind === 'number') return 'right';
  if (kind === 'bool' || kind === 'error') return 'center';
  return 'left';
}

function vertical(style: CellStyle): 'top' | 'middle' | 'bottom' {
  const v = style.alignment?.vertical;
  return v === 'top' ? 'top' : v === 'center' ? 'middle' : 'bottom';
}

/** Word wrap: paragraphs at line breaks, words at spaces, over-long words cut. */
export function wrapLines(text: string, width: number, measure: (t: string) => number): string[] {
  const out: string[] = [];
  for (const para of text.split(/\r\n|\n|\r/)) {
    let line = '';
    for (const word of para.split(' ')) {
      const candidate = line === '' ? word : `${line} ${word}`;
      if (measure(candidate) <= width) {
        line = candidate;
        continue;
      }
      if (line !== '') out.push(line);
      let rest = word;
      while (measure(rest) > width && rest.length > 1) {
        let n = rest.length - 1;
        while (n > 1 && measure(rest.slice(0, n)) > width) n--;
        out.push(rest.slice(0, n));
        rest = rest.slice(n);
      }
      line = rest;
    }
    out.push(line);
  }
  return out;
}

function isGeneral(code: string | undefined): boolean {
  return !code || code.toLowerCase() === 'general';
}

function significant(s: string): number {
  const digits = s.replace(/E.*$/i, '').replace(/[^0-9]/g, '').replace(/^0+/, '');
  return digits.replace(/0+$/, '').length;
}

function scientific(v: number, decimals: number): string {
  const [m, e] = v.toExponential(decimals).split('e');
  const mant = m.includes('.') ? m.replace(/0+$/, '').replace(/\.$/, '') : m;
  const exp = Number(e);
  return `${mant}E${exp < 0 ? '-' : '+'}${String(Math.abs(exp)).padStart(2, '0')}`;
}

/** Shortens a shown number to width W; "#" repeated when nothing fits. */
export function shortenNumber(text: string, code: string | undefined, width: number, measure: (t: string) => number): string {
  if (measure(text) <= width) return text;
  const general = isGeneral(code);
  let fixed: string | null = null;
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(text);
  if (m) {
    const value = Number(text);
    const decimals = m[3]?.length ?? 0;
    for (let d = decimals - 1; d >= 0; d--) {
      const cand = value.toFixed(d);
      if (general && value !== 0 && Number(cand) === 0) break;
      if (measure(cand) <= width) {
        fixed = cand;
        break;
      }
    }
    if (!general && fixed !== null) return fixed;
    if (general && Number.isFinite(value) && value !== 0) {
      for (let d = 14; d >= 0; d--) {
        const cand = scientific(value, d);
        if (measure(cand) <= width) {
          if (fixed !== null && significant(fixed) >= significant(cand)) return fixed;
          return cand;
        }
      }
    }
  }
  if (fixed !== null) return fixed;
  const n = Math.max(1, Math.floor(width / Math.max(1, measure('#'))));
  return '#'.repeat(n);
}

const BORDER_WIDTH: Record<string, number> = { thin: 1, medium: 2, thick: 3, dashed: 1, dotted: 1, double: 3, hair: 1 };
const BORDER_DASH: Record<string, number[]> = { dashed: [4, 2], dotted: [1, 2], hair: [1, 1] };

function borderOp(side: { style: string; color?: Color } | undefined, x1: number, y1: number, x2: number, y2: number, theme: Theme | undefined): PaintOp | null {
  if (!side || !side.style || side.style === 'none') return null;
  return { op: 'line', x1, y1, x2, y2, color: resolveColor(side.color, '#000000', theme), width: BORDER_WIDTH[side.style] ?? 1, dash: BORDER_DASH[side.style] ?? [] };
}

/** The style drawn for a cell: the effective style with its conditional format over it. */
export function drawnStyle(base: CellStyle, cf: CfResult | undefined): CellStyle {
  if (!cf) return base;
  const s: CellStyle = { ...base, font: { ...base.font } };
  const d = cf.dxf;
  if (d) {
    if (d.fontColor) s.font!.color = d.fontColor;
    if (d.bold !== undefined) s.font!.bold = d.bold;
    if (d.italic !== undefined) s.font!.italic = d.italic;
    if (d.underline !== undefined) s.font!.underline = d.underline ? 'single' : 'none';
    if (d.strike !== undefined) s.font!.strike = d.strike;
    if (d.fill) s.fill = { kind: 'solid', color: d.fill };
    if (d.borders) s.borders = { ...base.borders, ...d.borders };
    if (d.numberFormat) s.numberFormat = d.numberFormat;
  }
  if (cf.color && !d?.fill) s.fill = { kind: 'solid', color: cf.color };
  return s;
}

function hasFill(s: CellStyle): boolean {
  return !!s.fill && s.fill.kind !== 'none';
}

interface Ctx {
  inp: PaintInput;
  styleOf(row: number, col: number): CellStyle;
  x(col: number): number;
  y(row: number): number;
}

function inMergeRow(merges: readonly Rect[], row: number, col: number): Rect | undefined {
  return merges.find((m) => row >= m.r0 && row <= m.r1 && col >= m.c0 && col <= m.c1);
}

/** The text a cell shows, or null when it shows nothing. */
function shownText(cell: CellView, cf: CfResult | undefined, inp: PaintInput): { text: string; kind: CellView['kind']; color?: string; narrow?: boolean; fillAt?: number; fillChar?: string } | null {
  if (cf?.hideValue) return null;
  if (inp.showFormulas) {
    if (cell.spilled) return null;
    const formula = cell.input.startsWith('=');
    const text = cell.input !== '' ? (formula && inp.formulaText ? inp.formulaText(cell) : cell.input) : cell.display;
    return text ? { text, kind: formula ? 'text' : cell.kind } : null;
  }
  if (cf?.display !== undefined && cf.display !== cell.display) return cf.display ? { text: cf.display, kind: cell.kind, color: cell.color } : null;
  if (!cell.display) return null;
  return { text: cell.display, kind: cell.kind, color: cell.color, narrow: cell.narrow, fillAt: cell.fillAt, fillChar: cell.fillChar };
}

export function paintPane(inp: PaintInput): PaintOp[] {
  const { viewport: vp, cols, rows } = inp;
  const c0 = cols.indexAt(vp.scrollX);
  const c1 = Math.max(c0, cols.indexAt(vp.scrollX + Math.max(0, vp.width - 1)));
  const r0 = rows.indexAt(vp.scrollY);
  const r1 = Math.max(r0, rows.indexAt(vp.scrollY + Math.max(0, vp.height - 1)));
  const bg = inp.background ?? '#ffffff';
  const theme = inp.theme;
  const table = inp.styles;
  const styleById = (id: number) => table[id] ?? table[0] ?? {};
  const styleOf = lookedStyles((row, col) => styleById(inp.cell(row, col)?.style || inp.rowStyle(row) || inp.colStyle(col) || 0), inp.tableLook);
  const ctx: Ctx = { inp, styleOf, x: (c) => cols.offset(c) - vp.scrollX, y: (r) => rows.offset(r) - vp.scrollY };
  const visibleMerges = inp.merges.filter((m) => m.r0 <= r1 && m.r1 >= r0 && m.c0 <= c1 && m.c1 >= c0);
  const covered = (r: number, c: number) => visibleMerges.some((m) => r >= m.r0 && r <= m.r1 && c >= m.c0 && c <= m.c1);

  const fills: PaintOp[] = [];
  const bars: PaintOp[] = [];
  const mergeOps: PaintOp[] = [];
  const lines: PaintOp[] = [];
  const icons: PaintOp[] = [];
  const texts: TextOp[] = [];

  const cellBox = (r: number, c: number, x: number, y: number, w: number, h: number, style: CellStyle, cf: CfResult | undefined) => {
    if (cf?.bar && h > 4) {
      const from = Math.max(0, Math.min(1, cf.bar.from));
      const to = Math.max(from, Math.max(0, Math.min(1, cf.bar.to)));
      const bw = (to - from) * (w - 4);
      if (bw > 0 || cf.bar.axis !== undefined) {
        const axis = cf.bar.axis;
        const negSide = axis !== undefined ? Math.abs(to - axis) < 1e-9 && from < to : from > 0 && to >= 1;
        bars.push({
          op: 'bar', row: r, col: c, x: x + 2 + from * (w - 4), y: y + 2, w: bw, h: h - 5,
          color: resolveColor(cf.bar.color, BAR_COLOR, theme), negative: !!cf.bar.negative,
          ...(cf.bar.gradient ? { fade: negSide ? ('left' as const) : ('right' as const) } : {}),
          ...(cf.bar.border ? { border: resolveColor(cf.bar.border, BAR_COLOR, theme) } : {}),
          ...(axis !== undefined ? { axisX: x + 2 + axis * (w - 4), axisColor: resolveColor(cf.bar.axisColor, '#000000', theme) } : {}),
        });
      }
    }
    if (cf?.icon !== undefined && cf.iconSet) {
      const size = Math.min(16, h - 2);
      if (size > 4) icons.push({ op: 'icon', row: r, col: c, x: x + 2, y: y + (h - size) / 2, size, set: cf.iconSet, index: cf.icon });
    }
    const f = style.fill;
    if (f?.kind === 'solid') fills.push({ op: 'fill', x, y, w, h, color: resolveColor(f.color, bg, theme) });
    else if (f?.kind === 'pattern' && f.color?.pattern && f.color.pattern !== 'none') {
      if (f.color.pattern === 'solid') fills.push({ op: 'fill', x, y, w, h, color: resolveColor(f.color.fg, '#000000', theme) });
      else fills.push({ op: 'pattern', x, y, w, h, pattern: f.color.pattern, fg: resolveColor(f.color.fg, '#000000', theme), bg: resolveColor(f.color.bg, '#ffffff', theme) });
    }
    const b = style.borders;
    if (b) {
      for (const op of [
        borderOp(b.top, x, y, x + w, y, theme),
        borderOp(b.bottom, x, y + h, x + w, y + h, theme),
        borderOp(b.left, x, y, x, y + h, theme),
        borderOp(b.right, x + w, y, x + w, y + h, theme),
        borderOp(b.diagonalUp, x, y + h, x + w, y, theme),
        borderOp(b.diagonalDown, x, y, x + w, y + h, theme),
      ])
        if (op) lines.push(op);
    }
  };

  // Cell pass; every walk over rows or columns jumps over hidden runs.
  for (let r = r0; r <= r1; r = rows.nextShown(r)) {
    const h = rows.size(r);
    if (h === 0) continue;
    const y = ctx.y(r);
    for (let c = c0; c <= c1; c = cols.nextShown(c)) {
      const w = cols.size(c);
      if (w === 0 || covered(r, c)) continue;
      const cell = inp.cell(r, c);
      const cf = inp.cf?.(r, c);
      const id = cell?.style || inp.rowStyle(r) || inp.colStyle(c) || 0;
      if (id === 0 && !cell && !cf && !inp.tableLook?.(r, c)) continue;
      cellBox(r, c, ctx.x(c), y, w, h, drawnStyle(styleOf(r, c), cf), cf);
    }
  }

  // Text pass, reaching 32 columns beyond each side for overflow; the note
  // and comment marks of the same cells on the way.
  const erasers: PaintOp[] = [];
  const marks: AnnotationMarkOp[] = [];
  for (let r = r0; r <= r1; r = rows.nextShown(r)) {
    const h = rows.size(r);
    if (h === 0) continue;
    const y = ctx.y(r);
    const cells = [...inp.rowCells(r)].filter((v) => v.col >= c0 - OVERFLOW_COLS && v.col <= c1 + OVERFLOW_COLS).sort((a, b) => a.col - b.col);
    for (const cell of cells) {
      const c = cell.col;
      if ((cell.note || cell.comment) && c >= c0 && c <= c1) cellMarks(inp, r, cell, ctx.x, ctx.y, marks);
      if (inMergeRow(inp.merges, r, c)) continue;
      const cf = inp.cf?.(r, c);
      const shown = shownText(cell, cf, inp);
      if (!shown) continue;
      const w = cols.size(c);
      const visibleCol = c >= c0 && c <= c1 && w > 0;
      const op = textFor(ctx, r, c, ctx.x(c), y, w, h, shown, styleOf(r, c), cf, visibleCol, erasers, c0, c1);
      if (op) texts.push(op);
    }
  }

  // Merge pass.
  for (const m of visibleMerges) {
    const x = ctx.x(m.c0);
    const y = ctx.y(m.r0);
    const w = cols.offset(m.c1 + 1) - cols.offset(m.c0);
    const h = rows.offset(m.r1 + 1) - rows.offset(m.r0);
    const cf = inp.cf?.(m.r0, m.c0);
    const style = drawnStyle(styleOf(m.r0, m.c0), cf);
    const f = style.fill;
    if (f?.kind === 'pattern' && f.color?.pattern && f.color.pattern !== 'none' && f.color.pattern !== 'solid')
      mergeOps.push({ op: 'pattern', x, y, w: w - 1, h: h - 1, pattern: f.color.pattern, fg: resolveColor(f.color.fg, '#000000', theme), bg: resolveColor(f.color.bg, '#ffffff', theme) });
    else mergeOps.push({ op: 'fill', x, y, w: w - 1, h: h - 1, color: f?.kind === 'solid' ? resolveColor(f.color, bg, theme) : f?.kind === 'pattern' && f.color?.pattern === 'solid' ? resolveColor(f.color.fg, '#000000', theme) : bg });
    for (let c = Math.max(m.c0, c0); c <= Math.min(m.c1, c1); c = cols.nextShown(c)) {
      const cw = cols.size(c);
      if (cw === 0) continue;
      const cx = ctx.x(c);
      const top = borderOp(styleOf(m.r0, c).borders?.top, cx, y, cx + cw, y, theme);
      const bottom = borderOp(styleOf(m.r1, c).borders?.bottom, cx, y + h, cx + cw, y + h, theme);
      if (top) lines.push(top);
      if (bottom) lines.push(bottom);
    }
    for (let r = Math.max(m.r0, r0); r <= Math.min(m.r1, r1); r = rows.nextShown(r)) {
      const rh = rows.size(r);
      if (rh === 0) continue;
      const ry = ctx.y(r);
      const left = borderOp(styleOf(r, m.c0).borders?.left, x, ry, x, ry + rh, theme);
      const right = borderOp(styleOf(r, m.c1).borders?.right, x + w, ry, x + w, ry + rh, theme);
      if (left) lines.push(left);
      if (right) lines.push(right);
    }
    const cell = inp.cell(m.r0, m.c0);
    if (cf) cellBox(m.r0, m.c0, x, y, w, h, { ...style, fill: undefined, borders: undefined }, cf);
    if (!cell) continue;
    const shown = shownText(cell, cf, inp);
    if (!shown) continue;
    const font = fontString(style);
    const measure = (t: string) => inp.measure(t, font);
    const align = horizontal(style, shown.kind);
    const avail = w - 2 * PAD;
    const base = textBase(r0, m.r0, m.c0, x, y, w, h, style, shown, font, align, theme);
    if (style.alignment?.wrapText) texts.push({ ...base, lines: wrapLines(shown.text, avail, measure), lineHeight: lineHeightOf(font) });
    else if (shown.kind === 'number') texts.push({ ...base, text: shown.narrow ? '#'.repeat(Math.max(1, Math.floor(avail / Math.max(1, measure('#'))))) : shortenNumber(shown.text.replace(/\n/g, ' '), style.numberFormat, avail, measure) });
    else texts.push({ ...base, text: shown.text.replace(/\r?\n/g, ' ') });
  }

  // Gridlines: right edges of visible columns and bottom edges of visible rows.
  const gridOps: PaintOp[] = [];
  if (inp.gridlines !== false) {
    const xs: number[] = [];
    for (let c = c0; c <= c1; c = cols.nextShown(c)) if (cols.size(c) > 0) xs.push(ctx.x(c + 1));
    const ys: number[] = [];
    for (let r = r0; r <= r1; r = rows.nextShown(r)) if (rows.size(r) > 0) ys.push(ctx.y(r + 1));
    gridOps.push({ op: 'gridlines', xs, ys, width: vp.width, height: vp.height });
  }
  texts.sort((a, b) => a.row - b.row || a.col - b.col);
  const sparks = inp.sparklines ? sparklineOps(inp.sparklines, ctx, r0, c0, r1, c1, visibleMerges, covered) : [];
  const buttons: PaintOp[] = [];
  for (const b of inp.filterButtons ?? []) {
    if (b.row < r0 || b.row > r1 || b.col < c0 || b.col > c1) continue;
    const box = filterButtonBox(ctx.x(b.col), ctx.y(b.row), cols.size(b.col), rows.size(b.row));
    if (box) buttons.push({ op: 'filterButton', row: b.row, col: b.col, ...box, filtered: b.filtered, arrow: b.arrow });
  }
  const tb = inp.totalsButton;
  if (tb && tb.row >= r0 && tb.row <= r1 && tb.col >= c0 - 1 && tb.col <= c1) {
    const box = totalsButtonBox(ctx.x(tb.col), ctx.y(tb.row), cols.size(tb.col), rows.size(tb.row));
    if (box) buttons.push({ op: 'filterButton', row: tb.row, col: tb.col, ...box, filtered: false, arrow: null });
  }
  if (inp.pivotButton) {
    for (let r = r0; r <= r1; r = rows.nextShown(r)) {
      const h = rows.size(r);
      if (h === 0) continue;
      for (const v of inp.rowCells(r)) {
        if (!v.pivot || v.col < c0 || v.col > c1) continue;
        const w = cols.size(v.col);
        if (w === 0) continue;
        const b = inp.pivotButton(v);
        if (!b) continue;
        const x = ctx.x(v.col);
        const y = ctx.y(r);
        if (b.kind === 'expand') {
          const box = expandButtonBox(x, y, h, styleOf(r, v.col).alignment?.indent ?? 0);
          if (box) buttons.push({ op: 'expandButton', row: r, col: v.col, ...box, collapsed: b.collapsed });
        } else {
          const box = filterButtonBox(x, y, w, h);
          if (box) buttons.push({ op: 'filterButton', row: r, col: v.col, ...box, filtered: b.filtered, arrow: null });
        }
      }
    }
  }
  for (const ph of inp.pivotPlaceholders ?? []) {
    const t = ph.table;
    if (t.r1 < r0 || t.r0 > r1 || t.c1 < c0 || t.c0 > c1) continue;
    const x = ctx.x(t.c0);
    const y = ctx.y(t.r0);
    buttons.push({ op: 'pivotPlaceholder', x, y, w: cols.offset(t.c1 + 1) - cols.offset(t.c0), h: rows.offset(t.r1 + 1) - rows.offset(t.r0), name: ph.name, text: ph.text });
  }
  if (inp.followed) for (const op of texts) if (inp.followed(op.row, op.col)) op.color = followedColor(styleOf(op.row, op.col), op.color, theme);
  const view = { r0, c0, r1, c1 };
  const triangles = inp.errorMarks?.length ? errorTriangleOps(inp.errorMarks, cols, rows, view, vp.scrollX, vp.scrollY) : [];
  const arrows = inp.arrows?.length ? arrowOps(inp.arrows, cols, rows, vp.scrollX, vp.scrollY, vp.width, vp.height) : [];
  const pages = inp.pages ? [pageBreakOps(inp.pages.marks, cols, rows, vp.scrollX, vp.scrollY, vp.width, vp.height, inp.pages.label)] : [];
  return [...fills, ...bars, ...gridOps, ...mergeOps, ...erasers, ...lines, ...icons, ...texts, ...sparks, ...buttons, ...marks, ...triangles, ...arrows, ...pages];
}

/** The sparklines of the shown cells: a merge's sparkline fills the merge; cells under a merge draw none. */
function sparklineOps(frame: SparkFrame, ctx: Ctx, r0: number, c0: number, r1: number, c1: number, merges: readonly Rect[], covered: (r: number, c: number) => boolean): PaintOp[] {
  const { cols, rows } = ctx.inp;
  const out: PaintOp[] = [];
  const push = (cell: SparkCell | undefined, x: number, y: number, w: number, h: number) => {
    if (!cell || w < 4 || h < 4) return;
    const items = frame.draw(cell, w, h);
    if (items.length) out.push({ op: 'sparkline', row: cell.row, col: cell.col, x, y, w, h, items });
  };
  for (let r = r0; r <= r1; r = rows.nextShown(r)) {
    const h = rows.size(r);
    const list = h > 0 ? frame.row(r) : undefined;
    if (!list) continue;
    for (const cell of list) {
      if (cell.col < c0 || cell.col > c1 || (merges.length && covered(r, cell.col))) continue;
      push(cell, ctx.x(cell.col), ctx.y(r), cols.size(cell.col), h);
    }
  }
  for (const m of merges) push(frame.row(m.r0)?.find((c) => c.col === m.c0), ctx.x(m.c0), ctx.y(m.r0), cols.offset(m.c1 + 1) - cols.offset(m.c0), rows.offset(m.r1 + 1) - rows.offset(m.r0));
  return out;
}

/** The theme's followed-link colour (same tint) for text drawn in the theme's link colour; else the colour as drawn. */
export function followedColor(style: CellStyle, drawn: string, theme?: Theme): string {
  const c = style.font?.color;
  if (c?.kind !== 'theme' || c.value?.slot !== 'hyperlink') return drawn;
  return resolveColor({ kind: 'theme', value: { slot: 'followedHyperlink', tint: c.value.tint } }, drawn, theme);
}

/** A cell's note triangle and comment bubble (a merge's at the merge's top-right corner); none for a cell inside a merge or in a hidden column. */
function cellMarks(inp: PaintInput, r: number, v: CellView, x: (col: number) => number, y: (row: number) => number, out: AnnotationMarkOp[]): void {
  if (inp.cols.size(v.col) === 0) return;
  const m = inMergeRow(inp.merges, r, v.col);
  if (m && (m.r0 !== r || m.c0 !== v.col)) return;
  const right = x((m ? m.c1 : v.col) + 1);
  const top = y(r);
  if (v.note) out.push({ op: 'noteMark', row: r, col: v.col, x: right, y: top, color: NOTE_MARK_COLOR });
  if (v.comment) out.push({ op: 'commentMark', row: r, col: v.col, x: right - (v.note ? NOTE_MARK_SIZE + 2 : 0), y: top, color: COMMENT_MARK_COLOR, filled: v.comment === 'open' });
}

function textBase(
  _r0: number,
  row: number,
  col: number,
  x: number,
  y: number,
  w: number,
  h: number,
  style: CellStyle,
  shown: { text: string; color?: string },
  font: string,
  align: TextOp['align'],
  theme: Theme | undefined,
): TextOp {
  const f = style.font ?? {};
  const color = shown.color ?? resolveColor(f.color, '#000000', theme);
  const u = f.underline && f.underline !== 'none';
  const kind = u ? (style.underlineAccounting ? (f.underline === 'double' ? 'doubleAccounting' : 'singleAccounting') : f.underline === 'double' ? 'double' : undefined) : undefined;
  return {
    op: 'text', row, col, x, y, w, h, align, valign: vertical(style), font, color,
    underline: !!u, ...(kind ? { underlineKind: kind } : {}), strike: !!f.strike, text: shown.text, clipX: x, clipW: w,
  };
}

function textFor(
  ctx: Ctx,
  r: number,
  c: number,
  cellX: number,
  y: number,
  cellW: number,
  h: number,
  shown: NonNullable<ReturnType<typeof shownText>>,
  baseStyle: CellStyle,
  cf: CfResult | undefined,
  visibleCol: boolean,
  erasers: PaintOp[],
  c0: number,
  c1: number,
): TextOp | null {
  const inp = ctx.inp;
  const style = drawnStyle(baseStyle, cf);
  const align = horizontal(style, shown.kind);
  const indent = (style.alignment?.indent ?? 0) * INDENT;
  const iconShift = (cf?.icon !== undefined && cf.iconSet ? 18 : 0) + (inp.textShift?.(r, c) ?? 0);
  const x = cellX + iconShift + (align === 'left' ? indent : 0);
  const w = cellW - iconShift - indent;
  if (w <= 0) return null;
  let font = fontString(style);
  const colorOverride = cf?.dxf?.fontColor ? undefined : shown.color;
  const base = textBase(0, r, c, x, y, w, h, style, { text: shown.text, color: colorOverride }, font, align, ctx.inp.theme);
  const measure = (t: string) => inp.measure(t, font);
  const avail = w - 2 * PAD;
  const flat = shown.text.replace(/\r\n|\n|\r/g, ' ');
  const wrap = !!style.alignment?.wrapText || style.alignment?.horizontal === 'justify';
  const rotation = style.alignment?.textRotation ?? 0;

  if (style.alignment?.shrinkToFit && !wrap) {
    const tw = measure(flat);
    if (tw > avail && tw > 0) {
      const px = Math.max(1, Math.round(((fontPx(font) * avail) / tw) * 100) / 100);
      font = fontString(style, {}, px);
      base.font = font;
    }
  }

  const overflow = (op: TextOp, needed: number): TextOp | null => {
    const d = needed - avail;
    if (d <= 0) return op;
    const rowFill = (col: number) => hasFill(drawnStyle(ctx.styleOf(r, col), inp.cf?.(r, col)));
    const free = (col: number) => {
      if (col < 0 || col > inp.cols.count - 1) return false;
      const v = inp.cell(r, col);
      if (v && v.display) return false;
      return !inMergeRow(inp.merges, r, col);
    };
    let left = op.clipX;
    let right = op.clipX + op.clipW;
    const grow = (dir: 1 | -1, want: number) => {
      let taken = 0;
      let col = c;
      for (let step = 0; step < OVERFLOW_COLS && taken < want; step++) {
        const next = col + dir;
        if (!free(next)) break;
        const nw = inp.cols.size(next);
        const edge = dir > 0 ? ctx.x(next) : ctx.x(col);
        if (!rowFill(next) && !rowFill(col) && next >= c0 - 1 && next <= c1 + 1) erasers.push({ op: 'fill', x: edge - 1, y, w: 1, h: h - 1, color: inp.background ?? '#ffffff' });
        taken += nw;
        if (dir > 0) right += nw;
        else left -= nw;
        col = next;
      }
    };
    if (align === 'left') grow(1, d);
    else if (align === 'right') grow(-1, d);
    else {
      grow(-1, d / 2);
      grow(1, d / 2);
    }
    return { ...op, clipX: left, clipW: right - left };
  };

  if (rotation) {
    const a = (rotation * Math.PI) / 180;
    const needed = Math.abs(Math.cos(a)) * measure(flat) + Math.abs(Math.sin(a)) * lineHeightOf(font);
    const op = { ...base, text: flat, rotation };
    return shown.kind === 'number' ? op : overflow(op, needed);
  }
  if (style.alignment?.horizontal === 'fill' && !wrap && !shown.fillChar) {
    if (!visibleCol) return null;
    const tw = measure(flat);
    const n = Math.max(1, Math.floor(avail / Math.max(1, tw)));
    return { ...base, align: 'left', text: flat.repeat(n) };
  }
  if (shown.fillChar && shown.fillAt !== undefined && !wrap) {
    if (!visibleCol) return null;
    const tw = measure(flat);
    const cw = Math.max(1, measure(shown.fillChar));
    if (shown.narrow || tw > avail) return { ...base, align: 'left', text: '#'.repeat(Math.max(1, Math.floor(avail / Math.max(1, measure('#'))))) };
    const n = Math.max(0, Math.floor((avail - tw) / cw));
    return { ...base, align: 'left', text: flat.slice(0, shown.fillAt) + shown.fillChar.repeat(n) + flat.slice(shown.fillAt) };
  }
  if (wrap) {
    if (!visibleCol) return null;
    return { ...base, lines: wrapLines(shown.text, avail, measure), lineHeight: lineHeightOf(font) };
  }
  if (shown.kind === 'number') {
    if (!visibleCol) return null;
    if (shown.narrow) return { ...base, text: '#'.repeat(Math.max(1, Math.floor(avail / Math.max(1, measure('#'))))) };
    return { ...base, text: shortenNumber(flat, style.numberFormat, avail, measure) };
  }
  const op = overflow({ ...base, text: flat }, measure(flat));
  if (!op) return null;
  const vpW = inp.viewport.width;
  if (op.clipX + op.clipW < 0 || op.clipX > vpW) return null;
  return op;
}

/** Whether a point is within 2 px of the button. */
export function nearButton(box: { x: number; y: number; size: number }, px: number, py: number): boolean {
  return px >= box.x - 2 && px <= box.x + box.size + 2 && py >= box.y - 2 && py <= box.y + box.size + 2;
}
