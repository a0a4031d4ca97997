// The store's chart controller: each sheet's charts as "sheetCharts" lists
// them, their resolved data and drawn scenes, the batched number-format
// texts, the selected chart and element, move and layout previews, the
// clipboard, and the commands that change charts (each one undo step).

import { FeatureController } from '../store/feature';
import type { CalcStore } from '../store/store';
import type { StackedObject } from '../store/controllers';
import type { CalcCommand, Rect, SheetId } from '../protocol/types';
import { clone, editable, isChartObject, sameJson, type Chart, type ChartAnchor, type ChartData, type ChartObject, type DataRef, type ManualLayout, type Series } from './model';
import { CHART_SHEET_ANCHOR, CHART_SHEET_SIZE, INSERT_SIZE, anchorRect, rectAnchor, sameRect, type PxRect } from './frames';
import { placeNew } from '../objects/placement';
import { defaultChart, toPreset } from './presets';
import { renderChart, sameElement, type ChartElement, type DrawOptions, type Scene } from './draw';
import { switchRowCol } from './refs';
import { fallbackFormat } from '../chart';
import { sheetRegion, usedPart } from '../store/region';

export const FORMAT_CACHE_LIMIT = 20000;
export const INVALIDATE_DELAY = 40;

/** How long a sheet whose chart list failed `tries` times in a row waits, with nothing changed, before a redraw asks again (ms): doubling from two seconds up to a minute. */
export function listRetryDelay(tries: number): number {
  return Math.min(60_000, 2_000 * 2 ** Math.max(0, Math.min(5, tries - 1)));
}
/** The renderer's series word and trendline names, each from the catalog key calc.chart.label.<name> (the axis title and the unsupported text have keys of their own). */
const CHART_LABELS = ['series', 'linear', 'exponential', 'logarithmic', 'power', 'polynomial', 'movingAverage'] as const;
const FONT_FAMILY = "Calibri, Carlito, 'Liberation Sans', Arial, sans-serif";

export interface Frame {
  object: ChartObject;
  rect: PxRect;
  scene: Scene | null;
}

export interface Selected {
  sheet: SheetId;
  id: number;
  element?: ChartElement;
}

interface DataEntry {
  chartText: string;
  data: ChartData;
}

interface SceneEntry {
  object: ChartObject;
  data: ChartData;
  w: number;
  h: number;
  formatVersion: number;
  title: string;
  scene: Scene;
}

const key = (sheet: SheetId, id: number) => `${sheet}:${id}`;

/** A chart's resolved data as the page uses it: a failed or odd reply is no series. */
function validData(v: unknown): ChartData {
  if (!v || typeof v !== 'object' || !Array.isArray((v as ChartData).series)) return { series: [] };
  return v as ChartData;
}

export class ChartController extends FeatureController {
  private lists = new Map<SheetId, ChartObject[]>();
  private listing = new Map<SheetId, Promise<void>>();
  private relist = new Set<SheetId>();
  /** Sheets whose last listing failed: the workbook's revision it was asked at, when it failed and how many failed in a row. */
  private failedLists = new Map<SheetId, { revision: number; at: number; tries: number }>();
  private data = new Map<string, DataEntry>();
  private stale = new Set<string>();
  private fetching = new Map<string, Promise<void>>();
  private scenes = new Map<string, SceneEntry>();
  private formats = new Map<string, string>();
  private pendingFormats = new Map<string, { value: number; code: string }>();
  private formatBatch = false;
  private formatRun: Promise<void> | null = null;
  private invalidTimer: ReturnType<typeof setTimeout> | null = null;
  private invalidSheets = new Set<SheetId>();
  private readonly listeners = new Set<() => void>();
  formatVersion = 0;
  version = 0;
  selected: Selected | null = null;
  pane = false;
  textEdit: { element: ChartElement; text: string } | null = null;
  preview: { id: number; rect: PxRect } | null = null;
  layoutPreview: { id: number; chart: Chart } | null = null;
  clip: { chart: Chart; anchor: ChartAnchor; rect: PxRect; sheet: SheetId; name?: string; id: number } | null = null;
  clipText: string | null = null;
  /** Where the chart's context menu is open, in window pixels. */
  menu: { x: number; y: number } | null = null;
  readonly chartSheetSize = CHART_SHEET_SIZE;
  /** Where a chart sheet's chart is drawn: the sheet pixels the grid shows, as the grid last told (the fixed size until then). */
  chartSheetArea: PxRect = { x: 0, y: 0, ...CHART_SHEET_SIZE };

