// What the clipboard adds to every store: `store.clip`, copy, cut, paste,
// the fill commands and the format painter.

import { registerOps } from '../store/store';
import { ClipOps } from './ops';

declare module '../store/store' {
  interface StoreOps {
    readonly clip: ClipOps;
  }
}

registerOps('clip', (store) => new ClipOps(store));
