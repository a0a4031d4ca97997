// Copy, cut and paste, Paste Special, the fill commands and the format
// painter. The page keeps the clip record and chooses the rectangles; the
// back end's pasteRange and fillRange do the work (moving references,
// series), each as one command and so one undo step.

import type { CalcCommand, CellView, Rect } from '../protocol/types';
import type { StoreCore } from '../store/core';
import { LAST_COL, LAST_ROW, inRect, rectsOverlap } from '../store/sheetCache';
import { buildTsv, MAX_PASTE_CELLS, normaliseClipText, parseTsv } from './tsv';
import { clipToExtent, runEnd, sheetExtent } from '../store/region';

export interface ClipCell {
  dr: number;
  dc: number;
  input: string;
  style?: number;
}

export interface ClipRecord {
  sheet: number;
  range: Rect;
  cells: ClipCell[];
  cut: boolean;
  tsv: string;
  /** Only when the range holds spilled cells: spilled cells with their shown value as input. */
  values?: ClipCell[];
}

export type PasteParts =
  | 'all'
  | 'formulas'
  | 'values'
  | 'formats'
  | 'comments'
  | 'validation'
  | 'allExceptBorders'
  | 'columnWidths'
  | 'formulasAndNumberFormats'
  | 'valuesAndNumberFormats'
  | 'allAndColumnWidths';
export type PasteOperation = 'none' | 'add' | 'subtract' | 'multiply' | 'divide';
export type PasteSpecialOptions = { parts?: PasteParts; operation?: PasteOperation; skipBlanks?: boolean; transpose?: boolean } | { link: true };
export type FillMode = 'auto' | 'alternate' | 'copy' | 'series';

const rows = (r: Rect) => r.r1 - r.r0 + 1;
const cols = (r: Rect) => r.c1 - r.c0 + 1;
const single = (r: Rect) => r.r0 === r.r1 && r.c0 === r.c1;

/** Tiling of a block over a selection: repeats when the selection is a larger whole multiple. */
export function tiling(sel: Rect, h: number, w: number): { repeatRows: number; repeatCols: number } {
  const sr = rows(sel);
  const sc = cols(sel);
  if (sr % h === 0 && sc % w === 0 && (sr > h || sc > w)) return { repeatRows: sr / h, repeatCols: sc / w };
  return { repeatRows: 1, repeatCols: 1 };
}

/** The fill target for a pointer over cell e beyond the selection t; null inside. The vertical distance wins ties. */
export function fillTarget(t: Rect, e: { row: number; col: number }): Rect | null {
  const down = e.row - t.r1;
  const up = t.r0 - e.row;
  const right = e.col - t.c1;
  const left = t.c0 - e.col;
  const v = Math.max(down, up);
  const h = Math.max(right, left);
  if (v <= 0 && h <= 0) return null;
  if (v >= h) return down > 0 ? { r0: t.r1 + 1, c0: t.c0, r1: e.row, c1: t.c1 } : { r0: e.row, c0: t.c0, r1: t.r0 - 1, c1: t.c1 };
  return right > 0 ? { r0: t.r0, c0: t.c1 + 1, r1: t.r1, c1: e.col } : { r0: t.r0, c0: e.col, r1: t.r1, c1: t.c0 - 1 };
}

export const union = (a: Rect, b: Rect): Rect => ({ r0: Math.min(a.r0, b.r0), c0: Math.min(a.c0, b.c0), r1: Math.max(a.r1, b.r1), c1: Math.max(a.c1, b.c1) });

export class ClipOps {
  record: ClipRecord | null = null;
  private painterSource: ClipRecord | null = null;

  constructor(private readonly store: StoreCore) {}

  private get sheet(): number {
    return this.store.getState().activeSheet;
  }

  hasClip = (): boolean => this.record !== null;

  /** The copied range: the selection with its last row and column clamped to the used area. */
  private copiedRange(ext = this.store.usedExtent()): Rect {
    return clipToExtent(this.store.selectionRect(), ext);
  }

  /** The copied range clamped to the document's used extent; undefined when the document refused. */
  private async exactCopiedRange(sheet: number): Promise<Rect | undefined> {
    const ext = await sheetExtent(this.store, sheet);
    return ext && this.copiedRange(ext);
  }

