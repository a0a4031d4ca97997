// What sparklines add to the window: their commands, dialogs, ribbon pop-ups and the Sparkline tab.

import { registerCommands } from '../views/commands';
import { sparklineCommands } from './commands';
import './dialogs';
import './ribbon';
import { registerController } from '../store/controllers';
import { SparklineController } from './controller';
import { registerContextualTabs } from '../views/ribbon/controls';
import { useSparklineTabs } from './ribbon';

registerCommands(sparklineCommands);
registerController('sparklines', (store) => new SparklineController(store));
registerContextualTabs(['sparkline'], useSparklineTabs);
