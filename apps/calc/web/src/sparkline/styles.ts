// The 36 built-in sparkline colour styles, built by the same rule as the
// document's, and the equality of colours that tells which one a group uses.

import type { Color } from '../protocol/types';
import { COLOR_KEYS, type SparklineColors } from './types';

const theme = (slot: string, tint: number): Color => ({ kind: 'theme', value: { slot, tint } });
const BLACK: Color = { kind: 'rgb', value: '000000' };

/** The colours of style n: 0 counts as 1, anything above 36 as 36. */
export function sparklineStyle(n: number): SparklineColors {
  const i = n <= 0 || !Number.isFinite(n) ? 0 : Math.min(Math.floor(n), 36) - 1;
  const row = Math.floor(i / 6);
  const col = i % 6;
  const p = `accent${col + 1}`;
  const next = `accent${((col + 1) % 6) + 1}`;
  const P = (t: number) => theme(p, t);
  // series, negative, markers, first/last, high/low of each row
  const rows: [Color, Color, Color, Color, Color][] = [
    [P(-0.5), theme(next, 0), P(-0.5), P(0.4), P(0)],
    [P(-0.25), theme(next, 0), P(-0.25), P(0.4), P(-0.5)],
    [P(0), theme(next, 0), P(-0.25), P(0.4), P(-0.5)],
    [P(0.4), P(-0.5), P(-0.5), P(-0.25), P(-0.5)],
    [P(0), BLACK, BLACK, BLACK, BLACK],
    [theme('dark1', 0.35), P(0), P(0), P(0), P(0)],
  ];
  const [series, negative, markers, firstLast, highLow] = rows[row];
  return { series, negative, axis: BLACK, markers, first: firstLast, last: firstLast, high: highLow, low: highLow };
}

export const DEFAULT_COLORS: SparklineColors = sparklineStyle(1);

/** Same kind and, for RGB, the same digits; for theme colours the same slot and tint (0 = −0). */
export function colorEqual(a: Color | undefined, b: Color | undefined): boolean {
  if (!a || !b) return a === b;
  if (a.kind !== b.kind) return false;
  if (a.kind === 'rgb' && b.kind === 'rgb') return normHex(a.value) === normHex(b.value);
  if (a.kind === 'theme' && b.kind === 'theme') return a.value.slot === b.value.slot && (a.value.tint ?? 0) === (b.value.tint ?? 0);
  return true;
}

const normHex = (v: string) => String(v).replace('#', '').slice(-6).toUpperCase();

export function colorsEqual(a: SparklineColors, b: SparklineColors): boolean {
  return COLOR_KEYS.every((k) => colorEqual(a[k], b[k]));
}

/** The built-in style (1..36) whose colours equal these, or 0. */
export function styleOf(colors: SparklineColors | undefined): number {
  const c = colors ?? DEFAULT_COLORS;
  for (let n = 1; n <= 36; n++) if (colorsEqual(c, sparklineStyle(n))) return n;
  return 0;
}
