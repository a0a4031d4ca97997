// The quick rules of Home › Styles › Conditional Formatting: what a dialog's
// values become as a rule, the six format presets, and the data bar, colour
// scale and icon set presets. Every rule made here covers the selection with
// id 0 (the back end assigns one) and priority 1 (it goes first).

import type { Color, Rect } from '../protocol/types';

const rgb = (value: string): Color => ({ kind: 'rgb', value });

/** The differential format a rule applies; members left unset stay out. */
export interface Dxf {
  fontColor?: Color;
  bold?: boolean;
  italic?: boolean;
  underline?: boolean;
  strike?: boolean;
  fill?: Color;
  numberFormat?: string;
  borders?: Partial<Record<'top' | 'bottom' | 'left' | 'right', { style: string; color?: Color }>>;
}

export type CfValue = { type: 'min' | 'max' | 'autoMin' | 'autoMax' } | { type: 'num' | 'percent' | 'percentile' | 'formula'; value: string };

export type CfKind =
  | { type: 'cellIs'; op: string; formulas: string[] }
  | { type: 'expression'; formula: string }
  | { type: 'containsText' | 'notContainsText' | 'beginsWith' | 'endsWith'; text: string }
  | { type: 'containsBlanks' | 'notContainsBlanks' | 'containsErrors' | 'notContainsErrors' | 'duplicateValues' | 'uniqueValues' }
  | { type: 'top10'; rank: number; percent: boolean; bottom: boolean }
  | { type: 'aboveAverage'; above: boolean; equal: boolean; stdDev?: number }
  | { type: 'timePeriod'; period: string }
  | { type: 'dataBar'; color: Color; min: CfValue; max: CfValue; showValue: boolean; gradient?: boolean; minLength?: number; maxLength?: number; border?: Color; negativeBorder?: Color }
  | { type: 'colorScale'; points: { value: CfValue; color: Color }[] }
  | { type: 'iconSet'; set: string; thresholds: CfValue[]; reverse: boolean; showValue: boolean; greater?: boolean[] };

export interface CfRule {
  id: number;
  ranges: Rect[];
  priority: number;
  stopIfTrue: boolean;
  kind: CfKind;
  dxf?: Dxf;
}

/**
 * A quick dialog's value as a formula operand: a leading "=" is a formula
 * (sent without it), numbers and TRUE/FALSE stay as they are (logicals in
 * capitals), anything else is a text literal in quotes with its quotes
 * doubled. Blank gives null: the dialog refuses it.
 */
export function quickValueFormula(text: string): string | null {
  const s = text.trim();
  if (s === '') return null;
  if (s.startsWith('=')) {
    const f = s.slice(1).trim();
    return f === '' ? null : f;
  }
  if (/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(s) && Number.isFinite(Number(s))) return s;
  const upper = s.toUpperCase();
  if (upper === 'TRUE' || upper === 'FALSE') return upper;
  return `"${s.replaceAll('"', '""')}"`;
}

function redBox(): Dxf['borders'] {
  const side = { style: 'thin', color: rgb('9C0006') };
  return { left: side, right: side, top: side, bottom: side };
}

/** The six format presets of the quick dialogs, in menu order. */
export const FORMAT_PRESETS: { id: string; dxf: Dxf }[] = [
  { id: 'lightRedDarkRed', dxf: { fill: rgb('FFC7CE'), fontColor: rgb('9C0006') } },
  { id: 'yellowDarkYellow', dxf: { fill: rgb('FFEB9C'), fontColor: rgb('9C5700') } },
  { id: 'greenDarkGreen', dxf: { fill: rgb('C6EFCE'), fontColor: rgb('006100') } },
  { id: 'lightRed', dxf: { fill: rgb('FFC7CE') } },
  { id: 'redText', dxf: { fontColor: rgb('9C0006') } },
  { id: 'redBorder', dxf: { borders: redBox() } },
];

