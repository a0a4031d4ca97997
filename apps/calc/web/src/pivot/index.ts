// What PivotTables add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { pivotCommands } from './commands';

registerCommands(pivotCommands);
