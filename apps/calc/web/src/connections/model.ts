// The connections' pure rules: the stored list, connection ids, the target
// sent with every connector command, remote paths, server addresses,
// errors and their texts, file sizes and free copy names. No shell, no DOM.

type Json = Record<string, unknown>;

export type Auth =
  | { kind: 'basic'; username: string; password: string }
  | { kind: 'bearer'; token: string }
  | { kind: 'none' };

export interface Connection {
  id: string;
  kind: 'webdav';
  name: string;
  baseUrl: string;
  auth: Auth;
  rootPath: string;
  allowHttp: boolean;
  rememberPassword: boolean;
}

export interface RecentRemote {
  connectionId: string;
  path: string;
  name: string;
  openedAt: number;
}

export interface ConnectionStore {
  version: 1;
  connections: Connection[];
  recent: RecentRemote[];
}

export interface Entry {
  name: string;
  path: string;
  kind: 'folder' | 'file';
  size: number | null;
  modified: number | null;
}

export interface Target {
  baseUrl: string;
  rootPath: string;
  auth: Auth;
  allowHttp: boolean;
}

export const RECENT_MAX = 30;

export const emptyStore = (): ConnectionStore => ({ version: 1, connections: [], recent: [] });

const isObj = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const str = (v: unknown, d = ''): string => (typeof v === 'string' ? v : d);

/** The auth record with its secret blanked: the only form that is ever stored. */
export function blankAuth(a: Auth): Auth {
  if (a.kind === 'basic') return { kind: 'basic', username: a.username, password: '' };
  if (a.kind === 'bearer') return { kind: 'bearer', token: '' };
  return { kind: 'none' };
}

function readAuth(v: unknown): Auth {
  if (isObj(v) && v.kind === 'bearer') return { kind: 'bearer', token: '' };
  if (isObj(v) && v.kind === 'basic') return { kind: 'basic', username: str(v.username), password: '' };
  return { kind: 'basic', username: '', password: '' };
}

/** A stored text: anything that is not a JSON object is the empty store; secrets are always blanked. */
export function parseStore(text: string | null | undefined): ConnectionStore {
  if (typeof text !== 'string') return emptyStore();
  let v: unknown;
  try {
    v = JSON.parse(text);
  } catch {
    return emptyStore();
  }
  if (!isObj(v)) return emptyStore();
  const connections = (Array.isArray(v.connections) ? v.connections : []).flatMap((c): Connection[] => {
    if (!isObj(c) || typeof c.id !== 'string' || typeof c.baseUrl !== 'string') return [];
    return [
      {
        id: c.id,
        kind: 'webdav',
        name: str(c.name),
        baseUrl: c.baseUrl,
        auth: readAuth(c.auth),
        rootPath: str(c.rootPath, '/'),
        allowHttp: c.allowHttp === true,
        rememberPassword: c.rememberPassword === true,
      },
    ];
  });
  const recent = (Array.isArray(v.recent) ? v.recent : []).flatMap((r): RecentRemote[] => {
    if (!isObj(r) || typeof r.connectionId !== 'string' || typeof r.path !== 'string') return [];
    return [{ connectionId: r.connectionId, path: r.path, name: str(r.name), openedAt: typeof r.openedAt === 'number' ? r.openedAt : 0 }];
  });
  return { version: 1, connections, recent };
}

export function storeText(s: ConnectionStore): string {
  return JSON.stringify({
    version: 1,
    connections: s.connections.map((c) => ({ ...c, auth: blankAuth(c.auth) })),
    recent: s.recent,
  });
}

