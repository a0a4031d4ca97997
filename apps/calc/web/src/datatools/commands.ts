// The data-tool commands of the ribbon, the menus and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { currentRegion, guessHeader } from '../sortfilter/logic';
import { groupSelection } from './controller';
import './dialogs';

/** The selection, or the current region when one cell is selected. */
function listRange(store: CalcStore) {
  const r = store.selectionRect();
  if (r.r0 !== r.r1 || r.c0 !== r.c1) return r;
  return currentRegion((row, col) => store.cellAt(row, col), store.usedExtent(), r.r0, r.c0);
}

export function dataToolCommands(store: CalcStore): Command[] {
  const sheet = () => store.getState().activeSheet;
  return [
    { id: 'flashFill', label: 'cmd.flashFill', shortcut: 'Mod+E', run: () => store.controllers.flash.run() },
    { id: 'groupOutline', label: 'cmd.groupOutline', shortcut: 'Alt+Shift+ArrowRight', run: () => groupSelection(store, false) },
    { id: 'ungroupOutline', label: 'cmd.ungroupOutline', shortcut: 'Alt+Shift+ArrowLeft', run: () => groupSelection(store, true) },
    {
      id: 'removeDuplicates',
      label: 'cmd.removeDuplicates',
      run: () => {
        const range = listRange(store);
        const hasHeader = guessHeader((row, col) => store.cellAt(row, col), (row, col) => store.effectiveStyleId(sheet(), row, col), range, range.c0);
        store.openDialog({ kind: 'removeDuplicates', range, hasHeader });
      },
    },
    { id: 'subtotal', label: 'cmd.subtotal', run: () => store.openDialog({ kind: 'subtotal', range: listRange(store) }) },
    { id: 'consolidate', label: 'calc.consolidate.title', run: () => store.openDialog({ kind: 'consolidate' }) },
    { id: 'goalSeek', label: 'cmd.goalSeek', run: () => store.openDialog({ kind: 'goalSeek' }) },
  ];
}
