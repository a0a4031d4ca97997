import { describe, expect, it } from 'vitest';
import { breakPreview, insertBreakCommands, manualBreaks, movedBreaks, removeBreakCommands, resetBreakCommands, type PreviewSource } from '../../src/print/breakPreview';
import { defaultPrintOptions, printableArea } from '../../src/print/options';
import { AxisGeometry } from '../../src/grid/geometry';
import { pageBreakOps } from '../../src/grid/marks';
import type { SheetInfo } from '../../src/protocol/types';

// Rows of 20 px and columns of 64 px; the printable area of the default options decides the bands.
function source(lastRow: number, lastCol: number, breaks: { rows?: number[]; cols?: number[] } = {}, extra: Partial<PreviewSource> = {}): PreviewSource {
  return {
    used: { lastRow, lastCol },
    rowHeight: () => 20,
    colWidth: () => 64,
    breaks: { rows: breaks.rows ?? [], cols: breaks.cols ?? [] },
    titles: {},
    options: defaultPrintOptions(),
    ...extra,
  };
}

describe('page break preview', () => {
  const area = printableArea(defaultPrintOptions());
  const rowsPerPage = Math.floor((area.height - 2 + 0.01) / 20);
  const colsPerPage = Math.floor((area.width - 2 + 0.01) / 64);

  it('puts automatic lines where printing starts a page, manual ones where a break stands', () => {
    const pv = breakPreview(source(2 * rowsPerPage + 15, colsPerPage + 1, { rows: [10] }))!;
    expect(pv.rows).toEqual([
      { at: 10, manual: true },
      { at: 10 + rowsPerPage, manual: false },
      { at: 10 + 2 * rowsPerPage, manual: false },
    ]);
    expect(pv.cols).toEqual([{ at: colsPerPage, manual: false }]);
  });

  it('counts hidden rows as taking no room and gives nothing for an empty sheet', () => {
    const hidden = breakPreview(source(rowsPerPage + 10, 0, {}, { rowHeight: (r) => (r < 20 ? 0 : 20) }))!;
    expect(hidden.rows).toEqual([]);
    expect(breakPreview(source(-1, -1))).toBeNull();
  });

  it('leaves room for repeated title rows on the pages after the first', () => {
    const pv = breakPreview(source(3 * rowsPerPage, 0, {}, { titles: { rows: [0, 2] } }))!;
    expect(pv.rows[0].at).toBe(rowsPerPage);
    expect(pv.rows[1].at - pv.rows[0].at).toBe(rowsPerPage - 2);
  });

  it('numbers the pages down, then over, and shades what is not printed', () => {
    const pv = breakPreview(source(rowsPerPage + 1, colsPerPage + 1))!;
    const cols = new AxisGeometry(64, 16384);
    const rows = new AxisGeometry(20, 1048576);
    const op = pageBreakOps(pv, cols, rows, 0, 0, 4000, 4000, (n) => `Page ${n}`);
    expect(op.labels.map((l) => l.text)).toEqual(['Page 1', 'Page 2', 'Page 3', 'Page 4']);
    // page 2 lies below page 1
    expect(op.labels[1].x).toBe(op.labels[0].x);
    expect(op.labels[1].y).toBeGreaterThan(op.labels[0].y);
    const right = (colsPerPage + 2) * 64;
    expect(op.shade[0]).toEqual({ x: right, y: 0, w: 4000 - right, h: 4000 });
    expect(op.frame).toEqual({ x: 0, y: 0, w: right, h: (rowsPerPage + 2) * 20 });
  });
});

describe('page break commands', () => {
  const sheet = (rowBreaks?: unknown, colBreaks?: unknown): SheetInfo => ({ id: 3, name: 'S', rowBreaks, colBreaks });

  it.each([
    ['a cell inside the sheet adds both breaks', sheet([5], []), 8, 2, [{ type: 'setPageBreaks', sheet: 3, axis: 'rows', breaks: [5, 8] }, { type: 'setPageBreaks', sheet: 3, axis: 'cols', breaks: [2] }]],
    ['row 0 adds only a column break', sheet(), 0, 4, [{ type: 'setPageBreaks', sheet: 3, axis: 'cols', breaks: [4] }]],
    ['a break already there is not repeated', sheet([8]), 8, 0, []],
  ])('insert: %s', (_name, info, row, col, want) => {
    expect(insertBreakCommands(info, row, col)).toEqual(want);
  });

  it('removes the breaks at the active row and column, resets only axes that hold any', () => {
    expect(removeBreakCommands(sheet([3, 8], [2]), 8, 2)).toEqual([
      { type: 'setPageBreaks', sheet: 3, axis: 'rows', breaks: [3] },
      { type: 'setPageBreaks', sheet: 3, axis: 'cols', breaks: [] },
    ]);
    expect(removeBreakCommands(sheet([3]), 4, 4)).toEqual([]);
    expect(resetBreakCommands(sheet([3], []))).toEqual([{ type: 'setPageBreaks', sheet: 3, axis: 'rows', breaks: [] }]);
  });

  it('reads stored breaks defensively and moves a dragged one', () => {
    expect(manualBreaks(sheet([9, 'x', 0, 3, 9, 2.5]), 'rows')).toEqual([3, 9]);
    expect(manualBreaks(sheet(), 'cols')).toEqual([]);
    expect(movedBreaks([3, 9], 9, 12)).toEqual([3, 12]);
    expect(movedBreaks([3, 9], 40, 0)).toEqual([1, 3, 9]);
    expect(movedBreaks([3, 9], 9, 3)).toEqual([3]);
  });
});
