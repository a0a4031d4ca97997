// The store's feature controllers. Each feature (charts, comments, pivot
// tables, ...) registers its own controller under its key; the store and the
// views ask of it only what the shapes below name. A key no feature registers
// keeps a controller that keeps nothing and whose every operation does nothing.

import { FeatureController } from './feature';
import type { LinkTarget, Rect, SheetId, TableInfo } from '../protocol/types';

export { FeatureController };

/** The pivot tables as the store and the grid ask of them. */
export interface PivotHooks extends FeatureController {
  /** The pivot tables a clear of `r` takes whole, and whether it cuts into one. */
  deleteScope(r: Rect, sheet?: SheetId): { whole: number[]; partial: boolean };
  /** Tells the user that part of a pivot table cannot be changed. */
  refuseEdit(): void;
  /** The GETPIVOTDATA formula that points at a pivot value cell, if it is one. */
  getPivotDataAt(sheet: SheetId, row: number, col: number, formulaSheet: SheetId): string | null;
  /** The active sheet's pivot tables whose source changed since they were refreshed. */
  staleHere(): unknown[];
  /** A double click on a pivot cell (drill down, expand); false when it did nothing. */
  doubleClick(row: number, col: number): Promise<boolean>;
}

/** The tables as the editor and the grid ask of them. */
export interface TableHooks extends FeatureController {
  byName(name: string): TableInfo | undefined;
  at(sheet: SheetId, row: number, col: number): TableInfo | undefined;
  /** The table under the active cell. */
  active(): TableInfo | undefined;
  /** The table and column whose total-row cell is (row, col), if it is one. */
  totalsCellAt(row: number, col: number): { table: TableInfo; col: number } | null;
  /** The structured reference a click on a table cell writes into a formula. */
  pointRef(row: number, col: number, edit: { row: number; col: number }): string | null;
  filterButtonAt(row: number, col: number): { table: TableInfo; col: number } | null;
  /** The structured references a formula's text can go on with at `caret`, and where the typed part
   * starts; null where the text there is no table reference. */
  completionAt(text: string, caret: number, sheet: SheetId, cell: { row: number; col: number }): { start: number; items: TableCompletion[] } | null;
  /** The structured references of a formula's text, in the colours after the `used` A1 ones. */
  structuredRefs(text: string, sheet: SheetId, edited: { row: number; col: number }, used: number): { start: number; end: number; range: Rect; color: string }[];
}

/** A structured reference the formula editor offers. */
export interface TableCompletion {
  name: string;
  description: string;
  kind: 'name';
  /** what replaces the typed prefix */
  insert: string;
}

/** A drawing object as Bring Forward and its kin name it: its kind, sheet and id. */
export interface StackedObject {
  kind: 'chart' | 'picture' | 'slicer';
  sheet: SheetId;
  id: number;
}

/** A feature of floating objects (charts, pictures, slicers). */
export interface ObjectHooks extends FeatureController {
  /** The window rectangles of the sheet's objects, for placing a new object clear of them. */
  objectRects(sheet: SheetId): { x: number; y: number; w: number; h: number }[];
  /** The selected object of the feature on the active sheet that the stacking commands move; null when none. */
  stacked(): StackedObject | null;
}

/** The pictures as the grid's paste asks of them. */
export interface PictureHooks extends ObjectHooks {
  /** Inserts a pasted image file as a picture. */
  pasteImage(file: File): Promise<boolean>;
}

/** The charts as the grid asks of them. */
export interface ChartHooks extends ObjectHooks {
  isChartSheet(sheet: SheetId): boolean;
  setChartSheetArea(area: { x: number; y: number; w: number; h: number }): void;
  hasClip(): boolean;
  paste(): Promise<boolean>;
}

/** Flash Fill's suggestion as the editor and the grid show and take it. */
export interface FlashHooks {
  preview: { sheet: SheetId; col: number; cells: { row: number; input: string }[] } | null;
  maybePreview(sheet: SheetId, row: number, col: number): Promise<boolean>;
  accept(): Promise<boolean>;
  dismiss(): void;
}

/** The grid's mapping from sheet pixels to the grid element's pixels, set at every paint. */
export interface GridScreen {
  sheet: SheetId;
  /** left and top of the cell area (below and right of the headings) */
  left: number;
  top: number;
  width: number;
  height: number;
  /** sheet pixel → grid pixel */
  x(sheetX: number): number;
  y(sheetY: number): number;
  /** first and last shown rows and columns of the scrolled pane */
  r0: number;
  r1: number;
  c0: number;
  c1: number;
  key: string;
}

