// Helpers the pivot dialogs share: data-field captions, where a field sits
// in the table, and the dates typed into the dialogs (year-month-day or
// month/day/year) as day serials of the 1900 date system.

import type { AxisField, PivotInfo, PivotTableRecord } from './types';

export { defaultCaption } from '../layout';
export { formatDialogDate, parseDialogDate } from '../../format/dialogDates';

export function fieldName(info: PivotInfo, field: number): string {
  return info.fields.find((f) => f.index === field)?.name ?? info.fields[field]?.name ?? '';
}

export type FieldPlace = { area: 'rows' | 'cols'; index: number; record: AxisField } | { area: 'filters'; index: number } | null;

/** Where the table uses a cache field: on rows, columns or as a report filter, else nowhere. */
export function fieldPlace(table: PivotTableRecord, field: number): FieldPlace {
  for (const area of ['rows', 'cols'] as const) {
    const index = table[area].findIndex((a) => a.field === field);
    if (index >= 0) return { area, index, record: table[area][index] };
  }
  const index = table.filters.findIndex((p) => p.field === field);
  return index >= 0 ? { area: 'filters', index } : null;
}

/** Whether a field holds dates: by its kind, or by a date grouping on it. */
export function isDateField(info: PivotInfo, field: number): boolean {
  const f = info.fields.find((x) => x.index === field);
  return !!f && (f.kind === 'date' || f.group?.kind === 'date');
}

/** A typed number: finite, in the page's plain form (no grouping); null otherwise. */
export function parseDialogNumber(text: string): number | null {
  const s = text.trim();
  if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(s)) return null;
  const n = Number(s);
  return Number.isFinite(n) ? n : null;
}

/** A number shown back in a field: its shortest round-trip text. */
export function numberText(n: number | undefined): string {
  return n === undefined || !Number.isFinite(n) ? '' : String(n);
}
