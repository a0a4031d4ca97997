// The pure rules of notes, comment threads and links: the author's initials,
// note runs, @mentions, link targets and the follow policy, stepping between
// annotations, note boxes in points and pixels, and the date stamps. No DOM,
// no store: the controller and the views call these.

import { quoteSheet } from '../formula/sheetRefs';
import type {
  FormulaLink,
  Rect,
  Hyperlink,
  LinkTarget,
  Mention,
  Note,
  NoteBounds,
  NoteRun,
  Person,
  Reply,
  RunFont,
  SheetAnnotations,
  SheetThreads,
  Thread,
} from '../protocol/types';

export type { FormulaLink, Rect, Hyperlink, LinkTarget, Mention, Note, NoteBounds, NoteRun, Person, Reply, RunFont, SheetAnnotations, SheetThreads, Thread };

// ---- the user ----

export interface User {
  name: string;
  initials: string;
}

function words(name: string): string[] {
  return name.trim().split(/\s+/u).filter((w) => w.length > 0);
}

/** Upper-case first letters of the first and the last word; "?" without a name. */
export function defaultInitials(name: string): string {
  const w = words(name);
  if (w.length === 0) return '?';
  const first = (s: string) => [...s][0].toLocaleUpperCase();
  return w.length === 1 ? first(w[0]) : first(w[0]) + first(w[w.length - 1]);
}

/** The stored user record, or null when it is missing, malformed or has a blank name. */
export function parseUser(raw: string | null): User | null {
  if (!raw) return null;
  try {
    const v = JSON.parse(raw) as { name?: unknown; initials?: unknown };
    if (typeof v?.name !== 'string' || v.name.trim() === '') return null;
    const initials = typeof v.initials === 'string' && v.initials.trim() ? v.initials.trim().slice(0, 4) : defaultInitials(v.name);
    return { name: v.name.trim(), initials };
  } catch {
    return null;
  }
}

// ---- note runs ----

function sameFont(a: RunFont | undefined, b: RunFont | undefined): boolean {
  const keys = new Set([...Object.keys(a ?? {}), ...Object.keys(b ?? {})]);
  for (const k of keys) if (JSON.stringify(a?.[k]) !== JSON.stringify(b?.[k])) return false;
  return true;
}

function cleanFont(f: RunFont | undefined): RunFont | undefined {
  if (!f) return undefined;
  const out: RunFont = {};
  for (const [k, v] of Object.entries(f)) if (v !== undefined && v !== false) out[k] = v;
  return Object.keys(out).length ? out : undefined;
}

/** Empty runs dropped and neighbours with equal fonts merged; fonts without set members removed. */
export function normaliseRuns(runs: readonly NoteRun[]): NoteRun[] {
  const out: NoteRun[] = [];
  for (const r of runs) {
    if (!r.text) continue;
    const font = cleanFont(r.font);
    const last = out[out.length - 1];
    if (last && sameFont(last.font, font)) last.text += r.text;
    else out.push(font ? { text: r.text, font } : { text: r.text });
  }
  return out;
}

export function runsEqual(a: readonly NoteRun[], b: readonly NoteRun[]): boolean {
  const x = normaliseRuns(a);
  const y = normaliseRuns(b);
  return x.length === y.length && x.every((r, i) => r.text === y[i].text && sameFont(r.font, y[i].font));
}

export function plainText(runs: readonly NoteRun[]): string {
  return runs.map((r) => r.text).join('');
}

/** A new note starts with the author's name in bold, a colon and a line break. */
export function newNoteRuns(userName: string): NoteRun[] {
  return userName ? [{ text: `${userName}:`, font: { bold: true } }, { text: '\n' }] : [];
}

/** A new note holding nothing but blanks, or only its author line, is not worth sending. */
export function isBlankNewNote(runs: readonly NoteRun[], userName: string): boolean {
  const text = plainText(runs);
  if (text.trim() === '') return true;
  return userName !== '' && text.replace(/\s+$/u, '') === `${userName}:`;
}

