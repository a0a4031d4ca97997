// The differential format of a rule as the format dialog edits it and the
// samples draw it: font style, lines, colours, an outline border and a
// number format; unset members are left out, never kept as false or empty.

import type { Color } from '../protocol/types';
import { cleanDxf, type Dxf } from './quick';

export type FontStyle = 'regular' | 'bold' | 'italic' | 'boldItalic';

export const rgb = (value: string): Color => ({ kind: 'rgb', value: value.replace(/^#/, '').toUpperCase() });

/** A colour as an HTML colour field's value; non-RGB colours show the fallback. */
export function colorField(c: Color | undefined, fallback: string): string {
  return `#${c && c.kind === 'rgb' && /^[0-9A-Fa-f]{6}$/.test(c.value) ? c.value : fallback}`;
}

export function fontStyleOf(d: Dxf): FontStyle {
  return d.bold && d.italic ? 'boldItalic' : d.bold ? 'bold' : d.italic ? 'italic' : 'regular';
}

/** The format with a font style, a line, a colour, a border or a number format changed. */
export function editDxf(d: Dxf, change: { fontStyle?: FontStyle; underline?: boolean; strike?: boolean; fontColor?: Color | null; fill?: Color | null; outline?: Color | null; numberFormat?: string }): Dxf {
  const out: Dxf = { ...d };
  if (change.fontStyle !== undefined) {
    out.bold = change.fontStyle === 'bold' || change.fontStyle === 'boldItalic';
    out.italic = change.fontStyle === 'italic' || change.fontStyle === 'boldItalic';
  }
  if (change.underline !== undefined) out.underline = change.underline;
  if (change.strike !== undefined) out.strike = change.strike;
  if (change.fontColor !== undefined) out.fontColor = change.fontColor ?? undefined;
  if (change.fill !== undefined) out.fill = change.fill ?? undefined;
  if (change.outline !== undefined) {
    const side = change.outline ? { style: 'thin', color: change.outline } : null;
    out.borders = side ? { left: side, right: side, top: side, bottom: side } : undefined;
  }
  if (change.numberFormat !== undefined) out.numberFormat = change.numberFormat;
  return cleanDxf(out);
}

/** The colour of an outline border, or null when the format has none. */
export function outlineOf(d: Dxf): Color | null {
  const b = d.borders;
  const side = b?.top ?? b?.left ?? b?.bottom ?? b?.right;
  return side ? (side.color ?? rgb('000000')) : null;
}

const css = (c: Color | undefined) => (c && c.kind === 'rgb' ? `#${c.value}` : undefined);

/** The sample text's style: the format drawn over a plain cell. */
export function sampleStyle(d: Dxf): Record<string, string> {
  const s: Record<string, string> = {};
  if (d.bold) s.fontWeight = 'bold';
  if (d.italic) s.fontStyle = 'italic';
  const lines = [d.underline ? 'underline' : '', d.strike ? 'line-through' : ''].filter(Boolean).join(' ');
  if (lines) s.textDecoration = lines;
  const fg = css(d.fontColor);
  if (fg) s.color = fg;
  const bg = css(d.fill);
  if (bg) s.background = bg;
  for (const side of ['top', 'bottom', 'left', 'right'] as const) {
    const b = d.borders?.[side];
    if (b) s[`border${side[0].toUpperCase()}${side.slice(1)}`] = `1px solid ${css(b.color) ?? '#000000'}`;
  }
  return s;
}

export function isEmptyDxf(d: Dxf | undefined): boolean {
  return !d || Object.keys(cleanDxf(d)).length === 0;
}
