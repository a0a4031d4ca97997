// The PDF export benchmark's sheet (10,000 rows of "item N" and nine
// numbers, every cell of one style object, as the program's cells share
// their styles), for the print benchmarks; and the entry of
// bench/print-draw.mjs: each page's table built and then drawn by the
// program's print code, the rounds timed apart.
import { printDocument } from '../src/print/document';
import { layoutPart, type SheetSource } from '../src/print/table';
import { drawPage } from '../src/print/layers';
import { defaultPrintOptions } from '../src/print/options';
import type { CellView } from '../src/protocol/types';

/** The PDF export benchmark's sheet: "item N" and nine numbers a row, every cell of one style object. */
export function benchSheet(rows: number): SheetSource {
  const PLAIN = {};
  return {
    name: 'Sheet1',
    colWidth: () => 64,
    rowHeight: () => 20,
    cell: (r, c) => (c === 0 ? { display: `item ${r + 1}`, kind: 'text' } : { display: String((r + 1) * 10 + c), kind: 'number' }) as CellView,
    style: () => PLAIN,
    merges: [],
    breaks: { rows: [], cols: [] },
    used: { lastRow: rows - 1, lastCol: 9 },
  };
}

export function rounds(n: number, rows: number): { tables: number[]; drawing: number[]; pages: number } {
  const source = benchSheet(rows);
  // a measure of fixed character widths: the drawing's own cost, not a canvas's
  const measure = (text: string) => text.length * 7;
  const tables: number[] = [];
  const drawing: number[] = [];
  let pages = 0;
  for (let i = 0; i < n; i++) {
    const job = printDocument([layoutPart(source, null, {})!], defaultPrintOptions(), { file: 'rows.xlsx', date: '1/1/2027', time: '12:00', measure });
    pages = job.pageCount;
    const t0 = performance.now();
    const built = Array.from({ length: job.pageCount }, (_, k) => job.page(k));
    const t1 = performance.now();
    for (const page of built) drawPage(page);
    const t2 = performance.now();
    tables.push(t1 - t0);
    drawing.push(t2 - t1);
  }
  return { tables, drawing, pages };
}
