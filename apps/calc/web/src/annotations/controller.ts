// The store's annotation controller: a per-sheet copy of the notes, threads
// and links (one whole-grid fetch per sheet, then the patches' lists), the
// hover, editing, composing and pinning state the annotation layer shows,
// the user name, and the commands of notes, comments and links. Every
// command goes to the back end; a refused one is a toast and changes nothing
// here.

import type { CalcCommand, CalcPatch, Rect, SheetId } from '../protocol/types';
import type { CalcStore } from '../store/store';
import { FeatureController } from '../store/feature';
import {
  dateStamp,
  defaultInitials,
  followUrl,
  isBlankNewNote,
  newNoteRuns,
  normaliseRuns,
  parseUser,
  resolveLocation,
  runsEqual,
  stepCell,
  type CellPos,
  type Hyperlink,
  type LinkTarget,
  type LocationName,
  type Note,
  type NoteBounds,
  type NoteRun,
  type SheetAnnotations,
  type SheetThreads,
  type Thread,
  type User,
} from './logic';
import { entryOf, asList, type SheetEntry } from './lists';
import type { GridScreen } from '../store/controllers';

export const USER_KEY = 'molvane.user';
export const HOVER_DELAY = 350;
/** How long a sheet whose list could not be fetched waits before the next attempt (ms). */
const RETRY_MS = 5000;
const LAST_ROW = 1048575;
const LAST_COL = 16383;

export interface SheetCell {
  sheet: SheetId;
  row: number;
  col: number;
}

export interface NoteEdit extends SheetCell {
  runs: NoteRun[];
  isNew: boolean;
}

export type { GridScreen } from '../store/controllers';

/** Opens an external URL in a new browsing context without opener or referrer. */
export type Opener = (url: string) => void;

