// Value Field Settings as data: the dialog's state from a data field, the
// rules that enable its choices and OK, and the "updatePivot" it sends.

import { defaultCaption, fieldName } from './common';
import type { AggFunc, BaseItem, DataField, PivotCommand, PivotInfo, ShowAs, ShowAsKind } from './types';

/** Kinds computed against a base field, and those that also need one of its items. */
const NEEDS_FIELD: ReadonlySet<ShowAsKind> = new Set(['differenceFrom', 'runningTotal', 'rank', 'percentOf', 'percentOfParentTotal', 'percentDifferenceFrom', 'percentRunningTotal', 'rankAscending']);
const NEEDS_ITEM: ReadonlySet<ShowAsKind> = new Set(['differenceFrom', 'percentOf', 'percentDifferenceFrom']);

export const needsBaseField = (kind: ShowAsKind) => NEEDS_FIELD.has(kind);
export const needsBaseItem = (kind: ShowAsKind) => NEEDS_ITEM.has(kind);

/** The offered formats; '' is General and 'custom' opens the code field. */
export const NUMBER_FORMATS = ['', '0', '0.00', '#,##0', '#,##0.00', '0%', '0.00%', '#,##0.00 €', 'yyyy-mm-dd', 'custom'] as const;

/** The base item choice as the dialog's select holds it: '' (none), 'previous', 'next' or an item index. */
export type BaseChoice = '' | 'previous' | 'next' | number;

export interface ValueFieldState {
  /** The data field as stored (the members the dialog does not show are kept from it). */
  stored: DataField;
  func: AggFunc;
  name: string;
  kind: ShowAsKind;
  baseField: number | null;
  baseItem: BaseChoice;
  /** One of NUMBER_FORMATS. */
  format: (typeof NUMBER_FORMATS)[number];
  code: string;
}

function baseChoice(b: BaseItem | undefined): BaseChoice {
  if (!b) return '';
  return b.kind === 'item' ? b.item : b.kind;
}

/** The dialog's opening state for the data field at `index`; null when there is none there. */
export function valueFieldInitial(info: PivotInfo, index: number): ValueFieldState | null {
  const stored = info.table.values[index];
  if (!stored) return null;
  const func = stored.func ?? 'sum';
  const show = stored.showAs ?? { kind: 'normal' };
  const axis = [...info.table.rows, ...info.table.cols];
  const baseField = show.baseField ?? axis[0]?.field ?? null;
  const code = stored.numberFormat ?? '';
  const listed = (NUMBER_FORMATS as readonly string[]).includes(code) && code !== 'custom';
  return {
    stored,
    func,
    name: info.captions[index] ?? stored.name ?? defaultCaption(func, fieldName(info, stored.field)),
    kind: show.kind,
    baseField,
    baseItem: baseChoice(show.baseItem),
    format: listed ? (code as ValueFieldState['format']) : 'custom',
    code: listed ? '' : code,
  };
}

/**
 * A new summary function: the custom name follows to the new default
 * caption while it still is the default caption of the stored or the
 * previously chosen function; a name of the user's own stays.
 */
export function chooseFunc(s: ValueFieldState, info: PivotInfo, func: AggFunc): ValueFieldState {
  const name = fieldName(info, s.stored.field);
  const name0 = s.name.trim();
  const isDefault = name0 === defaultCaption(s.stored.func, name) || name0 === defaultCaption(s.func, name);
  return { ...s, func, name: isDefault ? defaultCaption(func, name) : s.name };
}

/** A new base field: "(previous)" and "(next)" stay, an item of the old field is dropped. */
export function chooseBaseField(s: ValueFieldState, field: number): ValueFieldState {
  return { ...s, baseField: field, baseItem: typeof s.baseItem === 'number' && field !== s.baseField ? '' : s.baseItem };
}

export function chooseFormat(s: ValueFieldState, format: ValueFieldState['format']): ValueFieldState {
  // Custom starts from the code in use, else "0".
  const code = format === 'custom' ? (s.format === 'custom' ? s.code : s.format) || '0' : s.code;
  return { ...s, format, code };
}

/** The show-as record the state describes; null while a needed base field or item is missing. */
export function showAsOf(s: ValueFieldState): ShowAs | null {
  if (!needsBaseField(s.kind)) return { kind: s.kind };
  if (s.baseField === null) return null;
  if (!needsBaseItem(s.kind)) return { kind: s.kind, baseField: s.baseField };
  if (s.baseItem === '') return null;
  const baseItem: BaseItem = typeof s.baseItem === 'number' ? { kind: 'item', item: s.baseItem } : { kind: s.baseItem };
  return { kind: s.kind, baseField: s.baseField, baseItem };
}

/** OK needs a complete show-as; an empty custom code means General. */
export const valueFieldOk = (s: ValueFieldState) => showAsOf(s) !== null;

/** The data field as OK writes it: defaults left out, the name only when it is the user's own. */
export function dataFieldOf(s: ValueFieldState, info: PivotInfo): DataField | null {
  const showAs = showAsOf(s);
  if (!showAs) return null;
  const out: DataField = { field: s.stored.field };
  if (s.func !== 'sum') out.func = s.func;
  const name = s.name.trim();
  if (name !== '' && name !== defaultCaption(s.func, fieldName(info, s.stored.field))) out.name = name;
  if (showAs.kind !== 'normal') out.showAs = showAs;
  const code = s.format === 'custom' ? s.code.trim() : s.format;
  if (code !== '') out.numberFormat = code;
  return out;
}

/** "updatePivot" with the table's values, the one at `index` replaced; null while OK is disabled. */
export function valueFieldCommand(s: ValueFieldState, info: PivotInfo, index: number): PivotCommand | null {
  const field = valueFieldOk(s) ? dataFieldOf(s, info) : null;
  if (!field) return null;
  const values = info.table.values.map((v, i) => (i === index ? field : v));
  return { type: 'updatePivot', id: info.table.id, patch: { values } };
}
