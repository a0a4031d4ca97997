// The workbook page's side of the assistant: its actions, the context it
// sends and the apply buttons. Every button runs ordinary edit commands
// through the store's checked apply (one undo step each), after the same
// formula check typed input gets.

import type { AiAction, AiAnchor, AiAttachments, AiContext, AiImage, AiTurn } from './assistant';
import { block } from './context';
import { charts } from '../charts/controller';
import { PRESETS, presetLabel } from '../charts/presets';
import { paintScene, type Scene } from '../charts/draw';
import type { ChartData, ChartObject } from '../charts/model';
import { IMAGE_LIMIT, base64Size } from './assistant';
import { AiError, type Translate } from './errors';
import { INSERT_FORMULA, WRITE_RANGE, suggestChartTool } from './tools';
import { checkFormula } from '../formula/check';
import { cellName, colLetters } from '../formula/tokenizer';
import { rangeText } from '../store/edit';
import { sheetPrefix } from '../formula/sheetRefs';
import { parseRangeRef } from '../tables/logic';
import { LAST_COL, LAST_ROW } from '../store/sheetCache';
import { sheetExtent } from '../store/region';
import type { CalcStore } from '../store/store';
import type { Rect } from '../protocol/types';

/** The chart actions: the charts page's presets are what a suggestion may name. */
export const CHART_ACTIONS_AVAILABLE = true;
export const CHART_PRESETS: readonly string[] = PRESETS.map((p) => p.id);
const CHART_POINTS = 500;
/** A chart's picture for the model: drawn at twice its frame size, the longest side at most this. */
const PICTURE_SIDE = 1568;
const DEFAULT_FRAME = { w: 480, h: 288 };

export const MAX_CELLS = 10000;
const READ_CELLS = 5000;
const MAX_FORMULAS = 300;

export interface FormulaValue {
  formula: string;
  explanation: string;
  error: string | null;
}
export interface RangeValue {
  values: string[][];
  explanation: string;
  destination: string;
}

export function parseFormulaAnswer(input: Record<string, unknown>): FormulaValue {
  const f = input.formula;
  if (typeof f !== 'string' || f.trim() === '') throw new AiError('badResponse', 'The model\'s answer is not a valid formula');
  const formula = f.trim().startsWith('=') ? f.trim() : `=${f.trim()}`;
  const err = checkFormula(formula);
  return { formula, explanation: typeof input.explanation === 'string' ? input.explanation : '', error: err ? err.message : null };
}

export function parseRangeAnswer(input: Record<string, unknown>): RangeValue {
  const v = input.values;
  if (!Array.isArray(v) || v.length === 0 || !v.every(Array.isArray)) throw new AiError('badResponse', 'The model\'s answer is not a valid range of cells');
  let count = 0;
  const values = (v as unknown[][]).map((row) =>
    row.map((c) => {
      count++;
      if (c === null) return '';
      if (typeof c === 'boolean') return c ? 'TRUE' : 'FALSE';
      if (typeof c === 'number') return String(c);
      if (typeof c === 'string') return c;
      throw new AiError('badResponse', 'The model\'s answer is not a valid range of cells');
    }),
  );
  if (count === 0) throw new AiError('badResponse', 'The model\'s answer is not a valid range of cells');
  if (count > MAX_CELLS) throw new AiError('badResponse', `The answer has ${count} cells; at most ${MAX_CELLS} are applied`);
  return { values, explanation: typeof input.explanation === 'string' ? input.explanation : '', destination: '' };
}

export interface ChartValue {
  preset: string;
  range: string;
  title: string;
  reason: string;
}

/** A suggest_chart answer: an offered preset and one cell or cell:cell (the "=" and "$" dropped, in capitals). */
export function parseChartAnswer(input: Record<string, unknown>, presets: readonly string[] = CHART_PRESETS): ChartValue {
  const preset = input.preset;
  if (typeof preset !== 'string' || !presets.includes(preset)) throw new AiError('badResponse', 'The model\'s answer is not one of the offered chart types');
  const raw = input.range;
  const range = typeof raw === 'string' ? raw.replace(/[=$\s]/g, '').toUpperCase() : '';
  if (!/^[A-Z]{1,3}[0-9]+(:[A-Z]{1,3}[0-9]+)?$/.test(range)) throw new AiError('badResponse', 'The model\'s answer is not a valid range of cells');
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  return { preset, range, title: text(input.title), reason: text(input.reason) };
}

