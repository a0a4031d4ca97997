// One window's document session: crash-recovery copies of unsaved work
// (every 30 s and when the page is hidden), the copies earlier runs left
// behind, the recent list, the documents the shell queues for this window,
// and the dirty flag and revision of every document reply.
//
// The session opens and saves nothing itself: the root component attaches an
// adapter that maps its operations onto the store and the unsaved guard.

import type { DispatchBackend } from '../protocol/api';
import { handedFile, type PickedFile } from '../protocol/shell';

type Json = Record<string, unknown>;

export const AUTOSAVE_MS = 30_000;
export const RECOVERY_MAX_AGE_MS = 604_800_000;
export const LOCK_PREFIX = 'molvane-session-';
export const KEEP_AUTOSAVE_KEY = 'molvane.keepAutosave';

export interface RecentEntry {
  name: string;
  path: string | null;
  blobId: string | null;
  openedAt: number;
  remote?: { connectionId: string; path: string };
}

export interface RecoveryInfo {
  id: string;
  name: string | null;
  savedAt: number;
  revision: number;
}

export interface RecoveryEntry extends RecoveryInfo {
  json: string;
}

export interface OpenedFile {
  name: string;
  bytesBase64: string;
}

/** Where recent entries and recovery copies live (the shell's session store). */
export interface SessionStorage {
  kind: string;
  listRecent(): Promise<RecentEntry[]>;
  rememberRecent(name: string): Promise<RecentEntry[]>;
  openRecent(entry: RecentEntry): Promise<{ file: OpenedFile | PickedFile } | null>;
  listRecovery(): Promise<RecoveryInfo[]>;
  getRecovery(id: string): Promise<RecoveryEntry | null>;
  putRecovery(entry: RecoveryEntry): Promise<void>;
  removeRecovery(id: string): Promise<void>;
  clearAll(): Promise<void>;
}

export interface Invoker {
  invoke(cmd: string, args?: Json): Promise<unknown>;
}

function asRecent(v: unknown): RecentEntry[] {
  if (!Array.isArray(v)) return [];
  return v.flatMap((e) => {
    if (!e || typeof e !== 'object') return [];
    const o = e as Json;
    if (typeof o.name !== 'string') return [];
    return [
      {
        name: o.name,
        path: typeof o.path === 'string' ? o.path : null,
        blobId: typeof o.blobId === 'string' ? o.blobId : null,
        openedAt: typeof o.openedAt === 'number' ? o.openedAt : 0,
      },
    ];
  });
}

function asRecoveryInfo(o: Json): RecoveryInfo | null {
  if (typeof o.id !== 'string') return null;
  return {
    id: o.id,
    name: typeof o.name === 'string' ? o.name : null,
    savedAt: typeof o.savedAt === 'number' ? o.savedAt : 0,
    revision: typeof o.revision === 'number' ? o.revision : 0,
  };
}

/** The desktop storage: each operation one shell command. */
export function desktopStorage(shell: Invoker, t: (key: string, params?: Json) => string): SessionStorage {
  const listRecent = async () => asRecent(await shell.invoke('recent_list'));
  const listRecovery = async () => {
    const v = await shell.invoke('recovery_list');
    return Array.isArray(v) ? v.flatMap((e) => (e && typeof e === 'object' ? [asRecoveryInfo(e as Json)].filter((x): x is RecoveryInfo => !!x) : [])) : [];
  };
  return {
    kind: 'fs',
    listRecent,
    // The shell records opened and saved files itself: this only lists again.
    rememberRecent: () => listRecent(),
    openRecent: async (entry) => {
      if (!entry.path) throw new Error(t('recent.noPath', { name: entry.name }));
      // The shell keeps a workbook's bytes and opens it itself when asked.
      const r = (await shell.invoke('recent_open', { path: entry.path, withBytes: false })) as Json | null;
      if (!r || typeof r !== 'object') return null;
      const f = (r.file ?? r) as Json;
      if (typeof f.bytesBase64 !== 'string' && typeof f.name !== 'string') return null;
      return { file: handedFile(f) };
    },
    listRecovery,
    getRecovery: async (id) => {
      const r = (await shell.invoke('recovery_get', { id })) as Json | null;
      if (!r || typeof r !== 'object' || typeof r.json !== 'string') return null;
      const info = asRecoveryInfo(r);
      return info ? { ...info, json: r.json } : null;
    },
    putRecovery: async (entry) => {
      await shell.invoke('recovery_put', { entry });
    },
    removeRecovery: async (id) => {
      await shell.invoke('recovery_remove', { id });
    },
    clearAll: async () => {
      for (const r of await listRecovery()) await shell.invoke('recovery_remove', { id: r.id });
    },
  };
}

