// What the Name Box shows for a selection: the defined name whose range is
// exactly the selection (the active sheet's own names first, then workbook
// names), else the selection's address. The address carries no sheet name on
// any sheet: the active sheet is the one its tab shows, so the box reads the
// same on the first sheet and on every other.
import { cellName } from '../formula/tokenizer';

export type NameBoxName = { name: string; sheet?: number | null; hidden?: boolean; range?: { sheet: number; r0: number; c0: number; r1: number; c1: number } };
export type NameBoxRect = { r0: number; c0: number; r1: number; c1: number };

export function nameBoxText(names: readonly NameBoxName[], active: number, r: NameBoxRect, r1c1: boolean): string {
  const same = (n: NameBoxName) => n.range && n.range.sheet === active && n.range.r0 === r.r0 && n.range.c0 === r.c0 && n.range.r1 === r.r1 && n.range.c1 === r.c1;
  const named = names.find((n) => n.sheet === active && same(n)) ?? names.find((n) => n.sheet == null && same(n));
  if (named) return named.name;
  const one = (row: number, col: number) => (r1c1 ? `R${row + 1}C${col + 1}` : cellName(row, col));
  return r.r0 === r.r1 && r.c0 === r.c1 ? one(r.r0, r.c0) : `${one(r.r0, r.c0)}:${one(r.r1, r.c1)}`;
}
