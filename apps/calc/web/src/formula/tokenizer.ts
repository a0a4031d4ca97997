// The page's own lexical tools for formula text: tokens, references with
// their spans, reference colours and the error text shown under the editor.

export type TokenKind =
  | 'ne' | 'le' | 'lt' | 'ge' | 'gt' | 'eq' | 'plus' | 'minus' | 'star' | 'slash' | 'caret' | 'amp' | 'percent' | 'at' | 'hash'
  | 'bang' | 'colon' | 'comma' | 'semicolon' | 'lparen' | 'rparen' | 'lbrace' | 'rbrace' | 'dollar'
  | 'string' | 'number' | 'ident' | 'sheet' | 'error' | 'struct';

export interface FormulaToken {
  kind: TokenKind;
  start: number;
  end: number;
  text: string;
}

export interface TokenError {
  pos: number;
  message: string;
}

const ONE: Record<string, TokenKind> = {
  '!': 'bang', ':': 'colon', ',': 'comma', ';': 'semicolon', '(': 'lparen', ')': 'rparen', '{': 'lbrace', '}': 'rbrace',
  '$': 'dollar', '+': 'plus', '-': 'minus', '*': 'star', '/': 'slash', '^': 'caret', '&': 'amp', '%': 'percent', '=': 'eq', '@': 'at',
};

export const ERROR_LITERALS = ['#NULL!', '#DIV/0!', '#VALUE!', '#REF!', '#NAME?', '#NUM!', '#N/A', '#SPILL!', '#CALC!'];

const isLetter = (c: string) => /\p{L}/u.test(c);
const isIdentStart = (c: string) => isLetter(c) || c === '_' || c === '\\';
const isIdentChar = (c: string) => /[\p{L}\p{N}_.\\?]/u.test(c);
const isDigit = (c: string) => c >= '0' && c <= '9';
const bq = (s: string) => `\`${s}\``;

