// The page's one ReportService: keeps the draft between openings, the
// diagnostics the dialog shows, the hourly gap, and sends the report with one
// POST to the configured address. The address is part of the program's
// compiled-in configuration rather than a page setting: the page's security
// policy must allow the connection, and only the build that names the address
// can widen that policy to exactly it. Without one the service is unavailable
// and nothing is ever sent.

import {
  LIMITS,
  buildPayload,
  emptyDraft,
  instanceId,
  makeDiagnostics,
  osName,
  outcomeOf,
  parsePing,
  readNextAllowed,
  screenshotProblem,
  usableAddress,
  validate,
  writeNextAllowed,
  type Diagnostics,
  type DocStats,
  type Failures,
  type KeyValue,
  type ReportContext,
  type ReportDraft,
  type ReportOutcome,
  type ReportPayload,
  type Screenshot,
} from './model';

export type Phase = 'edit' | 'sending' | 'done';

export interface ReportState {
  open: boolean;
  phase: Phase;
  draft: ReportDraft;
  context: ReportContext | null;
  diagnostics: Diagnostics;
  outcome: ReportOutcome | null;
  failures: Failures;
  nextAllowedAt: number;
}

export interface ReportBackend {
  ping(): Promise<string>;
}

export interface ReportEnv {
  storage: KeyValue | null;
  fetch: typeof fetch;
  now: () => number;
  online: () => boolean;
  locale: () => string;
  userAgent: string;
  platform: string;
  viewport: () => { width: number; height: number };
  uuid?: () => string;
}

type Listener = () => void;

/**
 * The report address the program was built with, which the shell hands the
 * page as the global `__MOLVANE_REPORT_URL__` (and allows connections to);
 * '' when there is none or it cannot be used.
 */
export function reportAddress(win: unknown = globalThis): string {
  return usableAddress((win as { __MOLVANE_REPORT_URL__?: unknown } | null)?.__MOLVANE_REPORT_URL__);
}

export class ReportService {
  private state: ReportState;
  private listeners = new Set<Listener>();
  private backend: ReportBackend | null = null;
  private stats: (() => DocStats | null) | null = null;
  private lastError: string | null = null;
  private listening = false;
  private contextPromise: Promise<ReportContext> | null = null;
  private instance: string | null = null;

  constructor(
    private readonly env: ReportEnv,
    /** The address reports go to; '' makes the service unavailable. */
    private address: string = '',
  ) {
    this.state = {
      open: false,
      phase: 'edit',
      draft: emptyDraft(),
      context: null,
      diagnostics: makeDiagnostics(env.userAgent, 0, 0, null, null),
      outcome: null,
      failures: {},
      nextAllowedAt: 0,
    };
  }

  getState(): ReportState {
    return this.state;
  }