/** The runs split so that [start, end) begins and ends at run boundaries. */
function splitAt(runs: readonly NoteRun[], start: number, end: number): { runs: NoteRun[]; inside: boolean[] } {
  const out: NoteRun[] = [];
  const inside: boolean[] = [];
  let pos = 0;
  for (const r of runs) {
    const a = pos;
    const b = pos + r.text.length;
    pos = b;
    const cuts = [a, Math.min(Math.max(start, a), b), Math.min(Math.max(end, a), b), b];
    for (let i = 0; i < 3; i++) {
      if (cuts[i + 1] <= cuts[i]) continue;
      out.push({ text: r.text.slice(cuts[i] - a, cuts[i + 1] - a), font: r.font });
      inside.push(i === 1);
    }
  }
  return { runs: out, inside };
}

/** The font members set on the characters [start, end) — on the whole text when nothing is selected. */
export function formatRuns(runs: readonly NoteRun[], start: number, end: number, patch: Partial<RunFont>): NoteRun[] {
  const total = plainText(runs).length;
  const [a, b] = start === end ? [0, total] : [Math.min(start, end), Math.max(start, end)];
  const split = splitAt(runs, a, b);
  return normaliseRuns(split.runs.map((r, i) => (split.inside[i] ? { text: r.text, font: { ...(r.font ?? {}), ...patch } } : r)));
}

/** Whether every character of [start, end) (the whole text when empty) has the member set. */
export function allHave(runs: readonly NoteRun[], start: number, end: number, member: 'bold' | 'italic'): boolean {
  const total = plainText(runs).length;
  const [a, b] = start === end ? [0, total] : [Math.min(start, end), Math.max(start, end)];
  if (b <= a) return false;
  const split = splitAt(runs, a, b);
  return split.runs.every((r, i) => !split.inside[i] || !!r.font?.[member]);
}

// ---- @mentions ----

const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

/** The open mention before the caret: where its "@" is and the text typed after it. */
export function mentionQuery(text: string, caret: number): { start: number; query: string } | null {
  const before = text.slice(0, caret);
  const at = before.lastIndexOf('@');
  if (at < 0) return null;
  if (at > 0) {
    // the character before "@" (a whole code point)
    const prev = [...before.slice(Math.max(0, at - 2), at)].pop() ?? '';
    if (LETTER_OR_DIGIT.test(prev)) return null;
  }
  const query = before.slice(at + 1);
  if (/[\r\n]/.test(query)) return null;
  if ((query.match(/ /g) ?? []).length > 2) return null;
  return { start: at, query };
}

export const MAX_MENTIONS = 8;

/** Unique non-empty names whose name or any of its words starts with the query (case-insensitive). */
export function mentionCandidates(names: readonly string[], query: string, locale?: string): string[] {
  const q = query.toLocaleLowerCase(locale);
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of names) {
    const name = raw.trim();
    if (!name || seen.has(name)) continue;
    seen.add(name);
    const lower = name.toLocaleLowerCase(locale);
    const hit = q === '' || lower.startsWith(q) || words(lower).some((w) => w.startsWith(q));
    if (!hit) continue;
    out.push(name);
    if (out.length >= MAX_MENTIONS) break;
  }
  return out;
}

/** The text with the "@" and query replaced by "@", the name and a space, and the caret after it. */
export function insertMention(text: string, start: number, caret: number, name: string): { text: string; caret: number } {
  const ins = `@${name} `;
  return { text: text.slice(0, start) + ins + text.slice(caret), caret: start + ins.length };
}

// ---- link targets ----

const SCHEME = /^([A-Za-z][A-Za-z0-9+.-]*):/;
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function hasScheme(text: string): boolean {
  const m = SCHEME.exec(text);
  if (!m) return false;
  // "host.name:8080/path" is a host and a port, not a scheme
  return !(m[1].includes('.') && /^\d+(\/|$)/.test(text.slice(m[0].length)));
}