export interface LaunchDocuments {
  pending(): Promise<boolean>;
  take(open: boolean): Promise<{ file: OpenedFile | PickedFile | null; notOpened: unknown; unsupported: unknown }>;
  subscribe(fn: () => void): () => void;
}

export interface SessionBackend extends DispatchBackend {
  launchDocuments?: LaunchDocuments;
}

export interface SessionAdapter {
  openFile(file: OpenedFile | PickedFile): Promise<boolean>;
  restore(json: string, name: string | null): Promise<boolean>;
  confirmReplace(): Promise<boolean>;
  saveAs(name: string): Promise<boolean>;
  onError(e: unknown): void;
}

export interface SessionState {
  recent: RecentEntry[];
  recoveries: RecoveryInfo[];
  lastAutosave: number | null;
  keepAutosave: boolean;
}

/** The Web Locks interface, as far as the session uses it. */
export interface Locks {
  request(name: string, fn: () => Promise<void>): Promise<unknown>;
  query(): Promise<{ held?: { name?: string }[] }>;
}

export interface SessionOptions {
  t: (key: string, params?: Json) => string;
  storage?: SessionStorage | null;
  now?: () => number;
  intervalMs?: number;
  target?: EventTarget | null;
  doc?: { visibilityState?: string } | null;
  locks?: Locks | null;
  local?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  uuid?: () => string;
  /** Told of every reply that replaced the document, with the request's type. */
  onReplaced?: (type: string) => void;
}

function makeDocId(uuid?: () => string): string {
  try {
    const fn = uuid ?? (() => globalThis.crypto.randomUUID());
    const id = fn();
    if (id) return id;
  } catch {
    // no cryptographic source: the fallback below
  }
  const rnd = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join('');
  return `d${Date.now().toString(36)}${rnd}`;
}

