// The pure rules behind the name, auditing and search tools: the name rules,
// replacement texts, the order of found cells, trace arrows and their origins
// under structural edits, stepping through error issues, Evaluate Formula's
// frames, the watch list and the stored error-check settings. Text in,
// values out; no store, no DOM.

import type { Rect, SheetId } from '../protocol/types';

// ---- names ----

/** A defined name as the workbook info lists it. */
export interface NameInfo {
  name: string;
  sheet?: SheetId | null;
  refersTo: string;
  comment?: string | null;
  hidden?: boolean;
  builtin?: string | null;
  range?: { sheet: SheetId; r0: number; c0: number; r1: number; c1: number } | null;
}

/** A row of the Name Manager: the name and its value's text. */
export interface NameRow extends NameInfo {
  value: string;
}

const LAST_ROW = 1048575;
const LAST_COL = 16383;

function colNumber(letters: string): number {
  let n = 0;
  for (const ch of letters.toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

/** Whether the text reads as a reference: a cell inside the grid (with $
 * signs or not), R, C, R<digits>[C<digits>] or C<digits>, in any case. */
export function looksLikeReference(text: string): boolean {
  const cell = /^\$?([A-Za-z]{1,3})\$?(\d+)$/.exec(text);
  if (cell) {
    const row = Number(cell[2]);
    if (colNumber(cell[1]) <= LAST_COL && row >= 1 && row <= LAST_ROW + 1) return true;
  }
  return /^[RC]$/i.test(text) || /^R\d+(C\d+)?$/i.test(text) || /^C\d+$/i.test(text);
}

/** The catalog key of the first name rule the text breaks, or null.
 * `taken` says whether another name of the scope has this lower-cased name. */
export function nameProblem(name: string, taken: (lower: string) => boolean = () => false): string | null {
  if (name.length === 0) return 'calc.names.err.empty';
  if ([...name].length > 255) return 'calc.names.err.long';
  if (/\s/u.test(name)) return 'calc.names.err.space';
  if (!/^[\p{L}_\\]/u.test(name)) return 'calc.names.err.start';
  if (!/^.[\p{L}\p{N}_.\\?]*$/u.test(name)) return 'calc.names.err.chars';
  if (/^(true|false)$/i.test(name)) return 'calc.names.err.reserved';
  if (looksLikeReference(name)) return 'calc.names.err.reference';
  if (taken(name.toLowerCase())) return 'calc.names.err.duplicate';
  return null;
}

/** Whether a name of `scope` (null: the workbook) other than `except` has
 * this name, ignoring case. */
export function nameTaken(names: readonly NameInfo[], name: string, scope: SheetId | null, except?: { name: string; sheet: SheetId | null }): boolean {
  const lower = name.toLowerCase();
  return names.some((n) => {
    const s = n.sheet ?? null;
    if (s !== scope || n.name.toLowerCase() !== lower) return false;
    return !(except && except.sheet === s && except.name.toLowerCase() === lower);
  });
}

/** The label text proposed as a new name: trimmed, white-space runs as "_". */
export function proposedName(texts: readonly (string | undefined)[]): string {
  for (const t of texts) {
    if (!t) continue;
    const name = t.trim().replace(/\s+/gu, '_');
    if (name && nameProblem(name) === null) return name;
  }
  return '';
}

/** Names visible from the Name Box: with a range, not hidden, of the
 * workbook or of `sheet`, sorted ignoring case. */
export function boxNames(names: readonly NameInfo[], sheet: SheetId): NameInfo[] {
  return names
    .filter((n) => n.range && !n.hidden && (n.sheet == null || n.sheet === sheet))
    .sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' }));
}

/** Names a formula on `sheet` can paste: not hidden, not built in, of the
 * workbook or the sheet, one per name, sorted ignoring case and accents. */
export function pastableNames(names: readonly NameInfo[], sheet: SheetId): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const n of names) {
    if (n.hidden || n.builtin || (n.sheet != null && n.sheet !== sheet)) continue;
    const key = n.name.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(n.name);
  }
  return out.sort((a, b) => a.localeCompare(b, undefined, { sensitivity: 'base' }));
}

