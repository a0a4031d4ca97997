// The data-tool commands of the ribbon, the menus and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { groupSelection } from './controller';

export function dataToolCommands(store: CalcStore): Command[] {
  return [
    { id: 'flashFill', label: 'cmd.flashFill', shortcut: 'Mod+E', run: () => store.controllers.flash.run() },
    { id: 'groupOutline', label: 'cmd.groupOutline', shortcut: 'Alt+Shift+ArrowRight', run: () => groupSelection(store, false) },
    { id: 'ungroupOutline', label: 'cmd.ungroupOutline', shortcut: 'Alt+Shift+ArrowLeft', run: () => groupSelection(store, true) },
  ];
}
