// The store's feature controllers. Each feature (charts, comments, pivot
// tables, ...) grows its own controller over this shape; until a feature is
// built its controller keeps nothing and every operation does nothing.

import { FeatureController } from './feature';
import type { CalcStore } from './store';
import { AuditController, CalcTools, NamesController, TraceController } from '../names/controller';
import { FlashFillController } from '../datatools/controller';
import { AnnotationController } from '../annotations/controller';
import { TableController } from '../tables/controller';
import { PictureController } from '../pictures/controller';
import { SparklineController } from '../sparkline/controller';
import { refreshCircles } from '../condfmt/circles';
import { ChartController } from '../charts/controller';
import { SlicerController } from '../slicer/controller';
import { PivotController } from '../pivot/controller';

export { FeatureController };

export interface Controllers {
  charts: ChartController;
  sparklines: SparklineController;
  names: FeatureController;
  trace: FeatureController;
  comments: AnnotationController;
  pivots: PivotController;
  tables: TableController;
  pictures: PictureController;
  slicers: SlicerController;
  flash: FlashFillController;
  calcTools: FeatureController;
  audit: FeatureController;
  /** Re-reads the invalid-data circles after an edit. */
  refreshCircles(): Promise<void>;
}

export function createControllers(store: unknown): Controllers {
  return {
    charts: new ChartController(store as CalcStore),
    sparklines: new SparklineController(store),
    names: new NamesController(store),
    trace: new TraceController(store),
    comments: new AnnotationController(store),
    pivots: new PivotController(store as CalcStore),
    tables: new TableController(store as CalcStore),
    pictures: new PictureController(store as CalcStore),
    slicers: new SlicerController(store as CalcStore),
    flash: new FlashFillController(store as CalcStore),
    calcTools: new CalcTools(store),
    audit: new AuditController(store),
    refreshCircles: () => refreshCircles(store as CalcStore),
  };
}
