import { describe, expect, it } from 'vitest';
import type { CellStyle, CellView, CustomStyle, TableInfo } from '../../src/protocol/types';
import { paintPane } from '../../src/grid/paint';
import { AxisGeometry } from '../../src/grid/geometry';
import {
  absRef,
  builtinAsElements,
  cellLook,
  completionContext,
  completionItems,
  convertPatches,
  firstFreeStyleName,
  guessHeaders,
  isReservedStyleName,
  lookPatch,
  parseRangeRef,
  pointRef,
  previewColors,
  resolveRef,
  savedStyles,
  withDefault,
  withoutStyle,
  structuredSpans,
  styleNameProblem,
  tableColsAt,
  tableRowsAt,
} from '../../src/tables/logic';

// B2:D6 (rows 1..5, columns 1..3) with a header row in row 1
const T = (over: Partial<TableInfo> = {}): TableInfo => ({
  id: 1,
  name: 'Sales',
  r0: 1,
  c0: 1,
  r1: 5,
  c1: 3,
  headerRow: true,
  totalsRow: false,
  style: 'TableStyleMedium2',
  look: { bandedRows: true },
  columns: [
    { id: 1, name: 'Region' },
    { id: 2, name: 'Qty' },
    { id: 3, name: 'Unit Price' },
  ],
  ...over,
});

describe('built-in look by family and group', () => {
  it.each([
    // style, header fill, header text, first data row fill, second data row fill
    ['TableStyleMedium2', '#4472C4', '#FFFFFF', '#DAE3F3', undefined],
    ['TableStyleMedium1', '#000000', '#FFFFFF', '#E6E6E6', undefined],
    ['TableStyleLight1', undefined, '#000000', '#E6E6E6', undefined],
    ['TableStyleLight9', '#4472C4', '#FFFFFF', '#FFFFFF', undefined],
    ['TableStyleMedium9', '#4472C4', '#FFFFFF', '#B4C7E7', '#DAE3F3'],
    ['TableStyleMedium16', '#000000', '#FFFFFF', '#DAE3F3', undefined],
    ['TableStyleMedium23', '#B4C7E7', '#000000', '#B4C7E7', '#DAE3F3'],
    ['TableStyleDark1', '#000000', '#FFFFFF', '#404040', '#737373'],
    ['TableStyleDark9', '#000000', '#FFFFFF', '#8FAADC', '#B4C7E7'],
  ])('%s', (style, header, headerText, band, body) => {
    const t = T({ style });
    const h = cellLook(t, {}, 1, 2)!;
    expect(h.fill).toBe(header);
    expect(h.color).toBe(headerText);
    expect(h.bold).toBe(true);
    expect(cellLook(t, {}, 2, 2)!.fill).toBe(band);
    expect(cellLook(t, {}, 3, 2)!.fill).toBe(body);
  });

  it('draws nothing for a name that is neither custom nor built-in, or outside the table', () => {
    expect(cellLook(T({ style: 'TableStyleLight99' }), {}, 1, 1)).toBeNull();
    expect(cellLook(T({ style: '' }), {}, 1, 1)).toBeNull();
    expect(cellLook(T(), {}, 0, 1)).toBeNull();
  });

  it('bands columns only without banded rows; first column is bold; lines close the table', () => {
    const t = T({ style: 'TableStyleLight1', look: { bandedRows: false, bandedColumns: true, firstColumn: true } });
    expect(cellLook(t, {}, 3, 1)!.fill).toBe('#E6E6E6');
    expect(cellLook(t, {}, 3, 2)!.fill).toBeUndefined();
    expect(cellLook(t, {}, 3, 1)!.bold).toBe(true);
    expect(cellLook(t, {}, 5, 2)!.bottom).toBe('#000000');
    expect(cellLook(t, {}, 1, 2)!.top).toBe('#000000'); // no header fill: a top line
  });

  it('totals row: bold, top line in the totals colour', () => {
    const t = T({ totalsRow: true });
    const l = cellLook(t, {}, 5, 2)!;
    expect(l.bold).toBe(true);
    expect(l.top).toBe('#4472C4');
  });
});

