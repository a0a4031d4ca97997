// The text form of copied cells that goes to and comes from the system
// clipboard: one line per row, cells joined by tabs, a cell text with a line
// feed or a tab (or one that starts with a double quote) in double quotes.
// Pure, and linear in the text.

/** Paste bounds: more lines or cells than this are refused, never half pasted.
 * The cell bound holds for the whole pasted area too: the back end answers a
 * paste with every changed cell, and a reply of a million cells is more than
 * the page can take in. */
export const MAX_PASTE_LINES = 1048576;
export const MAX_PASTE_CELLS = 500000;

export function quoteField(text: string): string {
  if (text.includes('\n') || text.includes('\t') || text.startsWith('"')) return `"${text.replace(/"/g, '""')}"`;
  return text;
}

export function buildTsv(rows: readonly (readonly string[])[]): string {
  return rows.map((r) => r.map(quoteField).join('\t')).join('\n');
}

/** CR LF and CR as LF, and one trailing line feed dropped: the form two texts are compared in. */
export function normaliseClipText(text: string): string {
  const t = text.replace(/\r\n?/g, '\n');
  return t.endsWith('\n') ? t.slice(0, -1) : t;
}

export type Parsed = { rows: string[][]; width: number; cells: number } | { error: 'tooManyLines' | 'tooManyCells' };

/** Reads clipboard text into rows of fields; a quoted field runs to the quote before a tab, a line feed or the end. */
export function parseTsv(text: string): Parsed {
  const s = text.replace(/\r\n?/g, '\n');
  const rows: string[][] = [];
  let row: string[] = [];
  let cells = 0;
  let i = 0;
  const n = s.length;
  let width = 0;
  const endRow = () => {
    rows.push(row);
    if (row.length > width) width = row.length;
    row = [];
  };
  for (;;) {
    let field: string;
    if (s.charCodeAt(i) === 34 /* " */) {
      // find the closing quote: a quote followed by a tab, a line feed or the end (doubled quotes are content)
      let j = i + 1;
      let close = -1;
      for (;;) {
        const q = s.indexOf('"', j);
        if (q < 0) break;
        if (s[q + 1] === '"') {
          j = q + 2;
          continue;
        }
        if (q + 1 === n || s[q + 1] === '\t' || s[q + 1] === '\n') {
          close = q;
          break;
        }
        j = q + 1;
      }
      if (close >= 0) {
        field = s.slice(i + 1, close).replace(/""/g, '"');
        i = close + 1;
      } else {
        // no closing quote: the field is read as plain text
        let e = i;
        while (e < n && s[e] !== '\t' && s[e] !== '\n') e++;
        field = s.slice(i, e);
        i = e;
      }
    } else {
      let e = i;
      while (e < n) {
        const c = s.charCodeAt(e);
        if (c === 9 || c === 10) break;
        e++;
      }
      field = s.slice(i, e);
      i = e;
    }
    row.push(field);
    if (++cells > MAX_PASTE_CELLS) return { error: 'tooManyCells' };
    if (i >= n) {
      endRow();
      break;
    }
    if (s[i] === '\t') {
      i++;
      if (i >= n) {
        row.push('');
        endRow();
        break;
      }
      continue;
    }
    // a line feed
    i++;
    endRow();
    if (rows.length > MAX_PASTE_LINES) return { error: 'tooManyLines' };
    if (i >= n) break;
  }
  return { rows, width, cells };
}
