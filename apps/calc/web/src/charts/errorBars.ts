// The format pane's error bars of a series, as plain edits of its list: the
// Y bars and (scatter charts) the X bars each have an amount kind, a value or
// custom plus and minus ranges, a direction and an end cap. A list with
// nothing left is removed from the series.

import type { DataRef, Series } from './model';
import { parseSheetRef, parseValuesText, valuesText } from './refs';

export type ErrorBar = NonNullable<Series['errorBars']>[number];
export type ErrorAxis = 'x' | 'y';
export type ErrorKind = 'none' | 'fixed' | 'percentage' | 'stdDev' | 'stdErr' | 'custom';

export const ERROR_KINDS: readonly ErrorKind[] = ['none', 'fixed', 'percentage', 'stdDev', 'stdErr', 'custom'];
const DEFAULT_VALUE: Record<string, number> = { fixed: 1, percentage: 5, stdDev: 1 };

const axisOf = (b: ErrorBar): ErrorAxis => (b.direction === 'x' ? 'x' : 'y');

/** The series' bars along one axis (Y bars are those without a direction). */
export function errorBarOf(bars: Series['errorBars'], axis: ErrorAxis): ErrorBar | undefined {
  return (bars ?? []).find((b) => axisOf(b) === axis);
}

/** The list with the bars of one axis replaced (null removes them); undefined when nothing is left. */
export function putErrorBar(bars: Series['errorBars'], axis: ErrorAxis, next: ErrorBar | null): Series['errorBars'] {
  const rest = (bars ?? []).filter((b) => axisOf(b) !== axis);
  const list = next ? (axis === 'y' ? [next, ...rest] : [...rest, next]) : rest;
  return list.length ? list : undefined;
}

/** The bars of an axis given an amount kind: the kind's default value; a custom amount starts with no ranges. */
export function withErrorKind(bars: Series['errorBars'], axis: ErrorAxis, kind: ErrorKind): Series['errorBars'] {
  if (kind === 'none') return putErrorBar(bars, axis, null);
  const old = errorBarOf(bars, axis);
  const amount: ErrorBar['amount'] = kind === 'stdErr' || kind === 'custom' ? { type: kind } : { type: kind, value: DEFAULT_VALUE[kind] };
  const next: ErrorBar = { ...(old ?? {}), amount };
  if (axis === 'x') next.direction = 'x';
  else delete next.direction;
  return putErrorBar(bars, axis, next);
}

/** A custom range field: a single-area reference or a literal list of numbers; empty clears that side. */
export function parseErrorRange(text: string): { ref: DataRef | null } | { error: true } {
  const ref = parseValuesText(text);
  if (ref === null) return { ref: null };
  if (ref.type === 'ref') return parseSheetRef(ref.formula) ? { ref } : { error: true };
  return ref.values.every((v) => v === null || (typeof v === 'number' && Number.isFinite(v))) ? { ref } : { error: true };
}

/** The bars of an axis with one side of their custom amount set from a field's text; null (nothing changed) when the text is not a range. */
export function withCustomRange(bars: Series['errorBars'], axis: ErrorAxis, side: 'plus' | 'minus', text: string): Series['errorBars'] | null {
  const old = errorBarOf(bars, axis);
  if (!old || old.amount.type !== 'custom') return null;
  const parsed = parseErrorRange(text);
  if ('error' in parsed) return null;
  const amount: Record<string, unknown> = { ...old.amount };
  if (parsed.ref) amount[side] = parsed.ref;
  else delete amount[side];
  return putErrorBar(bars, axis, { ...old, amount: amount as ErrorBar['amount'] });
}

/** A custom side's range as its field shows it. */
export function customRangeText(bar: ErrorBar | undefined, side: 'plus' | 'minus'): string {
  const a = bar?.amount;
  return a && a.type === 'custom' ? valuesText(((a as Record<string, unknown>)[side] as DataRef | undefined) ?? null) : '';
}
