// Insert Calculated Field and Calculated Item as data: the existing ones,
// the name and formula typed, inserting a field or item name into the
// formula, and the "setCalculatedField" / "setCalculatedItem" commands of
// Add, Modify and Delete.

import type { PivotCommand, PivotInfo, PivotItem } from './types';

/** An existing calculated field (its cache index) or calculated item (its item index). */
export interface CalcEntry {
  name: string;
  formula: string;
  at: number;
}

/** Which dialog: the table's calculated fields, or the calculated items of one field. */
export type CalcTarget = { kind: 'field' } | { kind: 'item'; field: number };

export interface CalcState {
  name: string;
  formula: string;
}

export const START_FORMULA = '= 0';

export function calcEntries(info: PivotInfo, target: CalcTarget): CalcEntry[] {
  if (target.kind === 'field') return info.fields.filter((f) => typeof f.formula === 'string').map((f) => ({ name: f.name, formula: f.formula!, at: f.index }));
  return (info.calculatedItems ?? []).filter((c) => c.field === target.field).map((c) => ({ name: c.name, formula: c.formula, at: c.item }));
}

/** "Field1" (the default name and 1) when there is none yet, else an empty name. */
export function calcInitial(entries: CalcEntry[], defaultName: string): CalcState {
  return { name: entries.length === 0 ? `${defaultName}1` : '', formula: START_FORMULA };
}

/** The existing entry a typed name names, letter case aside. */
export function calcMatch(entries: CalcEntry[], name: string): CalcEntry | undefined {
  const key = name.trim().toLowerCase();
  return key === '' ? undefined : entries.find((e) => e.name.toLowerCase() === key);
}

const shownFormula = (formula: string) => (formula.trimStart().startsWith('=') ? formula : `= ${formula}`);

/** A name typed: naming an existing one loads its formula. */
export function typeName(s: CalcState, entries: CalcEntry[], name: string): CalcState {
  const hit = calcMatch(entries, name);
  return { name, formula: hit ? shownFormula(hit.formula) : s.formula };
}

/** The formula without its "=" and the spaces around: what the commands carry. */
export const formulaBody = (formula: string) => formula.trim().replace(/^=\s*/, '');

/** A name as the formula language reads it: plain identifiers bare, others in single quotes (inner ones doubled). */
export function quoteName(name: string): string {
  return /^[\p{L}_][\p{L}\p{N}_.]*$/u.test(name) ? name : `'${name.replaceAll("'", "''")}'`;
}

/** Insert (or a double click): the name appended to the formula; "= 0" untouched so far gives way to it. */
export function insertName(s: CalcState, name: string): CalcState {
  const base = s.formula.trim() === START_FORMULA ? '=' : s.formula;
  return { ...s, formula: base + quoteName(name) };
}

export const canAdd = (s: CalcState) => s.name.trim() !== '' && formulaBody(s.formula) !== '';

/** The names "Fields and items" offers: cache fields but derived group fields, or the field's items but calculated ones. */
export function insertable(info: PivotInfo, target: CalcTarget, items: PivotItem[]): string[] {
  if (target.kind === 'field') return info.fields.filter((f) => !f.group || f.group.base === f.index).map((f) => f.name);
  return items.filter((i) => !i.calculated).map((i) => i.label);
}

/** Add or Modify (by whether the name matches); null while the name or the formula is empty. */
export function calcSaveCommand(s: CalcState, info: PivotInfo, target: CalcTarget, entries: CalcEntry[]): PivotCommand | null {
  if (!canAdd(s)) return null;
  const id = info.table.id;
  const name = s.name.trim();
  const formula = formulaBody(s.formula);
  const hit = calcMatch(entries, name);
  if (target.kind === 'field') return hit ? { type: 'setCalculatedField', id, field: hit.at, name, formula } : { type: 'setCalculatedField', id, name, formula };
  return hit ? { type: 'setCalculatedItem', id, field: target.field, item: hit.at, name, formula } : { type: 'setCalculatedItem', id, field: target.field, name, formula };
}

/** Delete: the matched entry with an empty name; null when the name matches none. */
export function calcDeleteCommand(s: CalcState, info: PivotInfo, target: CalcTarget, entries: CalcEntry[]): PivotCommand | null {
  const hit = calcMatch(entries, s.name);
  if (!hit) return null;
  const id = info.table.id;
  return target.kind === 'field' ? { type: 'setCalculatedField', id, field: hit.at, name: '' } : { type: 'setCalculatedItem', id, field: target.field, item: hit.at, name: '' };
}
