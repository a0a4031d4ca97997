// The shape every feature controller of the store grows from: until a
// feature is built its controller keeps nothing and does nothing.

import type { CalcPatch, SheetId } from '../protocol/types';

export class FeatureController {
  reset(_stale?: number[]): void {}
  dropSheet(_sheet: SheetId): void {}
  invalidate(_sheets: SheetId[]): void {}
  fromSnapshot(_sheet: SheetId, _list: unknown[]): void {}
  fromPatch(_annotations: unknown[]): void {}
  setStale(_ids: number[]): void {}
  onPatch(_patch: CalcPatch): void {}
  ensure(_sheet: SheetId): void {}
  dismiss(): void {}
}
