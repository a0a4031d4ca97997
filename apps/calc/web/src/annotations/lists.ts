// A sheet's annotation lists as the controller keeps them: the notes
// indexed by cell and by row (so a frame looks only at rows near the
// viewport), the threads by cell.

import type { Note, SheetAnnotations, SheetId, Thread, Hyperlink } from '../protocol/types';

/** A box within this many points of its cell (offset and size) is found through its cell's row. */
export const NEAR_PT = 600;

/** A sheet's notes indexed by row, so that a frame looks only at rows near the viewport. */
export class NoteIndex {
  readonly byCell = new Map<number, Note>();
  readonly rows: number[] = [];
  readonly byRow = new Map<number, Note[]>();
  /** notes whose box lies far from its cell: checked in every frame */
  readonly far: Note[] = [];
  constructor(notes: readonly Note[]) {
    for (const n of notes) {
      this.byCell.set(n.row * 16384 + n.col, n);
      const b = n.bounds;
      if (b && !(Math.abs(b.x) <= NEAR_PT && Math.abs(b.y) <= NEAR_PT && b.w <= NEAR_PT && b.h <= NEAR_PT)) {
        this.far.push(n);
        continue;
      }
      let list = this.byRow.get(n.row);
      if (!list) {
        list = [];
        this.byRow.set(n.row, list);
        this.rows.push(n.row);
      }
      list.push(n);
    }
    this.rows.sort((a, b) => a - b);
  }
  /** Notes whose row is within [r0, r1]. */
  *inRows(r0: number, r1: number): Generator<Note> {
    let lo = 0;
    let hi = this.rows.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (this.rows[mid] < r0) lo = mid + 1;
      else hi = mid;
    }
    for (let i = lo; i < this.rows.length && this.rows[i] <= r1; i++) yield* this.byRow.get(this.rows[i])!;
    yield* this.far;
  }
}

export interface SheetEntry {
  list: SheetAnnotations;
  notes: NoteIndex;
  threads: Map<number, Thread>;
  visibleNotes: number;
}

export function entryOf(list: SheetAnnotations): SheetEntry {
  const threads = new Map<number, Thread>();
  for (const t of list.threads) threads.set(t.row * 16384 + t.col, t);
  return { list, notes: new NoteIndex(list.notes), threads, visibleNotes: list.notes.filter((n) => n.visible).length };
}

/** A list from the back end, with missing members as empty lists. */
export function asList(raw: unknown, sheet: SheetId): SheetAnnotations {
  const v = (raw ?? {}) as Partial<SheetAnnotations>;
  const arr = <T>(x: unknown): T[] => (Array.isArray(x) ? (x as T[]) : []);
  return { sheet, notes: arr<Note>(v.notes), threads: arr<Thread>(v.threads), hyperlinks: arr<Hyperlink>(v.hyperlinks), formulaLinks: arr(v.formulaLinks) };
}

