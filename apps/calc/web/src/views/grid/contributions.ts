// What features do in the grid beside the grid's own work: the buttons in
// cells a press opens (a filter, a total row's menu, a pivot field), the
// drop-down a feature opens from the active cell with Alt+Down, the whole part
// a feature selects with Ctrl+A, and Page Break Preview's pages and the move of
// a break.

import type { BreakAxis, PageBreakMarks } from '../../grid/marks';
import type { CalcStore } from '../../store/store';
import type { GridHit } from './layout';

/** A cell's box, in grid or in window coordinates. */
export type CellBox = { x: number; y: number; w: number; h: number };

/** Takes a press at `p` (grid coordinates) on a button of the feature's near `hit`; true when it did.
 * `box` gives a cell's box in grid coordinates, `clientBox` in window coordinates (null off screen). */
export type CellPress = (
  store: CalcStore,
  hit: GridHit,
  p: { x: number; y: number },
  box: (row: number, col: number) => CellBox | null,
  clientBox: (row: number, col: number) => CellBox | null,
) => boolean;

const presses: { order: number; press: CellPress }[] = [];

/** A feature's buttons in cells, tried by `order` (the lower first) while no edit is open. */
export function registerCellPress(order: number, press: CellPress): void {
  presses.push({ order, press });
  presses.sort((a, b) => a.order - b.order);
}

export function cellPresses(): readonly CellPress[] {
  return presses.map((p) => p.press);
}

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

/** Page Break Preview: the pages of the active sheet, and a manual break moved by a drag. */
export interface PageBreaks {
  preview(store: CalcStore): PageBreakMarks | null;
  move(store: CalcStore, axis: BreakAxis, from: number, to: number): void;
}

let pageBreaks: PageBreaks | null = null;

export function registerPageBreaks(breaks: PageBreaks): void {
  pageBreaks = breaks;
}

/** The active sheet's pages while Page Break Preview shows them; null without the print feature. */
export function pageBreakPreview(store: CalcStore): PageBreakMarks | null {
  return pageBreaks ? pageBreaks.preview(store) : null;
}

/** Moves the manual break of `axis` at `from` to `to`. */
export function movePageBreak(store: CalcStore, axis: BreakAxis, from: number, to: number): void {
  pageBreaks?.move(store, axis, from, to);
}
