// The filter panel's operations over a table's own filter: the same members
// the panel uses on the sheet's AutoFilter, sent as the table's commands.

import type { CalcStore } from '../store/store';
import type { CellView, Rect } from '../protocol/types';
import { sortFilter, type LineColorsReply, type SortOn } from '../sortfilter/controller';
import type { AutoFilterInfo, Filter, FilterEntry } from '../sortfilter/logic';
import { tables } from './controller';
import { firstDataRow, lastDataRow } from './logic';
import { columnKinds } from '../store/region';

export interface FilterOps {
  autoFilter(): AutoFilterInfo | null;
  columnFilter(col: number): Filter | null;
  filterValues(col: number): Promise<FilterEntry[]>;
  lineColors(range: Rect, line: number, columns?: boolean): Promise<LineColorsReply>;
  setColumnFilter(col: number, filter: Filter | null): Promise<boolean>;
  sortFilterColumn(col: number, ascending: boolean): Promise<boolean>;
  sortFilterColumnBy(col: number, sortOn: SortOn): Promise<boolean>;
  filterColumnKinds(col: number): CellView['kind'][];
  /** Whether the column's data rows hold more numbers than texts, by the document's count of every row; undefined when it cannot say. */
  numberColumn(col: number): Promise<boolean | undefined>;
}

export class TableFilterOps implements FilterOps {
  constructor(
    private readonly store: CalcStore,
    readonly id: number,
  ) {}

  private table() {
    return tables(this.store).get(this.id);
  }

  autoFilter(): AutoFilterInfo | null {
    const t = this.table();
    return (t?.autoFilter as AutoFilterInfo | null | undefined) ?? null;
  }

  columnFilter(col: number): Filter | null {
    return this.autoFilter()?.columns?.find((c) => c.col === col)?.filter ?? null;
  }

  filterValues = async (col: number): Promise<FilterEntry[]> => {
    try {
      return (await this.store.api.tableFilterValues(this.id, col)) as FilterEntry[];
    } catch (e) {
      this.store.pushError(e);
      return [];
    }
  };

  lineColors = (range: Rect, line: number, columns = false): Promise<LineColorsReply> => sortFilter(this.store).lineColors(range, line, columns);

  setColumnFilter = (col: number, filter: Filter | null): Promise<boolean> => tables(this.store).setFilter(this.id, col, filter);

  sortFilterColumn = (col: number, ascending: boolean): Promise<boolean> => tables(this.store).sortColumn(this.id, col, ascending);

  sortFilterColumnBy = (col: number, sortOn: SortOn): Promise<boolean> => {
    const t = this.table();
    if (!t) return Promise.resolve(false);
    return this.store.applyChecked({
      type: 'sortRange',
      sheet: this.store.getState().activeSheet,
      r0: firstDataRow(t),
      c0: t.c0,
      r1: lastDataRow(t),
      c1: t.c1,
      keys: [{ col, ascending: true, sortOn }],
      hasHeader: false,
      caseSensitive: false,
    });
  };

  async numberColumn(col: number): Promise<boolean | undefined> {
    const t = this.table();
    if (!t) return undefined;
    const k = await columnKinds(this.store, this.store.getState().activeSheet, col, firstDataRow(t), lastDataRow(t));
    return k && k.numbers > k.texts;
  }

  filterColumnKinds(col: number): CellView['kind'][] {
    const t = this.table();
    if (!t) return [];
    const out: CellView['kind'][] = [];
    for (const [row, cells] of this.store.cache(this.store.getState().activeSheet).cells) {
      if (row < firstDataRow(t) || row > lastDataRow(t)) continue;
      const v = cells.get(col);
      if (v) out.push(v.kind);
    }
    return out;
  }
}

/** The operations a filter dialog record names: a table's ("table": id) or the sheet's AutoFilter. */
export function filterOps(store: CalcStore, record: { [key: string]: unknown }): FilterOps {
  return typeof record.table === 'number' ? new TableFilterOps(store, record.table) : sortFilter(store);
}
