import { describe, expect, it } from 'vitest';
import { AxisGeometry } from '../../src/grid/geometry';
import { expandButtonBox, paintPane, type PivotPaintButton } from '../../src/grid/paint';
import type { CellView } from '../../src/protocol/types';
import { getPivotDataText, quoted } from '../../src/pivot/getPivotData';
import { BUILTIN_PIVOT_STYLES, pivotLooker, pivotStyleColors } from '../../src/pivot/styles';
import type { PivotCellTag, PivotFieldInfo, PivotSummary } from '../../src/pivot/types';

const FIELDS: PivotFieldInfo[] = [
  { index: 0, name: 'Region', kind: 'text' },
  { index: 1, name: 'Year', kind: 'number' },
  { index: 2, name: 'Sales', kind: 'number' },
  { index: 3, name: 'Rep "the" rep', kind: 'text' },
];

type CellDef = [number, number, string, PivotCellTag['kind'], Partial<PivotCellTag>?, ('number' | 'text')?];
/** A compact pivot at A3: Region with Rep under it on rows, Year on columns, Sum of Sales. */
const CELL_DEFS: CellDef[] = [
  [2, 0, 'Sum of Sales', 'header'],
  [2, 1, 'Column Labels', 'header'],
  [3, 0, 'Row Labels', 'header'],
  [3, 1, '2023', 'colLabel', { field: 1, item: 0 }, 'number'],
  [3, 2, '2024', 'colLabel', { field: 1, item: 1 }, 'number'],
  [3, 3, 'Grand Total', 'grandTotal'],
  [4, 0, 'East', 'rowLabel', { field: 0, item: 0, collapsed: false }],
  [4, 1, '30', 'subtotal', {}, 'number'],
  [4, 2, '40', 'subtotal', {}, 'number'],
  [4, 3, '70', 'grandTotal', {}, 'number'],
  [5, 0, 'Bob "B"', 'rowLabel', { field: 3, item: 0, level: 1 }],
  [5, 1, '30', 'value', {}, 'number'],
  [5, 2, '40', 'value', {}, 'number'],
  [5, 3, '70', 'grandTotal', {}, 'number'],
  [6, 0, 'Grand Total', 'grandTotal'],
  [6, 1, '30', 'grandTotal', {}, 'number'],
  [6, 2, '40', 'grandTotal', {}, 'number'],
  [6, 3, '70', 'grandTotal', {}, 'number'],
];

function grid(defs: CellDef[]): { cell: (r: number, c: number) => CellView | undefined; rowCells: (r: number) => CellView[] } {
  const cells = new Map<string, CellView>();
  for (const [row, col, text, kind, extra, k] of defs)
    cells.set(`${row},${col}`, { row, col, input: text, display: text, kind: k ?? 'text', pivot: { id: 7, kind, level: 0, ...extra } });
  return { cell: (r, c) => cells.get(`${r},${c}`), rowCells: (r) => [...cells.values()].filter((v) => v.row === r) };
}

const TABLE = { r0: 2, c0: 0, r1: 6, c1: 3 };

