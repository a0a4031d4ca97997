// The store's pivot controller: each sheet's pivot tables as the snapshots
// list them, the info of a pivot fetched on demand, the stale set, the fields
// pane's state with its deferred layout, and every pivot command. The
// document computes the tables; the page only sends commands and reads.

import { FeatureController } from '../store/feature';
import type { CalcStore } from '../store/store';
import type { CalcCommand, CalcPatch, CellView, Rect, SheetId } from '../protocol/types';
import { fontString, INDENT, PAD } from '../grid/paint';
import { bodyStart, tagOf } from './body';
import { getPivotDataText } from './getPivotData';
import { layoutOf, layoutPatch, type PivotPatch } from './layout';
import { pivotLooker } from './styles';
import type { PivotCellTag, PivotFields, PivotInfo, PivotItemInfo, PivotLayout, PivotSourceSpec, PivotSummary, PivotTarget } from './types';
import { charts } from '../charts/controller';

export const CANT_CHANGE = 'calc.pivot.cantChange';

const inRect = (r: Rect, row: number, col: number) => row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;

function asSummaries(list: unknown[]): PivotSummary[] {
  return list.filter((p): p is PivotSummary => !!p && typeof p === 'object' && typeof (p as PivotSummary).id === 'number' && !!(p as PivotSummary).location && !!(p as PivotSummary).table);
}

/** A button a pivot cell shows: +/- on an expandable label, a drop-down on page and header cells. */
export type PivotButton = { kind: 'expand'; collapsed: boolean } | { kind: 'drop'; target: { kind: 'page' | 'field'; field: number } | { kind: 'axis'; axis: 'rows' | 'cols' } };

export class PivotController extends FeatureController {
  private readonly lists = new Map<SheetId, PivotSummary[]>();
  private readonly infos = new Map<number, PivotInfo>();
  private readonly fetching = new Map<number, Promise<PivotInfo | null>>();
  private stale = new Set<number>();
  private generation = 0;
  private memo = new Map<SheetId, { version: number; buttons: boolean; fn: (row: number, col: number) => ReturnType<ReturnType<typeof pivotLooker>> }>();
  /** the field list shows while the active cell is in a pivot */
  pane = true;
  defer = false;
  draft: { id: number; layout: PivotLayout } | null = null;
  buttons = true;
  getPivotData = true;
  autofit = true;

  constructor(private readonly store: CalcStore) {
    super();
  }

  private get sheet(): SheetId {
    return this.store.getState().activeSheet;
  }

  // ---- lists and infos ----

  override reset(stale: number[] = []): void {
    this.generation++;
    this.lists.clear();
    this.infos.clear();
    this.fetching.clear();
    this.memo.clear();
    this.stale = new Set(stale);
    this.draft = null;
    this.defer = false;
  }

  override fromSnapshot(sheet: SheetId, list: unknown[]): void {
    const next = asSummaries(list);
    const old = this.lists.get(sheet);
    if (old && JSON.stringify(old) === JSON.stringify(next)) return;
    this.lists.set(sheet, next);
    for (const p of next) if (p.stale) this.stale.add(p.id);
  }

  override invalidate(sheets: SheetId[]): void {
    const set = new Set(sheets);
    const dropped: number[] = [];
    for (const [id, info] of [...this.infos])
      if (set.has(info.sheet)) {
        this.infos.delete(id);
        dropped.push(id);
      }
    this.fetching.clear();
    this.generation++;
    this.draft = null;
    const a = this.active();
    if (a) void this.ensureInfo(a.id);
    // The tables whose info was in use read it again, not only the active one: the grid's drop-down
    // buttons draw their filter marks from it. One the change removed answers no info, quietly.
    for (const id of dropped) if (id !== a?.id) void this.ensureInfo(id, true);
  }

  override setStale(ids: number[]): void {
    this.stale = new Set(ids);
    this.store.bump();
  }

  override dropSheet(sheet: SheetId): void {
    this.lists.delete(sheet);
    this.memo.delete(sheet);
    for (const [id, info] of [...this.infos]) if (info.sheet === sheet) this.infos.delete(id);
  }