  constructor(private readonly store: CalcStore) {
    super();
  }

  // ---- listening ----

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  changed(): void {
    this.version++;
    for (const fn of [...this.listeners]) fn();
    this.store.scheduleFrame();
  }

  openMenu(at: { x: number; y: number } | null): void {
    this.menu = at;
    this.changed();
  }

  /** A change that the ribbon and menus show as well (the selection, the lists). */
  private changedAll(): void {
    this.changed();
    this.store.bump();
  }

  // ---- lists ----

  /** The selected chart on the active sheet (a chart sheet's chart stacks with nothing). */
  stacked(): StackedObject | null {
    const s = this.selected;
    if (!s || s.sheet !== this.store.getState().activeSheet || this.isChartSheet(s.sheet)) return null;
    return { kind: 'chart', sheet: s.sheet, id: s.id };
  }

  /** The window rectangles of the sheet's charts, for placing a new object clear of them. */
  objectRects(sheet: SheetId): PxRect[] {
    const geo = this.store.geometry(sheet);
    return this.list(sheet).map((o) => anchorRect(o.anchor, geo));
  }

  list(sheet: SheetId): ChartObject[] {
    return this.lists.get(sheet) ?? [];
  }

  get(sheet: SheetId, id: number): ChartObject | undefined {
    return this.list(sheet).find((c) => c.id === id);
  }

  selectedChart(): ChartObject | null {
    const s = this.selected;
    return s ? (this.get(s.sheet, s.id) ?? null) : null;
  }

  /** Asks for a sheet's list when it has none. Every redraw asks, so a listing that failed is asked
   * again only once the workbook changed or after a back-off, not once a frame. */
  ensureList(sheet: SheetId): void {
    if (this.lists.has(sheet) || this.listing.has(sheet)) return;
    const failed = this.failedLists.get(sheet);
    if (failed && failed.revision === this.store.getState().revision && performance.now() - failed.at < listRetryDelay(failed.tries)) return;
    void this.refreshList(sheet);
  }

  /** Asks for the sheet's list; one request per sheet at a time (a call meanwhile asks again after it). */
  refreshList(sheet: SheetId): Promise<void> {
    const running = this.listing.get(sheet);
    if (running) {
      this.relist.add(sheet);
      return running;
    }
    const p = (async () => {
      const revision = this.store.getState().revision;
      try {
        const list = await this.store.api.sheetCharts(sheet);
        this.failedLists.delete(sheet);
        this.setList(sheet, list);
      } catch (e) {
        // a failed listing keeps what the sheet had; the failure is shown once, not at each try again
        const before = this.failedLists.get(sheet);
        this.failedLists.set(sheet, { revision, at: performance.now(), tries: (before?.tries ?? 0) + 1 });
        if (!before) this.store.pushError(e);
      } finally {
        this.listing.delete(sheet);
      }
      if (this.relist.delete(sheet)) await this.refreshList(sheet);
    })();
    this.listing.set(sheet, p);
    return p;
  }

  private setList(sheet: SheetId, raw: unknown[]): void {
    const list = raw.filter(isChartObject).map((c) => ({ ...c }));
    const old = this.lists.get(sheet);
    if (old && sameJson(old, list)) return;
    this.lists.set(sheet, list);
    const ids = new Set(list.map((c) => c.id));
    for (const k of [...this.scenes.keys()]) if (k.startsWith(`${sheet}:`) && !ids.has(Number(k.slice(k.indexOf(':') + 1)))) this.scenes.delete(k);
    if (this.selected && this.selected.sheet === sheet && !ids.has(this.selected.id)) this.deselect();
    this.changedAll();
  }

