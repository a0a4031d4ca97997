// Page Break Preview: the pages printing would make of a sheet, as lines and
// page areas in sheet coordinates. The pagination is the print job's own,
// run on the sheet's rows and columns from A1 to its used corner with its
// manual breaks and print titles, so the preview shows the pages a print
// gives. The manual break commands of Page Layout › Breaks live here too.

import type { CalcCommand, SheetId, SheetInfo } from '../protocol/types';
import type { CalcStore } from '../store/store';
import { printTitles } from './names';
import { printableArea, type PrintOptions } from './options';
import { paginate, type Band } from './paginate';

export type { BreakAxis } from '../grid/marks';
import type { BreakAxis } from '../grid/marks';

/** A line at the first row or column of a page other than the first. */
export interface BreakLine {
  at: number;
  manual: boolean;
}

export interface BreakPreview {
  /** the printed corner: rows 0..lastRow, columns 0..lastCol */
  lastRow: number;
  lastCol: number;
  rows: BreakLine[];
  cols: BreakLine[];
  rowBands: Band[];
  colBands: Band[];
}

export interface PreviewSource {
  used: { lastRow: number; lastCol: number };
  rowHeight(row: number): number;
  colWidth(col: number): number;
  breaks: { rows: readonly number[]; cols: readonly number[] };
  titles: { rows?: Band; cols?: Band };
  options: PrintOptions;
}

function lines(bands: Band[], manual: ReadonlySet<number>): BreakLine[] {
  return bands.slice(1).map(([first]) => ({ at: first, manual: manual.has(first) }));
}

/** The pages of a sheet; null for a sheet without used cells. */
export function breakPreview(src: PreviewSource): BreakPreview | null {
  const { lastRow, lastCol } = src.used;
  if (lastRow < 0 || lastCol < 0) return null;
  const rowHeights = new Float64Array(lastRow + 1);
  for (let r = 0; r <= lastRow; r++) rowHeights[r] = src.rowHeight(r);
  const colWidths = new Float64Array(lastCol + 1);
  for (let c = 0; c <= lastCol; c++) colWidths[c] = src.colWidth(c);
  const p = paginate({
    colWidths,
    rowHeights,
    options: src.options,
    printable: printableArea(src.options),
    breaks: { rows: [...src.breaks.rows], cols: [...src.breaks.cols] },
    titles: src.titles,
  });
  return {
    lastRow,
    lastCol,
    rows: lines(p.rowBands, new Set(src.breaks.rows)),
    cols: lines(p.colBands, new Set(src.breaks.cols)),
    rowBands: p.rowBands,
    colBands: p.colBands,
  };
}

/** The manual breaks of one axis of a sheet: positive, unique, ascending. */
export function manualBreaks(info: SheetInfo | null | undefined, axis: BreakAxis): number[] {
  const v = axis === 'rows' ? info?.rowBreaks : info?.colBreaks;
  const list = Array.isArray(v) ? v.filter((n): n is number => Number.isInteger(n) && n > 0) : [];
  return [...new Set(list)].sort((a, b) => a - b);
}

/** The breaks of an axis with `from` taken out and `to` put in (at least 1): a dragged break line. */
export function movedBreaks(breaks: readonly number[], from: number, to: number): number[] {
  const kept = breaks.filter((b) => b !== from);
  kept.push(Math.max(1, to));
  return [...new Set(kept)].sort((a, b) => a - b);
}

function setBreaks(sheet: SheetId, axis: BreakAxis, breaks: number[]): CalcCommand {
  return { type: 'setPageBreaks', sheet, axis, breaks };
}

/** Insert Page Break at a cell: a row break above it (row > 0) and a column break left of it (col > 0). */
export function insertBreakCommands(info: SheetInfo, row: number, col: number): CalcCommand[] {
  const out: CalcCommand[] = [];
  const rows = manualBreaks(info, 'rows');
  const cols = manualBreaks(info, 'cols');
  if (row > 0 && !rows.includes(row)) out.push(setBreaks(info.id, 'rows', movedBreaks(rows, -1, row)));
  if (col > 0 && !cols.includes(col)) out.push(setBreaks(info.id, 'cols', movedBreaks(cols, -1, col)));
  return out;
}

/** Remove Page Break at a cell: the breaks standing at its row and at its column. */
export function removeBreakCommands(info: SheetInfo, row: number, col: number): CalcCommand[] {
  const out: CalcCommand[] = [];
  const rows = manualBreaks(info, 'rows');
  const cols = manualBreaks(info, 'cols');
  if (rows.includes(row)) out.push(setBreaks(info.id, 'rows', rows.filter((b) => b !== row)));
  if (cols.includes(col)) out.push(setBreaks(info.id, 'cols', cols.filter((b) => b !== col)));
  return out;
}

/** Reset All Page Breaks: both lists emptied (only the axes that hold any). */
export function resetBreakCommands(info: SheetInfo): CalcCommand[] {
  const out: CalcCommand[] = [];
  if (manualBreaks(info, 'rows').length) out.push(setBreaks(info.id, 'rows', []));
  if (manualBreaks(info, 'cols').length) out.push(setBreaks(info.id, 'cols', []));
  return out;
}

/** Sends break commands as one undo step; false when there was nothing to send or it failed. */
export function applyBreaks(store: CalcStore, commands: CalcCommand[]): Promise<boolean> {
  if (commands.length === 0) return Promise.resolve(false);
  return store.applyChecked(commands.length === 1 ? commands[0] : { type: 'compound', commands });
}

// One preview per sheet, made again when the document, the sheet's geometry
// or the print options change: paginating a million rows is not a per-frame cost.
const memo = new WeakMap<CalcStore, { key: string; geometry: unknown; options: PrintOptions; info: unknown; value: BreakPreview | null }>();

/** The preview of the active sheet as the grid paints it. */
export function sheetBreakPreview(store: CalcStore): BreakPreview | null {
  const st = store.getState();
  const sheet = st.activeSheet;
  const info = store.sheetInfo();
  if (!info) return null;
  const geo = store.geometry(sheet);
  const used = store.usedExtent(sheet);
  const key = `${sheet}:${st.revision}:${used.lastRow}:${used.lastCol}`;
  const held = memo.get(store);
  if (held && held.key === key && held.geometry === geo && held.options === st.printOptions && held.info === st.info) return held.value;
  const value = breakPreview({
    used,
    rowHeight: (r) => (geo.row.hidden(r) ? 0 : geo.row.size(r)),
    colWidth: (c) => (geo.col.hidden(c) ? 0 : geo.col.size(c)),
    breaks: { rows: manualBreaks(info, 'rows'), cols: manualBreaks(info, 'cols') },
    titles: printTitles(st.info, sheet),
    options: st.printOptions,
  });
  memo.set(store, { key, geometry: geo, options: st.printOptions, info: st.info, value });
  return value;
}

/** Moves the manual break of `axis` at `from` to `to` on the active sheet. */
export function moveBreak(store: CalcStore, axis: BreakAxis, from: number, to: number): void {
  const info = store.sheetInfo();
  if (!info) return;
  void applyBreaks(store, [{ type: 'setPageBreaks', sheet: info.id, axis, breaks: movedBreaks(manualBreaks(info, axis), from, to) }]);
}