  of(sheet: SheetId = this.sheet): PivotSummary[] {
    return this.lists.get(sheet) ?? [];
  }

  get(id: number): { sheet: SheetId; pivot: PivotSummary } | undefined {
    for (const [sheet, list] of this.lists) {
      const pivot = list.find((p) => p.id === id);
      if (pivot) return { sheet, pivot };
    }
    return undefined;
  }

  tagAt(row: number, col: number, sheet: SheetId = this.sheet): PivotCellTag | null {
    return tagOf(this.store.cache(sheet).cell(row, col));
  }

  /** The pivot the cell's tag names, else the first whose location holds the cell. */
  tableAt(sheet: SheetId, row: number, col: number): PivotSummary | undefined {
    const list = this.of(sheet);
    const tag = this.tagAt(row, col, sheet);
    return (tag && list.find((p) => p.id === tag.id)) || list.find((p) => inRect(p.location, row, col));
  }

  active(): PivotSummary | undefined {
    if (!this.store.getState().info) return undefined;
    const a = this.store.activeAnchor();
    return this.tableAt(this.sheet, a.row, a.col);
  }

  /** The cached info; a missing one is fetched in the background (a failed fetch is a toast). */
  info(id: number): PivotInfo | undefined {
    const hit = this.infos.get(id);
    if (!hit) void this.ensureInfo(id);
    return hit;
  }

  /** `quiet`: a failed fetch is no toast (a table that may be gone). */
  ensureInfo(id: number, quiet = false): Promise<PivotInfo | null> {
    const hit = this.infos.get(id);
    if (hit) return Promise.resolve(hit);
    const running = this.fetching.get(id);
    if (running) return running;
    const gen = this.generation;
    let task: Promise<PivotInfo | null> | null = null;
    task = (async () => {
      try {
        const info = (await this.store.api.pivotInfo(id)) as PivotInfo;
        if (gen !== this.generation) return null;
        this.infos.set(id, info);
        this.store.bump();
        return info;
      } catch (e) {
        if (gen === this.generation && !quiet) this.store.pushError(e);
        return null;
      } finally {
        if (this.fetching.get(id) === task) this.fetching.delete(id);
      }
    })();
    this.fetching.set(id, task);
    return task;
  }

  async items(id: number, field: number): Promise<PivotItemInfo[] | null> {
    try {
      return (await this.store.api.pivotItems(id, field)) as PivotItemInfo[];
    } catch (e) {
      this.store.pushError(e);
      return null;
    }
  }

  isStale(id: number): boolean {
    return this.stale.has(id);
  }

  staleHere(): PivotSummary[] {
    return this.of().filter((p) => this.stale.has(p.id));
  }

  /** Pivots whose table holds only blank cells: drawn as the placeholder. */
  placeholders(sheet: SheetId = this.sheet): PivotSummary[] {
    const cache = this.store.cache(sheet);
    return this.of(sheet).filter((p) => {
      for (let r = p.table.r0; r <= p.table.r1; r++)
        for (const v of cache.cells.get(r)?.values() ?? []) {
          if (v.col < p.table.c0 || v.col > p.table.c1) continue;
          const g = tagOf(v, p.id);
          if (g && g.kind !== 'blank') return false;
        }
      return true;
    });
  }

  // ---- the pane's layout ----

  layout(id: number): PivotLayout | null {
    if (this.defer && this.draft?.id === id) return this.draft.layout;
    const info = this.infos.get(id);
    return info ? layoutOf(info.table) : null;
  }

  /** Deferring keeps the layout as the pending one; otherwise its difference goes as one "updatePivot". */
  setLayout(id: number, layout: PivotLayout): Promise<boolean> {
    if (this.defer) {
      this.draft = { id, layout };
      this.store.bump();
      return Promise.resolve(true);
    }
    return this.sendLayout(id, layout);
  }

  private sendLayout(id: number, layout: PivotLayout): Promise<boolean> {
    const info = this.infos.get(id);
    if (!info) return Promise.resolve(false);
    const patch = layoutPatch(info.table, layout);
    if (!patch) return Promise.resolve(true);
    return this.update(id, patch);
  }

