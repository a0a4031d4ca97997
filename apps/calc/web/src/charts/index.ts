// What charts add to the window: their commands, dialogs, format pane, ribbon controls and tabs,
// the series formula's editor in the formula bar and their layer over the grid.

import { registerCommands } from '../views/commands';
import { chartCommands } from './commands';
import './dialogs';
import { registerController } from '../store/store';
import { ChartController } from './controller';
import { registerFormulaBarEditor, registerView } from '../views/slots';
import { useSeriesFormulaEditor } from './SeriesFormula';
import { ChartFormatPane } from './FormatPane';
import { registerContextualTabs, registerRibbonControl } from '../views/ribbon/controls';
import { ChartRibbonItem, useChartTabs } from './ribbon';
import { ChartLayer, ChartMarks } from './ChartLayer';

registerCommands(chartCommands);
registerController('charts', (store) => new ChartController(store));
registerView('pane', ChartFormatPane, 30);
registerRibbonControl('chartControl', ChartRibbonItem);
registerContextualTabs(['chartDesign', 'chartFormat'], useChartTabs);
registerFormulaBarEditor(useSeriesFormulaEditor);
registerView('objectLayer', ChartLayer, 10);
registerView('gridLayer', ChartMarks, 20);