/** The 13 quick rules: their dialog asks for `values` texts (0–2). */
export type QuickKind =
  | 'greaterThan'
  | 'lessThan'
  | 'between'
  | 'equalTo'
  | 'textContains'
  | 'dateOccurring'
  | 'duplicateValues'
  | 'top10'
  | 'top10Percent'
  | 'bottom10'
  | 'bottom10Percent'
  | 'aboveAverage'
  | 'belowAverage';

export const HIGHLIGHT_QUICK: QuickKind[] = ['greaterThan', 'lessThan', 'between', 'equalTo', 'textContains', 'dateOccurring', 'duplicateValues'];
export const TOP_BOTTOM_QUICK: QuickKind[] = ['top10', 'top10Percent', 'bottom10', 'bottom10Percent', 'aboveAverage', 'belowAverage'];

export const TIME_PERIODS = ['yesterday', 'today', 'tomorrow', 'last7Days', 'lastWeek', 'thisWeek', 'nextWeek', 'lastMonth', 'thisMonth', 'nextMonth'];

/** What a quick dialog first shows: its value texts (or choice). */
export function quickDefaults(kind: QuickKind): string[] {
  switch (kind) {
    case 'greaterThan':
    case 'lessThan':
    case 'equalTo':
    case 'textContains':
      return [''];
    case 'between':
      return ['', ''];
    case 'dateOccurring':
      return ['yesterday'];
    case 'duplicateValues':
      return ['duplicate'];
    case 'top10':
    case 'bottom10':
    case 'top10Percent':
    case 'bottom10Percent':
      return ['10'];
    default:
      return [];
  }
}

export type QuickResult = { kind: CfKind } | { error: 'value' | 'rank' | 'percent' };

/** A quick dialog's values as the rule kind, or which check failed. */
export function quickKind(kind: QuickKind, values: string[]): QuickResult {
  const cell = (op: string, n: number): QuickResult => {
    const formulas = values.slice(0, n).map(quickValueFormula);
    if (formulas.length < n || formulas.some((f) => f === null)) return { error: 'value' };
    return { kind: { type: 'cellIs', op, formulas: formulas as string[] } };
  };
  const rank = (percent: boolean, bottom: boolean): QuickResult => {
    const s = (values[0] ?? '').trim();
    const n = s === '' ? NaN : Number(s);
    if (!(n >= 1) || !Number.isFinite(n)) return { error: percent ? 'percent' : 'rank' };
    return { kind: { type: 'top10', rank: Math.min(Math.round(n), percent ? 100 : 1000), percent, bottom } };
  };
  switch (kind) {
    case 'greaterThan':
      return cell('greaterThan', 1);
    case 'lessThan':
      return cell('lessThan', 1);
    case 'between':
      return cell('between', 2);
    case 'equalTo':
      return cell('equal', 1);
    case 'textContains': {
      const text = (values[0] ?? '').trim();
      return text === '' ? { error: 'value' } : { kind: { type: 'containsText', text } };
    }
    case 'dateOccurring':
      return TIME_PERIODS.includes(values[0]) ? { kind: { type: 'timePeriod', period: values[0] } } : { error: 'value' };
    case 'duplicateValues':
      return { kind: { type: values[0] === 'unique' ? 'uniqueValues' : 'duplicateValues' } };
    case 'top10':
      return rank(false, false);
    case 'top10Percent':
      return rank(true, false);
    case 'bottom10':
      return rank(false, true);
    case 'bottom10Percent':
      return rank(true, true);
    case 'aboveAverage':
      return { kind: { type: 'aboveAverage', above: true, equal: false } };
    case 'belowAverage':
      return { kind: { type: 'aboveAverage', above: false, equal: false } };
  }
}

/** A new rule over the ranges: id 0, priority 1. */
export function newRule(ranges: Rect[], kind: CfKind, dxf?: Dxf): CfRule {
  const rule: CfRule = { id: 0, ranges, priority: 1, stopIfTrue: false, kind };
  const clean = dxf ? cleanDxf(dxf) : {};
  if (Object.keys(clean).length > 0) rule.dxf = clean;
  return rule;
}

