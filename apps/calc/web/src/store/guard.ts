// The unsaved guard: asks "Save changes to {name}?" before anything throws
// unsaved changes away (replacing the document, closing the window), and
// keeps the shell's close guard of the window equal to the dirty flag so the
// shell asks the page before a dirty window closes.

export type Answer = 'save' | 'discard' | 'cancel';
export type Verdict = 'proceed' | 'cancel';

export interface GuardDoc {
  dirty(): boolean;
  name(): string | null;
  /** Saves under its current name (a given name gets ".xlsx"); true when clean afterwards. */
  save(name?: string): Promise<boolean>;
  /** Throws the unsaved changes away for good as the window closes: their recovery copy goes with them. */
  discard?(): Promise<void>;
}

export interface GuardShell {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, fn: () => void): () => void;
  windows?: { newWindow(): Promise<unknown>; closeWindow(): Promise<unknown> };
}

export interface GuardState {
  prompt: { kind: 'save'; name: string } | null;
}

export const CLOSE_REQUESTED = 'molvane://close-requested';

export function withXlsx(name: string): string {
  return /\.xlsx$/i.test(name) ? name : `${name}.xlsx`;
}

export class UnsavedGuard {
  private state: GuardState = { prompt: null };
  private readonly listeners = new Set<() => void>();
  private running: Promise<unknown> | null = null;
  private settle: ((a: Answer) => void) | null = null;
  private hooks: { setGuard(on: boolean): Promise<void>; close(): void; cancelled(): void } | null = null;
  private guarded: boolean | null = null;

  constructor(
    private readonly shell: GuardShell,
    private readonly doc: GuardDoc,
    private readonly untitled: () => string,
  ) {}

  getState = (): GuardState => this.state;
  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };
  private set(s: GuardState): void {
    this.state = s;
    for (const l of this.listeners) l();
  }

  /** The dialog's buttons; ignored unless a save question is open. */
  choose(answer: Answer): void {
    const settle = this.settle;
    if (!settle) return;
    this.settle = null;
    this.set({ prompt: null });
    settle(answer);
  }

  private ask(name: string): Promise<Answer> {
    if (this.settle) this.choose('cancel');
    return new Promise<Answer>((resolve) => {
      this.settle = resolve;
      this.set({ prompt: { kind: 'save', name } });
    });
  }

  ensureSaved(): Promise<Verdict> {
    return this.settleChanges().then((how) => (how === 'cancel' ? 'cancel' : 'proceed'));
  }

  /** Asks about unsaved changes when there are any: how they were settled. */
  private settleChanges(): Promise<'clean' | 'saved' | 'discarded' | 'cancel'> {
    if (this.running) return Promise.resolve('cancel');
    const run = (async () => {
      if (!this.doc.dirty()) return 'clean' as const;
      const answer = await this.ask(this.doc.name() ?? this.untitled());
      if (answer === 'cancel') return 'cancel' as const;
      if (answer === 'discard') return 'discarded' as const;
      let saved = false;
      try {
        saved = await this.doc.save();
      } catch {
        saved = false;
      }
      return saved && !this.doc.dirty() ? ('saved' as const) : ('cancel' as const);
    })();
    this.running = run;
    void run.finally(() => {
      if (this.running === run) this.running = null;
    });
    return run;
  }

  async run(task: () => unknown): Promise<boolean> {
    if ((await this.ensureSaved()) !== 'proceed') return false;
    await task();
    return true;
  }

  /** New Window: another window, this document left alone. */
  async runNew(task: () => unknown): Promise<boolean> {
    if (!this.shell.windows) return this.run(task);
    await this.shell.windows.newWindow();
    return true;
  }

  /** Open: the shell decides which window takes the file. */
  async runOpen(task: () => unknown): Promise<boolean> {
    if (!this.shell.windows) return this.run(task);
    await task();
    return true;
  }

  closeWindow(): boolean {
    if (!this.shell.windows) return false;
    void this.shell.windows.closeWindow().catch(() => {});
    return true;
  }

  watchWindow(): () => void {
    this.hooks = {
      setGuard: (on) => this.shell.invoke('set_close_guard', { on }).then(
        () => undefined,
        () => undefined,
      ),
      close: () => void this.shell.windows?.closeWindow().catch(() => {}),
      cancelled: () => void this.shell.invoke('close_cancelled').catch(() => {}),
    };
    this.guarded = null;
    this.syncDirty();
    const stop = this.shell.listen(CLOSE_REQUESTED, () => void this.closeRequested());
    return () => {
      stop();
      this.hooks = null;
    };
  }

  syncDirty(): void {
    const hooks = this.hooks;
    if (!hooks) return;
    const dirty = this.doc.dirty();
    if (dirty === this.guarded) return;
    this.guarded = dirty;
    void hooks.setGuard(dirty);
  }

  async closeRequested(): Promise<boolean> {
    const hooks = this.hooks;
    if (!hooks) return false;
    const how = await this.settleChanges();
    if (how === 'cancel') {
      hooks.cancelled();
      return false;
    }
    // Changes the user chose not to keep are not offered again at the next start.
    if (how === 'discarded') await this.doc.discard?.().catch(() => {});
    this.guarded = false;
    await hooks.setGuard(false);
    hooks.close();
    return true;
  }
}