const cellText = (v: string) => v.replace(/[\t\r\n]+/g, ' ');
const numText = (v: number | null | undefined) => (typeof v === 'number' && Number.isFinite(v) ? String(v) : '');

/** A chart's data as a tab-separated table for the model. */
export function chartDataTable(data: ChartData): string {
  const series = Array.isArray(data.series) ? data.series : [];
  if (series.length === 0) return '(no data)';
  const lines: string[] = [];
  if (typeof data.title === 'string' && data.title !== '') lines.push(`Title: ${cellText(data.title)}`);
  const name = (i: number) => cellText(typeof series[i].name === 'string' && series[i].name !== '' ? series[i].name! : `Series${i + 1}`);
  if (series.some((s) => Array.isArray(s.xValues))) {
    lines.push(['Series', 'x', 'y'].join('\t'));
    series.forEach((s, i) => {
      const ys = Array.isArray(s.values) ? s.values : [];
      const xs = Array.isArray(s.xValues) ? s.xValues : [];
      const n = Math.min(CHART_POINTS, Math.max(xs.length, ys.length));
      for (let k = 0; k < n; k++) lines.push([name(i), numText(xs[k]), numText(ys[k])].join('\t'));
    });
    return lines.join('\n');
  }
  lines.push(['Category', ...series.map((_, i) => name(i))].join('\t'));
  let n = 0;
  for (const s of series) n = Math.max(n, Array.isArray(s.categories) ? s.categories.length : 0, Array.isArray(s.values) ? s.values.length : 0);
  n = Math.min(CHART_POINTS, n);
  const cats = series.find((s) => Array.isArray(s.categories) && s.categories.length)?.categories ?? [];
  for (let k = 0; k < n; k++) lines.push([typeof cats[k] === 'string' ? cellText(cats[k]) : String(k + 1), ...series.map((s) => numText(Array.isArray(s.values) ? s.values[k] : null))].join('\t'));
  return lines.join('\n');
}

/** An answer as a note's text: no code fences, heading, bold or inline-code marks; its trimmed non-empty lines. */
export function noteText(text: string): string {
  return text
    .replace(/^\s*```.*$/gm, '')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/\*\*(.+?)\*\*|__(.+?)__/g, (_m, a, b) => a ?? b)
    .replace(/`([^`]*)`/g, '$1')
    .split(/\r\n|\r|\n/)
    .map((l) => l.trim())
    .filter((l) => l !== '')
    .join('\n');
}

/** A picture of a scene for the model: drawn on white at `scale` times its size (the longest side at most 1,568 px), PNG, else JPEG when the PNG passes 5 MiB. */
export type ScenePicture = (scene: Scene, width: number, height: number) => Promise<{ mediaType: string; data: string }>;

export const canvasPicture: ScenePicture = async (scene, width, height) => {
  const k = Math.min(2, PICTURE_SIDE / Math.max(width, height));
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * k));
  canvas.height = Math.max(1, Math.round(height * k));
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new AiError('imageUnsupported', 'The chart could not be drawn');
  ctx.fillStyle = '#FFFFFF';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.scale(canvas.width / width, canvas.height / height);
  paintScene(ctx, scene);
  for (const [type, quality] of [['image/png', undefined], ['image/jpeg', 0.85], ['image/jpeg', 0.7]] as const) {
    const url = canvas.toDataURL(type, quality);
    const data = url.slice(url.indexOf(',') + 1);
    if (url.startsWith(`data:${type};base64,`) && base64Size(data) <= IMAGE_LIMIT) return { mediaType: type, data };
  }
  throw new AiError('imageTooLarge', 'The picture is too large');
};

/** An Ask answer as one cell's input: one line, and a leading "=" kept as text. */
export function askInput(text: string): string {
  const one = text.trim().replace(/\s*(?:\r\n|\r|\n)\s*/g, ' ');
  return one.startsWith('=') ? `'${one}` : one;
}

