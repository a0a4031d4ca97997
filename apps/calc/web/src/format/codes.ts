// Number-format codes as the formatting controls build and read them: the
// Number page's state, the code it stands for, reading a cell's code back
// into that state, the quick formats of the ribbon and the decimal steps.
// Pure: no store, no DOM.

import { parseDialogDate } from './dialogDates';

export type Category = 'general' | 'number' | 'currency' | 'accounting' | 'date' | 'time' | 'percentage' | 'fraction' | 'scientific' | 'text' | 'custom';
export type Negative = 'minus' | 'red' | 'paren' | 'redParen';

export const CATEGORIES: Category[] = ['general', 'number', 'currency', 'accounting', 'date', 'time', 'percentage', 'fraction', 'scientific', 'text', 'custom'];
export const NEGATIVES: Negative[] = ['minus', 'red', 'paren', 'redParen'];
/** Currency symbols; "" is none. */
export const SYMBOLS = ['€', '$', '£', '¥', ''];

export interface NumberState {
  category: Category;
  decimals: number;
  thousands: boolean;
  symbol: string;
  negative: Negative;
  date: string;
  time: string;
  fraction: string;
  custom: string;
}

export const DATE_CODES = [
  'm/d/yyyy', 'dddd, mmmm d, yyyy', 'm/d/yy', 'mm/dd/yy', 'd-mmm', 'd-mmm-yy', 'dd-mmm-yy', 'mmm-yy', 'mmmm-yy', 'mmmm d, yyyy',
  'm/d/yy h:mm AM/PM', 'm/d/yy h:mm', 'mmmmm', 'mmmmm-yy', 'd-mmm-yyyy', 'yyyy-mm-dd', 'dd.mm.yyyy', '[$-407]dddd, d. mmmm yyyy',
];
export const TIME_CODES = ['h:mm', 'h:mm AM/PM', 'h:mm:ss', 'h:mm:ss AM/PM', 'hh:mm:ss', 'mm:ss', 'mm:ss.0', '[h]:mm:ss', '[mm]:ss', 'm/d/yy h:mm'];
export const FRACTION_CODES = ['# ?/?', '# ??/??', '# ???/???', '# ?/2', '# ?/4', '# ?/8', '# ??/16', '# ?/10', '# ??/100'];

export const MAX_DECIMALS = 30;

export function defaultNumberState(): NumberState {
  return { category: 'general', decimals: 2, thousands: false, symbol: '€', negative: 'minus', date: DATE_CODES[0], time: TIME_CODES[0], fraction: FRACTION_CODES[0], custom: '' };
}

const clampDecimals = (d: number) => Math.max(0, Math.min(MAX_DECIMALS, Math.round(Number.isFinite(d) ? d : 0)));

/** The decimals part: a point and `decimals` zeros (nothing for none). */
function decimalPart(decimals: number): string {
  const d = clampDecimals(decimals);
  return d > 0 ? `.${'0'.repeat(d)}` : '';
}

export function withNegative(p: string, negative: Negative): string {
  switch (negative) {
    case 'red':
      return `${p};[Red]${p}`;
    case 'paren':
      return `${p}_);(${p})`;
    case 'redParen':
      return `${p}_);[Red](${p})`;
    default:
      return p;
  }
}

/** The positive part of a currency code. */
function currencyPositive(symbol: string, decimals: number): string {
  const D = decimalPart(decimals);
  switch (symbol) {
    case '$':
      return `$#,##0${D}`;
    case '£':
    case '¥':
      return `"${symbol}"#,##0${D}`;
    case '€':
      return `#,##0${D} "€"`;
    default:
      return `#,##0${D}`;
  }
}

export function currencyCode(symbol: string, decimals: number, negative: Negative = 'minus'): string {
  return withNegative(currencyPositive(symbol, decimals), negative);
}

export function accountingCode(symbol: string, decimals: number): string {
  const D = decimalPart(decimals);
  const Q = `"-"${'?'.repeat(clampDecimals(decimals))}`;
  if (symbol === '€') return `_-* #,##0${D} "€"_-;-* #,##0${D} "€"_-;_-* ${Q} "€"_-;_-@_-`;
  const S = symbol ? `"${symbol}"` : '';
  return `_(${S}* #,##0${D}_);_(${S}* \\(#,##0${D}\\);_(${S}* ${Q}_);_(@_)`;
}

