// Dates typed into dialogs (year-month-day or month/day/year) as day serials
// of the 1900 date system, and a serial written back the same way.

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
