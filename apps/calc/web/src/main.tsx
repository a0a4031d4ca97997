import './features';
import { render } from 'preact';
import { ShellBackend, findIpc } from './protocol/shell';
import { i18n, t } from './i18n';
import { LanguageGate } from './views/LanguageGate';
import { App } from './views/App';
import './views/app.css';

function boot(): void {
  const root = document.getElementById('root');
  if (!root) return;
  const ipc = findIpc(window);
  if (!ipc) {
    // This build runs only inside the desktop program.
    root.textContent = 'Molvane Calc runs inside its desktop program.';
    return;
  }
  const backend = new ShellBackend(ipc, () => t('calc.fileType'), t);
  void i18n.start();
  render(
    <LanguageGate>
      <App backend={backend} />
    </LanguageGate>,
    root,
  );
}

boot();
