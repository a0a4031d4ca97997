// The store's sorting and filtering operations: they choose the range, build
// the sort and filter commands and read the filter state from the workbook
// info. The document does every sort and filter itself.

import type { CalcStore } from '../store/store';
import type { CellView, Color, Rect } from '../protocol/types';
import {
  clamp,
  guessHeader,
  levelKeys,
  planSort,
  nearButton,
  recordsFound,
  regionIsEmpty,
  sortArrow,
  type AutoFilterInfo,
  type Filter,
  type FilterEntry,
  type SortLevel,
  type SortStateInfo,
} from './logic';
import { columnKinds, loadHead, sheetRegion, usedPart } from '../store/region';

export interface LineColorsReply {
  fills: (Color | null)[];
  fonts: (Color | null)[];
  icons: [string, number][];
}

export type SortOn = { type: 'cellColor' | 'fontColor'; color?: Color } | { type: 'icon'; set: string; icon: number };

const ops = new WeakMap<CalcStore, SortFilterOps>();

/** The store's one set of sort and filter operations. */
export function sortFilter(store: CalcStore): SortFilterOps {
  let o = ops.get(store);
  if (!o) ops.set(store, (o = new SortFilterOps(store)));
  return o;
}

export class SortFilterOps {
  /** Custom lists added while the window is open. */
  readonly addedLists: string[][] = [];
  /** The window box of a cell (installed by the grid), for placing the panel. */
  get cellBox(): ((row: number, col: number) => { x: number; y: number; w: number; h: number } | null) | null {
    return this.store.cellBox;
  }

  constructor(readonly store: CalcStore) {}

  private get sheet(): number {
    return this.store.getState().activeSheet;
  }

  private cell = (row: number, col: number): CellView | undefined => this.store.cellAt(row, col);

  private styleOf = (row: number, col: number): number => this.store.effectiveStyleId(this.sheet, row, col);

  autoFilter(): AutoFilterInfo | null {
    return (this.store.sheetInfo()?.autoFilter as AutoFilterInfo | undefined) ?? null;
  }

  sortState(): SortStateInfo | null {
    return (this.store.sheetInfo()?.sortState as SortStateInfo | undefined) ?? null;
  }

  /** The filter of one column of the sheet's AutoFilter. */
  columnFilter(col: number): Filter | null {
    return this.autoFilter()?.columns?.find((c) => c.col === col)?.filter ?? null;
  }

  inAutoFilter(row: number, col: number): boolean {
    const af = this.autoFilter();
    return !!af && row >= af.r0 && row <= af.r1 && col >= af.c0 && col <= af.c1;
  }

  /** The selection clipped to the sheet's used extent, never smaller than its first cell; undefined when the document refused. */
  usedSelection(): Promise<Rect | undefined> {
    return usedPart(this.store, this.sheet, this.store.selectionRect());
  }

  /** The document's current region around a cell, with the blocks of its first rows loaded. */
  async region(row: number, col: number): Promise<Rect | undefined> {
    const r = await sheetRegion(this.store, this.sheet, row, col);
    if (r) await loadHead(this.store, this.sheet, r);
    return r;
  }

  async headerGuess(range: Rect, keyCol: number): Promise<boolean> {
    await loadHead(this.store, this.sheet, range);
    return guessHeader(this.cell, this.styleOf, range, keyCol);
  }

  /** Whether a range cuts a spilled array or an array formula's result. */
  cutsArray(range: Rect): boolean {
    for (const v of this.store.cache(this.sheet).spills.values()) {
      const s = v.spill!;
      const overlap = s.r0 <= range.r1 && range.r0 <= s.r1 && s.c0 <= range.c1 && range.c0 <= s.c1;
      const inside = s.r0 >= range.r0 && s.r1 <= range.r1 && s.c0 >= range.c0 && s.c1 <= range.c1;
      if (overlap && !inside) return true;
    }
    return false;
  }

  private refuse(key: string): false {
    this.store.pushError(new Error(this.store.t(key)));
    return false;
  }

  // ---- sorting ----

