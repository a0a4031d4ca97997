// The window's commands by id. The ribbon, the menus and the shortcuts name
// commands by these ids; a command without `run` belongs to a feature that is
// not built yet and shows disabled. The window's own commands stand here; each
// feature adds its own through registerCommands, in the order the features are
// registered, a later command replacing an earlier one of the same id.

import type { CalcStore } from '../store/store';
import { visibleSheets } from '../store/sheets';
import { timeText, todayText } from '../store/edit';
import { formatCommands } from './formatCommands';

export interface Command {
  id: string;
  /** catalog key of the label */
  label: string;
  /** values the label's text takes ("Transparency {n} %") */
  labelParams?: Record<string, unknown>;
  shortcut?: string;
  run?: () => unknown;
  enabled?: () => boolean;
  /** catalog key of a tooltip other than the label */
  title?: string;
  pressed?: () => boolean;
  /** what the command's shortcut says while the command is disabled (why it is refused) */
  refused?: () => void;
  /** the ribbon button's test id, where a test names it */
  testId?: string;
}

export interface FrameUi {
  openBackstage(page?: string): void;
  closeBackstage(): void;
  openHelp(): void;
  toggleFormulaBar(): void;
  formulaBarShown(): boolean;
  toggleRibbonCollapsed(): void;
  newWindow(): void;
  closeWindow(): void;
  openFile(): void;
  startRename(sheet: number): void;
  /** The AI assistant's pane and settings, where the window has an assistant. */
  ai?: { toggle(): void; open(): boolean; settings(): void };
}

/** What a feature adds to the window's commands. */
export type CommandSource = (store: CalcStore, ui: FrameUi) => Command[];

const sources: CommandSource[] = [];

/** Adds a feature's commands to every window's command map made after. */
export function registerCommands(source: CommandSource): void {
  sources.push(source);
}

/** Ids of commands whose features are still to come; they show disabled. */
const LATER: [string, string?][] = [
  ['cut', 'Mod+X'], ['copy', 'Mod+C'], ['paste', 'Mod+V'], ['pasteValues', 'Mod+Shift+V'], ['pasteSpecial', 'Mod+Alt+V'], ['formatPainter'],
  ['fontFamily'], ['fontSize'], ['bold', 'Mod+B'], ['italic', 'Mod+I'], ['underline', 'Mod+U'], ['strike', 'Mod+5'], ['borders'], ['fillColor'], ['fontColor'],
  ['alignLeft'], ['alignCenter'], ['alignRight'], ['alignTop'], ['alignMiddle'], ['alignBottom'], ['wrapText'], ['mergeCenter'],
  ['numberFormat', 'Mod+1'], ['percentStyle', 'Mod+Shift+5'], ['commaStyle'], ['increaseDecimal'], ['decreaseDecimal'],
  ['conditionalFormatting'], ['formatCells', 'Mod+1'], ['lockCell'], ['find', 'Mod+F'], ['replace', 'Mod+H'], ['goTo', 'Mod+G'], ['goToSpecial'], ['sortFilter'],
  ['pivotTable'], ['table', 'Mod+T'], ['link', 'Mod+K'],
  ['margins'], ['orientation'], ['paperSize'], ['printArea'], ['printTitles'],
  ['insertFunction', 'Shift+F3'], ['autoSum', 'Alt+='], ['nameManager', 'Mod+F3'], ['defineName'], ['createNames', 'Mod+Shift+F3'], ['pasteNames', 'F3'],
  ['tracePrecedents'], ['traceDependents'], ['removeArrows'], ['showFormulas', 'Mod+`'], ['errorChecking'], ['evaluateFormula'], ['watchWindow'],
  ['calcOptions'], ['calcNow', 'F9'], ['calcSheet', 'Shift+F9'],
  ['fromText'], ['sortAsc'], ['sortDesc'], ['customSort'], ['filter', 'Mod+Shift+L'], ['clearFilter'], ['reapplyFilter'],
  ['textToColumns'], ['removeDuplicates'], ['dataValidation'], ['goalSeek'], ['groupOutline'], ['ungroupOutline'], ['subtotal'],
  ['newComment', 'Mod+Shift+F2'], ['showComments'], ['newNote', 'Shift+F2'], ['showNotes'], ['protectSheet'], ['protectWorkbook'],
  ['freezePanes'], ['split'], ['print', 'Mod+P'], ['exportPdf'], ['options'], ['moveCopySheet'], ['tabColor'], ['autofitCols'],
];

