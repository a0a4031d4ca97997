// What the remote connections add to the window: the shell's connections to remote places, their
// status, the overlays they raise, the File view's Open and Save As pages and its privacy note.

import { registerShellService } from '../protocol/shell';
import { registerBackstagePage, registerPrivacyNote } from '../views/backstageParts';
import { registerView } from '../views/slots';
import { ConnectorManager } from './manager';
import { ConnectionsBackstagePage, ConnectorOverlays, PrivacyConnections, RemoteStatus } from './views';

registerView('statusStart', RemoteStatus, 10);
registerView('overlay', ConnectorOverlays, 10);
registerShellService('connections', (shell, t, extensions) => new ConnectorManager(shell, t, extensions));
registerBackstagePage('open', ConnectionsBackstagePage, 'mv-bs-conn');
registerBackstagePage('save', ConnectionsBackstagePage, 'mv-bs-conn');
registerPrivacyNote(PrivacyConnections);
