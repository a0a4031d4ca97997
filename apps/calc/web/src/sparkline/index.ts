// What sparklines add to the window: their commands, dialogs and ribbon pop-ups.

import { registerCommands } from '../views/commands';
import { sparklineCommands } from './commands';
import './dialogs';
import './ribbon';
import { registerController } from '../store/controllers';
import { SparklineController } from './controller';

registerCommands(sparklineCommands);
registerController('sparklines', (store) => new SparklineController(store));
