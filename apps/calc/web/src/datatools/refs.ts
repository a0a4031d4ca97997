// Cell and range references typed into the data tools' dialogs.

/** "B12" or "$B$12" as (row, col); null for anything else. */
export function parseCell(text: string): { row: number; col: number } | null {
  const m = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})$/.exec(text.trim());
  if (!m) return null;
  let col = 0;
  for (const ch of m[1].toUpperCase()) col = col * 26 + (ch.charCodeAt(0) - 64);
  const row = Number(m[2]);
  if (col < 1 || col > 16384 || row < 1 || row > 1048576) return null;
  return { row: row - 1, col: col - 1 };
}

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
