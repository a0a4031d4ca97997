// The outline of the rows as the page knows it (the loaded row views): the
// summary row that the show-detail and hide-detail buttons act on.

/**
 * The summary row of the group holding `row`: with summaries below, the first
 * row after it whose level is lower than its own (above: the last row before
 * it); a row that is itself a collapsed summary stands for its own group.
 * Null outside any group. At most `limit` rows are looked at.
 */
export function summaryRowFor(
  levelOf: (row: number) => number,
  collapsedAt: (row: number) => boolean,
  row: number,
  below: boolean,
  limit = 1048576,
): number | null {
  if (collapsedAt(row)) return row;
  const level = levelOf(row);
  if (level === 0) return null;
  const step = below ? 1 : -1;
  for (let r = row + step, n = 0; r >= 0 && r <= 1048575 && n < limit; r += step, n++) if (levelOf(r) < level) return r;
  return null;
}
