// The store's table controller: the tables and table styles as the workbook
// info gives them, the look each cell takes from its table, and the table
// commands. The document does every table change itself.

import { FeatureController } from '../store/feature';
import type { CalcStore } from '../store/store';
import type { Rect, SheetId } from '../protocol/types';
import { REF_COLORS } from '../formula/tokenizer';
import { selectionOrRegion } from '../store/region';
import { sortArrow, type AutoFilterInfo, type SortStateInfo } from '../sortfilter/logic';
import {
  absRef,
  cellLook,
  completionContext,
  completionItems,
  contains,
  convertPatches,
  firstDataRow,
  guessHeaders,
  lastDataRow,
  lookOf,
  pointRef,
  structuredSpans,
  tableColsAt,
  tableRowsAt,
  type CellLook,
  type CustomStyle,
  type TableInfo,
  type TableLookOptions,
  type TableStylesInfo,
  type TotalsCell,
} from './logic';
import type { TableCompletion } from '../store/controllers';

export const OVERLAP_MESSAGE = 'calc.table.overlap';

export class TableController extends FeatureController {
  private memo = new Map<SheetId, { version: number; fn: (row: number, col: number) => CellLook | null }>();

  constructor(private readonly store: CalcStore) {
    super();
  }

  private get sheet(): SheetId {
    return this.store.getState().activeSheet;
  }

  // ---- lookups ----

  of(sheet: SheetId = this.sheet): TableInfo[] {
    return (this.store.sheetInfo(sheet)?.tables as TableInfo[] | undefined) ?? [];
  }

  all(): { sheet: SheetId; table: TableInfo }[] {
    return (this.store.getState().info?.sheets ?? []).flatMap((s) => ((s.tables as TableInfo[] | undefined) ?? []).map((table) => ({ sheet: s.id, table })));
  }

  get(id: number): TableInfo | undefined {
    return this.all().find((x) => x.table.id === id)?.table;
  }

  sheetOf(id: number): SheetId | undefined {
    return this.all().find((x) => x.table.id === id)?.sheet;
  }

  byName(name: string): TableInfo | undefined {
    const low = name.toLowerCase();
    return this.all().find((x) => x.table.name.toLowerCase() === low)?.table;
  }

  at(sheet: SheetId, row: number, col: number): TableInfo | undefined {
    return this.of(sheet).find((t) => contains(t, row, col));
  }

  active(): TableInfo | undefined {
    const a = this.store.activeAnchor();
    return this.at(this.sheet, a.row, a.col);
  }

  names(): string[] {
    return this.all().map((x) => x.table.name);
  }

  columns(name: string): string[] {
    return this.byName(name)?.columns.map((c) => c.name) ?? [];
  }

  styles(): TableStylesInfo {
    return (this.store.getState().info?.tableStyles as TableStylesInfo | undefined) ?? {};
  }

  customStyles(): CustomStyle[] {
    return this.styles().custom ?? [];
  }

  /** A memoised function from a cell to the look of the first table holding it, new with each store version. */
  looks(sheet: SheetId = this.sheet): (row: number, col: number) => CellLook | null {
    const version = this.store.getState().version;
    const hit = this.memo.get(sheet);
    if (hit && hit.version === version) return hit.fn;
    const tables = this.of(sheet);
    const styles = this.styles();
    const theme = this.store.theme();
    const fn = tables.length === 0 ? () => null : (row: number, col: number) => {
      for (const t of tables) if (contains(t, row, col)) return cellLook(t, styles, row, col, theme);
      return null;
    };
    this.memo.set(sheet, { version, fn });
    return fn;
  }

  /** The filter buttons of the tables with a header row and filter buttons, each tagged with its table. */
  filterButtons(sheet: SheetId = this.sheet): { row: number; col: number; filtered: boolean; arrow: 'asc' | 'desc' | null; table: number }[] {
    const out = [];
    for (const t of this.of(sheet)) {
      if (!t.headerRow || !t.autoFilter) continue;
      const filtered = new Set((t.autoFilter.columns ?? []).map((c) => c.col));
      for (let c = t.c0; c <= t.c1; c++) out.push({ row: t.r0, col: c, filtered: filtered.has(c), arrow: sortArrow(t.autoFilter as AutoFilterInfo, (this.store.sheetInfo(sheet)?.sortState as SortStateInfo | undefined) ?? null, c), table: t.id });
    }
    return out;
  }

  filterButtonAt(row: number, col: number): { table: TableInfo; col: number } | null {
    const t = this.at(this.sheet, row, col);
    return t && t.headerRow && t.autoFilter && row === t.r0 ? { table: t, col } : null;
  }

  totalsCellAt(row: number, col: number): { table: TableInfo; col: number } | null {
    const t = this.at(this.sheet, row, col);
    return t && t.totalsRow && row === t.r1 ? { table: t, col } : null;
  }

  /** The structured references a formula's text can go on with at `caret`, and where the typed part
   * starts; null where the text there is no table reference. */
  completionAt(text: string, caret: number, sheet: SheetId, cell: { row: number; col: number }): { start: number; items: TableCompletion[] } | null {
    const ctx = completionContext(text, caret);
    if (!ctx) return null;
    const table = ctx.table ? this.byName(ctx.table) : this.at(sheet, cell.row, cell.col);
    if (!table) return null;
    const items = completionItems(ctx, table).map((i): TableCompletion => ({ name: i.label, description: i.table, kind: 'name', insert: i.insert }));
    return { start: caret - ctx.prefix.length, items };
  }

