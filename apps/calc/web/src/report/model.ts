// The problem report as data: its limits, the draft and its checks, the JSON
// body it becomes, the installation id, the hourly gap and the service's
// answers. Pure but for the storage and clock it is handed; no Preact, no DOM.

export const LIMITS = {
  titleMax: 120,
  descriptionMin: 20,
  descriptionMax: 4000,
  stepsMax: 4000,
  emailMax: 254,
  screenshotsMax: 3,
  screenshotBytesMax: 2 * 1024 * 1024,
  screenshotsTotalMax: 5 * 1024 * 1024,
  gapMs: 3_600_000,
  nameMax: 100,
  errorMax: 300,
} as const;

export const INSTANCE_KEY = 'molvane.report.instance';
export const NEXT_ALLOWED_KEY = 'molvane.report.nextAllowedAt';

export type ReportKind = 'bug' | 'feature' | 'question';
export type ShotMime = 'image/png' | 'image/jpeg';

export interface Screenshot {
  name: string;
  mime: ShotMime;
  dataBase64: string;
}

export interface ReportDraft {
  kind: ReportKind;
  title: string;
  description: string;
  steps: string;
  email: string;
  screenshots: Screenshot[];
  includeDiagnostics: boolean;
  understood: boolean;
}

export function emptyDraft(): ReportDraft {
  return { kind: 'bug', title: '', description: '', steps: '', email: '', screenshots: [], includeDiagnostics: true, understood: false };
}

export interface DocStats {
  blocks?: number;
  cells?: number;
  slides?: number;
}

export interface Diagnostics {
  userAgent: string;
  viewport: { width: number; height: number };
  docStats?: DocStats;
  lastError?: string;
}

export interface ReportContext {
  app: string;
  appVersion: string;
  platform: string;
  os: string;
  instanceId: string;
}

export interface ReportPayload {
  app: string;
  appVersion: string;
  platform: string;
  os: string;
  locale: string;
  instanceId: string;
  kind: ReportKind;
  title: string;
  description: string;
  screenshots: Screenshot[];
  steps?: string;
  email?: string;
  diagnostics?: Diagnostics;
}

export type ReportOutcome =
  | { kind: 'ok'; number: number; url: string; warnings: string[] }
  | { kind: 'rateLimited'; retryAfterSeconds: number }
  | { kind: 'invalid'; message: string }
  | { kind: 'tooLarge' }
  | { kind: 'github' }
  | { kind: 'offline' }
  | { kind: 'network' }
  | { kind: 'failed'; status: number };

/** Length in Unicode code points, as every limit counts. */
export function codePoints(s: string): number {
  let n = 0;
  for (const _ of s) n++;
  return n;
}

function cutPoints(s: string, max: number): string {
  if (s.length <= max) return s;
  return [...s].slice(0, max).join('');
}

// C0 and C1 controls and DEL.
const CONTROLS = /[\u0000-\u001f\u007f-\u009f]+/g;

/** Control characters become blanks (a run of them one blank), trimmed. */
export function blankControls(s: string): string {
  return s.replace(CONTROLS, ' ').trim();
}

/** A title as it is sent: controls to one blank each run, trimmed, at most 120 code points. */
export function cleanTitle(s: string): string {
  return cutPoints(blankControls(s), LIMITS.titleMax);
}

/** Decoded size of base64 text: length × 3 / 4 rounded down, less one per trailing "=". */
export function decodedSize(b64: string): number {
  let pad = 0;
  if (b64.endsWith('==')) pad = 2;
  else if (b64.endsWith('=')) pad = 1;
  return Math.max(0, Math.floor((b64.length * 3) / 4) - pad);
}

export type Field = 'title' | 'description' | 'steps' | 'email' | 'screenshots' | 'understood';
/** Failures by field, as catalog keys. */
export type Failures = Partial<Record<Field, string>>;

/** Why a list of screenshots cannot be held: count, then each size, then the total. */
export function screenshotProblem(shots: readonly Screenshot[]): string | null {
  if (shots.length > LIMITS.screenshotsMax) return 'report.v.count';
  let total = 0;
  for (const s of shots) {
    const size = decodedSize(s.dataBase64);
    if (size > LIMITS.screenshotBytesMax) return 'report.v.size';
    total += size;
  }
  if (total > LIMITS.screenshotsTotalMax) return 'report.v.total';
  return null;
}

