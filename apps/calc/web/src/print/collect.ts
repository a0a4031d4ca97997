// The parts of a print job read from the store: the sheets the options name,
// each sheet's print areas and titles, its cells loaded block by block up to
// its used corner (the probe stops at 2,000,000 cells), hidden rows and
// columns left out, and its charts drawn as pictures.

import type { CalcStore } from '../store/store';
import type { Rect, SheetId, SheetInfo } from '../protocol/types';
import { printAreas, printTitles } from './names';
import type { PrintOptions } from './options';
import { layoutPart, type PrintPart, type SheetSource } from './table';
import type { Band } from './paginate';
import { lookedStyles, type CfResult } from '../grid/paint';
import { framePaint } from '../views/grid/contributions';
import { t } from '../i18n';
import { charts } from '../charts/controller';
import { anchorRect } from '../objects/frames';
import { sceneSvg } from '../charts/draw';
import type { PrintChart } from './table';

const PROBE_ROWS = 64;
const PROBE_COLS = 32;
const PROBE_CELLS = 2_000_000;
const LAST_ROW = 1048575;
const LAST_COL = 16383;

/** The last used row and column within rows [0, rows) and columns [0, cols) of the cache. */
class UsedScan {
  lastRow = -1;
  lastCol = -1;
  private rows = 0;
  private cols = 0;
  constructor(private readonly cells: Map<number, Map<number, { input?: string; spilled?: unknown }>>) {}

  /** Widens the scanned region; only rows and columns not scanned before are read. */
  grow(rows: number, cols: number): void {
    for (const [row, line] of this.cells) {
      const newRow = row >= this.rows && row < rows;
      const oldRow = row < this.rows;
      if (!newRow && !(oldRow && cols > this.cols)) continue;
      for (const [col, cv] of line) {
        if (col >= cols || (!newRow && col < this.cols)) continue;
        if (!cv.input && !cv.spilled) continue;
        if (row > this.lastRow) this.lastRow = row;
        if (col > this.lastCol) this.lastCol = col;
      }
    }
    this.rows = rows;
    this.cols = cols;
  }
}

/**
 * The used corner: the region from A1 (64 rows by 32 columns) grows by 64
 * rows while the last used row lies in its last 64 rows, and by 32 columns
 * likewise, until neither holds or the grown region would pass 2,000,000
 * cells. Blocks are fetched a stretch ahead in parallel; the corner is read
 * within the probe's own region only, so the answer is the step-by-step one.
 */
export async function probeUsed(store: CalcStore, sheet: SheetId): Promise<{ lastRow: number; lastCol: number; capped?: boolean }> {
  const AHEAD = 16 * PROBE_ROWS;
  const scan = new UsedScan(store.cache(sheet).cells);
  let rows = PROBE_ROWS;
  let cols = PROBE_COLS;
  let fetchedRows = 0;
  let fetchedCols = 0;
  for (;;) {
    if (rows > fetchedRows || cols > fetchedCols) {
      const toRows = Math.min(LAST_ROW + 1, Math.max(rows, Math.min(rows + AHEAD, Math.floor(PROBE_CELLS / cols))));
      await store.ensureRegion(sheet, 0, 0, toRows - 1, cols - 1);
      fetchedRows = toRows;
      fetchedCols = cols;
    }
    scan.grow(rows, cols);
    const used = { lastRow: scan.lastRow, lastCol: scan.lastCol };
    const growRows = used.lastRow >= rows - PROBE_ROWS && rows - 1 < LAST_ROW;
    const growCols = used.lastCol >= cols - PROBE_COLS && cols - 1 < LAST_COL;
    const nextRows = growRows ? Math.min(LAST_ROW + 1, rows + PROBE_ROWS) : rows;
    const nextCols = growCols ? Math.min(LAST_COL + 1, cols + PROBE_COLS) : cols;
    if (!growRows && !growCols) return used;
    // Cut short by the cell bound: what lies further out is not printed, and the panel says so.
    if (nextRows * nextCols > PROBE_CELLS) return { ...used, capped: true };
    rows = nextRows;
    cols = nextCols;
  }
}

