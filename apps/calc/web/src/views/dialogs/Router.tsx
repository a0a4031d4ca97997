import type { FunctionComponent } from 'preact';
import type { DialogRecord } from '../../store/store';
import { useCalcStore, useStoreSlice } from '../useStore';
import { SizeDialog } from './SizeDialogs';
import { InsertFunctionDialog } from './InsertFunction';
import { FormatCellsDialog, MergeConfirmDialog } from './FormatCells';
import { PasteSpecialDialog } from './PasteSpecial';
import { SaveCsvDialog, TextImportDialog } from './TextImport';
import { CellsDialog, DeleteSheetDialog, MoveCopyDialog, RenameSheetDialog, TabColorDialog, UnhideDialog } from './SheetDialogs';

export type DialogView = FunctionComponent<{ d: DialogRecord; close: () => void }>;

/** Dialog kinds and their views: the window's own; each feature registers its own with registerDialog. */
export const DIALOGS: Record<string, DialogView> = {
  deleteSheet: DeleteSheetDialog,
  renameSheet: RenameSheetDialog,
  unhideSheet: UnhideDialog,
  tabColor: TabColorDialog,
  moveCopy: MoveCopyDialog,
  cells: CellsDialog,
  rowHeight: SizeDialog,
  colWidth: SizeDialog,
  insertFunction: InsertFunctionDialog,
  numberFormat: FormatCellsDialog,
  mergeConfirm: MergeConfirmDialog,
  pasteSpecial: PasteSpecialDialog,
  textImport: TextImportDialog,
  saveCsv: SaveCsvDialog,
};

export function registerDialog(kind: string, view: DialogView): void {
  DIALOGS[kind] = view;
}

/** Shows the store's one open dialog; closing refocuses the grid. */
export function DialogRouter() {
  const store = useCalcStore();
  const dialog = useStoreSlice((s) => s.dialog);
  if (!dialog) return null;
  const View = DIALOGS[dialog.kind];
  if (!View) return null;
  const close = () => {
    store.closeDialog();
    store.focusGrid();
  };
  return <View d={dialog} close={close} />;
}
