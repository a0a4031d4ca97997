// The store's controllers of defined names, trace arrows, the calculation
// tools and auditing (error checks, Evaluate Formula, the watch window), and
// the find, replace and Go To Special operations. They keep what the page
// shows between requests; the back end answers every question.

import type { CalcPatch, Rect, SheetId } from '../protocol/types';
import type { CalcStore } from '../store/store';
import { FeatureController } from '../store/feature';
import { fromR1C1, toR1C1 } from '../formula/r1c1';
import { absRectText, sheetPrefix } from '../formula/sheetRefs';
import {
  addArrows,
  addWatches,
  arrowsOf,
  calcStateOf,
  ignoreKey,
  moveOrigin,
  nameTaken,
  nextFound,
  orderFound,
  parseErrorSettings,
  pastableNames,
  replacementOf,
  boxNames,
  type CalcMode,
  type CalcOptions,
  type CalcState,
  type ErrorIssue,
  type ErrorSettings,
  type EvalFrame,
  type Evaluation,
  type FoundCell,
  type NameInfo,
  type NameRow,
  type SheetRect,
  type StructuralChange,
  type TraceArrow,
  type TraceKind,
  type TraceOrigin,
  type WatchCell,
} from './logic';

/** How many cells of the selection's first row and first column the Create from Selection guess reads. */
export const EDGE_GUESS_CELLS = 1000;

export const ERROR_SETTINGS_KEY = 'molvane.calc.errorChecking';

/** The definition a name command carries. */
export interface NameDef {
  name: string;
  refersTo: string;
  sheet?: SheetId;
  comment?: string;
  hidden?: boolean;
  builtin?: string;
}


const core = (store: unknown) => store as CalcStore;

export class NamesController extends FeatureController {
  constructor(private readonly storeRef: unknown) {
    super();
  }
  private get store(): CalcStore {
    return core(this.storeRef);
  }

  list(): NameInfo[] {
    return (this.store.getState().info?.names ?? []) as NameInfo[];
  }

  boxNames(): NameInfo[] {
    return boxNames(this.list(), this.store.getState().activeSheet);
  }

  exists(name: string, sheet: SheetId | null, except?: { name: string; sheet: SheetId | null }): boolean {
    return nameTaken(this.list(), name, sheet, except);
  }

  /** "=" and the selection's absolute reference with its sheet name. */
  selectionRefersTo(): string {
    return `=${sheetPrefix(this.store.sheetInfo()?.name ?? '')}${absRectText(this.store.selectionRect())}`;
  }

  async loadRows(): Promise<NameRow[]> {
    try {
      return (await this.store.api.names(this.store.getState().activeSheet)) as NameRow[];
    } catch (e) {
      this.store.pushError(e);
      return [];
    }
  }

  define(def: NameDef): Promise<boolean> {
    return this.store.applyChecked({ type: 'defineName', def });
  }

  update(name: string, sheet: SheetId | null, def: NameDef): Promise<boolean> {
    return this.store.applyChecked({ type: 'updateName', name, ...(sheet != null ? { sheet } : {}), def });
  }

  remove(name: string, sheet: SheetId | null): Promise<boolean> {
    return this.store.applyChecked({ type: 'deleteName', name, ...(sheet != null ? { sheet } : {}) });
  }

  /** Create from Selection: the dialog, once the cells its edge guess reads are loaded. */
  async openCreateFromSelection(): Promise<void> {
    const st = this.store;
    const sheet = st.getState().activeSheet;
    const r = st.selectionRect();
    await Promise.all([
      st.ensureRegion(sheet, r.r0, r.c0, r.r0, Math.min(r.c1, r.c0 + EDGE_GUESS_CELLS)),
      st.ensureRegion(sheet, r.r0, r.c0, Math.min(r.r1, r.r0 + EDGE_GUESS_CELLS), r.c0),
    ]);
    st.openDialog({ kind: 'createNames' });
  }

  createFromSelection(edges: { top: boolean; left: boolean; bottom: boolean; right: boolean }): Promise<boolean> {
    const r = this.store.selectionRect();
    return this.store.applyChecked({ type: 'createNamesFromSelection', sheet: this.store.getState().activeSheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1, edges });
  }

