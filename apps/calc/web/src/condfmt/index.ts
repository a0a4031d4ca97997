// What conditional formats and data validation add to the window: the rule commands and the dialogs.

import { registerCommands } from '../views/commands';
import { ruleCommands } from './ValidationDialog';
import './menu';
import { registerController } from '../store/controllers';
import { refreshCircles } from './circles';

registerCommands(ruleCommands);
registerController('refreshCircles', (store) => () => refreshCircles(store));