  /** The structured reference for pointing at a data cell from a formula in the same row; null elsewhere. */
  pointRef(row: number, col: number, edit: { row: number; col: number }): string | null {
    const t = this.at(this.sheet, row, col);
    if (!t || row !== edit.row || row < firstDataRow(t) || row > lastDataRow(t)) return null;
    return pointRef(t, col, edit.col);
  }

  /** The structured references of a formula edited in a cell of a sheet, coloured after `used` colours of its A1 references. */
  structuredRefs(text: string, sheet: SheetId, edited: { row: number; col: number }, used: number): { start: number; end: number; range: Rect; color: string }[] {
    const tablesOf = this.of(sheet);
    if (tablesOf.length === 0 || !text.includes('[') && !tablesOf.some((t) => text.toLowerCase().includes(t.name.toLowerCase()))) return [];
    const keys = new Map<string, string>();
    return structuredSpans(text, tablesOf, edited).map((sp) => {
      const key = `${sp.range.r0},${sp.range.c0},${sp.range.r1},${sp.range.c1}`;
      if (!keys.has(key)) keys.set(key, REF_COLORS[(used + keys.size) % REF_COLORS.length]);
      return { ...sp, color: keys.get(key)! };
    });
  }

  guessHeaders(range: Rect): boolean {
    return guessHeaders((r, c) => this.store.cellAt(r, c), range);
  }

  overlapMessage(): string {
    return OVERLAP_MESSAGE;
  }

  // ---- commands ----

  /** Insert › Table: the overlap toast inside a table, else the Create Table dialog over the selection or the current region. */
  openCreate = async (): Promise<boolean> => {
    if (this.active()) {
      this.store.pushError(new Error(this.store.t(OVERLAP_MESSAGE)));
      return false;
    }
    const range = await selectionOrRegion(this.store);
    if (!range) return false;
    this.store.openDialog({ kind: 'createTable', range: absRef(range), hasHeaders: this.guessHeaders(range) });
    return true;
  };

  create = (hasHeaders: boolean, range: Rect, style?: string): Promise<boolean> =>
    this.store.applyChecked({ type: 'createTable', sheet: this.sheet, ...range, hasHeaders, ...(style ? { style } : {}) });

  rename = (id: number, name: string): Promise<boolean> => this.store.applyChecked({ type: 'renameTable', id, name });

  setStyles = (styles: TableStylesInfo, renamed?: { from: string; to: string }[]): Promise<boolean> =>
    this.store.applyChecked({ type: 'setTableStyles', styles, ...(renamed && renamed.length ? { renamed } : {}) });

  setStyle = (id: number, style: string): Promise<boolean> => this.store.applyChecked({ type: 'setTableStyle', id, style });

  setLook = (id: number, change: TableLookOptions): Promise<boolean> => {
    const t = this.get(id);
    if (!t) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'setTableStyle', id, look: { ...lookOf(t), ...change } });
  };

  setOption = (id: number, option: 'headerRow' | 'totalsRow' | 'filterButton', value: boolean): Promise<boolean> =>
    this.store.applyChecked({ type: 'setTableOptions', id, [option]: value });

  setTotals = (id: number, col: number, totals: TotalsCell | null): Promise<boolean> =>
    this.store.applyChecked({ type: 'setTotalsFunction', id, col, ...(totals ? { totals } : {}) });

  resize = (id: number, r: Rect): Promise<boolean> => this.store.applyChecked({ type: 'resizeTable', id, ...r });

  /** The table's look kept as direct formatting, then the table removed. */
  convertToRange = (id: number): Promise<boolean> => {
    const t = this.get(id);
    if (!t) return Promise.resolve(false);
    const styles = this.styles();
    const theme = this.store.theme();
    const formats = convertPatches(t, (r, c) => cellLook(t, styles, r, c, theme));
    return this.store.applyChecked({ type: 'convertToRange', id, ...(formats.length ? { formats } : {}) });
  };

  setFilter = (id: number, col: number, filter: unknown): Promise<boolean> =>
    this.store.applyChecked({ type: 'setTableFilter', id, col, ...(filter ? { filter } : {}) });

  sortColumn = (id: number, col: number, ascending: boolean): Promise<boolean> => {
    const t = this.get(id);
    if (!t) return Promise.resolve(false);
    return this.store.applyChecked({
      type: 'sortRange',
      sheet: this.sheetOf(id) ?? this.sheet,
      r0: firstDataRow(t),
      c0: t.c0,
      r1: lastDataRow(t),
      c1: t.c1,
      keys: [{ col, ascending }],
      hasHeader: false,
      caseSensitive: false,
    });
  };

  /** Table rows or columns at the selection, inserted above / left or deleted. */
  editRowsCols = (op: 'insertTableRows' | 'insertTableCols' | 'deleteTableRows' | 'deleteTableCols'): Promise<boolean> => {
    const t = this.active();
    if (!t) return Promise.resolve(false);
    const sel = this.store.selectionRect();
    const span = op.endsWith('Rows') ? tableRowsAt(t, sel) : tableColsAt(t, sel);
    return this.store.applyChecked({ type: op, id: t.id, ...span });
  };
}

export function tables(store: CalcStore): TableController {
  return store.controllers.tables as TableController;
}