  pastable(): string[] {
    return pastableNames(this.list(), this.store.getState().activeSheet);
  }
}

export class TraceController extends FeatureController {
  arrows: TraceArrow[] = [];
  origins: TraceOrigin[] = [];
  private running: Promise<void> | null = null;

  constructor(private readonly storeRef: unknown) {
    super();
  }
  private get store(): CalcStore {
    return core(this.storeRef);
  }

  override reset(): void {
    this.arrows = [];
    this.origins = [];
  }

  private async ask(origin: TraceOrigin): Promise<SheetRect[]> {
    const api = this.store.api;
    const refs = origin.kind === 'precedents' ? await api.precedents(origin.sheet, origin.row, origin.col) : await api.dependents(origin.sheet, origin.row, origin.col);
    return refs as SheetRect[];
  }

  /** Traces the active cell; false (with a message) when it has nothing to trace. */
  async trace(kind: TraceKind): Promise<boolean> {
    const s = this.store.getState();
    const a = this.store.activeAnchor();
    const origin: TraceOrigin = { kind, sheet: s.activeSheet, row: a.row, col: a.col };
    let refs: SheetRect[];
    try {
      refs = await this.ask(origin);
    } catch (e) {
      this.store.pushError(e);
      return false;
    }
    const arrows = arrowsOf(origin, refs);
    if (arrows.length === 0) {
      this.store.pushInfo(this.store.t(kind === 'precedents' ? 'calc.trace.noPrecedents' : 'calc.trace.noDependents'));
      return false;
    }
    if (!this.origins.some((o) => o.kind === kind && o.sheet === origin.sheet && o.row === origin.row && o.col === origin.col)) this.origins.push(origin);
    this.arrows = addArrows(this.arrows, arrows);
    this.store.bump();
    return true;
  }

  clear(kind?: TraceKind): void {
    this.arrows = kind ? this.arrows.filter((a) => a.kind !== kind) : [];
    this.origins = kind ? this.origins.filter((o) => o.kind !== kind) : [];
    this.store.bump();
  }

  on(sheet: SheetId): TraceArrow[] {
    return this.arrows.filter((a) => a.sheet === sheet);
  }

  override dropSheet(sheet: SheetId): void {
    this.origins = this.origins.filter((o) => o.sheet !== sheet);
    this.arrows = this.arrows.filter((a) => a.sheet !== sheet);
  }

  override onPatch(patch: CalcPatch): void {
    if (this.origins.length === 0) return;
    const structural = (patch.structural ?? []) as unknown as StructuralChange[];
    if (!patch.cells?.length && !structural.length && !patch.sheets) return;
    let origins = this.origins;
    for (const change of structural) origins = origins.map((o) => moveOrigin(o, change)).filter((o): o is TraceOrigin => o !== null);
    const sheets = this.store.getState().info?.sheets;
    if (sheets) origins = origins.filter((o) => sheets.some((x) => x.id === o.sheet));
    this.origins = origins;
    void this.refresh();
  }

  /** Asks every origin again, one after another; a refresh asked for while
   * one runs waits for it. */
  async refresh(): Promise<void> {
    while (this.running) await this.running;
    this.running = (async () => {
      let arrows: TraceArrow[] = [];
      for (const o of this.origins) {
        try {
          arrows = addArrows(arrows, arrowsOf(o, await this.ask(o)));
        } catch {
          // An origin that cannot be asked keeps no arrows.
        }
      }
      this.arrows = arrows;
      this.store.bump();
    })();
    try {
      await this.running;
    } finally {
      this.running = null;
    }
  }
}

export class CalcTools extends FeatureController {
  constructor(private readonly storeRef: unknown) {
    super();
  }
  private get store(): CalcStore {
    return core(this.storeRef);
  }

  state(): CalcState {
    return calcStateOf(this.store.getState().info?.calc);
  }
  options(): CalcOptions {
    return this.state().options;
  }
  needsCalc(): boolean {
    return this.state().needsCalc;
  }
  r1c1(): boolean {
    return this.options().r1c1;
  }

