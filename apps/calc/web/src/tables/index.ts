// What tables add to the window: their commands, dialogs, ribbon controls and the Table Design tab.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { tableCommands } from './commands';
import { CreateTableDialog, ResizeTableDialog, TableStyleDialog, TotalsMenu } from './dialogs';
import { registerController } from '../store/store';
import { TableController, tables } from './controller';
import { registerContextualTabs, registerRibbonControl } from '../views/ribbon/controls';
import { TableRibbonControl, useTableTabs } from './ribbon';
import { registerCellPress, registerGridPainting } from '../views/grid/contributions';
import { pressTableFilterButton, pressTotalsButton } from './grid';

registerCommands(tableCommands);
registerDialog('createTable', CreateTableDialog);
registerDialog('resizeTable', ResizeTableDialog);
registerDialog('totalsMenu', TotalsMenu);
registerDialog('tableStyle', TableStyleDialog);
registerController('tables', (store) => new TableController(store));
registerRibbonControl('tableControl', TableRibbonControl);
registerContextualTabs(['tableDesign'], useTableTabs);
registerCellPress(10, pressTotalsButton);
registerCellPress(30, pressTableFilterButton);
registerGridPainting(20, { frame: (store, sheet) => ({ filterButtons: tables(store).filterButtons(sheet), tableLook: tables(store).looks(sheet) }) });
