// What sparklines add to the window: their commands, dialogs, ribbon pop-ups, the Sparkline tab and
// their painter in the grid.

import { registerSparklinePainter } from '../grid/sparklines';
import { registerGridPainting } from '../views/grid/contributions';
import { registerCommands } from '../views/commands';
import { sparklineCommands } from './commands';
import { paintSparklines } from './render';
import './dialogs';
import './ribbon';
import { registerController } from '../store/store';
import { SparklineController, sparklines } from './controller';
import { registerContextualTabs } from '../views/ribbon/controls';
import { useSparklineTabs } from './ribbon';

registerCommands(sparklineCommands);
registerController('sparklines', (store) => new SparklineController(store));
registerContextualTabs(['sparkline'], useSparklineTabs);
registerSparklinePainter(paintSparklines);
registerGridPainting(30, { frame: (store, sheet) => ({ sparklines: sparklines(store).frame(sheet) }) });
