// The protection commands: the sheet, the workbook and the active cell's lock.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { activeCellLocked, sheetProtected, toggleLockCell, toggleSheetProtection, toggleWorkbookProtection, workbookProtected } from './protection';

export function protectionCommands(store: CalcStore): Command[] {
  return [
    {
      id: 'protectSheet',
      get label() {
        return sheetProtected(store) ? 'cmd.unprotectSheet' : 'cmd.protectSheet';
      },
      run: () => toggleSheetProtection(store),
    },
    { id: 'protectWorkbook', label: 'cmd.protectWorkbook', run: () => toggleWorkbookProtection(store), pressed: () => workbookProtected(store) },
    { id: 'lockCell', label: 'cmd.lockCell', run: () => toggleLockCell(store), pressed: () => activeCellLocked(store) },
  ];
}