  sortSelection = async (ascending: boolean): Promise<boolean> => {
    const used = await this.usedSelection();
    const a = this.store.activeAnchor();
    const region = used && (await this.region(a.row, a.col));
    if (!used || !region) return false;
    const plan = planSort(this.cell, used, a, this.autoFilter(), region);
    if (plan.kind === 'empty') return this.refuse('calc.sort.empty');
    if (plan.kind === 'byColumn') {
      if (this.cutsArray(plan.target)) return this.refuse('calc.arrayPart');
      return this.store.applyChecked({ type: 'sortSheetByColumn', sheet: this.sheet, row: a.row, col: a.col, ascending });
    }
    if (plan.kind === 'warning') {
      this.store.openDialog({ kind: 'sortExpand', sel: plan.selection, expandTo: plan.expandTo, next: { ascending } });
      return true;
    }
    return this.sortRangeBy(plan.range, ascending);
  };

  sortRangeBy = async (range: Rect, ascending: boolean): Promise<boolean> => {
    if (this.cutsArray(range)) return this.refuse('calc.arrayPart');
    const col = clamp(this.store.activeAnchor().col, range.c0, range.c1);
    return this.store.applyChecked({
      type: 'sortRange',
      sheet: this.sheet,
      ...range,
      keys: [{ col, ascending }],
      hasHeader: await this.headerGuess(range, col),
      caseSensitive: false,
    });
  };

  /** The Sort Warning's answer. */
  continueSort = async (record: { sel: Rect; expandTo: Rect; next: { ascending: boolean } | 'custom' }, expand: boolean): Promise<boolean> => {
    const range = expand ? record.expandTo : record.sel;
    if (record.next === 'custom') return this.openCustomSortOn(range);
    return this.sortRangeBy(range, record.next.ascending);
  };

  openCustomSort = async (): Promise<boolean> => {
    const used = await this.usedSelection();
    if (!used) return false;
    const a = this.store.activeAnchor();
    const single = used.r0 === used.r1 && used.c0 === used.c1;
    const af = this.autoFilter();
    if (single && af && this.inAutoFilter(a.row, a.col)) {
      const range = { r0: af.r0, c0: af.c0, r1: af.r1, c1: af.c1 };
      if (this.cutsArray(range)) return this.refuse('calc.arrayPart');
      this.store.openDialog({ kind: 'customSort', range, hasHeader: true });
      return true;
    }
    const region = await this.region(a.row, a.col);
    if (!region) return false;
    const plan = planSort(this.cell, used, a, null, region);
    if (plan.kind === 'empty') return this.refuse('calc.sort.empty');
    if (plan.kind === 'warning') {
      this.store.openDialog({ kind: 'sortExpand', sel: plan.selection, expandTo: plan.expandTo, next: 'custom' });
      return true;
    }
    return this.openCustomSortOn(plan.kind === 'byColumn' ? plan.target : plan.range);
  };

  openCustomSortOn = async (range: Rect): Promise<boolean> => {
    if (this.cutsArray(range)) return this.refuse('calc.arrayPart');
    const col = clamp(this.store.activeAnchor().col, range.c0, range.c1);
    this.store.openDialog({ kind: 'customSort', range, hasHeader: await this.headerGuess(range, col) });
    return true;
  };

  customSort = async (range: Rect, levels: SortLevel[], headers: boolean, caseSensitive: boolean, leftToRight: boolean): Promise<boolean> => {
    if (levels.length === 0) return false;
    if (this.cutsArray(range)) return this.refuse('calc.arrayPart');
    return this.store.applyChecked({
      type: 'sortRange',
      sheet: this.sheet,
      ...range,
      keys: levelKeys(levels),
      hasHeader: headers && !leftToRight,
      caseSensitive,
      columns: leftToRight,
    });
  };

  // ---- the AutoFilter ----

  toggleAutoFilter = async (): Promise<boolean> => {
    if (this.autoFilter()) return this.store.applyChecked({ type: 'setAutoFilter', sheet: this.sheet, range: null });
    const used = await this.usedSelection();
    if (!used) return false;
    if (used.r0 === used.r1 && used.c0 === used.c1) {
      const region = await this.region(used.r0, used.c0);
      if (!region) return false;
      if (regionIsEmpty(this.cell, region)) return this.refuse('calc.sort.empty');
    }
    return this.store.applyChecked({ type: 'setAutoFilter', sheet: this.sheet, range: used });
  };