describe('custom stripes and elements', () => {
  const style: CustomStyle = {
    name: 'Mine',
    elements: [
      { type: 'wholeTable', dxf: { borders: { top: { style: 'thin', color: { kind: 'rgb', value: '111111' } }, bottom: { style: 'thin', color: { kind: 'rgb', value: '222222' } } } } },
      { type: 'firstRowStripe', size: 2, dxf: { fill: { kind: 'rgb', value: 'AAAAAA' } } },
      { type: 'secondRowStripe', dxf: { fill: { kind: 'rgb', value: 'BBBBBB' } } },
      { type: 'headerRow', dxf: { fill: { kind: 'rgb', value: 'FF0000' }, bold: true } },
    ],
  };
  const t = T({ style: 'mine', r1: 8 });
  it.each([
    [1, '#FF0000', '#111111', undefined],
    [2, '#AAAAAA', undefined, undefined],
    [3, '#AAAAAA', undefined, undefined],
    [4, '#BBBBBB', undefined, undefined],
    [5, '#AAAAAA', undefined, undefined],
    [8, '#AAAAAA', undefined, '#222222'],
  ])('row %i', (row, fill, top, bottom) => {
    const l = cellLook(t, { custom: [style] }, row, 2)!;
    expect(l.fill).toBe(fill);
    expect(l.top).toBe(top);
    expect(l.bottom).toBe(bottom);
  });
  it('preview colours follow the elements', () => {
    expect(previewColors('Mine', { custom: [style] })).toEqual({ header: '#FF0000', headerText: '#000000', band1: '#AAAAAA', band2: '#BBBBBB', line: '#222222' });
    expect(previewColors('TableStyleMedium2', {}).header).toBe('#4472C4');
  });
  it('a built-in style copies into elements that draw its header', () => {
    const copy: CustomStyle = { name: 'Copy', elements: builtinAsElements('TableStyleMedium2') };
    expect(cellLook(T({ style: 'Copy' }), { custom: [copy] }, 1, 2)!.fill).toBe('#4472C4');
  });
});

describe('pointRef escaping', () => {
  it.each([
    ['Qty', 2, '[@Qty]'],
    ['Unit Price', 2, '[@[Unit Price]]'],
    ['2023', 2, '[@[2023]]'],
    ["it's [x]#", 2, "[@[it''s '[x']'#]]"],
    ['', 2, '[@[]]'],
    ['Qty', 7, 'Sales[@Qty]'],
  ])('%s from column %i', (name, editCol, want) => {
    const t = T({ columns: [{ id: 1, name: 'Region' }, { id: 2, name }, { id: 3, name: 'X' }] });
    expect(pointRef(t, 2, editCol)).toBe(want);
  });
});

describe('completion context and items', () => {
  it.each([
    ['=SUM(Sales[Q', { table: 'Sales', thisRow: false, inner: false, prefix: 'Q' }],
    ['=[@', { table: null, thisRow: true, inner: false, prefix: '' }],
    ['=Sales[@[Un', { table: 'Sales', thisRow: true, inner: true, prefix: 'Un' }],
    ['=Sales[[#', { table: 'Sales', thisRow: false, inner: true, prefix: '#' }],
    ['="Sales[', null],
    ['Sales[', null],
    ['=Sales[Qty]', null],
  ])('%s', (text, want) => {
    expect(completionContext(text, text.length)).toEqual(want);
  });
  it('lists columns then specials, bracketing names after @', () => {
    const t = T();
    expect(completionItems({ table: null, thisRow: false, inner: false, prefix: '' }, t).map((i) => i.insert)).toEqual([
      'Region]', 'Qty]', 'Unit Price]', '#All]', '#Data]', '#Headers]', '#Totals]', '#This Row]',
    ]);
    expect(completionItems({ table: null, thisRow: true, inner: false, prefix: 'u' }, t).map((i) => i.insert)).toEqual(['[Unit Price]]']);
    expect(completionItems({ table: null, thisRow: true, inner: true, prefix: 'u' }, t).map((i) => i.insert)).toEqual(['Unit Price]']);
  });
});