describe('GETPIVOTDATA pointing text', () => {
  const g = grid(CELL_DEFS);
  const p = { id: 7, table: TABLE, fields: FIELDS, captions: ['Sum of Sales'] };
  const cases: [string, number, number, string | null][] = [
    ['a value under a compact parent', 5, 1, 'GETPIVOTDATA("Sum of Sales",$A$3,"Region","East","Rep ""the"" rep","Bob ""B""","Year",2023)'],
    ['a subtotal', 4, 2, 'GETPIVOTDATA("Sum of Sales",$A$3,"Region","East","Year",2024)'],
    ['a row grand total', 6, 1, 'GETPIVOTDATA("Sum of Sales",$A$3,"Year",2023)'],
    ['a column grand total', 4, 3, 'GETPIVOTDATA("Sum of Sales",$A$3,"Region","East")'],
    ['the overall grand total', 6, 3, 'GETPIVOTDATA("Sum of Sales",$A$3)'],
    ['a row label', 4, 0, null],
    ['a header', 2, 0, null],
  ];
  for (const [name, r, c, want] of cases) it(name, () => expect(getPivotDataText(p, g.cell, r, c)).toBe(want));

  it('names the pivot with its sheet from another sheet', () => {
    expect(getPivotDataText({ ...p, otherSheet: "Q1 'north'" }, g.cell, 6, 3)).toBe(`GETPIVOTDATA("Sum of Sales",'Q1 ''north'''!$A$3)`);
    expect(getPivotDataText({ ...p, otherSheet: 'Data' }, g.cell, 6, 3)).toBe('GETPIVOTDATA("Sum of Sales",Data!$A$3)');
  });

  it('inserts no call without data fields', () => {
    expect(getPivotDataText({ ...p, captions: [] }, g.cell, 6, 3)).toBeNull();
  });

  it('takes the caption of a data-field label on the cell column', () => {
    const defs: CellDef[] = [
      [2, 0, 'Row Labels', 'header'],
      [2, 1, 'Sum of Sales', 'colLabel'],
      [2, 2, 'Count of Rep', 'colLabel'],
      [3, 0, 'East', 'rowLabel', { field: 0, item: 0 }],
      [3, 1, '1', 'value', {}, 'number'],
      [3, 2, '2', 'value', {}, 'number'],
    ];
    const g2 = grid(defs);
    expect(getPivotDataText({ ...p, table: { r0: 2, c0: 0, r1: 3, c1: 2 }, captions: ['Sum of Sales', 'Count of Rep'] }, g2.cell, 3, 2)).toBe('GETPIVOTDATA("Count of Rep",$A$3,"Region","East")');
  });

  it('doubles quotes in literals', () => expect(quoted('a"b""c')).toBe('"a""b""""c"'));
});

describe('pivot style colours', () => {
  it('has 84 built-in styles in three families', () => {
    expect(BUILTIN_PIVOT_STYLES).toHaveLength(84);
    expect(BUILTIN_PIVOT_STYLES[0]).toBe('PivotStyleLight1');
    expect(BUILTIN_PIVOT_STYLES[83]).toBe('PivotStyleDark28');
  });
  const cases: [string, Partial<ReturnType<typeof pivotStyleColors>>][] = [
    ['PivotStyleLight16', { headerFill: '#DAE3F3', headerText: '#000000', line: '#8FAADC', bodyFill: null, band: '#DAE3F3', totalFill: null }],
    ['PivotStyleLight1', { headerFill: null, line: '#000000', band: '#E6E6E6' }],
    ['PivotStyleLight9', { headerFill: '#4472C4', headerText: '#FFFFFF', line: '#4472C4' }],
    ['PivotStyleMedium9', { headerFill: '#2F5597', headerText: '#FFFFFF', band: '#B4C7E7', totalFill: '#DAE3F3' }],
    ['PivotStyleDark1', { headerFill: '#000000', bodyFill: '#595959', bodyText: '#FFFFFF', band: '#404040', totalFill: '#262626' }],
    ['PivotStyleDark16', { headerFill: '#000000', line: '#4472C4', subtotalFill: '#8FAADC' }],
    ['Custom style', { headerFill: '#DAE3F3', line: '#8FAADC' }],
    ['PivotStyleLight99', { headerFill: '#C5E0B4', line: '#A9D18E', subtotalFill: '#E2F0D9' }],
  ];
  for (const [name, want] of cases) it(name, () => expect(pivotStyleColors(name)).toMatchObject(want));
});

describe('pivot cell look', () => {
  const g = grid(CELL_DEFS);
  const summary: PivotSummary = { id: 7, name: 'P', location: TABLE, table: TABLE, style: 'PivotStyleLight16', banded: false, rowHeaders: true, colHeaders: true };
  const look = pivotLooker(summary, g.cell, g.rowCells, true);
  it('draws header rows in the header fill, bold, the last one underlined', () => {
    expect(look(2, 1)).toEqual({ fill: '#DAE3F3', bold: true });
    expect(look(3, 1)).toEqual({ fill: '#DAE3F3', bold: true, bottom: '#8FAADC' });
  });
  it('makes the grand-total row bold with a line above and below at the end', () => {
    expect(look(6, 2)).toEqual({ bold: true, top: '#8FAADC', bottom: '#8FAADC' });
  });
  it('makes subtotal rows bold and shifts expandable labels for their button', () => {
    expect(look(4, 0)).toEqual({ bold: true, shift: 13 });
    expect(look(4, 1)).toEqual({ bold: true });
    expect(look(5, 1)).toEqual({});
    expect(look(5, 3)).toEqual({ bold: true });
  });
  it('bands odd body rows and leaves cells outside alone', () => {
    const banded = pivotLooker({ ...summary, banded: true }, g.cell, g.rowCells, false);
    expect(banded(5, 1)).toEqual({ fill: '#DAE3F3' });
    expect(banded(4, 0)).toEqual({ bold: true });
    expect(banded(9, 9)).toBeNull();
  });
  it('outlines an empty pivot', () => {
    const empty = grid([
      [2, 0, '', 'blank'],
      [4, 2, '', 'blank'],
    ]);
    const l = pivotLooker({ ...summary, table: { r0: 2, c0: 0, r1: 4, c1: 2 } }, empty.cell, empty.rowCells, true);
    expect(l(2, 0)).toEqual({ top: '#A6A6A6', left: '#A6A6A6' });
    expect(l(4, 2)).toEqual({ bottom: '#A6A6A6', right: '#A6A6A6' });
  });
});

