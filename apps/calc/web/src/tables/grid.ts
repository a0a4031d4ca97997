// What tables do in the grid: a press on a total row's button opens its menu,
// a press on a header row's filter button the panel over the table's filter.

import { filterButtonBox, nearButton, totalsButtonBox } from '../grid/paint';
import type { CalcStore } from '../store/store';
import type { CellBox } from '../views/grid/contributions';
import type { GridHit } from '../views/grid/layout';
import { tables } from './controller';

type Box = (row: number, col: number) => CellBox | null;

/** Opens the total-row menu when the press is within 2 px of the active totals cell's button. */
export function pressTotalsButton(store: CalcStore, _hit: GridHit, p: { x: number; y: number }, box: Box, clientBox: Box): boolean {
  const a = store.activeAnchor();
  const hit = tables(store).totalsCellAt(a.row, a.col);
  if (!hit) return false;
  const b = box(a.row, a.col);
  const button = b ? totalsButtonBox(b.x, b.y, b.w, b.h) : null;
  if (!button || !nearButton(button, p.x, p.y)) return false;
  const cb = clientBox(a.row, a.col);
  store.openDialog({ kind: 'totalsMenu', id: hit.table.id, col: a.col, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y } });
  return true;
}

/** The same for the filter buttons of a table's header row: the panel over the table's filter. */
export function pressTableFilterButton(store: CalcStore, hit: GridHit, p: { x: number; y: number }, box: Box, clientBox: Box): boolean {
  if (hit.kind !== 'cell') return false;
  for (const c of [hit.col, hit.col - 1, hit.col + 1]) {
    if (c < 0) continue;
    const at = tables(store).filterButtonAt(hit.row, c);
    if (!at) continue;
    const b = box(hit.row, c);
    const button = b ? filterButtonBox(b.x, b.y, b.w, b.h) : null;
    if (!button || !nearButton(button, p.x, p.y)) continue;
    const cb = clientBox(hit.row, c);
    store.openDialog({ kind: 'filterMenu', col: c, at: cb ? { x: cb.x, y: cb.y + cb.h } : { x: p.x, y: p.y }, table: at.table.id });
    return true;
  }
  return false;
}
