// What tables add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { tableCommands } from './commands';
import { CreateTableDialog, ResizeTableDialog, TableStyleDialog, TotalsMenu } from './dialogs';
import { registerController } from '../store/controllers';
import { TableController } from './controller';

registerCommands(tableCommands);
registerDialog('createTable', CreateTableDialog);
registerDialog('resizeTable', ResizeTableDialog);
registerDialog('totalsMenu', TotalsMenu);
registerDialog('tableStyle', TableStyleDialog);
registerController('tables', (store) => new TableController(store));