/** The comments and notes as the grid's pointer and painting ask of them. */
export interface CommentHooks extends FeatureController {
  /** The cell under the pointer, whose note shows while it stays there; null when it leaves the cells. */
  hoverAt(cell: { sheet: SheetId; row: number; col: number } | null): void;
  /** A press in the grid at a cell (null: elsewhere): a pinned thread card of another cell and a selected note let go. */
  pressAt(cell: { row: number; col: number } | null): void;
  /** Follows the link of a cell. */
  follow(cell: { sheet: SheetId; row: number; col: number }): Promise<boolean>;
  /** Follows a link an object on `sheet` holds. */
  followTarget(target: LinkTarget | null, sheet: SheetId): Promise<boolean>;
  /** The grid's mapping at its latest paint, which the notes' layer (and the objects' layers) follow. */
  setScreen(screen: GridScreen | null): void;
  /** The sheet's comments and notes, read when not yet known. */
  of(sheet: SheetId): unknown;
}

/** The formula tools as the grid shows a formula: in A1 or R1C1 form. */
export interface CalcToolHooks extends FeatureController {
  r1c1(): boolean;
  /** A cell's input as the formula bar shows it, in the reference style in use. */
  displayInput(input: string, row: number, col: number): string;
}

export interface Controllers {
  charts: ChartHooks;
  sparklines: FeatureController;
  names: FeatureController;
  trace: FeatureController;
  comments: CommentHooks;
  pivots: PivotHooks;
  tables: TableHooks;
  pictures: PictureHooks;
  slicers: ObjectHooks;
  flash: FlashHooks;
  calcTools: CalcToolHooks;
  audit: FeatureController;
  /** Re-reads the invalid-data circles after an edit. */
  refreshCircles(): Promise<void>;
}

// The makers take the whole store (store.ts types them), which this file,
// below the store, does not import.
const makers: { [K in keyof Controllers]?: (store: never) => Controllers[K] } = {};

/** Keeps the maker of a feature's controller; store.ts's `registerController` is the typed door. */
export function keepMaker<K extends keyof Controllers>(key: K, make: (store: never) => Controllers[K]): void {
  (makers as Record<K, (store: never) => Controllers[K]>)[key] = make;
}

/** The controllers of the keys no feature registers. */
function idle(): Controllers {
  const none = () => new FeatureController();
  const objects = (): ObjectHooks => Object.assign(none(), { objectRects: () => [], stacked: () => null });
  const pivots: PivotHooks = Object.assign(none(), {
    deleteScope: () => ({ whole: [], partial: false }),
    refuseEdit() {},
    getPivotDataAt: () => null,
    staleHere: () => [],
    doubleClick: async () => false,
  });
  const tables: TableHooks = Object.assign(none(), { byName: () => undefined, at: () => undefined, active: () => undefined, totalsCellAt: () => null, pointRef: () => null, filterButtonAt: () => null, completionAt: () => null, structuredRefs: () => [] });
  const charts: ChartHooks = Object.assign(objects(), { isChartSheet: () => false, setChartSheetArea() {}, hasClip: () => false, paste: async () => false });
  const flash: FlashHooks = { preview: null, maybePreview: async () => false, accept: async () => false, dismiss() {} };
  return {
    charts,
    sparklines: none(),
    names: none(),
    trace: none(),
    comments: Object.assign(none(), { hoverAt() {}, pressAt() {}, follow: async () => false, followTarget: async () => false, setScreen() {}, of: () => null }),
    pivots,
    tables,
    pictures: Object.assign(objects(), { pasteImage: async () => false }),
    slicers: objects(),
    flash,
    calcTools: Object.assign(none(), { r1c1: () => false, displayInput: (input: string) => input }),
    audit: none(),
    refreshCircles: async () => {},
  };
}

export function createControllers(store: unknown): Controllers {
  const made = idle();
  for (const key of Object.keys(made) as (keyof Controllers)[]) {
    const make = makers[key] as ((store: unknown) => unknown) | undefined;
    if (make) (made as unknown as Record<string, unknown>)[key] = make(store);
  }
  return made;
}
