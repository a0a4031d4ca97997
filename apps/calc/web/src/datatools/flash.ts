// Flash Fill's learning: a small program of text segments (literals, whole
// fields, tokens, initials, substrings) that turns the other columns of a
// row into the examples typed in the target column. Pure functions over the
// example rows; the controller reads the rows and writes the results.

export type CaseMode = 'keep' | 'upper' | 'lower' | 'proper';

export type Segment =
  | { kind: 'lit'; text: string }
  | { kind: 'field'; col: number; case: CaseMode }
  | { kind: 'token'; col: number; index: number; delim: string | null; case: CaseMode }
  | { kind: 'initial'; col: number; index: number; case: CaseMode }
  | { kind: 'substr'; col: number; start: number; end: number; case: CaseMode };

export type Program = Segment[];

export interface ExampleRow {
  row: number;
  /** The shown texts of the region's other columns, left to right. */
  sources: string[];
  /** The target cell's shown text, empty when blank. */
  target: string;
}

export interface FlashCell {
  row: number;
  input: string;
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

const LOOKS_TYPED = /^[0-9.,\s/:%$€£-]+$/u;

/** The input that keeps `text` as text: an apostrophe before what typing would read otherwise. */
export function protectInput(text: string): string {
  if (/^[=+\-@']/.test(text) || LOOKS_TYPED.test(text) || /^(true|false)$/i.test(text)) return `'${text}`;
  return text;
}