// ---- find and replace ----

export interface FoundCell {
  sheet: SheetId;
  row: number;
  col: number;
  input: string;
  display: string;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&');
}

/** The input after replacing `query` by `replacement`, both taken
 * literally; null when nothing is replaced. Case folding goes through the
 * pattern matcher, so characters whose lower case has another length (İ, ß)
 * keep the offsets of the original text. */
export function replacementOf(input: string, query: string, replacement: string, matchCase: boolean, wholeCell: boolean): string | null {
  if (query === '') return null;
  const flags = matchCase ? 'u' : 'iu';
  if (wholeCell) return new RegExp(`^${escapeRegExp(query)}$`, flags).test(input) ? replacement : null;
  const re = new RegExp(escapeRegExp(query), `g${flags}`);
  if (!re.test(input)) return null;
  re.lastIndex = 0;
  return input.replace(re, () => replacement);
}

/** Found cells in the order Find steps through them: by the sheet's place
 * in the workbook, then row, then column. */
export function orderFound(cells: readonly FoundCell[], sheetOrder: readonly SheetId[]): FoundCell[] {
  const place = new Map(sheetOrder.map((id, i) => [id, i]));
  const at = (s: SheetId) => place.get(s) ?? sheetOrder.length;
  return [...cells].sort((a, b) => at(a.sheet) - at(b.sheet) || a.row - b.row || a.col - b.col);
}

/** The next found cell after the position (the sheet's place, row, column)
 * or, backwards, the last before it; wrapping around. Binary search: the
 * list is ordered once per query. */
export function nextFound(ordered: readonly FoundCell[], sheetOrder: readonly SheetId[], pos: { sheet: SheetId; row: number; col: number }, backwards: boolean): FoundCell | null {
  if (ordered.length === 0) return null;
  const place = new Map(sheetOrder.map((id, i) => [id, i]));
  const key = (s: SheetId, r: number, c: number): [number, number, number] => [place.get(s) ?? sheetOrder.length, r, c];
  const cmp = (a: [number, number, number], b: [number, number, number]) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
  const here = key(pos.sheet, pos.row, pos.col);
  // First index whose cell is after `here` (or at it, for backwards).
  let lo = 0;
  let hi = ordered.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const c = cmp(key(ordered[mid].sheet, ordered[mid].row, ordered[mid].col), here);
    if (backwards ? c < 0 : c <= 0) lo = mid + 1;
    else hi = mid;
  }
  if (backwards) return lo > 0 ? ordered[lo - 1] : ordered[ordered.length - 1];
  return lo < ordered.length ? ordered[lo] : ordered[0];
}

// ---- trace arrows ----

export type TraceKind = 'precedents' | 'dependents';

export interface SheetRect {
  sheet: SheetId;
  r0: number;
  c0: number;
  r1: number;
  c1: number;
}

export interface TraceArrow {
  sheet: SheetId;
  kind: TraceKind;
  from: Rect;
  to: { row: number; col: number };
  external: boolean;
}

export interface TraceOrigin {
  kind: TraceKind;
  sheet: SheetId;
  row: number;
  col: number;
}

/** The arrows of one traced cell from the back end's answer. */
export function arrowsOf(origin: TraceOrigin, refs: readonly SheetRect[]): TraceArrow[] {
  const out: TraceArrow[] = [];
  const cell = { r0: origin.row, c0: origin.col, r1: origin.row, c1: origin.col };
  for (const r of refs) {
    const rect = { r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 };
    if (origin.kind === 'precedents') {
      const self = r.sheet === origin.sheet && r.r0 === origin.row && r.c0 === origin.col && r.r1 === origin.row && r.c1 === origin.col;
      if (self) continue;
      out.push({ sheet: origin.sheet, kind: 'precedents', from: rect, to: { row: origin.row, col: origin.col }, external: r.sheet !== origin.sheet });
    } else if (r.sheet === origin.sheet) {
      out.push({ sheet: origin.sheet, kind: 'dependents', from: cell, to: { row: r.r0, col: r.c0 }, external: false });
    } else {
      out.push({ sheet: r.sheet, kind: 'dependents', from: cell, to: { row: r.r0, col: r.c0 }, external: true });
    }
  }
  return out;
}

