// Helpers the pivot dialogs share: data-field captions, where a field sits
// in the table, and the dates typed into the dialogs (year-month-day or
// month/day/year) as day serials of the 1900 date system.

import type { AxisField, PivotInfo, PivotTableRecord } from './types';

export { defaultCaption } from '../layout';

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

// ---- Dates -----------------------------------------------------------------

const MS_PER_DAY = 86_400_000;
/** Days from 1 January 1970 to 30 December 1899 counted the other way. */
const EPOCH_1970 = 25_569;
/** The first serial after the 1900 system's 29 February 1900 (serial 60), which never was. */
const MARCH_1900 = 61;

/**
 * The serial of a typed date, or null: "yyyy-mm-dd" (four-digit year) or
 * "m/d/yyyy", surrounding spaces allowed. A date that does not exist
 * (2024-02-31) is refused rather than rolled into the next month;
 * 1900-02-29 is the system's serial 60, as shown for it. Dates before
 * March 1900 count one day less, as the 1900 system has its extra leap day
 * between them and later dates.
 */
export function parseDialogDate(text: string): number | null {
  const s = text.trim();
  let y: number, m: number, d: number;
  let match = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(s);
  if (match) [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  else if ((match = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(s))) [m, d, y] = [Number(match[1]), Number(match[2]), Number(match[3])];
  else return null;
  if (m < 1 || m > 12 || d < 1 || d > 31) return null;
  // The 1900 system's extra leap day: what serial 60 shows, typed back.
  if (y === 1900 && m === 2 && d === 29) return 60;
  const utc = new Date(0);
  utc.setUTCFullYear(y, m - 1, d);
  if (utc.getUTCFullYear() !== y || utc.getUTCMonth() !== m - 1 || utc.getUTCDate() !== d) return null;
  const serial = Math.floor(utc.getTime() / MS_PER_DAY) + EPOCH_1970;
  // Serial 1 is 1 January 1900; nothing earlier is a date of the system.
  if (serial < MARCH_1900) return serial - 1 >= 1 ? serial - 1 : null;
  return serial;
}

/** The yyyy-mm-dd text of a serial (time of day dropped); serial 60 is the system's 1900-02-29. */
export function formatDialogDate(serial: number): string {
  if (!Number.isFinite(serial)) return '';
  const day = Math.floor(serial);
  if (day === 60) return '1900-02-29';
  const utc = new Date((day - EPOCH_1970 + (day < 60 ? 1 : 0)) * MS_PER_DAY);
  const y = utc.getUTCFullYear();
  const pad = (n: number, w: number) => String(n).padStart(w, '0');
  return `${y < 0 ? '-' : ''}${pad(Math.abs(y), 4)}-${pad(utc.getUTCMonth() + 1, 2)}-${pad(utc.getUTCDate(), 2)}`;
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
