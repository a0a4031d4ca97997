// The outline gutters beside the headings: level buttons, one bracket per
// group and level, and the +/− toggle on each group's summary line. Pure
// geometry along one axis; the grid view places it and draws it.

export const LEVEL_PX = 14;
export const BUTTON_PX = 11;

/** The gutter's depth for a deepest level m: (m + 1) × 14 + 3 px, none without outline. */
export function gutterSize(maxLevel: number): number {
  return maxLevel > 0 ? (maxLevel + 1) * LEVEL_PX + 3 : 0;
}

/** Where a level's buttons, brackets and toggles sit across the gutter: the centre of its column. */
export function levelCentre(level: number): number {
  return (level - 1) * LEVEL_PX + 1.5 + BUTTON_PX / 2;
}

/** The lines of one axis as the gutter needs them. */
export interface OutlineAxis {
  count: number;
  offset(i: number): number;
  size(i: number): number;
  /** the next shown line after i (count when none) */
  nextShown(i: number): number;
  levelOf(i: number): number;
  collapsedAt(i: number): boolean;
}

export interface Bracket {
  level: number;
  /** along the axis, in sheet pixels */
  from: number;
  to: number;
}

export interface Toggle {
  level: number;
  /** the summary line the toggle stands on */
  index: number;
  /** its centre along the axis, in sheet pixels */
  at: number;
  collapsed: boolean;
}

interface Stretch {
  i0: number;
  i1: number;
  level: number;
  shown: boolean;
}

/**
 * The brackets and toggles of the lines first..last (the shown ones of a
 * pane), looked at from one line before to one line after. A run of hidden
 * lines (a collapsed group) is taken as one stretch, so a million collapsed
 * rows cost one step; its level is the deeper of its two ends.
 */
export function gutterMarks(a: OutlineAxis, first: number, last: number, maxLevel: number, summaryAfter: boolean): { brackets: Bracket[]; toggles: Toggle[] } {
  const stretches: Stretch[] = [];
  const start = Math.max(0, first - 1);
  const end = Math.min(a.count - 1, last + 1);
  for (let i = start; i <= end; ) {
    if (a.size(i) > 0) {
      stretches.push({ i0: i, i1: i, level: a.levelOf(i), shown: true });
      i += 1;
      continue;
    }
    const next = Math.min(a.count, a.nextShown(i));
    const i1 = Math.max(i, next - 1);
    stretches.push({ i0: i, i1, level: Math.max(a.levelOf(i), a.levelOf(i1)), shown: false });
    i = i1 + 1;
  }
  const brackets: Bracket[] = [];
  const toggles: Toggle[] = [];
  for (let level = 1; level <= maxLevel; level++) {
    for (let k = 0; k < stretches.length; ) {
      if (stretches[k].level < level) {
        k += 1;
        continue;
      }
      let j = k;
      while (j + 1 < stretches.length && stretches[j + 1].level >= level) j += 1;
      const i0 = stretches[k].i0;
      const i1 = stretches[j].i1;
      const from = a.offset(i0) + 2;
      const to = a.offset(i1 + 1) - 2;
      if (to > from) brackets.push({ level, from, to });
      const summary = summaryAfter ? i1 + 1 : i0 - 1;
      if (summary >= 0 && summary < a.count && a.size(summary) > 0) {
        const hidden = stretches.slice(k, j + 1).every((s) => !s.shown);
        toggles.push({ level, index: summary, at: a.offset(summary) + a.size(summary) / 2, collapsed: hidden || a.collapsedAt(summary) });
      }
      k = j + 1;
    }
  }
  return { brackets, toggles };
}
