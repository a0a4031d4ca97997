import { describe, expect, it } from 'vitest';
import { navigate, withMerges, type NavContext } from '../../src/store/selection';
import { revealScroll, screenPos, segments, sheetPos } from '../../src/grid/panes';
import type { Selection } from '../../src/store/store';

const at = (row: number, col: number) => ({ row, col });
const sel = (a: [number, number], f: [number, number] = a): Selection => ({ anchor: at(...a), focus: at(...f) });

describe('selection with merges', () => {
  const merges = [{ r0: 1, c0: 1, r1: 2, c1: 2 }]; // B2:C3
  it('a click inside a merge selects the merge with its top-left active', () => {
    expect(withMerges(sel([2, 2]), merges)).toEqual(sel([1, 1], [2, 2]));
  });
  it('shift-click from A1 to B2 extends over the merge', () => {
    expect(withMerges(sel([0, 0], [1, 1]), merges)).toEqual(sel([0, 0], [2, 2]));
  });
  it('an anchor that ends off a corner keeps an explicit range', () => {
    const m = [{ r0: 0, c0: 1, r1: 3, c1: 1 }]; // B1:B4
    const s = withMerges(sel([2, 0], [2, 1]), m);
    expect(s.range).toEqual({ r0: 0, c0: 0, r1: 3, c1: 1 });
    expect(s.anchor).toEqual(at(2, 0));
  });
  it('without merges the explicit range is dropped', () => {
    expect(withMerges({ ...sel([0, 0]), range: { r0: 0, c0: 0, r1: 5, c1: 5 } }, [])).toEqual(sel([0, 0]));
  });
});

describe('keyboard navigation', () => {
  // filled: A1..A3, A10; B5
  const filled = new Set(['0:0', '1:0', '2:0', '9:0', '4:1']);
  const ctx: NavContext = { filled: (r, c) => filled.has(`${r}:${c}`), lastRow: 9, lastCol: 1, page: 10, merges: [], lastColInRow: (r) => (r === 4 ? 1 : r <= 2 || r === 9 ? 0 : -1) };
  const go = (s: Selection, key: string, mods: { shift?: boolean; mod?: boolean } = {}) => navigate(s, { key, ...mods }, ctx);
  it.each([
    ['ArrowDown', {}, [0, 0], [1, 0]],
    ['ArrowUp', {}, [0, 0], [0, 0]],
    ['ArrowDown', { mod: true }, [0, 0], [2, 0]], // through the filled run
    ['ArrowDown', { mod: true }, [2, 0], [9, 0]], // to the next filled cell
    ['ArrowDown', { mod: true }, [9, 0], [1048575, 0]], // nothing below: the sheet edge
    ['ArrowRight', { mod: true }, [4, 1], [4, 16383]],
    ['Enter', {}, [3, 3], [4, 3]],
    ['Tab', { shift: true }, [3, 3], [3, 2]],
    ['PageDown', {}, [0, 0], [10, 0]],
    ['Home', {}, [4, 3], [4, 0]],
    ['Home', { mod: true }, [4, 3], [0, 0]],
    ['End', {}, [4, 0], [4, 1]],
    ['End', {}, [5, 3], [5, 0]],
    ['End', { mod: true }, [0, 0], [9, 1]],
  ])('%s %j from %j', (key, mods, from, to) => {
    expect(go(sel(from as [number, number]), key, mods)!.anchor).toEqual(at(...(to as [number, number])));
  });
  it.each([
    ['ArrowDown', {}, [0, 0], sel([2, 0])], // the run ends inside the held rows
    ['ArrowUp', {}, [2, 0], sel([0, 0])],
    ['ArrowDown', { shift: true }, [0, 0], sel([0, 0], [2, 0])],
    ['ArrowRight', {}, [4, 1], sel([4, 16383])],
    ['ArrowDown', {}, [2, 0], { edge: { from: at(2, 0), dr: 1, dc: 0 } }], // the walk reaches row 6, not held
    ['ArrowDown', { shift: true }, [4, 1], { edge: { from: at(4, 1), dr: 1, dc: 0 } }],
  ])('Ctrl+%s %j from %j over the rows the page holds', (key, mods, from, want) => {
    const held: NavContext = { ...ctx, held: (r) => r <= 4 };
    expect(navigate(sel(from as [number, number]), { key, mod: true, ...mods }, held)).toEqual(want);
  });
  it('shift extends from the focus, keeping the anchor', () => {
    expect(go(sel([0, 0], [1, 0]), 'ArrowDown', { shift: true })).toEqual(sel([0, 0], [2, 0]));
  });
  it('Ctrl+A selects the used area, the whole sheet when empty', () => {
    expect(go(sel([3, 3]), 'a', { mod: true })).toEqual(sel([0, 0], [9, 1]));
    expect(navigate(sel([3, 3]), { key: 'a', mod: true }, { ...ctx, lastRow: -1, lastCol: -1 })).toEqual(sel([0, 0], [1048575, 16383]));
  });
  it('an arrow leaves a merge from its far edge and lands on a whole merge', () => {
    const m = { ...ctx, merges: [{ r0: 1, c0: 0, r1: 3, c1: 0 }] };
    expect(navigate(sel([1, 0], [3, 0]), { key: 'ArrowDown' }, m)).toEqual(sel([4, 0]));
    expect(navigate(sel([0, 0]), { key: 'ArrowDown' }, m)).toEqual(sel([1, 0], [3, 0]));
  });
  it('hidden rows are stepped over', () => {
    const h = { ...ctx, stepRow: (r: number, d: 1 | -1) => (r + d === 5 ? r + 2 * d : r + d) };
    expect(navigate(sel([4, 0]), { key: 'ArrowDown' }, h)!.anchor).toEqual(at(6, 0));
  });
  it('Ctrl+PageDown is left to the shortcut table; letters are not navigation', () => {
    expect(go(sel([0, 0]), 'PageDown', { mod: true })).toBeNull();
    expect(go(sel([0, 0]), 'x')).toBeNull();
  });
});

