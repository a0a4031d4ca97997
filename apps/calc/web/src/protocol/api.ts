// The client of the document protocol: one method per request kind, each one
// `dispatch` call whose reply shape is checked before anything uses it.

import type { CalcCommand, ColumnTexts, Envelope, LoadWarning, Rect, RegionSnapshot, SheetAnnotations, SheetId, SheetThreads, ViewScroll, WorkbookInfo } from './types';

export class CalcApiError extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
    this.name = 'CalcApiError';
  }
}

export interface DispatchBackend {
  dispatch(request: Record<string, unknown>): Promise<unknown>;
  /** The document's reply to "openXlsx" of the file the shell holds for
   * this window, which the shell reads and opens itself (named `name`). */
  openPicked?(name: string): Promise<unknown>;
}

type Kind = 'object' | 'array' | 'string' | 'number' | 'boolean';

/** Members every reply type must carry, with their JSON kind. */
export const REPLY_SHAPES: Record<string, Record<string, Kind>> = {
  patch: { envelope: 'object' },
  snapshot: { snapshot: 'object' },
  info: { info: 'object' },
  snapshotJson: { json: 'string' },
  opened: { info: 'object', warnings: 'array', envelope: 'object' },
  saved: { bytesBase64: 'string', suggestedName: 'string' },
  documentState: { dirty: 'boolean', revision: 'number' },
  recoverySnapshot: { json: 'string', revision: 'number', dirty: 'boolean' },
  found: { cells: 'array' },
  formatted: { text: 'string' },
  filterValues: { values: 'array' },
  widestTexts: { columns: 'array' },
  validation: { result: 'object' },
  listValues: { values: 'array' },
  invalidCells: { cells: 'array' },
  lineColors: { colors: 'object' },
  sheetRules: { rules: 'array', validations: 'array' },
  charts: { charts: 'array' },
  chartData: { data: 'object' },
  sparklines: { groups: 'array' },
  recommendedChart: {},
  usedRange: {},
  names: { names: 'array' },
  nameAt: {},
  trace: { refs: 'array' },
  annotations: { annotations: 'object' },
  comments: { sheets: 'array' },
  pivotInfo: { info: 'object' },
  pivotAt: {},
  pivotItems: { items: 'array' },
  pivotRecommendations: { items: 'array' },
  goalSeek: { result: 'object' },
  decoded: { decoded: 'object' },
  preview: { rows: 'array' },
  pictures: { pictures: 'array' },
  fillPreview: {},
  areas: { areas: 'array' },
  errorChecks: { issues: 'array' },
  evaluation: { evaluation: 'object' },
  watch: { items: 'array' },
};

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function hasKind(v: unknown, kind: Kind): boolean {
  if (kind === 'object') return isObject(v);
  if (kind === 'array') return Array.isArray(v);
  return typeof v === kind;
}

function jsonText(v: unknown): string {
  try {
    return JSON.stringify(v) ?? String(v);
  } catch {
    return String(v);
  }
}

type Ok = Record<string, unknown>;

/** Checks one parsed reply against the expected type; answers the "ok" object. */
export function checkReply(reply: unknown, expected: string): Ok {
  if (!isObject(reply)) throw new CalcApiError('bad_response', `reply is not an object: ${jsonText(reply)}`);
  const keys = Object.keys(reply);
  if (keys.length === 1 && keys[0] === 'err') {
    const e = reply.err;
    if (isObject(e) && typeof e.code === 'string' && typeof e.message === 'string') throw new CalcApiError(e.code, e.message);
    throw new CalcApiError('bad_response', `malformed error reply: ${jsonText(reply)}`);
  }
  if (keys.length !== 1 || keys[0] !== 'ok' || !isObject(reply.ok)) {
    throw new CalcApiError('bad_response', `reply is neither ok nor err: ${jsonText(reply).slice(0, 200)}`);
  }
  const ok = reply.ok;
  if (ok.type !== expected) {
    throw new CalcApiError('bad_response', `expected a "${expected}" reply, got "${String(ok.type)}"`);
  }
  const shape = REPLY_SHAPES[expected] ?? {};
  for (const [member, kind] of Object.entries(shape)) {
    if (!hasKind(ok[member], kind)) throw new CalcApiError('bad_response', `"${expected}" reply lacks "${member}"`);
  }
  if (expected === 'patch' || expected === 'opened') {
    const env = ok.envelope as Record<string, unknown>;
    if (typeof env.revision !== 'number' || !isObject(env.patch)) {
      throw new CalcApiError('bad_response', 'patch envelope lacks revision/patch');
    }
  }
  return ok;
}

/** Drops members whose value is absent, so they never reach the request text. */
function req(type: string, members: Record<string, unknown> = {}): Record<string, unknown> {
  const out: Record<string, unknown> = { type };
  for (const [k, v] of Object.entries(members)) if (v !== undefined) out[k] = v;
  return out;
}

