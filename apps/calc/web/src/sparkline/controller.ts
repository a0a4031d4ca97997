// The store's sparkline controller: each sheet's groups with their data as
// "sheetSparklines" answers them (one request per sheet at a time, a failed
// one keeps the list it had), an index from cells to sparklines for the grid,
// and the edits, each sent as one "setSparklineGroups" with the sheet's
// whole new list so that it is one undo step.

import { FeatureController } from '../store/feature';
import type { CalcStore } from '../store/store';
import type { SheetId } from '../protocol/types';
import { groupScale, renderSparkline, usesGroupScale, type Scale, type SparkCell, type SparkFrame, type SparkItem } from './render';

export type { SparkCell, SparkFrame };
import { clearCells, groupTexts, mergeGroups, newGroup, placeGroup, readPlacement, readSingleData, sameGroups, splitGroups, touchedGroups, type SparkError } from './logic';
import type { SparklineGroup, SparklineKind, SparklineView } from './types';

interface SheetList {
  views: SparklineView[];
  byRow: Map<number, SparkCell[]>;
}

const INVALIDATE_MS = 40;
/** How long a sheet whose list could not be fetched waits before the grid asks again (ms). */
const RETRY_MS = 5000;

function indexOf(views: SparklineView[]): Map<number, SparkCell[]> {
  const byRow = new Map<number, SparkCell[]>();
  views.forEach((v, g) =>
    v.group.sparklines.forEach((s, i) => {
      let list = byRow.get(s.row);
      if (!list) byRow.set(s.row, (list = []));
      // one sparkline per cell: a later one wins, as the document keeps it
      const at = list.findIndex((c) => c.col === s.col);
      const cell = { row: s.row, col: s.col, group: g, index: i };
      if (at >= 0) list[at] = cell;
      else list.push(cell);
    }),
  );
  for (const list of byRow.values()) list.sort((a, b) => a.col - b.col);
  return byRow;
}

function asViews(list: unknown[]): SparklineView[] {
  return list.filter((v): v is SparklineView => !!v && typeof v === 'object' && Array.isArray((v as SparklineView).group?.sparklines)).map((v) => ({ group: v.group, data: Array.isArray(v.data) ? v.data : [] }));
}

export class SparklineController extends FeatureController {
  private readonly lists = new Map<SheetId, SheetList>();
  private readonly fetching = new Map<SheetId, Promise<void>>();
  /** sheets whose list must be fetched again before it is trusted */
  private readonly stale = new Set<SheetId>();
  private readonly pending = new Set<SheetId>();
  private readonly failedAt = new Map<SheetId, number>();
  /** sheets showing only the groups a region brought (each cut to the region's sparklines) */
  private readonly partial = new Set<SheetId>();
  /** drawings by sheet, sparkline and cell size, kept while the lists stay the same */
  private drawn = new Map<string, readonly SparkItem[]>();
  private drawnVersion = -1;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  /** Counts changes of the lists; frames are cached per version. */
  version = 0;

  constructor(private readonly storeRef: unknown) {
    super();
  }

  private get store(): CalcStore {
    return this.storeRef as CalcStore;
  }

  private get sheet(): SheetId {
    return this.store.getState().activeSheet;
  }

  // ---- lists ----

  /** The sheet's groups with their data; starts a fetch when the sheet has none yet. */
  views(sheet: SheetId = this.sheet): SparklineView[] {
    this.ensure(sheet);
    return this.lists.get(sheet)?.views ?? [];
  }

  groups(sheet: SheetId = this.sheet): SparklineGroup[] {
    return this.views(sheet).map((v) => v.group);
  }

  override ensure(sheet: SheetId): void {
    if (!this.lists.has(sheet) || this.stale.has(sheet)) {
      const failed = this.failedAt.get(sheet);
      if (this.fetching.has(sheet) || (failed !== undefined && Date.now() - failed < RETRY_MS)) return;
      void this.refresh(sheet);
    }
  }

