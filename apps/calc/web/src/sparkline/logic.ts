// The pure rules of the sparkline dialogs and ribbon: reading range texts,
// fitting a data range to a row or column of location cells, placing a new
// or edited group in a sheet's list, and grouping, ungrouping and clearing.
// Every rule takes a sheet's list of groups and gives a new one.

import type { Rect, SheetId } from '../protocol/types';
import { parseRange, rectText, refText, type SheetName, type SheetRange } from '../formula/sheetRefs';
import type { Sparkline, SparklineGroup, SparklineKind } from './types';

export const MESSAGES = {
  data: 'calc.spark.err.data',
  location: 'calc.spark.err.location',
  shape: 'calc.spark.err.shape',
  mismatch: 'calc.spark.err.mismatch',
} as const;
export type SparkError = (typeof MESSAGES)[keyof typeof MESSAGES];

/** The sparklines that location cells (one row or one column, taken row by
 * row) get from a data range; an error key when the two do not fit. */
export function fitSparklines(data: SheetRange, location: Rect): Sparkline[] | SparkError {
  const rows = data.r1 - data.r0 + 1;
  const cols = data.c1 - data.c0 + 1;
  const cells: { row: number; col: number }[] = [];
  for (let r = location.r0; r <= location.r1; r++) for (let c = location.c0; c <= location.c1; c++) cells.push({ row: r, col: c });
  const n = cells.length;
  const byRow = () => cells.map((at, i) => ({ ...at, data: refText(data.name, { r0: data.r0 + i, c0: data.c0, r1: data.r0 + i, c1: data.c1 }) }));
  const byCol = () => cells.map((at, i) => ({ ...at, data: refText(data.name, { r0: data.r0, c0: data.c0 + i, r1: data.r1, c1: data.c0 + i }) }));
  if (n === 1) return rows === 1 || cols === 1 ? [{ ...cells[0], data: refText(data.name, data) }] : MESSAGES.mismatch;
  if (location.c0 === location.c1) {
    if (rows === n) return byRow();
    if (cols === n) return byCol();
    return MESSAGES.mismatch;
  }
  if (cols === n) return byCol();
  if (rows === n) return byRow();
  return MESSAGES.mismatch;
}

/** The texts of Create Sparklines (or Edit Group Location & Data) read into sparklines, or the message that refuses them. */
export function readPlacement(dataText: string, locationText: string, sheets: readonly SheetName[], active: SheetId): Sparkline[] | SparkError {
  const data = parseRange(dataText, sheets, active);
  if (!data) return MESSAGES.data;
  const location = parseRange(locationText, sheets, active);
  if (!location || location.sheet !== active) return MESSAGES.location;
  if (location.r0 !== location.r1 && location.c0 !== location.c1) return MESSAGES.shape;
  return fitSparklines(data, location);
}

/** Edit Single Sparkline's Data: one row or one column, written with its sheet. */
export function readSingleData(text: string, sheets: readonly SheetName[], active: SheetId): string | SparkError {
  const data = parseRange(text, sheets, active);
  if (!data || (data.r0 !== data.r1 && data.c0 !== data.c1)) return MESSAGES.data;
  return refText(data.name, data);
}

const cellKey = (s: { row: number; col: number }) => s.row * 16384 + s.col;

/** The list with `group` in it: other groups lose their sparklines at its
 * cells (emptied groups go), and it stands at `at` (its old position) or last. */
export function placeGroup(groups: readonly SparklineGroup[], group: SparklineGroup, at?: number): SparklineGroup[] {
  const taken = new Set(group.sparklines.map(cellKey));
  const out: SparklineGroup[] = [];
  let placed = false;
  groups.forEach((g, i) => {
    if (i === at) {
      out.push(group);
      placed = true;
      return;
    }
    const kept = g.sparklines.filter((s) => !taken.has(cellKey(s)));
    if (kept.length === g.sparklines.length) out.push(g);
    else if (kept.length > 0) out.push({ ...g, sparklines: kept });
  });
  if (!placed) out.push(group);
  return out;
}

/** A new group of that kind (line is the default and left out). */
export function newGroup(kind: SparklineKind, sparklines: Sparkline[]): SparklineGroup {
  return kind === 'line' ? { sparklines } : { kind, sparklines };
}

/** The dialog's starting texts for a group: the bounding range of its data (with the sheet) and the range of its cells. */
export function groupTexts(group: SparklineGroup, sheets: readonly SheetName[], active: SheetId): { data: string; location: string } {
  const cells = group.sparklines;
  const location = cells.length ? rectText(bounds(cells.map((s) => ({ r0: s.row, c0: s.col, r1: s.row, c1: s.col })))) : '';
  const ranges = cells.map((s) => parseRange(s.data, sheets, active));
  if (ranges.length === 0 || ranges.some((r) => !r) || ranges.some((r) => r!.sheet !== ranges[0]!.sheet)) return { data: cells[0]?.data ?? '', location };
  const rs = ranges as SheetRange[];
  return { data: refText(rs[0].name, bounds(rs)), location };
}

