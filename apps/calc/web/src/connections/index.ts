// What the remote connections add to the window: the shell's connections to remote places, their
// status and the overlays they raise.

import { registerShellService } from '../protocol/shell';
import { registerView } from '../views/slots';
import { ConnectorManager } from './manager';
import { ConnectorOverlays, RemoteStatus } from './views';

registerView('statusStart', RemoteStatus, 10);
registerView('overlay', ConnectorOverlays, 10);
registerShellService('connections', (shell, t, extensions) => new ConnectorManager(shell, t, extensions));
