// A page's table drawn in few elements. WebKit lays out every box of the
// document again when it prints, and a table costs a box per cell: a
// 10,000-row sheet is 100,000 cells, seconds of layout before the first page.
// The drawn page keeps the table's geometry and texts but builds:
// - one picture (SVG) of fills, borders, gridlines, headings and data bars,
//   a path per colour or line kind rather than an element per cell;
// - one column of text blocks per page column, each block a run of cells
//   of the same text style and row height as the lines of one text node;
// - a positioned box only for what a line cannot hold: merges, wrapped and
//   rotated text.
// The table tree (document.ts) stays the description of the page: its cells'
// declarations, spans and spread texts are read here, nothing is re-derived.

import type { CellAt, PNode } from './node';

const HEX6 = /^#[0-9A-Fa-f]{6}$/;
const BORDER_RE = /^(\d)px (solid|dashed|dotted|double) (#[0-9A-Fa-f]{6})$/;
const DEFAULT_PX = (11 * 96) / 72;
const HEADING_PX = (8 * 96) / 72;
const GRID = '#c8c8c8';
const HEADING_FILL = '#efefef';
const HEADING_LINE = '#a6a6a6';

/** The declarations a line of text takes from its cell; fills and borders go to the picture. */
const TEXT_KEYS = ['font-family', 'font-size', 'color', 'font-weight', 'font-style', 'text-decoration', 'text-decoration-style', 'text-underline-offset', 'text-align', 'padding-left', 'padding-right'];

const TEXT_SET = new Set(TEXT_KEYS);
const SIDES = [
  ['top', 'border-top'],
  ['bottom', 'border-bottom'],
  ['left', 'border-left'],
  ['right', 'border-right'],
] as const;

let gradients = 0;

const num = (n: number) => String(Math.round(n * 1000) / 1000);
const px = (n: number) => `${num(n)}px`;

type Side = (typeof SIDES)[number][0];

/** What a page's drawing reads of one declarations object (see drawTable). */
interface Look {
  style: Record<string, string>;
  heading: boolean;
  v: VAlign;
  /** the text declarations and the vertical alignment, the start of its lines' key */
  key: string;
  sides: [Side, string][];
  bg: string | undefined;
  wraps: boolean;
  /** its lines' declarations by row height (and spread) */
  lines: Map<number | string, LineLook>;
}

interface LineLook {
  key: string;
  css: Record<string, string>;
}

const NO_STYLE: Record<string, string> = Object.freeze({}) as Record<string, string>;

function textStyle(style: Record<string, string>, heading: boolean): Record<string, string> {
  const out: Record<string, string> = {};
  for (const k of TEXT_KEYS) if (style[k] !== undefined) out[k] = style[k];
  if (heading) Object.assign(out, { 'font-family': 'Arial, sans-serif', 'font-size': px(HEADING_PX), 'text-align': 'center', 'padding-left': '0', 'padding-right': '0' });
  return out;
}

function fontPx(style: Record<string, string> | undefined, heading: boolean): number {
  if (heading) return HEADING_PX;
  const m = /^([0-9.]+)px$/.exec(style?.['font-size'] ?? '');
  const v = m ? Number(m[1]) : DEFAULT_PX;
  return Number.isFinite(v) && v > 0 ? v : DEFAULT_PX;
}

type VAlign = 'top' | 'middle' | 'bottom';

/**
 * How far a line whose line box is the row's height sits from where the
 * table cell put it: a cell's one line is 1.1em tall at the cell's bottom,
 * middle or top, and a line box of the row's height centres its text.
 */
function lineOffset(h: number, font: number, v: VAlign): number {
  const slack = (h - 1.1 * font) / 2;
  return v === 'bottom' ? slack : v === 'top' ? -slack : 0;
}

class Picture {
  fills = new Map<string, string[]>();
  strokes = new Map<string, string[]>();
  bars: PNode[] = [];
  defs: PNode[] = [];

  fill(color: string, x: number, y: number, w: number, h: number): void {
    if (!HEX6.test(color) || w <= 0 || h <= 0) return;
    let list = this.fills.get(color);
    if (!list) this.fills.set(color, (list = []));
    list.push(`M${num(x)} ${num(y)}h${num(w)}v${num(h)}h${num(-w)}z`);
  }

  line(width: number, dash: string, color: string, seg: string): void {
    if (!HEX6.test(color)) return;
    const key = `${width}|${dash}|${color}`;
    let list = this.strokes.get(key);
    if (!list) this.strokes.set(key, (list = []));
    list.push(seg);
  }

  /** One side of a cell: a horizontal or vertical segment on the cell's edge. */
  side(spec: string, side: 'top' | 'bottom' | 'left' | 'right', x: number, y: number, w: number, h: number): void {
    const m = BORDER_RE.exec(spec);
    if (!m) return;
    const width = Number(m[1]);
    const kind = m[2];
    const color = m[3];
    const seg = (off: number) =>
      side === 'top' ? `M${num(x)} ${num(y + off)}h${num(w)}` : side === 'bottom' ? `M${num(x)} ${num(y + h + off)}h${num(w)}` : side === 'left' ? `M${num(x + off)} ${num(y)}v${num(h)}` : `M${num(x + w + off)} ${num(y)}v${num(h)}`;
    if (kind === 'double') {
      this.line(1, '', color, seg(-1));
      this.line(1, '', color, seg(1));
      return;
    }
    this.line(width, kind === 'dashed' ? '3 2' : kind === 'dotted' ? '1 1' : '', color, seg(0));
  }

  frame(width: number, color: string, x: number, y: number, w: number, h: number): void {
    this.line(width, '', color, `M${num(x)} ${num(y)}h${num(w)}v${num(h)}h${num(-w)}z`);
  }

  bar(bar: NonNullable<CellAt['bar']>, x: number, y: number, h: number): void {
    if (!HEX6.test(bar.color) || bar.w <= 0) return;
    const attrs: PNode['attrs'] = { x: num(x + bar.x), y: num(y + h * 0.15), width: num(bar.w), height: num(h * 0.7) };
    if (bar.gradient) {
      const id = `mv-bar-${++gradients}`;
      const [a, b] = bar.negative ? ['#FFFFFF', bar.color] : [bar.color, '#FFFFFF'];
      this.defs.push({
        tag: 'linearGradient',
        attrs: { id, x1: '0', x2: '1', y1: '0', y2: '0' },
        children: [
          { tag: 'stop', attrs: { offset: '0', 'stop-color': a } },
          { tag: 'stop', attrs: { offset: '1', 'stop-color': b } },
        ],
      });
      attrs.fill = `url(#${id})`;
    } else {
      attrs.fill = bar.color;
    }
    this.bars.push({ tag: 'rect', attrs });
  }

  node(width: number, height: number): PNode {
    const children: PNode[] = [];
    if (this.defs.length) children.push({ tag: 'defs', children: this.defs });
    for (const [color, d] of this.fills) children.push({ tag: 'path', attrs: { d: d.join(''), fill: color } });
    children.push(...this.bars);
    for (const [key, d] of this.strokes) {
      const [w, dash, color] = key.split('|');
      const attrs: PNode['attrs'] = { d: d.join(''), fill: 'none', stroke: color, 'stroke-width': w, 'shape-rendering': 'crispEdges' };
      if (dash) attrs['stroke-dasharray'] = dash;
      children.push({ tag: 'path', attrs });
    }
    return { tag: 'svg', attrs: { class: 'mv-paint', width: num(width), height: num(height) }, children };
  }
}

interface Run {
  key: string;
  h: number;
  css: Record<string, string>;
  lines: string[];
  /** px of empty rows before the run */
  gap: number;
  spill?: { left: number; right: number };
}

/** The text of a cell as its table cell shows it on one line: white space collapsed, none at the ends. */
const oneLine = (t: string) => (/[\t\n\r\f]| {2}|^ | $/.test(t) ? t.replace(/[ \t\n\r\f]+/g, ' ').trim() : t);

function runNode(r: Run): PNode {
  const style: Record<string, string> = { ...r.css };
  const n = r.lines.length;
  style.height = px(n * r.h);
  style['line-height'] = px(r.h);
  if (r.gap > 0) style['margin-top'] = px(r.gap);
  if (r.spill) {
    if (r.spill.left > 0) style['margin-left'] = px(-r.spill.left);
    if (r.spill.right > 0) style['margin-right'] = px(-r.spill.right);
  }
  return { tag: 'div', attrs: { class: 'mv-run' }, style, lines: r.lines };
}

/** The table of a page as its picture, its columns of text runs and its few boxes. */
export function drawTable(table: PNode): PNode {
  const grid = table.grid!;
  const xs = [0];
  for (const w of grid.widths) xs.push(xs[xs.length - 1] + w);
  const ys = [0];
  for (const h of grid.heights) ys.push(ys[ys.length - 1] + h);
  const width = xs[xs.length - 1];
  const height = ys[ys.length - 1];
  const gridlines = (table.attrs?.class ?? '').split(' ').includes('mv-grid');
  const pic = new Picture();
  const boxes: PNode[] = [];
  const lineStyles = new Map<string, Record<string, string>>();
  // Per column, per row: the line that cell gives its column (or nothing).
  const lineAt: ({ key: string; h: number; css: Record<string, string>; text: string; spill?: { left: number; right: number } } | null)[][] = grid.widths.map(() => grid.heights.map(() => null));

  // What the loop reads of a cell's declarations, once per declarations
  // object (cells of one style share theirs) and per heading or not.
  const looks = new Map<Record<string, string>, Look>();
  const headingLooks = new Map<Record<string, string>, Look>();
  const lookOf = (style: Record<string, string>, heading: boolean): Look => {
    const map = heading ? headingLooks : looks;
    let look = map.get(style);
    if (look) return look;
    const v: VAlign = heading ? 'middle' : style['vertical-align'] === 'top' ? 'top' : style['vertical-align'] === 'middle' ? 'middle' : 'bottom';
    let key = heading ? 'h' : 'c';
    for (const k in style) if (TEXT_SET.has(k)) key += `\u0001${k}:${style[k]}`;
    const sides: [Side, string][] = [];
    if (!heading) for (const [side, name] of SIDES) if (style[name]) sides.push([side, style[name]]);
    look = { style, heading, v, key: `${key}\u0001${v}`, sides, bg: style['background-color'], wraps: style['white-space'] === 'pre-wrap', lines: new Map() };
    map.set(style, look);
    return look;
  };
  // The declarations of a run of lines: one per look, row height and spread.
  const lineOf = (look: Look, rowH: number, spread: string): LineLook => {
    const at = spread === '' ? rowH : `${rowH}\u0001${spread}`;
    let line = look.lines.get(at);
    if (line) return line;
    const key = `${look.key}\u0001${rowH}\u0001${spread}`;
    let css = lineStyles.get(key);
    if (!css) {
      const { style, heading, v } = look;
      css = textStyle(style, heading);
      if (gridlines && !heading) {
        // A table cell's collapsed gridlines take half a pixel of each side from its text.
        for (const k of ['padding-left', 'padding-right']) {
          const m = /^([0-9.]+)px$/.exec(css[k] ?? '3px');
          css[k] = px((m ? Number(m[1]) : 3) + 0.5);
        }
      }
      const off = lineOffset(rowH, fontPx(style, heading), v);
      if (off > 0) css['padding-top'] = px(off);
      else if (off < 0) Object.assign(css, { position: 'relative', top: px(off) });
      if (spread) css['text-align'] = spread;
      lineStyles.set(key, css);
    }
    line = { key, css };
    look.lines.set(at, line);
    return line;
  };

  for (const tr of table.children ?? []) {
    if (tr.tag !== 'tr') continue;
    for (const node of tr.children ?? []) {
      const at = node.at;
      if (!at || (node.tag !== 'td' && node.tag !== 'th')) continue;
      const heading = node.tag === 'th';
      const { row, col } = at;
      const r1 = Math.min(grid.heights.length, row + Math.max(1, at.rows));
      const c1 = Math.min(grid.widths.length, col + Math.max(1, at.cols));
      if (row >= r1 || col >= c1) continue;
      const x = xs[col];
      const y = ys[row];
      const w = xs[c1] - x;
      const h = ys[r1] - y;
      const style = node.style ?? NO_STYLE;
      const look = lookOf(style, heading);
      if (heading) {
        pic.fill(HEADING_FILL, x, y, w, h);
        pic.frame(1, HEADING_LINE, x, y, w, h);
      } else {
        if (look.bg) pic.fill(look.bg, x, y, w, h);
        if (at.bar) pic.bar(at.bar, x, y, h);
        if (gridlines) pic.frame(1, GRID, x, y, w, h);
        for (const [side, spec] of look.sides) pic.side(spec, side, x, y, w, h);
      }
      const kids = node.children;
      const rotated = kids?.find((k) => k.tag === 'span');
      const spilled = kids?.find((k) => k.attrs?.class === 'mv-spill');
      const text = node.text ?? spilled?.text ?? rotated?.text;
      if (text === undefined || text === '') continue;
      const v = look.v;
      const wraps = look.wraps;
      if (r1 - row > 1 || c1 - col > 1 || wraps || rotated) {
        // A box the size of the cell, its text placed as the table cell places it.
        const css = textStyle(style, heading);
        const box: Record<string, string> = { ...css, left: px(x), top: px(y), width: px(w), height: px(h), 'justify-content': v === 'top' ? 'flex-start' : v === 'middle' ? 'center' : 'flex-end' };
        if (wraps) Object.assign(box, { 'white-space': 'pre-wrap', 'overflow-wrap': 'anywhere' });
        if (rotated) {
          const align = css['text-align'] === 'center' ? 'center' : css['text-align'] === 'right' ? 'flex-end' : 'flex-start';
          boxes.push({ tag: 'div', attrs: { class: 'mv-box' }, style: { ...box, 'align-items': align }, children: [{ tag: 'span', style: rotated.style, text }] });
        } else {
          boxes.push({ tag: 'div', attrs: { class: 'mv-box' }, style: box, text });
        }
        continue;
      }
      const rowH = grid.heights[row];
      const spill = at.spill && (at.spill.left > 0 || at.spill.right > 0) ? at.spill : undefined;
      const spread = spill ? (spilled?.style?.['justify-content'] === 'flex-end' ? 'right' : spilled?.style?.['justify-content'] === 'center' ? 'center' : 'left') : '';
      // Cells of one look share their line's declarations (a long sheet has a handful).
      const line = lineOf(look, rowH, spread);
      lineAt[col][row] = { key: line.key, h: rowH, css: line.css, text: oneLine(text), spill };
    }
  }

  const columns: PNode[] = grid.widths.map((w, col) => {
    const runs: Run[] = [];
    let cur: Run | null = null;
    let gap = 0;
    let blanks = 0;
    const close = () => {
      if (!cur) return;
      // Empty cells after the run's last text become the gap before the next one.
      for (let i = 0; i < blanks; i++) cur.lines.pop();
      gap += blanks * cur.h;
      runs.push(cur);
      cur = null;
      blanks = 0;
    };
    grid.heights.forEach((h, row) => {
      const l = lineAt[col][row];
      if (!l) {
        if (cur && cur.h === h && !cur.spill) {
          cur.lines.push('');
          blanks++;
        } else {
          close();
          gap += h;
        }
        return;
      }
      if (cur && !l.spill && !cur.spill && cur.key === l.key) {
        cur.lines.push(l.text);
        blanks = 0;
        return;
      }
      close();
      cur = { key: l.key, h: l.h, css: l.css, lines: [l.text], gap, spill: l.spill };
      gap = 0;
    });
    close();
    return { tag: 'div', attrs: { class: 'mv-col' }, style: { width: px(w) }, children: runs.map(runNode) };
  });

  return {
    tag: 'div',
    attrs: { class: 'mv-sheet' },
    style: { width: px(width), height: px(height) },
    children: [pic.node(width, height), { tag: 'div', attrs: { class: 'mv-cols' }, children: columns }, ...boxes],
  };
}

/** A page ready to become DOM: each table of it drawn as above. */
export function drawPage(node: PNode): PNode {
  if (node.tag === 'table' && node.grid) return drawTable(node);
  if (!node.children) return node;
  return { ...node, children: node.children.map(drawPage) };
}