describe('reference resolution', () => {
  const tables = [T({ totalsRow: true })]; // header row 1, data 2..4, totals 5
  const at = { row: 3, col: 6 };
  it.each([
    ['Sales', { r0: 2, r1: 4, c0: 1, c1: 3 }],
    ['Sales[]', { r0: 2, r1: 4, c0: 1, c1: 3 }],
    ['sales[qty]', { r0: 2, r1: 4, c0: 2, c1: 2 }],
    ['Sales[#All]', { r0: 1, r1: 5, c0: 1, c1: 3 }],
    ['Sales[#Headers]', { r0: 1, r1: 1, c0: 1, c1: 3 }],
    ['Sales[#Totals]', { r0: 5, r1: 5, c0: 1, c1: 3 }],
    ['Sales[[#Headers],[#Data],[Qty]]', { r0: 1, r1: 4, c0: 2, c1: 2 }],
    ['Sales[[#Data],[#Totals],[Region]:[Qty]]', { r0: 2, r1: 5, c0: 1, c1: 2 }],
    ['Sales[@Qty]', { r0: 3, r1: 3, c0: 2, c1: 2 }],
    ['Sales[@[Region]:[Unit Price]]', { r0: 3, r1: 3, c0: 1, c1: 3 }],
    ['Sales[[#This  Row],[Qty]]', { r0: 3, r1: 3, c0: 2, c1: 2 }],
    ['Sales[Nope]', null],
    ['Sales[#Bogus]', null],
    ['Other[Qty]', null],
  ])('%s', (text, want) => {
    expect(resolveRef(text, tables, at)).toEqual(want);
  });
  it('this row outside the data rows and headers of a header-less table name nothing', () => {
    expect(resolveRef('Sales[@Qty]', tables, { row: 5, col: 6 })).toBeNull();
    expect(resolveRef('Sales[#Headers]', [T({ headerRow: false })], at)).toBeNull();
    expect(resolveRef('[Qty]', tables, { row: 2, col: 2 })).toEqual({ r0: 2, r1: 4, c0: 2, c1: 2 });
  });
});

describe('guessHeaders', () => {
  const grid = (rows: (string | number | null)[][]) => (r: number, c: number): CellView | undefined => {
    const v = rows[r]?.[c];
    if (v === null || v === undefined) return undefined;
    return { row: r, col: c, input: String(v), display: String(v), kind: typeof v === 'number' ? 'number' : 'text' };
  };
  it.each([
    [[['Name', 'Qty'], ['a', 1]], true],
    [[['Name', 'Qty'], ['a', 'b']], false],
    [[['Name', null], ['a', 1]], true],
    [[[1, 'Qty'], ['a', 2]], false],
    [[[null, null], [1, 2]], false],
    [[['Only']], true],
  ])('%j', (rows, want) => {
    expect(guessHeaders(grid(rows), { r0: 0, c0: 0, r1: rows.length - 1, c1: rows[0].length - 1 })).toBe(want);
  });
});

describe('the range parser', () => {
  it.each([
    ['=$A$1:$D$5', { r0: 0, c0: 0, r1: 4, c1: 3 }],
    ['B2', { r0: 1, c0: 1, r1: 1, c1: 1 }],
    ['=Sheet1!d5:a1', { r0: 0, c0: 0, r1: 4, c1: 3 }],
    ["='My ''Data'''!$A$1:$B$2", { r0: 0, c0: 0, r1: 1, c1: 1 }],
    ['=XFD1048576', { r0: 1048575, c0: 16383, r1: 1048575, c1: 16383 }],
    ['=XFE1', null],
    ['=A0', null],
    ['=A1:B2:C3', null],
    ["='open!A1", null],
    ['My Sheet!A1', null],
    ['', null],
  ])('%s', (text, want) => {
    expect(parseRangeRef(text)).toEqual(want);
  });
  it('absRef round-trips', () => {
    const r = { r0: 3, c0: 27, r1: 40, c1: 30 };
    expect(absRef(r)).toBe('=$AB$4:$AE$41');
    expect(parseRangeRef(absRef(r))).toEqual(r);
  });
});

