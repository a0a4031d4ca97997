// The page-range text of the print panel ("1-3,5", "2-", "-2"): parsed into
// sorted page numbers of a document, or a message.

export type RangeError = { key: 'print.range.notPage' | 'print.range.invalid'; part: string } | { key: 'print.range.pages'; count: number } | { key: 'print.nothing' };

/** The chosen pages (1-based, sorted, no repeats), or the reason there are none. */
export function parsePageRange(text: string, count: number): { pages: number[] } | { error: RangeError } {
  const all = Array.from({ length: count }, (_, i) => i + 1);
  if (text.trim() === '') return count === 0 ? { error: { key: 'print.nothing' } } : { pages: all };
  const chosen = new Set<number>();
  for (const raw of text.split(/[,;]/)) {
    const part = raw.trim();
    if (part === '') continue;
    const m = /^(\d*)\s*(-?)\s*(\d*)$/.exec(part);
    if (!m || (m[1] === '' && m[3] === '') || (m[2] === '' && m[3] !== '')) return { error: { key: 'print.range.notPage', part } };
    const start = m[1] === '' ? 1 : Number(m[1]);
    const end = m[2] === '' ? start : m[3] === '' ? Infinity : Number(m[3]);
    if (start < 1 || end < start) return { error: { key: 'print.range.invalid', part } };
    for (let p = start; p <= Math.min(end, count); p++) chosen.add(p);
  }
  if (chosen.size === 0) return { error: count === 0 ? { key: 'print.nothing' } : { key: 'print.range.pages', count } };
  return { pages: [...chosen].sort((a, b) => a - b) };
}
