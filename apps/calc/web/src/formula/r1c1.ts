// A1 ↔ R1C1 notation of formula text, relative to the edited cell.

import { MAX_COL, MAX_ROW, colIndex, colLetters, findRefs, type RefEnd } from './tokenizer';

function rPart(row: number, abs: boolean | undefined, at: number): string {
  return abs ? `R${row + 1}` : row === at ? 'R' : `R[${row - at}]`;
}

function cPart(col: number, abs: boolean | undefined, at: number): string {
  return abs ? `C${col + 1}` : col === at ? 'C' : `C[${col - at}]`;
}

function endText(e: RefEnd, row: number, col: number): string {
  return `${e.row !== undefined ? rPart(e.row, e.rowAbs, row) : ''}${e.col !== undefined ? cPart(e.col, e.colAbs, col) : ''}`;
}

/** Rewrites each reference of an A1 formula in R1C1 form as seen from (row, col). */
export function toR1C1(text: string, row: number, col: number): string {
  if (!text.startsWith('=')) return text;
  let out = '';
  let at = 0;
  for (const ref of findRefs(text)) {
    out += text.slice(at, ref.start) + ref.prefix;
    const a = endText(ref.first, row, col);
    const b = ref.second ? endText(ref.second, row, col) : null;
    out += b === null ? a : a === b && (ref.kind === 'cols' || ref.kind === 'rows') ? a : `${a}:${b}`;
    if (ref.spill) out += '#';
    at = ref.end;
  }
  return out + text.slice(at);
}

const NAME_CHAR = /[\p{L}\p{N}_.\\?]/u;

/** Reads R1C1 references back into A1 text; null when a reference leaves the sheet. */
export function fromR1C1(text: string, row: number, col: number): string | null {
  if (!text.startsWith('=')) return text;
  let out = '';
  let i = 0;
  let quote: string | null = null;
  let depth = 0;
  const num = (s: string, j: number): { rel: boolean; v: number; next: number } | null => {
    if (s[j] === '[') {
      const m = /^\[(-?\d+)\]/.exec(s.slice(j));
      return m ? { rel: true, v: Number(m[1]), next: j + m[0].length } : null;
    }
    const m = /^\d+/.exec(s.slice(j));
    return m ? { rel: false, v: Number(m[0]), next: j + m[0].length } : { rel: true, v: 0, next: j };
  };
  let failed = false;
  const rowOf = (p: { rel: boolean; v: number }) => {
    const r = p.rel ? row + p.v : p.v - 1;
    if (r < 0 || r >= MAX_ROW) failed = true;
    return r;
  };
  const colOf = (p: { rel: boolean; v: number }) => {
    const c = p.rel ? col + p.v : p.v - 1;
    if (c < 0 || c >= MAX_COL) failed = true;
    return c;
  };
  while (i < text.length) {
    const ch = text[i];
    if (quote) {
      out += ch;
      if (ch === quote) {
        if (text[i + 1] === quote) {
          out += text[++i];
        } else quote = null;
      }
      i++;
      continue;
    }
    if (ch === '"' || ch === "'") {
      quote = ch;
      out += ch;
      i++;
      continue;
    }
    if (ch === '[') depth++;
    if (ch === ']') depth = Math.max(0, depth - 1);
    const prev = text[i - 1];
    if (depth === 0 && (ch === 'R' || ch === 'r' || ch === 'C' || ch === 'c') && !(prev && NAME_CHAR.test(prev))) {
      let j = i;
      let r: { rel: boolean; v: number; next: number } | null = null;
      let c: { rel: boolean; v: number; next: number } | null = null;
      if (ch === 'R' || ch === 'r') {
        r = num(text, j + 1);
        if (r) j = r.next;
      }
      if (r === null && (ch === 'R' || ch === 'r')) {
        out += ch;
        i++;
        continue;
      }
      if (text[j] === 'C' || text[j] === 'c') {
        c = num(text, j + 1);
        if (c) j = c.next;
      }
      const after = text[j];
      const isRef = (r || c) && !(after && (NAME_CHAR.test(after) || after === '(' || after === '['));
      const absBad = (p: { rel: boolean; v: number } | null, max: number) => p && !p.rel && (p.v === 0 || p.v > max);
      if (isRef && !absBad(r, MAX_ROW) && !absBad(c, MAX_COL)) {
        if (r && c) out += `${c.rel ? '' : '$'}${colLetters(colOf(c))}${r.rel ? '' : '$'}${rowOf(r) + 1}`;
        else if (r) {
          const rv = rowOf(r) + 1;
          out += `${r.rel ? '' : '$'}${rv}`;
          if (text[j] !== ':' && !(prev === ':')) out += `:${r.rel ? '' : '$'}${rv}`;
        } else if (c) {
          const cv = colLetters(colOf(c));
          out += `${c.rel ? '' : '$'}${cv}`;
          if (text[j] !== ':' && !(prev === ':')) out += `:${c.rel ? '' : '$'}${cv}`;
        }
        if (failed) return null;
        i = j;
        continue;
      }
    }
    out += ch;
    i++;
  }
  return failed ? null : out;
}

export { colIndex };
