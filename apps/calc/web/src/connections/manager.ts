// One window's ConnectorManager: the stored connections, the secrets this
// window knows (never persisted by the page), the password and conflict
// prompts, the remote place of the open document, and saving back to it.
// All network, store and keyring work goes through the shell's connector
// commands; the secrets go only to the shell's secret commands.

import {
  ConflictError,
  blankAuth,
  ConnectorError,
  RECENT_MAX,
  checkServerUrl,
  copyName,
  describeError,
  emptyStore,
  joinPath,
  nameOf,
  namesOtherType,
  needsSecret,
  newConnectionId,
  normalizeError,
  normalizePath,
  originOf,
  parentOf,
  parseStore,
  storeText,
  targetOf,
  withoutScheme,
  type Auth,
  type Connection,
  type ConnectionStore,
  type Entry,
  type RecentRemote,
  type Target,
} from './model';

type Json = Record<string, unknown>;
type T = (key: string, params?: Record<string, unknown>) => string;

export interface Invoker {
  invoke(cmd: string, args?: Json): Promise<unknown>;
}

export interface RemoteLocation {
  connectionId: string;
  path: string;
  etag: string | null;
}

export interface PasswordAnswer {
  secret: string;
  remember: boolean;
}

export type ConflictAnswer = 'overwrite' | 'copy' | 'reload' | 'cancel';

export type Prompt =
  | null
  | { kind: 'password'; connection: Connection; error: string | null; seq: number }
  | { kind: 'conflict'; name: string; connection: Connection; seq: number };

export interface Notice {
  id: number;
  tone: 'info' | 'error';
  text: string;
}

/** A long remote transfer the page waits on; Cancel stops the waiting. */
export interface Busy {
  text: string;
  cancel: () => void;
}

export interface ManagerState {
  loaded: boolean;
  connections: Connection[];
  blocked: Record<string, string>;
  location: RemoteLocation | null;
  prompt: Prompt;
  notice: Notice | null;
  recent: RecentRemote[];
  busy: Busy | null;
}

export interface ConnectionInput {
  name: string;
  baseUrl: string;
  auth: Auth;
  rootPath: string;
  allowHttp: boolean;
  rememberPassword: boolean;
}

/** The document session's side: opening bytes as a document, and Save As with a name. */
export interface SessionHooks {
  /** `discard`: the user already chose to drop unsaved changes (reloading the server's version). */
  openFile(file: { name: string; bytesBase64: string }, discard?: boolean): Promise<boolean>;
  saveAs(name: string): Promise<boolean>;
}

/** One connection's operations, each one connector command. */
export class Provider {
  constructor(
    private readonly shell: Invoker,
    readonly target: Target,
  ) {}
  private async call(cmd: string, args: Json): Promise<unknown> {
    try {
      return await this.shell.invoke(cmd, { target: this.target, ...args });
    } catch (e) {
      throw normalizeError(e);
    }
  }
  async list(path: string): Promise<Entry[]> {
    const r = await this.call('connector_list', { path: normalizePath(path) });
    return Array.isArray(r) ? (r as Entry[]) : [];
  }
  stat(path: string): Promise<unknown> {
    return this.call('connector_stat', { path: normalizePath(path) });
  }
  async read(path: string): Promise<{ bytesBase64: string; etag: string | null }> {
    const r = (await this.call('connector_read', { path: normalizePath(path) })) as Json;
    return { bytesBase64: String(r?.bytesBase64 ?? ''), etag: typeof r?.etag === 'string' ? r.etag : null };
  }
  async write(path: string, bytesBase64: string, opts: { ifMatch?: string | null; ifNoneMatch?: boolean } = {}): Promise<string | null> {
    const r = await this.call('connector_write', {
      path: normalizePath(path),
      bytesBase64,
      ifMatch: opts.ifMatch ?? null,
      ifNoneMatch: opts.ifNoneMatch ?? false,
    });
    return typeof r === 'string' ? r : null;
  }
  async mkdir(path: string): Promise<void> {
    await this.call('connector_mkdir', { path: normalizePath(path) });
  }
  async delete(path: string): Promise<void> {
    await this.call('connector_delete', { path: normalizePath(path) });
  }
  async rename(from: string, to: string, opts: { overwrite?: boolean } = {}): Promise<void> {
    await this.call('connector_rename', { from: normalizePath(from), to: normalizePath(to), overwrite: opts.overwrite ?? false });
  }
}

