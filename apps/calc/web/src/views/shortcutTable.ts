// The spreadsheet window's shortcut table: combos, their condition and the
// command each runs. Entries whose command is not built have no run and are
// skipped by the matcher.

import { commandEnabled, type Command } from './commands';
import type { ShortcutEntry } from './shortcuts';

// 'grid': from the grid only; 'page': anywhere but in a text field, a menu or
// a dialog (undo and redo, which a pane's or a ribbon's command must not lose
// the way to); 'anywhere': text fields included.
type Row = [combo: string, command: string, where: 'grid' | 'page' | 'anywhere', group: string];

export const SHORTCUT_ROWS: Row[] = [
  ['Mod+Shift+`', 'numberGeneral', 'grid', 'sc.group.format'],
  ['Mod+Shift+1', 'numberNumber', 'grid', 'sc.group.format'],
  ['Mod+Shift+2', 'numberTime', 'grid', 'sc.group.format'],
  ['Mod+Shift+3', 'numberDate', 'grid', 'sc.group.format'],
  ['Mod+Shift+4', 'numberCurrency', 'grid', 'sc.group.format'],
  ['Mod+Shift+5', 'percentStyle', 'grid', 'sc.group.format'],
  ['Mod+Shift+6', 'numberScientific', 'grid', 'sc.group.format'],
  ['Mod+5', 'strike', 'grid', 'sc.group.format'],
  ['Mod+;', 'insertDate', 'grid', 'sc.group.edit'],
  ['Mod+Shift+:', 'insertTime', 'grid', 'sc.group.edit'],
  ['Mod+PageDown', 'nextSheet', 'grid', 'sc.group.sheets'],
  ['Mod+PageUp', 'prevSheet', 'grid', 'sc.group.sheets'],
  ['Mod+N', 'newWorkbook', 'anywhere', 'sc.group.file'],
  ['Mod+O', 'open', 'anywhere', 'sc.group.file'],
  ['Mod+W', 'closeWindow', 'anywhere', 'sc.group.file'],
  ['Mod+S', 'save', 'anywhere', 'sc.group.file'],
  ['F12', 'saveAs', 'anywhere', 'sc.group.file'],
  ['Mod+Shift+S', 'saveAs', 'anywhere', 'sc.group.file'],
  ['Mod+P', 'print', 'anywhere', 'sc.group.file'],
  ['Mod+/', 'shortcuts', 'anywhere', 'sc.group.help'],
  ['Mod+Z', 'undo', 'page', 'sc.group.edit'],
  ['Mod+Y', 'redo', 'page', 'sc.group.edit'],
  ['Mod+Shift+Z', 'redo', 'page', 'sc.group.edit'],
  ['Mod+B', 'bold', 'grid', 'sc.group.format'],
  ['Mod+I', 'italic', 'grid', 'sc.group.format'],
  ['Mod+U', 'underline', 'grid', 'sc.group.format'],
  ['Mod+1', 'formatCells', 'grid', 'sc.group.format'],
  ['Mod+F', 'find', 'grid', 'sc.group.edit'],
  ['Mod+H', 'replace', 'grid', 'sc.group.edit'],
  ['Mod+Shift+V', 'pasteValues', 'grid', 'sc.group.edit'],
  ['Mod+D', 'fillDown', 'grid', 'sc.group.edit'],
  ['Mod+R', 'fillRight', 'grid', 'sc.group.edit'],
  ['Mod+E', 'flashFill', 'grid', 'sc.group.edit'],
  ['F2', 'editCell', 'grid', 'sc.group.edit'],
  ['Delete', 'clear', 'grid', 'sc.group.edit'],
  ['Backspace', 'clearAndEdit', 'grid', 'sc.group.edit'],
  ['Shift+F2', 'newNote', 'grid', 'sc.group.review'],
  ['Mod+Shift+F2', 'newComment', 'grid', 'sc.group.review'],
  ['Mod+K', 'link', 'grid', 'sc.group.review'],
  ['Mod+Space', 'selectColumns', 'grid', 'sc.group.select'],
  ['Shift+Space', 'selectRows', 'grid', 'sc.group.select'],
  ['Mod+Shift+L', 'filter', 'grid', 'sc.group.data'],
  ['Shift+F11', 'newSheet', 'grid', 'sc.group.sheets'],
  ['Mod+Plus', 'insertMenuSmart', 'grid', 'sc.group.cells'],
  ['Mod+Minus', 'deleteMenuSmart', 'grid', 'sc.group.cells'],
  ['Mod+`', 'showFormulas', 'grid', 'sc.group.formulas'],
  ['Mod+G', 'goTo', 'grid', 'sc.group.edit'],
  ['F5', 'goTo', 'grid', 'sc.group.edit'],
  ['Shift+F3', 'insertFunction', 'anywhere', 'sc.group.formulas'],
  ['Mod+F3', 'nameManager', 'grid', 'sc.group.formulas'],
  ['Mod+Shift+F3', 'createNames', 'grid', 'sc.group.formulas'],
  ['F3', 'pasteNames', 'anywhere', 'sc.group.formulas'],
  ['F9', 'calcNow', 'grid', 'sc.group.formulas'],
  ['Shift+F9', 'calcSheet', 'grid', 'sc.group.formulas'],
  ['Alt+=', 'autoSum', 'grid', 'sc.group.formulas'],
  ['Mod+T', 'table', 'grid', 'sc.group.data'],
  ['Mod+L', 'table', 'grid', 'sc.group.data'],
  ['Mod+Alt+V', 'pasteSpecial', 'grid', 'sc.group.edit'],
  ['Alt+Shift+ArrowRight', 'groupOutline', 'grid', 'sc.group.data'],
  ['Alt+Shift+ArrowLeft', 'ungroupOutline', 'grid', 'sc.group.data'],
  ['Alt+F5', 'refreshPivot', 'grid', 'sc.group.data'],
  ['Mod+Alt+F5', 'refreshAllPivots', 'grid', 'sc.group.data'],
  ['Mod+F1', 'collapseRibbon', 'anywhere', 'sc.group.help'],
];