export function makeCommands(store: CalcStore, ui: FrameUi): Map<string, Command> {
  const st = () => store.getState();
  const sheets = () => st().info?.sheets ?? [];
  const active = () => st().activeSheet;
  // the sheet commands while the workbook's structure is protected: disabled, and their shortcuts say why
  const open = () => !store.sheets.structureLocked;
  const said = () => void store.sheets.refuseLocked();
  /** Mod+Plus and Mod+Minus: whole rows or columns directly, else the cells dialog. */
  const smart = (op: 'insert' | 'delete') => {
    const r = store.selectionRect();
    if (r.c0 === 0 && r.c1 === 16383 && !(r.r0 === 0 && r.r1 === 1048575)) return store.structure(op, 'rows');
    if (r.r0 === 0 && r.r1 === 1048575 && !(r.c0 === 0 && r.c1 === 16383)) return store.structure(op, 'cols');
    store.openDialog({ kind: 'cells', mode: op });
  };
  const list: Command[] = [
    { id: 'undo', label: 'cmd.undo', shortcut: 'Mod+Z', run: () => store.undo(), enabled: () => st().canUndo },
    { id: 'redo', label: 'cmd.redo', shortcut: 'Mod+Y', run: () => store.redo(), enabled: () => st().canRedo },
    { id: 'clear', label: 'cmd.clear', shortcut: 'Delete', run: () => store.clearSelection() },
    { id: 'insertRows', label: 'cmd.insertRows', run: () => store.structure('insert', 'rows') },
    { id: 'insertCols', label: 'cmd.insertCols', run: () => store.structure('insert', 'cols') },
    { id: 'deleteRows', label: 'cmd.deleteRows', run: () => store.structure('delete', 'rows') },
    { id: 'deleteCols', label: 'cmd.deleteCols', run: () => store.structure('delete', 'cols') },
    { id: 'insertCells', label: 'cmd.insertCells', run: () => store.openDialog({ kind: 'cells', mode: 'insert' }) },
    { id: 'deleteCells', label: 'cmd.deleteCells', run: () => store.openDialog({ kind: 'cells', mode: 'delete' }) },
    { id: 'newSheet', label: 'cmd.newSheet', shortcut: 'Shift+F11', run: () => store.sheets.insertSheet(), enabled: open, refused: said },
    { id: 'addSheet', label: 'cmd.addSheet', run: () => store.sheets.addSheet(), enabled: open, refused: said },
    { id: 'deleteSheet', label: 'cmd.deleteSheet', run: () => store.sheets.deleteSheet(active()), enabled: () => open() && visibleSheets(sheets()).length > 1 },
    { id: 'renameSheet', label: 'cmd.renameSheet', run: () => ui.startRename(active()), enabled: open },
    { id: 'duplicateSheet', label: 'cmd.duplicateSheet', run: () => store.sheets.duplicateSheet(active()), enabled: open },
    { id: 'moveCopySheet', label: 'cmd.moveCopySheet', run: () => store.openDialog({ kind: 'moveCopy', sheet: active() }), enabled: open },
    {
      id: 'moveSheetLeft',
      label: 'cmd.moveSheetLeft',
      run: () => store.sheets.moveSheetBy(active(), -1),
      enabled: () => open() && visibleSheets(sheets())[0]?.id !== active(),
    },
    {
      id: 'moveSheetRight',
      label: 'cmd.moveSheetRight',
      run: () => store.sheets.moveSheetBy(active(), 1),
      enabled: () => open() && visibleSheets(sheets()).at(-1)?.id !== active(),
    },
    { id: 'tabColor', label: 'cmd.tabColor', run: () => store.openDialog({ kind: 'tabColor', sheet: active() }), enabled: open },
    { id: 'hideSheet', label: 'cmd.hideSheet', run: () => store.sheets.hideSheet(active()), enabled: () => open() && visibleSheets(sheets()).length > 1 },
    { id: 'unhideSheet', label: 'cmd.unhideSheet', run: () => store.openDialog({ kind: 'unhideSheet' }), enabled: () => open() && sheets().some((s) => s.hidden && !s.veryHidden) },
    { id: 'nextSheet', label: 'cmd.nextSheet', shortcut: 'Mod+PageDown', run: () => store.sheets.step(1) },
    { id: 'prevSheet', label: 'cmd.prevSheet', shortcut: 'Mod+PageUp', run: () => store.sheets.step(-1) },
    { id: 'newWorkbook', label: 'cmd.newWorkbook', shortcut: 'Mod+N', run: () => ui.newWindow() },
    { id: 'open', label: 'cmd.open', shortcut: 'Mod+O', run: () => ui.openFile() },
    { id: 'closeWindow', label: 'cmd.closeWindow', shortcut: 'Mod+W', run: () => ui.closeWindow() },
    { id: 'save', label: 'cmd.save', shortcut: 'Mod+S', run: () => store.saveFile() },
    { id: 'saveAs', label: 'cmd.saveAs', shortcut: 'F12', run: () => store.saveFile(undefined, true) },
    { id: 'shortcuts', label: 'cmd.shortcuts', shortcut: 'Mod+/', run: () => ui.openHelp() },
    { id: 'gridlines', label: 'cmd.gridlines', run: () => store.setSheetView({ showGridlines: !store.sheetView().showGridlines }), pressed: () => store.sheetView().showGridlines },
    { id: 'headings', label: 'cmd.headings', run: () => store.setSheetView({ showHeadings: !store.sheetView().showHeadings }), pressed: () => store.sheetView().showHeadings },
    { id: 'formulaBar', label: 'cmd.formulaBar', run: () => ui.toggleFormulaBar(), pressed: () => ui.formulaBarShown() },
    { id: 'zoomTo100', label: 'cmd.zoomTo100', run: () => store.setSheetView({ zoom: 100 }) },
    { id: 'rowHeight', label: 'cmd.rowHeight', run: () => store.openDialog({ kind: 'rowHeight' }) },
    { id: 'colWidth', label: 'cmd.colWidth', run: () => store.openDialog({ kind: 'colWidth' }) },
    { id: 'hideRows', label: 'cmd.hide', run: () => store.setHidden('rows', true) },
    { id: 'unhideRows', label: 'cmd.unhide', run: () => store.setHidden('rows', false) },
    { id: 'hideCols', label: 'cmd.hide', run: () => store.setHidden('cols', true) },
    { id: 'unhideCols', label: 'cmd.unhide', run: () => store.setHidden('cols', false) },
    {
      id: 'autofitCols',
      label: 'cmd.autofitCols',
      run: () => {
        const r = store.selectionRect();
        const cols: number[] = [];
        for (let c = r.c0; c <= Math.min(r.c1, r.c0 + 999); c++) cols.push(c);
        return store.autofitCols(cols);
      },
    },
    { id: 'fromText', label: 'cmd.fromText', run: () => store.openTextFile() },
    { id: 'saveCsv', label: 'cmd.saveCsv', run: () => store.openDialog({ kind: 'saveCsv' }) },
    { id: 'insertFunction', label: 'cmd.insertFunction', shortcut: 'Shift+F3', run: () => store.openDialog({ kind: 'insertFunction' }) },
    { id: 'autoSum', label: 'cmd.autoSum', shortcut: 'Alt+=', run: () => store.editing.autoSum('SUM') },
    { id: 'editCell', label: 'cmd.editCell', shortcut: 'F2', run: () => store.editing.beginEdit(null, 'cell') },
    { id: 'clearAndEdit', label: 'cmd.clearAndEdit', shortcut: 'Backspace', run: () => store.editing.beginEdit('', 'cell') },
    { id: 'insertDate', label: 'cmd.insertDate', shortcut: 'Mod+;', run: () => store.editing.beginEdit(todayText(), 'cell') },
    { id: 'insertTime', label: 'cmd.insertTime', shortcut: 'Mod+Shift+:', run: () => store.editing.beginEdit(timeText(), 'cell') },
    { id: 'freezeSelection', label: 'cmd.freezeSelection', run: () => store.freezePanes('selection') },
    { id: 'freezeTopRow', label: 'cmd.freezeTopRow', run: () => store.freezePanes('topRow') },
    { id: 'freezeFirstCol', label: 'cmd.freezeFirstCol', run: () => store.freezePanes('firstCol') },
    { id: 'unfreeze', label: 'cmd.unfreeze', run: () => store.freezePanes('none'), enabled: () => store.sheetView().frozenRows > 0 || store.sheetView().frozenCols > 0 },
    { id: 'split', label: 'cmd.split', run: () => store.toggleSplit(), pressed: () => (store.sheetView().splitX ?? 0) > 0 || (store.sheetView().splitY ?? 0) > 0 },
    {
      id: 'selectColumns',
      label: 'cmd.selectColumns',
      shortcut: 'Mod+Space',
      run: () => {
        const { anchor: a, focus: f } = st().selection;
        store.select({ anchor: { row: 0, col: a.col }, focus: { row: 1048575, col: f.col } });
      },
    },
    {
      id: 'selectRows',
      label: 'cmd.selectRows',
      shortcut: 'Shift+Space',
      run: () => {
        const { anchor: a, focus: f } = st().selection;
        store.select({ anchor: { row: a.row, col: 0 }, focus: { row: f.row, col: 16383 } });
      },
    },
    { id: 'insertMenuSmart', label: 'cmd.insertMenuSmart', shortcut: 'Mod+Plus', run: () => smart('insert') },
    { id: 'deleteMenuSmart', label: 'cmd.deleteMenuSmart', shortcut: 'Mod+Minus', run: () => smart('delete') },
    { id: 'showFormulas', label: 'cmd.showFormulas', shortcut: 'Mod+`', run: () => store.bump({ showFormulas: !st().showFormulas }), pressed: () => st().showFormulas },
    { id: 'collapseRibbon', label: 'ribbon.collapse', shortcut: 'Mod+F1', run: () => ui.toggleRibbonCollapsed() },
    ...formatCommands(store),
  ];
  const map = new Map(list.map((c) => [c.id, c]));
  for (const source of sources) for (const c of source(store, ui)) map.set(c.id, c);
  for (const [id, shortcut] of LATER) if (!map.has(id)) map.set(id, { id, label: `cmd.${id}`, shortcut });
  return map;
}

/** The place and opener of a pop-up (a gallery, a picker) that a ribbon button opens as a dialog: just
 * below the button. A button whose pop-up is open drops its tooltip, as a menu button does, so that
 * the tooltip never stands over the pop-up's first row. */
export function popupBelow(id: string): { at: { x: number; y: number }; opener: string } {
  const r = document.querySelector(`[data-cmd="${id}"]`)?.getBoundingClientRect();
  return { at: r ? { x: r.left, y: r.bottom + 2 } : { x: 120, y: 120 }, opener: id };
}

export function commandEnabled(c: Command | undefined): boolean {
  return !!c?.run && (c.enabled ? c.enabled() : true);
}

/**
 * Holds the keys typed while a command's work is under way (its promise),
 * until the work is done or the dialog it opens is open: Ctrl+Z pressed at
 * once after Delete rows undoes the deletion, not what came before it.
 */
export function holdKeys(store: CalcStore, work: unknown): void {
  if (!(work instanceof Promise)) return;
  const before = store.getState().dialog;
  void store.keys.hold(work, () => store.getState().dialog !== before && !!store.getState().dialog);
}
