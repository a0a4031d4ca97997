// The store's slicer controller: the slicer views of each sheet (the
// document sends them with the sheet entries of the workbook info and of
// every patch that changes them), the selected slicer, the slicers in
// multi-select mode, the drag preview, and the slicer commands. Every change
// goes to the document; a refused one is a toast (the store's apply) and
// changes nothing here.

import type { CalcPatch, SheetId } from '../protocol/types';
import type { CalcStore } from '../store/store';
import type { StackedObject } from '../store/controllers';
import { FeatureController } from '../store/feature';
import { anchorRect, rectAnchor, type PxRect } from '../objects/frames';
import { clickSelection, insertAnchor, type SlicerPatch, type SlicerSource, type SlicerView } from './logic';
import { tables } from '../tables/controller';
import { pivots } from '../pivot/controller';

export const NEED_SOURCE = 'calc.slicer.needSource';

export class SlicerController extends FeatureController {
  private readonly listeners = new Set<() => void>();
  version = 0;

  selected: { sheet: SheetId; id: number } | null = null;
  readonly multi = new Set<number>();
  preview: { id: number; rect: PxRect } | null = null;
  /** The slicer layer's hook to follow scrolling (set while the layer is mounted). */
  positioner: (() => void) | null = null;

  constructor(private readonly store: CalcStore) {
    super();
  }

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  private changed(all = false): void {
    this.version++;
    for (const fn of [...this.listeners]) fn();
    if (all) this.store.notify();
  }

  private get sheet(): SheetId {
    return this.store.getState().activeSheet;
  }

  // ---- views ----

  reset(): void {
    this.selected = null;
    this.multi.clear();
    this.preview = null;
    this.changed();
  }

  dropSheet(sheet: SheetId): void {
    if (this.selected?.sheet === sheet) this.selected = null;
    this.prune();
    this.changed();
  }

  /** After a patch: a slicer that is gone leaves the selection and multi-select. */
  onPatch(_patch?: CalcPatch): void {
    this.prune();
  }

  private prune(): void {
    if (this.selected && !this.get(this.selected.id)) this.selected = null;
    for (const id of [...this.multi]) if (!this.get(id)) this.multi.delete(id);
    if (this.preview && !this.get(this.preview.id)) this.preview = null;
  }

  /** The slicer views of a sheet in drawing order. */
  of(sheet: SheetId = this.sheet): SlicerView[] {
    const entry = this.store.getState().info?.sheets.find((s) => s.id === sheet);
    const list = entry?.slicers;
    return Array.isArray(list) ? (list as SlicerView[]) : [];
  }

  /** A slicer by id with the sheet it is on. */
  get(id: number): { view: SlicerView; sheet: SheetId } | undefined {
    for (const s of this.store.getState().info?.sheets ?? []) {
      const view = (Array.isArray(s.slicers) ? (s.slicers as SlicerView[]) : []).find((v) => v.slicer.id === id);
      if (view) return { view, sheet: s.id };
    }
    return undefined;
  }

  /** The selected slicer when it is on the active sheet. */
  active(): SlicerView | undefined {
    const s = this.selected;
    if (!s || s.sheet !== this.sheet) return undefined;
    return this.of(s.sheet).find((v) => v.slicer.id === s.id);
  }

  /** The box in sheet pixels: the drag preview, else the anchor on the sheet as laid out now. */
  stacked(): StackedObject | null {
    const v = this.active();
    return v ? { kind: 'slicer', sheet: this.sheet, id: v.slicer.id } : null;
  }

  /** The window rectangles of the sheet's slicers, for placing a new object clear of them. */
  objectRects(sheet: SheetId): PxRect[] {
    return this.of(sheet).map((v) => this.rect(v, sheet));
  }

  rect(view: SlicerView, sheet: SheetId = this.sheet): PxRect {
    if (this.preview?.id === view.slicer.id) return this.preview.rect;
    return anchorRect(view.slicer.anchor, this.store.geometry(sheet));
  }

  // ---- selection ----