const CELL_REF = /^\$?([A-Za-z]{1,3})\$?(\d{1,7})(?::\$?([A-Za-z]{1,3})\$?(\d{1,7}))?$/;

/** "$a$1:b2" → "A1:B2"; null when it is not one cell or a range of cells on the grid. */
export function normaliseCellRef(text: string): string | null {
  const m = CELL_REF.exec(text.trim());
  if (!m) return null;
  const ok = (col: string, row: string) => colIndex(col) < 16384 && Number(row) >= 1 && Number(row) <= 1048576;
  if (!ok(m[1], m[2]) || (m[3] && !ok(m[3], m[4]))) return null;
  const a = `${m[1].toUpperCase()}${Number(m[2])}`;
  return m[3] ? `${a}:${m[3].toUpperCase()}${Number(m[4])}` : a;
}

function colIndex(letters: string): number {
  let n = 0;
  for (const ch of letters.toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

export type LinkKind = 'web' | 'place' | 'email';

export interface LinkForm {
  kind: LinkKind;
  address: string;
  email: string;
  subject: string;
  sheet: string;
  cell: string;
  name: string;
}

/** The target the dialog's form describes, or null while it describes none. */
export function buildLinkTarget(f: LinkForm): LinkTarget | null {
  if (f.kind === 'web') {
    const a = f.address.trim();
    if (!a) return null;
    if (hasScheme(a)) return { kind: 'url', url: a };
    if (/^www\./i.test(a)) return { kind: 'url', url: `http://${a}` };
    if (EMAIL.test(a)) return { kind: 'email', address: a };
    return { kind: 'url', url: a };
  }
  if (f.kind === 'email') {
    const a = f.email.trim().replace(/^mailto:/i, '').trim();
    if (!a) return null;
    const subject = f.subject.trim();
    return subject ? { kind: 'email', address: a, subject } : { kind: 'email', address: a };
  }
  if (f.name) return { kind: 'location', location: f.name };
  const ref = normaliseCellRef(f.cell);
  if (!ref) return null;
  return { kind: 'location', location: f.sheet ? `${quoteSheet(f.sheet)}!${ref}` : ref };
}

/** The text a target shows when a link is made without display text. */
export function targetText(t: LinkTarget): string {
  if (t.kind === 'url') return t.url;
  if (t.kind === 'email') return `mailto:${t.address}`;
  return t.location;
}

/** A location split back into the dialog's sheet and cell, else a defined name. */
export function splitLocation(location: string): { sheet: string; cell: string } | { name: string } {
  const bang = location.lastIndexOf('!');
  if (bang > 0) {
    let sheet = location.slice(0, bang);
    const cell = normaliseCellRef(location.slice(bang + 1));
    if (sheet.startsWith("'") && sheet.endsWith("'") && sheet.length >= 2) sheet = sheet.slice(1, -1).replace(/''/g, "'");
    if (cell) return { sheet, cell };
  }
  const cell = normaliseCellRef(location);
  if (cell) return { sheet: '', cell };
  return { name: location };
}

/** A defined name as the workbook info lists it. */
export interface LocationName {
  name: string;
  sheet?: number | null;
  refersTo?: string;
  hidden?: boolean;
}

/**
 * Where a link's place in the workbook goes: a defined name visible from the
 * link's sheet first (the sheet's own, then the workbook's), else a sheet
 * name (any case), "!" and a cell or range, else a cell or range on the
 * link's sheet. Null for anything else.
 */
export function resolveLocation(
  location: string,
  linkSheet: number,
  sheets: readonly { id: number; name: string }[],
  names: readonly LocationName[],
): (Rect & { sheet: number }) | null {
  const text = location.replace(/^#/, '').trim();
  const lower = text.toLocaleLowerCase();
  const visible = (n: LocationName) => !n.hidden && n.name.toLocaleLowerCase() === lower;
  const named = names.find((n) => visible(n) && n.sheet === linkSheet) ?? names.find((n) => visible(n) && (n.sheet === undefined || n.sheet === null));
  let sheet = linkSheet;
  let ref = named?.refersTo ? named.refersTo.replace(/^=/, '') : text;
  const bang = ref.lastIndexOf('!');
  if (bang > 0) {
    let name = ref.slice(0, bang);
    if (name.length >= 2 && name.startsWith("'") && name.endsWith("'")) name = name.slice(1, -1).replace(/''/g, "'");
    const found = sheets.find((s) => s.name.toLocaleLowerCase() === name.toLocaleLowerCase());
    if (!found) return null;
    sheet = found.id;
    ref = ref.slice(bang + 1);
  }
  const cell = normaliseCellRef(ref);
  if (!cell) return null;
  const [a, b] = cell.split(':').map(parseCell);
  const end = b ?? a;
  return { sheet, r0: a.row, c0: a.col, r1: end.row, c1: end.col };
}

function parseCell(ref: string): CellPos {
  const m = /^([A-Z]+)(\d+)$/.exec(ref)!;
  return { row: Number(m[2]) - 1, col: colIndex(m[1]) };
}

/** The dialog's form filled from an existing link (or empty). */
export function formOfTarget(t: LinkTarget | null, activeSheet: string): LinkForm {
  const form: LinkForm = { kind: 'web', address: '', email: '', subject: '', sheet: activeSheet, cell: 'A1', name: '' };
  if (!t) return form;
  if (t.kind === 'url') return { ...form, address: t.url };
  if (t.kind === 'email') return { ...form, kind: 'email', email: t.address, subject: t.subject ?? '' };
  const s = splitLocation(t.location);
  return 'name' in s ? { ...form, kind: 'place', name: s.name } : { ...form, kind: 'place', sheet: s.sheet || activeSheet, cell: s.cell };
}

/**
 * What following an external target opens: only http, https and mailto URLs
 * leave the program; a target without a scheme is taken as a web address
 * ("http://" in front) so that it never resolves against the page itself.
 * Anything else (script, data, file, ftp, tel, malformed) gives null.
 */
export function followUrl(t: LinkTarget): string | null {
  let url: string;
  if (t.kind === 'location') return null;
  if (t.kind === 'email') {
    const address = t.address.trim().replace(/^mailto:/i, '');
    if (!address) return null;
    url = `mailto:${address}${t.subject ? `?subject=${encodeURIComponent(t.subject)}` : ''}`;
  } else {
    url = t.url.trim();
    if (!url) return null;
    if (!hasScheme(url)) url = `http://${url.replace(/^\/+/, '')}`;
  }
  // control characters and spaces never reach an opener
  if (/[\u0000-\u0020\u007f]/.test(url)) return null;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return null;
  }
  const scheme = parsed.protocol.toLowerCase();
  if (scheme === 'mailto:') return url;
  if ((scheme === 'http:' || scheme === 'https:') && parsed.hostname) return url;
  return null;
}

/** The link tip's first line: the ScreenTip, else the place, URL or mailto text; none for a formula link. */
export function linkTipText(link: Hyperlink | null): string | null {
  if (!link) return null;
  if (link.tooltip) return link.tooltip;
  return targetText(link.target);
}

// ---- stepping and order ----

export interface CellPos {
  row: number;
  col: number;
}

/** The next (+1) or previous (−1) cell of the list in row-then-column order from `from`, wrapping around. */
export function stepCell(cells: readonly CellPos[], from: CellPos, dir: 1 | -1): CellPos | null {
  if (cells.length === 0) return null;
  const sorted = [...cells].sort((a, b) => a.row - b.row || a.col - b.col);
  const cmp = (a: CellPos) => a.row - from.row || a.col - from.col;
  if (dir > 0) return sorted.find((c) => cmp(c) > 0) ?? sorted[0];
  for (let i = sorted.length - 1; i >= 0; i--) if (cmp(sorted[i]) < 0) return sorted[i];
  return sorted[sorted.length - 1];
}

// ---- note boxes ----

export const DEFAULT_BOUNDS: NoteBounds = { x: 11.25, y: -7.5, w: 96, h: 55.5 };
export const PX_PER_PT = 4 / 3;
export const MIN_BOX_W = 20;
export const MIN_BOX_H = 16;

export interface BoxRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** The box in sheet pixels; `anchorX`/`anchorY` are the note cell's right and top edges. */
export function noteBoxPx(bounds: NoteBounds | undefined, anchorX: number, anchorY: number): BoxRect {
  const b = bounds ?? DEFAULT_BOUNDS;
  return {
    x: Math.max(0, anchorX + b.x * PX_PER_PT),
    y: Math.max(0, anchorY + b.y * PX_PER_PT),
    w: Math.max(8, b.w * PX_PER_PT),
    h: Math.max(8, b.h * PX_PER_PT),
  };
}

const quarter = (v: number) => Math.round(v * 4) / 4;

/** A box in sheet pixels back to bounds in points: quarter points, width and height at least 6. */
export function boundsOfBox(box: BoxRect, anchorX: number, anchorY: number): NoteBounds {
  return {
    x: quarter((Math.max(0, box.x) - anchorX) / PX_PER_PT),
    y: quarter((Math.max(0, box.y) - anchorY) / PX_PER_PT),
    w: Math.max(6, quarter(box.w / PX_PER_PT)),
    h: Math.max(6, quarter(box.h / PX_PER_PT)),
  };
}

export type Handle = 'nw' | 'n' | 'ne' | 'e' | 'se' | 's' | 'sw' | 'w';
export const HANDLES: readonly Handle[] = ['nw', 'n', 'ne', 'e', 'se', 's', 'sw', 'w'];

/** The box after dragging a handle (or the whole box for 'move') by dx, dy; never smaller than the minimum, never left of or above the sheet. */
export function dragBox(box: BoxRect, handle: Handle | 'move', dx: number, dy: number): BoxRect {
  if (handle === 'move') return { ...box, x: Math.max(0, box.x + dx), y: Math.max(0, box.y + dy) };
  let { x, y, w, h } = box;
  if (handle.includes('e')) w = Math.max(MIN_BOX_W, w + dx);
  if (handle.includes('s')) h = Math.max(MIN_BOX_H, h + dy);
  if (handle.includes('w')) {
    const right = x + w;
    x = Math.max(0, Math.min(x + dx, right - MIN_BOX_W));
    w = right - x;
  }
  if (handle.includes('n')) {
    const bottom = y + h;
    y = Math.max(0, Math.min(y + dy, bottom - MIN_BOX_H));
    h = bottom - y;
  }
  return { x, y, w, h };
}

/** The point of the box nearest to (px, py): where the connector line ends. */
export function nearestPoint(box: BoxRect, px: number, py: number): { x: number; y: number } {
  return { x: Math.min(Math.max(px, box.x), box.x + box.w), y: Math.min(Math.max(py, box.y), box.y + box.h) };
}

// ---- dates ----

const two = (n: number) => String(n).padStart(2, '0');

/** A local time as comments store it: "YYYY-MM-DDTHH:MM:SS.00". */
export function dateStamp(d: Date): string {
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}.00`;
}

const STAMP = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?/;

/** The locale's medium date and short time of a stored date; the text as written when it does not parse. */
export function showDate(text: string, locale?: string): string {
  const m = STAMP.exec(text);
  if (!m) return text;
  const [y, mo, d, h, mi, s] = [m[1], m[2], m[3], m[4], m[5], m[6] ?? '0'].map(Number);
  const date = new Date(y, mo - 1, d, h, mi, s);
  if (Number.isNaN(date.getTime()) || date.getMonth() !== mo - 1 || h > 23 || mi > 59) return text;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(date);
  } catch {
    return text;
  }
}
