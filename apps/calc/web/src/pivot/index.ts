// What PivotTables add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { pivotCommands } from './commands';
import { registerController } from '../store/controllers';
import { PivotController } from './controller';

registerCommands(pivotCommands);
registerController('pivots', (store) => new PivotController(store));