  /** Fetches the sheet's list now (joining a fetch in flight). */
  refresh(sheet: SheetId = this.sheet): Promise<void> {
    const running = this.fetching.get(sheet);
    if (running) {
      // a change noticed while a fetch runs needs a fetch after it
      this.stale.add(sheet);
      return running;
    }
    const gen = this.generation;
    this.stale.delete(sheet);
    let task: Promise<void> | null = null;
    task = (async () => {
      try {
        const list = await this.store.api.sheetSparklines(sheet);
        if (gen !== this.generation) return;
        this.failedAt.delete(sheet);
        this.partial.delete(sheet);
        this.put(sheet, asViews(list));
      } catch {
        // the previous list stays; the grid does not ask again at once
        this.failedAt.set(sheet, Date.now());
      } finally {
        if (this.fetching.get(sheet) === task) this.fetching.delete(sheet);
      }
      if (gen === this.generation && this.stale.has(sheet) && sheet === this.sheet) void this.refresh(sheet);
    })();
    this.fetching.set(sheet, task);
    return task;
  }

  private put(sheet: SheetId, views: SparklineView[]): void {
    const old = this.lists.get(sheet);
    if (old && JSON.stringify(old.views) === JSON.stringify(views)) return;
    this.lists.set(sheet, { views, byRow: indexOf(views) });
    this.version++;
    this.store.bump();
  }

