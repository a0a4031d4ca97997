// What protection adds to the window: its commands and dialogs.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { protectionCommands } from './commands';
import { ProtectSheetDialog, ProtectWorkbookDialog, UnprotectDialog } from './ProtectionDialogs';

registerCommands(protectionCommands);
registerDialog('protectSheet', ProtectSheetDialog);
registerDialog('protectWorkbook', ProtectWorkbookDialog);
registerDialog('unprotect', UnprotectDialog);
