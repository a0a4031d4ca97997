import { describe, expect, it, vi } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { SheetCache } from '../../src/store/sheetCache';
import type { CellView, Rect } from '../../src/protocol/types';

const FORMAT = { defaultColWidth: 8.43, defaultRowHeight: 15 };

/** The extent by a walk over every stored cell: what the kept edge must equal. */
function walkedExtent(c: SheetCache): { lastRow: number; lastCol: number } {
  let lastRow = -1;
  let lastCol = -1;
  for (const v of c.allCells()) {
    if (!v.input && !v.spilled) continue;
    lastRow = Math.max(lastRow, v.row);
    lastCol = Math.max(lastCol, v.col);
  }
  return { lastRow, lastCol };
}

/** Every stored cell as "row:col=input", in order. */
function listed(c: SheetCache): string[] {
  return [...c.allCells()].map((v) => `${v.row}:${v.col}=${v.input}`).sort();
}

describe('the loaded cells\' extent', () => {
  it('follows puts, removals and cleared rectangles as a walk over all cells would', () => {
    // a fixed pseudo-random run of edits over a small area, so that edge cells are often lost
    let seed = 12345;
    const next = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const c = new SheetCache();
    for (let step = 0; step < 3000; step++) {
      const row = next(40);
      const col = next(12);
      const op = next(6);
      if (op === 0) c.putCell({ row, col, input: '', display: '' }); // empty: removed
      else if (op === 1) c.putCell({ row, col, input: '', display: '', style: 3 }); // style only: no content
      else if (op === 2) c.putCell({ row, col, input: '', display: '7', spilled: [0, 0] }); // a spilled value counts
      else if (op === 3) c.clearRect({ r0: row, c0: col, r1: row + next(5), c1: col + next(4) });
      else c.putCell({ row, col, input: String(step), display: String(step) });
      expect(c.contentExtent()).toEqual(walkedExtent(c));
    }
  });

  it('a caller changing the answer does not change the cache\'s edge', () => {
    const c = new SheetCache();
    c.putCell({ row: 4, col: 2, input: 'x', display: 'x' });
    const e = c.contentExtent();
    e.lastRow = 99;
    expect(c.contentExtent()).toEqual({ lastRow: 4, lastCol: 2 });
  });

  it('is kept, not walked, while blocks arrive and the grid asks for it', () => {
    const store = new CalcStore(new CalcApi({ dispatch: async () => ({ ok: { type: 'usedRange', last: null } }) }), null, (k) => k);
    store.setInfo({ sheets: [{ id: 1, name: 'A' }], styles: [{}], revision: 0, activeSheet: 1 });
    const cache = store.cache(1);
    const walk = vi.spyOn(cache, 'allCells');
    for (let b = 0; b < 50; b++) {
      const r0 = b * 64;
      const cells: CellView[] = Array.from({ length: 64 }, (_, i) => ({ row: r0 + i, col: b % 3, input: 'v', display: 'v' }));
      store.applySnapshot({ sheet: 1, r0, c0: 0, r1: r0 + 63, c1: 31, format: FORMAT, cells, cols: [], rows: [] });
      expect(store.usedExtent(1)).toEqual({ lastRow: r0 + 63, lastCol: Math.min(2, b) });
    }
    expect(walk).not.toHaveBeenCalled();
  });
});

describe('clearing a rectangle', () => {
  // rectangles shorter and taller than the stored rows, so that both walks are taken
  const cases: [string, Rect][] = [
    ['a block among many rows', { r0: 64, c0: 0, r1: 127, c1: 31 }],
    ['a few cells of one row', { r0: 3, c0: 1, r1: 3, c1: 2 }],
    ['taller than the stored rows', { r0: 0, c0: 2, r1: 1048575, c1: 3 }],
    ['the whole sheet', { r0: 0, c0: 0, r1: 1048575, c1: 16383 }],
    ['nothing stored there', { r0: 5000, c0: 0, r1: 5063, c1: 31 }],
  ];
  it.each(cases)('%s removes exactly the cells, spills and rule results inside it', (_name, r) => {
    const c = new SheetCache();
    const inside = (row: number, col: number) => row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;
    const expected: string[] = [];
    for (let row = 0; row < 300; row += 3)
      for (let col = 0; col < 6; col++) {
        c.putCell({ row, col, input: `${row}`, display: `${row}`, ...(col === 1 ? { spill: { r0: row, c0: 1, r1: row, c1: 1 } } : {}) });
        c.cf.set(row * 16384 + col, { fill: 'x' });
        if (!inside(row, col)) expected.push(`${row}:${col}=${row}`);
      }
    c.clearRect(r);
    c.clearCf(r);
    expect(listed(c)).toEqual(expected.sort());
    expect([...c.spills.keys()].every((k) => !inside(Math.floor(k / 16384), k % 16384) && c.cell(Math.floor(k / 16384), k % 16384))).toBe(true);
    expect([...c.spills.keys()].length).toBe(expected.filter((e) => e.split('=')[0].endsWith(':1')).length);
    expect([...c.cf.keys()].map((k) => `${Math.floor(k / 16384)}:${k % 16384}`).sort()).toEqual(expected.map((e) => e.split('=')[0]).sort());
  });
});
