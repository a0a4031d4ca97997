// What formatting adds to every store: `store.format`, the operations every
// control of the Home tab and the Format Cells dialog ends in.

import { registerOps } from '../store/store';
import { FormatOps } from './ops';

declare module '../store/store' {
  interface StoreOps {
    readonly format: FormatOps;
  }
}

registerOps('format', (store) => new FormatOps(store));