  /** Marks the sheets stale; 40 ms after the last call the active sheet and the sheets already listed are fetched again. */
  override invalidate(sheets: SheetId[]): void {
    for (const s of sheets) {
      this.pending.add(s);
      this.stale.add(s);
    }
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      const due = [...this.pending];
      this.pending.clear();
      for (const s of due) if (s === this.sheet || this.lists.has(s)) void this.refresh(s);
    }, INVALIDATE_MS);
  }

  /** A region's groups (each holding only the region's sparklines): until the sheet's whole list is
   * known they are drawn as they came, then the whole list is fetched. Edits wait for it. */
  override fromSnapshot(sheet: SheetId, list: unknown[]): void {
    if ((this.lists.has(sheet) && !this.partial.has(sheet)) || list.length === 0) return;
    const views = asViews(list).filter((v) => v.data.length === v.group.sparklines.length);
    if (views.length && !this.lists.has(sheet)) {
      this.lists.set(sheet, { views, byRow: indexOf(views) });
      this.partial.add(sheet);
      this.stale.add(sheet);
      this.version++;
    }
    this.ensure(sheet);
  }

  /** The sheet's whole list, fetched first when only a region's groups (or none) are known. */
  private async whole(sheet: SheetId): Promise<SparklineGroup[]> {
    if (!this.lists.has(sheet) || this.partial.has(sheet)) await this.refresh(sheet);
    return this.partial.has(sheet) ? [] : (this.lists.get(sheet)?.views ?? []).map((v) => v.group);
  }

  override dropSheet(sheet: SheetId): void {
    this.lists.delete(sheet);
    this.partial.delete(sheet);
    this.failedAt.delete(sheet);
    this.stale.delete(sheet);
    this.pending.delete(sheet);
    this.fetching.delete(sheet);
    this.version++;
  }

  override reset(): void {
    this.generation++;
    this.lists.clear();
    this.partial.clear();
    this.fetching.clear();
    this.failedAt.clear();
    this.stale.clear();
    this.pending.clear();
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.version++;
  }

  // ---- cells ----

  at(sheet: SheetId, row: number, col: number): SparkCell | undefined {
    return this.lists.get(sheet)?.byRow.get(row)?.find((c) => c.col === col);
  }

  /** The group and index of the sparkline at the active cell. */
  active(): SparkCell | undefined {
    const a = this.store.activeAnchor();
    return this.at(this.sheet, a.row, a.col);
  }

  /** The groups a change applies to (the one at the active cell, else every group touching the selection). */
  touched(): number[] {
    return touchedGroups(this.groups(), this.store.selectionAreas(), this.store.activeAnchor());
  }

  /** Whether any group touches the selection. */
  selected(): boolean {
    return this.touched().length > 0;
  }

  /** The sheet's sparklines for one frame of the grid: each group's shared scale is computed once, when first needed, and each
   * drawing is kept for later frames until the lists change. */
  frame(sheet: SheetId = this.sheet): SparkFrame | null {
    const list = this.lists.get(sheet);
    this.ensure(sheet);
    if (!list || list.views.length === 0) return null;
    if (this.drawnVersion !== this.version || this.drawn.size > 50000) {
      this.drawn = new Map();
      this.drawnVersion = this.version;
    }
    const drawn = this.drawn;
    const scales = new Map<number, Scale | null>();
    const scaleOf = (g: number) => {
      if (!scales.has(g)) scales.set(g, groupScale(list.views[g].group, list.views[g].data));
      return scales.get(g)!;
    };
    // one screen pixel in the sheet's pixels: zoomed out, the least bar of a column sparkline grows to stay one
    const px = Math.max(1, 100 / this.store.sheetView(sheet).zoom);
    return {
      row: (r) => list.byRow.get(r),
      draw: (cell, w, h) => {
        const key = `${sheet}|${cell.group}|${cell.index}|${w}|${h}|${px}`;
        let items = drawn.get(key);
        if (items) return items;
        const v = list.views[cell.group];
        const data = v?.data[cell.index];
        items = data ? renderSparkline(v.group, data, { x: 0, y: 0, w, h }, this.store.theme() ?? {}, usesGroupScale(v.group) ? scaleOf(cell.group) : null, px) : [];
        drawn.set(key, items);
        return items;
      },
    };
  }

  // ---- edits ----

  /** Replaces the sheet's whole list of groups (one undo step). */
  set = async (sheet: SheetId, groups: SparklineGroup[]): Promise<boolean> => {
    const ok = await this.store.applyChecked({ type: 'setSparklineGroups', sheet, groups });
    if (ok) void this.refresh(sheet);
    return ok;
  };

  /** Sends the transformed list only when it differs. */
  edit = async (transform: (groups: SparklineGroup[], touched: number[]) => SparklineGroup[]): Promise<boolean> => {
    const sheet = this.sheet;
    const before = await this.whole(sheet);
    if (this.partial.has(sheet)) return false;
    const after = transform(before.map((g) => ({ ...g })), touchedGroups(before, this.store.selectionAreas(), this.store.activeAnchor()));
    if (sameGroups(before, after)) return false;
    return this.set(sheet, after);
  };

  /** Changes every touched group with a patch of members or a function. */
  format = (change: Partial<SparklineGroup> | ((g: SparklineGroup) => SparklineGroup)): Promise<boolean> =>
    this.edit((groups, touched) => groups.map((g, i) => (touched.includes(i) ? (typeof change === 'function' ? change(g) : { ...g, ...change }) : g)));

  private sheetNames() {
    return (this.store.getState().info?.sheets ?? []).map((s) => ({ id: s.id, name: s.name }));
  }

  /** Create Sparklines, or Edit Group Location & Data of group `at`: the message key of texts that do not fit,
   * "refused" when the document refused the list (its toast shows), or null once done. */
  insert = async (kind: SparklineKind, dataText: string, locationText: string, at?: number): Promise<SparkError | 'refused' | null> => {
    const sparklines = readPlacement(dataText, locationText, this.sheetNames(), this.sheet);
    if (typeof sparklines === 'string') return sparklines;
    const sheet = this.sheet;
    const groups = await this.whole(sheet);
    if (this.partial.has(sheet)) return null;
    const old = at !== undefined ? groups[at] : undefined;
    const group = old ? { ...old, sparklines } : newGroup(kind, sparklines);
    const next = placeGroup(groups, group, old ? at : undefined);
    if (!sameGroups(groups, next) && !(await this.set(sheet, next))) return 'refused';
    return null;
  };

  /** Edit Single Sparkline's Data at the active cell. */
  editSingle = async (dataText: string): Promise<SparkError | 'refused' | null> => {
    const cell = this.active();
    if (!cell) return null;
    const data = readSingleData(dataText, this.sheetNames(), this.sheet);
    if (data.startsWith('calc.spark.err.')) return data as SparkError;
    if (this.groups()[cell.group]?.sparklines[cell.index]?.data === data) return null;
    const sent = await this.edit((groups) =>
      groups.map((g, i) => (i === cell.group ? { ...g, sparklines: g.sparklines.map((s, j) => (j === cell.index ? { ...s, data } : s)) } : g)),
    );
    return sent ? null : 'refused';
  };

  /** The Edit Group dialog's starting texts for group g. */
  texts(g: number): { data: string; location: string } | null {
    const group = this.groups()[g];
    return group ? groupTexts(group, this.sheetNames(), this.sheet) : null;
  }

  group = (): Promise<boolean> => this.edit((groups) => mergeGroups(groups, this.store.selectionAreas(), this.store.activeAnchor()));
  ungroup = (): Promise<boolean> => this.edit((groups, touched) => splitGroups(groups, touched));
  clearSelected = (): Promise<boolean> => this.edit((groups) => clearCells(groups, this.store.selectionAreas()));
  clearGroups = (): Promise<boolean> => this.edit((groups, touched) => groups.filter((_, i) => !touched.includes(i)));
}

export function sparklines(store: CalcStore): SparklineController {
  return store.controllers.sparklines as SparklineController;
}