  setDefer(on: boolean): Promise<boolean> {
    this.defer = on;
    this.store.bump();
    return on ? Promise.resolve(true) : this.flush();
  }

  /** Sends the pending layout; it stays pending when the command fails. */
  async flush(): Promise<boolean> {
    const d = this.draft;
    if (!d) return true;
    const ok = await this.sendLayout(d.id, d.layout);
    if (ok && this.draft === d) this.draft = null;
    this.store.bump();
    return ok;
  }

  // ---- commands ----

  /** Applies a pivot command; when accepted, widens the active sheet's columns to the pivot cells of the patch. */
  async run(command: CalcCommand): Promise<CalcPatch | null> {
    let env;
    try {
      env = await this.store.api.apply(command);
    } catch (e) {
      this.store.pushError(e);
      return null;
    }
    this.store.applyEnvelope(env);
    const patch = (env as { patch?: CalcPatch }).patch ?? null;
    if (patch && this.autofit) await this.widen(patch, env.revision);
    return patch;
  }

  /**
   * Columns too narrow for the patch's pivot texts (measured bold) get
   * wider; none gets narrower. The widening finishes the pivot command's
   * edit (`revision`), so one undo takes both back.
   */
  private async widen(patch: CalcPatch, revision: number): Promise<void> {
    const sheet = this.sheet;
    const cells = (patch.cells ?? []).filter((e) => e.sheet === sheet).flatMap((e) => e.cells);
    const widths = pivotColumnWidths(cells, (v) => this.buttonOf(v, sheet), (v) => this.store.style(v.style ?? 0), this.store.measure);
    const geo = this.store.geometry(sheet);
    const commands: CalcCommand[] = [];
    for (const [col, px] of [...widths].sort((a, b) => a[0] - b[0])) {
      if (px <= geo.col.size(col) + 0.5) continue;
      commands.push({ type: 'setColWidth', sheet, col, width: Math.round((Math.max(0, (Math.ceil(px) - 5) / 7)) * 100) / 100 });
    }
    if (commands.length) await this.store.applyAll(commands, revision);
  }

  async create(source: PivotSourceSpec, target: PivotTarget, chart = false, fields: PivotFields = {}): Promise<boolean> {
    const before = this.sheetIds();
    const patch = await this.run({ type: 'createPivot', source, target, fields });
    if (!patch) return false;
    // what the command and its widening made, which the PivotChart's insert finishes
    const madeAt = this.store.getState().revision;
    const sheet = patch.activateSheet ?? (target.kind === 'cell' ? target.sheet : (this.newSheetOf(patch, before) ?? this.sheet));
    const at = target.kind === 'cell' ? { row: target.row, col: target.col } : { row: 2, col: 0 };
    if (sheet !== this.store.getState().activeSheet) await this.store.sheets.setActiveSheet(sheet);
    this.store.select({ anchor: at, focus: at });
    this.store.revealCell(at.row, at.col);
    let made: PivotInfo | null = null;
    try {
      const hit = (await this.store.api.pivotAt(sheet, at.row, at.col)) as { id: number } | null;
      if (hit) made = await this.ensureInfo(hit.id);
    } catch (e) {
      this.store.pushError(e);
    }
    this.pane = true;
    // Insert › PivotChart: the chart of the new table beside its output, bound to it, placed once
    // the field list is on screen, so that the chart lands where the narrowed grid still shows it.
    if (chart && made) {
      const near = made.table.location ?? { r0: at.row, c0: at.col, r1: at.row, c1: at.col };
      // the field list shows once the sheet's cells, which list its pivot tables, are read again
      await this.store.refreshCf();
      this.store.bump();
      await this.paneSettled();
      await charts(this.store).insertPivotChart(made.table.id, near, undefined, madeAt);
    } else this.store.requestRibbonTab('pivotAnalyze');
    this.store.bump();
    return true;
  }

