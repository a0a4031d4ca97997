// Records of the document protocol as the page reads them. Members the page
// does not use yet are carried through untyped (`[key: string]: unknown`).

export type SheetId = number;
export type StyleId = number;

export interface Rect {
  r0: number;
  c0: number;
  r1: number;
  c1: number;
}

/** The texts of one column that AutoFit measures: each cell's shown text and its style id. */
export interface ColumnTexts {
  col: number;
  cells: { row: number; display: string; style: number }[];
}

export interface CellView {
  row: number;
  col: number;
  input: string;
  display: string;
  kind?: 'empty' | 'error' | 'text' | 'bool' | 'number';
  style?: StyleId;
  spilled?: [number, number];
  spill?: Rect;
  color?: string;
  fillAt?: number;
  fillChar?: string;
  narrow?: boolean;
  note?: boolean;
  comment?: 'open' | 'resolved';
  link?: boolean;
  pivot?: PivotCellTag;
}

export interface ColView {
  col: number;
  width?: number | null;
  hidden?: boolean;
  style?: StyleId | null;
  outlineLevel?: number;
  collapsed?: boolean;
}

export interface RowView {
  row: number;
  height?: number | null;
  hidden?: boolean;
  style?: StyleId | null;
  outlineLevel?: number;
  collapsed?: boolean;
  filtered?: boolean;
}

export interface SheetView {
  frozenRows?: number;
  frozenCols?: number;
  topRow?: number;
  leftCol?: number;
  zoom?: number;
  showGridlines?: boolean;
  showHeadings?: boolean;
  paneRow?: number;
  paneCol?: number;
  splitX?: number;
  splitY?: number;
}

export interface SheetInfo {
  id: SheetId;
  name: string;
  tabColor?: unknown;
  hidden?: boolean;
  veryHidden?: boolean;
  chartSheet?: boolean;
  view?: SheetView;
  protection?: { sheet?: boolean; [key: string]: unknown };
  tables?: TableInfo[];
  /** How many of the AutoFilter's data rows its filters hide (absent: none). */
  filteredRows?: number;
  [key: string]: unknown;
}

export interface WorkbookProtection {
  lockStructure?: boolean;
  lockWindows?: boolean;
  password?: unknown;
}

export interface WorkbookInfo {
  sheets: SheetInfo[];
  styles: CellStyle[];
  names?: unknown[];
  persons?: Person[];
  workbookProtection?: WorkbookProtection | null;
  tableStyles?: TableStylesInfo;
  calc?: unknown;
  revision?: number;
  activeSheet?: SheetId;
  stalePivots?: number[];
  /** The loaded theme's twelve colours as RRGGBB in slot order; absent for the default scheme. */
  themeColors?: string[];
  [key: string]: unknown;
}

export type Color =
  | { kind: 'auto' }
  | { kind: 'rgb'; value: string }
  | { kind: 'theme'; value: { slot: string; tint?: number } };

export interface CellStyle {
  numberFormat?: string;
  font?: {
    font?: { kind: 'named' | 'theme'; value: string };
    size?: number;
    bold?: boolean;
    italic?: boolean;
    underline?: 'none' | 'single' | 'double';
    strike?: boolean;
    color?: Color;
    verticalAlign?: 'baseline' | 'superscript' | 'subscript';
  };
  underlineAccounting?: boolean;
  alignment?: {
    horizontal?: 'general' | 'left' | 'center' | 'right' | 'fill' | 'justify';
    vertical?: 'top' | 'center' | 'bottom';
    indent?: number;
    wrapText?: boolean;
    shrinkToFit?: boolean;
    textRotation?: number;
  };
  fill?: { kind: 'none' } | { kind: 'solid'; color: Color } | { kind: 'pattern'; color: { pattern: string; fg?: Color; bg?: Color } };
  borders?: Partial<Record<'top' | 'bottom' | 'left' | 'right' | 'diagonalUp' | 'diagonalDown', { style: string; color?: Color }>>;
  protection?: { locked?: boolean; hidden?: boolean };
}