function defaultOpener(url: string): void {
  const a = document.createElement('a');
  a.href = url;
  a.target = '_blank';
  a.rel = 'noopener noreferrer';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const key = (row: number, col: number) => row * 16384 + col;

export class AnnotationController extends FeatureController {
  private readonly lists = new Map<SheetId, SheetEntry>();
  private readonly fetching = new Map<SheetId, Promise<void>>();
  private readonly failedAt = new Map<SheetId, number>();
  private generation = 0;
  private readonly listeners = new Set<() => void>();
  private hoverTimer: ReturnType<typeof setTimeout> | null = null;

  hover: SheetCell | null = null;
  held = false;
  showAllNotes = false;
  pane = false;
  paneFilter: 'all' | 'open' | 'resolved' = 'all';
  /** the workbook's threads for the pane, refetched only when a patch touches them */
  paneThreads: SheetThreads[] | null = null;
  paneSeq = 0;
  editing: NoteEdit | null = null;
  selectedNote: SheetCell | null = null;
  preview: { sheet: SheetId; row: number; col: number; box: { x: number; y: number; w: number; h: number } } | null = null;
  composing: SheetCell | null = null;
  pinned: SheetCell | null = null;
  screen: GridScreen | null = null;
  user: User | null;
  hoverDelay = HOVER_DELAY;
  afterUser: (() => void) | null = null;
  readonly followed = new Set<string>();
  opener: Opener = defaultOpener;
  /** Counts the layer's changes; views redraw when it moves. */
  version = 0;

  constructor(private readonly storeRef: unknown) {
    super();
    this.user = parseUser(storage()?.getItem(USER_KEY) ?? null);
  }

  private get store(): CalcStore {
    return this.storeRef as CalcStore;
  }

  // ---- change notices ----

  /** Listens to the layer's own changes (hover, drags, the grid's scroll). */
  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  changed(): void {
    this.version++;
    for (const fn of [...this.listeners]) fn();
  }

  /** A change the rest of the page (ribbon states, the painter) shows too. */
  private changedAll(): void {
    this.changed();
    this.store.notify();
  }

  // ---- lists ----

  /** The sheet's list; starts its fetch when missing and a document is open. */
  of(sheet: SheetId): SheetAnnotations | null {
    const e = this.lists.get(sheet);
    if (!e) this.ensure(sheet);
    return e?.list ?? null;
  }

  ensure(sheet: SheetId): void {
    if (this.lists.has(sheet) || this.fetching.has(sheet) || !this.store.getState().info) return;
    // a refused fetch is tried again after a pause, not at every frame
    const failed = this.failedAt.get(sheet);
    if (failed !== undefined && Date.now() - failed < RETRY_MS) return;
    if (!this.store.getState().info!.sheets.some((s) => s.id === sheet)) return;
    const gen = this.generation;
    const p = this.store.api
      .cellAnnotations(sheet, 0, 0, LAST_ROW, LAST_COL)
      .then(
        (raw) => {
          if (gen !== this.generation || this.lists.has(sheet)) return;
          this.lists.set(sheet, entryOf(asList(raw, sheet)));
          this.changedAll();
        },
        () => {
          // no annotations for this sheet until the next attempt
          if (gen === this.generation) this.failedAt.set(sheet, Date.now());
        },
      )
      .finally(() => {
        if (this.fetching.get(sheet) === p) this.fetching.delete(sheet);
      });
    this.fetching.set(sheet, p);
  }

  /** Waits for the sheet's list (fetching it when missing). */
  async loaded(sheet: SheetId): Promise<SheetAnnotations | null> {
    this.ensure(sheet);
    await this.fetching.get(sheet);
    return this.lists.get(sheet)?.list ?? null;
  }

  override fromPatch(entries: unknown[]): void {
    for (const raw of entries) {
      const sheet = (raw as { sheet?: unknown })?.sheet;
      if (typeof sheet !== 'number') continue;
      this.lists.set(sheet, entryOf(asList(raw, sheet)));
      this.fetching.delete(sheet);
      this.failedAt.delete(sheet);
    }
    // What vanished with the patch goes from the layer's state too.
    const ed = this.editing;
    if (ed && !ed.isNew && !this.note(ed.sheet, ed.row, ed.col)) this.editing = null;
    const sn = this.selectedNote;
    if (sn && !this.note(sn.sheet, sn.row, sn.col)) this.selectedNote = null;
    const pin = this.pinned;
    if (pin && !this.thread(pin.sheet, pin.row, pin.col)) this.pinned = null;
    this.changed();
  }

  override onPatch(patch: CalcPatch): void {
    if (this.pane && ((patch.annotations?.length ?? 0) > 0 || patch.persons || patch.sheets)) void this.refreshPane();
  }

  note(sheet: SheetId, row: number, col: number): Note | undefined {
    return this.lists.get(sheet)?.notes.byCell.get(key(row, col));
  }

  thread(sheet: SheetId, row: number, col: number): Thread | undefined {
    return this.lists.get(sheet)?.threads.get(key(row, col));
  }

  /** The hyperlink whose rectangle holds the cell (the last one stored wins, as the back end resolves it). */
  link(sheet: SheetId, row: number, col: number): Hyperlink | undefined {
    const links = this.lists.get(sheet)?.list.hyperlinks ?? [];
    for (let i = links.length - 1; i >= 0; i--) {
      const l = links[i];
      if (row >= l.r0 && row <= l.r1 && col >= l.c0 && col <= l.c1) return l;
    }
    return undefined;
  }

  notes(sheet: SheetId): readonly Note[] {
    return this.lists.get(sheet)?.list.notes ?? [];
  }

  threads(sheet: SheetId): readonly Thread[] {
    return this.lists.get(sheet)?.list.threads ?? [];
  }

  /**
   * The notes drawn on the sheet: visible ones (all with Show All Notes),
   * plus the hovered, edited and selected note. With `rows`, only notes whose
   * cell row is in that range (and the far-placed ones) are looked at.
   */
  shownNotes(sheet: SheetId, rows?: [number, number]): Note[] {
    const e = this.lists.get(sheet);
    if (!e) return [];
    const out: Note[] = [];
    const seen = new Set<number>();
    const add = (n: Note | undefined) => {
      if (!n || seen.has(key(n.row, n.col))) return;
      seen.add(key(n.row, n.col));
      out.push(n);
    };
    if (this.showAllNotes || e.visibleNotes > 0) {
      const source = rows ? e.notes.inRows(rows[0], rows[1]) : e.list.notes;
      for (const n of source) if (this.showAllNotes || n.visible) add(n);
    }
    for (const c of [this.hover, this.selectedNote, this.editing]) if (c && c.sheet === sheet) add(e.notes.byCell.get(key(c.row, c.col)));
    return out;
  }

  /** Why a note is drawn: interactive unless only the hover shows it. */
  isInteractive(sheet: SheetId, n: Note): boolean {
    const sel = this.selectedNote;
    return this.showAllNotes || !!n.visible || (!!sel && sel.sheet === sheet && sel.row === n.row && sel.col === n.col);
  }

  override reset(): void {
    this.generation++;
    this.lists.clear();
    this.fetching.clear();
    this.failedAt.clear();
    this.clearHoverTimer();
    this.hover = null;
    this.held = false;
    this.editing = null;
    this.selectedNote = null;
    this.preview = null;
    this.composing = null;
    this.pinned = null;
    this.afterUser = null;
    this.paneThreads = null;
    this.followed.clear();
    this.changed();
  }

  override dropSheet(sheet: SheetId): void {
    this.lists.delete(sheet);
    this.fetching.delete(sheet);
    this.failedAt.delete(sheet);
    const on = (c: SheetCell | null) => !!c && c.sheet === sheet;
    if (on(this.hover)) this.hover = null;
    if (on(this.editing)) this.editing = null;
    if (on(this.selectedNote)) this.selectedNote = null;
    if (this.preview?.sheet === sheet) this.preview = null;
    if (on(this.composing)) this.composing = null;
    if (on(this.pinned)) this.pinned = null;
    for (const k of [...this.followed]) if (k.startsWith(`${sheet}:`)) this.followed.delete(k);
    this.changed();
  }

  // ---- the grid's mapping ----

  setScreen(screen: GridScreen | null): void {
    if (this.screen?.key === screen?.key) return;
    this.screen = screen;
    this.changed();
  }

  // ---- hover ----

  /** The pointer is over a cell (or nothing): an annotated cell shows at once, leaving waits the hold. */
  hoverAt(cell: SheetCell | null): void {
    // the cell flag covers the links HYPERLINK formulas make as well
    const annotated =
      cell &&
      (this.note(cell.sheet, cell.row, cell.col) ||
        this.thread(cell.sheet, cell.row, cell.col) ||
        this.link(cell.sheet, cell.row, cell.col) ||
        this.store.cache(cell.sheet).cell(cell.row, cell.col)?.link);
    const h = this.hover;
    if (annotated) {
      this.clearHoverTimer();
      if (!h || h.sheet !== cell.sheet || h.row !== cell.row || h.col !== cell.col) {
        this.hover = { sheet: cell.sheet, row: cell.row, col: cell.col };
        this.changed();
      }
      return;
    }
    if (!h || this.hoverTimer) return;
    this.hoverTimer = setTimeout(() => {
      this.hoverTimer = null;
      if (this.held) return;
      this.hover = null;
      this.changed();
    }, this.hoverDelay);
  }

  /** The pointer is over the card or the note: the hover stays. */
  holdHover(held: boolean): void {
    this.held = held;
    if (held) this.clearHoverTimer();
    else this.hoverAt(null);
  }

  private clearHoverTimer(): void {
    if (this.hoverTimer) clearTimeout(this.hoverTimer);
    this.hoverTimer = null;
  }

  /** The note under the pointer, for the status bar. */
  hoverNote(): Note | undefined {
    const h = this.hover;
    return h ? this.note(h.sheet, h.row, h.col) : undefined;
  }

  // ---- the user ----

  currentUser(): User | null {
    return this.user;
  }

  async setUser(name: string, initials: string): Promise<boolean> {
    const n = name.trim();
    if (!n) return false;
    const i = initials.trim().slice(0, 4) || defaultInitials(n);
    const ok = await this.store.applyChecked({ type: 'setUser', name: n, initials: i });
    if (!ok) return false;
    this.user = { name: n, initials: i };
    try {
      storage()?.setItem(USER_KEY, JSON.stringify(this.user));
    } catch {
      // a full or refused storage keeps the name for this window only
    }
    this.changedAll();
    return true;
  }

  /** Runs the action once a user name is known, asking for it first when needed. */
  withUser(next: 'note' | 'comment' | 'reply', action: () => void): void {
    if (this.user) {
      action();
      return;
    }
    this.afterUser = action;
    this.store.openDialog({ kind: 'userName', next });
  }

  /** The user name dialog's OK: the waiting action runs after the name is stored. */
  async userGiven(name: string, initials: string): Promise<boolean> {
    const ok = await this.setUser(name, initials);
    if (!ok) return false;
    const next = this.afterUser;
    this.afterUser = null;
    next?.();
    return true;
  }

  userCancelled(): void {
    this.afterUser = null;
  }

  private here(): SheetCell {
    const a = this.store.activeAnchor();
    return { sheet: this.store.getState().activeSheet, row: a.row, col: a.col };
  }

  private selection(): Rect {
    return this.store.selectionRect();
  }

  private goTo(row: number, col: number): void {
    this.store.select({ anchor: { row, col }, focus: { row, col } });
    this.store.revealCell(row, col);
  }

  // ---- notes ----

  /** Edit Note, or New Note on a cell without one (after asking for the user name). */
  editNote(at: SheetCell = this.here()): void {
    const existing = this.note(at.sheet, at.row, at.col);
    if (existing) {
      this.startEdit(at, existing.text, false);
      return;
    }
    this.withUser('note', () => this.startEdit(at, newNoteRuns(this.user?.name ?? ''), true));
  }

  private startEdit(at: SheetCell, runs: NoteRun[], isNew: boolean): void {
    this.store.commitEditNow();
    this.pinned = null;
    this.composing = null;
    this.editing = { sheet: at.sheet, row: at.row, col: at.col, runs: runs.map((r) => ({ ...r, font: r.font ? { ...r.font } : undefined })), isNew };
    this.changed();
  }

  /** Ends the note editor with its runs; sends only a real change. */
  async commitNote(runs: NoteRun[]): Promise<boolean> {
    const ed = this.editing;
    if (!ed) return false;
    this.editing = null;
    this.changed();
    this.store.focusGrid();
    const text = normaliseRuns(runs);
    const old = this.note(ed.sheet, ed.row, ed.col);
    let command: CalcCommand;
    if (ed.isNew && !old) {
      if (isBlankNewNote(text, this.user?.name ?? '')) return false;
      command = { type: 'setNote', sheet: ed.sheet, row: ed.row, col: ed.col, text, author: this.user?.name ?? '' };
    } else {
      if (old && runsEqual(old.text, text)) return false;
      if (plainBlank(text)) return false;
      command = { type: 'setNote', sheet: ed.sheet, row: ed.row, col: ed.col, text };
    }
    const ok = await this.store.applyChecked(command);
    // a refused note comes back into its editor: the typed text is not lost
    if (!ok && !this.editing) {
      this.editing = { ...ed, runs: text };
      this.changed();
    }
    return ok;
  }

  cancelNote(): void {
    if (!this.editing) return;
    this.editing = null;
    this.changed();
    this.store.focusGrid();
  }

  /** A press in the grid at a cell (null: elsewhere): a pinned thread card of
   * another cell and a selected note let go. */
  pressAt(cell: { row: number; col: number } | null): void {
    if (this.pinned && !(cell && cell.row === this.pinned.row && cell.col === this.pinned.col)) this.pin(null);
    if (this.selectedNote) this.selectNote(null);
  }

  selectNote(cell: SheetCell | null): void {
    this.selectedNote = cell;
    this.changed();
  }

  setPreview(p: AnnotationController['preview']): void {
    this.preview = p;
    this.changed();
  }

  setNoteBounds(sheet: SheetId, row: number, col: number, bounds: NoteBounds): Promise<boolean> {
    const n = this.note(sheet, row, col);
    if (!n) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'setNote', sheet, row, col, text: n.text, bounds });
  }

  deleteNotes(): Promise<boolean> {
    const r = this.selection();
    return this.store.applyChecked({ type: 'deleteNote', sheet: this.store.getState().activeSheet, ...r });
  }

  toggleNote(): Promise<boolean> {
    const at = this.here();
    if (!this.note(at.sheet, at.row, at.col)) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'showHideNote', sheet: at.sheet, row: at.row, col: at.col });
  }

  toggleAllNotes(): void {
    this.showAllNotes = !this.showAllNotes;
    this.changedAll();
  }

  convertNotes(): void {
    this.withUser('note', () => {
      const u = this.user!;
      void this.store.applyChecked({ type: 'convertNotesToComments', sheet: this.store.getState().activeSheet, author: { name: u.name, initials: u.initials }, date: dateStamp(new Date()) });
    });
  }

  stepNote(dir: 1 | -1): void {
    const sheet = this.store.getState().activeSheet;
    const next = stepCell(this.notes(sheet), this.store.activeAnchor(), dir);
    if (!next) return;
    this.goTo(next.row, next.col);
    this.selectedNote = { sheet, row: next.row, col: next.col };
    this.changed();
  }

  // ---- comments ----

  newComment(at: SheetCell = this.here()): void {
    if (this.thread(at.sheet, at.row, at.col)) {
      this.pin(at);
      return;
    }
    this.withUser('comment', () => {
      this.store.commitEditNow();
      this.editing = null;
      this.pinned = null;
      this.composing = { ...at };
      this.changed();
    });
  }

  cancelCompose(): void {
    if (!this.composing) return;
    this.composing = null;
    this.changed();
    this.store.focusGrid();
  }

  async postComment(text: string): Promise<boolean> {
    const at = this.composing;
    const u = this.user;
    const body = text.trim();
    if (!at || !u || !body) return false;
    const ok = await this.store.applyChecked({ type: 'addComment', sheet: at.sheet, row: at.row, col: at.col, text: body, author: { name: u.name, initials: u.initials }, date: dateStamp(new Date()) });
    if (!ok) return false;
    this.composing = null;
    this.pinned = { ...at };
    this.changed();
    return true;
  }

  /** Sends a reply (asking for the user name first when there is none); blank texts are never sent. */
  reply(at: SheetCell, text: string): Promise<boolean> {
    const body = text.trim();
    if (!body) return Promise.resolve(false);
    return new Promise((resolve) => {
      this.withUser('reply', () => {
        const u = this.user!;
        void this.store
          .applyChecked({ type: 'replyComment', sheet: at.sheet, row: at.row, col: at.col, text: body, author: { name: u.name, initials: u.initials }, date: dateStamp(new Date()) })
          .then(resolve);
      });
      if (!this.user) resolve(false);
    });
  }

  editComment(at: SheetCell, id: string, text: string): Promise<boolean> {
    const body = text.trim();
    if (!body) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'editComment', sheet: at.sheet, row: at.row, col: at.col, id, text: body });
  }

  deleteReply(at: SheetCell, id: string): Promise<boolean> {
    return this.store.applyChecked({ type: 'deleteReply', sheet: at.sheet, row: at.row, col: at.col, id });
  }

  /** Deletes the thread of one cell, or the threads of the selection. */
  deleteThreads(at?: SheetCell): Promise<boolean> {
    const sheet = at?.sheet ?? this.store.getState().activeSheet;
    const r = at ? { r0: at.row, c0: at.col, r1: at.row, c1: at.col } : this.selection();
    return this.store.applyChecked({ type: 'deleteThread', sheet, ...r });
  }

  resolve(at: SheetCell, resolved: boolean): Promise<boolean> {
    return this.store.applyChecked({ type: 'resolveThread', sheet: at.sheet, row: at.row, col: at.col, resolved });
  }

  stepComment(dir: 1 | -1): void {
    const sheet = this.store.getState().activeSheet;
    const next = stepCell(this.threads(sheet), this.store.activeAnchor(), dir);
    if (!next) return;
    this.goTo(next.row, next.col);
    this.pin({ sheet, row: next.row, col: next.col });
  }

  pin(at: SheetCell | null): void {
    this.pinned = at ? { ...at } : null;
    if (at) this.composing = null;
    this.changed();
  }

  /** Escape on a card: unpinned, composing cancelled, the grid focused. */
  dismissCard(): void {
    this.pinned = null;
    this.composing = null;
    this.hover = null;
    this.changed();
    this.store.focusGrid();
  }

  togglePane(): void {
    this.pane = !this.pane;
    if (this.pane) void this.refreshPane();
    else this.paneThreads = null;
    this.changedAll();
  }

  setPaneFilter(f: 'all' | 'open' | 'resolved'): void {
    this.paneFilter = f;
    this.changed();
  }

  async refreshPane(): Promise<void> {
    const seq = ++this.paneSeq;
    try {
      const sheets = (await this.store.api.allComments(null)) as SheetThreads[];
      if (seq !== this.paneSeq || !this.pane) return;
      this.paneThreads = sheets;
      this.changed();
    } catch (e) {
      if (seq === this.paneSeq) this.store.pushError(e);
    }
  }

  /** Review > Delete: the threads of the selection when it has any, else its notes. */
  deleteAny(): Promise<boolean> {
    const sheet = this.store.getState().activeSheet;
    const r = this.selection();
    const inside = (c: CellPos) => c.row >= r.r0 && c.row <= r.r1 && c.col >= r.c0 && c.col <= r.c1;
    if (this.threads(sheet).some(inside)) return this.deleteThreads();
    return this.deleteNotes();
  }

  // ---- links ----

  openLinkDialog(): void {
    this.store.openDialog({ kind: 'link' });
  }

  setLink(target: LinkTarget, text?: string, tooltip?: string): Promise<boolean> {
    const r = this.selection();
    return this.store.applyChecked({
      type: 'setHyperlink',
      sheet: this.store.getState().activeSheet,
      ...r,
      target,
      ...(text ? { text } : {}),
      ...(tooltip ? { tooltip } : {}),
    });
  }

  removeLink(): Promise<boolean> {
    return this.store.applyChecked({ type: 'removeHyperlink', sheet: this.store.getState().activeSheet, ...this.selection() });
  }

  /** The cell's link target: its hyperlink, or the first formula link the back end finds there. */
  async linkTarget(sheet: SheetId, row: number, col: number): Promise<LinkTarget | null> {
    const own = this.link(sheet, row, col);
    if (own) return own.target;
    try {
      const raw = (await this.store.api.cellAnnotations(sheet, row, col, row, col)) as Partial<SheetAnnotations>;
      const f = raw.formulaLinks?.[0]?.target;
      if (f) return f;
      return raw.hyperlinks?.[0]?.target ?? null;
    } catch {
      return null;
    }
  }

  isFollowed(sheet: SheetId, row: number, col: number): boolean {
    return this.followed.has(`${sheet}:${row}:${col}`);
  }

  /** Follows the cell's link: a place in the workbook is shown, an allowed URL opened outside; anything else is the invalid-link toast. */
  async follow(at: SheetCell = this.here()): Promise<boolean> {
    const target = await this.linkTarget(at.sheet, at.row, at.col);
    if (!(await this.followTarget(target, at.sheet))) return false;
    this.followed.add(`${at.sheet}:${at.row}:${at.col}`);
    this.changedAll();
    return true;
  }

  /** Follows a link of an object or cell on `sheet` (a place read against that sheet), as `follow` does. */
  async followTarget(target: LinkTarget | null, sheet: SheetId): Promise<boolean> {
    let ok: boolean;
    if (!target) ok = false;
    else if (target.kind === 'location') ok = await this.goToLocation(sheet, target.location);
    else {
      const url = followUrl(target);
      ok = url !== null;
      if (url) this.opener(url);
    }
    if (!ok) this.store.pushError(new Error(this.store.t('calc.link.invalid')));
    return ok;
  }

  private async goToLocation(linkSheet: SheetId, location: string): Promise<boolean> {
    const info = this.store.getState().info;
    if (!info) return false;
    const place = resolveLocation(location, linkSheet, info.sheets, (info.names ?? []) as LocationName[]);
    if (!place) return false;
    if (place.sheet !== this.store.getState().activeSheet) await this.store.sheets.setActiveSheet(place.sheet);
    this.store.select({ anchor: { row: place.r0, col: place.c0 }, focus: { row: place.r1, col: place.c1 } });
    this.store.revealCell(place.r0, place.c0);
    return true;
  }

}

function plainBlank(runs: readonly NoteRun[]): boolean {
  return runs.every((r) => r.text.trim() === '');
}


export const annotations = (store: CalcStore): AnnotationController => store.controllers.comments as AnnotationController;
