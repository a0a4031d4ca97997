// A print job: the parts to print with their pagination, and each page drawn
// on demand as a tree of elements (node.ts). Pages are numbered across the
// whole job; a page range chosen later keeps the numbers.

import type { Rect } from '../protocol/types';
import { colLetters } from '../formula/tokenizer';
import { drawnStyle, fontString, shortenNumber, type CfResult } from '../grid/paint';
import type { CellStyle, CellView } from '../protocol/types';
import type { Theme } from '../grid/colors';
import { cellCss, horizontalOf, rotationOf, safeColor } from './css';
import { expandTokens, type TokenContext } from './headerFooter';
import { svgImageHref, type CellAt, type PNode } from './node';
import { MARGINS, paperInches, printableArea, type HeaderFooter, type PrintOptions } from './options';
import { pageSlice, paginate, type Pagination, type PageSlice } from './paginate';
import { lowerIndex, type PrintChart, type PrintPart } from './table';

export interface PrintDocument {
  widthIn: number;
  heightIn: number;
  /** the style sheet of the pages: numbers and fixed rules only */
  css: string;
  pageCount: number;
  /** sheets printed only up to the bound of cells read (their further cells are left out) */
  capped?: string[];
  /** page `index` (0-based) of the job */
  page(index: number): PNode;
}

export interface JobText {
  file: string;
  date: string;
  time: string;
  measure?: (text: string, font: string) => number;
  /** the workbook's own theme colours, which the cells' theme colours take; the default theme without it */
  theme?: Theme;
}

// Sizes round down: a page a hair taller than its paper would spill onto an
// empty page of its own.
const fmt3 = (n: number) => String(Math.floor(n * 1000) / 1000);

export function pageCss(widthIn: number, heightIn: number): string {
  const w = fmt3(widthIn);
  const h = fmt3(heightIn);
  return [
    `@page { size: ${w}in ${h}in; margin: 0; }`,
    `.mv-print-page { position: relative; width: ${w}in; height: calc(${h}in - 1px); overflow: hidden; background: #fff; color: #000; box-sizing: border-box; page-break-after: always; break-after: page; page-break-inside: avoid; break-inside: avoid; }`,
    '.mv-print-page:last-child { page-break-after: auto; break-after: auto; }',
    // A page's content in one inline block, which WebKit's paginated layout takes as one piece: the
    // print then spends far less on the lines of text inside (a fifth of its time on a long sheet).
    '.mv-page-box { display: inline-block; position: relative; width: 100%; height: 100%; vertical-align: top; }',
    '.mv-calc-table { border-collapse: collapse; table-layout: fixed; font: 11pt Calibri, Carlito, Arial, sans-serif; }',
    '.mv-calc-table td { white-space: nowrap; padding: 0 3px; line-height: 1.1; overflow: hidden; box-sizing: border-box; text-align: left; vertical-align: bottom; }',
    '.mv-calc-table.mv-grid td { border: 1px solid #c8c8c8; }',
    '.mv-calc-table th { font: 8pt Arial, sans-serif; background: #efefef; border: 1px solid #a6a6a6; text-align: center; font-weight: normal; padding: 0; overflow: hidden; }',
    '.mv-spill { position: absolute; top: 0; bottom: 0; display: flex; white-space: pre; overflow: hidden; padding: 0 3px; pointer-events: none; }',
    // The drawn page (layers.ts): the picture under the text, columns of runs, boxes over them.
    '.mv-sheet { position: relative; z-index: 0; font: 11pt Calibri, Carlito, Arial, sans-serif; color: #000; }',
    '.mv-paint { position: absolute; left: 0; top: 0; z-index: -1; overflow: visible; }',
    '.mv-cols { display: flex; align-items: flex-start; }',
    '.mv-col { flex: none; }',
    '.mv-run { white-space: pre; overflow: hidden; padding: 0 3px; box-sizing: border-box; text-align: left; }',
    '.mv-box { position: absolute; display: flex; flex-direction: column; overflow: hidden; padding: 0 3px; box-sizing: border-box; line-height: 1.1; white-space: nowrap; text-align: left; }',
    '.mv-hf { position: absolute; height: 1.2em; font: 9pt Calibri, Carlito, Arial, sans-serif; color: #000; white-space: pre; }',
    '.mv-hf-left { position: absolute; left: 0; } .mv-hf-right { position: absolute; right: 0; } .mv-hf-center { position: absolute; left: 0; right: 0; text-align: center; }',
  ].join('\n');
}

