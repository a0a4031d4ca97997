// The table commands of the ribbon (Insert › Table and the Table Design tab),
// the cell menu and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { tables } from './controller';
import { lookOf, type TableLookOptions } from './logic';

export function tableCommands(store: CalcStore): Command[] {
  const ctl = () => tables(store);
  const active = () => ctl().active();
  const inTable = () => !!active();
  const look = (key: keyof TableLookOptions, id: string): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const t = active();
      return t && ctl().setLook(t.id, { [key]: !lookOf(t)[key] });
    },
    enabled: inTable,
    pressed: () => !!active() && lookOf(active()!)[key],
  });
  const option = (key: 'headerRow' | 'totalsRow' | 'filterButton', id: string, testId?: string): Command => ({
    id,
    testId,
    label: `cmd.${id}`,
    run: () => {
      const t = active();
      if (!t) return;
      const now = key === 'headerRow' ? t.headerRow : key === 'totalsRow' ? !!t.totalsRow : !!t.autoFilter;
      return ctl().setOption(t.id, key, !now);
    },
    enabled: inTable,
    pressed: () => {
      const t = active();
      if (!t) return false;
      return key === 'headerRow' ? t.headerRow : key === 'totalsRow' ? !!t.totalsRow : !!t.autoFilter;
    },
  });
  const rowsCols = (op: 'insertTableRows' | 'insertTableCols' | 'deleteTableRows' | 'deleteTableCols'): Command => ({
    id: op,
    label: `cmd.${op}`,
    run: () => ctl().editRowsCols(op),
    enabled: inTable,
  });
  return [
    { id: 'table', label: 'cmd.table', title: 'cmd.tableTip', shortcut: 'Mod+T', run: () => ctl().openCreate() },
    { id: 'resizeTable', label: 'cmd.resizeTable', run: () => active() && store.openDialog({ kind: 'resizeTable', id: active()!.id }), enabled: inTable },
    { id: 'convertToRange', label: 'cmd.convertToRange', run: () => active() && ctl().convertToRange(active()!.id), enabled: inTable },
    // these wait for duplicate removal on tables
    { id: 'tableRemoveDuplicates', label: 'cmd.removeDuplicates' },
    option('headerRow', 'tableHeaderRow'),
    option('totalsRow', 'tableTotalRow', 'table-total-row'),
    look('bandedRows', 'tableBandedRows'),
    look('bandedColumns', 'tableBandedColumns'),
    look('firstColumn', 'tableFirstColumn'),
    look('lastColumn', 'tableLastColumn'),
    option('filterButton', 'tableFilterButton'),
    rowsCols('insertTableRows'),
    rowsCols('insertTableCols'),
    rowsCols('deleteTableRows'),
    rowsCols('deleteTableCols'),
  ];
}
