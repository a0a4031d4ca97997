// Categories in levels: the groups of each level around the axis's labels
// as the chart data gives them, and where the axis draws them. Positions are
// in category slots along the axis (category i fills i..i+1); the plot maps
// them to its pixels. Each level's label stands centred on the span of the
// categories it heads, and a separator stands at each edge of a group,
// reaching through every level out to the group's own.

/** One group of a level: its label and the run of `count` categories from `first`. */
export interface CategoryGroup {
  label: string;
  first: number;
  count: number;
}

export interface LevelLabel {
  /** 0 for the level next to the axis's own labels, counting outwards */
  level: number;
  text: string;
  from: number;
  to: number;
}

export interface LevelSeparator {
  at: number;
  /** the outermost level the separator reaches through */
  level: number;
}

export interface LevelLayout {
  labels: LevelLabel[];
  separators: LevelSeparator[];
}

/** More groups than this in one level are not drawn: their labels could not be told apart. */
const MAX_GROUPS = 10_000;
const MAX_LEVELS = 16;

/**
 * The levels of a "chartData" series, cut to `count` categories: groups in
 * order, each inside the categories and after the one before; anything else
 * is left out. None when the series has no levels.
 */
export function categoryLevels(raw: unknown, count: number): CategoryGroup[][] {
  if (!Array.isArray(raw)) return [];
  const out: CategoryGroup[][] = [];
  for (const level of raw.slice(0, MAX_LEVELS)) {
    if (!Array.isArray(level)) continue;
    const groups: CategoryGroup[] = [];
    let next = 0;
    for (const g of level) {
      if (groups.length >= MAX_GROUPS || next >= count) break;
      if (!g || typeof g !== 'object') continue;
      const { label, first, count: n } = g as Record<string, unknown>;
      if (typeof first !== 'number' || typeof n !== 'number' || !Number.isInteger(first) || !Number.isInteger(n)) continue;
      if (first < next || n < 1) continue;
      groups.push({ label: typeof label === 'string' ? label : '', first, count: Math.min(n, count - first) });
      next = first + n;
    }
    if (groups.length > 0) out.push(groups);
  }
  return out;
}

/** Where the labels and separators of the levels stand along the axis. */
export function levelLayout(levels: CategoryGroup[][]): LevelLayout {
  const labels: LevelLabel[] = [];
  const reach = new Map<number, number>();
  levels.forEach((groups, level) => {
    for (const g of groups) {
      const from = g.first;
      const to = g.first + g.count;
      if (g.label !== '') labels.push({ level, text: g.label, from, to });
      for (const at of [from, to]) reach.set(at, Math.max(level, reach.get(at) ?? -1));
    }
  });
  const separators = [...reach.entries()].sort((a, b) => a[0] - b[0]).map(([at, level]) => ({ at, level }));
  return { labels, separators };
}
