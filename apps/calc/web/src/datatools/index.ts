// What the data tools add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { dataToolCommands } from './commands';
import './dialogs';

registerCommands(dataToolCommands);