function numbers(v: unknown): number[] {
  return Array.isArray(v) ? v.filter((n): n is number => typeof n === 'number' && Number.isFinite(n)) : [];
}

function sourceOf(store: CalcStore, info: SheetInfo, used: { lastRow: number; lastCol: number }): SheetSource {
  const sheet = info.id;
  const cache = store.cache(sheet);
  const geo = store.geometry(sheet);
  return {
    name: info.name,
    colWidth: (c) => (geo.col.hidden(c) ? 0 : geo.col.size(c)),
    rowHeight: (r) => (geo.row.hidden(r) ? 0 : geo.row.size(r)),
    cell: (r, c) => cache.cell(r, c),
    // the table and pivot styles' looks the grid draws print as well
    style: lookedStyles((r, c) => store.style(store.effectiveStyleId(sheet, r, c)), framePaint(store, sheet, t).tableLook),
    cf: (r, c) => cache.cf.get(r * 16384 + c) as CfResult | undefined,
    merges: cache.merges,
    breaks: { rows: numbers(info.rowBreaks), cols: numbers(info.colBreaks) },
    used,
  };
}

/** A chart of a sheet as the print pages place it: its top-left cell, px into it, size and picture. */
interface SheetChart extends PrintChart {
  /** the cell of its bottom-right corner */
  lastRow: number;
  lastCol: number;
}

let printDocs = 0;

/**
 * The sheet's charts drawn for printing: the list asked for again, each
 * chart's data fetched and the number texts of its labels waited for, so a
 * page never shows a chart half loaded. A chart sheet keeps its first chart
 * at the chart-sheet size.
 */
async function sheetCharts(store: CalcStore, sheet: SheetId, chartSheet: boolean): Promise<SheetChart[]> {
  const ctl = charts(store);
  try {
    await ctl.refreshList(sheet);
  } catch {
    return [];
  }
  const geo = store.geometry(sheet);
  const list = chartSheet ? ctl.list(sheet).slice(0, 1) : ctl.list(sheet);
  const doc = ++printDocs;
  const out: SheetChart[] = [];
  for (const object of list) {
    const rect = chartSheet ? { x: 0, y: 0, ...ctl.chartSheetSize } : anchorRect(object.anchor, geo);
    const w = Math.round(rect.w);
    const h = Math.round(rect.h);
    if (!(w >= 1 && h >= 1)) continue;
    await ctl.fetchData(sheet, object.id);
    if (!ctl.scene(sheet, object, w, h)) continue;
    // The first drawing asks for its labels' number texts; the picture is drawn again once they are in.
    await ctl.formatsSettled();
    const scene = ctl.scene(sheet, object, w, h);
    if (!scene) continue;
    const row = geo.row.indexAt(Math.max(0, rect.y));
    const col = geo.col.indexAt(Math.max(0, rect.x));
    out.push({
      row,
      col,
      dx: rect.x - geo.col.offset(col),
      dy: rect.y - geo.row.offset(row),
      w,
      h,
      svg: sceneSvg(scene, `print${doc}-${sheet}-${object.id}`),
      lastRow: geo.row.indexAt(Math.max(0, rect.y + rect.h - 1)),
      lastCol: geo.col.indexAt(Math.max(0, rect.x + rect.w - 1)),
    });
  }
  return out;
}

/** The charts whose top-left cell lies in a printed range. */
function chartsIn(list: SheetChart[], area: Rect): PrintChart[] {
  return list.filter((c) => c.row >= area.r0 && c.row <= area.r1 && c.col >= area.c0 && c.col <= area.c1).map(({ lastRow: _r, lastCol: _c, ...c }) => c);
}

/** The sheets a job prints, in tab order. */
function sheetsOf(store: CalcStore, what: PrintOptions['what']): SheetInfo[] {
  const all = store.getState().info?.sheets ?? [];
  if (what === 'workbook') return all.filter((s) => !s.hidden && !s.veryHidden);
  const active = store.sheetInfo();
  return active ? [active] : [];
}