  /** Marks the sheets' data stale and refreshes the lists of the active sheet and of sheets already listed, 40 ms after the last call. */
  override invalidate(sheets: SheetId[]): void {
    for (const sheet of sheets) {
      this.invalidSheets.add(sheet);
      for (const k of this.data.keys()) if (k.startsWith(`${sheet}:`)) this.stale.add(k);
    }
    if (this.invalidTimer) clearTimeout(this.invalidTimer);
    this.invalidTimer = setTimeout(() => {
      this.invalidTimer = null;
      const active = this.store.getState().activeSheet;
      const due = [...this.invalidSheets].filter((s) => s === active || this.lists.has(s));
      this.invalidSheets.clear();
      for (const s of due) void this.refreshList(s);
      this.changed();
    }, INVALIDATE_DELAY);
  }

  override dropSheet(sheet: SheetId): void {
    this.lists.delete(sheet);
    this.failedLists.delete(sheet);
    for (const m of [this.data, this.scenes, this.fetching] as Map<string, unknown>[]) for (const k of [...m.keys()]) if (k.startsWith(`${sheet}:`)) m.delete(k);
    if (this.selected?.sheet === sheet) this.deselect();
  }

  override reset(): void {
    this.lists.clear();
    this.listing.clear();
    this.failedLists.clear();
    this.data.clear();
    this.stale.clear();
    this.fetching.clear();
    this.scenes.clear();
    this.selected = null;
    this.pane = false;
    this.textEdit = null;
    this.preview = null;
    this.layoutPreview = null;
    this.changed();
  }

  /** A region snapshot lists the sheet's charts: taken when the sheet has no list yet. Later changes arrive as
   * "chartSheets" in patches and are listed again, so an older snapshot answered late never undoes them. */
  override fromSnapshot(sheet: SheetId, list: unknown[]): void {
    if (!this.lists.has(sheet) && !this.listing.has(sheet)) this.setList(sheet, list);
  }

  override ensure(sheet: SheetId): void {
    this.ensureList(sheet);
  }

  // ---- data ----

  /** The chart's cached data (refetched when stale or fetched for another chart); null before any arrives. */
  dataOf(sheet: SheetId, object: ChartObject): ChartData | null {
    const k = key(sheet, object.id);
    const entry = this.data.get(k);
    const text = JSON.stringify(object.chart);
    if (!entry || this.stale.has(k) || entry.chartText !== text) void this.fetchData(sheet, object.id, text);
    return entry?.data ?? null;
  }

  fetchData(sheet: SheetId, id: number, chartText?: string): Promise<void> {
    const k = key(sheet, id);
    const running = this.fetching.get(k);
    if (running) return running;
    const text = chartText ?? JSON.stringify(this.get(sheet, id)?.chart ?? null);
    this.stale.delete(k);
    const p = (async () => {
      let data: ChartData;
      try {
        data = validData(await this.store.api.chartData(sheet, id));
      } catch {
        data = this.data.get(k)?.data ?? { series: [] };
      }
      this.fetching.delete(k);
      // dropped meanwhile (new document, removed sheet)
      if (!this.lists.has(sheet)) return;
      this.data.set(k, { chartText: text, data });
      this.changed();
    })();
    this.fetching.set(k, p);
    return p;
  }

  /** Data for a chart that is not on the sheet (dialog previews). */
  async previewData(chart: Chart): Promise<ChartData> {
    try {
      return validData(await this.store.api.previewChartData(this.store.getState().activeSheet, chart));
    } catch {
      return { series: [] };
    }
  }

  // ---- number formats ----

  /** The back end's text of a value under a format code; the fallback until it arrives. */
  format = (value: number, code: string): string => {
    if (!code || code === 'General' || !Number.isFinite(value)) return fallbackFormat(value, code);
    const k = `${code}\u0000${value}`;
    const hit = this.formats.get(k);
    if (hit !== undefined) return hit;
    this.pendingFormats.set(k, { value, code });
    if (!this.formatBatch) {
      this.formatBatch = true;
      queueMicrotask(() => {
        const run = this.flushFormats();
        this.formatRun = run;
        void run.finally(() => {
          if (this.formatRun === run) this.formatRun = null;
        });
      });
    }
    return fallbackFormat(value, code);
  };

  /** Resolves once the texts asked for so far have arrived (a printed chart waits for its labels). */
  async formatsSettled(): Promise<void> {
    // The batch starts in a microtask; a drawing made meanwhile asks no more than once again.
    for (let i = 0; i < 3 && (this.formatBatch || this.formatRun); i++) {
      if (this.formatRun) await this.formatRun;
      else await Promise.resolve();
    }
  }

