// The GETPIVOTDATA call that pointing at a pivot value inserts into a
// formula: the data field's caption, the pivot's top-left body cell and the
// (field, item) pairs of the cell's row and column labels.

import type { Rect } from '../protocol/types';
import { absCell } from './refs';
import { bodyStart, tagOf, type CellAt } from './body';
import type { PivotFieldInfo } from './types';

/** A formula string literal: double quotes, inner quotes doubled. */
export const quoted = (s: string): string => `"${s.replace(/"/g, '""')}"`;

export interface PointedPivot {
  id: number;
  table: Rect;
  fields: readonly PivotFieldInfo[];
  captions: readonly string[];
  /** the pivot's sheet name, given when the formula is on another sheet */
  otherSheet?: string;
}

interface Pair {
  field: number;
  text: string;
}

/** The call for a value, subtotal or grand-total cell; null for any other cell or a pivot without data fields. */
export function getPivotDataText(p: PointedPivot, cell: CellAt, row: number, col: number): string | null {
  const tag = tagOf(cell(row, col), p.id);
  if (!tag || (tag.kind !== 'value' && tag.kind !== 'subtotal' && tag.kind !== 'grandTotal') || tag.field !== undefined) return null;
  if (p.captions.length === 0) return null;
  const t = p.table;
  const body = bodyStart(t, p.id, cell);
  let caption: string | null = null;
  const labelText = (r: number, c: number): string => {
    const v = cell(r, c)!;
    return v.kind === 'number' && v.input !== '' ? v.input : quoted(v.display ?? v.input ?? '');
  };
  /** The pairs along one line of labels, parents found back along the other axis. */
  const pairs = (axis: 'row' | 'col'): Pair[] => {
    const kind = axis === 'row' ? 'rowLabel' : 'colLabel';
    const at = (i: number, j: number) => (axis === 'row' ? [i, j] : [j, i]) as [number, number];
    // i runs along the cell's line (columns left of the data column, or rows above the body)
    const [lo, hi] = axis === 'row' ? [t.c0, body.col - 1] : [t.r0, body.row - 1];
    const line = axis === 'row' ? row : col;
    const back = axis === 'row' ? body.row : body.col;
    const found = new Map<number, { field: number; r: number; c: number }>();
    let deepest = -1;
    for (let i = lo; i <= hi; i++) {
      const [r, c] = at(line, i);
      const g = tagOf(cell(r, c), p.id);
      if (!g) continue;
      if (g.kind === 'grandTotal') return [];
      if (g.kind !== kind && g.kind !== 'subtotal') continue;
      if (g.field === undefined) {
        if (kind === g.kind) caption = cell(r, c)?.display ?? null;
        continue;
      }
      const level = g.level ?? 0;
      if (!found.has(level)) found.set(level, { field: g.field, r, c });
      deepest = Math.max(deepest, level);
    }
    for (let level = 0; level < deepest; level++) {
      if (found.has(level)) continue;
      search: for (let j = line - 1; j >= back; j--)
        for (let i = lo; i <= hi; i++) {
          const [r, c] = at(j, i);
          const g = tagOf(cell(r, c), p.id);
          if (g && g.kind === kind && g.field !== undefined && (g.level ?? 0) === level) {
            found.set(level, { field: g.field, r, c });
            break search;
          }
        }
    }
    return [...found.entries()].sort((a, b) => a[0] - b[0]).map(([, f]) => ({ field: f.field, text: labelText(f.r, f.c) }));
  };
  const rowPairs = pairs('row');
  const colPairs = pairs('col');
  const name = caption ?? p.captions[0];
  const args = [quoted(name), absCell(t.r0, t.c0, p.otherSheet)];
  for (const pr of [...rowPairs, ...colPairs]) args.push(quoted(p.fields[pr.field]?.name ?? ''), pr.text);
  return `GETPIVOTDATA(${args.join(',')})`;
}
