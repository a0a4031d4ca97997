// What printing adds to the window: its commands, the Print Titles dialog, the File view's Print page
// and its PDF export.

import { registerBackstagePage, registerPdfExport } from '../views/backstageParts';
import { registerCommands } from '../views/commands';
import { printCommands } from './commands';
import { exportCurrent } from './job';
import { PrintPage } from './PrintPanel';
import './PrintTitles';

registerCommands(printCommands);
registerBackstagePage('print', PrintPage, 'mv-bs-print');
registerPdfExport(exportCurrent);