describe('pivot marks in the painter', () => {
  const cells: CellView[] = [
    { row: 0, col: 0, input: 'Row Labels', display: 'Row Labels', kind: 'text', pivot: { id: 7, kind: 'header', level: 0 } },
    { row: 1, col: 0, input: 'East', display: 'East', kind: 'text', pivot: { id: 7, kind: 'rowLabel', level: 0, field: 0, item: 0, collapsed: true } },
    { row: 2, col: 0, input: 'West', display: 'West', kind: 'text', pivot: { id: 7, kind: 'rowLabel', level: 0, field: 0, item: 1, collapsed: false } },
  ];
  const at = (r: number, c: number) => cells.find((v) => v.row === r && v.col === c);
  const paint = (over: Partial<Parameters<typeof paintPane>[0]> = {}) =>
    paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 200, height: 100 },
      cols: new AxisGeometry(64, 16384),
      rows: new AxisGeometry(20, 1048576),
      cell: at,
      rowCells: (r) => cells.filter((v) => v.row === r),
      rowStyle: () => null,
      colStyle: () => null,
      merges: [],
      styles: [{}, { alignment: { indent: 1 } }],
      measure: (t) => t.length * 7,
      ...over,
    });
  const button = (v: CellView): PivotPaintButton | null => {
    const tag = v.pivot!;
    if (tag.collapsed !== undefined) return { kind: 'expand', collapsed: tag.collapsed };
    return tag.kind === 'header' ? { kind: 'drop', filtered: true } : null;
  };

  it('draws +/- buttons 2 px in, centred, and the header drop-down in its corner', () => {
    const ops = paint({ pivotButton: button });
    expect(ops.filter((o) => o.op === 'expandButton')).toEqual([
      { op: 'expandButton', row: 1, col: 0, x: 2, y: 25, size: 9, collapsed: true },
      { op: 'expandButton', row: 2, col: 0, x: 2, y: 45, size: 9, collapsed: false },
    ]);
    expect(ops.filter((o) => o.op === 'filterButton')).toEqual([{ op: 'filterButton', row: 0, col: 0, x: 47, y: 3, size: 16, filtered: true, arrow: null }]);
  });

  it('moves labels right for their button and the indent, and draws no button on short rows', () => {
    const plain = paint().filter((o) => o.op === 'text' && o.row === 1)[0] as { x: number };
    const shifted = paint({ textShift: (r) => (r === 1 ? 13 : 0) }).filter((o) => o.op === 'text' && o.row === 1)[0] as { x: number };
    expect(shifted.x - plain.x).toBe(13);
    const short = paint({ pivotButton: button, rows: new AxisGeometry(8, 1048576) });
    expect(short.filter((o) => o.op === 'expandButton')).toEqual([]);
    expect(expandButtonBox(10, 0, 20, 2)).toEqual({ x: 30, y: 5, size: 9 });
  });

  it('draws a placeholder over an empty pivot in view only', () => {
    const ph = { table: { r0: 1, c0: 1, r1: 3, c1: 2 }, name: 'PivotTable1', text: 'hint' };
    expect(paint({ pivotPlaceholders: [ph] }).filter((o) => o.op === 'pivotPlaceholder')).toEqual([{ op: 'pivotPlaceholder', x: 64, y: 20, w: 128, h: 60, name: 'PivotTable1', text: 'hint' }]);
    expect(paint({ pivotPlaceholders: [{ ...ph, table: { r0: 50, c0: 0, r1: 60, c1: 2 } }] }).filter((o) => o.op === 'pivotPlaceholder')).toEqual([]);
  });
});