export interface SheetFormat {
  defaultColWidth: number;
  defaultRowHeight: number;
}

export interface CellCf {
  row: number;
  col: number;
  cf: unknown;
}

export interface RegionSnapshot extends Rect {
  sheet: SheetId;
  format: SheetFormat;
  cells: CellView[];
  cols: ColView[];
  rows: RowView[];
  merges?: Rect[];
  cf?: CellCf[];
  validations?: { ranges: Rect[]; [key: string]: unknown }[];
  charts?: unknown[];
  sparklines?: unknown[];
  pivots?: PivotSummary[];
  /** Whole runs of hidden (or filtered) rows and of hidden columns that meet the rectangle, [first, last]. */
  hiddenRows?: [number, number][];
  hiddenCols?: [number, number][];
}

export interface CalcPatch {
  sheets?: SheetInfo[];
  styles?: CellStyle[];
  names?: unknown[];
  persons?: Person[];
  workbookProtection?: WorkbookProtection | null;
  tableStyles?: TableStylesInfo;
  calc?: unknown;
  structural?: { sheet: SheetId }[];
  cells?: { sheet: SheetId; cells: CellView[] }[];
  cols?: { sheet: SheetId; cols: ColView[] }[];
  rows?: { sheet: SheetId; rows: RowView[] }[];
  merges?: { sheet: SheetId; merges: Rect[] }[];
  /** each sheet's whole lists after the edit */
  annotations?: SheetAnnotations[];
  activateSheet?: SheetId;
  cycle?: string | null;
  cfSheets?: SheetId[];
  chartSheets?: SheetId[];
  sparklineSheets?: SheetId[];
  pivotSheets?: SheetId[];
  pictureSheets?: SheetId[];
  stalePivots?: number[];
  duplicates?: { removed: number; remaining: number };
}

export interface Envelope {
  revision: number;
  patch: CalcPatch;
  canUndo: boolean;
  canRedo: boolean;
  dirty: boolean;
}

export interface LoadWarning {
  code?: string;
  params?: Record<string, unknown>;
  text?: string;
  count?: number;
}

/** One edit command; its members follow the command's own JSON form. */
export interface CalcCommand {
  type: string;
  [key: string]: unknown;
}

export interface ViewScroll {
  sheet: SheetId;
  topRow: number;
  leftCol: number;
  paneRow: number;
  paneCol: number;
}

// Annotations: notes (rich runs in a box), comment threads and their
// authors, hyperlinks over ranges, and the links HYPERLINK formulas make.

export interface RunFont {
  bold?: boolean;
  italic?: boolean;
  underline?: string;
  strike?: boolean;
  /** hundredths of a point */
  size?: number;
  color?: Color;
  font?: { kind: 'named' | 'theme'; value: string };
  [key: string]: unknown;
}

export interface NoteRun {
  text: string;
  font?: RunFont;
}