describe('table rows and columns at the selection', () => {
  const t = T({ totalsRow: true });
  it.each([
    [{ r0: 0, c0: 2, r1: 3, c1: 2 }, { at: 2, count: 2 }, { at: 2, count: 1 }],
    [{ r0: 1, c0: 0, r1: 1, c1: 9 }, { at: 2, count: 1 }, { at: 1, count: 3 }],
    [{ r0: 3, c0: 3, r1: 9, c1: 3 }, { at: 3, count: 2 }, { at: 3, count: 1 }],
  ])('%j', (sel, rows, cols) => {
    expect(tableRowsAt(t, sel)).toEqual(rows);
    expect(tableColsAt(t, sel)).toEqual(cols);
  });
});

describe('Convert-to-Range patches', () => {
  it('keeps the header fill, bold and banding, merging runs and bands', () => {
    const t = T({ r1: 7 });
    const f = convertPatches(t, (r, c) => cellLook(t, {}, r, c));
    // header row: one run; data rows: every band row alike and every plain row alike,
    // but each band is its own run of rows (alternating), the last row has the closing line
    expect(f[0]).toEqual({ r0: 1, c0: 1, r1: 1, c1: 3, patch: lookPatch(cellLook(t, {}, 1, 1)) });
    expect(f[0].patch.fill).toEqual({ kind: 'solid', color: { kind: 'rgb', value: '4472C4' } });
    expect(f[0].patch.font).toEqual({ bold: true, color: { kind: 'rgb', value: 'FFFFFF' } });
    // every cell ends with exactly its own patch
    const seen = new Map<string, string>();
    for (const e of f)
      for (let r = e.r0; r <= e.r1; r++)
        for (let c = e.c0; c <= e.c1; c++) {
          expect(seen.has(`${r},${c}`)).toBe(false);
          seen.set(`${r},${c}`, JSON.stringify(e.patch));
        }
    for (let r = t.r0; r <= t.r1; r++)
      for (let c = t.c0; c <= t.c1; c++) {
        const want = JSON.stringify(lookPatch(cellLook(t, {}, r, c)));
        expect(seen.get(`${r},${c}`) ?? '{}').toBe(want);
      }
    // header, then alternating bands that cannot merge, the last one with the closing line
    expect(f.map((e) => [e.r0, e.r1])).toEqual([[1, 1], [2, 2], [3, 3], [4, 4], [5, 5], [6, 6], [7, 7]]);
  });
  it('merges equal rows into one band and sends nothing for empty looks', () => {
    const t = T({ style: 'TableStyleLight1', look: { bandedRows: false }, r1: 50 });
    const f = convertPatches(t, (r, c) => cellLook(t, {}, r, c));
    expect(f.map((e) => [e.r0, e.r1])).toEqual([[1, 1], [50, 50]]);
  });
});

describe('style names', () => {
  const custom = [{ name: 'Mine', elements: [] }];
  it.each([
    ['', ''],
    ['TableStyleLight1', 'calc.tableStyle.taken'],
    ['TableStyleMedium28', 'calc.tableStyle.taken'],
    ['PivotStyleDark28', 'calc.tableStyle.taken'],
    ['TableStyleLight0', null],
    ['TableStyleLight22', null],
    ['TableStyleLight99', null],
    ['TableStyleDark12', null],
    ['TableStyleLight01', null],
    ['mine', 'calc.tableStyle.taken'],
    ['Other', null],
  ])('%s', (name, want) => {
    expect(styleNameProblem(name, custom)).toBe(want);
  });
  it('a style may keep its own name; reserved stays reserved', () => {
    expect(styleNameProblem('MINE', custom, 'Mine')).toBeNull();
    expect(isReservedStyleName('TableStyleLight99')).toBe(false);
    expect(firstFreeStyleName('Table Style', [{ name: 'table style 1', elements: [] }])).toBe('Table Style 2');
  });
});

describe('structured reference spans for highlighting', () => {
  const tables = [T({ totalsRow: true })];
  it('finds table references, bare brackets and plain names, not strings or functions', () => {
    const text = '=SUM(Sales[Qty])+[@[Unit Price]]+"Sales[Qty]"+COUNT(Sales)+Sales(1)+Salesx[Qty]';
    const spans = structuredSpans(text, tables, { row: 3, col: 2 });
    expect(spans.map((s) => text.slice(s.start, s.end))).toEqual(['Sales[Qty]', '[@[Unit Price]]', 'Sales']);
    expect(spans[1].range).toEqual({ r0: 3, r1: 3, c0: 3, c1: 3 });
  });
});

