// The page's model of the open workbook: its state, the sheet caches and the
// round trip of commands. Every change of the workbook goes through `apply`
// and comes back as an envelope whose patch updates the sheet caches. The
// sheet and editing operations work over this core (store.ts joins them).

import { CalcApi, CalcApiError } from '../protocol/api';
import { refusalText } from './refusals';
import type { OpenedFile, PickedFile } from '../protocol/shell';
import type {
  CalcCommand,
  CalcPatch,
  CellStyle,
  CellView,
  Envelope,
  LoadWarning,
  Rect,
  RegionSnapshot,
  SheetId,
  SheetInfo,
  ViewScroll,
  WorkbookInfo,
} from '../protocol/types';
import { AxisGeometry, MAX_COLS, MAX_ROWS, colWidthPx, rowHeightPx } from '../grid/geometry';
import { BLOCK_COLS, BLOCK_ROWS, LAST_COL, LAST_ROW, SheetCache, blockKey, blockRect, cellKey, inRect, rectsOverlap } from './sheetCache';
import { createControllers, type Controllers } from './controllers';
import { KeyGate } from './keyGate';
import { withMerges, type CellPos, type NavContext, type Selection } from './selection';
import { pxToColChars, pxToRowPoints } from '../grid/geometry';
import { themeOfColors, type Theme } from '../grid/colors';
import { fontString, lineHeightOf, wrapLines } from '../grid/paint';
import { defaultPrintOptions, type PrintOptions } from './printOptions';

export type { CellPos, Selection } from './selection';

export interface Toast {
  id: number;
  message: string;
  info?: boolean;
}

export interface DialogRecord {
  kind: string;
  [key: string]: unknown;
}

export interface StoreState {
  info: WorkbookInfo | null;
  activeSheet: SheetId;
  selection: Selection;
  edit: unknown | null;
  revision: number;
  canUndo: boolean;
  canRedo: boolean;
  dirty: boolean;
  cycle: string | null;
  name: string | null;
  warnings: LoadWarning[];
  version: number;
  toasts: Toast[];
  clipMark: { sheet: SheetId; range: Rect; cut: boolean } | null;
  painter: { sticky: boolean } | null;
  circles: { sheet: SheetId; cells: Rect[] } | null;
  dialog: DialogRecord | null;
  validationAlert: unknown | null;
  ribbonRequest: { tab: string; seq: number } | null;
  showFormulas: boolean;
  pageBreakPreview: boolean;
  /** the window's print settings, kept for the session of the window only */
  printOptions: PrintOptions;
}

export const A1: Selection = { anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } };

export function initialState(): StoreState {
  return {
    info: null,
    activeSheet: 0,
    selection: A1,
    edit: null,
    revision: 0,
    canUndo: false,
    canRedo: false,
    dirty: false,
    cycle: null,
    name: null,
    warnings: [],
    version: 0,
    toasts: [],
    clipMark: null,
    painter: null,
    circles: null,
    dialog: null,
    validationAlert: null,
    ribbonRequest: null,
    showFormulas: false,
    pageBreakPreview: false,
    printOptions: defaultPrintOptions(),
  };
}

/** The shell calls the store needs for opening and saving files. */
export interface FileBackend {
  openFile(): Promise<OpenedFile | null>;
  /** The open dialog without the file's bytes: the shell keeps the picked
   * file, then opens it as the window's workbook (the document's
   * `openPicked`) or hands its bytes over for the text import. */
  pickFile?(): Promise<{ name: string } | null>;
  readPicked?(): Promise<OpenedFile>;
  /** Writes a file; `format` says what the bytes are (a workbook unless "csv"), and the chosen name must agree. */
  saveFile(name: string, bytesBase64: string, opts: { saveAs?: unknown; format?: 'xlsx' | 'csv' }): Promise<{ name: string; path?: string } | false>;
}

export type Translate = (key: string, params?: Record<string, unknown>) => string;


const TEXT_EXT = /\.(csv|txt|tsv)$/i;
export const MAX_SELECTION_CELLS = 4194304;

interface Inflight {
  token: object;
  promise: Promise<void>;
}

export interface SheetGeometry {
  col: AxisGeometry;
  row: AxisGeometry;
}

export class StoreCore {
  private state: StoreState = initialState();
  readonly listeners = new Set<() => void>();
  readonly caches = new Map<SheetId, SheetCache>();
  private geo = new Map<SheetId, { version: number; geometry: SheetGeometry }>();
  /** The document's own used extent of each sheet, as last asked, and the revision it was asked at. */
  private docExtents = new Map<SheetId, { revision: number; asking: boolean; extent: { lastRow: number; lastCol: number } | null }>();
  readonly inflight = new Map<string, Inflight>();
  readonly lastViewport = new Map<SheetId, Rect>();
  private toastSeq = 0;
  readonly autoRows = new Set<string>();
  measure: (text: string, font: string) => number = (text, font) => {
    const m = /([\d.]+)px/.exec(font);
    return text.length * (m ? Number(m[1]) : 14.67) * 0.55;
  };
  validating = 0;
  rulesSettling: Promise<unknown> | null = null;
  private cfTimer: ReturnType<typeof setTimeout> | null = null;
  private readonly cfPending = new Set<SheetId>();
  cfRefreshDelay = 40;
  private readonly busyListeners = new Set<(shown: boolean) => void>();
  private busyShown = false;
  private busyTimer: ReturnType<typeof setTimeout> | null = null;
  private stylesFetch: Promise<void> | null = null;

  // Hooks the views install.
  focusGrid: () => void = () => {};
  revealCell: (row: number, col: number) => void = () => {};
  viewport: (() => ViewScroll | null) | null = null;
  /** The sheet pixels the grid's scrolled pane shows now (x, y from the sheet's top-left corner). */
  visibleArea: (() => { x: number; y: number; w: number; h: number }) | null = null;
  /** A cell's box in window coordinates, null off screen (installed by the grid, for placing pop-ups at cells). */
  cellBox: ((row: number, col: number) => { x: number; y: number; w: number; h: number } | null) | null = null;
  editorFocus: () => void = () => {};
  /** Starts a cell edit (installed by the editor): "enter" replaces the content with text, "edit" keeps it. */
  beginEditHook: ((mode: 'enter' | 'edit', text?: string) => void) | null = null;
  scheduleFrame: () => void = () => {};
  /** The split a "Split" command would make at the active cell (twips and pane rows/columns). */
  splitHere: (() => { splitX: number; splitY: number; topRow: number; leftCol: number; paneRow: number; paneCol: number }) | null = null;
  /** Commits a cell edit in progress; answers whether no edit remains. */
  commitEditNow: () => boolean = () => true;
  /** Opens the active cell's validation list (installed by its overlay); answers whether it opened. */
  openValidationList: (() => boolean) | null = null;
  /** Ends any cell edit without keeping it. */
  cancelEditNow: () => void = () => {
    if (this.state.edit) this.set({ edit: null });
  };

  clipboard: string | null = null;
  readonly controllers: Controllers;
  /** Keys typed while earlier ones are still taking effect wait here. */
  readonly keys = new KeyGate();

  constructor(
    readonly api: CalcApi,
    readonly files: FileBackend | null,
    readonly t: Translate,
  ) {
    api.onPending = () => this.updateBusy();
    this.controllers = createControllers(this);
  }

