// The store's formatting operations: every control of the Home tab and the
// Format Cells dialog ends here and leaves as one command (a compound where
// it takes several), so that each action is one undo step.

import type { CalcCommand, CellStyle, Rect } from '../protocol/types';
import type { StoreCore } from '../store/core';
import { rectsOverlap } from '../store/sheetCache';
import { filledAreas } from '../store/region';
import { stepDecimals } from './codes';
import { borderMenuEdits, formatChanges, normalisePatch, togglePatch, type BorderMenu, type FormatState, type ToggleFont } from './style';

export type MergeKind = 'center' | 'across' | 'cells';

const ROW_FIT_LIMIT = 500;

/** A style with a patch laid over it (the members the patch names replace the style's). */
export function overlay(style: CellStyle, patch: CellStyle): CellStyle {
  const out: CellStyle = { ...style, ...patch };
  if (patch.font) out.font = { ...(style.font ?? {}), ...patch.font };
  if (patch.alignment) out.alignment = { ...(style.alignment ?? {}), ...patch.alignment };
  if (patch.protection) out.protection = { ...(style.protection ?? {}), ...patch.protection };
  return out;
}

const rectOf = (sheet: number, r: Rect) => ({ sheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 });

/** The most rows Merge Across merges at once (one merge a row). */
export const MERGE_ACROSS_ROWS = 10000;

/** Whether a merge of `r` (`across`: one merge a row) would discard a value:
 * two cells of `areas` (apart from each other) fall in one merge. */
function discards(areas: readonly Rect[], r: Rect, across: boolean): boolean {
  const perMerge = new Map<number, number>();
  for (const a of areas) {
    const r0 = Math.max(a.r0, r.r0), r1 = Math.min(a.r1, r.r1);
    const cols = Math.min(a.c1, r.c1) - Math.max(a.c0, r.c0) + 1;
    if (r1 < r0 || cols <= 0) continue;
    // all rows are one merge unless across: then each row is its own
    for (let row = r0; row <= (across ? r1 : r0); row++) {
      const n = (perMerge.get(across ? row : 0) ?? 0) + cols * (across ? 1 : r1 - r0 + 1);
      if (n > 1) return true;
      perMerge.set(across ? row : 0, n);
    }
  }
  return false;
}

export class FormatOps {
  constructor(private readonly store: StoreCore) {}

  private get sheet(): number {
    return this.store.getState().activeSheet;
  }

  private rows(r: Rect): number[] {
    const out: number[] = [];
    for (let row = r.r0; row <= r.r1; row++) out.push(row);
    return out;
  }

  /** The commands that style the selection (row fits included where the height follows). */
  styleCommands(patch0: CellStyle): CalcCommand[] {
    const patch = normalisePatch(patch0);
    const sheet = this.sheet;
    const areas = this.store.selectionAreas();
    if (areas.length > 1) return [{ type: 'compound', commands: areas.map((r) => ({ type: 'applyStyle', ...rectOf(sheet, r), patch })) }];
    const r = areas[0];
    const apply: CalcCommand = { type: 'applyStyle', ...rectOf(sheet, r), patch };
    const sizes = patch.alignment?.wrapText !== undefined || patch.font?.size !== undefined;
    if (!sizes || r.r1 - r.r0 > ROW_FIT_LIMIT) return [apply];
    const fits = this.store.rowFitCommands(sheet, this.rows(r), undefined, (_row, col, style) => (col >= r.c0 && col <= r.c1 ? overlay(style, patch) : style));
    return [apply, ...fits];
  }

  /** Styles the selection with a partial style. */
  applyStyle = (patch: CellStyle): Promise<boolean> => {
    if (!this.store.getState().info) return Promise.resolve(false);
    return this.store.applyAll(this.styleCommands(patch));
  };

  toggleFont = (which: ToggleFont): Promise<boolean> => this.applyStyle(togglePatch(this.store.activeStyle(), which));

  toggleWrap = (): Promise<boolean> => this.applyStyle({ alignment: { wrapText: !this.store.activeStyle().alignment?.wrapText } });

  setNumberFormat = (code: string): Promise<boolean> => this.applyStyle({ numberFormat: code });

  /** Increase (+1) or decrease (−1) decimal on the active cell's code. */
  stepDecimals = (delta: 1 | -1): Promise<boolean> => {
    const code = this.store.activeStyle().numberFormat;
    const next = stepDecimals(code, this.store.activeCell()?.display ?? '', delta);
    if (next === (code || 'General')) return Promise.resolve(false);
    return this.setNumberFormat(next);
  };