/** Cells as tab-separated lines. */
export function cellsText(rows: string[][]): string {
  return rows.map((r) => r.map((c) => c.replace(/[\t\r\n]+/g, ' ')).join('\t')).join('\n');
}

export interface CalcAdapterDeps {
  store: CalcStore;
  t: Translate;
  /** how a chart becomes a picture (a canvas in the page) */
  picture?: ScenePicture;
}

export class CalcAdapter {
  constructor(private readonly d: CalcAdapterDeps) {}

  private sheetName(sheet = this.d.store.getState().activeSheet): string {
    return this.d.store.getState().info?.sheets.find((s) => s.id === sheet)?.name ?? '';
  }

  private selRect(): Rect {
    const { anchor, focus } = this.d.store.getState().selection;
    return { r0: Math.min(anchor.row, focus.row), c0: Math.min(anchor.col, focus.col), r1: Math.max(anchor.row, focus.row), c1: Math.max(anchor.col, focus.col) };
  }

  private clipped(r = this.selRect(), ext = this.d.store.usedExtent(this.d.store.getState().activeSheet)): Rect | null {
    if (ext.lastRow < r.r0 || ext.lastCol < r.c0) return null;
    return { r0: r.r0, c0: r.c0, r1: Math.min(r.r1, ext.lastRow), c1: Math.min(r.c1, ext.lastCol) };
  }

  /** The selection's range without the sheet, as the "Write to" field takes it. */
  selectionRange(): string {
    const { anchor, focus } = this.d.store.getState().selection;
    return rangeText(anchor, focus);
  }

  selectionLabel(): string {
    const { anchor, focus } = this.d.store.getState().selection;
    return `${sheetPrefix(this.sheetName())}${rangeText(anchor, focus)}`;
  }

  hasSelection(): boolean {
    const c = this.clipped();
    if (!c) return false;
    const cache = this.d.store.cache(this.d.store.getState().activeSheet);
    for (let r = c.r0; r <= Math.min(c.r1, c.r0 + 200); r++) for (let col = c.c0; col <= c.c1; col++) if (cache.cell(r, col)?.input) return true;
    return false;
  }

  documentSize(): number {
    let n = 0;
    for (const s of this.visibleSheets()) {
      const e = this.d.store.usedExtent(s.id);
      if (e.lastRow >= 0) n += (e.lastRow + 1) * (e.lastCol + 1) * 6;
    }
    return n;
  }

  private visibleSheets() {
    return (this.d.store.getState().info?.sheets ?? []).filter((s) => !s.hidden && !s.veryHidden);
  }

  /** The text of a range (at most 5,000 cells) and its formulas. */
  private async read(sheet: number, r: Rect): Promise<{ text: string; formulas: string[]; cut: boolean; last: Rect }> {
    const cols = Math.min(r.c1 - r.c0 + 1, READ_CELLS);
    const rows = Math.min(r.r1 - r.r0 + 1, Math.max(1, Math.floor(READ_CELLS / cols)));
    const last = { r0: r.r0, c0: r.c0, r1: r.r0 + rows - 1, c1: r.c0 + cols - 1 };
    await this.d.store.ensureRegion(sheet, last.r0, last.c0, last.r1, last.c1);
    const cache = this.d.store.cache(sheet);
    const lines: string[][] = [];
    const formulas: string[] = [];
    for (let row = last.r0; row <= last.r1; row++) {
      const line: string[] = [];
      for (let col = last.c0; col <= last.c1; col++) {
        const v = cache.cell(row, col);
        line.push(v?.display ?? '');
        if (v?.input.startsWith('=') && formulas.length < MAX_FORMULAS) formulas.push(`${cellName(row, col)}: ${v.input}`);
      }
      lines.push(line);
    }
    return { text: cellsText(lines), formulas, cut: rows < r.r1 - r.r0 + 1 || cols < r.c1 - r.c0 + 1, last };
  }

