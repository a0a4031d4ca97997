// Move PivotTable, Change PivotTable Data Source and Show Report Filter
// Pages as data: what each dialog opens with, when OK is enabled, and the
// command it sends.

import { fieldName } from './common';
import { absRefText, parseRange, type SheetName } from '../../formula/sheetRefs';
import { parseSource } from '../refs';
import type { PivotCommand, PivotInfo } from './types';

const sheetName = (sheets: SheetName[], id: number | undefined) => sheets.find((s) => s.id === id)?.name ?? sheets[0]?.name ?? '';

export interface MoveState {
  newSheet: boolean;
  location: string;
}

/** Existing worksheet, at the pivot's top-left cell on the active sheet. */
export function moveInitial(info: PivotInfo, sheets: SheetName[], active: number): MoveState {
  const l = info.table.location ?? { r0: 0, c0: 0, r1: 0, c1: 0 };
  return { newSheet: false, location: absRefText(sheetName(sheets, active), { r0: l.r0, c0: l.c0, r1: l.r0, c1: l.c0 }) };
}

/** "movePivot" to a new sheet, or to the first cell of the typed reference; null while it does not parse. */
export function moveCommand(s: MoveState, info: PivotInfo, sheets: SheetName[], active: number): PivotCommand | null {
  if (s.newSheet) return { type: 'movePivot', id: info.table.id, target: { kind: 'newSheet' } };
  const r = parseRange(s.location, sheets, active);
  return r && { type: 'movePivot', id: info.table.id, target: { kind: 'cell', sheet: r.sheet, row: r.r0, col: r.c0 } };
}

/** The source as a reference with its sheet, or its name. */
export function sourceInitial(info: PivotInfo): string {
  const src = info.source;
  if (!src) return '';
  return src.kind === 'range' ? absRefText(src.sheet, src) : src.name;
}

export function sourceCommand(text: string, info: PivotInfo, sheets: SheetName[], active: number): PivotCommand | null {
  const source = parseSource(text, sheets, active);
  return source && { type: 'changePivotSource', id: info.table.id, source };
}

/** The report filter fields, with their names, the first chosen at the start. */
export function pageFields(info: PivotInfo): { field: number; name: string }[] {
  return info.table.filters.map((p) => ({ field: p.field, name: fieldName(info, p.field) }));
}

export function filterPagesCommand(info: PivotInfo, field: number | null): PivotCommand | null {
  return field === null || !info.table.filters.some((p) => p.field === field) ? null : { type: 'showReportFilterPages', id: info.table.id, field };
}
