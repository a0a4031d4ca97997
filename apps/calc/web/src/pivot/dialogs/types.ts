// What the pivot dialogs hand back: the patches and commands they send and
// the callbacks they are given. The records they read and edit are the
// page's pivot records (../types), with members a dialog does not edit kept
// as they came, so a record read and written back loses nothing.

import type { AxisField, DataField, PageField, PivotFields, PivotItem, PivotOptions, PivotSourceSpec, PivotTarget } from '../types';

export * from '../types';

/** The changes of "updatePivot": each member given replaces the table's own. */
export interface PivotPatch {
  name?: string;
  rows?: AxisField[];
  cols?: AxisField[];
  values?: DataField[];
  filters?: PageField[];
  options?: PivotOptions;
}

export type GroupSpec =
  | { kind: 'date'; by: string[]; start?: number; end?: number; days?: number }
  | { kind: 'number'; interval: number; start?: number; end?: number };



/** One answer of "recommendPivots": a title, a layout, and a preview (rows of texts, the first a header). */
export interface Recommendation {
  title: string;
  fields: PivotFields;
  preview: string[][];
}

/**
 * The commands the dialogs hand to `onApply`, as the back end reads them.
 * "movePivot", "createPivot" and "showReportFilterPages" move the cursor
 * afterwards, so the caller sends them through the controller's move,
 * create and filterPages.
 */
export type PivotCommand =
  | { type: 'updatePivot'; id: number; patch: PivotPatch }
  | { type: 'setPageFilter'; id: number; field: number; selected: number[] | null }
  | { type: 'groupPivotField'; id: number; field: number; group: GroupSpec }
  | { type: 'setCalculatedField'; id: number; field?: number; name: string; formula?: string }
  | { type: 'setCalculatedItem'; id: number; field: number; item?: number; name: string; formula?: string }
  | { type: 'movePivot'; id: number; target: PivotTarget }
  | { type: 'changePivotSource'; id: number; source: PivotSourceSpec }
  | { type: 'showReportFilterPages'; id: number; field: number }
  | { type: 'createPivot'; source: PivotSourceSpec; target: PivotTarget; fields: PivotFields };

/**
 * Sends a command; the dialogs close first and leave the toast of a failure
 * to the caller. A dialog that stays open (calculated fields and items)
 * keeps its text when the answer is `false`.
 */
export type ApplyCommand = (command: PivotCommand) => Promise<boolean> | boolean | void;
/** The items of one cache field ("pivotItems"); a rejection shows as an empty list. */
export type LoadItems = (field: number) => Promise<PivotItem[]>;