describe('panes', () => {
  it.each([
    [500, 30, 0, 0, [{ at: 0, size: 500, scroll: 30 }]],
    [500, 30, 100, 60, [{ at: 0, size: 60, scroll: 100 }, { at: 60, size: 440, scroll: 190 }]],
    [40, 30, 100, 60, [{ at: 0, size: 40, scroll: 100 }]],
  ])('size %d scroll %d origin %d frozen %d', (size, scroll, origin, frozen, want) => {
    expect(segments(size, scroll, origin, frozen)).toEqual(want);
  });
  it('maps points and positions both ways with frozen panes', () => {
    expect(sheetPos(10, 200, 100, 60)).toBe(110);
    expect(sheetPos(70, 200, 100, 60)).toBe(370);
    expect(screenPos(370, 200, 100, 60)).toBe(70);
    expect(screenPos(110, 200, 100, 60)).toBe(10);
    expect(screenPos(200, 200, 100, 60)).toBeNull(); // scrolled under the frozen part
    expect(sheetPos(5, 50, 0, 0, 100, 20)).toBe(25); // split: left pane
    expect(sheetPos(150, 50, 0, 0, 100, 20)).toBe(100);
  });
  it.each([
    [0, 20, 0, 400, null],
    [400, 420, 0, 400, 20],
    [40, 60, 100, 400, 40],
    [1000, 1020, 0, 400, 620],
  ])('reveal [%d, %d) from scroll %d in %d', (a, b, scroll, size, want) => {
    expect(revealScroll(a, b, scroll, size, 0, 0)).toBe(want);
  });
  // Frozen 40 px from origin 0: a span in the frozen part sends the scrolled part back to its start.
  it.each([
    ['A1 while scrolled far away', 0, 20, 20971000, 0],
    ['A1 at the start already', 0, 20, 0, null],
    ['the last frozen row', 20, 40, 500, 0],
    ['the first scrolled row, scrolled past', 40, 60, 500, 0],
    ['a row below the view', 1000, 1020, 0, 620],
    ['a row shown in the scrolled part', 100, 120, 0, null],
  ] as [string, number, number, number, number | null][])('frozen: reveal %s', (_n, a, b, scroll, want) => {
    expect(revealScroll(a, b, scroll, 400, 0, 40)).toBe(want);
  });
});
