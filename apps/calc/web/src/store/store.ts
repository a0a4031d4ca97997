// The page's model of the open workbook. Views read its state and call its
// methods: the core's state and command round trip, with the sheet and
// editing operations that work over it. The operations of the features above
// the store (formatting, the clipboard) join each store as they register,
// so the store never imports them.

import { StoreCore, type FileBackend, type Translate } from './core';
import type { CalcApi } from '../protocol/api';
import { EditOps } from './edit';
import { SheetOps } from './sheets';
import { keepMaker, type Controllers } from './controllers';

export * from './core';

/**
 * The operations that features add to every store, under the member's name.
 * A feature declares its member here (declaration merging) and registers its
 * maker with `registerOps`.
 */
export interface StoreOps {}

const opsMakers: [keyof StoreOps, (store: CalcStore) => unknown][] = [];

/** Adds `store[key]`, made by `make`, to every store made after. */
export function registerOps<K extends keyof StoreOps>(key: K, make: (store: CalcStore) => StoreOps[K]): void {
  opsMakers.push([key, make]);
}

/** Makes the controller of a feature, under its key, for every store made after. */
export function registerController<K extends keyof Controllers>(key: K, make: (store: CalcStore) => Controllers[K]): void {
  keepMaker(key, make as (store: never) => Controllers[K]);
}

// The class takes the registered members' types from the interface of its name.
export interface CalcStore extends StoreOps {}

export class CalcStore extends StoreCore {
  readonly sheets: SheetOps;
  readonly editing: EditOps;

  constructor(api: CalcApi, files: FileBackend | null, t: Translate) {
    super(api, files, t);
    this.sheets = new SheetOps(this);
    this.editing = new EditOps(this, this.sheets);
    for (const [key, make] of opsMakers) (this as Record<string, unknown>)[key] = make(this);
  }
}
