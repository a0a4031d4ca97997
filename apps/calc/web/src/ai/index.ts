// What the AI assistant adds to the window: its commands, its pane, status and settings dialog.

import { registerCommands } from '../views/commands';
import { aiCommands } from './commands';
import { registerView } from '../views/slots';
import { AiPane, AiStatus } from './Pane';
import { AiSettingsDialog } from './Settings';

registerCommands((_store, ui) => aiCommands(ui));
registerView('pane', AiPane, 50);
registerView('status', AiStatus, 50);
registerView('dialog', AiSettingsDialog, 10);
