// What features do in the grid beside the grid's own work: the drop-down a
// feature opens from the active cell with Alt+Down (a filter, a pivot field's
// filter), and the whole part a feature selects with Ctrl+A.

import type { CalcStore } from '../../store/store';

/** Where a drop-down opens: below the active cell's box, in window coordinates. */
export type DropAt = { x: number; y: number };

/** Opens the feature's drop-down for the active cell (row, col) when it has one there; true when it did. */
export type CellDropDown = (store: CalcStore, row: number, col: number, at: () => DropAt) => boolean;

const dropDowns: { order: number; open: CellDropDown }[] = [];

/** A feature's Alt+Down drop-down, tried by `order` (the lower first) before the grid's own. */
export function registerCellDropDown(order: number, open: CellDropDown): void {
  dropDowns.push({ order, open });
  dropDowns.sort((a, b) => a.order - b.order);
}

export function cellDropDowns(): readonly CellDropDown[] {
  return dropDowns.map((d) => d.open);
}

/** Selects the feature's whole part at the active cell (a pivot table's location) when there is one; true when it did. */
export type SelectAll = (store: CalcStore) => boolean;

const selectAlls: SelectAll[] = [];

/** A feature's part that Ctrl+A and Ctrl+Shift+* select whole instead of the sheet's region. */
export function registerSelectAll(select: SelectAll): void {
  selectAlls.push(select);
}

export function selectAllParts(): readonly SelectAll[] {
  return selectAlls;
}