function slotNodes(hf: HeaderFooter, ctx: TokenContext, kind: 'header' | 'footer', pos: Record<string, string>): PNode | null {
  const slots: PNode[] = [];
  for (const slot of ['left', 'center', 'right'] as const) {
    const text = expandTokens(hf[slot] ?? '', ctx);
    if (text !== '') slots.push({ tag: 'div', attrs: { class: `mv-hf-${slot}` }, text });
  }
  if (slots.length === 0) return null;
  return { tag: 'div', attrs: { class: `mv-hf mv-${kind}` }, style: pos, children: slots };
}

/** The page's rows (title rows first) and columns (title columns first) as table indices. */
export function pageLines(slice: PageSlice): { rows: number[]; cols: number[] } {
  const rows: number[] = [];
  const cols: number[] = [];
  if (slice.titleRows) for (let i = slice.titleRows[0]; i < slice.titleRows[1]; i++) rows.push(i);
  for (let i = slice.rows[0]; i < slice.rows[1]; i++) rows.push(i);
  if (slice.titleCols) for (let i = slice.titleCols[0]; i < slice.titleCols[1]; i++) cols.push(i);
  for (let i = slice.cols[0]; i < slice.cols[1]; i++) cols.push(i);
  return { rows, cols };
}

interface Span {
  rows: number;
  cols: number;
  merge: Rect;
}

/** Spans of the merges on one page: counted over contiguous page rows and columns only. */
function pageSpans(part: PrintPart, rows: number[], cols: number[]): { spans: Map<string, Span>; covered: Set<string> } {
  const spans = new Map<string, Span>();
  const covered = new Set<string>();
  if (rows.length === 0 || cols.length === 0) return { spans, covered };
  const sheetRows = rows.map((i) => part.rows[i]);
  const sheetCols = cols.map((i) => part.cols[i]);
  // Title lines come before the band's, so both lists ascend.
  const [firstRow, lastRow] = [sheetRows[0], sheetRows[sheetRows.length - 1]];
  const [firstCol, lastCol] = [sheetCols[0], sheetCols[sheetCols.length - 1]];
  for (const m of part.source.merges) {
    if (m.r1 < firstRow || m.r0 > lastRow || m.c1 < firstCol || m.c0 > lastCol) continue;
    const pr = sheetRows.findIndex((r) => r >= m.r0 && r <= m.r1);
    const pc = sheetCols.findIndex((c) => c >= m.c0 && c <= m.c1);
    if (pr < 0 || pc < 0) continue;
    let nr = 1;
    while (pr + nr < sheetRows.length && sheetRows[pr + nr] >= m.r0 && sheetRows[pr + nr] <= m.r1) nr++;
    let nc = 1;
    while (pc + nc < sheetCols.length && sheetCols[pc + nc] >= m.c0 && sheetCols[pc + nc] <= m.c1) nc++;
    if (nr === 1 && nc === 1) continue;
    spans.set(`${pr}:${pc}`, { rows: nr, cols: nc, merge: m });
    for (let a = 0; a < nr; a++) for (let b = 0; b < nc; b++) if (a || b) covered.add(`${pr + a}:${pc + b}`);
  }
  return { spans, covered };
}

/**
 * The text widths of one job. A long sheet has tens of thousands of cells and
 * measuring each text costs far more than the rest of its page: a number is
 * measured only when the widths of its characters, kept per font, leave it in
 * doubt, and a text's overflow only when an empty neighbour could take it.
 */
