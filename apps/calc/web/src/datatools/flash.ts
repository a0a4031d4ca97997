// Flash Fill's learning: a small program of text segments (literals, whole
// fields, tokens, initials, substrings) that turns the other columns of a
// row into the examples typed in the target column, or failing that one
// number format that shows a column's numbers as the examples. Pure
// functions over the example rows (the formatting is the document's, handed
// in); the controller reads the rows and writes the results.

export type CaseMode = 'keep' | 'upper' | 'lower' | 'proper';

export type Segment =
  | { kind: 'lit'; text: string }
  | { kind: 'field'; col: number; case: CaseMode }
  | { kind: 'token'; col: number; index: number; delim: string | null; case: CaseMode }
  | { kind: 'initial'; col: number; index: number; case: CaseMode }
  | { kind: 'substr'; col: number; start: number; end: number; case: CaseMode }
  | { kind: 'format'; col: number; code: string };

export type Program = Segment[];

export interface ExampleRow {
  row: number;
  /** The shown texts of the region's other columns, left to right. */
  sources: string[];
  /** The target cell's shown text, empty when blank. */
  target: string;
  /** For each source column, the cell's number when it is a number with a non-blank input, else null. */
  numbers?: (number | null)[];
}

/** The codes the format fallback tries, in order. */
export const FORMAT_CODES = [
  'yyyy-mm-dd', 'dd.mm.yyyy', 'd.m.yyyy', 'mm/dd/yyyy', 'm/d/yyyy', 'dd/mm/yyyy', 'd mmm yyyy', 'd mmmm yyyy',
  'mmmm d, yyyy', 'mmm d, yyyy', 'dddd', 'ddd', 'mmmm', 'mmm', 'yyyy', 'mmm yyyy', 'mmmm yyyy', '0.00', '#,##0',
  '#,##0.00', '0%', '0.0%', 'h:mm', 'hh:mm:ss',
];

/** The document's text of a number under a format code (rejects when the request fails). */
export type FormatNumber = (value: number, code: string) => Promise<string>;

export interface FlashCell {
  row: number;
  input: string;
  /** Written as text whatever it looks like (a number format's output). */
  asText?: boolean;
}

/** The bound of the search: states expanded before it gives up. */
export const MAX_EXPANSIONS = 20000;

