// What PivotTables add to the window: their commands, dialogs, field pane, stale notices, ribbon controls and tabs.

import { registerCommands } from '../views/commands';
import { pivotCommands } from './commands';
import { registerController } from '../store/store';
import { PivotController } from './controller';
import { registerView } from '../views/slots';
import { PivotPane } from './Pane';
import { PivotStaleBar, PivotStaleStatus } from './StaleBar';
import { registerContextualTabs, registerRibbonControl } from '../views/ribbon/controls';
import { PivotRibbonItem, usePivotTabs } from './ribbon';
import { registerCellDropDown, registerCellPress, registerGridPainting, registerSelectAll } from '../views/grid/contributions';
import { openPivotDropAt, pivotPainting, pressPivotButton, selectWholePivot } from './grid';

registerCommands(pivotCommands);
registerController('pivots', (store) => new PivotController(store));
registerView('bar', PivotStaleBar, 10);
registerView('pane', PivotPane, 40);
registerView('status', PivotStaleStatus, 10);
registerRibbonControl('pivotControl', PivotRibbonItem);
registerContextualTabs(['pivotAnalyze', 'pivotDesign'], usePivotTabs);
registerCellDropDown(20, openPivotDropAt);
registerSelectAll(selectWholePivot);
registerCellPress(40, pressPivotButton);
registerGridPainting(5, { frame: pivotPainting });