export interface OpenedReply {
  info: WorkbookInfo;
  warnings: unknown[];
  envelope: Envelope;
}

export interface SavedReply {
  bytesBase64: string;
  suggestedName: string;
  /** What the file holds otherwise than the document (a sheet saved under another name). */
  warnings?: LoadWarning[];
}

export interface DocumentState {
  dirty: boolean;
  revision: number;
  name?: string;
}

interface ChartSeries {
  [key: string]: unknown;
}

/** Copies the per-series extras (error bars, label texts) onto the series. */
export function mergeChartData(ok: Ok): Record<string, unknown> {
  const data = ok.data as Record<string, unknown>;
  const extras = ok.extras;
  if (!Array.isArray(extras) || extras.length === 0 || !Array.isArray(data.series)) return data;
  const series = (data.series as ChartSeries[]).map((s, i) => {
    const e = extras[i];
    if (!isObject(e)) return s;
    const out = { ...s };
    if (Array.isArray(e.errorBars) && e.errorBars.length > 0) out.errorBars = e.errorBars;
    if (e.labelTexts !== undefined) out.labelTexts = e.labelTexts;
    return out;
  });
  return { ...data, series };
}

export class CalcApi {
  pending = 0;
  onPending: (() => void) | null = null;
  /** While a window's first document is being put in place, edits wait for
   * it: sent earlier, one lands between the new document and the page's
   * install of it, whose clean state then hides the edit from the close
   * guard and the recovery copy. */
  private held: Promise<unknown> | null = null;

  constructor(readonly backend: DispatchBackend) {}

  private changePending(by: number): void {
    this.pending += by;
    this.onPending?.();
  }

  async call(request: Record<string, unknown>, expected: string): Promise<Ok> {
    this.changePending(1);
    let reply: unknown;
    try {
      reply = await this.backend.dispatch(request);
    } catch (e) {
      throw new CalcApiError('transport', e instanceof Error ? e.message : String(e));
    } finally {
      this.changePending(-1);
    }
    return checkReply(reply, expected);
  }

  private async member<T>(request: Record<string, unknown>, expected: string, member: string): Promise<T> {
    return (await this.call(request, expected))[member] as T;
  }

  /** Edits sent from now on wait until `done` settles. */
  holdEditsUntil(done: Promise<unknown>): void {
    const held: Promise<unknown> = done.then(
      () => this.release(held),
      () => this.release(held),
    );
    this.held = held;
  }
  private release(held: Promise<unknown>): void {
    if (this.held === held) this.held = null;
  }