  async context(includeDocument: boolean): Promise<AiContext> {
    const st = this.d.store.getState();
    const sheet = st.activeSheet;
    const prefix = sheetPrefix(this.sheetName());
    const active = st.selection.anchor;
    const activeCell = this.d.store.cache(sheet).cell(active.row, active.col);
    const facts = [`Active cell: ${prefix}${cellName(active.row, active.col)}${activeCell?.input.startsWith('=') ? `, formula ${activeCell.input}` : ''}`];
    // what the model reads comes from the document's extent, not the rows the page has loaded
    const ext = await sheetExtent(this.d.store, sheet);
    const c = ext ? this.clipped(this.selRect(), ext) : null;
    let selection = '';
    let selectionCut = false;
    if (c) {
      const got = await this.read(sheet, c);
      selection = got.text;
      selectionCut = got.cut;
      facts.push(
        `Selection: ${this.selectionLabel()} (the selection text below starts at ${cellName(c.r0, c.c0)}; columns ${colLetters(c.c0)}–${colLetters(got.last.c1)}, tab-separated${got.cut ? ', cut off' : ''})`,
      );
      if (got.formulas.length) facts.push(`Formulas in the selection:\n${got.formulas.join('\n')}`);
    } else facts.push(`Selection: ${this.selectionLabel()}`);
    const sheets = this.visibleSheets();
    const ctx: AiContext = {
      app: 'calc',
      title: st.name ?? 'Untitled',
      description: `Spreadsheet workbook with ${sheets.length} sheet(s): ${sheets.map((s) => s.name).join(', ')}. Active sheet: ${this.sheetName()}.`,
      selectionLabel: this.selectionLabel(),
      selection,
      selectionCut,
      facts,
    };
    if (includeDocument) {
      const parts: string[] = [];
      for (const s of sheets) {
        const e = await sheetExtent(this.d.store, s.id);
        if (!e || e.lastRow < 0) continue;
        const got = await this.read(s.id, { r0: 0, c0: 0, r1: e.lastRow, c1: e.lastCol });
        parts.push(`Sheet ${s.name} (A1:${cellName(e.lastRow, e.lastCol)}${got.cut ? ', cut off' : ''}):\n${got.text}${got.formulas.length ? `\nFormulas:\n${got.formulas.join('\n')}` : ''}`);
      }
      ctx.document = parts.join('\n\n');
    }
    return ctx;
  }

  anchor(): AiAnchor {
    const st = this.d.store.getState();
    const a: AiAnchor = { sheet: st.activeSheet, row: st.selection.anchor.row, col: st.selection.anchor.col, range: this.selRect() };
    const chart = this.selectedChart();
    if (chart) a.chart = String(chart.object.id);
    return a;
  }

  /** The selected chart and its sheet. */
  private selectedChart(): { sheet: number; object: ChartObject } | null {
    // A page without the charts controller (a reduced store) has no chart to select.
    const ctl = this.d.store.controllers?.charts as ReturnType<typeof charts> | undefined;
    const o = ctl?.selectedChart();
    return o && ctl?.selected ? { sheet: ctl.selected.sheet, object: o } : null;
  }

  /** The selected chart's data as a chart_data block and, when the model takes pictures, the chart drawn at its frame size. */
  async chartAttachments(images: boolean): Promise<AiAttachments> {
    const sel = this.selectedChart();
    if (!sel) throw new Error(this.d.t('ai.action.noChart'));
    const ctl = charts(this.d.store);
    const { sheet, object } = sel;
    await ctl.fetchData(sheet, object.id);
    const data = ctl.dataOf(sheet, object) ?? { series: [] };
    const text = block('chart_data', chartDataTable(data));
    if (!images) return { images: [], text };
    const frame = ctl.frames(sheet).find((f) => f.object.id === object.id);
    const w = Math.max(1, Math.round(frame && frame.rect.w >= 1 ? frame.rect.w : DEFAULT_FRAME.w));
    const h = Math.max(1, Math.round(frame && frame.rect.h >= 1 ? frame.rect.h : DEFAULT_FRAME.h));
    const scene = ctl.scene(sheet, object, w, h);
    if (!scene) return { images: [], text };
    const pic = await (this.d.picture ?? canvasPicture)(scene, w, h);
    const image: AiImage = { label: object.name || this.d.t('ai.chart.picture'), ...pic };
    return { images: [image], text };
  }