  select(sheet: SheetId, id: number): void {
    if (this.selected?.sheet === sheet && this.selected.id === id) return;
    this.store.controllers.charts.dismiss();
    this.store.controllers.pictures.dismiss();
    this.selected = { sheet, id };
    this.preview = null;
    this.changed(true);
  }

  deselect(): void {
    if (!this.selected) return;
    this.selected = null;
    this.preview = null;
    this.changed(true);
  }

  dismiss(): void {
    this.deselect();
  }

  isMulti(id: number): boolean {
    return this.multi.has(id);
  }

  toggleMulti(id: number): void {
    if (this.multi.has(id)) this.multi.delete(id);
    else this.multi.add(id);
    this.changed(true);
  }

  setPreview(preview: { id: number; rect: PxRect } | null): void {
    this.preview = preview;
    this.changed();
  }

  // ---- commands ----

  /** A click on item `index`: selects the slicer and sends the selection it makes. */
  click(id: number, index: number, ctrl = false): Promise<boolean> {
    const found = this.get(id);
    if (!found) return Promise.resolve(false);
    this.select(found.sheet, id);
    const selected = clickSelection(found.view.items, index, ctrl || this.multi.has(id));
    return this.store.applyChecked({ type: 'setSlicerSelection', cache: found.view.slicer.cache, ...(selected ? { selected } : {}) });
  }

  clear(id: number): Promise<boolean> {
    const found = this.get(id);
    if (!found) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'setSlicerSelection', cache: found.view.slicer.cache });
  }

  /** Inserts one slicer per source with the first at the cell; selects the last new one. */
  async insert(sources: SlicerSource[], row: number, col: number, sheet: SheetId = this.sheet): Promise<boolean> {
    if (sources.length === 0) return false;
    const before = new Set(this.of(sheet).map((v) => v.slicer.id));
    const ok = await this.store.applyChecked({ type: 'insertSlicers', sheet, sources, anchor: insertAnchor(row, col) });
    if (!ok) return false;
    const added = this.of(sheet).filter((v) => !before.has(v.slicer.id));
    const last = added[added.length - 1];
    if (last) {
      this.select(sheet, last.slicer.id);
      this.store.requestRibbonTab('slicer');
    }
    return true;
  }

  update(id: number, patch: SlicerPatch): Promise<boolean> {
    if (!this.get(id)) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'updateSlicer', id, patch });
  }

  /** Moves or resizes a slicer to a pixel rectangle (an anchor of its own kind).
   * The preview is dropped when the command ends, refused or not. */
  async setRect(id: number, rect: PxRect): Promise<boolean> {
    const found = this.get(id);
    try {
      if (!found) return false;
      const anchor = rectAnchor(rect, found.view.slicer.anchor.type, this.store.geometry(found.sheet));
      return await this.update(id, { anchor });
    } finally {
      if (this.preview?.id === id) this.setPreview(null);
    }
  }

  async remove(id: number): Promise<boolean> {
    if (!this.get(id)) return false;
    const ok = await this.store.applyChecked({ type: 'deleteSlicer', id });
    if (ok) {
      if (this.selected?.id === id) this.selected = null;
      this.multi.delete(id);
      this.changed(true);
    }
    return ok;
  }

  connections(cache: string, pivots: number[]): Promise<boolean> {
    return this.store.applyChecked({ type: 'setSlicerConnections', cache, pivots: [...pivots].sort((a, b) => a - b) });
  }

  /** Insert Slicer: the dialog for the table under the active cell, else for
   * the pivot table there (its info loaded first), else a toast. */
  async openInsert(): Promise<void> {
    const table = tables(this.store).active();
    if (table) {
      this.store.openDialog({ kind: 'insertSlicers', table: table.id });
      return;
    }
    const pv = pivots(this.store);
    const pivot = pv.active();
    if (pivot) {
      // a failed fetch is the pivot controller's toast
      if (await pv.ensureInfo(pivot.id)) this.store.openDialog({ kind: 'insertSlicers', pivot: pivot.id });
      return;
    }
    this.store.pushError(new Error(this.store.t(NEED_SOURCE)));
  }
}

export function slicers(store: CalcStore): SlicerController {
  return store.controllers.slicers as SlicerController;
}
