// What the AI assistant adds to the window: the assistant itself, its commands, its pane, status and
// settings dialog.

import { LANGUAGES, language } from '../i18n/languages';
import { registerShellService } from '../protocol/shell';
import { registerCommands } from '../views/commands';
import { aiCommands } from './commands';
import { registerView } from '../views/slots';
import { AiPane, AiStatus } from './Pane';
import { AiSettingsDialog } from './Settings';
import { AiAssistant } from './assistant';

registerCommands((_store, ui) => aiCommands(ui));
registerView('pane', AiPane, 50);
registerView('status', AiStatus, 50);
registerView('dialog', AiSettingsDialog, 10);
registerShellService(
  'ai',
  (shell, t) =>
    new AiAssistant({
      shell,
      t,
      languages: LANGUAGES.map((l) => l.id),
      languageName: (id) => language(id).english,
      uiLanguage: () => (typeof document !== 'undefined' ? document.documentElement.lang || 'en' : 'en').slice(0, 2),
      newWindow: () => shell.invoke('window_new'),
    }),
);
