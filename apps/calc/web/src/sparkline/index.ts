// What sparklines add to the window: their commands, dialogs and ribbon pop-ups.

import { registerCommands } from '../views/commands';
import { sparklineCommands } from './commands';
import './dialogs';
import './ribbon';

registerCommands(sparklineCommands);