export class JobMeasure {
  /** per font, the widths of the printable ASCII characters by code − 0x20 (NaN until measured) */
  private readonly chars = new Map<string, Float64Array>();
  constructor(readonly measure: (text: string, font: string) => number) {}

  /**
   * Whether the text is surely no wider than `width`: printable ASCII only,
   * its characters' own widths adding up, with room for kerning, to no more.
   */
  surelyFits(text: string, font: string, width: number): boolean {
    if (text.length > 64) return false;
    let widths = this.chars.get(font);
    if (!widths) this.chars.set(font, (widths = new Float64Array(0x7f - 0x20).fill(NaN)));
    let sum = 0;
    for (let i = 0; i < text.length; i++) {
      const code = text.charCodeAt(i);
      if (code < 0x20 || code > 0x7e) return false;
      let w = widths[code - 0x20];
      if (w !== w) widths[code - 0x20] = w = this.measure(text[i], font);
      sum += w;
    }
    return sum * KERNING_ROOM + 1 <= width;
  }
}

/** How much wider than the sum of its characters' widths a short text is taken to be at most. */
const KERNING_ROOM = 1.05;

/** The job's measures, made once per measure function (a job's pages share them). */
const jobMeasures = new WeakMap<(text: string, font: string) => number, JobMeasure>();
function jobMeasure(measure: JobText['measure']): JobMeasure | undefined {
  if (!measure) return undefined;
  let m = jobMeasures.get(measure);
  if (!m) jobMeasures.set(measure, (m = new JobMeasure(measure)));
  return m;
}

const NUMBER_FONT = '15px Calibri';

/**
 * The declarations of a sheet's own cell styles, per style and kind of value.
 * A long sheet's cells share a handful of styles: each is turned into CSS
 * once, and its cells share that object (copied before anything changes it).
 */
class StyleCss {
  private readonly byStyle = new WeakMap<CellStyle, Map<CellView['kind'] | undefined, Record<string, string>>>();
  constructor(private readonly theme: Theme | undefined) {}

  of(style: CellStyle, kind: CellView['kind'] | undefined): Record<string, string> {
    let kinds = this.byStyle.get(style);
    if (!kinds) this.byStyle.set(style, (kinds = new Map()));
    let css = kinds.get(kind);
    if (!css) kinds.set(kind, (css = cellCss(style, kind, this.theme)));
    return css;
  }
}

function cellNode(part: PrintPart, row: number, col: number, width: number, measure: JobMeasure | undefined, theme: Theme | undefined, css: StyleCss, span?: Span): PNode {
  const src = part.source;
  const atRow = span ? span.merge.r0 : row;
  const atCol = span ? span.merge.c0 : col;
  const cv = src.cell(atRow, atCol);
  const cf = src.cf?.(atRow, atCol);
  let style: CellStyle;
  let node: PNode;
  if (!span && !cf) {
    style = src.style(atRow, atCol);
    node = { tag: 'td', style: css.of(style, cv?.kind) };
  } else {
    style = drawnStyle({ ...src.style(atRow, atCol) }, cf);
    if (span) {
      // The merge's right and bottom edges come from its right and bottom cells.
      const right = src.style(span.merge.r0, span.merge.c1).borders?.right;
      const bottom = src.style(span.merge.r1, span.merge.c0).borders?.bottom;
      style.borders = { ...style.borders, ...(right ? { right } : {}), ...(bottom ? { bottom } : {}) };
    }
    node = { tag: 'td', style: cellCss(style, cv?.kind, theme) };
  }
  if (span) node.attrs = { ...(span.cols > 1 ? { colspan: String(span.cols) } : {}), ...(span.rows > 1 ? { rowspan: String(span.rows) } : {}) };
  // A number format's own colour ([Red]) unless a rule gives the font one.
  if (cv?.color && HEX6.test(cv.color) && !cf?.dxf?.fontColor) node.style = { ...node.style, color: cv.color };
  if (cf?.bar) {
    Object.assign(node.style!, dataBar(cf.bar, width, theme));
    node.at = { row: 0, col: 0, rows: 1, cols: 1, bar: barGeometry(cf.bar, width, theme) };
  }
  let text = cv?.display ?? '';
  if (cf) text = cf.hideValue ? '' : (cf.display ?? text);
  else if (cv?.kind === 'number' && !style.alignment?.wrapText && text !== '') {
    const avail = Math.max(1, width - 6);
    if (cv.narrow) text = '#'.repeat(Math.max(1, Math.floor(avail / 7)));
    else if (measure && !measure.surelyFits(text, NUMBER_FONT, avail)) text = shortenNumber(text, style.numberFormat, avail, (t) => measure.measure(t, NUMBER_FONT));
  }
  if (text === '') return node;
  const rot = rotationOf(style);
  if (rot !== 0) {
    node.style = { ...node.style, overflow: 'hidden' };
    node.children = [{ tag: 'span', style: { display: 'inline-block', transform: `rotate(${-rot}deg)` }, text }];
  } else {
    node.text = text;
  }
  // measured later, and only when a neighbour could take what overflows
  if (!span && !cf && measure && rot === 0 && cv?.kind !== 'number' && mayOverflow(style)) node.overflow = { text, font: fontString(style), align: horizontalOf(style, cv?.kind) };
  return node;
}

