// What sorting and filtering do in the grid: a press on an autofilter button, or Alt+Down on the
// autofilter's header row, opens its panel.

import type { CalcStore } from '../store/store';
import { filterButtonBox } from '../grid/paint';
import type { CellBox, DropAt } from '../views/grid/contributions';
import type { GridHit } from '../views/grid/layout';
import { sortFilter } from './controller';

/** Opens the filter panel of the autofilter column whose header cell is (row, col). */
export function openAutoFilterAt(store: CalcStore, row: number, col: number, at: () => DropAt): boolean {
  const af = sortFilter(store).autoFilter();
  if (!(af && row === af.r0 && col >= af.c0 && col <= af.c1)) return false;
  sortFilter(store).openFilterMenu(col, at());
  return true;
}

/** Opens the filter panel when the press is on (or within 2 px of) an autofilter button. */
export function pressFilterButton(store: CalcStore, hit: GridHit, p: { x: number; y: number }, box: (row: number, col: number) => CellBox | null, clientBox: (row: number, col: number) => CellBox | null): boolean {
  if (hit.kind !== 'cell') return false;
  const ops = sortFilter(store);
  const col = ops.buttonAt(hit.row, hit.col, (c) => {
    const b = box(hit.row, c);
    return b ? filterButtonBox(b.x, b.y, b.w, b.h) : null;
  }, p.x, p.y);
  if (col === null) return false;
  const cb = clientBox(hit.row, col);
  ops.openFilterMenu(col, cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y });
  return true;
}