/** The smallest rectangle holding them all, by a loop: a group may hold more sparklines than a call takes arguments. */
function bounds(list: readonly Rect[]): Rect {
  const out = { r0: Infinity, c0: Infinity, r1: -Infinity, c1: -Infinity };
  for (const r of list) {
    if (r.r0 < out.r0) out.r0 = r.r0;
    if (r.c0 < out.c0) out.c0 = r.c0;
    if (r.r1 > out.r1) out.r1 = r.r1;
    if (r.c1 > out.c1) out.c1 = r.c1;
  }
  return out;
}

const inRect = (r: Rect, s: { row: number; col: number }) => s.row >= r.r0 && s.row <= r.r1 && s.col >= r.c0 && s.col <= r.c1;

/** The groups a change applies to: the one at the active cell when it has a sparkline, else every group with a sparkline in the selection. */
export function touchedGroups(groups: readonly SparklineGroup[], areas: readonly Rect[], active: { row: number; col: number }): number[] {
  const at = groups.findIndex((g) => g.sparklines.some((s) => s.row === active.row && s.col === active.col));
  if (at >= 0) return [at];
  const out: number[] = [];
  groups.forEach((g, i) => {
    if (g.sparklines.some((s) => areas.some((a) => inRect(a, s)))) out.push(i);
  });
  return out;
}

/** Every group touching the selection as one, with the settings of the group
 * at the active cell (else the first touched), at the first touched group's place. */
export function mergeGroups(groups: readonly SparklineGroup[], areas: readonly Rect[], active: { row: number; col: number }): SparklineGroup[] {
  const touched = groups.map((g, i) => (g.sparklines.some((s) => areas.some((a) => inRect(a, s))) ? i : -1)).filter((i) => i >= 0);
  if (touched.length < 2) return [...groups];
  const lead = groups.findIndex((g) => g.sparklines.some((s) => s.row === active.row && s.col === active.col));
  const base = groups[touched.includes(lead) ? lead : touched[0]];
  const merged: SparklineGroup = { ...base, sparklines: touched.flatMap((i) => groups[i].sparklines) };
  const out: SparklineGroup[] = [];
  groups.forEach((g, i) => {
    if (i === touched[0]) out.push(merged);
    else if (!touched.includes(i)) out.push(g);
  });
  return out;
}

/** Touched groups split into one group per sparkline, in place. */
export function splitGroups(groups: readonly SparklineGroup[], touched: readonly number[]): SparklineGroup[] {
  return groups.flatMap((g, i) => (touched.includes(i) ? g.sparklines.map((s) => ({ ...g, sparklines: [s] })) : [g]));
}

/** Clear Selected Sparklines: the selected cells lose theirs; emptied groups go. */
export function clearCells(groups: readonly SparklineGroup[], areas: readonly Rect[]): SparklineGroup[] {
  return groups.flatMap((g) => {
    const kept = g.sparklines.filter((s) => !areas.some((a) => inRect(a, s)));
    return kept.length === 0 ? [] : kept.length === g.sparklines.length ? [g] : [{ ...g, sparklines: kept }];
  });
}

/** A group's kind changed; leaving line also turns markers off. */
export function withKind(g: SparklineGroup, kind: SparklineKind): SparklineGroup {
  const out: SparklineGroup = { ...g, kind };
  if (kind !== 'line') delete out.markers;
  return out;
}

/** Sets a group member, leaving out the values the document writes as absent (false flags, 0.75 pt, gap, individual axes). */
export function withMember<K extends keyof SparklineGroup>(g: SparklineGroup, key: K, value: SparklineGroup[K]): SparklineGroup {
  const out: SparklineGroup = { ...g, [key]: value };
  const v = value as unknown;
  const absent =
    v === undefined ||
    v === null ||
    v === false ||
    (key === 'lineWeight' && v === 0.75) ||
    (key === 'emptyCells' && v === 'gap') ||
    ((key === 'minAxis' || key === 'maxAxis') && (v as { type?: string }).type === 'individual');
  if (absent) delete out[key];
  return out;
}

/** Structural equality of two group lists (numbers compared by value, 0 = −0). */
export function sameGroups(a: readonly SparklineGroup[], b: readonly SparklineGroup[]): boolean {
  return JSON.stringify(a.map(normal)) === JSON.stringify(b.map(normal));
}

function normal(g: SparklineGroup): unknown {
  const sorted: Record<string, unknown> = {};
  for (const k of Object.keys(g).sort()) {
    const v = (g as unknown as Record<string, unknown>)[k];
    if (v === undefined) continue;
    sorted[k] = v;
  }
  return sorted;
}