/** The code a Number page state stands for. */
export function buildCode(s: NumberState): string {
  const D = decimalPart(s.decimals);
  switch (s.category) {
    case 'general':
      return 'General';
    case 'text':
      return '@';
    case 'date':
      return s.date;
    case 'time':
      return s.time;
    case 'fraction':
      return s.fraction;
    case 'custom':
      return s.custom.trim() ? s.custom : 'General';
    case 'number':
      return withNegative(`${s.thousands ? '#,##0' : '0'}${D}`, s.negative);
    case 'currency':
      return currencyCode(s.symbol, s.decimals, s.negative);
    case 'percentage':
      return `0${D}%`;
    case 'scientific':
      return `0${D}E+00`;
    case 'accounting':
      return accountingCode(s.symbol, s.decimals);
  }
}

/** Splits a code at semicolons outside quotes, brackets and escapes. */
export function splitSections(code: string): string[] {
  const out: string[] = [];
  let cur = '';
  let quoted = false;
  let bracket = false;
  for (let i = 0; i < code.length; i++) {
    const ch = code[i];
    if (quoted) {
      if (ch === '"') quoted = false;
    } else if (bracket) {
      if (ch === ']') bracket = false;
    } else if (ch === '"') quoted = true;
    else if (ch === '[') bracket = true;
    else if (ch === '\\' || ch === '_' || ch === '*') {
      cur += ch + (code[i + 1] ?? '');
      i++;
      continue;
    } else if (ch === ';') {
      out.push(cur);
      cur = '';
      continue;
    }
    cur += ch;
  }
  out.push(cur);
  return out;
}

const decimalsOf = (frac: string | undefined) => (frac ? frac.length - 1 : 0);

