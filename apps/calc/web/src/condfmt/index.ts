// What conditional formats and data validation add to the window: the rule commands, the dialogs, the
// invalid-entry alert, the Conditional Formatting menu button and the list beside the cell editor.

import { registerCommands } from '../views/commands';
import { ruleCommands } from './ValidationDialog';
import './menu';
import { registerController } from '../store/store';
import { refreshCircles } from './circles';
import { registerView } from '../views/slots';
import { ValidationAlertView } from './ValidationAlert';
import { registerRibbonControl } from '../views/ribbon/controls';
import { CfMenuButton } from './ribbon';
import { ValidationOverlay } from './ValidationOverlay';

registerCommands(ruleCommands);
registerController('refreshCircles', (store) => () => refreshCircles(store));
registerView('dialog', ValidationAlertView, 20);
registerRibbonControl('cfMenu', CfMenuButton);
registerView('cellEditor', ValidationOverlay, 10);
