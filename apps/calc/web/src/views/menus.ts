// Context menus as data: entries name commands by id.

import { i18n, t } from '../i18n';
import { commandEnabled, type Command } from './commands';
import type { MenuEntry } from './Menu';
import { comboLabel } from './shortcuts';

type MenuLayout = (string | null | { id: string; label: string; shortcut?: string })[];

export const SHEET_MENU: MenuLayout = [
  'newSheet', 'deleteSheet', 'renameSheet', 'duplicateSheet', 'moveCopySheet', null,
  'moveSheetLeft', 'moveSheetRight', null, 'tabColor', null, 'hideSheet', 'unhideSheet', null, 'protectSheet',
];

/** The table rows and columns of the cell menu; shown only inside a table. */
export const TABLE_MENU: MenuLayout = ['insertTableRows', 'insertTableCols', 'deleteTableRows', 'deleteTableCols', null];

export const CELL_MENU: MenuLayout = [
  'cut', 'copy', 'paste', 'pasteValues', null,
  'newComment', 'deleteComment', null, 'newNote', 'showHideNote', 'deleteNote', null, 'link', 'openLink', 'removeLink', null,
  'insertCells', 'deleteCells', 'insertRows', 'insertCols', 'deleteRows', 'deleteCols', null,
  ...TABLE_MENU,
  'clear', null, 'sortAsc', 'sortDesc', 'customSort', 'sortSelectedColor', 'sortSelectedFont', 'sortSelectedIcon', null,
  'filterBySelectedValue', 'filterBySelectedColor', 'filterBySelectedFont', 'filterBySelectedIcon', null, 'mergeCenter', null,
  'formatCells', 'rowHeight', 'colWidth', null, 'dataValidation',
];

/** The cell menu; the table block only inside a table. */
export function cellMenu(inTable: boolean): MenuLayout {
  if (inTable) return CELL_MENU;
  const at = CELL_MENU.indexOf(TABLE_MENU[0]);
  return [...CELL_MENU.slice(0, at), ...CELL_MENU.slice(at + TABLE_MENU.length)];
}

export const COLUMN_MENU: MenuLayout = ['cut', 'copy', 'paste', 'pasteValues', null, 'insertCols', 'deleteCols', 'clear', null, 'formatCells', 'colWidth', 'autofitCols', 'hideCols', 'unhideCols'];

export const ROW_MENU: MenuLayout = ['cut', 'copy', 'paste', 'pasteValues', null, 'insertRows', 'deleteRows', 'clear', null, 'formatCells', 'rowHeight', 'hideRows', 'unhideRows'];

/** Menu entries for a layout; commands without a run show disabled. */
export function menuEntries(layout: MenuLayout, commands: Map<string, Command>): MenuEntry[] {
  return layout.map((s): MenuEntry => {
    if (s === null) return { separator: true };
    const id = typeof s === 'string' ? s : s.id;
    const c = commands.get(id);
    const shortcut = c?.shortcut;
    return {
      id,
      label: t(c?.label ?? `cmd.${id}`),
      shortcut: shortcut ? comboLabel(shortcut, i18n.language) : undefined,
      disabled: !commandEnabled(c),
      run: c?.run,
    };
  });
}
