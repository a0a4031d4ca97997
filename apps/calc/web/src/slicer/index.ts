// What slicers add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { slicerCommands } from './commands';
import './dialogs';
import { registerController } from '../store/controllers';
import { SlicerController } from './controller';

registerCommands(slicerCommands);
registerController('slicers', (store) => new SlicerController(store));
