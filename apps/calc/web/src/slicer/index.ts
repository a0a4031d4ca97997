// What slicers add to the window: their commands, dialogs, ribbon controls, the Slicer tab and their
// layer over the grid.

import { registerCommands } from '../views/commands';
import { slicerCommands } from './commands';
import './dialogs';
import { registerController } from '../store/store';
import { SlicerController } from './controller';
import { registerContextualTabs, registerRibbonControl } from '../views/ribbon/controls';
import { SlicerRibbonItem, useSlicerTabs } from './ribbon';
import { registerView } from '../views/slots';
import { SlicerLayer } from './Layer';

registerCommands(slicerCommands);
registerController('slicers', (store) => new SlicerController(store));
registerRibbonControl('slicerControl', SlicerRibbonItem);
registerContextualTabs(['slicer'], useSlicerTabs);
registerView('objectLayer', SlicerLayer, 30);
