// The sort and filter commands of the ribbon, the menus and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { sortFilter } from './controller';

export function sortFilterCommands(store: CalcStore): Command[] {
  const ops = () => sortFilter(store);
  const active = () => store.activeAnchor();
  const hasFill = () => ops().cellFill(active().row, active().col) !== null;
  const hasFont = () => ops().cellFont(active().row, active().col) !== null;
  const hasIcon = () => ops().cellIcon(active().row, active().col) !== null;
  return [
    { id: 'sortAsc', label: 'cmd.sortAsc', run: () => ops().sortSelection(true) },
    { id: 'sortDesc', label: 'cmd.sortDesc', run: () => ops().sortSelection(false) },
    { id: 'customSort', label: 'cmd.customSort', run: () => ops().openCustomSort() },
    { id: 'sortFilter', label: 'cmd.sortFilter', run: () => ops().openCustomSort() },
    { id: 'filter', label: 'cmd.filter', shortcut: 'Mod+Shift+L', run: () => ops().toggleAutoFilter(), pressed: () => !!ops().autoFilter() },
    { id: 'clearFilter', label: 'cmd.clearFilter', run: () => ops().clearFilters(), enabled: () => ops().anyFiltered() },
    { id: 'reapplyFilter', label: 'cmd.reapplyFilter', run: () => ops().reapplyFilter(), enabled: () => !!ops().autoFilter() },
    { id: 'filterBySelectedValue', label: 'calc.filter.bySelectedValue', run: () => ops().filterBySelected('value') },
    { id: 'filterBySelectedColor', label: 'calc.filter.bySelectedColor', run: () => ops().filterBySelected('color'), enabled: hasFill },
    { id: 'filterBySelectedFont', label: 'calc.filter.bySelectedFont', run: () => ops().filterBySelected('font'), enabled: hasFont },
    { id: 'filterBySelectedIcon', label: 'calc.filter.bySelectedIcon', run: () => ops().filterBySelected('icon'), enabled: hasIcon },
    { id: 'sortSelectedColor', label: 'calc.sort.selectedColorTop', run: () => ops().sortBySelected('color'), enabled: hasFill },
    { id: 'sortSelectedFont', label: 'calc.sort.selectedFontTop', run: () => ops().sortBySelected('font'), enabled: hasFont },
    { id: 'sortSelectedIcon', label: 'calc.sort.selectedIconTop', run: () => ops().sortBySelected('icon'), enabled: hasIcon },
  ];
}
