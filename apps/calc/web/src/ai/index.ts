// What the AI assistant adds to the window: its commands.

import { registerCommands } from '../views/commands';
import { aiCommands } from './commands';

registerCommands((_store, ui) => aiCommands(ui));
