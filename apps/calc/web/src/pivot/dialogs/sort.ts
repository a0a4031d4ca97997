// The Sort dialog of a row or column field as data: manual, or ascending or
// descending by the field's own labels or by a data field's values.

import { fieldPlace } from './common';
import { axisUpdate } from './filterPanel';
import type { PivotCommand, PivotInfo, SortOrder } from './types';

export interface SortState {
  how: 'manual' | 'ascending' | 'descending';
  /** 'field' (the labels) or a data field's position in the table's values. */
  by: 'field' | number;
}

export function sortInitial(info: PivotInfo, field: number): SortState {
  const p = fieldPlace(info.table, field);
  const sort = p && p.area !== 'filters' ? p.record.sort : undefined;
  switch (sort?.kind) {
    case 'manual':
      return { how: 'manual', by: 'field' };
    case 'descending':
      return { how: 'descending', by: 'field' };
    case 'byValue':
      return { how: sort.descending ? 'descending' : 'ascending', by: sort.data };
    default:
      return { how: 'ascending', by: 'field' };
  }
}

/** The sort OK writes: a manual order is kept (else starts empty); a data field sorts by value. */
export function sortOrderOf(s: SortState, info: PivotInfo, field: number): SortOrder | null {
  if (s.how === 'manual') {
    const p = fieldPlace(info.table, field);
    const stored = p && p.area !== 'filters' ? p.record.sort : undefined;
    return stored?.kind === 'manual' ? stored : { kind: 'manual', order: [] };
  }
  if (s.by === 'field') return { kind: s.how };
  if (s.by < 0 || s.by >= info.table.values.length) return null;
  return { kind: 'byValue', data: s.by, descending: s.how === 'descending' };
}

export function sortDialogCommand(s: SortState, info: PivotInfo, field: number): PivotCommand | null {
  const sort = sortOrderOf(s, info, field);
  return sort && axisUpdate(info, field, (r) => ({ ...r, sort }));
}
