// The store's Flash Fill controller and the outline grouping commands. The
// page learns the Flash Fill program from the loaded cells (datatools/
// flash.ts); the document only writes the results.

import type { CalcStore } from '../store/store';
import { sheetRegion } from '../store/region';
import { cellNumber, learnWithFormats, protectInput, type ExampleRow, type FlashCell } from './flash';
import type { Rect, SheetId } from '../protocol/types';

/** The most rows of a region Flash Fill reads and fills: a longer one is refused whole, never filled partway. */
export const FLASH_MAX_ROWS = 100000;

/** A region with more rows than Flash Fill reads. */
export interface TooLong {
  tooLong: number;
}

// The shape of the store's feature controllers, written out rather than
// inherited: the controllers' module creates this one.
export class FlashFillController {
  /** Raised by every run, so that the answers of older runs are dropped. */
  seq = 0;

  constructor(private readonly store: CalcStore) {}

  reset(): void {
    this.dismiss();
  }
  dropSheet(): void {}
  invalidate(): void {}
  fromSnapshot(): void {}
  fromPatch(): void {}
  setStale(): void {}
  onPatch(): void {}
  ensure(): void {}

  /** The document's region around (row, col), or around its left neighbour when the cell's own is one column wide. */
  private async region(sheet: SheetId, row: number, col: number): Promise<Rect | undefined> {
    const region = await sheetRegion(this.store, sheet, row, col);
    if (region && region.c0 === region.c1 && col > 0) return sheetRegion(this.store, sheet, row, col - 1);
    return region;
  }

  /** The example rows of the region next to (row, col), null when there is
   * nothing to learn from, or the region's row count when it is too long to read. */
  async rows(sheet: SheetId, row: number, col: number): Promise<ExampleRow[] | TooLong | null> {
    const region = await this.region(sheet, row, col);
    if (!region) return null;
    if (col < region.c0 - 1 || col > region.c1 + 1) return null;
    const c0 = Math.min(region.c0, col), c1 = Math.max(region.c1, col);
    if (c1 === c0) return null;
    if (region.r1 - region.r0 + 1 > FLASH_MAX_ROWS) return { tooLong: region.r1 - region.r0 + 1 };
    const r1 = region.r1;
    await this.store.ensureRegion(sheet, region.r0, c0, r1, c1);
    const out: ExampleRow[] = [];
    for (let r = region.r0; r <= r1; r++) {
      const sources: string[] = [];
      const numbers: (number | null)[] = [];
      for (let c = c0; c <= c1; c++) {
        if (c === col) continue;
        const view = this.store.cellAt(r, c);
        sources.push(view?.display ?? '');
        numbers.push(cellNumber(view));
      }
      out.push({ row: r, sources, numbers, target: this.store.cellAt(r, col)?.display ?? '' });
    }
    return out;
  }

  /**
   * The program and its cells, with the document formatting numbers for the
   * format fallback; null when nothing is learned or a formatting failed
   * (the run then ends without writing or suggesting anything).
   */
  private async learn(rows: ExampleRow[]): Promise<{ cells: FlashCell[] } | null | 'failed'> {
    try {
      return await learnWithFormats(rows, (value, code) => this.store.api.formatPreview(value, code));
    } catch {
      return 'failed';
    }
  }

  /** Ctrl+E: learns at the active cell and writes what the program gives. */
  run = async (): Promise<boolean> => {
    this.dismiss();
    const sheet = this.store.getState().activeSheet;
    const a = this.store.activeAnchor();
    const rows = await this.rows(sheet, a.row, a.col);
    if (rows && 'tooLong' in rows) {
      this.store.pushError(new Error(this.store.t('calc.flash.tooLong', { n: rows.tooLong, max: FLASH_MAX_ROWS })));
      return false;
    }
    const learned = rows ? await this.learn(rows) : null;
    if (learned === 'failed') return false;
    if (!learned || learned.cells.length === 0) {
      this.store.pushInfo(this.store.t('calc.flash.noPattern'));
      return false;
    }
    return this.fill(sheet, a.col, learned.cells);
  };

