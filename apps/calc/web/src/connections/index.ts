// What the remote connections add to the window: their status and the overlays they raise.

import { registerView } from '../views/slots';
import { ConnectorOverlays, RemoteStatus } from './views';

registerView('statusStart', RemoteStatus, 10);
registerView('overlay', ConnectorOverlays, 10);