const HEX6 = /^#[0-9A-Fa-f]{6}$/;

/** A data bar as the cell's background: the bar's colour (a gradient to white when asked) over 70 % of the height. */
function dataBar(bar: NonNullable<CfResult['bar']>, width: number, theme: Theme | undefined): Record<string, string> {
  const color = safeColor(bar.color, '#638EC6', theme);
  const span = Math.max(0, Math.min(1, Number(bar.to) || 0) - Math.max(0, Math.min(1, Number(bar.from) || 0)));
  const from = Math.max(0, Math.min(1, Number(bar.from) || 0));
  const inner = Math.max(0, width - 4);
  const image = bar.gradient ? `linear-gradient(${bar.negative ? 'to left' : 'to right'}, ${color}, #FFFFFF)` : `linear-gradient(${color}, ${color})`;
  return {
    'background-image': image,
    'background-size': `${Math.round(span * inner)}px 70%`,
    'background-position': `${Math.round(2 + from * inner)}px center`,
    'background-repeat': 'no-repeat',
  };
}

/** The same bar as the drawn page paints it: its left edge and width inside the cell, and its colour. */
function barGeometry(bar: NonNullable<CfResult['bar']>, width: number, theme: Theme | undefined): NonNullable<CellAt['bar']> {
  const span = Math.max(0, Math.min(1, Number(bar.to) || 0) - Math.max(0, Math.min(1, Number(bar.from) || 0)));
  const from = Math.max(0, Math.min(1, Number(bar.from) || 0));
  const inner = Math.max(0, width - 4);
  return { x: Math.round(2 + from * inner), w: Math.round(span * inner), color: safeColor(bar.color, '#638EC6', theme), gradient: !!bar.gradient, negative: !!bar.negative };
}

function mayOverflow(style: CellStyle): boolean {
  const a = style.alignment;
  return !a?.wrapText && !a?.shrinkToFit && a?.horizontal !== 'fill' && a?.horizontal !== 'justify';
}

