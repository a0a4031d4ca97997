// What slicers add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { slicerCommands } from './commands';
import './dialogs';

registerCommands(slicerCommands);