export const EXTRA_HELP: [string, string, string][] = [
  ['Mod+ArrowRight', 'sc.extra.edge', 'sc.group.select'],
  ['Mod+Shift+ArrowRight', 'sc.extra.extendEdge', 'sc.group.select'],
  ['Mod+A', 'sc.extra.selectAll', 'sc.group.select'],
  ['Alt+Enter', 'sc.extra.lineBreak', 'sc.group.edit'],
  ['Mod+C', 'sc.extra.copy', 'sc.group.edit'],
  ['Mod+X', 'sc.extra.cut', 'sc.group.edit'],
  ['Mod+V', 'sc.extra.paste', 'sc.group.edit'],
  ['Escape', 'sc.extra.cancelCopy', 'sc.group.edit'],
  ['Alt+ArrowDown', 'sc.extra.filterDropdown', 'sc.group.data'],
];

/** The table of a window's commands; `hold` is given the work of a command that does not finish at once. */
export function shortcutTable(commands: Map<string, Command>, t: (k: string) => string, hold?: (work: Promise<unknown>) => void): ShortcutEntry[] {
  return SHORTCUT_ROWS.map(([combo, id, where, group]) => {
    const c = commands.get(id);
    return {
      combo,
      label: t(c?.label ?? `cmd.${id}`),
      group: t(group),
      inField: where === 'anywhere',
      when: where === 'grid' ? 'grid' : undefined,
      run: c?.run
        ? () => {
            if (!commandEnabled(c)) {
              c.refused?.();
              return true;
            }
            const work = c.run!();
            if (work instanceof Promise) hold?.(work);
            return true;
          }
        : undefined,
    };
  });
}