/** The parts of the job; `capped` names the sheets whose probe stopped at the cell bound. */
export async function collectParts(store: CalcStore, o: PrintOptions, capped: string[] = []): Promise<PrintPart[]> {
  const parts: PrintPart[] = [];
  const info = store.getState().info;
  for (const sheet of sheetsOf(store, o.what)) {
    if (sheet.chartSheet) {
      // A chart sheet prints as one page: its chart fitted to the paper.
      const [chart] = await sheetCharts(store, sheet.id, true);
      if (chart) parts.push(chartSheetPart(sheet, chart));
      continue;
    }
    const probed = await probeUsed(store, sheet.id);
    if (probed.capped) capped.push(sheet.name);
    const used = { lastRow: probed.lastRow, lastCol: probed.lastCol };
    const sheetChartList = await sheetCharts(store, sheet.id, false);
    // The printed sheet reaches as far as its charts do (within the bound of cells read).
    let reach = { ...used };
    for (const c of sheetChartList) reach = { lastRow: Math.max(reach.lastRow, c.lastRow), lastCol: Math.max(reach.lastCol, c.lastCol) };
    if ((reach.lastRow !== used.lastRow || reach.lastCol !== used.lastCol) && (reach.lastRow + 1) * (reach.lastCol + 1) <= PROBE_CELLS) {
      await store.ensureRegion(sheet.id, 0, 0, reach.lastRow, reach.lastCol);
      used.lastRow = reach.lastRow;
      used.lastCol = reach.lastCol;
    }
    if (used.lastRow < 0) continue;
    const withCharts = (part: PrintPart | null, area: Rect): PrintPart | null => {
      if (!part) return null;
      const list = chartsIn(sheetChartList, area);
      if (list.length) part.charts = list;
      return part;
    };
    if (o.what === 'selection') {
      const sel = store.selectionRect();
      const area: Rect = { r0: sel.r0, c0: sel.c0, r1: Math.min(sel.r1, used.lastRow), c1: Math.min(sel.c1, used.lastCol) };
      if (area.r1 < area.r0 || area.c1 < area.c0) continue;
      await store.ensureRegion(sheet.id, area.r0, area.c0, area.r1, area.c1);
      const part = withCharts(layoutPart(sourceOf(store, sheet, used), area, {}), area);
      if (part) parts.push(part);
      continue;
    }
    const titles = printTitles(info, sheet.id);
    const areas = printAreas(info, sheet.id);
    if (areas.length === 0) {
      const part = withCharts(layoutPart(sourceOf(store, sheet, used), null, titles), { r0: 0, c0: 0, r1: used.lastRow, c1: used.lastCol });
      if (part) parts.push(part);
      continue;
    }
    for (const a of areas) {
      const r1 = Math.min(a.r1, used.lastRow);
      const c1 = Math.min(a.c1, used.lastCol);
      if (r1 < a.r0 || c1 < a.c0) continue;
      const t: { rows?: Band; cols?: Band } = titles;
      const r0 = t.rows && t.rows[0] < a.r0 ? t.rows[0] : a.r0;
      const c0 = t.cols && t.cols[0] < a.c0 ? t.cols[0] : a.c0;
      await store.ensureRegion(sheet.id, r0, c0, r1, c1);
      const part = withCharts(layoutPart(sourceOf(store, sheet, used), a, titles), { r0: a.r0, c0: a.c0, r1, c1 });
      if (part) parts.push(part);
    }
  }
  return parts;
}

/** The part of a chart sheet: no cells, one page. */
function chartSheetPart(sheet: SheetInfo, chart: PrintChart): PrintPart {
  const none: SheetSource = {
    name: sheet.name,
    colWidth: () => 0,
    rowHeight: () => 0,
    cell: () => undefined,
    style: () => ({}),
    merges: [],
    breaks: { rows: [], cols: [] },
    used: { lastRow: -1, lastCol: -1 },
  };
  return {
    sheetName: sheet.name,
    source: none,
    rows: new Int32Array(0),
    rowHeights: new Float64Array(0),
    cols: new Int32Array(0),
    colWidths: new Float64Array(0),
    breaks: { rows: [], cols: [] },
    titles: {},
    chartPage: { w: chart.w, h: chart.h, svg: chart.svg },
  };
}
