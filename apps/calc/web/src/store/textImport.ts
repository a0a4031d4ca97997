// The text import wizard's options without any view: the starting options
// from a decoded text, the delimiter flags, the fixed-width breaks, column
// formats, the separators, and a gate that lets only the newest preview
// answer through. The views turn these into controls.

export type Encoding = 'utf8' | 'windows1252' | 'utf16Le' | 'utf16Be';
export type DateOrder = 'mdy' | 'dmy' | 'ymd';
export type ColumnFormat = { kind: 'general' } | { kind: 'text' } | { kind: 'date'; order: DateOrder } | { kind: 'skip' };

export interface Delimited {
  kind: 'delimited';
  tab: boolean;
  semicolon: boolean;
  comma: boolean;
  space: boolean;
  other?: string;
  consecutive: boolean;
}
export interface FixedWidth {
  kind: 'fixedWidth';
  breaks: number[];
}
export type Split = Delimited | FixedWidth;

export interface TextOptions {
  split: Split;
  qualifier: string | null;
  formats: ColumnFormat[];
  decimal: string;
  thousands: string;
}

export interface Decoded {
  text: string;
  encoding: Encoding;
  separator: string;
  decimal: string;
}

export const ENCODINGS: Encoding[] = ['utf8', 'windows1252', 'utf16Le', 'utf16Be'];
export const PREVIEW_ROWS = 8;
/** Width of one character of the fixed-width ruler, in CSS pixels. */
export const RULER_CHAR_PX = 8;

/** Delimited split with the detected separator's flag set. */
export function delimitedFor(separator: string): Delimited {
  const d: Delimited = { kind: 'delimited', tab: false, semicolon: false, comma: false, space: false, consecutive: false };
  if (separator === '\t') d.tab = true;
  else if (separator === ';') d.semicolon = true;
  else if (separator === ',') d.comma = true;
  else if (separator === ' ') d.space = true;
  else if (separator !== '') d.other = separator;
  return d;
}

/** The options the wizard starts with for a decoded text. */
export function initialOptions(decoded: Decoded): TextOptions {
  const decimal = decoded.decimal === ',' ? ',' : '.';
  return { split: delimitedFor(decoded.separator), qualifier: '"', formats: [], decimal, thousands: decimal === ',' ? '.' : ',' };
}

/** Choosing a decimal separator also sets the thousands separator to the other mark. */
export function withDecimal(o: TextOptions, decimal: string): TextOptions {
  return { ...o, decimal, thousands: decimal === ',' ? '.' : ',' };
}

/** Ticking "Other" with no character uses the vertical bar. */
export function withOther(d: Delimited, on: boolean, char: string): Delimited {
  const next = { ...d };
  if (!on) delete next.other;
  else next.other = [...char][0] ?? '|';
  return next;
}

function normalize(breaks: number[]): number[] {
  return [...new Set(breaks.map((b) => Math.max(1, Math.round(b))))].sort((a, b) => a - b);
}

/** A break at the clicked position (never before the first character). */
export function addBreak(breaks: number[], x: number): number[] {
  return normalize([...breaks, Math.max(1, Math.round(x / RULER_CHAR_PX))]);
}
/** The break `from` moved to the pointer's position. */
export function moveBreak(breaks: number[], from: number, x: number): number[] {
  return normalize([...breaks.filter((b) => b !== from), Math.max(1, Math.round(x / RULER_CHAR_PX))]);
}
export function removeBreak(breaks: number[], at: number): number[] {
  return breaks.filter((b) => b !== at);
}

/** The ruler's width in characters for the lines it shows. */
export function rulerChars(lines: string[]): number {
  const longest = lines.reduce((m, l) => Math.max(m, [...l].length), 0);
  return Math.max(20, longest + 4);
}

/** Choosing "Delimited" again: only the semicolon ticked. */
export function delimitedReset(): Delimited {
  return delimitedFor(';');
}

/**
 * The breaks proposed when "Fixed width" is chosen: every position p from 1
 * to the longest line's length - 1 where each line has a space at p - 1 or
 * has ended before it, and some line has a non-space character at p.
 */
export function proposedBreaks(lines: string[]): number[] {
  const chars = lines.map((l) => [...l]);
  const longest = chars.reduce((m, l) => Math.max(m, l.length), 0);
  const out: number[] = [];
  for (let p = 1; p < longest; p++) {
    const clear = chars.every((l) => l.length <= p - 1 || l[p - 1] === ' ');
    const starts = chars.some((l) => p < l.length && l[p] !== ' ');
    if (clear && starts) out.push(p);
  }
  return out;
}

/** The first lines of a text, as the ruler shows them. */
export function firstLines(text: string, n: number): string[] {
  const out: string[] = [];
  let start = 0;
  for (let i = 0; i < text.length && out.length < n; i++) {
    const c = text[i];
    if (c === '\n' || c === '\r') {
      out.push(text.slice(start, i));
      if (c === '\r' && text[i + 1] === '\n') i++;
      start = i + 1;
    }
  }
  if (out.length < n && start < text.length) out.push(text.slice(start));
  return out;
}

/** The format of column `i`; General past the end of the list. */
export function formatOf(o: TextOptions, i: number): ColumnFormat {
  return o.formats[i] ?? { kind: 'general' };
}
/** What the document answers for a preview: the first records, per column the
 * day-month order its dates will be read in (null: none), and the columns whose
 * dates contradict each other and stay text. */
export type TextPreview = { rows: string[][]; dateOrders: (DateOrder | null)[]; dateConflicts: number[] };
export const EMPTY_PREVIEW: TextPreview = { rows: [], dateOrders: [], dateConflicts: [] };
/** The format column `i` is imported with: the one chosen for it, or for a
 * General column the date order the document settled on (text when its dates
 * contradict each other). */
export function shownFormat(o: TextOptions, p: TextPreview, i: number): ColumnFormat {
  const f = formatOf(o, i);
  if (f.kind !== 'general') return f;
  const order = p.dateOrders[i];
  if (order) return { kind: 'date', order };
  if (p.dateConflicts.includes(i)) return { kind: 'text' };
  return f;
}
/** The options with column `i` given `f`, the columns before it filled with General. */
export function withFormat(o: TextOptions, i: number, f: ColumnFormat): TextOptions {
  const formats = o.formats.slice();
  while (formats.length < i) formats.push({ kind: 'general' });
  formats[i] = f;
  return { ...o, formats };
}

/** The number of preview columns: the longest row. */
export function columnCount(rows: string[][]): number {
  return rows.reduce((m, r) => Math.max(m, r.length), 0);
}

/**
 * Lets only the answer to the latest question through: each `ask` takes a
 * ticket, and an answer whose ticket is no longer the newest is dropped.
 */
export class LatestOnly {
  private seq = 0;
  async ask<T>(question: () => Promise<T>): Promise<{ fresh: true; value: T } | { fresh: false }> {
    const ticket = ++this.seq;
    const value = await question();
    return ticket === this.seq ? { fresh: true, value } : { fresh: false };
  }
}

/** CSV export options of the Save As CSV dialog. */
export interface CsvOptions {
  separator: string;
  bom: boolean;
  quoteAll: boolean;
}
export const CSV_SEPARATORS: [string, string][] = [
  [',', 'calc.csv.comma'],
  [';', 'calc.csv.semicolon'],
  ['\t', 'calc.csv.tab'],
  ['|', 'calc.csv.bar'],
];