  setOptions(options: CalcOptions): Promise<boolean> {
    return this.store.applyChecked({ type: 'setCalcOptions', options });
  }
  setMode(mode: CalcMode): Promise<boolean> {
    return this.setOptions({ ...this.options(), mode });
  }
  calculateNow(): Promise<boolean> {
    return this.store.applyChecked({ type: 'calculateNow' });
  }
  calculateSheet(): Promise<boolean> {
    return this.store.applyChecked({ type: 'calculateSheet', sheet: this.store.getState().activeSheet });
  }

  /** The input as the editor shows it: R1C1 relative to the cell when that style is on. */
  displayInput(input: string, row: number, col: number): string {
    return this.r1c1() && input.startsWith('=') ? toR1C1(input, row, col) : input;
  }
  /** The input as it is stored: back to A1 when the R1C1 style is on. */
  storedInput(input: string, row: number, col: number): string {
    return this.r1c1() && input.startsWith('=') ? (fromR1C1(input, row, col) ?? input) : input;
  }

  applyNames(names: string[], ignoreRelative: boolean): Promise<boolean> {
    const r = this.store.selectionRect();
    return this.store.applyChecked({ type: 'applyNames', sheet: this.store.getState().activeSheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1, names, ignoreRelative });
  }
  pasteList(): Promise<boolean> {
    const a = this.store.activeAnchor();
    return this.store.applyChecked({ type: 'pasteNameList', sheet: this.store.getState().activeSheet, row: a.row, col: a.col });
  }
}

function readSettings(): ErrorSettings {
  try {
    return parseErrorSettings(globalThis.localStorage?.getItem(ERROR_SETTINGS_KEY) ?? null);
  } catch {
    return parseErrorSettings(null);
  }
}

export class AuditController extends FeatureController {
  settings: ErrorSettings = readSettings();
  private readonly issues = new Map<SheetId, ErrorIssue[]>();
  private readonly asked = new Set<SheetId>();
  private ignored = new Set<string>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  watches: WatchCell[] = [];
  watchRows: unknown[] = [];
  watchOpen = false;
  refreshDelay = 120;

  constructor(private readonly storeRef: unknown) {
    super();
  }
  private get store(): CalcStore {
    return core(this.storeRef);
  }

  /** A replaced document: its issues, and the issues ignored in the one
   * before, which would hide real issues at the same places. */
  override reset(): void {
    this.issues.clear();
    this.asked.clear();
    this.ignored = new Set();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  setSettings(settings: ErrorSettings): void {
    this.settings = settings;
    try {
      globalThis.localStorage?.setItem(ERROR_SETTINGS_KEY, JSON.stringify(settings));
    } catch {
      // Storage may be unavailable; the settings hold for this page.
    }
    void this.refresh(this.store.getState().activeSheet);
  }

  issuesOn(sheet: SheetId): ErrorIssue[] {
    return (this.issues.get(sheet) ?? []).filter((i) => !this.ignored.has(ignoreKey(sheet, i)));
  }

  /** A block of the sheet's cells arrived: the first one asks for the
   * sheet's issues, so that the marks come with the cells. */
  override ensure(sheet: SheetId): void {
    if (!this.settings.background || this.asked.has(sheet)) return;
    this.asked.add(sheet);
    void this.refresh(sheet);
  }

  /** The marked cells of a sheet: none while background checking is off. A
   * sheet whose cells came while checking was off is asked when painted. */
  marks(sheet: SheetId): ErrorIssue[] {
    if (!this.settings.background) return [];
    this.ensure(sheet);
    return this.issuesOn(sheet);
  }

  issueAt(sheet: SheetId, row: number, col: number): ErrorIssue | null {
    return this.issuesOn(sheet).find((i) => i.row === row && i.col === col) ?? null;
  }

  ignore(sheet: SheetId, issue: ErrorIssue): void {
    this.ignored.add(ignoreKey(sheet, issue));
    this.store.bump();
  }

  /** Asks the sheet's issues; a failure keeps the ones shown. */
  async refresh(sheet: SheetId): Promise<ErrorIssue[]> {
    try {
      const issues = (await this.store.api.errorChecks(sheet, this.settings.rules)) as ErrorIssue[];
      this.issues.set(sheet, issues);
      this.store.bump();
    } catch {
      // The old issues stay.
    }
    return this.issuesOn(sheet);
  }

  cancelSchedule(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  schedule(): void {
    this.cancelSchedule();
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.refresh(this.store.getState().activeSheet);
      if (this.watches.length) void this.refreshWatches();
    }, this.refreshDelay);
  }