function isObject(v: unknown): v is Json {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

const REPLACING = new Set(['newDocument', 'loadSnapshotJson', 'openXlsx', 'restoreRecovery', 'openText']);

function names(v: unknown): string[] {
  return Array.isArray(v) ? v.map((x) => String(x)) : [];
}

export class DocumentSession {
  readonly docId: string;
  readonly backend: SessionBackend;
  readonly storage: SessionStorage | null;
  private state: SessionState;
  private readonly listeners = new Set<() => void>();
  private adapter: SessionAdapter | null = null;
  private chain: Promise<unknown> = Promise.resolve();
  private launching: Promise<unknown> = Promise.resolve();
  private seenRevision = -1;
  private seenDirty = false;
  private storedRevision: number | null = null;
  private closingDiscarded = false;
  private suggestedName: string | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private releaseLock: (() => void) | null = null;
  private stops: (() => void)[] = [];
  private readonly now: () => number;
  private readonly t: SessionOptions['t'];

  constructor(
    private readonly inner: SessionBackend,
    private readonly opts: SessionOptions,
  ) {
    this.t = opts.t;
    this.now = opts.now ?? (() => Date.now());
    this.docId = makeDocId(opts.uuid);
    this.storage = opts.storage ?? null;
    const keep = opts.local?.getItem(KEEP_AUTOSAVE_KEY) !== 'off';
    this.state = { recent: [], recoveries: [], lastAutosave: null, keepAutosave: keep };
    this.backend = {
      dispatch: async (request: Json) => {
        const reply = await inner.dispatch(request);
        this.observe(request, reply);
        return reply;
      },
      launchDocuments: inner.launchDocuments,
    };
    // A file the shell opens itself is its "openXlsx" all the same.
    const openPicked = inner.openPicked?.bind(inner);
    if (openPicked)
      this.backend.openPicked = async (name: string) => {
        const reply = await openPicked(name);
        this.observe({ type: 'openXlsx', name }, reply);
        return reply;
      };
  }

  getState = (): SessionState => this.state;
  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };
  private set(patch: Partial<SessionState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  attach(adapter: SessionAdapter): void {
    this.adapter = adapter;
  }

  /** Resolves when every queued storage operation has finished. */
  idle(): Promise<void> {
    return this.chain.then(() => undefined);
  }

  private report(e: unknown): void {
    if (this.adapter) this.adapter.onError(e);
    else console.error(e);
  }

  /** Runs storage work one operation at a time; a failure is reported and the chain goes on. */
  private enqueue<T>(work: () => Promise<T>): Promise<T | undefined> {
    const run = this.chain.then(work).catch((e: unknown) => {
      this.report(e);
      return undefined;
    });
    this.chain = run;
    return run;
  }

  // ---- observing replies ----

  private observe(request: Json, reply: unknown): void {
    if (!isObject(reply) || !isObject(reply.ok)) return;
    const ok = reply.ok;
    const env = ok.envelope;
    if (isObject(env) && typeof env.revision === 'number') {
      this.seenRevision = env.revision;
      this.seenDirty = env.dirty === true;
    } else if (ok.type === 'documentState' && typeof ok.revision === 'number') {
      this.seenRevision = ok.revision;
      this.seenDirty = ok.dirty === true;
    }
    const type = request.type;
    if (type === 'saveXlsx' && typeof ok.suggestedName === 'string') this.suggestedName = ok.suggestedName;
    if (type === 'markSaved' && ok.dirty === false) {
      const name = typeof ok.name === 'string' ? ok.name : this.suggestedName;
      this.seenDirty = false;
      this.forgetOwnCopy();
      void this.recordRecent(name ?? this.t('doc.untitled'));
      return;
    }
    if (typeof type === 'string' && REPLACING.has(type)) {
      this.storedRevision = null;
      this.opts.onReplaced?.(type);
      if (type === 'restoreRecovery') {
        this.seenDirty = true;
        void this.autosave(true);
        return;
      }
      // A text import replaces the document as an opened workbook does: the
      // previous document's copy goes, and nothing of its binding stays.
      this.seenDirty = false;
      this.forgetOwnCopy();
      if (type === 'openXlsx' && typeof request.name === 'string') void this.recordRecent(request.name);
    }
  }

  private forgetOwnCopy(): void {
    this.storedRevision = null;
    if (this.state.lastAutosave !== null) this.set({ lastAutosave: null });
    const storage = this.storage;
    if (storage) void this.enqueue(() => storage.removeRecovery(this.docId));
  }

  private recordRecent(name: string): Promise<unknown> {
    const storage = this.storage;
    if (!storage) return Promise.resolve();
    return this.enqueue(async () => this.set({ recent: await storage.rememberRecent(name) }));
  }

  // ---- autosave ----

  private async snapshot(): Promise<{ json: string; revision: number; dirty: boolean; name: string | null }> {
    const r = await this.inner.dispatch({ type: 'recoverySnapshot' });
    if (isObject(r) && isObject(r.ok) && r.ok.type === 'recoverySnapshot' && typeof r.ok.json === 'string') {
      return { json: r.ok.json, revision: Number(r.ok.revision), dirty: r.ok.dirty === true, name: typeof r.ok.name === 'string' ? r.ok.name : null };
    }
    if (isObject(r) && isObject(r.err)) throw new Error(`recoverySnapshot failed: ${String(r.err.code)}: ${String(r.err.message)}`);
    throw new Error('recoverySnapshot failed: bad reply');
  }

  /**
   * The window closes with its changes thrown away: its recovery copy is
   * removed, and none is stored again while it goes (its hiding would).
   */
  discardChanges(): Promise<void> {
    this.closingDiscarded = true;
    this.forgetOwnCopy();
    return this.idle();
  }

  /** Stores a recovery copy when one is due; answers whether one was stored. */
  autosave(force = false): Promise<boolean> {
    const storage = this.storage;
    if (!storage || !this.state.keepAutosave || this.closingDiscarded) return Promise.resolve(false);
    if (!force && (!this.seenDirty || this.seenRevision === this.storedRevision)) return Promise.resolve(false);
    return this.enqueue(async () => {
      const snap = await this.snapshot();
      this.seenRevision = snap.revision;
      this.seenDirty = snap.dirty;
      if (!snap.dirty) {
        if (this.storedRevision !== null) await storage.removeRecovery(this.docId);
        this.storedRevision = null;
        return false;
      }
      if (!force && snap.revision === this.storedRevision) return false;
      const savedAt = this.now();
      await storage.putRecovery({ id: this.docId, name: snap.name, savedAt, revision: snap.revision, json: snap.json });
      this.storedRevision = snap.revision;
      this.set({ lastAutosave: savedAt });
      return true;
    }).then((r) => r === true);
  }

  // ---- start and stop ----

  start(): void {
    if (this.timer !== null) return;
    this.timer = setInterval(() => void this.autosave(), this.opts.intervalMs ?? AUTOSAVE_MS);
    const target = this.opts.target ?? null;
    if (target) {
      const onVisibility = () => {
        if (this.opts.doc?.visibilityState === 'hidden') void this.autosave();
        else void this.openLaunchDocuments();
      };
      const onHide = () => {
        const storage = this.storage;
        if (!this.seenDirty && storage) void storage.removeRecovery(this.docId).catch(() => {});
      };
      target.addEventListener('visibilitychange', onVisibility);
      target.addEventListener('pagehide', onHide);
      this.stops.push(() => {
        target.removeEventListener('visibilitychange', onVisibility);
        target.removeEventListener('pagehide', onHide);
      });
    }
    const locks = this.opts.locks;
    if (locks) {
      try {
        void locks
          .request(LOCK_PREFIX + this.docId, () => new Promise<void>((resolve) => (this.releaseLock = resolve)))
          .catch(() => {});
      } catch {
        // a lock that cannot be taken only means other windows may list this copy
      }
    }
    const launch = this.inner.launchDocuments;
    if (launch) this.stops.push(launch.subscribe(() => void this.openLaunchDocuments()));
    void this.refresh().then(() => this.openLaunchDocuments());
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    for (const s of this.stops.splice(0)) s();
    this.releaseLock?.();
    this.releaseLock = null;
  }

  // ---- lists ----

  private async liveSessions(): Promise<Set<string>> {
    const live = new Set<string>();
    const locks = this.opts.locks;
    if (!locks) return live;
    try {
      const q = await locks.query();
      for (const h of q.held ?? []) if (h.name?.startsWith(LOCK_PREFIX)) live.add(h.name.slice(LOCK_PREFIX.length));
    } catch {
      // no lock information: nothing counts as live
    }
    return live;
  }

  refresh(): Promise<void> {
    const storage = this.storage;
    if (!storage) return Promise.resolve();
    return this.enqueue(async () => {
      const [recent, copies] = await Promise.all([storage.listRecent(), storage.listRecovery()]);
      const live = await this.liveSessions();
      const oldest = this.now() - RECOVERY_MAX_AGE_MS;
      const others = copies.filter((c) => c.id !== this.docId && !live.has(c.id));
      for (const c of others) if (c.savedAt < oldest) await storage.removeRecovery(c.id);
      this.set({ recent, recoveries: others.filter((c) => c.savedAt >= oldest) });
    }).then(() => undefined);
  }

  // ---- launch documents ----

  openLaunchDocuments(): Promise<boolean> {
    const run = this.launching.then(() => this.openLaunchOnce());
    this.launching = run.catch(() => false);
    return run;
  }

  private async openLaunchOnce(): Promise<boolean> {
    const adapter = this.adapter;
    const launch = this.inner.launchDocuments;
    if (!adapter || !launch) return false;
    try {
      const waiting = await launch.pending();
      const open = waiting ? await adapter.confirmReplace() : false;
      const taken = await launch.take(open);
      const unsupported = names(taken.unsupported);
      const notOpened = names(taken.notOpened);
      if (unsupported.length) adapter.onError(new Error(this.t('launch.unsupported', { names: unsupported.join(', ') })));
      if (notOpened.length) adapter.onError(new Error(this.t('launch.notOpened', { names: notOpened.join(', '), recent: this.t('recent.title') })));
      if (taken.file || notOpened.length) await this.refresh();
      if (!taken.file) return false;
      return (await adapter.openFile(taken.file)) !== false;
    } catch (e) {
      this.report(e);
      return false;
    }
  }

  // ---- recovery list actions ----

  async restore(id: string): Promise<boolean> {
    const adapter = this.adapter;
    const storage = this.storage;
    if (!storage) return false;
    if (adapter && !(await adapter.confirmReplace())) return false;
    let entry: RecoveryEntry | null = null;
    try {
      entry = await storage.getRecovery(id);
    } catch (e) {
      this.report(e);
    }
    if (!entry) {
      this.report(new Error(this.t('recovery.gone')));
      this.set({ recoveries: this.state.recoveries.filter((r) => r.id !== id) });
      return false;
    }
    try {
      if (!adapter) throw new Error('DocumentSession.attach() was not called');
      if ((await adapter.restore(entry.json, entry.name)) === false) return false;
    } catch (e) {
      this.report(e);
      return false;
    }
    await this.enqueue(() => storage.removeRecovery(id));
    this.set({ recoveries: this.state.recoveries.filter((r) => r.id !== id) });
    return true;
  }

  async discard(id: string): Promise<void> {
    const storage = this.storage;
    if (!storage) return;
    await this.enqueue(() => storage.removeRecovery(id));
    this.set({ recoveries: this.state.recoveries.filter((r) => r.id !== id) });
  }

  async discardAll(): Promise<void> {
    for (const r of [...this.state.recoveries]) await this.discard(r.id);
  }

  /** Opens a recent file: the shell's `recent_open` decides which window takes it. */
  async openRecent(entry: RecentEntry): Promise<boolean> {
    const adapter = this.adapter;
    const storage = this.storage;
    if (!adapter || !storage) return false;
    try {
      const r = await storage.openRecent(entry);
      if (!r) return false;
      return (await adapter.openFile(r.file)) !== false;
    } catch (e) {
      this.report(e);
      await this.refresh();
      return false;
    }
  }

  setKeepAutosave(on: boolean): Promise<void> {
    if (on) this.opts.local?.removeItem(KEEP_AUTOSAVE_KEY);
    else this.opts.local?.setItem(KEEP_AUTOSAVE_KEY, 'off');
    this.set({ keepAutosave: on });
    if (on) return Promise.resolve();
    this.storedRevision = null;
    this.set({ recoveries: [], lastAutosave: null });
    const storage = this.storage;
    if (!storage) return Promise.resolve();
    return this.enqueue(() => storage.clearAll()).then(() => undefined);
  }

  clearLocalData(): Promise<void> {
    this.storedRevision = null;
    this.set({ recent: [], recoveries: [], lastAutosave: null });
    const storage = this.storage;
    if (!storage) return Promise.resolve();
    return this.enqueue(() => storage.clearAll()).then(() => undefined);
  }
}
