// Colour resolution: automatic → the caller's default, RGB → "#RRGGBB",
// theme → the workbook's (else the default theme's) slot with its tint applied
// to HSL lightness.

import type { Color } from '../protocol/types';

export const THEME_COLORS: Record<string, string> = {
  light1: 'FFFFFF',
  dark1: '000000',
  light2: 'E7E6E6',
  dark2: '44546A',
  accent1: '4472C4',
  accent2: 'ED7D31',
  accent3: 'A5A5A5',
  accent4: 'FFC000',
  accent5: '5B9BD5',
  accent6: '70AD47',
  hyperlink: '0563C1',
  followedHyperlink: '954F72',
};

function toHsl(r: number, g: number, b: number): [number, number, number] {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  if (max === min) return [0, 0, l];
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h: number;
  if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
  else if (max === g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  return [h / 6, s, l];
}

function fromHsl(h: number, s: number, l: number): [number, number, number] {
  if (s === 0) return [l, l, l];
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const hue = (t: number) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  return [hue(h + 1 / 3), hue(h), hue(h - 1 / 3)];
}

const hex2 = (v: number) => Math.round(Math.max(0, Math.min(1, v)) * 255).toString(16).padStart(2, '0').toUpperCase();

/** Applies a tint (−1..1) to a six-digit colour through its HSL lightness. */
export function applyTint(hex: string, tint: number): string {
  if (!tint) return `#${hex.toUpperCase()}`;
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  const [h, s, l] = toHsl(r, g, b);
  const l2 = Math.max(0, Math.min(1, tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint));
  const [r2, g2, b2] = fromHsl(h, s, l2);
  return `#${hex2(r2)}${hex2(g2)}${hex2(b2)}`;
}

/** The theme's slots in the order the document lists its colours. */
const SLOT_ORDER = ['dark1', 'light1', 'dark2', 'light2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6', 'hyperlink', 'followedHyperlink'];

/** Slot name → RRGGBB of the document's theme colours (slot order, each six hex digits, or eight with alpha first); undefined when it lists none or a list that is not all colours. */
export function themeOfColors(colors: unknown): Record<string, string> | undefined {
  if (!Array.isArray(colors) || colors.length !== SLOT_ORDER.length) return undefined;
  const out: Record<string, string> = {};
  for (let i = 0; i < SLOT_ORDER.length; i++) {
    const m = typeof colors[i] === 'string' ? /^#?(?:[0-9a-fA-F]{2})?([0-9a-fA-F]{6})$/.exec(colors[i]) : null;
    if (!m) return undefined;
    out[SLOT_ORDER[i]] = m[1].toUpperCase();
  }
  return out;
}

/** A workbook's own theme colours: slot name → RRGGBB; a slot it lacks takes the default theme's. */
export type Theme = Readonly<Record<string, string>>;

/** The six hex digits of a theme slot: the workbook's own when `theme` names it, else the default theme's. */
export function themeSlot(slot: string, theme?: Theme): string | undefined {
  const own = theme && Object.prototype.hasOwnProperty.call(theme, slot) ? theme[slot] : undefined;
  if (typeof own === 'string' && /^[0-9a-fA-F]{6}$/.test(own)) return own;
  return Object.prototype.hasOwnProperty.call(THEME_COLORS, slot) ? THEME_COLORS[slot] : undefined;
}

export function resolveColor(c: Color | null | undefined, fallback: string, theme?: Theme): string {
  if (!c || c.kind === 'auto') return fallback;
  if (c.kind === 'rgb') {
    const v = String(c.value ?? '');
    return /^[0-9a-fA-F]{6,8}$/.test(v) ? `#${v.slice(-6).toUpperCase()}` : fallback;
  }
  const slot = themeSlot(c.value?.slot ?? '', theme);
  return slot ? applyTint(slot, Number(c.value?.tint) || 0) : fallback;
}
