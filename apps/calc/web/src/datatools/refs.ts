// Cell and range references typed into the data tools' dialogs.

export { parseCell } from '../formula/sheetRefs';
import { parseCell } from '../formula/sheetRefs';

/** "Sheet2!A1:B5", "'My sheet'!$A$1", "A1:C3" (the active sheet) as a source; null when it reads as none. */
export function parseSource(
  text: string,
  sheets: { id: number; name: string }[],
  active: number,
): { sheet: number; r0: number; c0: number; r1: number; c1: number } | null {
  const m = /^(?:(?:'((?:[^']|'')+)'|([^!]+))!)?([^:]+)(?::(.+))?$/.exec(text.trim());
  if (!m) return null;
  const name = m[1] !== undefined ? m[1].replace(/''/g, "'") : m[2];
  let sheet = active;
  if (name !== undefined) {
    const found = sheets.find((s) => s.name.toLowerCase() === name.toLowerCase());
    if (!found) return null;
    sheet = found.id;
  }
  const a = parseCell(m[3]);
  const b = m[4] !== undefined ? parseCell(m[4]) : a;
  if (!a || !b) return null;
  return { sheet, r0: Math.min(a.row, b.row), c0: Math.min(a.col, b.col), r1: Math.max(a.row, b.row), c1: Math.max(a.col, b.col) };
}
