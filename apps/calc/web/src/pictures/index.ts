// What pictures add to the window: their commands, dialogs, the Picture Format tab and their layer
// over the grid.

import { registerCommands } from '../views/commands';
import { pictureCommands } from './commands';
import './dialogs';
import { registerController } from '../store/store';
import { PictureController } from './controller';
import { registerContextualTabs } from '../views/ribbon/controls';
import { usePictureTabs } from './Layer';
import { registerView } from '../views/slots';
import { PictureLayer } from './Layer';

registerCommands(pictureCommands);
registerController('pictures', (store) => new PictureController(store));
registerContextualTabs(['pictureFormat'], usePictureTabs);
registerView('objectLayer', PictureLayer, 20);
