// The pivot records as the page reads them from the document: the info of
// one pivot table with its fields (the list entry of a sheet snapshot and the
// tag of a pivot cell are the protocol's own). Members the page does not use
// are carried untyped.

import type { Rect, SheetId } from '../protocol/types';

export type { PivotCellKind, PivotCellTag, PivotSummary } from '../protocol/types';

export const AGG_FUNCS = ['sum', 'count', 'average', 'max', 'min', 'product', 'countNums', 'stdDev', 'stdDevP', 'var', 'varP', 'distinctCount'] as const;
export type AggFunc = (typeof AGG_FUNCS)[number];

export type BaseItem = { kind: 'previous' } | { kind: 'next' } | { kind: 'item'; item: number };

export const SHOW_AS_KINDS = [
  'normal',
  'percentOfTotal',
  'percentOfColumn',
  'percentOfRow',
  'percentOf',
  'percentOfParent',
  'percentOfParentColumn',
  'percentOfParentTotal',
  'differenceFrom',
  'percentDifferenceFrom',
  'runningTotal',
  'percentRunningTotal',
  'rankAscending',
  'rank',
  'index',
] as const;
export type ShowAsKind = (typeof SHOW_AS_KINDS)[number];
export type ShowAs = { kind: ShowAsKind; baseField?: number; baseItem?: BaseItem };

export interface DataField {
  field: number;
  func?: AggFunc;
  name?: string;
  showAs?: ShowAs;
  numberFormat?: string;
  [member: string]: unknown;
}

export type Subtotals = { kind: 'automatic' } | { kind: 'none' } | { kind: 'custom'; functions: AggFunc[] };
export type SortOrder = { kind: 'ascending' } | { kind: 'descending' } | { kind: 'manual'; order: number[] } | { kind: 'byValue'; data: number; descending?: boolean };
export type AxisLayout = 'compact' | 'outline' | 'tabular';

export const LABEL_OPS = ['equal', 'notEqual', 'beginsWith', 'notBeginsWith', 'endsWith', 'notEndsWith', 'contains', 'notContains', 'greater', 'greaterOrEqual', 'less', 'lessOrEqual', 'between', 'notBetween'] as const;
export const DATE_OPS = ['equal', 'notEqual', 'before', 'after', 'between', 'notBetween'] as const;
export const VALUE_OPS = ['equal', 'notEqual', 'greater', 'greaterOrEqual', 'less', 'lessOrEqual', 'between', 'notBetween'] as const;
export type LabelOp = (typeof LABEL_OPS)[number];
export type DateOp = (typeof DATE_OPS)[number];
export type ValueOp = (typeof VALUE_OPS)[number];
export type TopBy = 'items' | 'percent' | 'sum';

export type PivotFilter =
  | { kind: 'label'; op: LabelOp; value: string; value2?: string }
  | { kind: 'date'; op: DateOp; value: number; value2: number }
  | { kind: 'value'; op: ValueOp; data: number; value: number; value2: number }
  | { kind: 'top'; data: number; bottom: boolean; count: number; by: TopBy };
export type FilterRuleKind = PivotFilter['kind'];

export interface AxisField {
  field: number;
  sort?: SortOrder;
  subtotals?: Subtotals;
  subtotalBottom?: boolean;
  layout?: AxisLayout;
  showAllItems?: boolean;
  insertBlankRow?: boolean;
  hiddenItems?: number[];
  collapsedItems?: number[];
  filter?: PivotFilter;
  [member: string]: unknown;
}

export type PageSelection = { kind: 'all' } | { kind: 'items'; items: number[] };
export interface PageField {
  field: number;
  selected?: PageSelection;
  [member: string]: unknown;
}

export interface PivotOptions {
  valuesIn?: 'columns' | 'rows';
  valuesPosition?: number;
  grandTotalRows?: boolean;
  grandTotalCols?: boolean;
  repeatLabels?: boolean;
  showFieldHeaders?: boolean;
  rowHeadersBold?: boolean;
  colHeadersBold?: boolean;
  banded?: boolean;
  bandedCols?: boolean;
  style?: string;
  emptyAs?: string;
  errorAs?: string;
  [member: string]: unknown;
}

export interface PivotTableRecord {
  id: number;
  name: string;
  cacheId: number;
  /** The whole output, page fields included. */
  location?: Rect;
  rows: AxisField[];
  cols: AxisField[];
  filters: PageField[];
  values: DataField[];
  options: PivotOptions;
  [member: string]: unknown;
}

/** A cache field's grouping as "pivotInfo" gives it (`base` is the grouped field). */
export type FieldGroup =
  | { kind: 'date'; base: number; by: string; start: number; end: number; interval?: number; autoStart?: boolean; autoEnd?: boolean }
  | { kind: 'number'; base: number; start: number; end: number; interval: number; autoStart?: boolean; autoEnd?: boolean }
  | { kind: 'items'; base: number; map: number[] };

export interface PivotFieldInfo {
  index: number;
  name: string;
  kind: string;
  items?: number;
  area?: string;
  value?: boolean;
  group?: FieldGroup;
  formula?: string;
}

export interface PivotCalcItemInfo {
  field: number;
  item: number;
  name: string;
  formula: string;
}

/** The source of "pivotInfo", its sheet by name. */
export type PivotSourceInfo = { kind: 'range'; sheet: string; r0: number; c0: number; r1: number; c1: number } | { kind: 'name'; name: string } | { kind: 'table'; name: string };

/** The reply of "pivotInfo". */
export interface PivotInfo {
  /** The id of the pivot's sheet. */
  sheet: SheetId;
  table: PivotTableRecord;
  source?: PivotSourceInfo;
  fields: PivotFieldInfo[];
  captions: string[];
  calculatedItems?: PivotCalcItemInfo[];
  readOnly?: boolean;
  stale?: boolean;
  [member: string]: unknown;
}

/** One item of "pivotItems", in the field's display order. */
export interface PivotItem {
  index: number;
  label: string;
  checked: boolean;
  hasData: boolean;
  calculated?: boolean;
  collapsed?: boolean;
  value?: { t: string; v?: unknown };
}

/** One item of "pivotItems" (the name the pane uses). */
export type PivotItemInfo = PivotItem;

/** The source a command names. */
export type PivotSourceSpec = { kind: 'range'; sheet: SheetId; r0: number; c0: number; r1: number; c1: number } | { kind: 'name'; name: string };

/** A starting layout for a new pivot. */
export interface PivotFields {
  rows?: AxisField[];
  cols?: AxisField[];
  values?: DataField[];
  filters?: PageField[];
}

/** Where a new or moved pivot goes. */
export type PivotTarget = { kind: 'newSheet' } | { kind: 'cell'; sheet: SheetId; row: number; col: number };

/** The pane's working copy of a pivot's fields. */
export interface PivotLayout {
  filters: PageField[];
  rows: AxisField[];
  cols: AxisField[];
  values: DataField[];
  valuesIn: 'columns' | 'rows';
  valuesPosition?: number;
}

export type AreaId = 'filters' | 'rows' | 'cols' | 'values';

/** One entry of an area as the pane shows it. */
export type AreaEntry = { kind: 'field'; field: number } | { kind: 'data'; index: number; field: number } | { kind: 'values' };