// Deliberately loose: one "@", something either side, a dot in the domain, no blanks.
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The checks a draft must pass before it is submitted; an empty object means none failed. */
export function validate(d: ReportDraft): Failures {
  const f: Failures = {};
  const title = d.title.trim();
  if (title === '' || codePoints(title) > LIMITS.titleMax) f.title = 'report.v.title';
  const desc = codePoints(d.description.trim());
  if (desc < LIMITS.descriptionMin || desc > LIMITS.descriptionMax) f.description = 'report.v.description';
  if (d.kind === 'bug' && codePoints(d.steps.trim()) > LIMITS.stepsMax) f.steps = 'report.v.steps';
  const email = d.email.trim();
  if (email !== '' && (codePoints(email) > LIMITS.emailMax || !EMAIL.test(email))) f.email = 'report.v.email';
  const shots = screenshotProblem(d.screenshots);
  if (shots) f.screenshots = shots;
  if (!d.understood) f.understood = 'report.v.understand';
  return f;
}

// Secrets that may sit inside an error message: the user-info of a URL, a
// bearer or basic credential, and key, token, password or secret parameters.
const URL_USERINFO = /\b([a-z][a-z0-9+.-]*:\/\/)[^\s/@]*@/gi;
const AUTH_HEADER = /\b(bearer|basic)\s+[A-Za-z0-9._~+/=-]+/gi;
const SECRET_PARAM = /\b([\w-]*(?:key|token|password|passwd|pwd|secret|auth)[\w-]*)(\s*[=:]\s*)("[^"]*"|'[^']*'|[^\s&,;]+)/gi;
const KEY_LIKE = /\b(sk|pk|rk|xox[abprs]|gh[pousr]|github_pat)[-_][A-Za-z0-9_-]{8,}/g;

/** A message with anything that looks like a secret replaced by "[removed]". */
export function scrubSecrets(s: string): string {
  return s
    .replace(URL_USERINFO, '$1')
    .replace(AUTH_HEADER, '$1 [removed]')
    .replace(SECRET_PARAM, '$1$2[removed]')
    .replace(KEY_LIKE, '[removed]');
}

/** Counts kept only when they are non-negative integers; none kept gives undefined. */
export function cleanStats(s: DocStats | null | undefined): DocStats | undefined {
  if (!s) return undefined;
  const out: DocStats = {};
  for (const k of ['blocks', 'cells', 'slides'] as const) {
    const v = s[k];
    if (typeof v === 'number' && Number.isInteger(v) && v >= 0) out[k] = v;
  }
  return Object.keys(out).length ? out : undefined;
}

export function makeDiagnostics(userAgent: string, width: number, height: number, stats: DocStats | null | undefined, lastError: string | null): Diagnostics {
  const d: Diagnostics = {
    userAgent: cutPoints(blankControls(userAgent), 500),
    viewport: { width: Math.max(0, Math.round(width) || 0), height: Math.max(0, Math.round(height) || 0) },
  };
  const docStats = cleanStats(stats);
  if (docStats) d.docStats = docStats;
  const err = lastError ? cutPoints(scrubSecrets(lastError).trim(), 2000) : '';
  if (err) d.lastError = err;
  return d;
}

/** The JSON body: members in their fixed order, steps only for a bug, diagnostics only when included. */
export function buildPayload(d: ReportDraft, ctx: ReportContext, locale: string, diagnostics: Diagnostics): ReportPayload {
  const p: ReportPayload = {
    app: ctx.app,
    appVersion: ctx.appVersion,
    platform: ctx.platform,
    os: ctx.os,
    locale,
    instanceId: ctx.instanceId,
    kind: d.kind,
    title: cleanTitle(d.title),
    description: d.description.trim(),
    screenshots: d.screenshots.map((s) => ({ name: s.name, mime: s.mime, dataBase64: s.dataBase64 })),
  };
  const steps = d.steps.trim();
  if (d.kind === 'bug' && steps !== '') p.steps = steps;
  const email = d.email.trim();
  if (email !== '') p.email = email;
  if (d.includeDiagnostics) p.diagnostics = diagnostics;
  return p;
}

/** The body as the dialog shows it: every member, each picture's data replaced by its size. */
export function shownPayload(p: ReportPayload): string {
  const view = { ...p, screenshots: p.screenshots.map((s) => ({ name: s.name, mime: s.mime, dataBase64: `(${decodedSize(s.dataBase64)} bytes of image data)` })) };
  return JSON.stringify(view, null, 2);
}

/** App and version from the ping text "Molvane Calc 3.14159.0"; "unknown" when it says no version. */
export function parsePing(text: string | null): { app: string; appVersion: string } {
  const m = text ? /^Molvane\s+(\S+)(?:\s+(\S+))?/.exec(text) : null;
  const app = m?.[1]?.toLowerCase() || 'calc';
  const version = m?.[2] ? cutPoints(m[2], 40) : 'unknown';
  return { app, appVersion: version };
}