  // ---- reading and listening ----

  getState = (): StoreState => this.state;

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  };

  set(partial: Partial<StoreState>): void {
    this.state = { ...this.state, ...partial };
    for (const fn of [...this.listeners]) fn();
    if ('dialog' in partial) this.keys.changed();
  }

  bump(partial: Partial<StoreState> = {}): void {
    this.set({ ...partial, version: this.state.version + 1 });
  }

  private viewsPending = false;

  /** A block of cells arrived: blocks come one reply at a time, several a
   * frame while the grid scrolls, so the grid repaints at once and the other
   * views are told of them once a frame. */
  private bumpForBlock(): void {
    this.state = { ...this.state, version: this.state.version + 1 };
    this.scheduleFrame();
    if (this.viewsPending) return;
    this.viewsPending = true;
    const tell = () => {
      this.viewsPending = false;
      for (const fn of [...this.listeners]) fn();
    };
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(tell);
    else setTimeout(tell, 0);
  }

  notify(): void {
    this.bump();
  }

  cache(sheet: SheetId): SheetCache {
    let c = this.caches.get(sheet);
    if (!c) {
      c = new SheetCache();
      this.caches.set(sheet, c);
    }
    return c;
  }

  sheetInfo(sheet: SheetId = this.state.activeSheet): SheetInfo | undefined {
    return this.state.info?.sheets.find((s) => s.id === sheet);
  }

  geometry(sheet: SheetId = this.state.activeSheet): SheetGeometry {
    const v = this.state.version;
    const hit = this.geo.get(sheet);
    if (hit && hit.version === v) return hit.geometry;
    const c = this.cache(sheet);
    const cols: [number, number][] = [];
    for (const cv of c.cols.values()) {
      if (cv.hidden) cols.push([cv.col, 0]);
      else if (cv.width != null) cols.push([cv.col, colWidthPx(cv.width)]);
    }
    const rows: [number, number][] = [];
    for (const rv of c.rows.values()) {
      if (rv.hidden || rv.filtered) rows.push([rv.row, 0]);
      else if (rv.height != null) rows.push([rv.row, rowHeightPx(rv.height)]);
    }
    const geometry = {
      col: new AxisGeometry(colWidthPx(c.format.defaultColWidth), MAX_COLS, cols, c.hiddenCols),
      row: new AxisGeometry(rowHeightPx(c.format.defaultRowHeight), MAX_ROWS, rows, c.hiddenRows),
    };
    this.geo.set(sheet, { version: v, geometry });
    return geometry;
  }

  /** The used extent: the loaded cells' and, once known, the document's own,
   * since the page holds only the blocks it has shown. */
  usedExtent(sheet: SheetId = this.state.activeSheet): { lastRow: number; lastCol: number } {
    const loaded = this.loadedExtent(sheet);
    const doc = this.documentExtent(sheet);
    return doc ? { lastRow: Math.max(loaded.lastRow, doc.lastRow), lastCol: Math.max(loaded.lastCol, doc.lastCol) } : loaded;
  }

  /** The used extent when the document's own is known for this revision,
   * undefined while it is still being asked: what a decision that must not
   * stop at the loaded cells may take without waiting. */
  exactExtent(sheet: SheetId = this.state.activeSheet): { lastRow: number; lastCol: number } | undefined {
    const doc = this.documentExtent(sheet);
    const known = this.docExtents.get(sheet);
    return doc && known && !known.asking && known.revision === this.state.revision ? this.usedExtent(sheet) : undefined;
  }

  /** The document's used extent as last answered; asked again (in the
   * background, a redraw following) once the revision moved on. */
  private documentExtent(sheet: SheetId): { lastRow: number; lastCol: number } | null {
    const revision = this.state.revision;
    const known = this.docExtents.get(sheet);
    if (known && (known.revision === revision || known.asking)) return known.extent;
    const entry = { revision, asking: true, extent: known?.extent ?? null };
    this.docExtents.set(sheet, entry);
    this.api.usedRange(sheet).then(
      (last) => {
        entry.asking = false;
        if (this.docExtents.get(sheet) !== entry) return;
        entry.extent = last ? { lastRow: last[0], lastCol: last[1] } : { lastRow: -1, lastCol: -1 };
        this.bump();
      },
      () => {
        entry.asking = false;
      },
    );
    return entry.extent;
  }

  private loadedExtent(sheet: SheetId): { lastRow: number; lastCol: number } {
    return this.cache(sheet).contentExtent();
  }

  styles(): CellStyle[] {
    return this.state.info?.styles ?? [{}];
  }

  private themeMemo: { colors: unknown; theme: Theme | undefined } = { colors: undefined, theme: undefined };

  /** The workbook's own theme colours (slot → RRGGBB), undefined when it has the default theme. */
  theme(): Theme | undefined {
    const colors = this.state.info?.themeColors;
    if (this.themeMemo.colors !== colors) this.themeMemo = { colors, theme: themeOfColors(colors) };
    return this.themeMemo.theme;
  }

  style(id: number): CellStyle {
    const table = this.styles();
    return table[id] ?? table[0] ?? {};
  }

  merges(sheet: SheetId = this.state.activeSheet): Rect[] {
    return this.cache(sheet).merges;
  }

  cellAt(row: number, col: number): CellView | undefined {
    return this.cache(this.state.activeSheet).cell(row, col);
  }

  effectiveStyleId(sheet: SheetId, row: number, col: number): number {
    const c = this.cache(sheet);
    return c.cell(row, col)?.style || c.rows.get(row)?.style || c.cols.get(col)?.style || 0;
  }

  mergeAt(row: number, col: number, sheet: SheetId = this.state.activeSheet): Rect | undefined {
    return this.merges(sheet).find((m) => inRect(m, row, col));
  }

  activeAnchor(): CellPos {
    const a = this.state.selection.anchor;
    const m = this.mergeAt(a.row, a.col);
    return m ? { row: m.r0, col: m.c0 } : a;
  }

  activeCell(): CellView | undefined {
    const a = this.activeAnchor();
    return this.cellAt(a.row, a.col);
  }

  activeStyle(): CellStyle {
    const a = this.activeAnchor();
    return this.style(this.effectiveStyleId(this.state.activeSheet, a.row, a.col));
  }

  // ---- toasts and errors ----

  errorText(e: unknown): string {
    if (e instanceof CalcApiError) {
      return refusalText(e.code, e.message, this.t);
    }
    if (e instanceof Error) return e.message;
    return String(e);
  }

  pushError = (e: unknown): void => {
    const message = this.errorText(e);
    if (this.state.toasts.some((t) => t.message === message)) return;
    this.set({ toasts: [...this.state.toasts, { id: ++this.toastSeq, message }] });
  };

  pushInfo = (message: string): void => {
    const rest = this.state.toasts.filter((t) => t.message !== message);
    this.set({ toasts: [...rest, { id: ++this.toastSeq, message, info: true }] });
  };

  dismissToast = (id: number): void => {
    this.set({ toasts: this.state.toasts.filter((t) => t.id !== id) });
  };

  async guard<T>(task: () => Promise<T>): Promise<T | undefined> {
    try {
      return await task();
    } catch (e) {
      this.pushError(e);
      return undefined;
    }
  }

  // ---- busy indicator ----

  busy(): boolean {
    return this.api.pending > 0 || this.cfTimer !== null || this.validating > 0 || this.rulesSettling !== null;
  }

  watchBusy(fn: (shown: boolean) => void): () => void {
    this.busyListeners.add(fn);
    fn(this.busyShown);
    return () => this.busyListeners.delete(fn);
  }

  private reportBusy(shown: boolean): void {
    this.busyShown = shown;
    for (const fn of [...this.busyListeners]) fn(shown);
  }

  updateBusy(): void {
    if (this.busy()) {
      if (this.busyTimer !== null) {
        clearTimeout(this.busyTimer);
        this.busyTimer = null;
      }
      if (!this.busyShown) this.reportBusy(true);
    } else if (this.busyShown && this.busyTimer === null) {
      this.busyTimer = setTimeout(() => {
        this.busyTimer = null;
        if (!this.busy()) this.reportBusy(false);
      }, 0);
    }
  }

  // ---- document operations ----

  title(): string {
    const s = this.state;
    return `${s.name ?? this.t('doc.untitled')}${s.dirty ? ' •' : ''} – Molvane Calc`;
  }

  private loadFirst(): Promise<void> {
    const sheet = this.state.activeSheet;
    const r = this.lastViewport.get(sheet) ?? { r0: 0, c0: 0, r1: BLOCK_ROWS - 1, c1: BLOCK_COLS - 1 };
    return this.ensureRegion(sheet, r.r0, r.c0, r.r1, r.c1);
  }

  /** Counts the documents this window has shown (new, opened, recovered):
   * the grid starts each at the view it was saved with. */
  documentCount = 0;

  private installDocument(info: WorkbookInfo, rest: Partial<StoreState>): Promise<void> {
    this.documentCount++;
    this.lastViewport.clear();
    const c = this.controllers;
    for (const ctl of [c.names, c.trace, c.calcTools, c.audit]) ctl.reset();
    this.setInfo(info, rest);
    return this.loadFirst();
  }

  init = async (): Promise<void> => {
    const done = this.guard(async () => {
      await this.api.newDocument();
      const info = await this.api.info();
      await this.installDocument(info, { name: null, warnings: [], dirty: false, canUndo: false, canRedo: false });
    });
    // Keys typed while the window starts are kept and sent once the empty
    // document is in place.
    this.api.holdEditsUntil(done);
    await done;
  };

  newFile = async (): Promise<void> => {
    this.cancelEditNow();
    await this.guard(async () => {
      const info = await this.api.newDocument();
      await this.installDocument(info, {
        selection: A1,
        name: null,
        warnings: [],
        cycle: null,
        dirty: false,
        canUndo: false,
        canRedo: false,
      });
    });
  };

  openFile = async (): Promise<void> => {
    this.cancelEditNow();
    const files = this.files;
    if (!files) return;
    if (!files.pickFile || !files.readPicked || !this.api.opensPicked) {
      const file = await this.guard(() => files.openFile());
      if (file) await this.openBytes(file);
      return;
    }
    const picked = await this.guard(() => files.pickFile!());
    if (picked) await this.openPicked(picked.name);
  };

  openBytes = async (file: OpenedFile | PickedFile): Promise<boolean> => {
    this.cancelEditNow();
    if ('picked' in file) return this.openPicked(file.name);
    if (TEXT_EXT.test(file.name)) {
      this.set({ dialog: { kind: 'textImport', name: file.name, bytesBase64: file.bytesBase64 } });
      return true;
    }
    const ok = await this.guard(async () => {
      const r = await this.api.openXlsx(file.bytesBase64, file.name);
      await this.installOpened(r.info, r.envelope, file.name, r.warnings as LoadWarning[]);
      return true;
    });
    return ok === true;
  };

  /** The file the shell holds for the window: a workbook goes from the disk
   * into the document inside the shell, so a large file's bytes are not
   * carried here as base64 and back; a text file's bytes come for the import. */
  private async openPicked(name: string): Promise<boolean> {
    const files = this.files;
    if (!files?.readPicked || !this.api.opensPicked) return false;
    if (TEXT_EXT.test(name)) {
      const file = await this.guard(() => files.readPicked!());
      if (!file) return false;
      this.set({ dialog: { kind: 'textImport', name: file.name, bytesBase64: file.bytesBase64 } });
      return true;
    }
    const ok = await this.guard(async () => {
      const r = await this.api.openPicked(name);
      await this.installOpened(r.info, r.envelope, name, r.warnings as LoadWarning[]);
      return true;
    });
    return ok === true;
  }

  private installOpened(info: WorkbookInfo, env: Envelope, name: string, warnings: LoadWarning[]): Promise<void> {
    return this.installDocument(info, {
      selection: A1,
      name,
      warnings,
      cycle: env.patch?.cycle ?? null,
      revision: env.revision,
      canUndo: env.canUndo,
      canRedo: env.canRedo,
      dirty: env.dirty,
    });
  }

  restoreRecovery = async (json: string, name: string | null): Promise<boolean> => {
    this.cancelEditNow();
    const ok = await this.guard(async () => {
      const info = await this.api.restoreRecovery(json, name ?? undefined);
      const st = await this.api.documentState();
      await this.installDocument(info, {
        selection: A1,
        name,
        warnings: [],
        cycle: null,
        revision: st.revision,
        dirty: st.dirty,
        canUndo: false,
        canRedo: false,
      });
      return true;
    });
    return ok === true;
  };

  /** "From Text/CSV": whatever the file's name, it goes through the import wizard. */
  openTextFile = async (): Promise<void> => {
    this.cancelEditNow();
    if (!this.files) return;
    const file = await this.guard(() => this.files!.openFile());
    if (file) this.set({ dialog: { kind: 'textImport', name: file.name, bytesBase64: file.bytesBase64 } });
  };

  openText = async (text: string, name: string, options: unknown): Promise<boolean> => {
    this.cancelEditNow();
    const ok = await this.guard(async () => {
      const r = await this.api.openText(text, name, options);
      await this.installOpened(r.info, r.envelope, name, (r.warnings ?? []) as LoadWarning[]);
      return true;
    });
    return ok === true;
  };

  saveFile = async (name?: string, saveAs = false): Promise<boolean> => {
    if (!this.commitEditNow()) return false;
    const files = this.files;
    if (!files) return false;
    const r = await this.guard(async () => {
      const scroll = this.viewport?.() ?? undefined;
      const saved = await this.api.saveXlsx(this.state.activeSheet, scroll);
      const target = name ?? this.state.name ?? saved.suggestedName;
      const res = await files.saveFile(target, saved.bytesBase64, { saveAs: name !== undefined || saveAs });
      if (res === false) return false;
      const savedName = res.name || name;
      const st = await this.api.markSaved(savedName);
      this.set({ dirty: st.dirty, name: savedName ?? st.name ?? saved.suggestedName });
      // Shown where the load warnings are: the file now on disk is what they describe.
      if (saved.warnings?.length) this.set({ warnings: saved.warnings });
      return true;
    });
    return r === true;
  };

  saveCsv = async (options: unknown, name?: string): Promise<boolean> => {
    if (!this.commitEditNow()) return false;
    const files = this.files;
    if (!files) return false;
    const r = await this.guard(async () => {
      const saved = await this.api.saveCsv(this.state.activeSheet, options);
      const trimmed = name?.trim();
      const res = await files.saveFile(trimmed ? trimmed : saved.suggestedName, saved.bytesBase64, { saveAs: true, format: 'csv' });
      return res !== false;
    });
    return r === true;
  };

  // ---- edits ----

  apply = async (command: CalcCommand): Promise<void> => {
    await this.applyChecked(command);
  };

  applyChecked = async (command: CalcCommand, follows?: number): Promise<boolean> => {
    try {
      this.applyEnvelope(await this.api.apply(command, follows));
      return true;
    } catch (e) {
      this.pushError(e);
      return false;
    }
  };

  /** The commands as one edit (a compound when more than one); `follows` as for apply. */
  applyAll = async (commands: CalcCommand[], follows?: number): Promise<boolean> => {
    if (commands.length === 0) return true;
    if (commands.length === 1) return this.applyChecked(commands[0], follows);
    return this.applyChecked({ type: 'compound', commands }, follows);
  };

  undo = async (): Promise<void> => {
    await this.guard(async () => {
      this.applyEnvelope(await this.api.undo());
    });
  };

  redo = async (): Promise<void> => {
    await this.guard(async () => {
      this.applyEnvelope(await this.api.redo());
    });
  };

  // ---- dialogs and the ribbon ----

  openDialog = (record: DialogRecord): void => {
    if (record.kind !== 'pasteNames' && this.state.edit && !this.commitEditNow()) return;
    if (record.kind !== 'pasteNames' && this.state.edit) return;
    this.set({ dialog: this.pressedButton !== null && record.opener === undefined ? { ...record, opener: this.pressedButton } : record });
  };

  /** The button whose command is being carried out, named as the opener of a dialog it opens. */
  private pressedButton: string | null = null;

  /**
   * Carries out a button's command. A dialog it opens, at once or once an
   * answer came, names the button as its opener: a button drops its tooltip
   * while its dialog is open, so that a pointer resting on the button never
   * brings it back over the dialog or its pop-up.
   */
  pressButton = async (id: string, run: () => unknown): Promise<void> => {
    this.pressedButton = id;
    try {
      await run();
    } finally {
      if (this.pressedButton === id) this.pressedButton = null;
    }
  };

  closeDialog = (): void => {
    this.set({ dialog: null });
  };

  requestRibbonTab = (tab: string): void => {
    this.set({ ribbonRequest: { tab, seq: (this.state.ribbonRequest?.seq ?? 0) + 1 } });
  };

  // ---- selection, structure and the sheet view ----

  /** Stores a selection after applying the merge rules. */
  select(sel: Selection): void {
    if (this.controllers.flash.preview) this.controllers.flash.dismiss();
    this.set({ selection: withMerges(sel, this.merges()) });
  }

  /** Merges that arrive after the selection was made (a file opens on A1 of
   * a merged A1:C3) widen it as if it had been made with them known. */
  private mergeSelection(): void {
    const sel = this.state.selection;
    const next = withMerges(sel, this.merges());
    const same = (a: Selection, b: Selection) =>
      a.anchor.row === b.anchor.row && a.anchor.col === b.anchor.col && a.focus.row === b.focus.row && a.focus.col === b.focus.col && JSON.stringify(a.range) === JSON.stringify(b.range);
    if (!same(sel, next)) this.set({ selection: next });
  }

  /** What keyboard navigation needs to know about the active sheet. */
  navContext(page: number): NavContext {
    const sheet = this.state.activeSheet;
    const cache = this.cache(sheet);
    const ext = this.usedExtent(sheet);
    const doc = this.documentExtent(sheet);
    const geo = this.geometry(sheet);
    return {
      filled: (r, c) => {
        const v = cache.cell(r, c);
        return !!v && (!!v.input || !!v.spilled);
      },
      lastRow: ext.lastRow,
      lastCol: ext.lastCol,
      lastColInRow: (row) => {
        let last = -1;
        for (const v of cache.cells.get(row)?.values() ?? []) if ((v.input || v.spilled) && v.col > last) last = v.col;
        return last;
      },
      held: (r, c) => (!!doc && (r > doc.lastRow || c > doc.lastCol)) || cache.loaded.has(blockKey(Math.floor(r / BLOCK_ROWS), Math.floor(c / BLOCK_COLS))),
      page: Math.max(1, page),
      merges: cache.merges,
      stepRow: (r, d) => geo.row.step(r, d),
      stepCol: (c, d) => geo.col.step(c, d),
    };
  }

  /** Column width from pixels (null: the default). */
  setColWidth(col: number, px: number | null): Promise<boolean> {
    const width = px === null ? null : pxToColChars(Math.max(0, px));
    return this.applyChecked({ type: 'setColWidth', sheet: this.state.activeSheet, col, width });
  }

  /** Row height from pixels (null: the default). */
  setRowHeight(row: number, px: number | null): Promise<boolean> {
    const height = px === null ? null : pxToRowPoints(Math.max(0, px));
    return this.applyChecked({ type: 'setRowHeight', sheet: this.state.activeSheet, row, height });
  }

  /**
   * Fits columns to their widest non-wrapped text; null for a column without text. Every row
   * counts, loaded or not: the document names each column's few likeliest widest texts with
   * their styles, and those are measured in their own fonts.
   */
  async autofitCols(cols: number[]): Promise<boolean> {
    const sheet = this.state.activeSheet;
    const asked = [...new Set(cols)].sort((a, b) => a - b);
    const widest = new Map<number, number>(asked.map((c) => [c, 0]));
    const columns = await this.guard(() => this.api.widestTexts(sheet, asked));
    if (columns === undefined) return false;
    for (const { col, cells } of columns) {
      if (!widest.has(col)) continue;
      for (const v of cells) {
        const w = this.measure(v.display.replace(/\r?\n/g, ' '), fontString(this.style(v.style)));
        widest.set(col, Math.max(widest.get(col)!, w));
      }
    }
    return this.applyAll(
      asked.map((col) => {
        const w = widest.get(col)!;
        return { type: 'setColWidth', sheet, col, width: w > 0 ? pxToColChars(Math.ceil(w + 2 * 3 + 3)) : null };
      }),
    );
  }

  /** Commands that fit rows to their cells' text (wrapped lines, rotation, fonts). */
  rowFitCommands(
    sheet: SheetId,
    rows: number[],
    override?: { row: number; col: number; text: string; wrap: boolean },
    restyle?: (row: number, col: number, style: CellStyle) => CellStyle,
  ): CalcCommand[] {
    const cache = this.cache(sheet);
    const geo = this.geometry(sheet);
    const defaultPx = rowHeightPx(cache.format.defaultRowHeight);
    const cmds: CalcCommand[] = [];
    for (const row of rows) {
      const rv = cache.rows.get(row);
      const key = `${sheet}:${row}`;
      if (rv?.hidden || cache.inHiddenRun('rows', row)) continue;
      if (rv?.height != null && !this.autoRows.has(key)) continue;
      let need = 0;
      const cells = new Map(cache.cells.get(row) ?? []);
      if (override && override.row === row && !cells.has(override.col)) cells.set(override.col, { row, col: override.col, input: override.text, display: override.text });
      for (const [col, v] of cells) {
        if (cache.merges.some((m) => row >= m.r0 && row <= m.r1 && col >= m.c0 && col <= m.c1)) continue;
        const mine = override && override.row === row && override.col === col;
        const text = mine ? override.text : v.display;
        if (!text) continue;
        const own = this.style(this.effectiveStyleId(sheet, row, col));
        const style = restyle ? restyle(row, col, own) : own;
        const font = fontString(style);
        const lh = lineHeightOf(font);
        const wrap = mine ? override.wrap : !!style.alignment?.wrapText;
        const angle = ((style.alignment?.textRotation ?? 0) * Math.PI) / 180;
        if (wrap) need = Math.max(need, wrapLines(text, geo.col.size(col) - 6, (t) => this.measure(t, font)).length * lh);
        else if (angle) need = Math.max(need, Math.ceil(this.measure(text.replace(/\r?\n/g, ' '), font) * Math.abs(Math.sin(angle)) + lh * Math.abs(Math.cos(angle)) + 6));
        else need = Math.max(need, lh);
      }
      if (need <= defaultPx) {
        if (rv?.height != null) cmds.push({ type: 'setRowHeight', sheet, row, height: null });
        this.autoRows.delete(key);
      } else {
        const points = pxToRowPoints(need);
        if (rv?.height !== points) cmds.push({ type: 'setRowHeight', sheet, row, height: points });
        this.autoRows.add(key);
      }
    }
    return cmds;
  }

  /** After a committed number that does not fit its column (no set width, no wrap, no merge): a wider column. */
  widenCommand(sheet: SheetId, row: number, col: number, constant: boolean): CalcCommand | null {
    if (!constant) return null;
    const cache = this.cache(sheet);
    const v = cache.cell(row, col);
    if (!v || v.kind !== 'number' || !v.display) return null;
    if (cache.cols.get(col)?.width != null) return null;
    const style = this.style(this.effectiveStyleId(sheet, row, col));
    if (style.alignment?.wrapText) return null;
    if (cache.merges.some((m) => row >= m.r0 && row <= m.r1 && col >= m.c0 && col <= m.c1)) return null;
    const need = Math.ceil(this.measure(v.display, fontString(style)) + 6 + 3);
    if (need <= this.geometry(sheet).col.size(col)) return null;
    return { type: 'setColWidth', sheet, col, width: pxToColChars(need) };
  }

  /** Fits one row to its content (double-click on its header edge): every used column counts, loaded or not. */
  async autofitRow(row: number): Promise<boolean> {
    const sheet = this.state.activeSheet;
    const last = await this.guard(() => this.api.usedRange(sheet));
    if (last === undefined) return false;
    if (last && row <= last[0]) await this.loadRegion(sheet, row, 0, row, last[1]);
    this.autoRows.add(`${sheet}:${row}`);
    const cmds = this.rowFitCommands(sheet, [row]);
    if (cmds.length > 0) return this.applyAll(cmds);
    const cache = this.cache(sheet);
    let tallest = 0;
    for (const v of cache.cells.get(row)?.values() ?? []) if (v.display) tallest = Math.max(tallest, lineHeightOf(fontString(this.style(this.effectiveStyleId(sheet, row, v.col)))));
    const height = tallest > rowHeightPx(cache.format.defaultRowHeight) ? pxToRowPoints(tallest) : null;
    return this.applyChecked({ type: 'setRowHeight', sheet, row, height });
  }

  /** Hides or shows the selection's rows or columns (at most 1,000). */
  setHidden(axis: 'rows' | 'cols', hidden: boolean): Promise<boolean> {
    const sheet = this.state.activeSheet;
    const r = this.selectionRect();
    const [a, b] = axis === 'rows' ? [r.r0, r.r1] : [r.c0, r.c1];
    const cache = this.cache(sheet);
    const cmds = [];
    for (let i = a; i <= Math.min(b, a + 999); i++) {
      const isHidden = axis === 'rows' ? !!cache.rows.get(i)?.hidden || cache.inHiddenRun('rows', i) : !!cache.cols.get(i)?.hidden || cache.inHiddenRun('cols', i);
      if (!hidden && !isHidden) continue;
      cmds.push(axis === 'rows' ? { type: 'setRowHidden', sheet, row: i, hidden } : { type: 'setColHidden', sheet, col: i, hidden });
    }
    return this.applyAll(cmds);
  }

  /** Sets the size of the selection's rows (points) or columns (characters), at most 1,000. */
  setSize(axis: 'rows' | 'cols', value: number): Promise<boolean> {
    const sheet = this.state.activeSheet;
    const r = this.selectionRect();
    const [a, b] = axis === 'rows' ? [r.r0, r.r1] : [r.c0, r.c1];
    const cmds = [];
    for (let i = a; i <= Math.min(b, a + 999); i++)
      cmds.push(axis === 'rows' ? { type: 'setRowHeight', sheet, row: i, height: value } : { type: 'setColWidth', sheet, col: i, width: value });
    return this.applyAll(cmds);
  }

  /** A rectangle of more than 4,194,304 cells cut to the used area (never before its first row and column). */
  cutToUsed(r: Rect): Rect {
    const count = (x: Rect) => (x.r1 - x.r0 + 1) * (x.c1 - x.c0 + 1);
    if (count(r) <= MAX_SELECTION_CELLS) return r;
    const ext = this.usedExtent();
    const out = { ...r, r1: Math.max(r.r0, Math.min(r.r1, ext.lastRow)), c1: Math.max(r.c0, Math.min(r.c1, ext.lastCol)) };
    while (count(out) > MAX_SELECTION_CELLS && out.c1 > out.c0) out.c1 = Math.max(out.c0, out.c0 + Math.floor(MAX_SELECTION_CELLS / (out.r1 - out.r0 + 1)) - 1);
    return out;
  }

  /** The selection's main rectangle (normalised, cut to the used area when huge). */
  selectionRange(): Rect {
    const sel = this.state.selection;
    if (sel.range) return this.cutToUsed(sel.range);
    const { anchor: a, focus: f } = sel;
    return this.cutToUsed({ r0: Math.min(a.row, f.row), c0: Math.min(a.col, f.col), r1: Math.max(a.row, f.row), c1: Math.max(a.col, f.col) });
  }

  /** The selection as selected, without cutting. */
  selectionRect(): Rect {
    const sel = this.state.selection;
    if (sel.range) return sel.range;
    const { anchor: a, focus: f } = sel;
    return { r0: Math.min(a.row, f.row), c0: Math.min(a.col, f.col), r1: Math.max(a.row, f.row), c1: Math.max(a.col, f.col) };
  }

  /** Every selected rectangle: the main one, then the further areas, each cut the same way. */
  selectionAreas(): Rect[] {
    return [this.selectionRange(), ...(this.state.selection.areas ?? []).map((r) => this.cutToUsed(r))];
  }

  /** Inserts or deletes the selection's whole rows or columns. */
  structure(op: 'insert' | 'delete', axis: 'rows' | 'cols'): Promise<boolean> {
    const r = this.selectionRect();
    const sheet = this.state.activeSheet;
    const at = axis === 'rows' ? r.r0 : r.c0;
    const count = axis === 'rows' ? r.r1 - r.r0 + 1 : r.c1 - r.c0 + 1;
    const type = `${op}${axis === 'rows' ? 'Rows' : 'Cols'}`;
    return this.applyChecked({ type, sheet, at, count });
  }

  /** Inserts or deletes cells of the selection, shifting the rest. */
  shiftCells(op: 'insert' | 'delete', shift: 'right' | 'down' | 'left' | 'up' | 'row' | 'col'): Promise<boolean> {
    if (shift === 'row') return this.structure(op, 'rows');
    if (shift === 'col') return this.structure(op, 'cols');
    const r = this.selectionRect();
    return this.applyChecked({ type: op === 'insert' ? 'insertCells' : 'deleteCells', sheet: this.state.activeSheet, ...r, shift });
  }

  /** Clears the inputs of every selected area. */
  clearSelection(): Promise<boolean> {
    const sheet = this.state.activeSheet;
    // whole pivot tables go only through their delete question; part of one cannot be cleared
    const areas = this.selectionAreas();
    const scopes = areas.map((r) => this.controllers.pivots.deleteScope(r, sheet));
    if (scopes.some((s) => s.partial)) {
      this.controllers.pivots.refuseEdit();
      return Promise.resolve(false);
    }
    const whole = scopes.flatMap((s) => s.whole);
    if (whole.length > 0) {
      this.openDialog({ kind: 'pivotDelete', ids: whole, rect: this.selectionRect() });
      return Promise.resolve(false);
    }
    return this.applyAll(this.selectionAreas().map((r) => ({ type: 'clearRange', sheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 })));
  }

  /** The active sheet's view with the defaults filled in. */
  sheetView(sheet: SheetId = this.state.activeSheet): Required<Pick<NonNullable<SheetInfo['view']>, 'frozenRows' | 'frozenCols' | 'zoom' | 'showGridlines' | 'showHeadings' | 'topRow' | 'leftCol'>> & NonNullable<SheetInfo['view']> {
    const info = this.sheetInfo(sheet);
    const v = info?.view ?? {};
    const chart = info?.chartSheet === true;
    return {
      ...v,
      frozenRows: chart ? 0 : (v.frozenRows ?? 0),
      frozenCols: chart ? 0 : (v.frozenCols ?? 0),
      zoom: v.zoom ?? 100,
      showGridlines: chart ? false : (v.showGridlines ?? true),
      showHeadings: chart ? false : (v.showHeadings ?? true),
      topRow: v.topRow ?? 0,
      leftCol: v.leftCol ?? 0,
    };
  }

  /** Freezes at the active cell, the top row or the first column, or unfreezes. */
  freezePanes(kind: 'selection' | 'topRow' | 'firstCol' | 'none'): Promise<boolean> {
    const view = this.sheetView();
    const vp = this.viewport?.() ?? null;
    const o = view.frozenRows > 0 ? view.topRow : (vp?.paneRow ?? view.topRow);
    const u = view.frozenCols > 0 ? view.leftCol : (vp?.paneCol ?? view.leftCol);
    const a = this.activeAnchor();
    const [rows, cols] =
      kind === 'selection' ? [Math.max(0, a.row - o), Math.max(0, a.col - u)] : kind === 'topRow' ? [1, 0] : kind === 'firstCol' ? [0, 1] : [0, 0];
    if (rows === view.frozenRows && cols === view.frozenCols && o === view.topRow && u === view.leftCol) return Promise.resolve(false);
    return this.applyChecked({ type: 'setFreeze', sheet: this.state.activeSheet, rows, cols, topRow: o, leftCol: u });
  }

  /** Removes a split, or splits the window at the active cell (unfreezing first, in one step). */
  toggleSplit(): Promise<boolean> {
    const view = this.sheetView();
    const sheet = this.state.activeSheet;
    if ((view.splitX ?? 0) > 0 || (view.splitY ?? 0) > 0) return this.applyChecked({ type: 'setSheetView', sheet, patch: { splitX: 0, splitY: 0 } });
    const here = this.splitHere?.();
    if (!here) return Promise.resolve(false);
    const set: CalcCommand = { type: 'setSheetView', sheet, patch: here };
    if (view.frozenRows > 0 || view.frozenCols > 0)
      return this.applyAll([{ type: 'setFreeze', sheet, rows: 0, cols: 0, topRow: view.topRow, leftCol: view.leftCol }, set]);
    return this.applyChecked(set);
  }

  /** Sends only the members that change; zoom is a whole percent in 10..400. */
  setSheetView(patch: NonNullable<SheetInfo['view']>): Promise<boolean> {
    const cur = this.sheetView();
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(patch)) {
      const value = k === 'zoom' ? Math.max(10, Math.min(400, Math.round(v as number))) : v;
      if ((cur as unknown as Record<string, unknown>)[k] !== value) out[k] = value;
    }
    if (Object.keys(out).length === 0) return Promise.resolve(false);
    return this.applyChecked({ type: 'setSheetView', sheet: this.state.activeSheet, patch: out });
  }

  // ---- patches ----

  applyEnvelope(env: Envelope): boolean {
    if (env.revision < this.state.revision) return false;
    if (this.state.circles) setTimeout(() => void this.controllers.refreshCircles().catch(() => {}), 0);
    this.controllers.flash.dismiss();
    this.state = { ...this.state, revision: env.revision, canUndo: env.canUndo, canRedo: env.canRedo, dirty: env.dirty };
    this.applyPatch(env.patch);
    return true;
  }

  private dropInflight(sheet: SheetId): void {
    const prefix = `${sheet}:`;
    for (const k of [...this.inflight.keys()]) if (k.startsWith(prefix)) this.inflight.delete(k);
  }

  applyPatch(patch: CalcPatch): void {
    const s = this.state;
    const c = this.controllers;
    let info = s.info;
    if (info) {
      info = { ...info };
      if (patch.sheets) info.sheets = patch.sheets;
      if (patch.styles) info.styles = patch.styles;
      if (patch.names) info.names = patch.names;
      if (patch.persons) info.persons = patch.persons;
      if (patch.tableStyles !== undefined) info.tableStyles = patch.tableStyles;
      if (patch.calc !== undefined) info.calc = patch.calc;
      if ('workbookProtection' in patch) {
        const wp = patch.workbookProtection;
        info.workbookProtection = wp && (wp.lockStructure || wp.lockWindows) ? wp : null;
      }
    }
    const styleCount = info?.styles.length ?? 1;
    const structural = new Set<SheetId>();
    for (const e of patch.structural ?? []) {
      this.caches.set(e.sheet, new SheetCache());
      this.dropInflight(e.sheet);
      structural.add(e.sheet);
    }
    let newStyle = false;
    for (const e of patch.cells ?? []) {
      const cache = this.cache(e.sheet);
      for (const v of e.cells) {
        cache.putCell(v);
        if ((v.style ?? 0) >= styleCount) newStyle = true;
      }
    }
    for (const e of patch.cols ?? []) for (const v of e.cols) this.cache(e.sheet).putCol(v);
    for (const e of patch.rows ?? []) for (const v of e.rows) this.cache(e.sheet).putRow(v);
    for (const e of patch.merges ?? []) {
      this.cache(e.sheet).merges = e.merges.map((m) => ({ ...m }));
      if (e.sheet === this.state.activeSheet) this.mergeSelection();
    }
    if (patch.annotations && patch.annotations.length > 0) c.comments.fromPatch(patch.annotations);

    let active = s.activeSheet;
    let edit = s.edit;
    let clipMark = s.clipMark;
    const oldSheets = s.info?.sheets ?? [];
    if (patch.sheets && info) {
      const ids = new Set(patch.sheets.map((x) => x.id));
      for (const old of oldSheets) {
        if (ids.has(old.id)) continue;
        this.caches.delete(old.id);
        this.geo.delete(old.id);
        this.docExtents.delete(old.id);
        this.lastViewport.delete(old.id);
        for (const ctl of [c.charts, c.sparklines, c.comments, c.pivots, c.pictures, c.slicers]) ctl.dropSheet(old.id);
        this.dropInflight(old.id);
        if (edit && (edit as { sheet?: SheetId }).sheet === old.id) edit = null;
        if (clipMark && clipMark.sheet === old.id) {
          clipMark = null;
          this.clipboard = null;
        }
      }
      if (!ids.has(active)) {
        const pos = oldSheets.findIndex((x) => x.id === active);
        const list = patch.sheets;
        active = list.length === 0 ? 0 : list[Math.min(Math.max(pos, 0), list.length - 1)].id;
      }
    }
    if (patch.activateSheet !== undefined && info) {
      const target = info.sheets.find((x) => x.id === patch.activateSheet);
      const current = info.sheets.find((x) => x.id === active);
      const wasHidden = oldSheets.find((x) => x.id === patch.activateSheet)?.hidden === true;
      if (target && !target.hidden && (!current || current.hidden || wasHidden)) active = target.id;
    }
    if (info && !info.sheets.some((x) => x.id === active)) {
      active = info.sheets.find((x) => !x.hidden)?.id ?? info.sheets[0]?.id ?? 0;
    }
    const changed = active !== s.activeSheet;
    this.bump({
      info,
      cycle: patch.cycle ?? null,
      activeSheet: active,
      edit,
      clipMark,
      ...(changed ? { selection: A1 } : {}),
    });
    if (changed) void this.loadFirst();
    for (const sheet of structural) {
      const r = this.lastViewport.get(sheet);
      if (r && !(changed && sheet === active)) void this.ensureRegion(sheet, r.r0, r.c0, r.r1, r.c1);
    }
    if (patch.cfSheets?.length) this.invalidateCf(patch.cfSheets);
    if (patch.chartSheets?.length) c.charts.invalidate(patch.chartSheets);
    if (patch.sparklineSheets?.length) c.sparklines.invalidate(patch.sparklineSheets);
    if (patch.pivotSheets?.length) {
      this.invalidateCf(patch.pivotSheets);
      c.pivots.invalidate(patch.pivotSheets);
    }
    if (patch.stalePivots) c.pivots.setStale(patch.stalePivots);
    if (patch.pictureSheets?.length) c.pictures.invalidate(patch.pictureSheets);
    if (patch.duplicates) this.set({ dialog: { kind: 'duplicatesResult', ...patch.duplicates } });
    if (newStyle && !patch.styles) void this.refetchStyles();
    c.trace.onPatch(patch);
    c.audit.onPatch(patch);
    c.comments.onPatch(patch);
    c.slicers.onPatch(patch);
  }

  setInfo(info: WorkbookInfo, rest: Partial<StoreState> = {}): void {
    this.clipboard = null;
    this.autoRows.clear();
    this.caches.clear();
    this.geo.clear();
    this.docExtents.clear();
    this.inflight.clear();
    const c = this.controllers;
    for (const ctl of [c.charts, c.sparklines, c.comments, c.pictures, c.slicers]) ctl.reset();
    c.pivots.reset(info.stalePivots ?? []);
    const visible = (id: SheetId | undefined) => info.sheets.some((x) => x.id === id && !x.hidden);
    const active = visible(info.activeSheet)
      ? info.activeSheet!
      : visible(this.state.activeSheet)
        ? this.state.activeSheet
        : (info.sheets.find((x) => !x.hidden)?.id ?? info.sheets[0]?.id ?? 0);
    this.bump({ clipMark: null, ...rest, info, activeSheet: active, revision: (rest.revision ?? info.revision) ?? 0, edit: null });
  }

  refetchStyles(): Promise<void> {
    if (this.stylesFetch) return this.stylesFetch;
    this.stylesFetch = this.api
      .info()
      .then(
        (fresh) => {
          const cur = this.state.info;
          if (cur && fresh.styles.length > cur.styles.length) this.bump({ info: { ...cur, styles: fresh.styles } });
        },
        () => {},
      )
      .finally(() => {
        this.stylesFetch = null;
      });
    return this.stylesFetch;
  }

  // ---- block loading ----

  /** Loads the blocks of a rectangle; with `shownOnly` (what the grid paints)
   * a block wholly inside a known hidden run is skipped, so a view across a
   * million hidden rows asks for the blocks of its shown rows only. */
  ensureRegion(sheet: SheetId, r0: number, c0: number, r1: number, c1: number, shownOnly = false): Promise<void> {
    const R0 = Math.max(0, Math.min(r0, LAST_ROW));
    const R1 = Math.max(R0, Math.min(r1, LAST_ROW));
    const C0 = Math.max(0, Math.min(c0, LAST_COL));
    const C1 = Math.max(C0, Math.min(c1, LAST_COL));
    this.lastViewport.set(sheet, { r0: R0, c0: C0, r1: R1, c1: C1 });
    return this.loadRegion(sheet, R0, C0, R1, C1, shownOnly);
  }

  /** Loads the blocks of a region (clamped to the grid) without taking it for what is shown. */
  private loadRegion(sheet: SheetId, r0: number, c0: number, r1: number, c1: number, shownOnly = false): Promise<void> {
    const R0 = Math.max(0, Math.min(r0, LAST_ROW));
    const R1 = Math.max(R0, Math.min(r1, LAST_ROW));
    const C0 = Math.max(0, Math.min(c0, LAST_COL));
    const C1 = Math.max(C0, Math.min(c1, LAST_COL));
    const cache = this.cache(sheet);
    const loads: Promise<void>[] = [];
    const hiddenTo = (axis: 'rows' | 'cols', first: number): number => {
      if (!shownOnly) return -1;
      const run = cache.hiddenRunAt(axis, first);
      return run ? run[1] : -1;
    };
    for (let br = Math.floor(R0 / BLOCK_ROWS); br <= Math.floor(R1 / BLOCK_ROWS); br++) {
      const rowEnd = hiddenTo('rows', br * BLOCK_ROWS);
      if (rowEnd >= br * BLOCK_ROWS + BLOCK_ROWS - 1) {
        br = Math.floor((rowEnd + 1) / BLOCK_ROWS) - 1;
        continue;
      }
      for (let bc = Math.floor(C0 / BLOCK_COLS); bc <= Math.floor(C1 / BLOCK_COLS); bc++) {
        const colEnd = hiddenTo('cols', bc * BLOCK_COLS);
        if (colEnd >= bc * BLOCK_COLS + BLOCK_COLS - 1) {
          bc = Math.floor((colEnd + 1) / BLOCK_COLS) - 1;
          continue;
        }
        if (cache.loaded.has(blockKey(br, bc))) continue;
        const key = `${sheet}:${br}:${bc}`;
        let entry = this.inflight.get(key);
        if (!entry) {
          const token = {};
          entry = { token, promise: Promise.resolve() };
          this.inflight.set(key, entry);
          entry.promise = this.loadBlock(sheet, br, bc, key, token);
        }
        loads.push(entry.promise);
      }
    }
    // the sheet's validations, once, after its blocks are asked for
    if (!cache.validationsKnown && !cache.validationsLoad) void this.loadValidations(sheet);
    return Promise.all(loads).then(() => undefined);
  }

  private async loadBlock(sheet: SheetId, br: number, bc: number, key: string, token: object): Promise<void> {
    const r = blockRect(br, bc);
    const alive = () => this.inflight.get(key)?.token === token;
    for (let attempt = 0; attempt < 3; attempt++) {
      const rev = this.state.revision;
      let snap: RegionSnapshot;
      try {
        snap = await this.api.snapshot(sheet, r.r0, r.c0, r.r1, r.c1);
      } catch (e) {
        if (!alive()) return;
        this.inflight.delete(key);
        this.cache(sheet).loaded.add(blockKey(br, bc));
        if (!(e instanceof CalcApiError && e.code === 'unknown_sheet')) this.pushError(e);
        return;
      }
      if (!alive()) return;
      if (this.state.revision === rev) {
        this.inflight.delete(key);
        this.cache(sheet).loaded.add(blockKey(br, bc));
        this.applySnapshot(snap);
        return;
      }
    }
    if (alive()) this.inflight.delete(key);
  }

  applySnapshot(region: RegionSnapshot): void {
    const cache = this.cache(region.sheet);
    if (region.format) cache.format = region.format;
    cache.clearRect(region);
    const styleCount = this.styles().length;
    let newStyle = false;
    for (const v of region.cells ?? []) {
      cache.putCell(v);
      if ((v.style ?? 0) >= styleCount) newStyle = true;
    }
    for (const v of region.cols ?? []) cache.putCol(v);
    for (const v of region.rows ?? []) cache.putRow(v);
    // The reply names every hidden run meeting its lines (none when it has
    // no member), each whole.
    cache.putHiddenRuns('rows', region.r0, region.r1, region.hiddenRows ?? []);
    cache.putHiddenRuns('cols', region.c0, region.c1, region.hiddenCols ?? []);
    const merges = region.merges ?? [];
    if (merges.length > 0 || cache.merges.length > 0) {
      const kept = cache.merges.filter((m) => !rectsOverlap(m, region));
      const seen = new Set(kept.map((m) => `${m.r0},${m.c0},${m.r1},${m.c1}`));
      for (const m of merges) {
        const k = `${m.r0},${m.c0},${m.r1},${m.c1}`;
        if (!seen.has(k)) {
          seen.add(k);
          kept.push({ r0: m.r0, c0: m.c0, r1: m.r1, c1: m.c1 });
        }
      }
      kept.sort((a, b) => a.r0 - b.r0 || a.c0 - b.c0);
      cache.merges = kept;
      if (region.sheet === this.state.activeSheet) this.mergeSelection();
    }
    cache.clearCf(region);
    for (const e of region.cf ?? []) cache.cf.set(cellKey(e.row, e.col), e.cf);
    // Snapshots that name the validations over their region replace those;
    // otherwise the list comes whole from the sheet's rules (loadValidations).
    if (region.validations) {
      cache.validations = cache.validations.filter((v) => !v.ranges.some((r) => rectsOverlap(r, region)));
      cache.validations.push(...region.validations);
    }
    const c = this.controllers;
    c.charts.fromSnapshot(region.sheet, region.charts ?? []);
    c.sparklines.fromSnapshot(region.sheet, region.sparklines ?? []);
    c.pivots.fromSnapshot(region.sheet, region.pivots ?? []);
    if (newStyle) void this.refetchStyles();
    this.bumpForBlock();
    c.audit.ensure(region.sheet);
  }

  // ---- deferred refreshes ----

  invalidateCf(sheets: SheetId[]): void {
    for (const sheet of sheets) {
      // The validations may have changed with the rules: the active sheet's
      // are read again with its results (keeping the list until the answer
      // comes), another sheet's when it is next shown.
      const cache = this.caches.get(sheet);
      if (cache && sheet !== this.state.activeSheet) {
        cache.validationsLoad = null;
        cache.validationsKnown = false;
      }
      if (sheet === this.state.activeSheet) this.cfPending.add(sheet);
      else this.caches.get(sheet)?.loaded.clear();
    }
    if (this.cfPending.size > 0) {
      if (this.cfTimer !== null) clearTimeout(this.cfTimer);
      this.cfTimer = setTimeout(() => void this.refreshCf(), this.cfRefreshDelay);
      this.updateBusy();
    }
  }

  async refreshCf(): Promise<void> {
    if (this.cfTimer !== null) clearTimeout(this.cfTimer);
    this.cfTimer = null;
    const loads: Promise<void>[] = [];
    for (const sheet of this.cfPending) {
      const cache = this.caches.get(sheet);
      if (!cache) continue;
      cache.loaded.clear();
      // a read started before the change answers for the old rules
      cache.validationsLoad = null;
      const r = this.lastViewport.get(sheet) ?? { r0: 0, c0: 0, r1: BLOCK_ROWS - 1, c1: BLOCK_COLS - 1 };
      loads.push(this.ensureRegion(sheet, r.r0, r.c0, r.r1, r.c1));
      loads.push(this.loadValidations(sheet));
    }
    this.cfPending.clear();
    this.updateBusy();
    await Promise.all(loads);
  }

  /**
   * Reads the sheet's validations (the "sheetRules" answer) into its cache.
   * One read at a time per sheet; an answer for a cache replaced meanwhile (a
   * structural edit, another document) or for a read started over is dropped.
   */
  loadValidations(sheet: SheetId): Promise<void> {
    const cache = this.cache(sheet);
    if (cache.validationsLoad) return cache.validationsLoad;
    const load = this.api.sheetRules(sheet).then(
      ({ validations }) => {
        if (this.caches.get(sheet) !== cache || cache.validationsLoad !== settled) return;
        cache.validations = validations as SheetCache['validations'];
        cache.validationsKnown = true;
        this.bump();
      },
      () => {
        // Not asked again until the rules change: a failing read would
        // otherwise repeat with every frame.
        if (this.caches.get(sheet) === cache && cache.validationsLoad === settled) cache.validationsKnown = true;
      },
    );
    const settled = load.finally(() => {
      if (cache.validationsLoad === settled) cache.validationsLoad = null;
    });
    cache.validationsLoad = settled;
    return settled;
  }

  ruleChange(command: CalcCommand): Promise<void> {
    const run = (async () => {
      if (await this.applyChecked(command)) {
        const sheet = command.sheet;
        // the sheet's results and validations read again before the change settles
        if (typeof sheet === 'number') this.cfPending.add(sheet);
        await this.refreshCf();
      }
    })();
    const settling = run.finally(() => {
      if (this.rulesSettling === settling) this.rulesSettling = null;
      this.updateBusy();
    });
    this.rulesSettling = settling;
    this.updateBusy();
    return settling;
  }
}