export function tokenize(text: string): { tokens: FormulaToken[]; error: TokenError | null } {
  const tokens: FormulaToken[] = [];
  let i = text.startsWith('=') ? 1 : 0;
  const n = text.length;
  const fail = (pos: number, message: string) => ({ tokens, error: { pos, message } });
  const push = (kind: TokenKind, start: number, end: number, t = text.slice(start, end)) => tokens.push({ kind, start, end, text: t });
  const bracket = (from: number): number => {
    // from points at "[": the end index after the matching "]", or -1
    let depth = 0;
    for (let j = from; j < n; j++) {
      const c = text[j];
      if (c === "'") {
        j++;
        continue;
      }
      if (c === '[') depth++;
      else if (c === ']') {
        depth--;
        if (depth === 0) return j + 1;
      }
    }
    return -1;
  };
  while (i < n) {
    const c = text[i];
    if (/\s/.test(c)) {
      i++;
      continue;
    }
    const two = text.slice(i, i + 2);
    if (two === '<>' || two === '<=' || two === '>=') {
      push(two === '<>' ? 'ne' : two === '<=' ? 'le' : 'ge', i, i + 2);
      i += 2;
      continue;
    }
    if (c === '<' || c === '>') {
      push(c === '<' ? 'lt' : 'gt', i, i + 1);
      i++;
      continue;
    }
    if (c === '[') {
      // "[2]Codelist!", "[1]Jan:Mar!", "[1]!": another workbook's sheet as
      // files write it, unquoted.
      const book = /^\[[0-9]+\]/.exec(text.slice(i, i + 24));
      if (book) {
        let j = i + book[0].length;
        if (text[j] !== '!' && isIdentStart(text[j] ?? '')) {
          while (j < n && isIdentChar(text[j])) j++;
          if (text[j] === ':' && isIdentStart(text[j + 1] ?? '')) {
            j += 2;
            while (j < n && isIdentChar(text[j])) j++;
          }
        }
        if (text[j] === '!') {
          push('sheet', i, j);
          i = j;
          continue;
        }
      }
      const end = bracket(i);
      if (end < 0) return fail(i, 'unterminated structured reference');
      push('struct', i, end);
      i = end;
      continue;
    }
    if (ONE[c]) {
      push(ONE[c], i, i + 1);
      i++;
      continue;
    }
    if (c === '"') {
      let j = i + 1;
      let s = '';
      for (;;) {
        if (j >= n) return fail(i, 'unterminated string literal');
        if (text[j] === '"') {
          if (text[j + 1] === '"') {
            s += '"';
            j += 2;
            continue;
          }
          break;
        }
        s += text[j++];
      }
      push('string', i, j + 1, s);
      i = j + 1;
      continue;
    }
    if (c === "'") {
      let j = i + 1;
      let s = '';
      for (;;) {
        if (j >= n) return fail(i, 'unterminated quoted sheet name');
        if (text[j] === "'") {
          if (text[j + 1] === "'") {
            s += "'";
            j += 2;
            continue;
          }
          break;
        }
        s += text[j++];
      }
      if (s === '') return fail(i, 'empty sheet name');
      if (text[j + 1] !== '!') return fail(j + 1, `expected ${bq('!')} after quoted sheet name`);
      push('sheet', i, j + 1, s);
      i = j + 1;
      continue;
    }
    if (c === '#') {
      const up = text.slice(i).toUpperCase();
      const lit = ERROR_LITERALS.find((e) => up.startsWith(e));
      if (lit) {
        push('error', i, i + lit.length, lit);
        i += lit.length;
      } else {
        push('hash', i, i + 1);
        i++;
      }
      continue;
    }
    if (isDigit(c) || (c === '.' && isDigit(text[i + 1] ?? ''))) {
      let j = i;
      while (j < n && isDigit(text[j])) j++;
      if (text[j] === '.') {
        j++;
        while (j < n && isDigit(text[j])) j++;
      }
      if (text[j] === 'e' || text[j] === 'E') {
        let k = j + 1;
        if (text[k] === '+' || text[k] === '-') k++;
        if (isDigit(text[k] ?? '')) {
          while (k < n && isDigit(text[k])) k++;
          j = k;
        }
      }
      const t = text.slice(i, j);
      if (!Number.isFinite(Number(t))) return fail(i, `number out of range ${bq(t)}`);
      push('number', i, j);
      i = j;
      continue;
    }
    if (isIdentStart(c)) {
      let j = i + 1;
      while (j < n && isIdentChar(text[j])) j++;
      if (text[j] === '[') {
        const end = bracket(j);
        if (end < 0) return fail(j, 'unterminated structured reference');
        push('struct', i, end);
        i = end;
        continue;
      }
      const prev = tokens[tokens.length - 1];
      if (text[j] === ':' && prev?.kind !== 'bang' && isIdentStart(text[j + 1] ?? '')) {
        let k = j + 2;
        while (k < n && isIdentChar(text[k])) k++;
        if (text[k] === '!') {
          push('sheet', i, k);
          i = k;
          continue;
        }
      }
      push(text[j] === '!' ? 'sheet' : 'ident', i, j);
      i = j;
      continue;
    }
    return fail(i, `unexpected character ${bq(c)}`);
  }
  return { tokens, error: null };
}

// ---- references ----

export const MAX_ROW = 1048576;
export const MAX_COL = 16384;

export interface RefEnd {
  col?: number;
  row?: number;
  colAbs?: boolean;
  rowAbs?: boolean;
}

export interface FormulaRef {
  start: number;
  end: number;
  sheet: string | null;
  kind: 'cell' | 'area' | 'cols' | 'rows';
  range: { r0: number; c0: number; r1: number; c1: number };
  first: RefEnd;
  second?: RefEnd;
  prefix: string;
  middle: string;
  spill: boolean;
  name?: string;
  color?: string;
}

export const REF_COLORS = ['#2a62d6', '#d8352a', '#8a3fbf', '#2b8a3e', '#c26a00', '#0f8b8d', '#c2185b', '#6d4c41'];

export function colIndex(letters: string): number {
  let c = 0;
  for (const ch of letters.toUpperCase()) c = c * 26 + (ch.charCodeAt(0) - 64);
  return c - 1;
}