  /** Resolves once the field list is on screen and the grid beside it has
   * taken its narrower width (two frames alike), or after about a second: a
   * busy page may draw the pane several frames after it was asked for. */
  private async paneSettled(): Promise<void> {
    const frame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));
    let width = -1;
    for (let i = 0; i < 60; i++) {
      await frame();
      const now = this.store.visibleArea?.().w ?? 0;
      if (document.querySelector('.mv-pivot-pane') && now === width) return;
      width = now;
    }
  }

  update = async (id: number, patch: PivotPatch): Promise<boolean> => !!(await this.run({ type: 'updatePivot', id, patch }));

  /** Changes of the options: the table's options with the change. */
  setOptions = (id: number, change: Record<string, unknown>): Promise<boolean> => {
    const info = this.infos.get(id);
    if (!info) return Promise.resolve(false);
    return this.update(id, { options: { ...info.table.options, ...change } });
  };

  refresh = async (id: number | null): Promise<boolean> => !!(await this.run(id === null ? { type: 'refreshPivot' } : { type: 'refreshPivot', id }));

  refreshStale = async (): Promise<boolean> => {
    const list = this.staleHere().map((p) => ({ type: 'refreshPivot', id: p.id }) as CalcCommand);
    if (list.length === 0) return true;
    return !!(await this.run(list.length === 1 ? list[0] : { type: 'compound', commands: list }));
  };

  /** Deletes the pivots and clears the rectangle, as one step. */
  remove = async (ids: number[], clear: Rect): Promise<boolean> => {
    const list: CalcCommand[] = [...ids.map((id) => ({ type: 'deletePivot', id }) as CalcCommand), { type: 'clearRange', sheet: this.sheet, ...clear }];
    return !!(await this.run(list.length === 1 ? list[0] : { type: 'compound', commands: list }));
  };

  /** Moves the table; the cursor follows it to the target cell (row 3, column A of a new sheet). */
  move = async (id: number, target: PivotTarget): Promise<boolean> => {
    const before = this.sheetIds();
    const patch = await this.run({ type: 'movePivot', id, target });
    if (!patch) return false;
    const sheet = target.kind === 'cell' ? target.sheet : (patch.activateSheet ?? this.newSheetOf(patch, before) ?? this.sheet);
    if (sheet !== this.sheet) await this.store.sheets.setActiveSheet(sheet);
    const at = target.kind === 'cell' ? { row: target.row, col: target.col } : { row: 2, col: 0 };
    this.store.select({ anchor: at, focus: at });
    return true;
  };

  expandCollapse = async (id: number, field: number, item: number | null, collapsed: boolean): Promise<boolean> =>
    !!(await this.run({ type: 'expandCollapse', id, field, item, collapsed }));

  setPageFilter = async (id: number, field: number, selected: number[] | null): Promise<boolean> =>
    !!(await this.run({ type: 'setPageFilter', id, field, ...(selected ? { selected } : {}) }));

  group = async (id: number, field: number, group: unknown): Promise<boolean> => !!(await this.run({ type: 'groupPivotField', id, field, group }));

  ungroup = async (id: number, field: number, items?: number[]): Promise<boolean> => !!(await this.run({ type: 'ungroupPivotField', id, field, ...(items ? { items } : {}) }));

  filterPages = async (id: number, field: number): Promise<boolean> => !!(await this.run({ type: 'showReportFilterPages', id, field }));

  // ---- the grid ----

  togglePane = (): void => {
    this.pane = !this.pane;
    this.store.bump();
  };

  toggleButtons = (): void => {
    this.buttons = !this.buttons;
    this.memo.clear();
    this.store.bump();
  };

  /** The look of a sheet's pivot cells, one function per store version. */
  looks(sheet: SheetId = this.sheet): ((row: number, col: number) => ReturnType<ReturnType<typeof pivotLooker>>) | null {
    const list = this.of(sheet);
    if (list.length === 0) return null;
    const version = this.store.getState().version;
    const hit = this.memo.get(sheet);
    if (hit && hit.version === version && hit.buttons === this.buttons) return hit.fn;
    const cache = this.store.cache(sheet);
    const cell = (r: number, c: number) => cache.cell(r, c);
    const rowCells = (r: number) => cache.cells.get(r)?.values() ?? [];
    const theme = this.store.theme();
    const lookers = list.map((p) => ({ p, fn: pivotLooker(p, cell, rowCells, this.buttons, theme) }));
    const fn = (row: number, col: number) => {
      const tag = tagOf(cache.cell(row, col));
      if (!tag) return null;
      return lookers.find((x) => x.p.id === tag.id)?.fn(row, col) ?? null;
    };
    this.memo.set(sheet, { version, buttons: this.buttons, fn });
    return fn;
  }

  /** The button a cached pivot cell shows, if any. */
  buttonOf(v: CellView, sheet: SheetId = this.sheet): PivotButton | null {
    const tag = tagOf(v);
    if (!tag) return null;
    if ((tag.kind === 'rowLabel' || tag.kind === 'colLabel') && tag.collapsed !== undefined && tag.field !== undefined && tag.item !== undefined)
      return this.buttons ? { kind: 'expand', collapsed: tag.collapsed } : null;
    if (tag.kind === 'page' && tag.field !== undefined) return { kind: 'drop', target: { kind: 'page', field: tag.field } };
    if (tag.kind !== 'header') return null;
    const p = this.of(sheet).find((x) => x.id === tag.id);
    const info = this.infos.get(tag.id);
    if (!p || info?.table.options.showFieldHeaders === false) return null;
    if (tag.field !== undefined) return { kind: 'drop', target: { kind: 'field', field: tag.field } };
    const cache = this.store.cache(sheet);
    const body = bodyStart(p.table, p.id, (r, c) => cache.cell(r, c));
    if (v.row === body.row - 1 && v.col < body.col && (!info || info.table.rows.length > 0)) return { kind: 'drop', target: { kind: 'axis', axis: 'rows' } };
    if (v.row < body.row - 1 && v.col >= body.col && (!info ? v.row === p.table.r0 : info.table.cols.length > 0) && v.col === body.col) return { kind: 'drop', target: { kind: 'axis', axis: 'cols' } };
    return null;
  }

  /** Whether the drop-down's field (or any field of the axis) hides items or filters. */
  filtered(id: number, target: Extract<PivotButton, { kind: 'drop' }>['target']): boolean {
    const info = this.infos.get(id);
    if (!info) return false;
    const t = info.table;
    const axisFiltered = (f: { hiddenItems?: number[]; filter?: unknown }) => (f.hiddenItems?.length ?? 0) > 0 || f.filter !== undefined;
    if (target.kind === 'axis') return (target.axis === 'rows' ? t.rows : t.cols).some(axisFiltered);
    if (target.kind === 'page') {
      const pf = t.filters.find((f) => f.field === target.field) as { selected?: { kind?: string } } | undefined;
      return !!pf?.selected && pf.selected.kind !== 'all';
    }
    const f = [...t.rows, ...t.cols].find((x) => x.field === target.field);
    return !!f && axisFiltered(f);
  }

  /** A double click on a pivot cell: toggles an expandable label, or shows a value's details. True when handled. */
  async doubleClick(row: number, col: number): Promise<boolean> {
    const tag = this.tagAt(row, col);
    if (!tag) return false;
    if ((tag.kind === 'rowLabel' || tag.kind === 'colLabel') && tag.collapsed !== undefined && tag.field !== undefined && tag.item !== undefined) {
      await this.expandCollapse(tag.id, tag.field, tag.item, !tag.collapsed);
      return true;
    }
    if ((tag.kind === 'value' || tag.kind === 'subtotal' || tag.kind === 'grandTotal') && tag.field === undefined) {
      const before = this.sheetIds();
      const patch = await this.run({ type: 'showPivotDetails', id: tag.id, row, col });
      const target = patch ? (patch.activateSheet ?? this.newSheetOf(patch, before)) : undefined;
      if (target !== undefined) {
        await this.store.sheets.setActiveSheet(target);
        this.store.select({ anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } });
      }
      return true;
    }
    return false;
  }

  private sheetIds(): Set<SheetId> {
    return new Set((this.store.getState().info?.sheets ?? []).map((s) => s.id));
  }

  /** The sheet a patch added, if any. */
  private newSheetOf(patch: CalcPatch, before: Set<SheetId>): SheetId | undefined {
    return patch.sheets?.find((s) => !before.has(s.id))?.id;
  }

  /** The active field: the field of the active cell's tag. */
  activeField(): { id: number; field: number } | null {
    const a = this.store.activeAnchor();
    const tag = this.tagAt(a.row, a.col);
    return tag && tag.field !== undefined ? { id: tag.id, field: tag.field } : null;
  }

  /** Whole pivots under a rectangle, and whether some pivot is only partly under it. */
  deleteScope(r: Rect, sheet: SheetId = this.sheet): { whole: number[]; partial: boolean } {
    const whole: number[] = [];
    let partial = false;
    for (const p of this.of(sheet)) {
      const l = p.location;
      const meets = l.r0 <= r.r1 && l.r1 >= r.r0 && l.c0 <= r.c1 && l.c1 >= r.c0;
      if (!meets) continue;
      if (l.r0 >= r.r0 && l.r1 <= r.r1 && l.c0 >= r.c0 && l.c1 <= r.c1) whole.push(p.id);
      else partial = true;
    }
    return { whole, partial };
  }

  refuseEdit(): void {
    this.store.pushError(new Error(this.store.t(CANT_CHANGE)));
  }

  /** The GETPIVOTDATA text for pointing at a cell of `sheet` from a formula on `formulaSheet`; null for a plain reference. */
  getPivotDataAt(sheet: SheetId, row: number, col: number, formulaSheet: SheetId): string | null {
    if (!this.getPivotData) return null;
    const p = this.tableAt(sheet, row, col);
    if (!p) return null;
    const info = this.infos.get(p.id);
    if (!info) {
      void this.ensureInfo(p.id);
      return null;
    }
    const cache = this.store.cache(sheet);
    const name = this.store.getState().info?.sheets.find((s) => s.id === sheet)?.name;
    return getPivotDataText(
      { id: p.id, table: p.table, fields: info.fields, captions: info.captions, ...(sheet !== formulaSheet && name !== undefined ? { otherSheet: name } : {}) },
      (r, c) => cache.cell(r, c),
      row,
      col,
    );
  }

  /** Select: the whole location, the labels or the values of the active pivot. */
  selectPart(part: 'labels' | 'values' | 'entire'): void {
    const p = this.active();
    if (!p) return;
    const cache = this.store.cache(this.sheet);
    const t = p.table;
    const body = bodyStart(t, p.id, (r, c) => cache.cell(r, c));
    const rect = part === 'entire' ? p.location : part === 'labels' ? { r0: body.row, c0: t.c0, r1: t.r1, c1: Math.max(t.c0, body.col - 1) } : { r0: body.row, c0: Math.min(body.col, t.c1), r1: t.r1, c1: t.c1 };
    this.store.select({ anchor: { row: rect.r0, col: rect.c0 }, focus: { row: rect.r1, col: rect.c1 } });
  }
}

