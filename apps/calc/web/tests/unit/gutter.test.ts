import { describe, expect, it } from 'vitest';
import { gutterMarks, gutterSize, levelCentre, type OutlineAxis } from '../../src/datatools/gutter';

// Rows of 20 px; `levels` and `hidden` by row; a row listed in `collapsed` carries the flag.
function axis(levels: Record<number, number>, hidden: number[] = [], collapsed: number[] = [], count = 1048576): OutlineAxis & { reads: number } {
  const off = new Set(hidden);
  const a = {
    reads: 0,
    count,
    size: (i: number) => (off.has(i) ? 0 : 20),
    offset: (i: number) => {
      let n = 0;
      for (const h of off) if (h < i) n++;
      return (i - n) * 20;
    },
    nextShown: (i: number) => {
      let j = i + 1;
      while (off.has(j)) j++;
      return j;
    },
    levelOf: (i: number) => {
      a.reads++;
      return levels[i] ?? 0;
    },
    collapsedAt: (i: number) => collapsed.includes(i),
  };
  return a;
}

describe('outline gutter', () => {
  it('sizes the gutter by the deepest level and centres each level', () => {
    expect([0, 1, 2, 7].map(gutterSize)).toEqual([0, 31, 45, 115]);
    expect([1, 2].map(levelCentre)).toEqual([7, 21]);
  });

  it.each([
    {
      name: 'an expanded group with its summary below',
      a: axis({ 1: 1, 2: 1, 3: 1 }),
      after: true,
      brackets: [{ level: 1, from: 22, to: 78 }],
      toggles: [{ level: 1, index: 4, at: 90, collapsed: false }],
    },
    {
      name: 'the same group collapsed: no bracket, a + on the summary row',
      a: axis({ 1: 1, 2: 1, 3: 1 }, [1, 2, 3], [4]),
      after: true,
      brackets: [],
      toggles: [{ level: 1, index: 4, at: 30, collapsed: true }],
    },
    {
      name: 'summaries above: the toggle on the row before the group',
      a: axis({ 2: 1, 3: 1 }),
      after: false,
      brackets: [{ level: 1, from: 42, to: 78 }],
      toggles: [{ level: 1, index: 1, at: 30, collapsed: false }],
    },
    {
      name: 'nested groups: each level its own bracket and toggle',
      a: axis({ 1: 1, 2: 2, 3: 2, 4: 1 }),
      after: true,
      brackets: [
        { level: 1, from: 22, to: 98 },
        { level: 2, from: 42, to: 78 },
      ],
      toggles: [
        { level: 1, index: 5, at: 110, collapsed: false },
        { level: 2, index: 4, at: 90, collapsed: false },
      ],
    },
  ])('$name', ({ a, after, brackets, toggles }) => {
    const m = gutterMarks(a, 0, 9, 2, after);
    expect(m.brackets).toEqual(brackets);
    expect(m.toggles).toEqual(toggles);
  });

  it('walks a collapsed run of a million rows as one stretch', () => {
    const hidden = { has: (i: number) => i >= 1 && i <= 1_000_000 };
    const a: OutlineAxis & { reads: number } = {
      reads: 0,
      count: 1048576,
      size: (i) => (hidden.has(i) ? 0 : 20),
      offset: (i) => (i <= 1 ? i * 20 : i > 1_000_000 ? (i - 1_000_000) * 20 : 20),
      nextShown: (i) => (hidden.has(i + 1) ? 1_000_001 : i + 1),
      levelOf(i) {
        a.reads++;
        return hidden.has(i) ? 1 : 0;
      },
      collapsedAt: (i) => i === 1_000_001,
    };
    const m = gutterMarks(a, 0, 1_000_010, 1, true);
    expect(m.toggles).toEqual([{ level: 1, index: 1_000_001, at: 30, collapsed: true }]);
    expect(a.reads).toBeLessThan(40);
  });
});