/** Column letters: 0 → A, 25 → Z, 26 → AA. */
export function colLetters(c: number): string {
  let s = '';
  for (let n = c + 1; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(65 + ((n - 1) % 26)) + s;
  return s;
}

export function cellName(row: number, col: number): string {
  return `${colLetters(col)}${row + 1}`;
}

interface EndParse {
  end: RefEnd;
  kind: 'cell' | 'col' | 'row';
  next: number; // token index after the end
  stop: number; // text position after the end
  error?: string;
}

/** Reads one reference end at token i. */
function readEnd(tokens: FormulaToken[], i: number): EndParse | null {
  let k = i;
  let abs1 = false;
  if (tokens[k]?.kind === 'dollar') {
    abs1 = true;
    k++;
  }
  const t = tokens[k];
  if (!t) return null;
  const adjacent = (a: FormulaToken | undefined, b: FormulaToken | undefined) => !!a && !!b && a.end === b.start;
  if (abs1 && !adjacent(tokens[k - 1], t)) return null;
  const after = tokens[k + 1];
  if (t.kind === 'ident') {
    if (after?.kind === 'lparen' && adjacent(t, after)) return null;
    const m = /^([A-Za-z]{1,3})(\d+)$/.exec(t.text);
    if (m) {
      const col = colIndex(m[1]);
      const row = Number(m[2]) - 1;
      const error = col >= MAX_COL ? `column ${bq(m[1])} out of range` : row >= MAX_ROW || row < 0 ? `row ${bq(m[2])} out of range` : undefined;
      return { end: { col, row, colAbs: abs1, rowAbs: false }, kind: 'cell', next: k + 1, stop: t.end, error };
    }
    if (/^[A-Za-z]{1,3}$/.test(t.text)) {
      const col = colIndex(t.text);
      // column letters, then $ and a row number directly: a cell with an absolute row
      const d = tokens[k + 1];
      const num = tokens[k + 2];
      if (d?.kind === 'dollar' && adjacent(t, d) && num?.kind === 'number' && adjacent(d, num) && /^\d+$/.test(num.text)) {
        const row = Number(num.text) - 1;
        const error = col >= MAX_COL ? `column ${bq(t.text)} out of range` : row >= MAX_ROW || row < 0 ? `row ${bq(num.text)} out of range` : undefined;
        return { end: { col, row, colAbs: abs1, rowAbs: true }, kind: 'cell', next: k + 3, stop: num.end, error };
      }
      const error = col >= MAX_COL ? `column ${bq(t.text)} out of range` : undefined;
      return { end: { col, colAbs: abs1 }, kind: 'col', next: k + 1, stop: t.end, error };
    }
    return null;
  }
  if (t.kind === 'number' && /^\d+$/.test(t.text)) {
    const row = Number(t.text) - 1;
    const error = row >= MAX_ROW || row < 0 ? `row ${bq(t.text)} out of range` : undefined;
    return { end: { row, rowAbs: abs1 }, kind: 'row', next: k + 1, stop: t.end, error };
  }
  return null;
}

export interface RefScan {
  refs: FormulaRef[];
  errors: TokenError[];
}

/** Every reference of the tokens, in text order; failing ones are reported separately. */
export function scanRefs(text: string, tokens: FormulaToken[]): RefScan {
  const refs: FormulaRef[] = [];
  const errors: TokenError[] = [];
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i];
    let k = i;
    let sheet: string | null = null;
    let start = t.start;
    if (t.kind === 'sheet') {
      if (tokens[i + 1]?.kind !== 'bang') continue;
      // "A1:Sheet2!B2" reads as a sheet range whose first part is a cell
      const parts = t.text.split(':');
      if (parts.length === 2 && /^\$?[A-Za-z]{1,3}\$?\d+$/.test(parts[0])) {
        errors.push({ pos: t.start, message: 'ranges spanning different sheets are not supported' });
        continue;
      }
      sheet = t.text;
      k = i + 2;
    } else if (t.kind !== 'dollar' && t.kind !== 'ident' && t.kind !== 'number') continue;
    // an end must not continue a previous reference
    const prev = tokens[i - 1];
    if (!sheet && prev && (prev.kind === 'colon' || prev.kind === 'bang' || (prev.kind === 'dollar' && prev.end === t.start))) continue;
    const a = readEnd(tokens, k);
    if (!a) {
      if (sheet && !(tokens[k]?.kind === 'ident')) errors.push({ pos: tokens[k]?.start ?? text.length, message: 'expected a cell, column or row reference' });
      continue;
    }
    if (t.kind === 'number' && !sheet && tokens[a.next]?.kind !== 'colon') continue; // a plain number
    let b: EndParse | null = null;
    let next = a.next;
    let stop = a.stop;
    let middle = '';
    if (tokens[a.next]?.kind === 'colon') {
      let j = a.next + 1;
      if (tokens[j]?.kind === 'sheet' && tokens[j + 1]?.kind === 'bang') {
        if ((tokens[j].text ?? '').toLowerCase() !== (sheet ?? '').toLowerCase()) {
          errors.push({ pos: tokens[j].start, message: 'ranges spanning different sheets are not supported' });
          i = j + 1;
          continue;
        }
        j += 2;
      }
      b = readEnd(tokens, j);
      if (b && b.kind === a.kind) {
        middle = text.slice(a.stop, tokens[j].start - 0).replace(/\$$/, '');
        next = b.next;
        stop = b.stop;
      } else b = null;
    }
    if ((a.kind === 'col' || a.kind === 'row') && !b) {
      if (sheet) errors.push({ pos: tokens[k].start, message: 'expected a cell, column or row reference' });
      continue;
    }
    const error = a.error ?? b?.error;
    if (error) {
      errors.push({ pos: tokens[k].start, message: error });
      i = next - 1;
      continue;
    }
    const e1 = a.end;
    const e2 = b?.end;
    let kind: FormulaRef['kind'];
    let range: FormulaRef['range'];
    if (a.kind === 'col') {
      kind = 'cols';
      range = { r0: 0, r1: MAX_ROW - 1, c0: Math.min(e1.col!, e2!.col!), c1: Math.max(e1.col!, e2!.col!) };
    } else if (a.kind === 'row') {
      kind = 'rows';
      range = { r0: Math.min(e1.row!, e2!.row!), r1: Math.max(e1.row!, e2!.row!), c0: 0, c1: MAX_COL - 1 };
    } else {
      kind = e2 ? 'area' : 'cell';
      range = e2
        ? { r0: Math.min(e1.row!, e2.row!), r1: Math.max(e1.row!, e2.row!), c0: Math.min(e1.col!, e2.col!), c1: Math.max(e1.col!, e2.col!) }
        : { r0: e1.row!, r1: e1.row!, c0: e1.col!, c1: e1.col! };
    }
    const spill = kind === 'cell' && tokens[next]?.kind === 'hash' && tokens[next].start === stop;
    const end = spill ? stop + 1 : stop;
    const prefix = sheet ? text.slice(start, tokens[k].start) : '';
    if (!sheet) start = tokens[k].start;
    refs.push({ start, end, sheet, kind, range, first: e1, ...(e2 ? { second: e2 } : {}), prefix, middle: middle || (e2 ? ':' : ''), spill });
    i = (spill ? next + 1 : next) - 1;
  }
  return { refs, errors };
}

export function findRefs(text: string): FormulaRef[] {
  const { tokens } = tokenize(text);
  return colorRefs(scanRefs(text, tokens).refs);
}

/** Colours by distinct (sheet, range), in order of first appearance. */
export function colorRefs(refs: FormulaRef[]): FormulaRef[] {
  const keys = new Map<string, string>();
  return refs.map((r) => {
    const key = `${(r.sheet ?? '').toLowerCase()}|${r.range.r0},${r.range.c0},${r.range.r1},${r.range.c1}`;
    if (!keys.has(key)) keys.set(key, REF_COLORS[keys.size % REF_COLORS.length]);
    return { ...r, color: keys.get(key) };
  });
}

/** The text shown under the editor for a formula problem. */
export function errorText(message: string, t: (key: string, p?: Record<string, unknown>) => string): string {
  let m = message.replace(/^parse error:\s*/i, '').replace(/ at position \d+$/, '');
  m = m.charAt(0).toUpperCase() + m.slice(1);
  return t('calc.formulaError', { message: m });
}