/** Text wider than its cell spreads into the empty cells beside it on the page: left-aligned to the right, right-aligned to the left, centred both ways. */
function spreadOverflow(tds: { node: PNode; width: number; empty: boolean; joined: boolean }[], measure: JobMeasure): void {
  tds.forEach((c, i) => {
    const o = c.node.overflow;
    if (!o) return;
    c.node.overflow = undefined;
    // `joined`: the cell follows the one before it in the sheet (no hidden column or title band between).
    const open = (j: number, dir: 1 | -1) => j >= 0 && j < tds.length && tds[j].empty && tds[dir > 0 ? j : j + 1].joined;
    if (!(o.align !== 'right' && open(i + 1, 1)) && !(o.align !== 'left' && open(i - 1, -1))) return;
    const need = measure.measure(o.text.replace(/[\r\n]+/g, ' '), o.font) + 6;
    const excess = need - c.width;
    const reach = (dir: 1 | -1, want: number) => {
      let got = 0;
      for (let j = i + dir; got < want && open(j, dir); j += dir) got += tds[j].width;
      return Math.min(got, want);
    };
    let left = 0;
    let right = 0;
    if (o.align === 'left') right = reach(1, excess);
    else if (o.align === 'right') left = reach(-1, excess);
    else {
      left = reach(-1, excess / 2);
      right = reach(1, excess / 2);
    }
    if (left <= 0 && right <= 0) return;
    if (c.node.at) c.node.at.spill = { left: Math.round(left), right: Math.round(right) };
    const text = c.node.text;
    c.node.text = undefined;
    c.node.style = { ...c.node.style, position: 'relative', overflow: 'visible' };
    const justify = o.align === 'left' ? 'flex-start' : o.align === 'right' ? 'flex-end' : 'center';
    const v = c.node.style['vertical-align'];
    c.node.children = [
      {
        tag: 'div',
        attrs: { class: 'mv-spill' },
        style: { left: `${-Math.round(left)}px`, right: `${-Math.round(right)}px`, 'justify-content': justify, 'align-items': v === 'top' ? 'flex-start' : v === 'middle' ? 'center' : 'flex-end' },
        text,
      },
    ];
  });
}

function tableNode(part: PrintPart, p: Pagination, slice: PageSlice, gridlines: boolean, measure: JobMeasure | undefined, theme: Theme | undefined, css: StyleCss): PNode {
  const { rows, cols } = pageLines(slice);
  const headings = p.headingWidth > 0;
  const { spans, covered } = pageSpans(part, rows, cols);
  const merged = spans.size > 0;
  let width = headings ? p.headingWidth : 0;
  const colgroup: PNode = { tag: 'colgroup', children: [] };
  if (headings) colgroup.children!.push({ tag: 'col', style: { width: `${p.headingWidth}px` } });
  for (const c of cols) {
    width += part.colWidths[c];
    colgroup.children!.push({ tag: 'col', style: { width: `${part.colWidths[c]}px` } });
  }
  const trs: PNode[] = [];
  // Grid lines of the drawn page: the headings' first, then the page's rows and columns.
  const h0 = headings ? 1 : 0;
  const grid = { widths: [...(headings ? [p.headingWidth] : []), ...cols.map((c) => part.colWidths[c])], heights: [...(headings ? [p.headingHeight] : []), ...rows.map((r) => part.rowHeights[r])] };
  const one = (row: number, col: number): CellAt => ({ row, col, rows: 1, cols: 1 });
  if (headings) {
    const head: PNode = { tag: 'tr', style: { height: `${p.headingHeight}px` }, children: [{ tag: 'th', at: one(0, 0) }] };
    cols.forEach((c, pc) => head.children!.push({ tag: 'th', text: colLetters(part.cols[c]), at: one(0, pc + 1) }));
    trs.push(head);
  }
  rows.forEach((ri, pr) => {
    const sheetRow = part.rows[ri];
    const tr: PNode = { tag: 'tr', attrs: { 'data-row': String(sheetRow) }, style: { height: `${part.rowHeights[ri]}px` }, children: [] };
    if (headings) tr.children!.push({ tag: 'th', text: String(sheetRow + 1), at: one(pr + 1, 0) });
    const tds: { node: PNode; width: number; empty: boolean; joined: boolean }[] = [];
    cols.forEach((ci, pc) => {
      const key = merged ? `${pr}:${pc}` : '';
      if (merged && covered.has(key)) {
        tds.push({ node: { tag: 'td' }, width: 0, empty: false, joined: false });
        return;
      }
      const span = merged ? spans.get(key) : undefined;
      let w = part.colWidths[ci];
      if (span) for (let k = 1; k < span.cols; k++) w += part.colWidths[cols[pc + k]];
      const node = cellNode(part, sheetRow, part.cols[ci], w, measure, theme, css, span);
      const bar = node.at?.bar;
      node.at = bar ? { row: pr + h0, col: pc + h0, rows: span?.rows ?? 1, cols: span?.cols ?? 1, bar } : { row: pr + h0, col: pc + h0, rows: span?.rows ?? 1, cols: span?.cols ?? 1 };
      const joined = pc > 0 && part.cols[ci] === part.cols[cols[pc - 1]] + 1;
      tds.push({ node, width: w, empty: !span && node.text === undefined && !node.children, joined });
      tr.children!.push(node);
    });
    if (measure) spreadOverflow(tds, measure);
    trs.push(tr);
  });
  return {
    tag: 'table',
    attrs: { class: gridlines ? 'mv-calc-table mv-grid' : 'mv-calc-table' },
    style: { width: `${width}px` },
    children: [colgroup, ...trs],
    grid,
  };
}