  /** Whether every block of a rectangle is in the cache. */
  loaded(sheet: number, r: Rect): boolean {
    const cache = this.store.cache(sheet);
    for (let br = Math.floor(r.r0 / 64); br <= Math.floor(r.r1 / 64); br++)
      for (let bc = Math.floor(r.c0 / 32); bc <= Math.floor(r.c1 / 32); bc++) if (!cache.loaded.has(`${br}:${bc}`)) return false;
    return true;
  }

  /** The clip record of a rectangle of the cached cells. */
  buildRecord(sheet: number, range: Rect, cut: boolean): ClipRecord {
    const cache = this.store.cache(sheet);
    const cells: ClipCell[] = [];
    const values: ClipCell[] = [];
    let spilled = false;
    const h = rows(range);
    const w = cols(range);
    const grid: string[][] = Array.from({ length: h }, () => new Array<string>(w).fill(''));
    const visit = (v: CellView) => {
      if (!inRect(range, v.row, v.col)) return;
      const style = this.store.effectiveStyleId(sheet, v.row, v.col);
      const dr = v.row - range.r0;
      const dc = v.col - range.c0;
      let input = v.input;
      let value = v.input;
      if (v.spilled) {
        spilled = true;
        const inside = inRect(range, v.spilled[0], v.spilled[1]);
        value = v.display;
        input = inside || cut ? '' : v.display;
      }
      grid[dr][dc] = v.kind === 'number' ? v.display.trim() : v.display;
      if (input || style) cells.push(style ? { dr, dc, input, style } : { dr, dc, input });
      if (value || style) values.push(style ? { dr, dc, input: value, style } : { dr, dc, input: value });
    };
    if (h <= cache.cells.size) {
      for (let row = range.r0; row <= range.r1; row++) for (const v of cache.cells.get(row)?.values() ?? []) visit(v);
    } else for (const v of cache.allCells()) visit(v);
    const order = (a: ClipCell, b: ClipCell) => a.dr - b.dr || a.dc - b.dc;
    cells.sort(order);
    values.sort(order);
    return { sheet, range, cells, cut, tsv: buildTsv(grid), ...(spilled ? { values } : {}) };
  }

  /** Copy or cut: keeps the record and the text copy, sets the clip mark; answers the text. */
  copy = async (cut: boolean): Promise<string> => {
    const sheet = this.sheet;
    const range = await this.exactCopiedRange(sheet);
    if (!range) return '';
    if (!this.loaded(sheet, range)) await this.store.ensureRegion(sheet, range.r0, range.c0, range.r1, range.c1);
    return this.copyNow(cut, range);
  };

  /** Copy from the cache as it is (the keyboard's copy event needs the text at once). */
  copyNow(cut: boolean, range = this.copiedRange()): string {
    const sheet = this.sheet;
    const rec = this.buildRecord(sheet, range, cut);
    this.record = rec;
    this.store.clipboard = rec.tsv;
    this.store.set({ clipMark: { sheet, range: rec.range, cut } });
    return rec.tsv;
  }

  /** Ends a pending copy or cut. */
  clearClip = (): void => {
    this.record = null;
    this.store.clipboard = null;
    if (this.store.getState().clipMark && !this.store.getState().painter) this.store.set({ clipMark: null });
  };

  /** Forgets the record when the store forgot its mark (new document, removed sheet, an edit). */
  private current(): ClipRecord | null {
    const mark = this.store.getState().clipMark;
    if (this.record && !this.store.getState().painter && (!mark || mark.sheet !== this.record.sheet)) this.record = null;
    if (this.record && !this.store.getState().info?.sheets.some((s) => s.id === this.record!.sheet)) this.record = null;
    return this.record;
  }

  private refuse(key: string): false {
    this.store.pushError(new Error(this.store.t(key)));
    return false;
  }

  /** The guards of a paste or fill: not too many cells, no merge cut through, no part of a spilled array changed. */
  private guardArea(area: Rect, sheet = this.sheet): boolean {
    if (rows(area) * cols(area) > MAX_PASTE_CELLS) return this.refuse('calc.pasteTooLarge');
    if (this.store.merges(sheet).some((m) => rectsOverlap(m, area) && !(m.r0 >= area.r0 && m.r1 <= area.r1 && m.c0 >= area.c0 && m.c1 <= area.c1)))
      return this.refuse('calc.mergeSplit');
    return this.guardArray(area, sheet);
  }

