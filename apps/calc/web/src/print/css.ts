// The CSS a print page takes from file data, each value checked where it is
// made: colours only as six hex digits, font names without quotes, back-
// slashes or ;{}<>, sizes as finite numbers, fills and borders from fixed
// lists. Anything else falls back to the default.

import type { CellStyle, CellView, Color } from '../protocol/types';
import { resolveColor, type Theme } from '../grid/colors';

const HEX6 = /^#[0-9A-Fa-f]{6}$/;
const FALLBACK_FONTS = 'Carlito, Arial, sans-serif';
const DEFAULT_FAMILY = `"Calibri", ${FALLBACK_FONTS}`;

/** A colour of the file as "#RRGGBB", or `fallback`; theme colours in the workbook's scheme (the default one without `theme`). */
export function safeColor(c: Color | null | undefined, fallback: string, theme?: Theme): string {
  const v = resolveColor(c, fallback, theme);
  return HEX6.test(v) ? v : fallback;
}

/** A font name fit to stand in quotes in CSS, or null. */
export function safeFontName(name: unknown): string | null {
  if (typeof name !== 'string') return null;
  const n = name.trim();
  if (n === '' || n.length > 64 || /["'\\;{}<>\u0000-\u001f]/.test(n)) return null;
  return n;
}

function fontFamily(style: CellStyle): string {
  const f = style.font?.font;
  let name = 'Calibri';
  if (f?.kind === 'theme') name = String(f.value).startsWith('major') ? 'Cambria' : 'Calibri';
  else if (f?.kind === 'named') name = safeFontName(f.value) ?? 'Calibri';
  return `"${name}", ${FALLBACK_FONTS}`;
}

const BORDER: Record<string, string> = { thin: '1px solid', medium: '2px solid', thick: '3px solid', dashed: '1px dashed', dotted: '1px dotted', double: '3px double', hair: '1px dotted' };

export type HAlign = 'left' | 'center' | 'right';

export function horizontalOf(style: CellStyle, kind: CellView['kind'] | undefined): HAlign {
  const h = style.alignment?.horizontal;
  if (h === 'center' || h === 'right') return h;
  if (h === 'left' || h === 'fill' || h === 'justify') return 'left';
  if (kind === 'number') return 'right';
  if (kind === 'bool' || kind === 'error') return 'center';
  return 'left';
}

function finite(n: unknown, fallback: number): number {
  return typeof n === 'number' && Number.isFinite(n) ? n : fallback;
}

/** The CSS declarations of one cell: only what differs from the table's own
 * (11pt Calibri, black, left, bottom), so a long sheet's pages stay light. */
export function cellCss(style: CellStyle, kind: CellView['kind'] | undefined, theme?: Theme): Record<string, string> {
  const out: Record<string, string> = {};
  const font = style.font ?? {};
  const family = fontFamily(style);
  if (family !== DEFAULT_FAMILY) out['font-family'] = family;
  const points = Math.min(409, Math.max(1, finite(font.size, 1100) / 100));
  if (points !== 11) out['font-size'] = `${Math.round(((points * 96) / 72) * 100) / 100}px`;
  const color = safeColor(font.color, '#000000', theme);
  if (color !== '#000000') out.color = color;
  if (font.bold) out['font-weight'] = 'bold';
  if (font.italic) out['font-style'] = 'italic';
  const deco: string[] = [];
  if (font.underline && font.underline !== 'none') deco.push('underline');
  if (font.strike) deco.push('line-through');
  if (deco.length) out['text-decoration'] = deco.join(' ');
  if (font.underline === 'double') out['text-decoration-style'] = 'double';
  if (style.underlineAccounting) out['text-underline-offset'] = '0.3em';
  const h = horizontalOf(style, kind);
  if (h !== 'left') out['text-align'] = h;
  const v = style.alignment?.vertical;
  if (v === 'top' || v === 'center') out['vertical-align'] = v === 'top' ? 'top' : 'middle';
  const fill = style.fill;
  if (fill?.kind === 'solid') out['background-color'] = safeColor(fill.color, '#FFFFFF', theme);
  else if (fill?.kind === 'pattern' && fill.color?.pattern === 'solid') out['background-color'] = safeColor(fill.color.fg, '#FFFFFF', theme);
  for (const side of ['top', 'bottom', 'left', 'right'] as const) {
    const b = style.borders?.[side];
    if (!b || !b.style || b.style === 'none') continue;
    out[`border-${side}`] = `${BORDER[b.style] ?? '1px solid'} ${safeColor(b.color, '#000000', theme)}`;
  }
  const a = style.alignment;
  if (a?.wrapText || a?.horizontal === 'justify') {
    out['white-space'] = 'pre-wrap';
    out['overflow-wrap'] = 'anywhere';
  }
  const indent = Math.min(250, Math.max(0, Math.floor(finite(a?.indent, 0))));
  if (indent > 0 && h !== 'center') out[h === 'right' ? 'padding-right' : 'padding-left'] = `${indent * 9 + 3}px`;
  return out;
}

/** The rotation of a cell's text in degrees counter-clockwise, or 0. */
export function rotationOf(style: CellStyle): number {
  const r = finite(style.alignment?.textRotation, 0);
  if (r > 0 && r <= 90) return r;
  if (r > 90 && r <= 180) return -(r - 90);
  return 0;
}