  /** One entry of the Borders menu over the selection rectangle. */
  borders = (kind: BorderMenu): Promise<boolean> => {
    const r = this.store.selectionRange();
    return this.store.applyChecked({ type: 'setBorders', ...rectOf(this.sheet, r), edits: borderMenuEdits(kind) });
  };

  // ---- merging ----

  selectionHasMerge = (): boolean => {
    const r = this.store.selectionRect();
    return this.store.merges().some((m) => rectsOverlap(m, r));
  };

  mergeSelection = async (kind: MergeKind, confirmed = false): Promise<boolean> => {
    const st = this.store;
    const r = st.selectionRect();
    const rects: Rect[] = [];
    if (kind === 'across') {
      if (r.c0 === r.c1) return false;
      // one merge a row: a longer selection is refused whole, never merged partway
      if (r.r1 - r.r0 + 1 > MERGE_ACROSS_ROWS) {
        st.pushError(new Error(st.t('calc.mergeAcrossTooLong', { n: r.r1 - r.r0 + 1, max: MERGE_ACROSS_ROWS })));
        return false;
      }
      for (let row = r.r0; row <= r.r1; row++) rects.push({ r0: row, c0: r.c0, r1: row, c1: r.c1 });
    } else {
      if (r.r0 === r.r1 && r.c0 === r.c1) return false;
      rects.push(r);
    }
    if (!confirmed) {
      // the values a merge would discard, read from the document's cells: the
      // page holds only the rows it has shown
      const filled = await filledAreas(st, this.sheet, r);
      if (!filled) return false;
      if (discards(filled, r, kind === 'across')) {
        st.openDialog({ kind: 'mergeConfirm', merge: kind });
        return false;
      }
    }
    const sheet = this.sheet;
    const cmds: CalcCommand[] = rects.map((x) => ({ type: 'mergeCells', ...rectOf(sheet, x) }));
    if (kind === 'center') cmds.push({ type: 'applyStyle', ...rectOf(sheet, r), patch: { alignment: { horizontal: 'center' } } });
    const ok = await st.applyAll(cmds);
    if (ok) st.select(st.getState().selection);
    return ok;
  };

  unmergeSelection = (): Promise<boolean> => {
    if (!this.selectionHasMerge()) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'unmergeCells', ...rectOf(this.sheet, this.store.selectionRect()) });
  };

  toggleMergeCenter = (): Promise<boolean> => (this.selectionHasMerge() ? this.unmergeSelection() : this.mergeSelection('center'));

  // ---- Format Cells ----

  /** The commands of the dialog's OK, in order. */
  formatCellsCommands(orig: FormatState, edited: FormatState): CalcCommand[] {
    const sheet = this.sheet;
    const r = this.store.selectionRange();
    const ch = formatChanges(orig, edited);
    const cmds: CalcCommand[] = [];
    if (ch.merge === true && !(r.r0 === r.r1 && r.c0 === r.c1)) cmds.push({ type: 'mergeCells', ...rectOf(sheet, r) });
    if (ch.merge === false) cmds.push({ type: 'unmergeCells', ...rectOf(sheet, r) });
    if (ch.patch) cmds.push({ type: 'applyStyle', ...rectOf(sheet, r), patch: ch.patch });
    if (ch.borders) cmds.push({ type: 'setBorders', ...rectOf(sheet, r), edits: ch.borders });
    if (ch.refit && r.r1 - r.r0 <= ROW_FIT_LIMIT) {
      const al = { wrapText: edited.wrapText, textRotation: Math.max(-90, Math.min(90, Math.round(edited.rotation))) };
      cmds.push(...this.store.rowFitCommands(sheet, this.rows(r), undefined, (_row, col, style) => (col >= r.c0 && col <= r.c1 ? overlay(style, { alignment: al }) : style)));
    }
    return cmds;
  }

  formatCells = async (orig: FormatState, edited: FormatState): Promise<boolean> => {
    const cmds = this.formatCellsCommands(orig, edited);
    if (cmds.length === 0) return false;
    const ok = await this.store.applyAll(cmds);
    if (ok && (orig.merge !== edited.merge)) this.store.select(this.store.getState().selection);
    return ok;
  };

  openFormatCells = (tab?: 'number' | 'alignment' | 'font' | 'border' | 'fill' | 'protection'): void => {
    this.store.openDialog(tab ? { kind: 'numberFormat', tab } : { kind: 'numberFormat' });
  };
}
