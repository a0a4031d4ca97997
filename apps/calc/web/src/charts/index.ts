// What charts add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { chartCommands } from './commands';
import './dialogs';

registerCommands(chartCommands);