/** "c-" and up to 40 letters, digits, "_" or "-" of a random UUID (time and random base 36 without one). */
export function newConnectionId(uuid?: () => string): string {
  let raw = '';
  try {
    raw = (uuid ?? (() => globalThis.crypto.randomUUID()))();
  } catch {
    raw = '';
  }
  if (!raw) raw = Date.now().toString(36) + Array.from({ length: 10 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return 'c-' + raw.replace(/[^A-Za-z0-9_-]/g, '').slice(0, 40);
}

/** What every connector command carries for a connection and its secret. */
export function targetOf(c: Connection, secret: string | null): Target {
  let auth: Auth;
  if (c.auth.kind === 'bearer') auth = { kind: 'bearer', token: secret ?? '' };
  else if (c.auth.kind === 'basic' && c.auth.username === '' && !secret) auth = { kind: 'none' };
  else auth = { kind: 'basic', username: c.auth.kind === 'basic' ? c.auth.username : '', password: secret ?? '' };
  return { baseUrl: c.baseUrl, rootPath: c.rootPath, auth, allowHttp: c.allowHttp };
}

export function needsSecret(c: Connection): boolean {
  return !(c.auth.kind === 'basic' && c.auth.username === '') && c.auth.kind !== 'none';
}

// ---- errors ----

export type ErrorKind =
  | 'conflict'
  | 'notFound'
  | 'auth'
  | 'forbidden'
  | 'insecure'
  | 'network'
  | 'http'
  | 'invalid'
  | 'storage'
  | 'cors'
  | 'csp'
  | 'cancelled';

const KINDS = new Set<string>(['conflict', 'notFound', 'auth', 'forbidden', 'insecure', 'network', 'http', 'invalid', 'storage', 'cors', 'csp', 'cancelled']);

export class ConnectorError extends Error {
  constructor(
    readonly kind: ErrorKind,
    message: string,
    readonly status: number | null = null,
  ) {
    super(message);
    this.name = 'ConnectorError';
  }
}

export class ConflictError extends ConnectorError {
  constructor(message = 'the file was changed on the server', status: number | null = null) {
    super('conflict', message, status);
    this.name = 'ConflictError';
  }
}

/** Any failure of a connector command as a ConnectorError. */
export function normalizeError(e: unknown): ConnectorError {
  if (e instanceof ConnectorError) return e;
  if (isObj(e) && typeof e.kind === 'string' && KINDS.has(e.kind)) {
    const message = typeof e.message === 'string' && e.message ? e.message : e.kind;
    const status = typeof e.status === 'number' ? e.status : null;
    return e.kind === 'conflict' ? new ConflictError(message, status) : new ConnectorError(e.kind as ErrorKind, message, status);
  }
  return new ConnectorError('network', e instanceof Error ? e.message : String(e));
}

type T = (key: string, params?: Record<string, unknown>) => string;

/** The user's text for an error. */
export function describeError(e: unknown, t: T, origin = ''): string {
  const err = normalizeError(e);
  const detail = err.message;
  switch (err.kind) {
    case 'auth':
    case 'forbidden':
    case 'notFound':
    case 'conflict':
    case 'insecure':
    case 'csp':
    case 'cancelled':
      return t(`conn.err.${err.kind}`);
    case 'cors':
      return t('conn.err.cors', { origin, detail });
    case 'network':
      return t('conn.err.network', { detail });
    default:
      return t('conn.err.server', { detail });
  }
}

// ---- paths ----

export function normalizePath(path: string): string {
  const out: string[] = [];
  for (const seg of path.split('/')) {
    if (seg === '' || seg === '.') continue;
    if (seg === '..' || seg.includes('\0') || seg.includes('\\')) throw new ConnectorError('invalid', `invalid path "${path}"`);
    out.push(seg);
  }
  return '/' + out.join('/');
}

export function joinPath(folder: string, name: string): string {
  if (name === '' || name.includes('/')) throw new ConnectorError('invalid', `invalid file name "${name}"`);
  const f = normalizePath(folder);
  return normalizePath((f === '/' ? '' : f) + '/' + name);
}

export function parentOf(path: string): string {
  const p = normalizePath(path);
  const i = p.lastIndexOf('/');
  return i <= 0 ? '/' : p.slice(0, i);
}

export function nameOf(path: string): string {
  const p = normalizePath(path);
  return p.slice(p.lastIndexOf('/') + 1);
}

export function ancestors(path: string): string[] {
  const p = normalizePath(path);
  const out = ['/'];
  if (p === '/') return out;
  let acc = '';
  for (const seg of p.slice(1).split('/')) out.push((acc += '/' + seg));
  return out;
}

/** The text after the last "." in lower case; none for a name whose only "." is first. */
export function extensionOf(name: string): string {
  const i = name.lastIndexOf('.');
  return i <= 0 ? '' : name.slice(i).toLowerCase();
}

export function accepted(name: string, exts: string[]): boolean {
  if (exts.length === 0) return true;
  const e = extensionOf(name);
  return e !== '' && exts.includes(e);
}

// The extensions that name a type of file, as the desktop's own save dialog
// knows them: a name that says another type than what is written is refused.
const WORKBOOK_EXTS = ['.xlsx', '.xlsm', '.xlsb', '.xls', '.xltx', '.xltm', '.ods', '.fods', '.numbers'];
const TEXT_EXTS = ['.csv', '.tsv', '.txt', '.prn'];
const OTHER_EXTS = ['.pdf', '.html', '.htm', '.xml', '.json', '.zip'];

/** Whether a file name's extension says another type than `format`'s (a workbook is .xlsx; CSV text any text type). */
export function namesOtherType(name: string, format: 'xlsx' | 'csv'): boolean {
  const e = extensionOf(name);
  if (format === 'xlsx') return e !== '.xlsx' && (WORKBOOK_EXTS.includes(e) || TEXT_EXTS.includes(e) || OTHER_EXTS.includes(e));
  return WORKBOOK_EXTS.includes(e) || OTHER_EXTS.includes(e);
}

// ---- server addresses ----

/** The base URL as stored: checked, trailing slashes removed. */
export function checkServerUrl(text: string, allowHttp: boolean): string {
  const trimmed = text.trim();
  let u: URL;
  try {
    u = new URL(trimmed);
  } catch {
    throw new ConnectorError('invalid', `invalid server URL "${trimmed}"`);
  }
  if (u.protocol === 'http:') {
    if (!allowHttp) throw new ConnectorError('insecure', 'plain http:// is not allowed for this connection');
  } else if (u.protocol !== 'https:') throw new ConnectorError('invalid', `not an http(s) URL: "${trimmed}"`);
  if (!u.hostname || u.username || u.password || u.search || u.hash || trimmed.includes('?') || trimmed.includes('#'))
    throw new ConnectorError('invalid', `invalid server URL "${trimmed}"`);
  return trimmed.replace(/\/+$/, '');
}

export function originOf(url: string): string {
  try {
    return new URL(url).origin;
  } catch {
    return url;
  }
}

export const withoutScheme = (url: string): string => url.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');

// ---- listing ----

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** Folders first, then files; each by name, case ignored, digit runs by value. */
export function sortEntries(entries: Entry[]): Entry[] {
  return [...entries].sort((a, b) => (a.kind === b.kind ? collator.compare(a.name, b.name) : a.kind === 'folder' ? -1 : 1));
}

export function formatSize(bytes: number, locale?: string): string {
  if (bytes < 1024) return `${new Intl.NumberFormat(locale).format(bytes)} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let v = bytes / 1024;
  let u = 0;
  while (v >= 1024 && u < units.length - 1) {
    v /= 1024;
    u++;
  }
  const digits = v < 10 ? 1 : 0;
  return `${new Intl.NumberFormat(locale, { minimumFractionDigits: digits, maximumFractionDigits: digits }).format(v)} ${units[u]}`;
}

/** A name for a copy that no entry of the folder holds (case ignored). */
export function copyName(name: string, taken: string[], now: () => number = Date.now): string {
  const have = new Set(taken.map((n) => n.toLowerCase()));
  const split = (n: string): [string, string] => {
    const i = n.lastIndexOf('.');
    return i <= 0 ? [n, ''] : [n.slice(0, i), n.slice(i)];
  };
  const [base, ext] = split(name);
  const first = `${base} (copy)${ext}`;
  if (!have.has(first.toLowerCase())) return first;
  const [b2, e2] = split(first);
  for (let i = 1; i <= 999; i++) {
    const c = `${b2} (${i === 1 ? 'copy' : `copy ${i}`})${e2}`;
    if (!have.has(c.toLowerCase())) return c;
  }
  return `${b2} (copy ${now()})${e2}`;
}