/** Reads a cell's code back into the Number page's state. */
export function readCode(code: string | undefined | null): NumberState {
  const s = defaultNumberState();
  const c = code ?? '';
  if (c.trim() === '' || c.toLowerCase() === 'general') return s;
  if (c === '@') return { ...s, category: 'text' };
  if (DATE_CODES.includes(c)) return { ...s, category: 'date', date: c };
  if (TIME_CODES.includes(c)) return { ...s, category: 'time', time: c };
  if (FRACTION_CODES.includes(c)) return { ...s, category: 'fraction', fraction: c };
  let m = /^0(\.0+)?%$/.exec(c);
  if (m) return { ...s, category: 'percentage', decimals: decimalsOf(m[1]) };
  m = /^0(\.0+)?E\+00$/.exec(c);
  if (m) return { ...s, category: 'scientific', decimals: decimalsOf(m[1]) };
  for (const symbol of SYMBOLS)
    for (let d = 0; d <= 10; d++) if (accountingCode(symbol, d) === c) return { ...s, category: 'accounting', symbol, decimals: d };
  const custom = { ...s, category: 'custom' as const, custom: c };
  const sections = splitSections(c);
  let p = sections[0];
  let negative: Negative = 'minus';
  if (sections.length === 2) {
    const [a, b] = sections;
    if (b === `[Red]${a}`) negative = 'red';
    else if (a.endsWith('_)') && b === `(${a.slice(0, -2)})`) {
      negative = 'paren';
      p = a.slice(0, -2);
    } else if (a.endsWith('_)') && b === `[Red](${a.slice(0, -2)})`) {
      negative = 'redParen';
      p = a.slice(0, -2);
    } else return custom;
  } else if (sections.length > 2) return custom;
  m = /^(0|#,##0)(\.0+)?$/.exec(p);
  if (m) return { ...s, category: 'number', thousands: m[1] === '#,##0', decimals: decimalsOf(m[2]), negative };
  for (const symbol of SYMBOLS) {
    if (!symbol) continue;
    for (let d = 0; d <= 10; d++) if (currencyPositive(symbol, d) === p) return { ...s, category: 'currency', symbol, decimals: d, negative };
  }
  return custom;
}

// ---- the custom list ----

export const DOLLAR_CODES = ['"$"#,##0_);\\("$"#,##0\\)', '"$"#,##0_);[Red]\\("$"#,##0\\)', '"$"#,##0.00_);\\("$"#,##0.00\\)', '"$"#,##0.00_);[Red]\\("$"#,##0.00\\)'];

export function builtinCustomCodes(): string[] {
  return [
    'General', '0', '0.00', '#,##0', '#,##0.00', '#,##0_);(#,##0)', '#,##0_);[Red](#,##0)', '#,##0.00_);(#,##0.00)', '#,##0.00_);[Red](#,##0.00)',
    ...DOLLAR_CODES,
    '0%', '0.00%', '0.00E+00', '##0.0E+0', '# ?/?', '# ??/??', 'm/d/yyyy', 'd-mmm-yy', 'd-mmm', 'mmm-yy', 'h:mm AM/PM', 'h:mm:ss AM/PM', 'h:mm', 'h:mm:ss',
    'm/d/yyyy h:mm', 'mm:ss', 'mm:ss.0', '@', '[h]:mm:ss',
    accountingCode('', 0), accountingCode('$', 0), accountingCode('', 2), accountingCode('$', 2),
  ];
}

/** The Custom page's list: the built-in codes, then the workbook's other codes (case ignored, no "General"). */
export function customCodeList(workbookCodes: Iterable<string>): string[] {
  const list = builtinCustomCodes();
  const seen = new Set(list.map((c) => c.toLowerCase()));
  for (const c of workbookCodes) {
    const k = c.toLowerCase();
    if (!c || k === 'general' || seen.has(k)) continue;
    seen.add(k);
    list.push(c);
  }
  return list;
}

// ---- quick formats ----

export type QuickId = 'general' | 'number' | 'currency' | 'accounting' | 'shortDate' | 'longDate' | 'time' | 'percentage' | 'fraction' | 'scientific' | 'text';
export const QUICK_IDS: QuickId[] = ['general', 'number', 'currency', 'accounting', 'shortDate', 'longDate', 'time', 'percentage', 'fraction', 'scientific', 'text'];

export const isGerman = (lang: string) => lang.toLowerCase() === 'de' || lang.toLowerCase().startsWith('de-');

/** The page language's currency symbol. */
export function pageSymbol(lang: string): string {
  return isGerman(lang) ? '€' : '$';
}

export function quickCode(id: QuickId, lang: string): string {
  const de = isGerman(lang);
  const sym = pageSymbol(lang);
  switch (id) {
    case 'general':
      return 'General';
    case 'number':
      return '0.00';
    case 'currency':
      return currencyCode(sym, 2);
    case 'accounting':
      return accountingCode(sym, 2);
    case 'shortDate':
      return de ? 'dd.mm.yyyy' : 'm/d/yyyy';
    case 'longDate':
      return de ? '[$-407]dddd, d. mmmm yyyy' : 'dddd, mmmm d, yyyy';
    case 'time':
      return de ? 'hh:mm:ss' : 'h:mm:ss AM/PM';
    case 'percentage':
      return '0.00%';
    case 'fraction':
      return '# ?/?';
    case 'scientific':
      return '0.00E+00';
    case 'text':
      return '@';
  }
}

/** The quick format whose code the cell has, or null (the button then reads "Custom"). */
export function quickFor(code: string | undefined, lang: string): QuickId | null {
  const c = code ?? 'General';
  if (c.toLowerCase() === 'general' || c === '') return 'general';
  if (c === '0%') return 'percentage';
  return QUICK_IDS.find((id) => quickCode(id, lang) === c) ?? null;
}

/** The seconds of the day of "h:mm", "h:mm:ss" and either with " AM"/" PM", as a day fraction; null otherwise. */
function timeFraction(text: string): number | null {
  const m = /^(\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d+)?))?(?:\s*([AaPp])[Mm])?$/.exec(text);
  if (!m) return null;
  let h = Number(m[1]);
  const min = Number(m[2]);
  const sec = m[3] ? Number(m[3]) : 0;
  if (m[4]) {
    if (h < 1 || h > 12) return null;
    h = (h % 12) + (/p/i.test(m[4]) ? 12 : 0);
  }
  if (h > 23 || min > 59 || sec >= 60) return null;
  return (h * 3600 + min * 60 + sec) / 86400;
}

/**
 * The number behind a number cell's input: plain digits, a percent ("12.5%")
 * or the editor's forms of a date or time ("5/18/2024", "5/18/2024 1:30:00
 * PM", "1:30:00 PM"); null for anything else.
 */
