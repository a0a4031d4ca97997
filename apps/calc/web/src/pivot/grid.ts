// What pivot tables do in the grid: a press on a field's button or Alt+Down on
// its drop-down, Ctrl+A inside a table, which selects the whole table, and
// their looks, buttons and placeholders in the painting.

import type { CalcStore } from '../store/store';
import { expandButtonBox, filterButtonBox, nearButton, type PivotPaintButton } from '../grid/paint';
import type { CellView, SheetId } from '../protocol/types';
import type { CellBox, DropAt, FramePaint } from '../views/grid/contributions';
import type { GridHit } from '../views/grid/layout';
import { pivots } from './controller';

/** Opens the pivot filter of the drop-down button at (row, col). */
export function openPivotDropAt(store: CalcStore, row: number, col: number, at: () => DropAt): boolean {
  const pv = pivots(store);
  const pc = store.cellAt(row, col);
  const drop = pc ? pv.buttonOf(pc) : null;
  if (!(pc?.pivot && drop?.kind === 'drop')) return false;
  store.openDialog({ kind: 'pivotFilter', id: pc.pivot.id, target: drop.target, at: at() });
  return true;
}

/** Selects the whole pivot table under the active cell. */
export function selectWholePivot(store: CalcStore): boolean {
  if (!pivots(store).active()) return false;
  pivots(store).selectPart('entire');
  return true;
}

/** A press within 2 px of a pivot button: +/- toggles the label, a drop-down opens the pivot filter. */
export function pressPivotButton(store: CalcStore, hit: GridHit, p: { x: number; y: number }, box: (row: number, col: number) => CellBox | null, clientBox: (row: number, col: number) => CellBox | null): boolean {
  if (hit.kind !== 'cell') return false;
  const ctl = pivots(store);
  if (ctl.of().length === 0) return false;
  const cache = store.cache(store.getState().activeSheet);
  for (const c of [hit.col, hit.col - 1, hit.col + 1]) {
    if (c < 0) continue;
    const v = cache.cell(hit.row, c);
    const b = v ? ctl.buttonOf(v) : null;
    if (!v || !b) continue;
    const g = box(hit.row, c);
    if (!g) continue;
    const button = b.kind === 'expand' ? expandButtonBox(g.x, g.y, g.h, store.style(v.style ?? 0).alignment?.indent ?? 0) : filterButtonBox(g.x, g.y, g.w, g.h);
    if (!button || !nearButton(button, p.x, p.y)) continue;
    const tag = v.pivot!;
    if (b.kind === 'expand') void ctl.expandCollapse(tag.id, tag.field!, tag.item!, !b.collapsed);
    else {
      store.select({ anchor: { row: hit.row, col: c }, focus: { row: hit.row, col: c } });
      const cb = clientBox(hit.row, c);
      store.openDialog({ kind: 'pivotFilter', id: tag.id, target: b.target, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y } });
    }
    return true;
  }
  return false;
}

/** The pivot tables' part of a frame's painting: their looks over the tables', their buttons, the
 * shift of labels beside an expand button, and the placeholders of empty tables. */
export function pivotPainting(store: CalcStore, sheet: SheetId, t: (key: string) => string): Partial<FramePaint> {
  const pv = pivots(store);
  const pivotLook = pv.looks(sheet);
  if (!pivotLook) return {};
  return {
    tableLook: pivotLook,
    pivotButton: (v: CellView): PivotPaintButton | null => {
      const b = pv.buttonOf(v, sheet);
      return !b ? null : b.kind === 'expand' ? b : { kind: 'drop', filtered: pv.filtered(v.pivot!.id, b.target) };
    },
    textShift: (r: number, c: number) => pivotLook(r, c)?.shift ?? 0,
    pivotPlaceholders: pv.placeholders(sheet).map((x) => ({ table: x.table, name: x.name, text: t('calc.pivot.placeholder') })),
  };
}