  /** "Insert chart": the suggested range selected, then the preset inserted from it (one undo step). */
  async insertChart(value: ChartValue, anchor: AiAnchor): Promise<string> {
    const t = this.d.t;
    const r = parseRangeRef(value.range);
    if (!r) throw new Error(t('ai.apply.enterRange'));
    this.d.store.cancelEditNow();
    if (this.d.store.getState().activeSheet !== anchor.sheet) throw new Error(t('ai.apply.refused'));
    this.d.store.select({ anchor: { row: r.r0, col: r.c0 }, focus: { row: r.r1, col: r.c1 } });
    if (!(await charts(this.d.store).insertPreset(value.preset))) throw new Error(t('ai.apply.refused'));
    return t('ai.apply.chartInserted');
  }

  /** "Insert as note": the answer as a note of the chart's anchor cell (else the turn's anchor cell). */
  async insertNote(text: string, anchor: AiAnchor): Promise<string> {
    const t = this.d.t;
    const body = noteText(text);
    if (body === '') throw new Error(t('ai.apply.refused'));
    let at = { sheet: anchor.sheet, row: anchor.row, col: anchor.col };
    if (anchor.chart !== undefined) {
      const ctl = charts(this.d.store);
      const o = ctl.get(anchor.sheet, Number(anchor.chart));
      const a = o?.anchor;
      if (a && a.type !== 'absolute') at = { sheet: anchor.sheet, row: a.from.row, col: a.from.col };
    }
    this.d.store.cancelEditNow();
    if (!(await this.d.store.applyChecked({ type: 'setNote', sheet: at.sheet, row: at.row, col: at.col, text: [{ text: body }] }))) throw new Error(t('ai.apply.refused'));
    return t('ai.apply.noteAdded', { cell: cellName(at.row, at.col) });
  }

  private async setInput(anchor: AiAnchor, input: string): Promise<string> {
    const err = checkFormula(input);
    if (err) throw new Error(err.message);
    this.d.store.cancelEditNow();
    const ok = await this.d.store.applyChecked({ type: 'setInput', sheet: anchor.sheet, row: anchor.row, col: anchor.col, input });
    if (!ok) throw new Error(this.d.t('ai.apply.refused'));
    return this.d.t('ai.apply.inserted', { cell: cellName(anchor.row, anchor.col) });
  }

  /** Writes a transform's cells as one compound command. */
  async writeRange(value: RangeValue, anchor: AiAnchor): Promise<string> {
    const t = this.d.t;
    const typed = value.destination.trim();
    const dest = typed ? parseRangeRef(typed) : anchor.range;
    if (!dest) throw new Error(t('ai.apply.enterRange'));
    const bad: string[] = [];
    value.values.forEach((row, i) =>
      row.forEach((c, j) => {
        const e = checkFormula(c);
        if (e && bad.length < 3) bad.push(`${cellName(dest.r0 + i, dest.c0 + j)}: ${e.message}`);
      }),
    );
    if (bad.length) throw new Error(t('ai.apply.badFormulas', { list: bad.join('; ') }));
    const width = Math.max(...value.values.map((r) => r.length));
    if (dest.r0 + value.values.length - 1 > LAST_ROW || dest.c0 + width - 1 > LAST_COL) throw new Error(t('calc.pasteTooBig'));
    const commands = value.values.flatMap((row, i) => row.map((input, j) => ({ type: 'setInput' as const, sheet: anchor.sheet, row: dest.r0 + i, col: dest.c0 + j, input })));
    this.d.store.cancelEditNow();
    if (!(await this.d.store.applyChecked({ type: 'compound', commands }))) throw new Error(t('ai.apply.refused'));
    const written = { r0: dest.r0, c0: dest.c0, r1: dest.r0 + value.values.length - 1, c1: dest.c0 + width - 1 };
    const label = rangeText({ row: written.r0, col: written.c0 }, { row: written.r1, col: written.c1 });
    return t('ai.apply.written', { range: label });
  }

