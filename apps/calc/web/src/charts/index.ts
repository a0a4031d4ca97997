// What charts add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { chartCommands } from './commands';
import './dialogs';
import { registerController } from '../store/controllers';
import { ChartController } from './controller';

registerCommands(chartCommands);
registerController('charts', (store) => new ChartController(store));