/** The format without its unset members: never sent as false or empty. */
export function cleanDxf(dxf: Dxf): Dxf {
  const out: Dxf = {};
  for (const [k, v] of Object.entries(dxf) as [keyof Dxf, unknown][]) {
    if (v === undefined || v === null || v === false || v === '') continue;
    (out as Record<string, unknown>)[k] = v;
  }
  return out;
}

/** Data bar presets: six colours, each gradient or solid. */
export const DATA_BAR_COLORS: { id: string; color: string }[] = [
  { id: 'blue', color: '638EC6' },
  { id: 'green', color: '63C384' },
  { id: 'red', color: 'FF555A' },
  { id: 'orange', color: 'FFB628' },
  { id: 'lightBlue', color: '008AEF' },
  { id: 'purple', color: 'D6007B' },
];

/** A preset bar spans the whole cell (lengths 0 to 100) between automatic
 * ends; a gradient bar has a border of its colour and a red negative border. */
export function dataBarKind(color: string, gradient: boolean): CfKind {
  const base = { type: 'dataBar' as const, color: rgb(color), min: { type: 'autoMin' } as CfValue, max: { type: 'autoMax' } as CfValue, showValue: true, minLength: 0, maxLength: 100 };
  return gradient ? { ...base, border: rgb(color), negativeBorder: rgb('FF0000') } : { ...base, gradient: false };
}

const G = '63BE7B';
const Y = 'FFEB84';
const R = 'F8696B';
const W = 'FCFCFF';
const B = '5A8AC6';
const LY = 'FFEF9C';

/** The 12 colour scale presets, colours from the lowest value to the
 * highest (a preset's name lists the highest value's colour first). */
export const COLOR_SCALES: { id: string; colors: string[] }[] = [
  { id: 'gyr', colors: [R, Y, G] },
  { id: 'ryg', colors: [G, Y, R] },
  { id: 'gwr', colors: [R, W, G] },
  { id: 'rwg', colors: [G, W, R] },
  { id: 'bwr', colors: [R, W, B] },
  { id: 'rwb', colors: [B, W, R] },
  { id: 'wr', colors: [R, W] },
  { id: 'rw', colors: [W, R] },
  { id: 'gw', colors: [W, G] },
  { id: 'wg', colors: [G, W] },
  { id: 'gy', colors: [LY, G] },
  { id: 'yg', colors: [G, LY] },
];

export function colorScaleKind(colors: string[]): CfKind {
  const ends = (i: number): CfValue => (i === 0 ? { type: 'min' } : i === colors.length - 1 ? { type: 'max' } : { type: 'percentile', value: '50' });
  return { type: 'colorScale', points: colors.map((c, i) => ({ value: ends(i), color: rgb(c) })) };
}

/** The icon set presets in their four groups. */
export const ICON_SET_GROUPS: { id: string; sets: string[] }[] = [
  { id: 'directional', sets: ['3Arrows', '3ArrowsGray', '4Arrows', '4ArrowsGray', '5Arrows', '5ArrowsGray'] },
  { id: 'shapes', sets: ['3TrafficLights1', '3TrafficLights2', '3Signs', '4TrafficLights', '4RedToBlack'] },
  { id: 'indicators', sets: ['3Symbols', '3Symbols2', '3Flags'] },
  { id: 'ratings', sets: ['4Rating', '5Rating', '5Quarters'] },
];

/** How many icons a set has: the digit its name starts with. */
export function iconCount(set: string): number {
  return Number(set[0]) || 3;
}

/** An icon set over percents: the i-th of n thresholds is round(100·i/n). */
export function iconSetKind(set: string): CfKind {
  const n = iconCount(set);
  const thresholds: CfValue[] = [];
  for (let i = 0; i < n; i++) thresholds.push({ type: 'percent', value: String(Math.round((100 * i) / n)) });
  return { type: 'iconSet', set, thresholds, reverse: false, showValue: true };
}

/** Clear Rules: the selection's rules, or the whole sheet's. */
export function clearRulesCommand(sheet: number, range: Rect | null) {
  return { type: 'clearCf', sheet, range };
}
