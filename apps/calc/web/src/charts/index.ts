// What charts add to the window: their commands, dialogs and format pane.

import { registerCommands } from '../views/commands';
import { chartCommands } from './commands';
import './dialogs';
import { registerController } from '../store/controllers';
import { ChartController } from './controller';
import { registerView } from '../views/slots';
import { ChartFormatPane } from './FormatPane';

registerCommands(chartCommands);
registerController('charts', (store) => new ChartController(store));
registerView('pane', ChartFormatPane, 30);
