// Where a pivot's body starts: the first row holding a row label or a value
// and the first column holding a value or a column label. The painter, the
// Select menu and the GETPIVOTDATA text all split a table at these two lines.

import type { CellView, Rect } from '../protocol/types';
import type { PivotCellTag } from './types';

export type CellAt = (row: number, col: number) => CellView | undefined;

export function tagOf(v: CellView | undefined, id?: number): PivotCellTag | null {
  const p = v?.pivot as PivotCellTag | undefined;
  if (!p || typeof p !== 'object' || typeof p.id !== 'number') return null;
  return id === undefined || p.id === id ? p : null;
}

/** The body's first row (the table's second row when no row holds a row label or value) and the data column (past the table when none). */
export function bodyStart(table: Rect, id: number, cell: CellAt): { row: number; col: number } {
  let row = -1;
  let col = table.c1 + 1;
  for (let r = table.r0; r <= table.r1 && row < 0; r++)
    for (let c = table.c0; c <= table.c1; c++) {
      const k = tagOf(cell(r, c), id)?.kind;
      if (k === 'rowLabel' || k === 'value') {
        row = r;
        break;
      }
    }
  if (row < 0) row = Math.min(table.r1, table.r0 + 1);
  // value cells and column labels sit in the header rows and the first body row
  for (let r = table.r0; r <= Math.min(table.r1, row + 1); r++)
    for (let c = table.c0; c < col; c++) {
      const k = tagOf(cell(r, c), id)?.kind;
      if (k === 'value' || k === 'colLabel') {
        col = c;
        break;
      }
    }
  return { row, col };
}