function sameArrow(a: TraceArrow, b: TraceArrow): boolean {
  return (
    a.sheet === b.sheet && a.kind === b.kind && a.external === b.external &&
    a.from.r0 === b.from.r0 && a.from.c0 === b.from.c0 && a.from.r1 === b.from.r1 && a.from.c1 === b.from.c1 &&
    a.to.row === b.to.row && a.to.col === b.to.col
  );
}

/** The shown arrows with the new ones added, exact duplicates dropped. */
export function addArrows(shown: readonly TraceArrow[], added: readonly TraceArrow[]): TraceArrow[] {
  const out = [...shown];
  for (const a of added) if (!out.some((b) => sameArrow(a, b))) out.push(a);
  return out;
}

export interface StructuralChange {
  sheet: SheetId;
  kind: 'insertRows' | 'deleteRows' | 'insertCols' | 'deleteCols' | 'shiftCells';
  at: number;
  count: number;
}

/** An origin moved through one structural edit of its sheet; null when its
 * own row or column was deleted. Cell shifts leave it. */
export function moveOrigin<T extends { sheet: SheetId; row: number; col: number }>(origin: T, change: StructuralChange): T | null {
  if (change.sheet !== origin.sheet) return origin;
  const rows = change.kind === 'insertRows' || change.kind === 'deleteRows';
  const pos = rows ? origin.row : origin.col;
  const set = (v: number): T => (rows ? { ...origin, row: v } : { ...origin, col: v });
  switch (change.kind) {
    case 'insertRows':
    case 'insertCols':
      return change.at <= pos ? set(pos + change.count) : origin;
    case 'deleteRows':
    case 'deleteCols':
      if (pos < change.at) return origin;
      if (pos < change.at + change.count) return null;
      return set(pos - change.count);
    case 'shiftCells':
      return origin;
  }
}

// ---- error checks ----

export const ERROR_RULES = ['errorValue', 'inconsistentFormula', 'numberAsText', 'emptyCellRefs', 'unlockedFormula'] as const;
export type ErrorRule = (typeof ERROR_RULES)[number];

export interface ErrorIssue {
  row: number;
  col: number;
  rule: ErrorRule;
  suggestion?: string;
}

export interface ErrorSettings {
  background: boolean;
  rules: ErrorRule[];
}

export function defaultErrorSettings(): ErrorSettings {
  return { background: true, rules: ['errorValue', 'inconsistentFormula', 'numberAsText', 'unlockedFormula'] };
}

/** The stored settings read defensively: text that is not JSON or not an
 * object gives the defaults, members of the wrong type their default,
 * unknown rules are dropped. */
export function parseErrorSettings(text: string | null): ErrorSettings {
  const d = defaultErrorSettings();
  if (text === null) return d;
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return d;
  }
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return d;
  const o = v as Record<string, unknown>;
  const background = typeof o.background === 'boolean' ? o.background : d.background;
  const rules = Array.isArray(o.rules)
    ? ERROR_RULES.filter((r) => (o.rules as unknown[]).includes(r))
    : d.rules;
  return { background, rules };
}

/** The next issue after the cell (at or after it when inclusive) or,
 * backwards, the last before it; wrapping. Issues in any order. */
export function stepIssue(issues: readonly ErrorIssue[], at: { row: number; col: number }, direction: 1 | -1, inclusive = false): ErrorIssue | null {
  if (issues.length === 0) return null;
  const sorted = [...issues].sort((a, b) => a.row - b.row || a.col - b.col);
  const cmp = (i: ErrorIssue) => i.row - at.row || i.col - at.col;
  if (direction === 1) return sorted.find((i) => (inclusive ? cmp(i) >= 0 : cmp(i) > 0)) ?? sorted[0];
  for (let k = sorted.length - 1; k >= 0; k--) if (cmp(sorted[k]) < 0) return sorted[k];
  return sorted[sorted.length - 1];
}

