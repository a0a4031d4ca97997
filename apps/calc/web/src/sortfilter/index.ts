// What sorting and filtering add to the window: their commands, dialogs and the records-found status.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { sortFilterCommands } from './commands';
import { CustomFilterDialog, FilterPanel, SortDialog, SortWarningDialog, Top10Dialog } from './dialogs';
import { registerView } from '../views/slots';
import { RecordsFound } from './dialogs';
import { registerCellDropDown, registerCellPress, registerGridPainting } from '../views/grid/contributions';
import { sortFilter } from './controller';
import { openAutoFilterAt, pressFilterButton } from './grid';

registerCommands(sortFilterCommands);
registerDialog('sortExpand', SortWarningDialog);
registerDialog('customSort', SortDialog);
registerDialog('filterMenu', FilterPanel);
registerDialog('customFilter', CustomFilterDialog);
registerDialog('top10', Top10Dialog);
registerView('status', RecordsFound, 30);
registerCellDropDown(10, openAutoFilterAt);
registerCellPress(20, pressFilterButton);
registerGridPainting(10, { frame: (store) => ({ filterButtons: sortFilter(store).filterButtons() }) });
