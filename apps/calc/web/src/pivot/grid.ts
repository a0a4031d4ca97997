// What pivot tables do in the grid: Alt+Down on a field's drop-down opens its
// filter, Ctrl+A inside a table selects the whole table.

import type { CalcStore } from '../store/store';
import type { DropAt } from '../views/grid/contributions';
import { pivots } from './controller';

/** Opens the pivot filter of the drop-down button at (row, col). */
export function openPivotDropAt(store: CalcStore, row: number, col: number, at: () => DropAt): boolean {
  const pv = pivots(store);
  const pc = store.cellAt(row, col);
  const drop = pc ? pv.buttonOf(pc) : null;
  if (!(pc?.pivot && drop?.kind === 'drop')) return false;
  store.openDialog({ kind: 'pivotFilter', id: pc.pivot.id, target: drop.target, at: at() });
  return true;
}

/** Selects the whole pivot table under the active cell. */
export function selectWholePivot(store: CalcStore): boolean {
  if (!pivots(store).active()) return false;
  pivots(store).selectPart('entire');
  return true;
}
