// The store's feature controllers. Each feature (charts, comments, pivot
// tables, ...) grows its own controller over this shape; until a feature is
// built its controller keeps nothing and every operation does nothing.

import type { CalcPatch, SheetId } from '../protocol/types';
import type { CalcStore } from './store';
import { FlashFillController } from '../datatools/controller';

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

export interface Controllers {
  charts: FeatureController;
  sparklines: FeatureController;
  names: FeatureController;
  trace: FeatureController;
  comments: FeatureController;
  pivots: FeatureController;
  tables: FeatureController;
  pictures: FeatureController;
  slicers: FeatureController;
  flash: FlashFillController;
  calcTools: FeatureController;
  audit: FeatureController;
  /** Re-reads the invalid-data circles after an edit. */
  refreshCircles(): Promise<void>;
}

export function createControllers(_store: unknown): Controllers {
  return {
    charts: new FeatureController(),
    sparklines: new FeatureController(),
    names: new FeatureController(),
    trace: new FeatureController(),
    comments: new FeatureController(),
    pivots: new FeatureController(),
    tables: new FeatureController(),
    pictures: new FeatureController(),
    slicers: new FeatureController(),
    flash: new FlashFillController(_store as CalcStore),
    calcTools: new FeatureController(),
    audit: new FeatureController(),
    refreshCircles: async () => {},
  };
}