/** Ignored issues kept by sheet, row, column and rule. */
export function ignoreKey(sheet: SheetId, issue: { row: number; col: number; rule: string }): string {
  return `${sheet}:${issue.row}:${issue.col}:${issue.rule}`;
}

// ---- Evaluate Formula ----

export interface EvalStep {
  text: string;
  start: number;
  end: number;
  value: string;
  stepIn?: SheetRect;
}

export interface Evaluation {
  formula: string;
  steps: EvalStep[];
  result: string;
}

export interface EvalFrame {
  sheet: SheetId;
  row: number;
  col: number;
  evaluation: Evaluation;
  /** The step shown; steps.length once the formula is evaluated. */
  index: number;
}

export function frameDone(f: EvalFrame): boolean {
  return f.index >= f.evaluation.steps.length;
}

/** Evaluate: the top frame one step on, or back to its first step when done. */
export function evalNext(frames: readonly EvalFrame[]): EvalFrame[] {
  if (frames.length === 0) return [];
  const top = frames[frames.length - 1];
  const index = frameDone(top) ? 0 : top.index + 1;
  return [...frames.slice(0, -1), { ...top, index }];
}

/** Step Out: the top frame dropped and the one below one step on (not past its end). */
export function stepOut(frames: readonly EvalFrame[]): EvalFrame[] {
  if (frames.length <= 1) return [...frames];
  const below = frames[frames.length - 2];
  const index = Math.min(below.index + 1, below.evaluation.steps.length);
  return [...frames.slice(0, -2), { ...below, index }];
}

/** What the Evaluation box shows: the step's text and its underlined span, or the result. */
export function frameText(f: EvalFrame): { text: string; start: number; end: number } {
  const step = f.evaluation.steps[f.index];
  if (!step) return { text: f.evaluation.formula ? `=${f.evaluation.result}` : f.evaluation.result, start: 0, end: 0 };
  return { text: step.text, start: step.start, end: step.end };
}

// ---- the watch window ----

export const MAX_WATCHES = 100;

export interface WatchCell {
  sheet: SheetId;
  row: number;
  col: number;
}

/** The watches with the cells of the rectangle added row by row, skipping
 * watched ones, until MAX_WATCHES. */
export function addWatches(watches: readonly WatchCell[], sheet: SheetId, rect: Rect): WatchCell[] {
  const out = [...watches];
  const have = new Set(out.map((w) => `${w.sheet}:${w.row}:${w.col}`));
  for (let r = rect.r0; r <= rect.r1 && out.length < MAX_WATCHES; r++) {
    for (let c = rect.c0; c <= rect.c1 && out.length < MAX_WATCHES; c++) {
      const key = `${sheet}:${r}:${c}`;
      if (have.has(key)) continue;
      have.add(key);
      out.push({ sheet, row: r, col: c });
    }
  }
  return out;
}

// ---- calculation state ----

export type CalcMode = 'automatic' | 'automaticNoTables' | 'manual';

export interface CalcOptions {
  mode: CalcMode;
  fullCalcOnLoad: boolean;
  r1c1: boolean;
}

export interface CalcState {
  options: CalcOptions;
  needsCalc: boolean;
}

/** The workbook info's calculation state; a missing or malformed one counts
 * as automatic, full calculation on load, A1 style, nothing pending. */
export function calcStateOf(v: unknown): CalcState {
  const o = (typeof v === 'object' && v !== null ? v : {}) as Record<string, unknown>;
  const opts = (typeof o.options === 'object' && o.options !== null ? o.options : {}) as Record<string, unknown>;
  const mode: CalcMode = opts.mode === 'manual' || opts.mode === 'automaticNoTables' ? opts.mode : 'automatic';
  return {
    options: { mode, fullCalcOnLoad: typeof opts.fullCalcOnLoad === 'boolean' ? opts.fullCalcOnLoad : true, r1c1: opts.r1c1 === true },
    needsCalc: o.needsCalc === true,
  };
}
