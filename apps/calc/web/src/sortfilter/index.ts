// What sorting and filtering add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { sortFilterCommands } from './commands';
import { CustomFilterDialog, FilterPanel, SortDialog, SortWarningDialog, Top10Dialog } from './dialogs';

registerCommands(sortFilterCommands);
registerDialog('sortExpand', SortWarningDialog);
registerDialog('customSort', SortDialog);
registerDialog('filterMenu', FilterPanel);
registerDialog('customFilter', CustomFilterDialog);
registerDialog('top10', Top10Dialog);
