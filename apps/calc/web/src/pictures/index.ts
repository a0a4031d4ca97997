// What pictures add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { pictureCommands } from './commands';
import './dialogs';
import { registerController } from '../store/controllers';
import { PictureController } from './controller';

registerCommands(pictureCommands);
registerController('pictures', (store) => new PictureController(store));