  private guardArray(area: Rect, sheet: number): boolean {
    const cache = this.store.cache(sheet);
    const check = (v: CellView) => !(v.spilled && inRect(area, v.row, v.col) && !inRect(area, v.spilled[0], v.spilled[1]));
    if (rows(area) <= cache.cells.size) {
      for (let row = area.r0; row <= area.r1; row++) for (const v of cache.cells.get(row)?.values() ?? []) if (!check(v)) return this.refuse('calc.arrayPart');
    } else for (const v of cache.allCells()) if (!check(v)) return this.refuse('calc.arrayPart');
    return true;
  }

  private selectArea(area: Rect): void {
    this.store.select({ anchor: { row: area.r0, col: area.c0 }, focus: { row: area.r1, col: area.c1 } });
  }

  /** Pastes the pending clip or a text; answers whether a command was sent. */
  paste = async (text?: string | null, mode: 'all' | 'valuesOnly' = 'all'): Promise<boolean> => {
    const st = this.store;
    if (!st.getState().info) return false;
    const rec = this.current();
    const sel = st.selectionRect();
    const sheet = this.sheet;
    if (rec && (text == null || text === '' || normaliseClipText(text) === normaliseClipText(rec.tsv))) {
      const h = rows(rec.range);
      const w = cols(rec.range);
      const rep = rec.cut ? { repeatRows: 1, repeatCols: 1 } : tiling(sel, h, w);
      const area = { r0: sel.r0, c0: sel.c0, r1: Math.min(LAST_ROW, sel.r0 + h * rep.repeatRows - 1), c1: Math.min(LAST_COL, sel.c0 + w * rep.repeatCols - 1) };
      if (sel.r0 + h * rep.repeatRows - 1 > LAST_ROW || sel.c0 + w * rep.repeatCols - 1 > LAST_COL) return this.refuse('calc.pasteTooBig');
      if (!this.guardArea(area)) return false;
      if (rec.cut && !this.guardArray(rec.range, rec.sheet)) return false;
      const cells = mode === 'valuesOnly' && !rec.cut && rec.values ? rec.values : rec.cells;
      const command: CalcCommand = {
        type: 'pasteRange',
        sheet,
        r0: sel.r0,
        c0: sel.c0,
        src: { sheet: rec.sheet, ...rec.range },
        cells,
        mode: rec.cut ? 'all' : mode,
        cut: rec.cut,
        ...rep,
        annotations: true,
      };
      if (rec.cut) {
        this.record = null;
        st.clipboard = null;
        st.set({ clipMark: null });
      }
      this.selectArea(area);
      return st.applyChecked(command);
    }
    if (text == null) return false;
    const parsed = parseTsv(text);
    if ('error' in parsed) return this.refuse('calc.pasteTooLarge');
    const h = parsed.rows.length;
    const w = Math.max(1, parsed.width);
    const rep = tiling(sel, h, w);
    if (sel.r0 + h * rep.repeatRows - 1 > LAST_ROW || sel.c0 + w * rep.repeatCols - 1 > LAST_COL) return this.refuse('calc.pasteTooBig');
    const area = { r0: sel.r0, c0: sel.c0, r1: sel.r0 + h * rep.repeatRows - 1, c1: sel.c0 + w * rep.repeatCols - 1 };
    if (!this.guardArea(area)) return false;
    const cells: ClipCell[] = [];
    parsed.rows.forEach((r, dr) => r.forEach((input, dc) => cells.push({ dr, dc, input })));
    this.selectArea(area);
    return st.applyChecked({
      type: 'pasteRange',
      sheet,
      r0: sel.r0,
      c0: sel.c0,
      src: { sheet, r0: sel.r0, c0: sel.c0, r1: sel.r0 + h - 1, c1: sel.c0 + w - 1 },
      cells,
      mode: 'all',
      cut: false,
      ...rep,
    });
  };