/** Where each table line starts, in px from the part's first line (one more entry than lines). */
function lineStarts(sizes: Float64Array): Float64Array {
  const out = new Float64Array(sizes.length + 1);
  for (let i = 0; i < sizes.length; i++) out[i + 1] = out[i] + sizes[i];
  return out;
}

/** A chart's corner in the part's table, in px; null when its cell lies after the part's last line. */
function chartCorner(lines: Int32Array, at: Float64Array, line: number, offset: number): number | null {
  const i = lowerIndex(lines, line);
  if (i >= lines.length) return null;
  // A corner in a hidden line starts at the next shown one.
  return at[i] + (lines[i] === line ? offset : 0);
}

const pxs = (n: number) => `${Math.round(n * 1000) / 1000}px`;

/** The chart as a picture of its size at a place: its own SVG text as an image. */
function chartNode(c: Pick<PrintChart, 'w' | 'h' | 'svg'>, left: number, top: number, w = c.w, h = c.h): PNode {
  const size = { width: String(Math.round(w * 1000) / 1000), height: String(Math.round(h * 1000) / 1000) };
  return {
    tag: 'svg',
    attrs: { class: 'mv-chart', ...size },
    style: { position: 'absolute', left: pxs(left), top: pxs(top) },
    children: [{ tag: 'image', attrs: { href: svgImageHref(c.svg), x: '0', y: '0', ...size, preserveAspectRatio: 'none' } }],
  };
}

interface Axes {
  rowAt: Float64Array;
  colAt: Float64Array;
}

/**
 * The part's charts that reach into the page's band of rows and columns, each
 * cut to the band (a chart across a page break shows its pieces on both
 * pages), over the band's cells and below the headings and title lines.
 */
function pageCharts(part: PrintPart, axes: Axes, p: Pagination, slice: PageSlice): PNode[] {
  const charts = part.charts ?? [];
  if (charts.length === 0) return [];
  const { rowAt, colAt } = axes;
  const titleH = slice.titleRows ? rowAt[slice.titleRows[1]] - rowAt[slice.titleRows[0]] : 0;
  const titleW = slice.titleCols ? colAt[slice.titleCols[1]] - colAt[slice.titleCols[0]] : 0;
  const band = {
    x: p.headingWidth + titleW,
    y: p.headingHeight + titleH,
    x0: colAt[slice.cols[0]],
    y0: rowAt[slice.rows[0]],
    w: colAt[slice.cols[1]] - colAt[slice.cols[0]],
    h: rowAt[slice.rows[1]] - rowAt[slice.rows[0]],
  };
  const out: PNode[] = [];
  for (const c of charts) {
    const x = chartCorner(part.cols, colAt, c.col, c.dx);
    const y = chartCorner(part.rows, rowAt, c.row, c.dy);
    if (x === null || y === null || c.w <= 0 || c.h <= 0) continue;
    if (x >= band.x0 + band.w || x + c.w <= band.x0 || y >= band.y0 + band.h || y + c.h <= band.y0) continue;
    out.push({
      tag: 'div',
      attrs: { class: 'mv-charts' },
      style: { position: 'absolute', overflow: 'hidden', left: pxs(band.x), top: pxs(band.y), width: pxs(band.w), height: pxs(band.h) },
      children: [chartNode(c, x - band.x0, y - band.y0)],
    });
  }
  return out;
}