  override onPatch(patch: CalcPatch): void {
    if (patch.cells?.length || patch.structural?.length || patch.sheets || patch.cfSheets?.length) this.schedule();
    if (patch.sheets) for (const id of [...this.issues.keys()]) if (!patch.sheets.some((s) => s.id === id)) this.issues.delete(id);
  }

  convertToNumber(): Promise<boolean> {
    return this.store.applyChecked({ type: 'convertToNumber', sheet: this.store.getState().activeSheet, cells: [this.store.selectionRect()] });
  }

  // ---- Evaluate Formula ----

  async evaluation(sheet: SheetId, row: number, col: number): Promise<EvalFrame | null> {
    try {
      const evaluation = (await this.store.api.evaluateFormula(sheet, row, col)) as Evaluation;
      return { sheet, row, col, evaluation, index: 0 };
    } catch (e) {
      this.store.pushError(e);
      return null;
    }
  }

  async evaluate(): Promise<void> {
    const a = this.store.activeAnchor();
    const frame = await this.evaluation(this.store.getState().activeSheet, a.row, a.col);
    if (frame) this.store.openDialog({ kind: 'evaluateFormula', frames: [frame] });
  }

  // ---- the watch window ----

  toggleWatchWindow(): void {
    this.watchOpen = !this.watchOpen;
    if (this.watchOpen) void this.refreshWatches();
    this.store.bump();
  }

  async addWatches(): Promise<void> {
    this.watches = addWatches(this.watches, this.store.getState().activeSheet, this.store.selectionRect());
    await this.refreshWatches();
  }

  removeWatch(index: number): void {
    this.watches = this.watches.filter((_, i) => i !== index);
    this.watchRows = this.watchRows.filter((_, i) => i !== index);
    this.store.bump();
  }

  async refreshWatches(): Promise<void> {
    if (this.watches.length === 0) {
      this.watchRows = [];
      this.store.bump();
      return;
    }
    try {
      this.watchRows = await this.store.api.watchCells(this.watches);
      this.store.bump();
    } catch {
      // The old rows stay.
    }
  }
}

// ---- find, replace, Go To Special ----

export interface FindOptions {
  query: string;
  matchCase: boolean;
  wholeCell: boolean;
  allSheets: boolean;
}

export class FindOps {
  /** The last answer, ordered once: presses of Find next on the same query
   * and revision step through it without asking again. */
  private last: { key: string; revision: number; cells: FoundCell[] } | null = null;

  constructor(private readonly store: CalcStore) {}

  private order(): SheetId[] {
    return (this.store.getState().info?.sheets ?? []).map((s) => s.id);
  }

  /** The found cells in their order; a failure is a toast and nothing. */
  async findCells(o: FindOptions, reuse = false): Promise<FoundCell[]> {
    const s = this.store.getState();
    const sheet = o.allSheets ? null : s.activeSheet;
    const key = JSON.stringify([sheet, o.query, o.matchCase, o.wholeCell, this.order()]);
    if (reuse && this.last && this.last.key === key && this.last.revision === s.revision) return this.last.cells;
    try {
      const cells = orderFound((await this.store.api.findCells(sheet, o.query, o.matchCase, o.wholeCell)) as FoundCell[], this.order());
      this.last = { key, revision: s.revision, cells };
      return cells;
    } catch (e) {
      this.store.pushError(e);
      return [];
    }
  }

  private position() {
    const a = this.store.getState().selection.anchor;
    return { sheet: this.store.getState().activeSheet, row: a.row, col: a.col };
  }

