// Print pages as a small tree of element descriptions, turned into DOM nodes
// only with createElement(NS), setAttribute, style.setProperty and textContent.
// Workbook text (cells, sheet names, header and footer texts) only ever
// becomes a text node; tags and attribute names come from fixed lists, and
// style values from the checked builders in css.ts. Nothing is parsed as
// HTML.

export interface PNode {
  tag: PTag;
  attrs?: Partial<Record<PAttr, string>>;
  style?: Record<string, string>;
  text?: string;
  /** lines of one text node, one line a cell (a column's run of cells on a drawn page) */
  lines?: string[];
  children?: PNode[];
  /** while a page is laid out: text that may be wider than its cell, with its font (never turned into DOM) */
  overflow?: { text: string; font: string; align: 'left' | 'center' | 'right' };
  /** a page's table: the sizes of its grid lines in px, headings first (read when the page is drawn) */
  grid?: { widths: number[]; heights: number[] };
  /** a cell of that table: its first grid row and column, its span, its spread text and its data bar */
  at?: CellAt;
}

export interface CellAt {
  row: number;
  col: number;
  rows: number;
  cols: number;
  /** px the cell's text reaches into the empty cells beside it */
  spill?: { left: number; right: number };
  /** a data bar: px from the cell's left edge, its width, a checked colour */
  bar?: { x: number; w: number; color: string; gradient: boolean; negative: boolean };
}

export const TAGS = ['div', 'span', 'table', 'colgroup', 'col', 'tr', 'td', 'th', 'style'] as const;
export const SVG_TAGS = ['svg', 'path', 'rect', 'defs', 'linearGradient', 'stop', 'image'] as const;
export type PTag = (typeof TAGS)[number] | (typeof SVG_TAGS)[number];
export const ATTRS = ['class', 'data-page', 'data-row', 'colspan', 'rowspan'] as const;
/** Presentation attributes of the drawn pages' pictures: the page writes only numbers and checked colours into them. */
export const SVG_ATTRS = ['width', 'height', 'd', 'fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'shape-rendering', 'x', 'y', 'x1', 'x2', 'y1', 'y2', 'id', 'offset', 'stop-color', 'href', 'preserveAspectRatio'] as const;
export type PAttr = (typeof ATTRS)[number] | (typeof SVG_ATTRS)[number];

const SVG_NS = 'http://www.w3.org/2000/svg';
const TAG_SET = new Set<string>(TAGS);
const SVG_SET = new Set<string>(SVG_TAGS);
const ATTR_SET = new Set<string>(ATTRS);
const SVG_ATTR_SET = new Set<string>([...ATTRS, ...SVG_ATTRS]);
/** The one kind of link a page may hold: a chart's own SVG text as an image (an image runs no script and loads nothing). */
const IMAGE_HREF = 'data:image/svg+xml;charset=utf-8,';

/** The `href` of an `<image>` showing an SVG text. */
export function svgImageHref(svg: string): string {
  return IMAGE_HREF + encodeURIComponent(svg);
}

export function toDom(node: PNode, doc: Document): HTMLElement {
  const svg = SVG_SET.has(node.tag);
  if (!svg && !TAG_SET.has(node.tag)) throw new Error(`unexpected print element ${node.tag}`);
  const el = (svg ? doc.createElementNS(SVG_NS, node.tag) : doc.createElement(node.tag)) as HTMLElement;
  const allowed = svg ? SVG_ATTR_SET : ATTR_SET;
  if (node.attrs)
    for (const [k, v] of Object.entries(node.attrs)) {
      if (v === undefined || !allowed.has(k)) continue;
      if (k === 'href' && (node.tag !== 'image' || !v.startsWith(IMAGE_HREF))) continue;
      el.setAttribute(k, v);
    }
  if (node.style) for (const [k, v] of Object.entries(node.style)) el.style.setProperty(k, v);
  if (node.lines !== undefined) el.textContent = node.lines.join('\n');
  else if (node.text !== undefined) el.textContent = node.text;
  if (node.children) for (const c of node.children) el.appendChild(toDom(c, doc));
  return el;
}

/** Every text of a tree, in order, a run's cells one by one (tests and page counts). */
export function textsOf(node: PNode, out: string[] = []): string[] {
  if (node.text !== undefined) out.push(node.text);
  if (node.lines) for (const l of node.lines) if (l !== '') out.push(l);
  for (const c of node.children ?? []) textsOf(c, out);
  return out;
}