/** A chart sheet's page: its chart as large as the printable area allows, its shape kept, centred. */
function chartSheetPage(chart: NonNullable<PrintPart['chartPage']>, area: { width: number; height: number }): PNode {
  const k = Math.min(area.width / Math.max(1, chart.w), area.height / Math.max(1, chart.h));
  const w = chart.w * k;
  const h = chart.h * k;
  return chartNode(chart, (area.width - w) / 2, (area.height - h) / 2, w, h);
}

const ONE_PAGE: Pagination = { scale: 1, headingWidth: 0, headingHeight: 0, colBands: [[0, 0]], rowBands: [[0, 0]], colRepeats: [false], rowRepeats: [false], pageCount: 1 };

/** The job over its parts: pagination of each, pages drawn when asked for. */
export function printDocument(parts: PrintPart[], o: PrintOptions, job: JobText): PrintDocument {
  const { widthIn, heightIn } = paperInches(o);
  const area = printableArea(o);
  const measure = jobMeasure(job.measure);
  const css = new StyleCss(job.theme);
  const m = MARGINS[o.margins] ?? MARGINS.normal;
  const paged = parts.map((part) => ({
    part,
    p: part.chartPage ? ONE_PAGE : paginate({ colWidths: part.colWidths, rowHeights: part.rowHeights, options: o, printable: area, breaks: part.breaks, titles: part.titles }),
    axes: null as Axes | null,
  }));
  const starts: number[] = [];
  let count = 0;
  for (const x of paged) {
    starts.push(count);
    count += x.p.pageCount;
  }
  const page = (index: number): PNode => {
    let k = starts.length - 1;
    while (k > 0 && starts[k] > index) k--;
    const entry = paged[k];
    const { part, p } = entry;
    const ctx: TokenContext = { page: index + 1, pages: count, date: job.date, time: job.time, sheet: part.sheetName, file: job.file };
    let inner: PNode;
    if (part.chartPage) {
      inner = { tag: 'div', style: { position: 'relative', width: pxs(area.width), height: pxs(area.height) }, children: [chartSheetPage(part.chartPage, area)] };
    } else {
      const slice = pageSlice(p, index - starts[k]);
      const table = tableNode(part, p, slice, o.gridlines, measure, job.theme, css);
      if (part.charts?.length && !entry.axes) entry.axes = { rowAt: lineStarts(part.rowHeights), colAt: lineStarts(part.colWidths) };
      inner = { tag: 'div', style: { position: 'relative' }, children: [table, ...(entry.axes ? pageCharts(part, entry.axes, p, slice) : [])] };
    }
    const scaled: PNode = p.scale !== 1 ? { tag: 'div', style: { zoom: String(Math.round(p.scale * 10000) / 10000) }, children: [inner] } : inner;
    const body: PNode = { tag: 'div', style: { position: 'absolute', top: `${m.top}in`, left: `${m.left}in` }, children: [scaled] };
    const children: PNode[] = [];
    const edge = { left: `${m.left}in`, right: `${m.right}in` };
    const header = slotNodes(o.header, ctx, 'header', { ...edge, top: `${m.header}in` });
    if (header) children.push(header);
    children.push(body);
    const footer = slotNodes(o.footer, ctx, 'footer', { ...edge, bottom: `${m.footer}in` });
    if (footer) children.push(footer);
    return { tag: 'div', attrs: { class: 'mv-print-page', 'data-page': String(index + 1) }, children: [{ tag: 'div', attrs: { class: 'mv-page-box' }, children }] };
  };
  return { widthIn, heightIn, css: pageCss(widthIn, heightIn), pageCount: count, page };
}
