// The store's feature controllers. Each feature (charts, comments, pivot
// tables, ...) grows its own controller over this shape; until a feature is
// built its controller keeps nothing and every operation does nothing.

import { FeatureController } from './feature';
import type { CalcStore } from './store';
import { AuditController, CalcTools, NamesController, TraceController } from '../names/controller';
import { FlashFillController } from '../datatools/controller';
import { AnnotationController } from '../annotations/controller';
import { TableController } from '../tables/controller';

export { FeatureController };

export interface Controllers {
  charts: FeatureController;
  sparklines: FeatureController;
  names: FeatureController;
  trace: FeatureController;
  comments: AnnotationController;
  pivots: FeatureController;
  tables: TableController;
  pictures: FeatureController;
  slicers: FeatureController;
  flash: FlashFillController;
  calcTools: FeatureController;
  audit: FeatureController;
  /** Re-reads the invalid-data circles after an edit. */
  refreshCircles(): Promise<void>;
}

export function createControllers(store: unknown): Controllers {
  return {
    charts: new FeatureController(),
    sparklines: new FeatureController(),
    names: new NamesController(store),
    trace: new TraceController(store),
    comments: new AnnotationController(store),
    pivots: new FeatureController(),
    tables: new TableController(store as CalcStore),
    pictures: new FeatureController(),
    slicers: new FeatureController(),
    flash: new FlashFillController(store as CalcStore),
    calcTools: new CalcTools(store),
    audit: new AuditController(store),
    refreshCircles: async () => {},
  };
}