  async fill(sheet: SheetId, col: number, cells: FlashCell[]): Promise<boolean> {
    const ok = await this.store.applyChecked({
      type: 'flashFill',
      sheet,
      col,
      // A number format's texts ("Mar 2024", "1 Mar 2024") would be read
      // back as dates or numbers by the rule for typed texts: they always
      // go in as text, so the cell shows what was suggested.
      cells: cells.map((c) => ({ row: c.row, input: c.asText ? `'${c.input}` : protectInput(c.input) })),
    });
    if (ok) this.store.pushInfo(this.store.t('calc.flash.changed', { n: cells.length }));
    return ok;
  }

  /** The suggestion shown after a second example was typed, accepted with Enter. */
  preview: { sheet: SheetId; col: number; cells: FlashCell[] } | null = null;

  /**
   * After a constant was stored at (row, col): with at least two examples in
   * the column and a row below the first one still to fill, the learned
   * output below the first example becomes the suggestion, unless a newer
   * run or a dismissal came first.
   */
  async maybePreview(sheet: SheetId, row: number, col: number): Promise<boolean> {
    this.dismiss();
    const seq = this.seq;
    // Most entries have no second example in their column: that is told
    // from the cells at hand, before the document is asked for the region.
    if (!this.otherExample(sheet, row, col)) return false;
    const rows = await this.rows(sheet, row, col);
    // a region too long to fill whole is told of by Ctrl+E, not suggested
    if (seq !== this.seq || !rows || 'tooLong' in rows) return false;
    const examples = rows.filter((r) => r.target !== '');
    if (examples.length < 2) return false;
    const first = examples[0].row;
    if (!rows.some((r) => r.row > first && r.target === '' && r.sources.some((x) => x !== ''))) return false;
    const learned = await this.learn(rows);
    if (learned === 'failed') return false;
    const cells = (learned?.cells ?? []).filter((c) => c.row > first);
    if (seq !== this.seq || cells.length === 0) return false;
    this.preview = { sheet, col, cells };
    this.store.bump();
    return true;
  }

  /** Whether a loaded cell of the column other than (row, col) shows something. */
  private otherExample(sheet: SheetId, row: number, col: number): boolean {
    for (const [r, line] of this.store.cache(sheet).cells) if (r !== row && line.get(col)?.display) return true;
    return false;
  }

  /** Enter on a shown suggestion: its cells are written. */
  accept(): Promise<boolean> {
    const p = this.preview;
    this.dismiss();
    return p ? this.fill(p.sheet, p.col, p.cells) : Promise.resolve(false);
  }

  dismiss(): void {
    this.seq++;
    if (this.preview) {
      this.preview = null;
      this.store.bump();
    }
  }
}

/** Group (or ungroup) the selection's rows, or its columns when whole columns are selected. */
/** The store's Flash Fill. */
export function flashFill(store: CalcStore): FlashFillController {
  return store.controllers.flash as FlashFillController;
}

export function groupSelection(store: CalcStore, ungroup: boolean): Promise<boolean> {
  const r = store.selectionRect();
  const cols = r.r0 === 0 && r.r1 === 1048575 && !(r.c0 === 0 && r.c1 === 16383);
  return store.applyChecked({
    type: 'groupOutline',
    sheet: store.getState().activeSheet,
    axis: cols ? 'cols' : 'rows',
    i0: cols ? r.c0 : r.r0,
    i1: cols ? r.c1 : r.r1,
    ungroup,
  });
}

/** Auto Outline over the selection; a refusal that speaks of the outline is told as "Cannot create an outline." */
export async function autoOutline(store: CalcStore): Promise<boolean> {
  try {
    store.applyEnvelope(await store.api.apply({ type: 'autoOutline', sheet: store.getState().activeSheet, ...store.selectionRect() }));
    return true;
  } catch (e) {
    const message = e instanceof Error ? e.message : String(e);
    store.pushError(/outline/i.test(message) ? new Error(store.t('calc.outline.cannot')) : e);
    return false;
  }
}
