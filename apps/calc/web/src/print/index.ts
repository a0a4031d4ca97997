// What printing adds to the window: its commands, the Print Titles dialog, the File view's Print page,
// its PDF export and Page Break Preview's pages in the grid.

import { registerBackstagePage, registerPdfExport } from '../views/backstageParts';
import { registerPageBreaks } from '../views/grid/pageBreaks';
import { moveBreak, sheetBreakPreview } from './breakPreview';
import { registerCommands } from '../views/commands';
import { printCommands } from './commands';
import { exportCurrent } from './job';
import { PrintPage } from './PrintPanel';
import './PrintTitles';

registerCommands(printCommands);
registerBackstagePage('print', PrintPage, 'mv-bs-print');
registerPdfExport(exportCurrent);
registerPageBreaks({ preview: sheetBreakPreview, move: moveBreak });
