// Print pages as a small tree of element descriptions, turned into DOM nodes
// only with createElement, setAttribute, style.setProperty and textContent.
// Workbook text (cells, sheet names, header and footer texts) only ever
// becomes a text node; tags and attribute names come from fixed lists, and
// style values from the checked builders in css.ts. Nothing is parsed as
// HTML.

export interface PNode {
  tag: PTag;
  attrs?: Partial<Record<PAttr, string>>;
  style?: Record<string, string>;
  text?: string;
  children?: PNode[];
  /** while a page is laid out: text wider than its cell (never turned into DOM) */
  overflow?: { need: number; align: 'left' | 'center' | 'right' };
}

export const TAGS = ['div', 'span', 'table', 'colgroup', 'col', 'tr', 'td', 'th', 'style'] as const;
export type PTag = (typeof TAGS)[number];
export const ATTRS = ['class', 'data-page', 'data-row', 'colspan', 'rowspan'] as const;
export type PAttr = (typeof ATTRS)[number];

const TAG_SET = new Set<string>(TAGS);
const ATTR_SET = new Set<string>(ATTRS);

export function toDom(node: PNode, doc: Document): HTMLElement {
  if (!TAG_SET.has(node.tag)) throw new Error(`unexpected print element ${node.tag}`);
  const el = doc.createElement(node.tag);
  if (node.attrs)
    for (const [k, v] of Object.entries(node.attrs)) {
      if (v === undefined || !ATTR_SET.has(k)) continue;
      el.setAttribute(k, v);
    }
  if (node.style) for (const [k, v] of Object.entries(node.style)) el.style.setProperty(k, v);
  if (node.text !== undefined) el.textContent = node.text;
  if (node.children) for (const c of node.children) el.appendChild(toDom(c, doc));
  return el;
}

/** Every text of a tree, in order (tests and page counts). */
export function textsOf(node: PNode, out: string[] = []): string[] {
  if (node.text !== undefined) out.push(node.text);
  for (const c of node.children ?? []) textsOf(c, out);
  return out;
}
