// What features do in the grid beside the grid's own work: the buttons in
// cells a press opens (a filter, a total row's menu, a pivot field), the
// drop-down a feature opens from the active cell with Alt+Down, the whole part
// a feature selects with Ctrl+A, and what features add to the painting of a
// pane.

import type { PaintInput } from '../../grid/paint';
import type { CalcStore } from '../../store/store';
import type { GridHit } from './layout';
import { Ordered } from '../ordered';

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

const presses = new Ordered<CellPress>();

/** A feature's buttons in cells, tried by `order` (the lower first) while no edit is open. */
export function registerCellPress(order: number, press: CellPress): void {
  presses.add(order, press);
}

export function cellPresses(): readonly CellPress[] {
  return presses.items();
}

/** Where a drop-down opens: below the active cell's box, in window coordinates. */
export type DropAt = { x: number; y: number };

/** Opens the feature's drop-down for the active cell (row, col) when it has one there; true when it did. */
export type CellDropDown = (store: CalcStore, row: number, col: number, at: () => DropAt) => boolean;

const dropDowns = new Ordered<CellDropDown>();

/** A feature's Alt+Down drop-down, tried by `order` (the lower first) before the grid's own. */
export function registerCellDropDown(order: number, open: CellDropDown): void {
  dropDowns.add(order, open);
}

export function cellDropDowns(): readonly CellDropDown[] {
  return dropDowns.items();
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

/** What a feature adds to a frame's painting, once per frame: its buttons, cell looks and drawings. */
export type FramePaint = Pick<PaintInput, 'filterButtons' | 'tableLook' | 'textShift' | 'pivotButton' | 'pivotPlaceholders' | 'sparklines'>;
/** What a feature adds to each pane's painting: its marks. */
export type PanePaint = Pick<PaintInput, 'arrows' | 'errorMarks' | 'followed'>;

type Translate = (key: string, params?: Record<string, unknown>) => string;

interface Painting {
  frame?: (store: CalcStore, sheet: number, t: Translate) => Partial<FramePaint>;
  pane?: (store: CalcStore, sheet: number) => Partial<PanePaint>;
}

const paintings = new Ordered<Painting>();

/** A feature's part of the grid's painting, asked by `order` (the lower first). The filter buttons of
 * all add up; of the cell looks, the first that gives a cell one holds; any other member is one
 * feature's. */
export function registerGridPainting(order: number, parts: Painting): void {
  paintings.add(order, parts);
}

/** The features' part of one frame's painting of the sheet. */
export function framePaint(store: CalcStore, sheet: number, t: Translate): Partial<FramePaint> {
  const out: Partial<FramePaint> = {};
  const buttons: NonNullable<FramePaint['filterButtons']>[number][] = [];
  const looks: NonNullable<FramePaint['tableLook']>[] = [];
  for (const p of paintings.items()) {
    const part = p.frame?.(store, sheet, t);
    if (!part) continue;
    const { filterButtons, tableLook, ...rest } = part;
    if (filterButtons) buttons.push(...filterButtons);
    if (tableLook) looks.push(tableLook);
    Object.assign(out, rest);
  }
  out.filterButtons = buttons;
  if (looks.length) out.tableLook = looks.reduceRight((next, look) => (r, c) => look(r, c) ?? next(r, c));
  return out;
}

/** The features' part of one pane's painting. */
export function panePaint(store: CalcStore, sheet: number): Partial<PanePaint> {
  const out: Partial<PanePaint> = {};
  for (const p of paintings.items()) Object.assign(out, p.pane?.(store, sheet));
  return out;
}
