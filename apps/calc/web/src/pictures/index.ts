// What pictures add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { pictureCommands } from './commands';
import './dialogs';

registerCommands(pictureCommands);