  /** Paste Special from a pending copy of this page. */
  pasteSpecial = async (options: PasteSpecialOptions): Promise<boolean> => {
    const st = this.store;
    const rec = this.current();
    if (!rec || rec.cut) return this.refuse('calc.paste.needCopy');
    const sel = st.selectionRect();
    const transpose = 'transpose' in options && !!options.transpose;
    const link = 'link' in options;
    const h = transpose ? cols(rec.range) : rows(rec.range);
    const w = transpose ? rows(rec.range) : cols(rec.range);
    const rep = transpose || link ? { repeatRows: 1, repeatCols: 1 } : tiling(sel, h, w);
    if (sel.r0 + h * rep.repeatRows - 1 > LAST_ROW || sel.c0 + w * rep.repeatCols - 1 > LAST_COL) return this.refuse('calc.pasteTooBig');
    const area = { r0: sel.r0, c0: sel.c0, r1: sel.r0 + h * rep.repeatRows - 1, c1: sel.c0 + w * rep.repeatCols - 1 };
    if (!this.guardArea(area)) return false;
    this.selectArea(area);
    const special: Record<string, unknown> = link ? { link: true } : { ...options };
    return st.applyChecked({
      type: 'pasteRange',
      sheet: this.sheet,
      r0: sel.r0,
      c0: sel.c0,
      src: { sheet: rec.sheet, ...rec.range },
      cells: rec.cells,
      mode: 'all',
      cut: false,
      ...rep,
      annotations: true,
      special,
    });
  };

  // ---- fill ----

  /** The last drag fill while it is the document's latest change: the Auto Fill Options can redo it another way. */
  lastFill: { sheet: number; src: Rect; target: Rect; revision: number; before: ClipRecord } | null = null;

  /** Fills a target next to the selection; the selection becomes both, the anchor kept. */
  fill = async (target: Rect, mode: FillMode): Promise<boolean> => {
    const st = this.store;
    const src = st.selectionRect();
    const all = union(src, target);
    if (!this.guardArea(all)) return false;
    if (!this.guardArray(target, this.sheet)) return false;
    const anchor = st.getState().selection.anchor;
    const focus = { row: anchor.row === all.r0 ? all.r1 : all.r0, col: anchor.col === all.c0 ? all.c1 : all.c0 };
    st.select({ anchor, focus });
    const sheet = this.sheet;
    const before = this.buildRecord(sheet, target, false);
    const ok = await st.applyChecked({ type: 'fillRange', sheet, src, dst: target, mode });
    this.lastFill = ok ? { sheet, src, target, revision: st.getState().revision, before } : null;
    return ok;
  };

  /** Whether the Auto Fill Options apply: the last fill is the latest change. */
  fillOptions(): { src: Rect; target: Rect } | null {
    const f = this.lastFill;
    const st = this.store.getState();
    if (!f || f.revision !== st.revision || f.sheet !== st.activeSheet || st.edit) return null;
    return f;
  }

  /** The commands that lay the source's formats over the target, tile by tile (the last tile cut to fit). */
  private formatTiles(sheet: number, src: Rect, target: Rect): CalcCommand[] {
    const rec = this.buildRecord(sheet, src, false);
    const h = rows(src);
    const w = cols(src);
    const out: CalcCommand[] = [];
    for (let r = target.r0; r <= target.r1; r += h)
      for (let c = target.c0; c <= target.c1; c += w) {
        const th = Math.min(h, target.r1 - r + 1);
        const tw = Math.min(w, target.c1 - c + 1);
        const part = { r0: src.r0, c0: src.c0, r1: src.r0 + th - 1, c1: src.c0 + tw - 1 };
        out.push({
          type: 'pasteRange',
          sheet,
          r0: r,
          c0: c,
          src: { sheet, ...part },
          cells: rec.cells.filter((x) => x.dr < th && x.dc < tw).map((x) => ({ dr: x.dr, dc: x.dc, input: '', style: x.style ?? 0 })),
          mode: 'formatsOnly',
          cut: false,
          repeatRows: 1,
          repeatCols: 1,
        });
      }
    return out;
  }

  /** Redoes the last fill as copies, a series, its formats only or without its formats: one step in place of the fill. */
  refill = async (kind: 'copy' | 'series' | 'formats' | 'noFormats'): Promise<boolean> => {
    const st = this.store;
    const f = this.fillOptions() ? this.lastFill! : null;
    if (!f) return false;
    this.lastFill = null;
    await st.undo();
    const { sheet, src, target, before } = f;
    let cmds: CalcCommand[];
    if (kind === 'copy' || kind === 'series') cmds = [{ type: 'fillRange', sheet, src, dst: target, mode: kind }];
    else if (kind === 'formats') cmds = this.formatTiles(sheet, src, target);
    else
      cmds = [
        { type: 'fillRange', sheet, src, dst: target, mode: 'auto' },
        { type: 'pasteRange', sheet, r0: target.r0, c0: target.c0, src: { sheet, ...target }, cells: before.cells.map((x) => ({ dr: x.dr, dc: x.dc, input: '', style: x.style ?? 0 })), mode: 'formatsOnly', cut: false, repeatRows: 1, repeatCols: 1 },
      ];
    const ok = await st.applyAll(cmds);
    if (ok) this.lastFill = { ...f, revision: st.getState().revision };
    return ok;
  };