const NOTICE_MS = { error: 12_000, info: 6_000 };

export class ConnectorManager {
  private state: ManagerState = { loaded: false, connections: [], blocked: {}, location: null, prompt: null, notice: null, recent: [], busy: null };
  private readonly listeners = new Set<() => void>();
  private readonly secrets = new Map<string, string>();
  private loading: Promise<ConnectionStore> | null = null;
  private session: SessionHooks | null = null;
  private settle: ((v: unknown) => void) | null = null;
  private settleConflict = false;
  private promptSeq = 0;
  private noticeSeq = 0;
  private noticeTimer: ReturnType<typeof setTimeout> | null = null;
  pendingOpen: RemoteLocation | null = null;
  pendingSave: { connectionId: string; path: string } | null = null;

  constructor(
    private readonly shell: Invoker,
    private readonly t: T,
    readonly extensions: string[],
    private readonly uuid?: () => string,
  ) {}

  getState = (): ManagerState => this.state;
  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };
  private set(patch: Partial<ManagerState>): void {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  attachSession(hooks: SessionHooks): void {
    this.session = hooks;
  }

  connection(id: string): Connection | undefined {
    return this.state.connections.find((c) => c.id === id);
  }

  describe = (e: unknown): string => describeError(e, this.t, globalThis.location?.origin ?? '');

  notify(tone: 'info' | 'error', text: string): void {
    if (this.noticeTimer) clearTimeout(this.noticeTimer);
    const id = ++this.noticeSeq;
    this.set({ notice: { id, tone, text } });
    this.noticeTimer = setTimeout(() => {
      if (this.state.notice?.id === id) this.set({ notice: null });
    }, NOTICE_MS[tone]);
  }

  dismissNotice(): void {
    this.set({ notice: null });
  }

  // ---- the store ----

  private async readStore(): Promise<ConnectionStore> {
    try {
      const text = await this.shell.invoke('connector_store_load', {});
      return parseStore(typeof text === 'string' ? text : null);
    } catch (e) {
      throw normalizeError(e);
    }
  }

  private async writeStore(s: ConnectionStore): Promise<void> {
    try {
      await this.shell.invoke('connector_store_save', { json: storeText(s) });
    } catch (e) {
      throw normalizeError(e);
    }
    this.publish(s);
  }

  private publish(s: ConnectionStore): void {
    const ids = new Set(s.connections.map((c) => c.id));
    const recent = s.recent.filter((r) => ids.has(r.connectionId) && this.accepts(r.name));
    let location = this.state.location;
    if (location && !ids.has(location.connectionId)) location = null;
    // The state is what views read: secrets never reach it.
    const connections = s.connections.map((c) => ({ ...c, auth: blankAuth(c.auth) }));
    this.set({ loaded: true, connections, recent, location });
  }

  private accepts(name: string): boolean {
    if (this.extensions.length === 0) return true;
    const i = name.lastIndexOf('.');
    return i > 0 && this.extensions.includes(name.slice(i).toLowerCase());
  }

  load(force = false): Promise<ConnectionStore> {
    if (this.loading && !force) return this.loading;
    this.loading = this.readStore().then(
      (s) => {
        this.publish(s);
        return s;
      },
      (e) => {
        this.publish(emptyStore());
        this.notify('error', this.describe(e));
        return emptyStore();
      },
    );
    return this.loading;
  }

  async saveConnection(input: ConnectionInput, id?: string): Promise<Connection> {
    const s = await this.readStore();
    const baseUrl = checkServerUrl(input.baseUrl, input.allowHttp);
    const record: Connection = {
      id: id ?? newConnectionId(this.uuid),
      kind: 'webdav',
      name: input.name.trim() || withoutScheme(originOf(baseUrl)),
      baseUrl,
      auth: input.auth,
      rootPath: input.rootPath.trim() || '/',
      allowHttp: input.allowHttp,
      rememberPassword: input.rememberPassword,
    };
    const typed = input.auth.kind === 'basic' ? input.auth.password : input.auth.kind === 'bearer' ? input.auth.token : '';
    const secret = typed || (id ? this.secrets.get(id) : undefined) || null;
    if (secret) this.secrets.set(record.id, secret);
    const stored = { ...record, auth: blankAuth(record.auth) };
    const at = s.connections.findIndex((c) => c.id === record.id);
    const connections = [...s.connections];
    if (at >= 0) connections[at] = stored;
    else connections.push(stored);
    await this.writeStore({ ...s, connections });
    if (record.rememberPassword && secret) {
      try {
        await this.shell.invoke('connector_secret_set', { id: record.id, secret });
      } catch (e) {
        this.notify('error', this.t('conn.err.keyring', { detail: normalizeError(e).message }));
      }
    } else if (!record.rememberPassword) {
      await this.shell.invoke('connector_secret_delete', { id: record.id }).catch(() => {});
    }
    const { [record.id]: _gone, ...blocked } = this.state.blocked;
    this.set({ blocked });
    return { ...record, auth: blankAuth(record.auth) };
  }

  async removeConnection(id: string): Promise<void> {
    this.secrets.delete(id);
    await this.shell.invoke('connector_secret_delete', { id }).catch(() => {});
    const s = await this.readStore();
    await this.writeStore({ ...s, connections: s.connections.filter((c) => c.id !== id), recent: s.recent.filter((r) => r.connectionId !== id) });
    if (this.state.location?.connectionId === id) this.set({ location: null });
  }

  async forgetAll(): Promise<void> {
    this.secrets.clear();
    const s = await this.readStore().catch(() => emptyStore());
    for (const c of s.connections) await this.shell.invoke('connector_secret_delete', { id: c.id }).catch(() => {});
    await this.shell.invoke('connector_store_save', { json: 'null' });
    this.set({ loaded: true, connections: [], recent: [], location: null, blocked: {} });
  }

  async rememberRecent(location: { connectionId: string; path: string }, name: string, time = Date.now()): Promise<void> {
    try {
      const s = await this.readStore();
      const recent = [{ connectionId: location.connectionId, path: location.path, name, openedAt: time }, ...s.recent.filter((r) => !(r.connectionId === location.connectionId && r.path === location.path))].slice(0, RECENT_MAX);
      await this.writeStore({ ...s, recent });
    } catch {
      // the recent list is a convenience: a failure to keep it changes nothing else
    }
  }

  // ---- prompts ----

  private ask<A>(prompt: Exclude<Prompt, null>): Promise<A | undefined> {
    if (this.settle) {
      const earlier = this.settle;
      this.settle = null;
      earlier(this.settleConflict ? 'cancel' : undefined);
    }
    this.settleConflict = prompt.kind === 'conflict';
    return new Promise<A | undefined>((resolve) => {
      this.settle = resolve as (v: unknown) => void;
      this.set({ prompt });
    });
  }

  /** Settles the open prompt: a password answer, a conflict choice, or nothing (cancel). */
  answer(value?: PasswordAnswer | ConflictAnswer): void {
    const settle = this.settle;
    const conflict = this.settleConflict;
    this.settle = null;
    this.set({ prompt: null });
    settle?.(value === undefined && conflict ? 'cancel' : value);
  }

  private async secretFor(c: Connection, error: string | null): Promise<string | null> {
    const known = this.secrets.get(c.id);
    if (known !== undefined) return known;
    if (c.rememberPassword) {
      try {
        const stored = await this.shell.invoke('connector_secret_get', { id: c.id });
        if (typeof stored === 'string' && stored !== '') {
          this.secrets.set(c.id, stored);
          return stored;
        }
      } catch {
        // a keyring that cannot be read counts as holding nothing
      }
    }
    if (!needsSecret(c)) return null;
    const typed = await this.ask<PasswordAnswer>({ kind: 'password', connection: c, error, seq: ++this.promptSeq });
    if (!typed) throw new ConnectorError('cancelled', this.t('conn.err.cancelled'));
    this.secrets.set(c.id, typed.secret);
    if (typed.remember) {
      if (!c.rememberPassword) {
        await this.saveConnection({ name: c.name, baseUrl: c.baseUrl, auth: withSecret(c.auth, typed.secret), rootPath: c.rootPath, allowHttp: c.allowHttp, rememberPassword: true }, c.id).catch(() => {});
      } else await this.shell.invoke('connector_secret_set', { id: c.id, secret: typed.secret }).catch(() => {});
    }
    return typed.secret;
  }

  /** Runs an action with the connection's provider; a refused password asks again, up to three times. */
  async run<R>(id: string, action: (p: Provider, c: Connection) => Promise<R>): Promise<R> {
    let c = this.connection(id);
    if (!c) c = (await this.readStore()).connections.find((x) => x.id === id);
    if (!c) throw new ConnectorError('notFound', this.t('conn.err.gone'));
    const blocked = this.state.blocked[id];
    if (blocked) throw new ConnectorError('csp', blocked);
    let error: string | null = null;
    for (let attempt = 0; ; attempt++) {
      const secret = await this.secretFor(c, error);
      try {
        return await action(new Provider(this.shell, targetOf(c, secret)), c);
      } catch (e) {
        const err = normalizeError(e);
        if (err.kind !== 'auth') throw err;
        this.secrets.delete(c.id);
        if (c.rememberPassword) await this.shell.invoke('connector_secret_delete', { id: c.id }).catch(() => {});
        if (!needsSecret(c) || attempt >= 2) throw err;
        error = this.describe(err);
      }
    }
  }

  list(id: string, path: string): Promise<Entry[]> {
    return this.run(id, (p) => p.list(path));
  }

  /** Lists the root of an unsaved connection: the number of entries. */
  async test(input: ConnectionInput): Promise<number> {
    const baseUrl = checkServerUrl(input.baseUrl, input.allowHttp);
    let secret = input.auth.kind === 'basic' ? input.auth.password : input.auth.kind === 'bearer' ? input.auth.token : '';
    if (!secret) {
      const same = this.state.connections.find((c) => c.baseUrl === baseUrl && c.rootPath === (input.rootPath.trim() || '/'));
      secret = (same && this.secrets.get(same.id)) || '';
    }
    const probe: Connection = { id: 'test', kind: 'webdav', name: '', baseUrl, auth: input.auth, rootPath: input.rootPath.trim() || '/', allowHttp: input.allowHttp, rememberPassword: false };
    return (await new Provider(this.shell, targetOf(probe, secret)).list('/')).length;
  }

  // ---- waiting on long transfers ----

  /** Waits on `work` with a busy line; Cancel stops the waiting and fails with "cancelled". */
  private waitFor<R>(text: string, work: Promise<R>): Promise<R> {
    return new Promise<R>((resolve, reject) => {
      let done = false;
      const finish = () => {
        done = true;
        if (this.state.busy?.text === text) this.set({ busy: null });
      };
      this.set({
        busy: {
          text,
          cancel: () => {
            if (done) return;
            finish();
            reject(new ConnectorError('cancelled', this.t('conn.err.cancelled')));
          },
        },
      });
      work.then(
        (v) => {
          if (done) return;
          finish();
          resolve(v);
        },
        (e) => {
          if (done) return;
          finish();
          reject(e);
        },
      );
    });
  }

  // ---- the document's remote place ----

  bind(location: RemoteLocation | null): void {
    const cur = this.state.location;
    if (cur && location && cur.connectionId === location.connectionId && cur.path === location.path && cur.etag === location.etag) return;
    if (cur === location) return;
    this.set({ location });
  }

  /** The document was replaced: by an opened workbook (bound when the open was remote) or any other way (unbound). */
  documentReplaced(openedWorkbook: boolean): void {
    this.bind(openedWorkbook && this.pendingOpen ? this.pendingOpen : null);
    this.pendingOpen = null;
  }

  localSaved(): void {
    this.bind(null);
  }

  decorateTitle(title: string): string {
    const loc = this.state.location;
    const c = loc ? this.connection(loc.connectionId) : undefined;
    if (!c) return title;
    const mark = ' – Molvane';
    const i = title.lastIndexOf(mark);
    return i < 0 ? `${title} – ${c.name}` : `${title.slice(0, i)} – ${c.name}${title.slice(i)}`;
  }

  /** Opens a remote file into this window; answers whether it opened. */
  async openRemote(id: string, path: string, discard = false): Promise<boolean> {
    const session = this.session;
    if (!session) return false;
    let name = path;
    let file: { bytesBase64: string; etag: string | null };
    try {
      // A bad path is refused here, before any request.
      path = normalizePath(path);
      name = nameOf(path);
      const c = this.connection(id);
      file = await this.run(id, (p) => this.waitFor(this.t('conn.busy.open', { name, connection: c?.name ?? '' }), p.read(path)));
    } catch (e) {
      const err = normalizeError(e);
      if (err.kind !== 'cancelled') this.notify('error', this.t('conn.err.open', { name, detail: this.describe(err) }));
      return false;
    }
    this.pendingOpen = { connectionId: id, path: normalizePath(path), etag: file.etag };
    try {
      const ok = await session.openFile({ name, bytesBase64: file.bytesBase64 }, discard);
      if (ok) void this.rememberRecent({ connectionId: id, path: normalizePath(path) }, name);
      return ok;
    } finally {
      this.pendingOpen = null;
    }
  }

  /** Save As to a remote place: the session saves, and the backend's save lands here. */
  async saveTo(id: string, path: string): Promise<boolean> {
    const session = this.session;
    if (!session) return false;
    this.pendingSave = { connectionId: id, path: normalizePath(path) };
    try {
      return await session.saveAs(nameOf(path));
    } finally {
      this.pendingSave = null;
    }
  }

  /**
   * Undefined when the save is not remote; else {name} when written, false when nothing was saved.
   * `format` is what the bytes are: a name of another type is refused before anything is written,
   * as the desktop's dialog refuses it, and CSV text leaves the workbook's remote place as it was.
   */
  async trySave(_name: string, bytesBase64: string, opts: { saveAs?: boolean; format?: 'xlsx' | 'csv' }): Promise<{ name: string } | false | null> {
    const format = opts.format ?? 'xlsx';
    const pending = this.pendingSave;
    if (pending) {
      this.pendingSave = null;
      const name = nameOf(pending.path);
      if (namesOtherType(name, format)) {
        this.notify('error', this.t(format === 'csv' ? 'dialog.saveCsv.wrongType' : 'dialog.saveAs.wrongType', { name }));
        return false;
      }
      return this.writeRemote(pending.connectionId, pending.path, bytesBase64, null, false, format === 'xlsx');
    }
    const loc = this.state.location;
    if (loc && !opts.saveAs && format === 'xlsx') return this.writeRemote(loc.connectionId, loc.path, bytesBase64, loc.etag, true);
    return null;
  }

  private async writeRemote(id: string, path: string, bytesBase64: string, etag: string | null, conditional: boolean, bind = true): Promise<{ name: string } | false> {
    const name = nameOf(path);
    const c = this.connection(id);
    if (!c) {
      this.bind(null);
      this.notify('error', this.t('conn.err.gone'));
      return false;
    }
    const write = (ifMatch: string | null, ifNoneMatch = false, to = path) =>
      this.run(id, (p) => this.waitFor(this.t('conn.busy.save', { name: nameOf(to), connection: c.name }), p.write(to, bytesBase64, { ifMatch, ifNoneMatch })));
    try {
      const tag = await write(conditional ? etag : null);
      if (bind) this.bind({ connectionId: id, path, etag: tag });
      void this.rememberRecent({ connectionId: id, path }, name);
      return { name };
    } catch (e) {
      const err = normalizeError(e);
      if (err instanceof ConflictError && conditional) return this.resolveConflict(c, path, write);
      if (err.kind !== 'cancelled') this.notify('error', this.t('conn.err.save', { name, detail: this.describe(err) }));
      return false;
    }
  }

  private async resolveConflict(
    c: Connection,
    path: string,
    write: (ifMatch: string | null, ifNoneMatch?: boolean, to?: string) => Promise<string | null>,
  ): Promise<{ name: string } | false> {
    const name = nameOf(path);
    const choice = (await this.ask<ConflictAnswer>({ kind: 'conflict', name, connection: c, seq: ++this.promptSeq })) ?? 'cancel';
    try {
      if (choice === 'overwrite') {
        const tag = await write(null);
        this.bind({ connectionId: c.id, path, etag: tag });
        return { name };
      }
      if (choice === 'copy') {
        const folder = parentOf(path);
        const taken = (await this.run(c.id, (p) => p.list(folder))).map((e) => e.name);
        const copy = copyName(name, taken);
        const to = joinPath(folder, copy);
        const tag = await write(null, true, to);
        this.bind({ connectionId: c.id, path: to, etag: tag });
        this.notify('info', this.t('conn.savedCopy', { name: copy, connection: c.name }));
        return { name: copy };
      }
      if (choice === 'reload') {
        setTimeout(() => void this.openRemote(c.id, path, true), 0);
        return false;
      }
      return false;
    } catch (e) {
      const err = normalizeError(e);
      if (err.kind !== 'cancelled') this.notify('error', this.t('conn.err.save', { name, detail: this.describe(err) }));
      return false;
    }
  }
}

function withSecret(a: Auth, secret: string): Auth {
  if (a.kind === 'bearer') return { kind: 'bearer', token: secret };
  return { kind: 'basic', username: a.kind === 'basic' ? a.username : '', password: secret };
}
