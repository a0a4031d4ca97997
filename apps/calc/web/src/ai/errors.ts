// AiError: every failure of a provider request, with the kind the pane and
// the Options dialog show (catalog key "ai.err." + kind) and the provider's own
// text kept apart as the detail.

export type AiErrorKind =
  | 'aborted' | 'network' | 'cors' | 'csp' | 'auth' | 'rateLimit' | 'overloaded' | 'notFound' | 'server'
  | 'invalid' | 'badResponse' | 'noKey' | 'off' | 'busy' | 'noVision' | 'refusal' | 'truncated' | 'noResult'
  | 'imageTooLarge' | 'imageUnsupported';

export class AiError extends Error {
  constructor(
    readonly kind: AiErrorKind,
    message: string,
    readonly status: number | null = null,
    readonly retryAfter: number | null = null,
    readonly detail: string | null = null,
  ) {
    super(message);
    this.name = 'AiError';
  }
}

/** Seconds to wait from a Retry-After header: a number of seconds or an HTTP date. */
export function retryAfterSeconds(header: string | null, now = Date.now()): number | null {
  if (header === null) return null;
  const v = header.trim();
  if (v === '') return null;
  if (/^\d+(?:\.\d+)?$/.test(v)) return Math.max(0, Math.ceil(Number(v)));
  const at = Date.parse(v);
  if (Number.isNaN(at)) return null;
  return Math.max(0, Math.ceil((at - now) / 1000));
}

/** The provider's error text out of a body: error (text), error.message or message. */
export function errorDetail(body: string): string | null {
  let v: unknown;
  try {
    v = JSON.parse(body);
  } catch {
    return null;
  }
  if (typeof v !== 'object' || v === null) return null;
  const o = v as Record<string, unknown>;
  if (typeof o.error === 'string') return o.error;
  if (typeof o.error === 'object' && o.error !== null && typeof (o.error as Record<string, unknown>).message === 'string')
    return (o.error as Record<string, string>).message;
  if (typeof o.message === 'string') return o.message;
  return null;
}

/** The error for a failed HTTP answer. */
export function httpError(name: string, status: number, body: string, retryAfter: string | null, now = Date.now()): AiError {
  const detail = errorDetail(body);
  const tail = detail ? ` (${detail})` : '';
  if (status === 401 || status === 403) return new AiError('auth', `${name} rejected the API key${tail}`, status, null, detail);
  if (status === 429) {
    const wait = retryAfterSeconds(retryAfter, now);
    const w = wait === null ? '' : ` (${wait} s)`;
    return new AiError('rateLimit', `${name}: rate limit reached${w}${tail}`, status, wait, detail);
  }
  if (status === 503 || status === 529) return new AiError('overloaded', `${name} is overloaded${tail}`, status, null, detail);
  if (status === 404) return new AiError('notFound', `${name}: not found – check the model and the base URL${tail}`, status, null, detail);
  if (status >= 500) return new AiError('server', `${name}: server error ${status}${tail}`, status, null, detail);
  return new AiError('invalid', `${name} refused the request (${status})${tail}`, status, null, detail);
}

/** The error for an error event inside an Anthropic stream. */
export function streamError(type: string, message: string): AiError {
  const detail = message || null;
  switch (type) {
    case 'overloaded_error': return new AiError('overloaded', `Overloaded: ${message}`, 529, null, detail);
    case 'rate_limit_error': return new AiError('rateLimit', `Rate limit reached: ${message}`, 429, null, detail);
    case 'authentication_error': return new AiError('auth', `Authentication failed: ${message}`, 401, null, detail);
    default: return new AiError('server', `Provider error: ${message}`, null, null, detail);
  }
}

export type Translate = (key: string, params?: Record<string, unknown>) => string;

/** The more precise sentence a badResponse error gets, with its catalog key. */
function badResponseSentence(message: string): [string, Record<string, unknown>?] | null {
  if (message.startsWith('The provider sent an unreadable stream')) return ['ai.bad.unreadable'];
  const noAnswer = /^(.*) sent no answer$/.exec(message);
  if (noAnswer) return ['ai.bad.noAnswer', { provider: noAnswer[1] }];
  if (message.startsWith('The model returned an incomplete or invalid structured answer')) return ['ai.bad.incomplete'];
  if (message.includes('is not a valid')) return ['ai.bad.form'];
  const cells = /^The answer has (\d+) cells; at most (\d+) are applied/.exec(message);
  if (cells) return ['ai.bad.cells', { count: Number(cells[1]), max: Number(cells[2]) }];
  if (message.startsWith('The answer is larger than')) return ['ai.bad.tooLarge'];
  return null;
}

/** The text shown for any failure; `long` appends the detail in parentheses. */
export function errorText(e: unknown, t: Translate, long = false): string {
  if (!(e instanceof AiError)) return e instanceof Error ? e.message : String(e);
  let s = t(`ai.err.${e.kind}`);
  if (e.kind === 'rateLimit' && e.retryAfter !== null) s += ` ${t('ai.err.retryIn', { seconds: e.retryAfter })}`;
  if (e.kind === 'badResponse') {
    const extra = badResponseSentence(e.message);
    if (extra) s += ` ${t(extra[0], extra[1])}`;
  }
  if (long && e.detail) s += ` (${e.detail})`;
  return s;
}

/** The class the settings test names a failure by. */
export function errorClass(kind: AiErrorKind | string): string {
  switch (kind) {
    case 'auth': case 'noKey': return 'API key';
    case 'rateLimit': case 'overloaded': return 'rate limit or overload';
    case 'notFound': case 'invalid': case 'refusal': case 'noVision': return 'model or request';
    case 'network': case 'cors': case 'csp': return 'connection';
    case 'server': case 'badResponse': return 'provider error';
    default: return 'error';
  }
}
