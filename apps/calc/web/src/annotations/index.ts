// What comments, notes and links add to the window: their commands and dialogs.

import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { annotationCommands } from './commands';
import { LinkDialog, UserNameDialog } from './dialogs';
import { registerController } from '../store/controllers';
import { AnnotationController } from './controller';

registerCommands(annotationCommands);
registerDialog('link', LinkDialog);
registerDialog('userName', UserNameDialog);
registerController('comments', (store) => new AnnotationController(store));
