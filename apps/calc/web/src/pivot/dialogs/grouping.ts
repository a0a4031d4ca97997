// Grouping as data: the bounds (automatic or typed), the date levels and day
// count or the number interval, what enables OK, and the "groupPivotField"
// it sends. Typed dates go through parseDialogDate, which refuses dates that
// do not exist.

import { formatDialogDate, isDateField, numberText, parseDialogDate, parseDialogNumber } from './common';
import type { GroupSpec, PivotCommand, PivotInfo, PivotItem } from './types';

export const DATE_LEVELS = ['seconds', 'minutes', 'hours', 'days', 'months', 'quarters', 'years'] as const;
export type DateLevel = (typeof DATE_LEVELS)[number];

export interface GroupingState {
  date: boolean;
  autoStart: boolean;
  autoEnd: boolean;
  start: string;
  end: string;
  /** The date levels in the order chosen. */
  by: DateLevel[];
  days: string;
  interval: string;
  /** Whether the bounds came from the field's grouping (items then do not replace them). */
  fromGroup: boolean;
}

const boundText = (date: boolean, n: number | undefined) => (n === undefined ? '' : date ? formatDialogDate(n) : numberText(n));

export function groupingInitial(info: PivotInfo, field: number): GroupingState {
  const date = isDateField(info, field);
  const g = info.fields.find((f) => f.index === field)?.group;
  const bounds = g && g.kind !== 'items' ? { start: g.start, end: g.end } : null;
  const level = g?.kind === 'date' && (DATE_LEVELS as readonly string[]).includes(g.by) ? (g.by as DateLevel) : 'months';
  const days = g?.kind === 'date' && g.by === 'days' && (g.interval ?? 1) > 1 ? g.interval! : 1;
  return {
    date,
    autoStart: true,
    autoEnd: true,
    start: boundText(date, bounds?.start),
    end: boundText(date, bounds?.end),
    by: [level],
    days: String(days),
    interval: g?.kind === 'number' ? numberText(g.interval) : '10',
    fromGroup: !!bounds,
  };
}

/** Without a grouping the bounds start as the lowest and highest number among the items with data. */
export function withItemBounds(s: GroupingState, items: PivotItem[]): GroupingState {
  if (s.fromGroup) return s;
  let lo = Infinity;
  let hi = -Infinity;
  for (const it of items) {
    if (!it.hasData || it.value?.t !== 'number' || typeof it.value.v !== 'number' || !Number.isFinite(it.value.v)) continue;
    lo = Math.min(lo, it.value.v);
    hi = Math.max(hi, it.value.v);
  }
  if (lo > hi) return s;
  return { ...s, start: boundText(s.date, lo), end: boundText(s.date, hi) };
}

/** A level clicked in the "By" list: off when chosen, else added after the others. */
export function toggleLevel(s: GroupingState, level: DateLevel): GroupingState {
  return { ...s, by: s.by.includes(level) ? s.by.filter((l) => l !== level) : [...s.by, level] };
}

/** The longest range of days a grouping takes. */
export const MAX_DAYS = 32_767;

/** The day count applies only when Days is the one level chosen. */
export const daysApply = (s: GroupingState) => s.date && s.by.length === 1 && s.by[0] === 'days';

function bound(s: GroupingState, text: string): number | null {
  return s.date ? parseDialogDate(text) : parseDialogNumber(text);
}

/** The grouping OK sends, or null while a typed bound, the levels, the day count or the interval is not valid. */
export function groupSpec(s: GroupingState): GroupSpec | null {
  const start = s.autoStart ? undefined : bound(s, s.start);
  const end = s.autoEnd ? undefined : bound(s, s.end);
  if (start === null || end === null) return null;
  // Bounds the wrong way round make no ranges at all.
  if (start !== undefined && end !== undefined && start > end) return null;
  const range = { ...(start !== undefined ? { start } : {}), ...(end !== undefined ? { end } : {}) };
  if (s.date) {
    if (s.by.length === 0) return null;
    if (!daysApply(s)) return { kind: 'date', by: [...s.by], ...range };
    const days = parseDialogNumber(s.days);
    if (days === null || !Number.isInteger(days) || days < 1 || days > MAX_DAYS) return null;
    return { kind: 'date', by: [...s.by], ...range, ...(days > 1 ? { days } : {}) };
  }
  const interval = parseDialogNumber(s.interval);
  if (interval === null || interval <= 0) return null;
  return { kind: 'number', interval, ...range };
}

export function groupingCommand(s: GroupingState, info: PivotInfo, field: number): PivotCommand | null {
  const group = groupSpec(s);
  return group && { type: 'groupPivotField', id: info.table.id, field, group };
}
