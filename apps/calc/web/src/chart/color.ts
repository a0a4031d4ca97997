// Colours of the chart model: automatic, RGB and theme slots with a tint on
// the HSL lightness, and the series palette of the 48 chart styles. Every
// colour leaves here as "#" and six upper-case hex digits, whatever a file
// held, so that nothing else can reach a style or an SVG attribute.

import { applyTint as tintSixDigits, THEME_COLORS, themeOfColors, themeSlot } from '../grid/colors';

export { themeOfColors };

// The chart model's theme is the workbook's default theme, as the grid's.
export const DEFAULT_THEME: Readonly<Record<string, string>> = THEME_COLORS;

const HEX6 = /^#?([0-9a-fA-F]{6})$/;
const HEX8 = /^#?[0-9a-fA-F]{2}([0-9a-fA-F]{6})$/;

/** "#RRGGBB" from six or eight (alpha first) hex digits, or null. */
export function hexColor(text: unknown): string | null {
  if (typeof text !== 'string') return null;
  const m = HEX6.exec(text) ?? HEX8.exec(text);
  return m ? '#' + m[1].toUpperCase() : null;
}

function themeHex(slot: string, theme?: Record<string, string>): string {
  return '#' + (themeSlot(slot, theme) ?? '000000').toUpperCase();
}

/** Applies a tint to the HSL lightness: darker for a negative tint, lighter for a positive one. */
export function applyTint(hex: string, tint: number): string {
  if (!Number.isFinite(tint) || tint === 0) return hex;
  // The grid's tint, on the six digits after "#", with the tint kept within −1..1.
  return tintSixDigits(hex.slice(1), Math.max(-1, Math.min(1, tint)));
}

/** A model colour as "#RRGGBB"; `fallback` for automatic, absent or unreadable colours. */
export function resolveColor(color: unknown, fallback: string, theme?: Record<string, string>): string {
  if (!color || typeof color !== 'object') return fallback;
  const c = color as { kind?: unknown; value?: unknown };
  if (c.kind === 'rgb') return hexColor(c.value) ?? fallback;
  if (c.kind === 'theme' && c.value && typeof c.value === 'object') {
    const v = c.value as { slot?: unknown; tint?: unknown };
    const base = themeHex(typeof v.slot === 'string' ? v.slot : '', theme);
    return applyTint(base, typeof v.tint === 'number' ? v.tint : 0);
  }
  return fallback;
}

const round3 = (v: number): number => Math.round(v * 1000) / 1000;
const CLASS1_TINTS = [0, -0.4, 0.2, -0.2, 0.4, -0.5, 0.3, -0.3, 0.5];

/** The theme slot and tint of series colour number i of n under chart style s. */
export function paletteSlot(style: number, i: number, n: number): { slot: string; tint: number } {
  const s = Number.isFinite(style) && style >= 1 && style <= 48 ? Math.floor(style) : 2;
  const c = (s - 1) % 8;
  const count = Math.max(1, Math.floor(n));
  const idx = Math.max(0, Math.floor(i));
  const along = count > 1 ? Math.min(1, idx / (count - 1)) : -1;
  if (c === 0) {
    const tint = along < 0 ? 0.5 : 0.15 + 0.7 * along;
    return { slot: 'dark1', tint: round3(tint) };
  }
  if (c === 1) {
    return { slot: 'accent' + ((idx % 6) + 1), tint: round3(CLASS1_TINTS[Math.floor(idx / 6) % 9]) };
  }
  const tint = along < 0 ? 0 : -0.5 + 0.9 * along;
  return { slot: 'accent' + (c - 1), tint: round3(tint) };
}

/** Series colour number i of n for chart style s (outside 1..48 counts as 2). */
export function paletteColor(style: number, i: number, n: number, theme?: Record<string, string>): string {
  const { slot, tint } = paletteSlot(style, i, n);
  return applyTint(themeHex(slot, theme), tint);
}
