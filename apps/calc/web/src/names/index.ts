// What the names and formula tools add to the window: their commands, dialogs, the Watch Window, the
// error tag, the Calculate button and Use in Formula.

import { registerController } from '../store/store';
import { registerGridPainting } from '../views/grid/contributions';
import { registerCommands } from '../views/commands';
import { registerDialog } from '../views/dialogs/Router';
import { formulaToolCommands } from './commands';
import { AuditController, CalcTools, NamesController, TraceController, audit, trace } from './controller';
import {
  ApplyNamesDialog,
  CalcOptionsDialog,
  CreateNamesDialog,
  ErrorCheckingDialog,
  EvaluateDialog,
  FindDialog,
  GoToDialog,
  GoToSpecialDialog,
  NameEditDialog,
  NameManagerDialog,
  PasteNameDialog,
} from './dialogs';
import { registerView } from '../views/slots';
import { CalculateButton, WatchWindow } from './WatchWindow';
import { ErrorTag } from './ErrorTag';
import { registerRibbonControl } from '../views/ribbon/controls';
import { NamesMenuButton } from './ribbon';

registerCommands(formulaToolCommands);
registerDialog('nameManager', NameManagerDialog);
registerDialog('nameEdit', NameEditDialog);
registerDialog('createNames', CreateNamesDialog);
registerDialog('applyNames', ApplyNamesDialog);
registerDialog('pasteNames', PasteNameDialog);
registerDialog('evaluateFormula', EvaluateDialog);
registerDialog('errorChecking', ErrorCheckingDialog);
registerDialog('calcOptions', CalcOptionsDialog);
registerDialog('find', FindDialog);
registerDialog('goTo', GoToDialog);
registerDialog('goToSpecial', GoToSpecialDialog);
registerController('names', (store) => new NamesController(store));
registerController('trace', (store) => new TraceController(store));
registerController('calcTools', (store) => new CalcTools(store));
registerController('audit', (store) => new AuditController(store));
registerView('pane', WatchWindow, 10);
registerView('pane', ErrorTag, 60);
registerView('status', CalculateButton, 40);
registerRibbonControl('namesMenu', NamesMenuButton);
registerGridPainting(40, { pane: (store, sheet) => ({ arrows: trace(store).on(sheet), errorMarks: audit(store).marks(sheet) }) });