/** Points, from the top-left corner of the cell right of the note's cell. */
export interface NoteBounds {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Note {
  row: number;
  col: number;
  author?: string;
  text: NoteRun[];
  visible?: boolean;
  bounds?: NoteBounds;
}

export interface Person {
  id?: string;
  name: string;
  initials?: string;
  userId?: string;
  providerId?: string;
}

export interface Mention {
  personId: string;
  id: string;
  start: number;
  length: number;
}

export interface Reply {
  id: string;
  author: Person;
  date: string;
  text: string;
  mentions?: Mention[];
}

export interface Thread {
  id: string;
  row: number;
  col: number;
  author: Person;
  date: string;
  text: string;
  resolved?: boolean;
  replies?: Reply[];
  mentions?: Mention[];
}

export type LinkTarget =
  | { kind: 'url'; url: string }
  | { kind: 'email'; address: string; subject?: string }
  | { kind: 'location'; location: string };

export interface Hyperlink extends Rect {
  target: LinkTarget;
  display?: string;
  tooltip?: string;
}

export interface FormulaLink {
  row: number;
  col: number;
  target: LinkTarget;
}

/** One sheet's annotations: the "cellAnnotations" answer and the patches' entries. */
export interface SheetAnnotations {
  sheet: number;
  notes: Note[];
  threads: Thread[];
  hyperlinks: Hyperlink[];
  formulaLinks?: FormulaLink[];
}

export interface SheetThreads {
  sheet: number;
  threads: Thread[];
}

// Tables: each sheet's tables (header and totals rows inside r0..r1) and the
// workbook's custom table styles.

export interface TableLookOptions {
  firstColumn?: boolean;
  lastColumn?: boolean;
  bandedRows?: boolean;
  bandedColumns?: boolean;
}

export type TotalsCell = { kind: 'function'; function: string } | { kind: 'label'; text: string } | { kind: 'custom'; formula: string };

export interface TableColumnInfo {
  id: number;
  name: string;
  calculatedFormula?: string;
  totals?: TotalsCell | null;
}

export interface TableInfo extends Rect {
  id: number;
  name: string;
  headerRow: boolean;
  totalsRow?: boolean;
  columns: TableColumnInfo[];
  style: string;
  look?: TableLookOptions;
  autoFilter?: { r0: number; c0: number; r1: number; c1: number; columns?: { col: number; filter?: unknown }[] } | null;
}

export interface DxfInfo {
  fill?: Color;
  fontColor?: Color;
  bold?: boolean;
  italic?: boolean;
  borders?: Partial<Record<'top' | 'bottom' | 'left' | 'right', { style: string; color?: Color }>>;
  [key: string]: unknown;
}

export type ElementType =
  | 'wholeTable'
  | 'firstColumnStripe'
  | 'secondColumnStripe'
  | 'firstRowStripe'
  | 'secondRowStripe'
  | 'lastColumn'
  | 'firstColumn'
  | 'headerRow'
  | 'totalRow';

export interface StyleElement {
  type: ElementType;
  dxf: DxfInfo;
  size?: number;
}

export interface CustomStyle {
  name: string;
  elements: StyleElement[];
}

export interface TableStylesInfo {
  custom?: CustomStyle[];
  defaultStyle?: string;
}

/** One pivot table of a sheet as the grid draws it. */
export interface PivotSummary {
  id: number;
  name: string;
  /** the whole output, page fields included */
  location: Rect;
  /** the body without the page fields */
  table: Rect;
  style: string;
  banded: boolean;
  bandedCols?: boolean;
  rowHeaders: boolean;
  colHeaders: boolean;
  stale?: boolean;
  readOnly?: boolean;
}

export type PivotCellKind = 'header' | 'rowLabel' | 'colLabel' | 'value' | 'subtotal' | 'grandTotal' | 'blank' | 'page';

/** The `pivot` member of a cached cell. */
export interface PivotCellTag {
  id: number;
  kind: PivotCellKind;
  level?: number;
  field?: number;
  item?: number;
  collapsed?: boolean;
}

/** How a refused entry's alert lets the user go on. */
export type ErrorStyle = 'stop' | 'warning' | 'information';

/** A data validation rule of a sheet. */
export type ValidationKind =
  | { type: 'any' }
  | { type: 'list'; source: { type: 'literal'; values: string[] } | { type: 'formula'; formula: string } }
  | { type: 'whole' | 'decimal' | 'date' | 'time' | 'textLength'; op: string; f1: string; f2?: string }
  | { type: 'custom'; formula: string };

export interface Validation {
  ranges: Rect[];
  kind: ValidationKind;
  allowBlank: boolean;
  showDropdown: boolean;
  showInput: boolean;
  showError: boolean;
  errorStyle?: ErrorStyle;
  inputTitle?: string;
  inputMessage?: string;
  errorTitle?: string;
  errorMessage?: string;
}
