// The Rules Manager's model: the applies-to texts of its rows, their parsing
// back into ranges, and the commands that turn the rules as loaded into the
// rows as edited (sent together as one compound).

import type { Rect } from '../protocol/types';
import type { CfRule } from './quick';

const MAX_ROW = 1048575;
const MAX_COL = 16383;

function colName(c: number): string {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

/** A range as an absolute reference: whole columns, whole rows, a cell or a block. */
export function absoluteRange(r: Rect): string {
  if (r.r0 === 0 && r.r1 === MAX_ROW) return `$${colName(r.c0)}:$${colName(r.c1)}`;
  if (r.c0 === 0 && r.c1 === MAX_COL) return `$${r.r0 + 1}:$${r.r1 + 1}`;
  const a = `$${colName(r.c0)}$${r.r0 + 1}`;
  return r.r0 === r.r1 && r.c0 === r.c1 ? a : `${a}:$${colName(r.c1)}$${r.r1 + 1}`;
}

export function appliesToText(ranges: Rect[]): string {
  return ranges.map(absoluteRange).join(',');
}

function colIndex(letters: string): number {
  let c = 0;
  for (const ch of letters) c = c * 26 + (ch.charCodeAt(0) - 64);
  return c - 1;
}

const CELL = /^([A-Z]{1,3})(\d{1,7})$/;
const COLS = /^([A-Z]{1,3}):([A-Z]{1,3})$/;
const ROWS = /^(\d{1,7}):(\d{1,7})$/;

function cell(text: string): { row: number; col: number } | null {
  const m = CELL.exec(text);
  if (!m) return null;
  const row = Number(m[2]) - 1;
  const col = colIndex(m[1]);
  return row < 0 || row > MAX_ROW || col > MAX_COL ? null : { row, col };
}

function part(text: string): Rect | null {
  let m = COLS.exec(text);
  if (m) {
    const a = colIndex(m[1]);
    const b = colIndex(m[2]);
    return a > MAX_COL || b > MAX_COL ? null : { r0: 0, c0: Math.min(a, b), r1: MAX_ROW, c1: Math.max(a, b) };
  }
  m = ROWS.exec(text);
  if (m) {
    const a = Number(m[1]) - 1;
    const b = Number(m[2]) - 1;
    return a < 0 || b < 0 || a > MAX_ROW || b > MAX_ROW ? null : { r0: Math.min(a, b), c0: 0, r1: Math.max(a, b), c1: MAX_COL };
  }
  const halves = text.split(':');
  if (halves.length > 2) return null;
  const p = cell(halves[0]);
  const q = halves.length === 2 ? cell(halves[1]) : p;
  if (!p || !q) return null;
  return { r0: Math.min(p.row, q.row), c0: Math.min(p.col, q.col), r1: Math.max(p.row, q.row), c1: Math.max(p.col, q.col) };
}

/**
 * An applies-to text as ranges: one leading "=" dropped, parts split at "," or
 * ";", each trimmed, "$" removed and upper-cased. Null when any part is empty
 * or not a cell, block, column range or row range inside the sheet. Linear in
 * the text's length, so a text of thousands of parts answers at once.
 */
export function parseAppliesTo(text: string): Rect[] | null {
  const body = text.trim().replace(/^=/, '');
  const out: Rect[] = [];
  for (const raw of body.split(/[,;]/)) {
    const r = part(raw.trim().replaceAll('$', '').toUpperCase());
    if (!r) return null;
    out.push(r);
  }
  return out;
}

/** A manager row: its rule (id 0 when new) as edited. */
export interface ManagerRow {
  rule: CfRule;
}

const sameRule = (a: CfRule, b: CfRule) => JSON.stringify({ ...a, priority: 0 }) === JSON.stringify({ ...b, priority: 0 });

/**
 * The commands from the loaded rules to the rows: removals of the ids no row
 * has, then per row at position p (priority p + 1) an add for a new rule, an
 * update for a changed one, or a reorder when an unchanged rule stands
 * elsewhere in the running order.
 */
export function managerCommands(sheet: number, loaded: CfRule[], rows: ManagerRow[]): object[] {
  const kept = new Set(rows.map((r) => r.rule.id).filter((id) => id !== 0));
  const out: object[] = [];
  const order: number[] = [];
  const byId = new Map(loaded.map((r) => [r.id, r]));
  for (const r of loaded) {
    if (kept.has(r.id)) order.push(r.id);
    else out.push({ type: 'removeCfRule', sheet, id: r.id });
  }
  rows.forEach((row, p) => {
    const rule = { ...row.rule, priority: p + 1 };
    const old = byId.get(rule.id);
    if (rule.id === 0 || !old) {
      out.push({ type: 'addCfRule', sheet, rule: { ...rule, id: 0 } });
      order.splice(p, 0, 0);
      return;
    }
    const at = order.indexOf(rule.id);
    if (!sameRule(old, rule)) {
      out.push({ type: 'updateCfRule', sheet, rule });
    } else if (at !== p) {
      out.push({ type: 'reorderCfRule', sheet, id: rule.id, priority: p + 1 });
    } else return;
    order.splice(at, 1);
    order.splice(p, 0, rule.id);
  });
  return out;
}

/** "Cell Value > 10", "Top 10%", "Data Bar": a rule in one line, as a catalog key and its values. */
export function ruleDescription(rule: CfRule): { key: string; params?: Record<string, string | number> } {
  const t = (key: string, params?: Record<string, string | number>) => ({ key, params });
  const k = rule.kind as Record<string, unknown> & { type: string };
  const shown = (f: unknown) => {
    const s = String(f ?? '');
    return /^".*"$/s.test(s) ? s.slice(1, -1).replaceAll('""', '"') : s;
  };
  switch (k.type) {
    case 'cellIs': {
      const [a, b] = (k.formulas as string[]).map(shown);
      return t(`calc.cf.desc.${k.op as string}`, { a, b });
    }
    case 'expression':
      return t('calc.cf.desc.formula', { formula: `=${k.formula as string}` });
    case 'containsText':
    case 'notContainsText':
    case 'beginsWith':
    case 'endsWith':
      return t(`calc.cf.desc.${k.type}`, { text: k.text as string });
    case 'top10':
      return t(`calc.cf.desc.${k.bottom ? 'bottom' : 'top'}${k.percent ? 'Percent' : ''}`, { n: k.rank as number });
    case 'aboveAverage':
      if (k.stdDev !== undefined) return t(k.above ? 'calc.cf.desc.stdAbove' : 'calc.cf.desc.stdBelow', { n: k.stdDev as number });
      return t(`calc.cf.desc.${k.equal ? (k.above ? 'equalAbove' : 'equalBelow') : k.above ? 'above' : 'below'}`);
    case 'timePeriod':
      return t(`calc.cf.desc.period.${k.period as string}`);
    default:
      return t(`calc.cf.desc.${k.type}`);
  }
}

const overlaps = (a: Rect, b: Rect) => a.r0 <= b.r1 && b.r0 <= a.r1 && a.c0 <= b.c1 && b.c0 <= a.c1;

/** The positions of the rows a scope lists: all (null) or those with a range overlapping its rectangle. */
export function visibleRows(rows: readonly { rule: CfRule }[], scope: Rect | null): number[] {
  const out: number[] = [];
  rows.forEach((row, i) => {
    if (!scope || row.rule.ranges.some((r) => overlaps(r, scope))) out.push(i);
  });
  return out;
}

/**
 * Move Up (-1) or Down (+1): the selected row changes places with its listed
 * neighbour in the full list, rows the scope hides staying where they are.
 * Answers the new rows and the selected row's new position, or null at an end.
 */
export function moveRow<T>(rows: readonly T[], visible: readonly number[], sel: number, by: -1 | 1): { rows: T[]; sel: number } | null {
  const at = visible.indexOf(sel);
  const to = visible[at + by];
  if (at < 0 || to === undefined) return null;
  const next = [...rows];
  [next[sel], next[to]] = [next[to], next[sel]];
  return { rows: next, sel: to };
}

/** The row selected after deleting the selected one: the next listed row, else the previous, as a position in the list without it. */
export function selectionAfterDelete(visible: readonly number[], sel: number): number {
  const at = visible.indexOf(sel);
  const next = visible[at + 1];
  if (next !== undefined) return next - 1;
  const prev = visible[at - 1];
  return prev ?? 0;
}
