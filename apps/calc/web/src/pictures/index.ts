// What pictures add to the window: their commands, dialogs and the Picture Format tab.

import { registerCommands } from '../views/commands';
import { pictureCommands } from './commands';
import './dialogs';
import { registerController } from '../store/controllers';
import { PictureController } from './controller';
import { registerContextualTabs } from '../views/ribbon/controls';
import { usePictureTabs } from './Layer';

registerCommands(pictureCommands);
registerController('pictures', (store) => new PictureController(store));
registerContextualTabs(['pictureFormat'], usePictureTabs);
