// What the data tools add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { dataToolCommands } from './commands';
import './dialogs';
import { registerController } from '../store/store';
import { FlashFillController } from './controller';

registerCommands(dataToolCommands);
registerController('flash', (store) => new FlashFillController(store));