  /** Ctrl+D and Ctrl+R: copies the first row (column) over the rest, or the one before into a single line. */
  fillCopy = async (direction: 'down' | 'right'): Promise<boolean> => {
    const st = this.store;
    const r = st.selectionRange();
    let src: Rect;
    let dst: Rect;
    if (direction === 'down') {
      if (r.r0 === r.r1) {
        if (r.r0 === 0) return false;
        src = { ...r, r0: r.r0 - 1, r1: r.r0 - 1 };
        dst = r;
      } else {
        src = { ...r, r1: r.r0 };
        dst = { ...r, r0: r.r0 + 1 };
      }
    } else if (r.c0 === r.c1) {
      if (r.c0 === 0) return false;
      src = { ...r, c0: r.c0 - 1, c1: r.c0 - 1 };
      dst = r;
    } else {
      src = { ...r, c1: r.c0 };
      dst = { ...r, c0: r.c0 + 1 };
    }
    if (!this.guardArea(union(src, dst))) return false;
    return st.applyChecked({ type: 'fillRange', sheet: this.sheet, src, dst, mode: 'copy' });
  };

  /** Double-click on the fill handle: down as far as the filled column beside the selection reaches. */
  fillToData = async (mode: FillMode = 'auto'): Promise<boolean> => {
    const st = this.store;
    const t = st.selectionRect();
    const cache = st.cache(this.sheet);
    const filled = (row: number, col: number) => {
      const v = cache.cell(row, col);
      return !!v && (!!v.input || !!v.spilled);
    };
    for (const col of [t.c0 - 1, t.c1 + 1]) {
      if (col < 0 || col > LAST_COL || !filled(t.r1 + 1, col)) continue;
      // the run may go on past the rows the page holds
      const end = await runEnd(st, this.sheet, col, t.r1 + 1);
      if (end === undefined) return false;
      return this.fill({ r0: t.r1 + 1, c0: t.c0, r1: end, c1: t.c1 }, mode);
    }
    return false;
  };

  // ---- the format painter ----

  startFormatPainter = async (sticky: boolean): Promise<void> => {
    const st = this.store;
    if (st.getState().painter && !sticky) return this.stopFormatPainter();
    const sheet = this.sheet;
    const range = await this.exactCopiedRange(sheet);
    if (!range) return;
    if (!this.loaded(sheet, range)) await st.ensureRegion(sheet, range.r0, range.c0, range.r1, range.c1);
    this.painterSource = this.buildRecord(sheet, range, false);
    st.set({ painter: { sticky }, clipMark: { sheet, range, cut: false } });
  };

  stopFormatPainter = (): void => {
    const st = this.store;
    if (!st.getState().painter) return;
    this.painterSource = null;
    const rec = this.record;
    st.set({ painter: null, clipMark: rec ? { sheet: rec.sheet, range: rec.range, cut: rec.cut } : null });
  };

  /** A selection gesture ended: with the painter on, its formats go onto the new selection. */
  selectionDone = async (): Promise<boolean> => {
    const st = this.store;
    const painter = st.getState().painter;
    const src = this.painterSource;
    if (!painter || !src) return false;
    const sel = st.selectionRect();
    const h = rows(src.range);
    const w = cols(src.range);
    const rep = tiling(sel, h, w);
    if (!painter.sticky) this.stopFormatPainter();
    const area = { r0: sel.r0, c0: sel.c0, r1: Math.min(LAST_ROW, sel.r0 + h * rep.repeatRows - 1), c1: Math.min(LAST_COL, sel.c0 + w * rep.repeatCols - 1) };
    if (!this.guardArea(area)) return false;
    this.selectArea(area);
    const base = { type: 'pasteRange', sheet: this.sheet, r0: sel.r0, c0: sel.c0, src: { sheet: src.sheet, ...src.range }, cells: src.cells, cut: false, ...rep, annotations: true };
    return st.applyChecked({
      type: 'compound',
      commands: [
        { ...base, mode: 'formatsOnly' },
        { ...base, mode: 'all', special: { parts: 'validation' } },
      ],
    });
  };

  painterActive = (): boolean => this.store.getState().painter !== null;
  painting = (): ClipRecord | null => this.painterSource;
  single = single;
}