  /** Applies a command; `follows` names the revision of the edit it finishes, whose undo it then joins while that edit is the newest. */
  async apply(command: CalcCommand, follows?: number): Promise<Envelope> {
    while (this.held) await this.held;
    return this.member(req('apply', follows === undefined ? { command } : { command, follows }), 'patch', 'envelope');
  }
  undo(): Promise<Envelope> {
    return this.member(req('undo'), 'patch', 'envelope');
  }
  redo(): Promise<Envelope> {
    return this.member(req('redo'), 'patch', 'envelope');
  }
  snapshot(sheet: SheetId, r0: number, c0: number, r1: number, c1: number): Promise<RegionSnapshot> {
    return this.member(req('snapshot', { sheet, r0, c0, r1, c1 }), 'snapshot', 'snapshot');
  }
  info(): Promise<WorkbookInfo> {
    return this.member(req('info'), 'info', 'info');
  }
  newDocument(): Promise<WorkbookInfo> {
    return this.member(req('newDocument'), 'info', 'info');
  }
  loadSnapshotJson(json: string): Promise<WorkbookInfo> {
    return this.member(req('loadSnapshotJson', { json }), 'info', 'info');
  }
  saveSnapshotJson(): Promise<string> {
    return this.member(req('saveSnapshotJson'), 'snapshotJson', 'json');
  }
  async openXlsx(bytesBase64: string, name: string): Promise<OpenedReply> {
    return (await this.call(req('openXlsx', { bytesBase64, name }), 'opened')) as unknown as OpenedReply;
  }
  /** Whether the back end opens a file the shell holds itself (openPicked). */
  get opensPicked(): boolean {
    return typeof this.backend.openPicked === 'function';
  }
  /** "openXlsx" of the file the shell holds for the window, run by the shell
   * on the bytes it read: they never come through the page. A failure to
   * read the file is the shell's own error, passed on as it is. */
  async openPicked(name: string): Promise<OpenedReply> {
    if (!this.backend.openPicked) throw new CalcApiError('unsupported', 'this back end opens no file by itself');
    this.changePending(1);
    let reply: unknown;
    try {
      reply = await this.backend.openPicked(name);
    } finally {
      this.changePending(-1);
    }
    return checkReply(reply, 'opened') as unknown as OpenedReply;
  }
  async saveXlsx(activeSheet: SheetId, scroll?: ViewScroll): Promise<SavedReply> {
    return (await this.call(req('saveXlsx', { activeSheet, scroll }), 'saved')) as unknown as SavedReply;
  }
  async markSaved(name?: string): Promise<DocumentState> {
    return (await this.call(req('markSaved', { name }), 'documentState')) as unknown as DocumentState;
  }
  recoverySnapshot(): Promise<Ok> {
    return this.call(req('recoverySnapshot'), 'recoverySnapshot');
  }
  restoreRecovery(json: string, name?: string): Promise<WorkbookInfo> {
    return this.member(req('restoreRecovery', { json, name }), 'info', 'info');
  }
  async documentState(): Promise<DocumentState> {
    return (await this.call(req('documentState'), 'documentState')) as unknown as DocumentState;
  }
  findCells(sheet: SheetId | null, query: string, matchCase: boolean, wholeCell: boolean): Promise<unknown[]> {
    return this.member(req('findCells', { sheet, query, matchCase, wholeCell }), 'found', 'cells');
  }
  async usedRange(sheet: SheetId): Promise<[number, number] | null> {
    const ok = await this.call(req('usedRange', { sheet }), 'usedRange');
    return Array.isArray(ok.last) ? (ok.last as [number, number]) : null;
  }
  /** Per asked column (ascending, each once), the shown texts of its cells likeliest to be its widest, with their styles. */
  widestTexts(sheet: SheetId, cols: number[]): Promise<ColumnTexts[]> {
    return this.member<ColumnTexts[]>(req('widestTexts', { sheet, cols }), 'widestTexts', 'columns');
  }
  filterValues(sheet: SheetId, col: number): Promise<unknown[]> {
    return this.member(req('filterValues', { sheet, col }), 'filterValues', 'values');
  }
  formatPreview(value: number, code: string): Promise<string> {
    return this.member(req('formatPreview', { value, code }), 'formatted', 'text');
  }
  async formatSample(value: number, code: string): Promise<{ text: string; color: string | null }> {
    const ok = await this.call(req('formatPreview', { value, code }), 'formatted');
    return { text: ok.text as string, color: (ok.color as string | undefined) ?? null };
  }
  names(sheet: SheetId): Promise<unknown[]> {
    return this.member(req('names', { sheet }), 'names', 'names');
  }
  async nameAt(sheet: SheetId, rect: Rect): Promise<string | null> {
    const ok = await this.call(req('nameAt', { sheet, rect }), 'nameAt');
    return typeof ok.name === 'string' ? ok.name : null;
  }
  precedents(sheet: SheetId, row: number, col: number): Promise<unknown[]> {
    return this.member(req('precedents', { sheet, row, col }), 'trace', 'refs');
  }
  dependents(sheet: SheetId, row: number, col: number): Promise<unknown[]> {
    return this.member(req('dependents', { sheet, row, col }), 'trace', 'refs');
  }
  errorChecks(sheet: SheetId, rules: string[]): Promise<unknown[]> {
    return this.member(req('errorChecks', { sheet, rules }), 'errorChecks', 'issues');
  }
  evaluateFormula(sheet: SheetId, row: number, col: number): Promise<unknown> {
    return this.member(req('evaluateFormula', { sheet, row, col }), 'evaluation', 'evaluation');
  }
  watchCells(cells: { sheet: SheetId; row: number; col: number }[]): Promise<unknown[]> {
    return this.member(req('watchCells', { cells }), 'watch', 'items');
  }
  validateInput(sheet: SheetId, row: number, col: number, input: string): Promise<Record<string, unknown>> {
    return this.member(req('validateInput', { sheet, row, col, input }), 'validation', 'result');
  }
  listValues(sheet: SheetId, row: number, col: number): Promise<string[]> {
    return this.member(req('listValues', { sheet, row, col }), 'listValues', 'values');
  }
  lineColors(sheet: SheetId, rect: Rect, line: number, columns = false): Promise<unknown> {
    return this.member(req('lineColors', { sheet, r0: rect.r0, c0: rect.c0, r1: rect.r1, c1: rect.c1, line, columns }), 'lineColors', 'colors');
  }
  invalidCells(sheet: SheetId): Promise<Rect[]> {
    return this.member(req('invalidCells', { sheet }), 'invalidCells', 'cells');
  }
  async sheetRules(sheet: SheetId): Promise<{ rules: unknown[]; validations: unknown[] }> {
    const ok = await this.call(req('sheetRules', { sheet }), 'sheetRules');
    return { rules: ok.rules as unknown[], validations: ok.validations as unknown[] };
  }
  sheetCharts(sheet: SheetId): Promise<unknown[]> {
    return this.member(req('sheetCharts', { sheet }), 'charts', 'charts');
  }
  async chartData(sheet: SheetId, id: number): Promise<Record<string, unknown>> {
    return mergeChartData(await this.call(req('chartData', { sheet, id }), 'chartData'));
  }
  async previewChartData(sheet: SheetId, chart: unknown): Promise<Record<string, unknown>> {
    return mergeChartData(await this.call(req('previewChartData', { sheet, chart }), 'chartData'));
  }
  sheetSparklines(sheet: SheetId): Promise<unknown[]> {
    return this.member(req('sheetSparklines', { sheet }), 'sparklines', 'groups');
  }
  async recommendedChart(sheet: SheetId, r0: number, c0: number, r1: number, c1: number): Promise<unknown | null> {
    const ok = await this.call(req('recommendedChart', { sheet, r0, c0, r1, c1 }), 'recommendedChart');
    return isObject(ok.chart) ? ok.chart : null;
  }
  /** The notes and threads of cells in the range, the links that meet it and its formula links. */
  cellAnnotations(sheet: SheetId, r0: number, c0: number, r1: number, c1: number): Promise<SheetAnnotations> {
    return this.member(req('cellAnnotations', { sheet, r0, c0, r1, c1 }), 'annotations', 'annotations');
  }
  goToSpecial(sheet: SheetId, range: Rect, row: number, col: number, kind: string, types: unknown, allLevels: boolean): Promise<Rect[]> {
    return this.member(req('goToSpecial', { sheet, range, row, col, kind, types, allLevels }), 'areas', 'areas');
  }
  fillPreview(sheet: SheetId, src: Rect, dst: Rect, mode: string): Promise<string | null> {
    return this.member(req('fillPreview', { sheet, src, dst, mode }), 'fillPreview', 'text');
  }
  /** The threads of one sheet, or of every sheet that has some (in sheet order). */
  allComments(sheet: SheetId | null): Promise<SheetThreads[]> {
    return this.member(req('allComments', { sheet }), 'comments', 'sheets');
  }
  pivotInfo(id: number): Promise<unknown> {
    return this.member(req('pivotInfo', { id }), 'pivotInfo', 'info');
  }
  async pivotAt(sheet: SheetId, row: number, col: number): Promise<unknown | null> {
    const ok = await this.call(req('pivotAt', { sheet, row, col }), 'pivotAt');
    return isObject(ok.pivot) ? ok.pivot : null;
  }
  tableFilterValues(id: number, col: number): Promise<unknown[]> {
    return this.member(req('tableFilterValues', { id, col }), 'filterValues', 'values');
  }
  goalSeek(sheet: SheetId, setCell: { row: number; col: number }, toValue: number, changingCell: { row: number; col: number }): Promise<unknown> {
    return this.member(
      req('goalSeek', { sheet, setRow: setCell.row, setCol: setCell.col, toValue, changingRow: changingCell.row, changingCol: changingCell.col }),
      'goalSeek',
      'result',
    );
  }
  decodeText(bytesBase64: string, encoding?: string): Promise<unknown> {
    return this.member(req('decodeText', { bytesBase64, encoding }), 'decoded', 'decoded');
  }
  /** The first records with each column's date order ({rows, dateOrders, dateConflicts}). */
  async splitPreview(text: string, options: unknown, max: number): Promise<{ rows: string[][]; dateOrders: ('mdy' | 'dmy' | 'ymd' | null)[]; dateConflicts: number[] }> {
    return (await this.call(req('splitPreview', { text, options, max }), 'preview')) as unknown as {
      rows: string[][];
      dateOrders: ('mdy' | 'dmy' | 'ymd' | null)[];
      dateConflicts: number[];
    };
  }
  async openText(text: string, name: string, options: unknown): Promise<OpenedReply> {
    return (await this.call(req('openText', { text, name, options }), 'opened')) as unknown as OpenedReply;
  }
  async saveCsv(sheet: SheetId, options: unknown): Promise<SavedReply> {
    return (await this.call(req('saveCsv', { sheet, options }), 'saved')) as unknown as SavedReply;
  }
  /** The sheet's pictures and the distinct images they name ({pictures, media}). */
  sheetPictures(sheet: SheetId): Promise<unknown> {
    return this.call(req('sheetPictures', { sheet }), 'pictures');
  }
  /** One picture's image whole ({contentType, data}). */
  pictureMedia(sheet: SheetId, id: number): Promise<unknown> {
    return this.member(req('pictureMedia', { sheet, id }), 'pictureMedia', 'media');
  }
  pivotItems(id: number, field: number): Promise<unknown[]> {
    return this.member(req('pivotItems', { id, field }), 'pivotItems', 'items');
  }
  recommendPivots(source: unknown): Promise<unknown[]> {
    return this.member(req('recommendPivots', { source }), 'pivotRecommendations', 'items');
  }
}