export function inputNumber(input: string): number | null {
  const s = input.trim();
  if (s === '') return null;
  const plain = Number(s.replace(/,/g, ''));
  if (Number.isFinite(plain)) return plain;
  const percent = /^(.*)%$/.exec(s);
  if (percent) {
    const v = Number(percent[1].trim().replace(/,/g, ''));
    return percent[1].trim() !== '' && Number.isFinite(v) ? v / 100 : null;
  }
  const time = timeFraction(s);
  if (time !== null) return time;
  const m = /^(\S+)(?:\s+(.+))?$/.exec(s);
  const day = m ? parseDialogDate(m[1]) : null;
  if (day === null) return null;
  if (!m![2]) return day;
  const t = timeFraction(m![2]);
  return t === null ? null : day + t;
}

/** The number a sample shows for a cell: its number (a date's serial, a percent's fraction), else 1234.5678. */
export function sampleValue(cell: { kind?: string; input?: string; display?: string } | undefined): number {
  if (cell?.kind === 'number') {
    for (const t of [cell.input, cell.display]) {
      const v = t === undefined ? null : inputNumber(t);
      if (v !== null) return v;
    }
  }
  return 1234.5678;
}

// ---- increase and decrease decimal ----

const DATE_LETTERS = /[ymdhsYMDHS]/;

/** One section with one more or one fewer decimal; sections with dates, times, fractions or text stay. */
function stepSection(sec: string, delta: 1 | -1): string {
  // significant positions: outside quotes and brackets, not escaped
  const sig: boolean[] = new Array(sec.length).fill(false);
  let quoted = false;
  let bracket = false;
  for (let i = 0; i < sec.length; i++) {
    const ch = sec[i];
    if (quoted) {
      if (ch === '"') quoted = false;
    } else if (bracket) {
      if (ch === ']') bracket = false;
    } else if (ch === '"') quoted = true;
    else if (ch === '[') bracket = true;
    else if (ch === '\\' || ch === '_' || ch === '*') i++;
    else sig[i] = true;
  }
  const plain = [...sec].map((ch, i) => (sig[i] ? ch : ' ')).join('');
  let exp = -1;
  for (let i = 0; i < sec.length; i++) if (sig[i] && (sec[i] === 'E' || sec[i] === 'e') && (sec[i + 1] === '+' || sec[i + 1] === '-')) {
    exp = i;
    break;
  }
  const head = exp >= 0 ? plain.slice(0, exp) : plain;
  if (DATE_LETTERS.test(head) || plain.includes('/') || plain.includes('@') || /general/i.test(plain)) return sec;
  // the last run of placeholders before the exponent
  let end = -1;
  for (let i = head.length - 1; i >= 0; i--)
    if ('0#?'.includes(head[i])) {
      end = i;
      break;
    }
  if (end < 0) return sec;
  let start = end;
  while (start > 0 && '0#?,.'.includes(head[start - 1])) start--;
  const run = sec.slice(start, end + 1);
  const dot = run.indexOf('.');
  const onlyQ = /^\?+$/.test(run.replace(/[,.]/g, ''));
  let next: string;
  if (onlyQ) next = delta > 0 ? `${run}?` : run.length > 1 ? run.slice(0, -1) : run;
  else if (delta > 0) {
    const frac = dot >= 0 ? run.length - dot - 1 : 0;
    if (frac >= MAX_DECIMALS) return sec;
    next = dot >= 0 ? `${run}0` : `${run}.0`;
  } else {
    if (dot < 0) return sec;
    next = run.length - dot - 1 > 1 ? run.slice(0, -1) : run.slice(0, dot);
  }
  return sec.slice(0, start) + next + sec.slice(end + 1);
}

/** The code after Increase (+1) or Decrease (−1) decimal; "General" steps from the shown text's decimals. */
export function stepDecimals(code: string | undefined, shown: string, delta: 1 | -1): string {
  let c = code ?? '';
  if (c === '' || c.toLowerCase() === 'general') {
    const m = /\.(\d+)/.exec(shown);
    const n = m ? m[1].length : 0;
    c = n > 0 ? `0.${'0'.repeat(n)}` : '0';
  }
  return splitSections(c)
    .map((s) => stepSection(s, delta))
    .join(';');
}
