// What comments, notes and links add to the window: their commands, dialogs, the comments pane and
// the hovered note's status and the notes' layer over the grid.

import { registerCommands } from '../views/commands';
import { registerGridPainting } from '../views/grid/contributions';
import { registerDialog } from '../views/dialogs/Router';
import { annotationCommands } from './commands';
import { LinkDialog, UserNameDialog } from './dialogs';
import { registerController } from '../store/store';
import { AnnotationController, annotations } from './controller';
import { registerView } from '../views/slots';
import { CommentsPane } from './Pane';
import { AnnotationLayer, HoverNoteStatus } from './Layer';

registerCommands(annotationCommands);
registerDialog('link', LinkDialog);
registerDialog('userName', UserNameDialog);
registerController('comments', (store) => new AnnotationController(store));
registerView('pane', CommentsPane, 20);
registerView('status', HoverNoteStatus, 20);
registerView('gridLayer', AnnotationLayer, 40);
registerGridPainting(50, {
  pane: (store, sheet) => {
    const notes = annotations(store);
    return { followed: (r, c) => notes.isFollowed(sheet, r, c) };
  },
});
