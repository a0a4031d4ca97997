// The cells a selected chart's series use, outlined on the grid: categories
// in purple, series names in red, values in blue; only references on the
// shown sheet, each range of a colour once.

import type { Rect } from '../protocol/types';
import type { Chart, DataRef, TextSource } from './model';
import { parseSheetRef } from './refs';

export const CATEGORY_COLOR = '#8a3fbf';
export const NAME_COLOR = '#d8352a';
export const VALUE_COLOR = '#2a62d6';

export function chartRefHighlights(chart: Chart | undefined, sheetName: string): { rect: Rect; color: string }[] {
  if (!chart) return [];
  const out: { rect: Rect; color: string }[] = [];
  const seen = new Set<string>();
  const add = (r: DataRef | TextSource | undefined, color: string) => {
    if (!r || r.type !== 'ref') return;
    const p = parseSheetRef(r.formula);
    if (!p || (p.sheet !== null && p.sheet.toLowerCase() !== sheetName.toLowerCase())) return;
    const k = `${color}:${p.rect.r0}:${p.rect.c0}:${p.rect.r1}:${p.rect.c1}`;
    if (seen.has(k)) return;
    seen.add(k);
    out.push({ rect: p.rect, color });
  };
  add(chart.categories, CATEGORY_COLOR);
  for (const s of chart.series) {
    add(s.categories, CATEGORY_COLOR);
    add(s.name, NAME_COLOR);
    add(s.values, VALUE_COLOR);
  }
  return out;
}
