// What printing adds to the window: its commands and the Print Titles dialog.

import { registerCommands } from '../views/commands';
import { printCommands } from './commands';
import './PrintTitles';

registerCommands(printCommands);