/** The widths pivot cells need (px by column): bold text + padding + indent, plus room for a button. Each distinct text of a column is measured once. */
export function pivotColumnWidths(
  cells: readonly CellView[],
  button: (v: CellView) => PivotButton | null,
  styleOf: (v: CellView) => import('../protocol/types').CellStyle,
  measure: (text: string, font: string) => number,
): Map<number, number> {
  const out = new Map<number, number>();
  const seen = new Map<number, Map<string, number>>();
  for (const v of cells) {
    if (!tagOf(v) || !v.display) continue;
    const style = styleOf(v);
    if (style.alignment?.wrapText) continue;
    const font = fontString(style, { bold: true });
    let col = seen.get(v.col);
    if (!col) seen.set(v.col, (col = new Map()));
    const key = `${font}\u0000${v.display}`;
    let w = col.get(key);
    if (w === undefined) col.set(key, (w = measure(v.display, font)));
    const b = button(v);
    const need = w + 2 * PAD + 3 + (style.alignment?.indent ?? 0) * INDENT + (b?.kind === 'expand' ? 13 : b ? 18 : 0);
    out.set(v.col, Math.max(out.get(v.col) ?? 0, need));
  }
  return out;
}

export function pivots(store: CalcStore): PivotController {
  return store.controllers.pivots as PivotController;
}