  private async flushFormats(): Promise<void> {
    this.formatBatch = false;
    const batch = [...this.pendingFormats];
    this.pendingFormats.clear();
    const texts = await Promise.all(batch.map(([, r]) => this.store.api.formatPreview(r.value, r.code).then((t) => t, () => fallbackFormat(r.value, r.code))));
    if (this.formats.size + batch.length > FORMAT_CACHE_LIMIT) this.formats.clear();
    batch.forEach(([k], i) => this.formats.set(k, texts[i]));
    this.formatVersion++;
    this.changed();
  }

  private measure = (text: string, sizePx: number, bold: boolean): number => this.store.measure(text, `${bold ? 'bold ' : ''}${sizePx}px ${FONT_FAMILY}`);

  /** Scene options of sheet charts: the spreadsheet scaling rules, automatic label rotation, the localised fixed texts. */
  drawOptions(extra: Partial<DrawOptions> = {}): DrawOptions {
    const t = this.store.t;
    const labels: Record<string, string> = Object.fromEntries(CHART_LABELS.map((k) => [k, t(`calc.chart.label.${k}`)]));
    labels.axisTitle = t('calc.chart.axisTitle');
    labels.unsupported = t('calc.chart.unsupported');
    const theme = this.store.theme();
    return { format: this.format, measure: this.measure, labels, excelScale: true, autoRotateLabels: true, ...(theme ? { theme } : {}), ...extra };
  }

  // ---- scenes and frames ----

  /** The chart drawn at a size; the cached scene when the object, data, size, formats and title text are the same. */
  scene(sheet: SheetId, object: ChartObject, width: number, height: number): Scene | null {
    const data = this.dataOf(sheet, object);
    if (!data) return null;
    const k = key(sheet, object.id);
    const title = this.store.t('calc.chart.chartTitle');
    const hit = this.scenes.get(k);
    if (hit && hit.object === object && hit.data === data && hit.w === width && hit.h === height && hit.formatVersion === this.formatVersion && hit.title === title) return hit.scene;
    const scene = renderChart(object.chart, data, width, height, this.drawOptions());
    this.scenes.set(k, { object, data, w: width, h: height, formatVersion: this.formatVersion, title, scene });
    return scene;
  }

  isChartSheet(sheet: SheetId): boolean {
    return this.store.sheetInfo(sheet)?.chartSheet === true;
  }

  /** Each chart of the sheet with its pixel rectangle and scene; a chart sheet shows only its first chart at the chart-sheet size.
   * With `onScreen`, charts outside it get no scene (nothing is drawn or fetched for them). */
  frames(sheet: SheetId, onScreen?: (rect: PxRect) => boolean): Frame[] {
    this.ensureList(sheet);
    const list = this.list(sheet);
    const geo = this.store.geometry(sheet);
    const shown = this.isChartSheet(sheet) ? list.slice(0, 1) : list;
    return shown.map((o) => {
      const lp = this.layoutPreview && this.layoutPreview.id === o.id && this.selected?.sheet === sheet ? this.layoutPreview.chart : null;
      const object = lp ? { ...o, chart: lp } : o;
      const rect = this.isChartSheet(sheet)
        ? this.chartSheetArea
        : this.preview && this.preview.id === o.id && this.selected?.sheet === sheet
          ? this.preview.rect
          : anchorRect(o.anchor, geo);
      const w = Math.max(1, Math.round(rect.w));
      const h = Math.max(1, Math.round(rect.h));
      const drawn = rect.w >= 1 && rect.h >= 1 && (!onScreen || onScreen(rect));
      return { object, rect, scene: drawn ? this.scene(sheet, object, w, h) : null };
    });
  }

  /** The grid tells what it shows of a chart sheet: its chart fills that area, following the window's size. */
  setChartSheetArea(area: PxRect): void {
    if (sameRect(area, this.chartSheetArea, 0)) return;
    this.chartSheetArea = { ...area };
    this.changed();
  }

  /** The topmost frame holding a sheet point. */
  frameAt(sheet: SheetId, x: number, y: number): Frame | null {
    const list = this.frames(sheet);
    for (let i = list.length - 1; i >= 0; i--) {
      const r = list[i].rect;
      if (x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h) return list[i];
    }
    return null;
  }