/** The operating system from the platform name, else from the user agent. */
export function osName(platform: string, userAgent: string): string {
  for (const s of [platform, userAgent]) {
    if (/android/i.test(s)) return 'Android';
    if (/iphone|ipad|ipod/i.test(s)) return 'iOS';
    if (/cros/i.test(s)) return 'ChromeOS';
    if (/win/i.test(s)) return 'Windows';
    if (/mac/i.test(s)) return 'macOS';
    if (/linux|x11/i.test(s)) return 'Linux';
  }
  return 'unknown';
}

const UUID4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

export function isInstanceId(s: unknown): s is string {
  return typeof s === 'string' && UUID4.test(s);
}

/** A version-4 UUID from the platform's source, else from 16 random bytes with the version and variant set. */
export function newUuid(c: Pick<Crypto, 'getRandomValues'> & { randomUUID?: () => string } = globalThis.crypto): string {
  try {
    const u = c.randomUUID?.();
    if (isInstanceId(u)) return u;
  } catch {
    // fall back to raw bytes
  }
  const b = c.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export type KeyValue = Pick<Storage, 'getItem' | 'setItem'>;

/** The installation id: the stored one when well formed, else a new one, stored (failures ignored). */
export function instanceId(storage: KeyValue | null, make: () => string = () => newUuid()): string {
  let stored: string | null = null;
  try {
    stored = storage?.getItem(INSTANCE_KEY) ?? null;
  } catch {
    stored = null;
  }
  if (isInstanceId(stored)) return stored;
  const id = make();
  try {
    storage?.setItem(INSTANCE_KEY, id);
  } catch {
    // kept in memory only
  }
  return id;
}

export function readNextAllowed(storage: KeyValue | null): number {
  try {
    const v = Number(storage?.getItem(NEXT_ALLOWED_KEY) ?? '');
    return Number.isFinite(v) ? v : 0;
  } catch {
    return 0;
  }
}

export function writeNextAllowed(storage: KeyValue | null, at: number): void {
  try {
    storage?.setItem(NEXT_ALLOWED_KEY, String(Math.round(at)));
  } catch {
    // the gap is then not remembered across restarts
  }
}

/** Whole minutes left before the next report may go (at least one second counts as a minute). */
export function minutesLeft(nextAllowedAt: number, now: number): number {
  const ms = nextAllowedAt - now;
  if (ms <= 0) return 0;
  return Math.ceil(Math.max(ms, 1000) / 60_000);
}

/** An address the page may send to: https, or http to this machine only; never with user-info. */
export function usableAddress(s: unknown): string {
  if (typeof s !== 'string' || s.trim() === '') return '';
  let u: URL;
  try {
    u = new URL(s.trim());
  } catch {
    return '';
  }
  if (u.username || u.password) return '';
  if (u.protocol === 'https:') return u.href;
  if (u.protocol === 'http:' && ['127.0.0.1', 'localhost', '[::1]'].includes(u.hostname)) return u.href;
  return '';
}

function finiteSeconds(v: unknown): number | null {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n >= 0 ? Math.ceil(n) : null;
}

/** The outcome of an answer: its status, its parsed body (null when none) and its Retry-After header. */
export function outcomeOf(status: number, body: unknown, retryAfter: string | null): ReportOutcome {
  const b = body && typeof body === 'object' ? (body as Record<string, unknown>) : {};
  if (status === 200 || status === 201) {
    if (typeof b.number === 'number' && Number.isFinite(b.number) && typeof b.url === 'string' && b.url.startsWith('https://')) {
      const warnings = Array.isArray(b.warnings) ? b.warnings.filter((w): w is string => typeof w === 'string') : [];
      return { kind: 'ok', number: b.number, url: b.url, warnings };
    }
    return { kind: 'failed', status };
  }
  if (status === 400) return { kind: 'invalid', message: typeof b.error === 'string' ? cutPoints(b.error, LIMITS.errorMax) : '' };
  if (status === 413) return { kind: 'tooLarge' };
  if (status === 429) return { kind: 'rateLimited', retryAfterSeconds: finiteSeconds(b.retryAfterSeconds) ?? finiteSeconds(retryAfter) ?? 3600 };
  if (status === 502) return { kind: 'github' };
  return { kind: 'failed', status };
}

/** The text an outcome shows (catalog key and its values); none for success. */
export function outcomeText(o: ReportOutcome, now: number, nextAllowedAt: number): [string, Record<string, unknown>?] | null {
  switch (o.kind) {
    case 'ok':
      return null;
    case 'rateLimited':
      return ['report.e.rateLimited', { minutes: Math.max(1, minutesLeft(nextAllowedAt, now)) }];
    case 'invalid':
      return ['report.e.invalid', { message: o.message }];
    case 'failed':
      return ['report.e.failed', { status: o.status }];
    case 'tooLarge':
    case 'github':
    case 'offline':
    case 'network':
      return [`report.e.${o.kind}`];
  }
}