  async goTo(cell: { sheet: SheetId; row: number; col: number }): Promise<void> {
    if (cell.sheet !== this.store.getState().activeSheet) {
      if (this.store.getState().edit && !this.store.commitEditNow()) return;
      await this.store.sheets.setActiveSheet(cell.sheet);
    }
    this.store.select({ anchor: { row: cell.row, col: cell.col }, focus: { row: cell.row, col: cell.col } });
    this.store.revealCell(cell.row, cell.col);
  }

  async findNext(o: FindOptions, backwards = false): Promise<FoundCell | null> {
    const found = await this.findCells(o, true);
    const next = nextFound(found, this.order(), this.position(), backwards);
    if (next) await this.goTo(next);
    return next;
  }

  async replaceNext(o: FindOptions, replacement: string): Promise<FoundCell | null> {
    const found = await this.findCells(o);
    const here = this.position();
    const at = found.find((c) => c.sheet === here.sheet && c.row === here.row && c.col === here.col);
    if (at) {
      const input = replacementOf(at.input, o.query, replacement, o.matchCase, o.wholeCell);
      if (input !== null && input !== at.input) {
        const ok = await this.store.applyChecked({ type: 'setInput', sheet: at.sheet, row: at.row, col: at.col, input });
        if (!ok) return null;
      }
    }
    return this.findNext(o);
  }

  /** Every replacement in one compound, so one undo takes them back; the number of cells changed. */
  async replaceAll(o: FindOptions, replacement: string): Promise<number> {
    const found = await this.findCells(o);
    const commands = [];
    for (const c of found) {
      const input = replacementOf(c.input, o.query, replacement, o.matchCase, o.wholeCell);
      if (input === null || input === c.input) continue;
      commands.push({ type: 'setInput', sheet: c.sheet, row: c.row, col: c.col, input });
    }
    if (commands.length === 0) return 0;
    return (await this.store.applyAll(commands)) ? commands.length : 0;
  }

  /** Selects the cells of a kind; false (with a message) when none or on an error. */
  async goToSpecial(kind: string, types: { numbers: boolean; text: boolean; logicals: boolean; errors: boolean }, allLevels: boolean): Promise<boolean> {
    const s = this.store.getState();
    const a = this.store.activeAnchor();
    let areas: Rect[];
    if (kind === 'currentArray') {
      const here = this.store.cellAt(a.row, a.col);
      const anchor = here?.spilled ? this.store.cellAt(here.spilled[0], here.spilled[1]) : here;
      const spill = anchor?.spill;
      areas = spill ? [spill] : [];
    } else {
      try {
        areas = await this.store.api.goToSpecial(s.activeSheet, this.store.selectionRect(), a.row, a.col, kind, types, allLevels);
      } catch (e) {
        const code = (e as { code?: string }).code;
        if (code && code !== 'internal') this.store.pushError(new Error(this.store.t('calc.goToSpecial.tooMany')));
        else this.store.pushError(e);
        return false;
      }
    }
    if (areas.length === 0) {
      this.store.pushInfo(this.store.t('calc.goToSpecial.none'));
      return false;
    }
    const [first, ...rest] = areas;
    this.store.select({ anchor: { row: first.r0, col: first.c0 }, focus: { row: first.r1, col: first.c1 }, range: first, areas: rest });
    this.store.revealCell(first.r0, first.c0);
    return true;
  }
}

const finds = new WeakMap<CalcStore, FindOps>();
export function findOps(store: CalcStore): FindOps {
  let f = finds.get(store);
  if (!f) finds.set(store, (f = new FindOps(store)));
  return f;
}

/** The four controllers of the store. */
export function names(store: CalcStore): NamesController {
  return store.controllers.names as NamesController;
}
export function trace(store: CalcStore): TraceController {
  return store.controllers.trace as TraceController;
}
export function calcTools(store: CalcStore): CalcTools {
  return store.controllers.calcTools as CalcTools;
}
export function audit(store: CalcStore): AuditController {
  return store.controllers.audit as AuditController;
}