  // ---- selection ----

  select(sheet: SheetId, id: number, element?: ChartElement): void {
    const same = this.selected && this.selected.sheet === sheet && this.selected.id === id;
    if (same && sameElement(this.selected!.element, element)) return;
    if (!same) {
      this.pane = false;
      this.preview = null;
    }
    this.textEdit = null;
    this.layoutPreview = null;
    this.selected = element ? { sheet, id, element } : { sheet, id };
    this.changedAll();
  }

  deselect(): void {
    if (!this.selected && !this.pane) return;
    this.selected = null;
    this.pane = false;
    this.textEdit = null;
    this.preview = null;
    this.layoutPreview = null;
    // the context menu acts on the selected chart
    this.menu = null;
    this.changedAll();
  }

  override dismiss(): void {
    this.deselect();
  }

  /** Escape: ends a title edit, else drops the element, else the chart. */
  escape(): boolean {
    if (this.textEdit) {
      this.textEdit = null;
      this.changed();
      return true;
    }
    if (this.selected?.element) {
      this.selected = { sheet: this.selected.sheet, id: this.selected.id };
      this.changedAll();
      return true;
    }
    if (this.selected) {
      this.deselect();
      return true;
    }
    return false;
  }

  /** A click on a chart at an element (null: the chart area). */
  click(sheet: SheetId, id: number, element: ChartElement | null): void {
    const el = element && element.type !== 'chartArea' ? element : undefined;
    const s = this.selected;
    const isSel = s && s.sheet === sheet && s.id === id;
    if (!isSel) {
      // a point of a series or of its labels selects the whole series first
      this.select(sheet, id, el && el.point !== undefined && (el.type === 'series' || el.type === 'dataLabels') ? { type: el.type, series: el.series } : el);
      return;
    }
    const cur = s!.element;
    if (el && cur && el.point !== undefined && cur.point === undefined && cur.type === el.type && cur.series === el.series) {
      this.select(sheet, id, el);
      return;
    }
    if (el && cur && sameElement(cur, el) && (el.type === 'title' || el.type === 'axisTitle')) {
      this.startTextEdit();
      return;
    }
    this.select(sheet, id, el && el.point !== undefined && !(cur && cur.type === el.type && cur.series === el.series) ? { type: el.type, series: el.series } : el);
  }

  /** Opens a chart dialog for the selected chart. */
  openDialog(kind: string): void {
    const o = this.selectedChart();
    if (!o) return;
    this.store.openDialog({ kind, sheet: this.sheetOfSelected(), id: o.id });
  }

  /** "Format Chart Area…": the pane over the whole chart. */
  formatChartArea(): void {
    const s = this.selected;
    if (!s) return;
    this.select(s.sheet, s.id);
    this.openPane();
  }

  openPane(): void {
    this.pane = true;
    this.changedAll();
  }

  /** A double-click on a chart: the pane of the element its clicks picked; a title edit they began ends. */
  formatPicked(sheet: SheetId, id: number): void {
    if (this.selected?.sheet !== sheet || this.selected.id !== id) this.select(sheet, id);
    this.textEdit = null;
    this.openPane();
  }

  closePane(): void {
    this.pane = false;
    this.changedAll();
  }

  // ---- edits ----

  private sheetOfSelected(): SheetId {
    return this.selected?.sheet ?? this.store.getState().activeSheet;
  }

  private async run(command: CalcCommand, follows?: number): Promise<boolean> {
    const before = this.store.getState().revision;
    const ok = await this.store.applyChecked(command, follows);
    return ok && this.store.getState().revision !== before;
  }