  setColumnFilter = (col: number, filter: Filter | null): Promise<boolean> =>
    this.store.applyChecked({ type: 'setFilterColumn', sheet: this.sheet, col, filter });

  anyFiltered(): boolean {
    return (this.autoFilter()?.columns?.length ?? 0) > 0;
  }

  clearFilters = async (): Promise<boolean> => (this.anyFiltered() ? this.store.applyChecked({ type: 'clearFilters', sheet: this.sheet }) : false);

  reapplyFilter = async (): Promise<boolean> => (this.autoFilter() ? this.store.applyChecked({ type: 'reapplyFilter', sheet: this.sheet }) : false);

  sortFilterColumn = (col: number, ascending: boolean): Promise<boolean> => {
    const af = this.autoFilter();
    if (!af) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'sortSheetByColumn', sheet: this.sheet, row: af.r0, col, ascending });
  };

  sortFilterColumnBy = (col: number, sortOn: SortOn): Promise<boolean> => {
    const af = this.autoFilter();
    if (!af) return Promise.resolve(false);
    return this.store.applyChecked({
      type: 'sortRange',
      sheet: this.sheet,
      r0: af.r0,
      c0: af.c0,
      r1: af.r1,
      c1: af.c1,
      keys: [{ col, ascending: true, sortOn }],
      hasHeader: true,
      caseSensitive: false,
    });
  };

  /** The value list of one column; empty (with a toast) when the request fails. */
  filterValues = async (col: number): Promise<FilterEntry[]> => {
    try {
      return (await this.store.api.filterValues(this.sheet, col)) as FilterEntry[];
    } catch (e) {
      this.store.pushError(e);
      return [];
    }
  };

  lineColors = async (range: Rect, line: number, columns = false): Promise<LineColorsReply> => {
    try {
      return (await this.store.api.lineColors(this.sheet, range, line, columns)) as LineColorsReply;
    } catch (e) {
      this.store.pushError(e);
      return { fills: [], fonts: [], icons: [] };
    }
  };

  /** The kinds of the cached cells of a column below the AutoFilter's header. */
  filterColumnKinds(col: number): CellView['kind'][] {
    const af = this.autoFilter();
    if (!af) return [];
    const out: CellView['kind'][] = [];
    const cache = this.store.cache(this.sheet);
    for (const [row, cells] of cache.cells) {
      if (row <= af.r0 || row > af.r1) continue;
      const v = cells.get(col);
      if (v) out.push(v.kind);
    }
    return out;
  }

  async numberColumn(col: number): Promise<boolean | undefined> {
    const af = this.autoFilter();
    if (!af) return undefined;
    const k = await columnKinds(this.store, this.sheet, col, af.r0 + 1, af.r1);
    return k && k.numbers > k.texts;
  }

  /** Counted by the document over the whole range: the page holds only the rows it shows. */
  recordsFound(): { shown: number; total: number } | null {
    return recordsFound(this.autoFilter(), this.store.sheetInfo()?.filteredRows ?? 0);
  }

  openFilterMenu = (col: number, at: { x: number; y: number }): void => {
    this.store.openDialog({ kind: 'filterMenu', col, at });
  };

  /** The filter buttons of the sheet's AutoFilter, one per column of its header row. */
  filterButtons(): { row: number; col: number; filtered: boolean; arrow: 'asc' | 'desc' | null }[] {
    const af = this.autoFilter();
    if (!af) return [];
    const state = this.sortState();
    const filtered = new Set((af.columns ?? []).map((c) => c.col));
    const out = [];
    for (let c = af.c0; c <= af.c1; c++) out.push({ row: af.r0, col: c, filtered: filtered.has(c), arrow: sortArrow(af, state, c) });
    return out;
  }

  /** The column whose button a point (in sheet pixels of the header cell) is
   * near: the column under the pointer and its two neighbours are tried. */
  buttonAt(row: number, col: number, boxOf: (col: number) => { x: number; y: number; size: number } | null, px: number, py: number): number | null {
    const af = this.autoFilter();
    if (!af || row !== af.r0) return null;
    for (const c of [col, col - 1, col + 1]) {
      if (c < af.c0 || c > af.c1) continue;
      const box = boxOf(c);
      if (box && nearButton(box, px, py)) return c;
    }
    return null;
  }

  // ---- by the selected cell ----

  /** The fill a cell shows: a solid fill, or a pattern's background, else its foreground. */
  cellFill(row: number, col: number): Color | null {
    const f = this.store.style(this.styleOf(row, col)).fill;
    if (!f || f.kind === 'none') return null;
    if (f.kind === 'solid') return f.color;
    return f.color.bg ?? f.color.fg ?? null;
  }

  cellFont(row: number, col: number): Color | null {
    const c = this.store.style(this.styleOf(row, col)).font?.color;
    return c && c.kind !== 'auto' ? c : null;
  }

  cellIcon(row: number, col: number): { set: string; icon: number } | null {
    const cf = this.store.cache(this.sheet).cf.get(row * 16384 + col) as { icon?: number; iconSet?: string } | undefined;
    return cf?.iconSet && cf.icon !== undefined ? { set: cf.iconSet, icon: cf.icon } : null;
  }

  filterBySelected = async (by: 'value' | 'color' | 'font' | 'icon'): Promise<boolean> => {
    const a = this.store.activeAnchor();
    let filter: Filter | null = null;
    if (by === 'value') filter = { kind: 'values', values: [this.cell(a.row, a.col)?.display ?? ''] };
    else if (by === 'color') filter = { kind: 'color', color: this.cellFill(a.row, a.col) ?? undefined };
    else if (by === 'font') {
      const c = this.cellFont(a.row, a.col);
      filter = c ? { kind: 'color', color: c, font: true } : { kind: 'color', font: true };
    } else {
      const icon = this.cellIcon(a.row, a.col);
      if (!icon) return false;
      filter = { kind: 'icon', ...icon };
    }
    const af = this.autoFilter();
    if (af && a.row > af.r0 && a.row <= af.r1 && a.col >= af.c0 && a.col <= af.c1) return this.setColumnFilter(a.col, filter);
    const region = await this.region(a.row, a.col);
    if (!region) return false;
    if (regionIsEmpty(this.cell, region)) return this.refuse('calc.sort.empty');
    if (a.row === region.r0) return false;
    return this.store.applyChecked({
      type: 'compound',
      commands: [
        { type: 'setAutoFilter', sheet: this.sheet, range: region },
        { type: 'setFilterColumn', sheet: this.sheet, col: a.col, filter },
      ],
    });
  };

  sortBySelected = async (by: 'color' | 'font' | 'icon'): Promise<boolean> => {
    const a = this.store.activeAnchor();
    let sortOn: SortOn;
    if (by === 'icon') {
      const icon = this.cellIcon(a.row, a.col);
      if (!icon) return false;
      sortOn = { type: 'icon', ...icon };
    } else {
      const c = by === 'color' ? this.cellFill(a.row, a.col) : this.cellFont(a.row, a.col);
      const type = by === 'color' ? 'cellColor' : 'fontColor';
      sortOn = c ? { type, color: c } : { type };
    }
    const af = this.autoFilter();
    let range: Rect;
    let hasHeader: boolean;
    if (af && this.inAutoFilter(a.row, a.col)) {
      range = { r0: af.r0, c0: af.c0, r1: af.r1, c1: af.c1 };
      hasHeader = true;
    } else {
      const region = await this.region(a.row, a.col);
      if (!region) return false;
      if (regionIsEmpty(this.cell, region)) return this.refuse('calc.sort.empty');
      range = region;
      hasHeader = await this.headerGuess(range, a.col);
    }
    if (this.cutsArray(range)) return this.refuse('calc.arrayPart');
    return this.store.applyChecked({ type: 'sortRange', sheet: this.sheet, ...range, keys: [{ col: a.col, ascending: true, sortOn }], hasHeader, caseSensitive: false });
  };
}