  subscribe(fn: Listener): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  private set(patch: Partial<ReportState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  /** Whether reports can be sent at all: only with a configured address. */
  available(): boolean {
    return this.address !== '';
  }

  setAddress(address: string): void {
    this.address = usableAddress(address);
    for (const l of this.listeners) l();
  }

  getAddress(): string {
    return this.address;
  }

  /** Remembers the window's backend and, once, starts noting the page's uncaught errors. */
  attach(backend: ReportBackend | null, target: Pick<Window, 'addEventListener'> | null = typeof window === 'undefined' ? null : window): void {
    this.backend = backend;
    if (this.listening || !target) return;
    this.listening = true;
    const note = (m: unknown) => {
      const text = typeof m === 'string' ? m : m instanceof Error ? m.message : m && typeof (m as { message?: unknown }).message === 'string' ? (m as { message: string }).message : String(m ?? '');
      const cut = [...text.trim()].slice(0, LIMITS.errorMax).join('');
      if (cut) this.lastError = cut;
    };
    target.addEventListener('error', (e: Event) => note((e as ErrorEvent).error ?? (e as ErrorEvent).message));
    target.addEventListener('unhandledrejection', (e: Event) => note((e as PromiseRejectionEvent).reason));
  }

  setDocStats(fn: (() => DocStats | null) | null): void {
    this.stats = fn;
  }

  private instanceIdOnce(): string {
    this.instance ??= instanceId(this.env.storage, this.env.uuid);
    return this.instance;
  }

  /** The context, computed once per page: app and version from ping, the system, the installation id. */
  context(): Promise<ReportContext> {
    this.contextPromise ??= (async () => {
      let text: string | null = null;
      try {
        text = this.backend ? await this.backend.ping() : null;
      } catch {
        text = null;
      }
      const { app, appVersion } = parsePing(typeof text === 'string' ? text : null);
      return { app, appVersion, platform: 'desktop', os: osName(this.env.platform, this.env.userAgent), instanceId: this.instanceIdOnce() };
    })();
    return this.contextPromise;
  }

  open(): void {
    if (!this.available()) return;
    let stats: DocStats | null = null;
    try {
      stats = this.stats?.() ?? null;
    } catch {
      stats = null;
    }
    const v = this.env.viewport();
    const diagnostics = makeDiagnostics(this.env.userAgent, v.width, v.height, stats, this.lastError);
    const sending = this.state.phase === 'sending';
    this.set({
      open: true,
      diagnostics,
      nextAllowedAt: readNextAllowed(this.env.storage),
      phase: sending ? 'sending' : 'edit',
      outcome: sending ? this.state.outcome : this.state.phase === 'done' ? null : this.state.outcome,
    });
    void this.context().then((context) => this.set({ context }));
  }

  close(): void {
    if (this.state.phase === 'sending') return;
    this.set({ open: false, phase: this.state.phase === 'done' ? 'edit' : this.state.phase });
  }

  update(patch: Partial<ReportDraft>): void {
    if (this.state.phase === 'sending') return;
    const failures = { ...this.state.failures };
    for (const k of Object.keys(patch)) delete failures[k as keyof Failures];
    this.set({ draft: { ...this.state.draft, ...patch }, failures });
  }

  /**
   * Adds pictures in order; stops at the first that would break the count or
   * size limits. Answers the catalog key and values of the first problem, or null.
   */
  addScreenshots(shots: Screenshot[]): [string, Record<string, unknown>] | null {
    let list = [...this.state.draft.screenshots];
    for (const s of shots) {
      const named = { ...s, name: [...s.name].slice(0, LIMITS.nameMax).join('') };
      const next = [...list, named];
      const problem = screenshotProblem(next);
      if (problem) {
        this.update({ screenshots: list });
        return [problem, { name: named.name }];
      }
      list = next;
    }
    this.update({ screenshots: list });
    return null;
  }

  removeScreenshot(index: number): void {
    this.update({ screenshots: this.state.draft.screenshots.filter((_, i) => i !== index) });
  }

  /** The body the current draft would be sent as (the dialog shows it member by member). */
  preview(): ReportPayload | null {
    const ctx = this.state.context;
    return ctx ? buildPayload(this.state.draft, ctx, this.env.locale(), this.state.diagnostics) : null;
  }

  /** Checks and sends the draft; answers the outcome, or null when nothing was tried. */
  async submit(): Promise<ReportOutcome | null> {
    if (this.state.phase === 'sending' || !this.available()) return null;
    const failures = validate(this.state.draft);
    if (Object.keys(failures).length) {
      this.set({ failures });
      return null;
    }
    const now = this.env.now();
    const nextAllowedAt = Math.max(this.state.nextAllowedAt, readNextAllowed(this.env.storage));
    if (nextAllowedAt > now) {
      const outcome: ReportOutcome = { kind: 'rateLimited', retryAfterSeconds: Math.ceil((nextAllowedAt - now) / 1000) };
      this.set({ outcome, nextAllowedAt });
      return outcome;
    }
    this.set({ phase: 'sending', outcome: null, failures: {} });
    const context = await this.context();
    const payload = buildPayload(this.state.draft, context, this.env.locale(), this.state.diagnostics);
    const outcome = await this.post(payload);
    const at = this.env.now();
    if (outcome.kind === 'ok') {
      const next = at + LIMITS.gapMs;
      writeNextAllowed(this.env.storage, next);
      this.set({ phase: 'done', outcome, draft: emptyDraft(), nextAllowedAt: next, context });
    } else if (outcome.kind === 'rateLimited') {
      const next = at + outcome.retryAfterSeconds * 1000;
      writeNextAllowed(this.env.storage, next);
      this.set({ phase: 'edit', outcome, nextAllowedAt: next, context });
    } else {
      this.set({ phase: 'edit', outcome, context });
    }
    return outcome;
  }

  private async post(payload: ReportPayload): Promise<ReportOutcome> {
    let res: Response;
    try {
      res = await this.env.fetch(this.address, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify(payload),
        credentials: 'omit',
        cache: 'no-store',
        referrerPolicy: 'no-referrer',
        redirect: 'error',
      });
    } catch {
      return { kind: this.env.online() ? 'network' : 'offline' };
    }
    let body: unknown = null;
    try {
      // Bodies are small answers; anything larger than this is not one of ours.
      const text = await res.text();
      body = text.length <= 65536 ? JSON.parse(text) : null;
    } catch {
      body = null;
    }
    return outcomeOf(res.status, body, res.headers.get('retry-after'));
  }
}
