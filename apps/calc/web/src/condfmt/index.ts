// What conditional formats and data validation add to the window: the rule commands, the dialogs and the invalid-entry alert.

import { registerCommands } from '../views/commands';
import { ruleCommands } from './ValidationDialog';
import './menu';
import { registerController } from '../store/controllers';
import { refreshCircles } from './circles';
import { registerView } from '../views/slots';
import { ValidationAlertView } from './ValidationAlert';

registerCommands(ruleCommands);
registerController('refreshCircles', (store) => () => refreshCircles(store));
registerView('dialog', ValidationAlertView, 20);