const CASES: CaseMode[] = ['keep', 'upper', 'lower', 'proper'];
const WORD = /[\p{L}\p{N}]+/gu;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;
const PROPER_KEEP = /[\p{L}\p{N}']/u;

export function applyCase(text: string, mode: CaseMode): string {
  switch (mode) {
    case 'keep':
      return text;
    case 'upper':
      return text.toUpperCase();
    case 'lower':
      return text.toLowerCase();
    case 'proper': {
      let out = '';
      let prev = '';
      for (const ch of text.toLowerCase()) {
        out += prev === '' || !PROPER_KEEP.test(prev) ? ch.toUpperCase() : ch;
        prev = ch;
      }
      return out;
    }
  }
}

function caseOf(text: string, x: string): CaseMode | null {
  for (const c of CASES) if (applyCase(text, c) === x) return c;
  return null;
}

function words(s: string): string[] {
  return s.match(WORD) ?? [];
}

function parts(s: string, delim: string | null): string[] {
  return delim === null ? words(s) : s.split(delim);
}

function at<T>(list: T[], index: number): T | undefined {
  return index < 0 ? list[list.length + index] : list[index];
}

/** A segment's output for one row's sources; null when it has none. */
export function segmentOutput(seg: Segment, sources: string[]): string | null {
  if (seg.kind === 'lit') return seg.text;
  // A format segment's output comes from the document (learnWithFormats).
  if (seg.kind === 'format') return null;
  const s = sources[seg.col] ?? '';
  if (s === '') return null;
  switch (seg.kind) {
    case 'field':
      return applyCase(s, seg.case);
    case 'token': {
      const part = at(parts(s, seg.delim), seg.index);
      return part ? applyCase(part, seg.case) : null;
    }
    case 'initial': {
      const word = at(words(s), seg.index);
      return word ? applyCase(Array.from(word)[0], seg.case) : null;
    }
    case 'substr': {
      const start = seg.start < 0 ? s.length + seg.start : seg.start;
      const end = seg.end <= 0 ? s.length + seg.end : seg.end;
      if (start < 0 || end > s.length || start >= end) return null;
      return applyCase(s.slice(start, end), seg.case);
    }
  }
}

export function runProgram(program: Program, sources: string[]): string | null {
  let out = '';
  for (const seg of program) {
    const part = segmentOutput(seg, sources);
    if (part === null) return null;
    out += part;
  }
  return out;
}

interface Candidate {
  seg: Segment;
  cost: number;
}

const caseCost = (c: CaseMode, extra: number) => (c === 'keep' ? 0 : extra);

/** Every segment that gives exactly `x` from the first example's sources. */
function candidates(x: string, sources: string[], delims: string[]): Candidate[] {
  const out: Candidate[] = [];
  if (x.length <= 3 || !LETTER_OR_DIGIT.test(x)) {
    out.push({ seg: { kind: 'lit', text: x }, cost: LETTER_OR_DIGIT.test(x) ? 4 * x.length : 1 });
  }
  sources.forEach((s, col) => {
    if (s === '') return;
    const whole = caseOf(s, x);
    if (whole) out.push({ seg: { kind: 'field', col, case: whole }, cost: 1 });
    for (const delim of [null, ...delims]) {
      const list = parts(s, delim);
      if (delim !== null && list.length < 2) continue;
      list.forEach((part, i) => {
        const c = part === s ? null : caseOf(part, x);
        if (!c) return;
        const base = 1.2 + (delim === null ? 0 : 0.1) + caseCost(c, 0.2);
        out.push({ seg: { kind: 'token', col, index: i, delim, case: c }, cost: base });
        out.push({ seg: { kind: 'token', col, index: i - list.length, delim, case: c }, cost: base + 0.05 });
      });
    }
    if (Array.from(x).length === 1) {
      const ws = words(s);
      ws.forEach((w, i) => {
        const c = caseOf(Array.from(w)[0], x);
        if (!c) return;
        const cost = 1.3 + caseCost(c, 0.2);
        out.push({ seg: { kind: 'initial', col, index: i, case: c }, cost });
        out.push({ seg: { kind: 'initial', col, index: i - ws.length, case: c }, cost });
      });
    }
    const lower = s.toLowerCase();
    const lx = x.toLowerCase();
    for (let i = lower.indexOf(lx); i >= 0 && lx.length > 0; i = lower.indexOf(lx, i + 1)) {
      const c = caseOf(s.slice(i, i + x.length), x);
      if (!c) continue;
      const cost = 2 + caseCost(c, 0.2);
      out.push({ seg: { kind: 'substr', col, start: i, end: i + x.length, case: c }, cost });
      out.push({ seg: { kind: 'substr', col, start: i - s.length, end: i + x.length - s.length, case: c }, cost });
    }
  });
  return out;
}

interface State {
  pos: number;
  cost: number;
  segs: Segment[];
  others: number[];
}

function mergeLiterals(segs: Segment[]): Program {
  const out: Program = [];
  for (const s of segs) {
    const last = out[out.length - 1];
    if (s.kind === 'lit' && last?.kind === 'lit') out[out.length - 1] = { kind: 'lit', text: last.text + s.text };
    else out.push(s);
  }
  return out;
}

/** The cheapest text program that gives every example's target, or null. */
export function searchText(examples: ExampleRow[]): Program | null {
  if (examples.length === 0) return null;
  const [first, ...rest] = examples;
  const t = first.target;
  if (t === '') return null;
  const delims = [...new Set(first.sources.join('').split('').filter((ch) => !LETTER_OR_DIGIT.test(ch)))];
  const cache = new Map<string, Candidate[]>();
  const cands = (x: string) => {
    let c = cache.get(x);
    if (!c) cache.set(x, (c = candidates(x, first.sources, delims)));
    return c;
  };
  // A small binary heap: cheapest first, further along first on ties.
  const heap: State[] = [{ pos: 0, cost: 0, segs: [], others: rest.map(() => 0) }];
  const before = (a: State, b: State) => a.cost < b.cost - 1e-9 || (Math.abs(a.cost - b.cost) <= 1e-9 && a.pos > b.pos);
  const push = (s: State) => {
    heap.push(s);
    for (let i = heap.length - 1; i > 0; ) {
      const p = (i - 1) >> 1;
      if (!before(heap[i], heap[p])) break;
      [heap[i], heap[p]] = [heap[p], heap[i]];
      i = p;
    }
  };
  const pop = (): State => {
    const top = heap[0];
    const last = heap.pop()!;
    if (heap.length > 0) {
      heap[0] = last;
      for (let i = 0; ; ) {
        const l = 2 * i + 1, r = l + 1;
        let m = i;
        if (l < heap.length && before(heap[l], heap[m])) m = l;
        if (r < heap.length && before(heap[r], heap[m])) m = r;
        if (m === i) break;
        [heap[i], heap[m]] = [heap[m], heap[i]];
        i = m;
      }
    }
    return top;
  };
  const seen = new Set<string>();
  for (let expansions = 0; heap.length > 0 && expansions < MAX_EXPANSIONS; expansions++) {
    const s = pop();
    if (s.pos === t.length) {
      if (s.others.every((p, i) => p === rest[i].target.length)) return mergeLiterals(s.segs);
      continue;
    }
    const key = `${s.pos}:${s.others.join(',')}`;
    if (seen.has(key)) continue;
    seen.add(key);
    for (let h = t.length; h > s.pos; h--) {
      for (const c of cands(t.slice(s.pos, h))) {
        const others: number[] = [];
        let fits = true;
        for (let i = 0; i < rest.length && fits; i++) {
          const out = segmentOutput(c.seg, rest[i].sources);
          if (out === null || !rest[i].target.startsWith(out, s.others[i])) fits = false;
          else others.push(s.others[i] + out.length);
        }
        if (fits) push({ pos: h, cost: s.cost + c.cost, segs: [...s.segs, c.seg], others });
      }
    }
  }
  return null;
}

/**
 * The program learned from the rows with targets and the cells it fills:
 * rows without a target whose sources are not all empty, outputs that are
 * neither none nor empty. A first row that cannot be matched is taken for a
 * header when two or more examples remain.
 */
export function learn(rows: ExampleRow[]): { program: Program; cells: FlashCell[] } | null {
  const examples = rows.filter((r) => r.target !== '');
  let program = searchText(examples);
  let header: number | null = null;
  if (!program && examples.length >= 2 && rows.length > 0 && examples[0].row === rows[0].row) {
    program = searchText(examples.slice(1));
    if (program) header = rows[0].row;
  }
  if (!program) return null;
  const cells: FlashCell[] = [];
  for (const r of rows) {
    if (r.target !== '' || r.row === header || r.sources.every((s) => s === '')) continue;
    const out = runProgram(program, r.sources);
    if (out) cells.push({ row: r.row, input: out });
  }
  return { program, cells };
}

/**
 * The format fallback: for each source column in which every example has a
 * number, the codes in order; the first under which the document shows each
 * example's number as its target gives the one-segment program.
 */
export async function searchFormat(examples: ExampleRow[], format: FormatNumber): Promise<Program | null> {
  if (examples.length === 0) return null;
  const cols = examples[0].numbers?.length ?? 0;
  for (let col = 0; col < cols; col++) {
    if (!examples.every((e) => typeof e.numbers?.[col] === 'number')) continue;
    for (const code of FORMAT_CODES) {
      let all = true;
      for (const e of examples) {
        if ((await format(e.numbers![col] as number, code)) !== e.target) {
          all = false;
          break;
        }
      }
      if (all) return [{ kind: 'format', col, code }];
    }
  }
  return null;
}

/**
 * learn with the format fallback: the text search, then the fallback, on
 * every row with a target; when both fail, the first row is taken for a
 * header as in learn. A format program formats each row's number (none
 * without one). A failed formatting rejects: the run ends with nothing.
 */
export async function learnWithFormats(
  rows: ExampleRow[],
  format: FormatNumber,
): Promise<{ program: Program; cells: FlashCell[] } | null> {
  const examples = rows.filter((r) => r.target !== '');
  const attempt = async (list: ExampleRow[]) => searchText(list) ?? (await searchFormat(list, format));
  let program = await attempt(examples);
  let header: number | null = null;
  if (!program && examples.length >= 2 && rows.length > 0 && examples[0].row === rows[0].row) {
    program = await attempt(examples.slice(1));
    if (program) header = rows[0].row;
  }
  if (!program) return null;
  const only = program.length === 1 && program[0].kind === 'format' ? program[0] : null;
  const shown = new Map<number, string>();
  const cells: FlashCell[] = [];
  for (const r of rows) {
    if (r.target !== '' || r.row === header || r.sources.every((s) => s === '')) continue;
    let out: string | null;
    if (only) {
      const n = r.numbers?.[only.col];
      if (typeof n !== 'number') continue;
      out = shown.get(n) ?? null;
      if (out === null) shown.set(n, (out = await format(n, only.code)));
    } else {
      out = runProgram(program, r.sources);
    }
    if (out) cells.push(only ? { row: r.row, input: out, asText: true } : { row: r.row, input: out });
  }
  return { program, cells };
}

// The editor texts of number cells: what typing gives back bit for bit
// (the document offers no other form), read back here as the number.
const PLAIN_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;
const EDIT_DATE = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const EDIT_TIME = /^(\d{1,2}):(\d{2}):(\d{2})(\.\d+)? (AM|PM)$/;

function daysFromCivil(y: number, m: number, d: number): number {
  y -= m <= 2 ? 1 : 0;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

/** A date's serial in the 1900 system (with its 29 February 1900), or null. */
function dateSerial(y: number, m: number, d: number): number | null {
  if (m < 1 || m > 12 || d < 1) return null;
  if (y === 1900 && m === 2 && d === 29) return 60;
  const days = [31, y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  if (d > days[m - 1]) return null;
  const count = daysFromCivil(y, m, d);
  const serial = count + 25569 - (count >= daysFromCivil(1900, 3, 1) ? 0 : 1);
  return serial >= 0 && serial <= 2958465 ? serial : null;
}

function editTime(text: string): number | null {
  const t = EDIT_TIME.exec(text);
  if (!t) return null;
  let hour = Number(t[1]);
  const minute = Number(t[2]);
  let seconds = Number(t[3]);
  if (t[4] && t[4].length > 1) seconds += Number('0' + t[4]);
  if (hour < 1 || hour > 12 || minute > 59 || !(seconds < 60)) return null;
  if (hour === 12) hour = 0;
  if (t[5] === 'PM') hour += 12;
  return (hour * 3600 + minute * 60 + seconds) / 86400;
}

/**
 * The number of a cell from its view: a number cell's editor text read as
 * the document typed it (plain digits, a percent, a date, a time, a date
 * with a time); null for any other cell, a formula's result among them.
 */
export function cellNumber(view: { kind?: string; input: string } | undefined): number | null {
  if (!view || view.kind !== 'number') return null;
  const text = view.input;
  if (text.trim() === '' || text.startsWith('=')) return null;
  if (PLAIN_NUMBER.test(text)) return Number(text);
  if (text.endsWith('%') && PLAIN_NUMBER.test(text.slice(0, -1))) return Number(text.slice(0, -1)) / 100;
  const space = text.indexOf(' ');
  const datePart = space >= 0 && EDIT_DATE.test(text.slice(0, space)) ? text.slice(0, space) : text;
  const d = EDIT_DATE.exec(datePart);
  if (d) {
    const serial = dateSerial(Number(d[3]), Number(d[1]), Number(d[2]));
    if (serial === null) return null;
    if (datePart === text) return serial;
    const time = editTime(text.slice(space + 1));
    return time !== null && time < 1 ? serial + time : null;
  }
  return editTime(text);
}

const LOOKS_TYPED = /^[0-9.,\s/:%$€£-]+$/u;

/** The input that keeps `text` as text: an apostrophe before what typing would read otherwise. */
export function protectInput(text: string): string {
  if (/^[=+\-@']/.test(text) || LOOKS_TYPED.test(text) || /^(true|false)$/i.test(text)) return `'${text}`;
  return text;
}
