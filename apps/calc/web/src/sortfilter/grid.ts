// What sorting and filtering do in the grid: Alt+Down on the autofilter's header row opens its panel.

import type { CalcStore } from '../store/store';
import type { DropAt } from '../views/grid/contributions';
import { sortFilter } from './controller';

/** Opens the filter panel of the autofilter column whose header cell is (row, col). */
export function openAutoFilterAt(store: CalcStore, row: number, col: number, at: () => DropAt): boolean {
  const af = sortFilter(store).autoFilter();
  if (!(af && row === af.r0 && col >= af.c0 && col <= af.c1)) return false;
  sortFilter(store).openFilterMenu(col, at());
  return true;
}
