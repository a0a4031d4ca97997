// The page's model of the open workbook. Views read its state and call its
// methods: the core's state and command round trip, with the sheet and
// editing operations that work over it.

import { StoreCore, type FileBackend, type Translate } from './core';
import type { CalcApi } from '../protocol/api';
import { EditOps } from './edit';
import { SheetOps } from './sheets';
import { FormatOps } from '../format/ops';
import { ClipOps } from '../clipboard/ops';

export * from './core';

export class CalcStore extends StoreCore {
  readonly sheets: SheetOps;
  readonly editing: EditOps;
  readonly format: FormatOps;
  readonly clip: ClipOps;

  constructor(api: CalcApi, files: FileBackend | null, t: Translate) {
    super(api, files, t);
    this.sheets = new SheetOps(this);
    this.editing = new EditOps(this, this.sheets);
    this.format = new FormatOps(this);
    this.clip = new ClipOps(this);
  }
}