  actions(): AiAction[] {
    const t = this.d.t;
    const store = this.d.store;
    const activeFormula = () => {
      const st = store.getState();
      const v = store.cache(st.activeSheet).cell(st.selection.anchor.row, st.selection.anchor.col);
      return v?.input.startsWith('=') ? v.input : null;
    };
    const chartsOff = () => (CHART_ACTIONS_AVAILABLE ? null : t('ai.action.needsCharts'));
    const noChart = () => chartsOff() ?? (this.selectedChart() ? null : t('ai.action.noChart'));
    return [
      {
        id: 'formula',
        label: t('ai.action.formula'),
        input: { placeholder: t('ai.action.formula.placeholder'), required: true },
        effort: 'medium',
        tool: INSERT_FORMULA,
        task: (input, ctx) => `Write a formula for the active cell (${ctx.facts[0]}) that does this: ${input}. Use the cells of the context where they fit.`,
        parse: parseFormulaAnswer,
        apply: [
          {
            label: t('ai.apply.insertFormula'),
            disabled: (v) => (v as FormulaValue).error,
            run: (v, turn: AiTurn) => this.setInput(turn.anchor, (v as FormulaValue).formula),
          },
        ],
      },
      {
        id: 'explain',
        label: t('ai.action.explain'),
        task: () => 'Explain the formula of the active cell in plain words: what it calculates and how. Be brief (a few sentences); no Markdown.',
        unavailable: () => (activeFormula() ? null : t('ai.action.noFormula')),
        apply: [],
      },
      {
        id: 'transform',
        label: t('ai.action.transform'),
        input: { placeholder: t('ai.action.transform.placeholder'), required: true },
        needsSelection: true,
        effort: 'medium',
        tool: WRITE_RANGE,
        task: (input) => `Transform the selected cells as follows: ${input}. Return the resulting cells (all rows and columns of the result, top-left first). Keep cells you do not change.`,
        parse: parseRangeAnswer,
        apply: [{ label: t('ai.apply.apply'), run: (v, turn) => this.writeRange(v as RangeValue, turn.anchor) }],
      },
      {
        id: 'chart',
        label: t('ai.action.chart'),
        needsSelection: true,
        tool: suggestChartTool(CHART_PRESETS),
        task: () => 'Suggest the chart that shows the selected data best: a chart type and the data range (with headers).',
        parse: (input) => {
          const v = parseChartAnswer(input);
          return { ...v, summary: t('ai.chart.summary', { kind: t(presetLabel(v.preset)), range: v.range }) };
        },
        unavailable: chartsOff,
        apply: [{ label: t('ai.apply.insertChart'), run: (v, turn) => this.insertChart(v as ChartValue, turn.anchor) }],
      },
      {
        id: 'explainChart',
        label: t('ai.action.explainChart'),
        task: () => 'Explain the attached chart: what it shows, the main trend or comparison, and anything notable (highest and lowest values, outliers). Take exact values from the data table in <chart_data>, not from the picture. A short paragraph or a few short lines of plain text, no Markdown.',
        unavailable: noChart,
        attachments: (_ctx, images) => this.chartAttachments(images),
        apply: [{ label: t('ai.apply.insertNote'), run: (v, turn) => this.insertNote(String(v), turn.anchor) }],
      },
    ];
  }

  /** The free question; its answer goes into the active cell on request. */
  askAction(): AiAction {
    const t = this.d.t;
    return {
      id: 'ask',
      label: t('ai.action.ask'),
      input: { placeholder: t('ai.prompt.placeholder'), required: true },
      system:
        'Answer the user\'s request about their document. If the answer is text meant for the document, write it as plain text without Markdown. Return only the resulting text – no preface, no quotes around it, no explanations, and no Markdown (no **, #, backticks, tables or list markers); it may be inserted into the document exactly as you write it. Separate paragraphs with a blank line.',
      task: (input) => input,
      apply: [{ label: t('ai.apply.insertActive'), run: (v, turn) => this.setInput(turn.anchor, askInput(String(v))) }],
    };
  }
}
