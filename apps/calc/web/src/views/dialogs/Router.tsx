import type { FunctionComponent } from 'preact';
import type { DialogRecord } from '../../store/store';
import { useCalcStore, useStoreSlice } from '../useStore';
import { SizeDialog } from './SizeDialogs';
import { InsertFunctionDialog } from './InsertFunction';
import { FormatCellsDialog, MergeConfirmDialog } from './FormatCells';
import { PasteSpecialDialog } from './PasteSpecial';
import { ProtectSheetDialog, ProtectWorkbookDialog, UnprotectDialog } from '../../protection/ProtectionDialogs';
import { SaveCsvDialog, TextImportDialog } from './TextImport';
import { LinkDialog, UserNameDialog } from '../../annotations/dialogs';
import { CellsDialog, DeleteSheetDialog, MoveCopyDialog, RenameSheetDialog, TabColorDialog, UnhideDialog } from './SheetDialogs';
import { CustomFilterDialog, FilterPanel, SortDialog, SortWarningDialog, Top10Dialog } from '../../sortfilter/dialogs';
import {
  ApplyNamesDialog,
  CalcOptionsDialog,
  CreateNamesDialog,
  ErrorCheckingDialog,
  EvaluateDialog,
  FindDialog,
  GoToDialog,
  GoToSpecialDialog,
  NameEditDialog,
  NameManagerDialog,
  PasteNameDialog,
} from '../../names/dialogs';
import { CreateTableDialog, ResizeTableDialog, TableStyleDialog, TotalsMenu } from '../../tables/dialogs';

type DialogView = FunctionComponent<{ d: DialogRecord; close: () => void }>;

/** Dialog kinds and their views; features register theirs here as they are built. */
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
  sortExpand: SortWarningDialog,
  customSort: SortDialog,
  filterMenu: FilterPanel,
  customFilter: CustomFilterDialog,
  top10: Top10Dialog,
  protectSheet: ProtectSheetDialog,
  protectWorkbook: ProtectWorkbookDialog,
  unprotect: UnprotectDialog,
  textImport: TextImportDialog,
  saveCsv: SaveCsvDialog,
  nameManager: NameManagerDialog,
  nameEdit: NameEditDialog,
  createNames: CreateNamesDialog,
  applyNames: ApplyNamesDialog,
  pasteNames: PasteNameDialog,
  evaluateFormula: EvaluateDialog,
  errorChecking: ErrorCheckingDialog,
  calcOptions: CalcOptionsDialog,
  find: FindDialog,
  goTo: GoToDialog,
  goToSpecial: GoToSpecialDialog,
  link: LinkDialog,
  userName: UserNameDialog,
  createTable: CreateTableDialog,
  resizeTable: ResizeTableDialog,
  totalsMenu: TotalsMenu,
  tableStyle: TableStyleDialog,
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