  /** Applies a change to the selected chart; sends "updateChart" only when it changes something. */
  edit(transform: (chart: Chart) => Chart | void): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return Promise.resolve(false);
    const copy = clone(o.chart);
    const next = transform(copy) ?? copy;
    if (sameJson(next, o.chart)) return Promise.resolve(false);
    return this.update(next);
  }

  update(chart: Chart): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return Promise.resolve(false);
    return this.run({ type: 'updateChart', sheet: this.sheetOfSelected(), id: o.id, chart });
  }

  /** Sends the selected chart's new rectangle with its anchor type. */
  setRect(rect: PxRect): Promise<boolean> {
    const o = this.selectedChart();
    this.preview = null;
    if (!o) return Promise.resolve(false);
    const sheet = this.sheetOfSelected();
    const anchor = rectAnchor(rect, o.anchor.type, this.store.geometry(sheet));
    this.changed();
    if (sameJson(anchor, o.anchor)) return Promise.resolve(false);
    return this.run({ type: 'setChartAnchor', sheet, id: o.id, anchor });
  }

  setPreview(rect: PxRect | null): void {
    const o = this.selectedChart();
    this.preview = o && rect ? { id: o.id, rect } : null;
    this.changed();
  }

  remove(): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return Promise.resolve(false);
    const sheet = this.sheetOfSelected();
    this.deselect();
    return this.run({ type: 'removeChart', sheet, id: o.id });
  }

  /** Adds a chart; once the document took it the sheet is listed again and the new chart selected (on the active sheet), and the Chart Design tab shown. */
  add(sheet: SheetId, anchor: ChartAnchor, chart: Chart): Promise<boolean> {
    return this.added(sheet, { type: 'addChart', sheet, anchor, chart });
  }

  /** A PivotChart of pivot table `pivot`, beside the rectangle `near` (the table's output) on the active sheet, clear of other objects; the back end fills its series from the table. */
  /** Inserts the chart of a pivot table; `follows` as for apply (the Insert › PivotChart that made the table). */
  insertPivotChart(pivot: number, near: Rect, chart: Chart = { ...defaultChart(), legend: { position: 'right' } }, follows?: number): Promise<boolean> {
    const sheet = this.store.getState().activeSheet;
    const geo = this.store.geometry(sheet);
    const { rect } = placeNew(this.store, sheet, near, INSERT_SIZE);
    return this.added(sheet, { type: 'insertPivotChart', sheet, pivot, anchor: rectAnchor(rect, 'twoCell', geo), chart }, follows);
  }

  private async added(sheet: SheetId, command: CalcCommand, follows?: number): Promise<boolean> {
    const before = new Set(this.list(sheet).map((c) => c.id));
    if (!(await this.run(command, follows))) return false;
    await this.refreshList(sheet);
    const fresh = this.list(sheet).filter((c) => !before.has(c.id));
    const newest = fresh.length ? fresh.reduce((a, b) => (b.id > a.id ? b : a)) : undefined;
    if (newest && sheet === this.store.getState().activeSheet) this.select(sheet, newest.id);
    this.store.requestRibbonTab('chartDesign');
    return true;
  }

  /** Inserts a chart beside its data: the selection with the block of cells around it, clear of the sheet's other objects and of what the grid does not show. */
  async insertChart(chart: Chart): Promise<boolean> {
    const sheet = this.store.getState().activeSheet;
    const sel = this.store.selectionRect();
    const used = await usedPart(this.store, sheet, sel);
    const region = used && (await sheetRegion(this.store, sheet, used.r0, used.c0));
    const source = region ? { r0: Math.min(sel.r0, region.r0), c0: Math.min(sel.c0, region.c0), r1: Math.max(used!.r1, region.r1), c1: Math.max(used!.c1, region.c1) } : sel;
    const geo = this.store.geometry(sheet);
    const { rect } = placeNew(this.store, sheet, source, INSERT_SIZE);
    return this.add(sheet, rectAnchor(rect, 'twoCell', geo), chart);
  }

  /** The recommended chart for the selection (its last row and column clipped to the used extent), null when none. */
  async recommended(): Promise<Chart | null> {
    const sheet = this.store.getState().activeSheet;
    const r = await usedPart(this.store, sheet, this.store.selectionRect());
    if (!r) return null;
    try {
      const chart = await this.store.api.recommendedChart(sheet, r.r0, r.c0, r.r1, r.c1);
      return chart && typeof chart === 'object' && (chart as Chart).kind ? (chart as Chart) : null;
    } catch (e) {
      this.store.pushError(e);
      return null;
    }
  }

  /** A gallery pick: the recommended chart (else the default chart) converted to the preset and inserted. */
  async insertPreset(id: string): Promise<boolean> {
    if (this.store.getState().edit && !this.store.commitEditNow()) return false;
    const base = (await this.recommended()) ?? defaultChart();
    return this.insertChart(toPreset(base, id));
  }

  // ---- data ----

  setSeries(series: Series[], categories: DataRef | undefined): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return Promise.resolve(false);
    return this.run({ type: 'setChartSeries', sheet: this.sheetOfSelected(), id: o.id, series, ...(categories ? { categories } : {}) });
  }

  switchRowCol(): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return Promise.resolve(false);
    const out = switchRowCol(o.chart);
    if (!out) {
      this.store.pushError(new Error(this.store.t('calc.chart.cantSwitch')));
      return Promise.resolve(false);
    }
    return this.setSeries(out.series, out.categories);
  }

  // ---- manual layouts and titles ----

  /** The chart with an element's manual layout moved by (dx, dy) px from its drawn bounds. */
  movedLayout(chart: Chart, element: ChartElement, bounds: PxRect, dx: number, dy: number, width: number, height: number): Chart {
    const c = clone(chart);
    const r4 = (v: number) => Math.round(Math.max(0, Math.min(1, v)) * 10000) / 10000;
    const x = r4((bounds.x + dx) / width);
    const y = r4((bounds.y + dy) / height);
    const layout: ManualLayout = element.type === 'title' ? { x, y } : { x, y, w: r4(bounds.w / width), h: r4(bounds.h / height) };
    if (element.type === 'title') c.title = { ...(c.title ?? {}), layout };
    else if (element.type === 'legend') c.legendLayout = layout;
    else if (element.type === 'plotArea') c.plotLayout = layout;
    return c;
  }

  setLayoutPreview(chart: Chart | null): void {
    const o = this.selectedChart();
    this.layoutPreview = o && chart ? { id: o.id, chart } : null;
    this.changed();
  }

  /** Removes the manual layouts: all three for the chart area or no element, else the chosen element's. */
  resetLayout(element?: ChartElement): Promise<boolean> {
    return this.edit((c) => {
      const all = !element || element.type === 'chartArea';
      if ((all || element!.type === 'title') && c.title) delete c.title.layout;
      if (all || element!.type === 'legend') delete c.legendLayout;
      if (all || element!.type === 'plotArea') delete c.plotLayout;
    });
  }

  /** Starts editing the selected title or axis title, with the text as drawn (else the axis title's literal text, else "Axis Title"). */
  startTextEdit(): void {
    const o = this.selectedChart();
    const el = this.selected?.element;
    if (!o || !el || (el.type !== 'title' && el.type !== 'axisTitle')) return;
    let text: string;
    if (el.type === 'title') {
      const drawn = this.scenes.get(key(this.sheetOfSelected(), o.id))?.scene.titleText;
      const lit = o.chart.title?.text?.type === 'literal' ? o.chart.title.text.text : '';
      text = typeof drawn === 'string' && drawn ? drawn : lit || this.store.t('calc.chart.chartTitle');
    } else {
      const axis = o.chart.axes[(el.axis ?? 'val') as 'cat' | 'val' | 'secondVal'];
      const src = axis?.title?.text;
      text = src?.type === 'literal' ? src.text : this.store.t('calc.chart.axisTitle');
    }
    this.textEdit = { element: el, text };
    this.changed();
  }

  setEditText(text: string): void {
    if (!this.textEdit) return;
    this.textEdit = { ...this.textEdit, text };
  }

  /** Sets the edited title's text to a literal. */
  commitTextEdit(): Promise<boolean> {
    const te = this.textEdit;
    this.textEdit = null;
    this.changed();
    if (!te) return Promise.resolve(false);
    return this.edit((c) => {
      if (te.element.type === 'title') c.title = { ...(c.title ?? {}), text: { type: 'literal', text: te.text } };
      else {
        const name = (te.element.axis ?? 'val') as 'cat' | 'val' | 'secondVal';
        const axis = c.axes[name] ?? {};
        c.axes[name] = { ...axis, title: { ...(axis.title ?? {}), text: { type: 'literal', text: te.text } } };
      }
    });
  }

  // ---- clipboard ----

  /** Keeps a copy of the selected chart and answers its text (its name, else "Chart", a blank and its id). */
  copy(cut = false): string | null {
    const o = this.selectedChart();
    if (!o) return null;
    const sheet = this.sheetOfSelected();
    this.clip = { chart: clone(o.chart), anchor: clone(o.anchor), rect: anchorRect(o.anchor, this.store.geometry(sheet)), sheet, name: o.name, id: o.id };
    this.clipText = o.name ? o.name : `${this.store.t('calc.chart.word')} ${o.id}`;
    if (cut) void this.remove();
    this.store.bump();
    return this.clipText;
  }

  hasClip(): boolean {
    return !!this.clip;
  }

  forgetClip(): void {
    this.clip = null;
    this.clipText = null;
  }

  /** Adds the copied chart at the active cell with the copied size and anchor type, 20 px further right and down on its own place. */
  paste(): Promise<boolean> {
    const c = this.clip;
    if (!c) return Promise.resolve(false);
    const sheet = this.store.getState().activeSheet;
    const geo = this.store.geometry(sheet);
    const a = this.store.activeAnchor();
    let rect = { x: geo.col.offset(a.col), y: geo.row.offset(a.row), w: c.rect.w, h: c.rect.h };
    if (sheet === c.sheet && sameRect(rect, c.rect)) rect = { ...rect, x: rect.x + 20, y: rect.y + 20 };
    return this.add(sheet, rectAnchor(rect, c.anchor.type, geo), clone(c.chart));
  }

  // ---- moving to another sheet ----

  /** Moves the selected chart to a new chart sheet (its name) or onto another sheet (its id); the target becomes active with its last chart selected. */
  async moveTo(target: { newSheet: string } | { sheet: SheetId }): Promise<boolean> {
    const o = this.selectedChart();
    if (!o) return false;
    const from = this.sheetOfSelected();
    const info = this.store.getState().info;
    if (!info) return false;
    let to: SheetId;
    const commands: CalcCommand[] = [];
    let follows: number | undefined;
    if ('newSheet' in target) {
      const index = info.sheets.findIndex((s) => s.id === from);
      const known = new Set(info.sheets.map((s) => s.id));
      if (!(await this.run({ type: 'addSheet', name: target.newSheet, index: Math.max(0, index) }))) return false;
      // the move finishes the edit that made its sheet: one undo takes both back
      follows = this.store.getState().revision;
      const added = (this.store.getState().info?.sheets ?? []).find((s) => !known.has(s.id));
      if (!added) return false;
      to = added.id;
      commands.push({ type: 'setChartSheet', sheet: to, chartSheet: true }, { type: 'addChart', sheet: to, anchor: CHART_SHEET_ANCHOR, chart: o.chart });
    } else {
      to = target.sheet;
      const geo = this.store.geometry(to);
      const anchor = this.isChartSheet(from)
        ? rectAnchor({ x: 0, y: 0, w: 480, h: 288 }, 'twoCell', geo)
        : rectAnchor(anchorRect(o.anchor, this.store.geometry(from)), o.anchor.type, geo);
      commands.push({ type: 'addChart', sheet: to, anchor, chart: o.chart });
    }
    commands.push({ type: 'removeChart', sheet: from, id: o.id });
    const before = this.store.getState().revision;
    if (!(await this.store.applyAll(commands, follows)) || this.store.getState().revision === before) return false;
    this.deselect();
    await this.store.sheets.setActiveSheet(to);
    await this.refreshList(to);
    const last = this.list(to).at(-1);
    if (last) this.select(to, last.id);
    return true;
  }

  /** A series' name as shown: the resolved data's, else its literal name, else "Series" and its number. */
  seriesName(sheet: SheetId, object: ChartObject, i: number): string {
    const resolved = this.data.get(key(sheet, object.id))?.data.series[i]?.name;
    if (typeof resolved === 'string' && resolved) return resolved;
    const n = object.chart.series[i]?.name;
    return n?.type === 'literal' && n.text ? n.text : `${this.store.t('calc.chart.series')}${i + 1}`;
  }

  /** Whether the selected chart can be edited (not of an unsupported kind). */
  editableSelected(): boolean {
    const o = this.selectedChart();
    return !!o && editable(o.chart);
  }
}

export function charts(store: CalcStore): ChartController {
  return store.controllers.charts as ChartController;
}
