// What conditional formats and data validation add to the window: the rule commands and the dialogs.

import { registerCommands } from '../views/commands';
import { ruleCommands } from './ValidationDialog';
import './menu';

registerCommands(ruleCommands);