describe('the style list after the dialog and the gallery', () => {
  const a = { name: 'Alpha', elements: [] };
  const b = { name: 'Beta', elements: [] };
  it('a modified default renamed stays the default under its new name and sends the rename pair', () => {
    const r = savedStyles({ custom: [a, b], defaultStyle: 'alpha' }, { name: 'Gamma', elements: [] }, 'Alpha', true);
    expect(r.styles).toEqual({ custom: [{ name: 'Gamma', elements: [] }, b], defaultStyle: 'Gamma' });
    expect(r.renamed).toEqual([{ from: 'Alpha', to: 'Gamma' }]);
  });
  it.each([
    // modified, asDefault, defaultStyle before → list names, default after
    [undefined, false, undefined, ['Alpha', 'Beta', 'New'], undefined],
    [undefined, true, 'Beta', ['Alpha', 'Beta', 'New'], 'New'],
    ['Beta', false, 'Beta', ['Alpha', 'New'], undefined],
    ['Alpha', false, 'Beta', ['New', 'Beta'], 'Beta'],
  ])('modified %s, default box %s, default %s', (modified, asDefault, def, names, after) => {
    const r = savedStyles({ custom: [a, b], ...(def ? { defaultStyle: def } : {}) }, { name: 'New', elements: [] }, modified, asDefault);
    expect(r.styles.custom!.map((s) => s.name)).toEqual(names);
    expect(r.styles.defaultStyle).toBe(after);
    expect(r.renamed.length).toBe(modified ? 1 : 0);
  });
  it('delete drops a default naming the style; the built-in default is left unnamed', () => {
    expect(withoutStyle({ custom: [a, b], defaultStyle: 'BETA' }, 'beta')).toEqual({ custom: [a] });
    expect(withoutStyle({ custom: [a, b], defaultStyle: 'Alpha' }, 'Beta')).toEqual({ custom: [a], defaultStyle: 'Alpha' });
    expect(withDefault({ custom: [a], defaultStyle: 'Alpha' }, 'TableStyleMedium2')).toEqual({ custom: [a] });
    expect(withDefault({ custom: [a] }, 'TableStyleDark3')).toEqual({ custom: [a], defaultStyle: 'TableStyleDark3' });
  });
});

describe('the painter draws a table look under the cell format', () => {
  const t = T();
  const lookAt = (r: number, c: number) => cellLook(t, {}, r, c);
  const paint = (cells: CellView[], styles: CellStyle[]) =>
    paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 320, height: 140 },
      cols: new AxisGeometry(64, 16384),
      rows: new AxisGeometry(20, 1048576),
      cell: (r, c) => cells.find((v) => v.row === r && v.col === c),
      rowCells: (r) => cells.filter((v) => v.row === r),
      rowStyle: () => undefined,
      colStyle: () => undefined,
      merges: [],
      styles,
      measure: (s) => s.length * 7,
      tableLook: lookAt,
    });
  it('fills empty cells, makes header text bold and white, and leaves a cell fill of its own', () => {
    const styles: CellStyle[] = [{}, { fill: { kind: 'solid', color: { kind: 'rgb', value: '00FF00' } } }];
    const ops = paint(
      [
        { row: 1, col: 1, input: 'Region', display: 'Region', kind: 'text' },
        { row: 2, col: 2, input: 'x', display: 'x', kind: 'text', style: 1 },
      ],
      styles,
    );
    const fillAt = (x: number, y: number) => ops.filter((o) => o.op === 'fill' && o.x === x && o.y === y).map((o) => (o as { color: string }).color);
    expect(fillAt(64, 20)).toEqual(['#4472C4']); // B2, the header
    expect(fillAt(192, 40)).toEqual(['#DAE3F3']); // D3, an empty banded cell
    expect(fillAt(128, 40)).toEqual(['#00FF00']); // C3 keeps its own fill
    const header = ops.find((o) => o.op === 'text' && o.row === 1) as { font: string; color: string };
    expect(header.font).toMatch(/bold/);
    expect(header.color.toUpperCase()).toBe('#FFFFFF');
  });
});
