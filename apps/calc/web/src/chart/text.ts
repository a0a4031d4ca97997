// Text of charts: the fallback measure and number formatting (used when the
// page gives none, in previews and until the back end's display text
// arrives), and how chart-wide and element text formats combine.
import { resolveColor } from './color';
import type { TextFormatJson } from './model';

export const PT = 4 / 3;
export const DEFAULT_TEXT_PX = 12;
export const DEFAULT_TEXT_COLOR = '#595959';

/** The width of a text when the page gives no measure. */
export function fallbackMeasure(text: string, size: number, bold = false): number {
  let w = 0;
  for (const ch of String(text)) {
    if (ch === ' ') w += 0.226;
    else if (ch >= '0' && ch <= '9') w += 0.507;
    else if (ch >= 'A' && ch <= 'Z') w += 0.58;
    else if (".,:;'!|il".includes(ch)) w += 0.25;
    else w += 0.48;
  }
  return w * size * (bold ? 1.05 : 1);
}

function toSignificant(v: number, digits: number): string {
  const t = Number(v.toPrecision(digits));
  return String(t);
}

function generalText(v: number): string {
  if (!Number.isFinite(v)) return '#NUM!';
  if (v === 0) return '0';
  const a = Math.abs(v);
  if (a >= 1e11 || a < 1e-9) {
    const [mant, exp] = v.toExponential(2).split('e');
    const e = Number(exp);
    return `${mant}E${e < 0 ? '-' : '+'}${String(Math.abs(e)).padStart(2, '0')}`;
  }
  const s = toSignificant(v, 10);
  // toPrecision may still pick exponent notation for small magnitudes
  if (s.includes('e')) return Number(s).toFixed(20).replace(/\.?0+$/, '');
  return s;
}

const FIXED = /^(#,##0|0)(\.(0+))?(%?)$/;

/** Number formatting for previews and until the back end's text arrives. */
export function fallbackFormat(value: number, code?: string): string {
  const raw = code ?? '';
  // quoted text and escaped characters carry no digits
  const bare = raw.replace(/"[^"]*"/g, '').replace(/\\./g, '');
  if (bare === '' || bare.toLowerCase() === 'general') return generalText(value);
  const m = FIXED.exec(bare);
  if (!m) return generalText(value);
  if (!Number.isFinite(value)) return '#NUM!';
  const decimals = m[3] ? m[3].length : 0;
  const percent = m[4] === '%';
  const v = percent ? value * 100 : value;
  let text = Math.abs(v).toFixed(decimals);
  if (m[1] === '#,##0') {
    const [int, frac] = text.split('.');
    text = int.replace(/\B(?=(\d{3})+(?!\d))/g, ',') + (frac !== undefined ? '.' + frac : '');
  }
  const zero = Number(Math.abs(v).toFixed(decimals)) === 0;
  return (v < 0 && !zero ? '-' : '') + text + (percent ? '%' : '');
}

/** A resolved text look: size in px. */
export interface TextLook {
  size: number;
  bold: boolean;
  italic: boolean;
  color: string;
  font?: string;
  rotation?: number;
}

/** A font name from a file, without the characters that could leave a CSS string or an attribute. */
export function safeFontName(name: unknown): string | undefined {
  if (typeof name !== 'string') return undefined;
  const clean = name.replace(/["';{}<>\\]/g, '').trim().slice(0, 64);
  return clean === '' ? undefined : clean;
}

const finitePositive = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v > 0;

/**
 * The look of an element's text: its default size (px), scaled by the chart-wide
 * format, then the element's own format member by member.
 */
export function textLook(
  defaultPx: number,
  chartFormat: TextFormatJson | undefined,
  own: TextFormatJson | undefined,
  base: { bold?: boolean; color: string },
  theme?: Record<string, string>,
): TextLook {
  const look: TextLook = { size: defaultPx, bold: base.bold ?? false, italic: false, color: base.color };
  const apply = (f: TextFormatJson | undefined, scale: boolean): void => {
    if (!f || typeof f !== 'object') return;
    if (finitePositive(f.size)) {
      const size = Math.min(f.size, 400);
      look.size = scale ? (size * PT * defaultPx) / DEFAULT_TEXT_PX : size * PT;
    }
    if (typeof f.bold === 'boolean') look.bold = f.bold;
    if (typeof f.italic === 'boolean') look.italic = f.italic;
    if (f.color) look.color = resolveColor(f.color, look.color, theme);
    const font = safeFontName(f.font);
    if (font) look.font = font;
    if (!scale && typeof f.rotation === 'number' && Number.isFinite(f.rotation)) {
      look.rotation = Math.max(-90, Math.min(90, f.rotation));
    }
  };
  apply(chartFormat, true);
  apply(own, false);
  return look;
}

/** The measure and format helpers with their fallbacks. */
export interface TextTools {
  measure(text: string, size: number, bold: boolean): number;
  format(value: number, code: string | undefined): string;
}

export function textTools(
  measure?: (t: string, s: number, b: boolean) => number | undefined | null,
  format?: (v: number, c: string) => string | undefined | null,
): TextTools {
  return {
    measure(text, size, bold) {
      if (measure) {
        try {
          const w = measure(text, size, bold);
          if (typeof w === 'number' && Number.isFinite(w) && w >= 0) return w;
        } catch {
          // fall back
        }
      }
      return fallbackMeasure(text, size, bold);
    },
    format(value, code) {
      if (format) {
        try {
          const t = format(value, code ?? 'General');
          if (typeof t === 'string' && t !== '') return t;
        } catch {
          // fall back
        }
      }
      return fallbackFormat(value, code);
    },
  };
}
