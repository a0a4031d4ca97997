import { describe, expect, it } from 'vitest';
import { paginate, pageSlice, printScale, splitAxis } from '../../src/print/paginate';
import { parsePageRange } from '../../src/print/range';
import { expandTokens } from '../../src/print/headerFooter';
import { acceptNumber, defaultPrintOptions, paperInches, paperMm, printableArea, suggestedPdfName, type PrintOptions } from '../../src/print/options';
import { layoutPart, type SheetSource } from '../../src/print/table';
import { printDocument, pageLines } from '../../src/print/document';
import { textsOf, toDom, type PNode } from '../../src/print/node';
import { cellCss, safeFontName } from '../../src/print/css';
import { parseArea, printAreas, printTitles } from '../../src/print/names';
import type { CellStyle, CellView, Rect, WorkbookInfo } from '../../src/protocol/types';
import type { CfResult } from '../../src/grid/paint';
import { probeUsed } from '../../src/print/collect';
import { absoluteRef, currentPrintTexts, isAreaText, isColSpan, isRowSpan, printNameCommands, sheetPrefix } from '../../src/print/layout';

const opts = (patch: Partial<PrintOptions> = {}): PrintOptions => ({ ...defaultPrintOptions(), ...patch });

describe('paper and names', () => {
  it.each([
    ['A4', 'landscape', 297, 210, true],
    ['A4', 'portrait', 210, 297, false],
    ['Letter', 'portrait', 215.9, 279.4, false],
    ['Legal', 'landscape', 355.6, 215.9, true],
  ] as const)('%s %s is sent as %s × %s', (paper, orientation, w, h, landscape) => {
    const { widthIn, heightIn } = paperInches({ paper, orientation });
    expect(paperMm(widthIn, heightIn)).toEqual({ widthMm: w, heightMm: h, landscape });
  });

  it('printable area of A4 portrait with normal margins', () => {
    const a = printableArea(opts());
    expect(a.width).toBeCloseTo((210 / 25.4 - 1.4) * 96, 6);
    expect(a.height).toBeCloseTo((297 / 25.4 - 1.5) * 96, 6);
  });

  it.each([
    ['Budget.xlsx', 'Budget.pdf'],
    ['• Budget.xlsx', 'Budget.pdf'],
    ['Budget.xlsx •', 'Budget.pdf'],
    ['  ', 'Untitled.pdf'],
    [null, 'Untitled.pdf'],
    ['report.v2.bak', 'report.v2.pdf'],
    ['archive.tar.toolong', 'archive.tar.toolong.pdf'],
  ])('suggested name of %j is %s', (name, want) => {
    expect(suggestedPdfName(name, 'Untitled')).toBe(want);
  });

  it.each([
    ['50', 10, 400, 50],
    ['', 10, 400, null],
    ['abc', 10, 400, null],
    ['5', 10, 400, null],
    ['401', 10, 400, null],
    ['Infinity', 0, 50, null],
  ])('number field %j within %s..%s gives %s', (text, min, max, want) => {
    expect(acceptNumber(text, min, max)).toBe(want);
  });
});

describe('page range', () => {
  it.each([
    ['', 4, [1, 2, 3, 4]],
    ['1-3,5', 6, [1, 2, 3, 5]],
    ['2-', 4, [2, 3, 4]],
    ['-2', 4, [1, 2]],
    [' 3 - 4 ; 1 ', 5, [1, 3, 4]],
    ['2,2,1-2', 4, [1, 2]],
    ['1-9', 3, [1, 2, 3]],
  ])('%j of %s pages', (text, count, pages) => {
    expect(parsePageRange(text, count)).toEqual({ pages });
  });

  it.each([
    ['0-2', 3, { key: 'print.range.invalid', part: '0-2' }],
    ['3-1', 3, { key: 'print.range.invalid', part: '3-1' }],
    ['a', 3, { key: 'print.range.notPage', part: 'a' }],
    ['1 2', 3, { key: 'print.range.notPage', part: '1 2' }],
    ['-', 3, { key: 'print.range.notPage', part: '-' }],
    ['9', 3, { key: 'print.range.pages', count: 3 }],
    ['', 0, { key: 'print.nothing' }],
    ['1', 0, { key: 'print.nothing' }],
  ])('%j of %s pages is refused', (text, count, error) => {
    expect(parsePageRange(text, count)).toEqual({ error });
  });
});

describe('header and footer codes', () => {
  const ctx = { page: 2, pages: 7, date: '27/12/2026', time: '14:05', sheet: 'Q1', file: 'Budget.xlsx' };
  it.each([
    ['Page &P of &N', 'Page 2 of 7'],
    ['&p/&n', '2/7'],
    ['&A – &F', 'Q1 – Budget.xlsx'],
    ['&D &T', '27/12/2026 14:05'],
    ['&&P', '&P'],
    ['&x &', '&x &'],
    ['&&&P', '&2'],
  ])('%j', (text, want) => {
    expect(expandTokens(text, ctx)).toBe(want);
  });
});

describe('pagination', () => {
  const area = { width: 100, height: 100 };
  const base = { scale: 'actual' as const, percent: 100, headings: false, repeatRows: 0 };
  const sizes = (...n: number[]) => Float64Array.from(n);

  it.each([
    // [row heights, breaks, title band, row bands, which repeat]
    [[40, 40, 40, 40], [], undefined, [[0, 2], [2, 4]], [false, false]],
    [[40, 40, 40, 40], [1], undefined, [[0, 1], [1, 3], [3, 4]], [false, false, false]],
    [[150, 10, 10], [], undefined, [[0, 1], [1, 3]], [false, false]],
    [[10, 30, 30, 30, 30, 30], [], [0, 1], [[0, 3], [3, 5], [5, 6]], [false, true, true]],
    [[99, 30, 30], [], [0, 1], [[0, 1], [1, 3]], [false, false]],
    [[], [], undefined, [[0, 0]], [false]],
  ] as [number[], number[], [number, number] | undefined, [number, number][], boolean[]][])('rows %j breaks %j titles %j', (heights, breaks, title, bands, repeats) => {
    const r = splitAxis(sizes(...heights), 98, new Set(breaks), title);
    expect(r.bands).toEqual(bands);
    expect(r.repeats).toEqual(repeats);
  });

  it('repeats the first rows on every later page, unless they do not fit', () => {
    const rowHeights = sizes(20, 20, 30, 30, 30, 30, 30);
    const p = paginate({ colWidths: sizes(50), rowHeights, options: { ...base, repeatRows: 2 }, printable: { width: 100, height: 122 } });
    expect(p.rowBands).toEqual([[0, 4], [4, 6], [6, 7]]);
    const second = pageSlice(p, 1);
    expect(second.repeat).toBe(2);
    expect(pageLines(second).rows).toEqual([0, 1, 4, 5]);
    expect(pageSlice(p, 0).repeat).toBe(0);
    const tall = paginate({ colWidths: sizes(50), rowHeights: sizes(60, 60, 30, 30), options: { ...base, repeatRows: 2 }, printable: area });
    expect(pageSlice(tall, 1).titleRows).toBeUndefined();
  });

  it('orders pages down, then over', () => {
    const p = paginate({ colWidths: sizes(60, 60), rowHeights: sizes(60, 60, 60), options: base, printable: area });
    expect(p.pageCount).toBe(6);
    expect([0, 1, 2, 3].map((i) => [pageSlice(p, i).cols, pageSlice(p, i).rows])).toEqual([
      [[0, 1], [0, 1]],
      [[0, 1], [1, 2]],
      [[0, 1], [2, 3]],
      [[1, 2], [0, 1]],
    ]);
  });

  it('fit to one page wide gives 1 × N pages', () => {
    const widths = sizes(...Array(20).fill(64));
    const heights = sizes(...Array(300).fill(20));
    const p = paginate({ colWidths: widths, rowHeights: heights, options: { ...base, scale: 'fitColumns' }, printable: { width: 600, height: 900 } });
    expect(p.colBands).toHaveLength(1);
    expect(p.rowBands.length).toBeGreaterThan(1);
    expect(p.scale).toBeCloseTo(600 / (20 * 64 + 2), 10);
  });

  it.each([
    ['fitSheet', 100, { width: 50, height: 50 }, 1],
    ['custom', 400, { width: 5000, height: 5000 }, 4],
    ['fitSheet', 100, { width: 1e6, height: 10 }, 0.1],
    ['fitRows', 100, { width: 10, height: 398 }, 0.5],
    ['actual', 100, { width: 1e6, height: 1e6 }, 1],
  ] as const)('scale %s %s of content %j', (mode, percent, content, want) => {
    expect(printScale(mode, percent, { width: 100, height: 200 }, content)).toBeCloseTo(want, 10);
  });

  it('a million rows paginate into bands and one page is drawn at a time', () => {
    const n = 1_000_000;
    const src = source({ rows: n, cols: 3, cells: new Map([[`${n - 1}:1`, { display: 'last' }]]) });
    const part = layoutPart(src, null, {})!;
    const doc = printDocument([part], opts(), { file: 'big.xlsx', date: 'd', time: 't' });
    expect(doc.pageCount).toBeGreaterThan(10_000);
    const last = doc.page(doc.pageCount - 1);
    expect(textsOf(last)).toContain('last');
    const rows = collect(last, (x) => x.tag === 'tr').map((tr) => tr.attrs?.['data-row']);
    expect(rows.at(-1)).toBe(String(n - 1));
  });
});

interface FakeCell {
  display: string;
  kind?: CellView['kind'];
  style?: CellStyle;
}

function source(o: { rows: number; cols: number; cf?: Map<string, CfResult>; cells?: Map<string, FakeCell>; hiddenRows?: number[]; hiddenCols?: number[]; merges?: Rect[]; breaks?: { rows: number[]; cols: number[] }; name?: string; width?: number; height?: number }): SheetSource {
  const cells = o.cells ?? new Map();
  return {
    name: o.name ?? 'Sheet1',
    colWidth: (c) => (o.hiddenCols?.includes(c) ? 0 : (o.width ?? 64)),
    rowHeight: (r) => (o.hiddenRows?.includes(r) ? 0 : (o.height ?? 20)),
    cell: (r, c) => {
      const x = cells.get(`${r}:${c}`);
      return x ? { row: r, col: c, input: x.display, display: x.display, kind: x.kind ?? 'text' } : undefined;
    },
    style: (r, c) => cells.get(`${r}:${c}`)?.style ?? {},
    cf: (r, c) => o.cf?.get(`${r}:${c}`),
    merges: o.merges ?? [],
    breaks: o.breaks ?? { rows: [], cols: [] },
    used: { lastRow: o.rows - 1, lastCol: o.cols - 1 },
  };
}

function collect(n: PNode, pred: (n: PNode) => boolean, out: PNode[] = []): PNode[] {
  if (pred(n)) out.push(n);
  for (const c of n.children ?? []) collect(c, pred, out);
  return out;
}

describe('laying out a part', () => {
  it('leaves out hidden rows and columns, maps breaks and titles to table indices', () => {
    const src = source({ rows: 10, cols: 5, hiddenRows: [2, 3], hiddenCols: [1], breaks: { rows: [3, 0, 99], cols: [2] } });
    const part = layoutPart(src, null, { rows: [2, 5], cols: [0, 1] })!;
    expect([...part.rows]).toEqual([0, 1, 4, 5, 6, 7, 8, 9]);
    expect([...part.cols]).toEqual([0, 2, 3, 4]);
    expect(part.breaks).toEqual({ rows: [2], cols: [1] });
    expect(part.titles).toEqual({ rows: [2, 3], cols: [0, 1] });
  });

  it('a print area past the used cells prints what exists; titles only before the area', () => {
    const src = source({ rows: 6, cols: 4 });
    const part = layoutPart(src, { r0: 3, c0: 1, r1: 1000, c1: 16383 }, { rows: [0, 1], cols: [2, 3] })!;
    expect([...part.rows]).toEqual([0, 3, 4, 5]);
    expect([...part.cols]).toEqual([1, 2, 3]);
    expect(part.titles).toEqual({ rows: [0, 1], cols: undefined });
    expect(layoutPart(src, { r0: 50, c0: 0, r1: 60, c1: 2 }, {})).toBeNull();
    expect(layoutPart(source({ rows: 0, cols: 0 }), null, {})).toBeNull();
  });

  it('a merge cut by the page keeps its span on this page only; a one-cell merge prints plainly', () => {
    const cells = new Map<string, FakeCell>([['0:0', { display: 'Title' }]]);
    const src = source({ rows: 8, cols: 3, cells, merges: [{ r0: 0, c0: 0, r1: 5, c1: 1 }, { r0: 7, c0: 2, r1: 7, c1: 2 }], height: 40 });
    const part = layoutPart(src, null, {})!;
    const doc = printDocument([part], opts({ margins: 'wide', paper: 'A4' }), { file: 'f', date: '', time: '' });
    const first = doc.page(0);
    const td = collect(first, (n) => n.tag === 'td' && n.text === 'Title')[0];
    const rowsOnPage = collect(first, (n) => n.tag === 'tr').length;
    expect(td.attrs).toEqual({ colspan: '2', rowspan: String(Math.min(6, rowsOnPage)) });
  });
});

describe('print pages hold workbook text only as text', () => {
  const hostile = '<img src=x onerror=alert(1)>"&\'';
  const style: CellStyle = {
    font: { font: { kind: 'named', value: 'Evil"; background:url(x)' }, color: { kind: 'rgb', value: 'red;x' } },
    fill: { kind: 'solid', color: { kind: 'rgb', value: '00FF00' } },
    borders: { top: { style: 'thin', color: { kind: 'rgb', value: '123456' } } },
  };
  const cells = new Map<string, FakeCell>([['0:0', { display: hostile, style }]]);
  const part = layoutPart(source({ rows: 1, cols: 1, cells, name: '</style><script>x()</script>' }), null, {})!;
  const o = opts({ header: { left: '&A', center: '<b>&F</b>', right: '' }, headings: true });
  const doc = printDocument([part], o, { file: '<i>f.xlsx</i>', date: '', time: '' });
  const page = doc.page(0);

  it('texts stay as written, in text nodes', () => {
    const texts = textsOf(page);
    expect(texts).toContain(hostile);
    expect(texts).toContain('</style><script>x()</script>');
    expect(texts).toContain('<b><i>f.xlsx</i></b>');
    expect(doc.css).not.toContain('script');
  });

  it('only known tags and attributes; style values are checked', () => {
    const all = collect(page, () => true);
    for (const n of all) {
      expect(['div', 'span', 'table', 'colgroup', 'col', 'tr', 'td', 'th']).toContain(n.tag);
      for (const k of Object.keys(n.attrs ?? {})) expect(['class', 'data-page', 'data-row', 'colspan', 'rowspan']).toContain(k);
    }
    const css = cellCss(style, 'text');
    // The refused font and colour fall back to the table's own, which the cell then leaves out.
    expect(css['font-family']).toBeUndefined();
    expect(css.color).toBeUndefined();
    expect(cellCss({ font: { font: { kind: 'named', value: 'Arial' }, size: 1400, color: { kind: 'rgb', value: 'FF0000' } } }, 'number')).toEqual({
      'font-family': '"Arial", Carlito, Arial, sans-serif',
      'font-size': '18.67px',
      color: '#FF0000',
      'text-align': 'right',
    });
    expect(css['background-color']).toBe('#00FF00');
    expect(css['border-top']).toBe('1px solid #123456');
  });

  it.each([
    ['Arial', 'Arial'],
    ['Times New Roman', 'Times New Roman'],
    ['a"b', null],
    ["a'b", null],
    ['x;y', null],
    ['x{y}', null],
    ['<x>', null],
    ['a\\b', null],
    ['', null],
  ])('font name %j', (name, want) => {
    expect(safeFontName(name)).toBe(want);
  });

  it('the DOM is built with text content, never parsed markup', () => {
    const calls: string[] = [];
    const element = (tag: string): unknown => {
      const el = {
        tag,
        children: [] as unknown[],
        style: { setProperty: (k: string, v: string) => calls.push(`style ${k}`) && v },
        setAttribute: (k: string) => calls.push(`attr ${k}`),
        appendChild: (c: unknown) => el.children.push(c),
        set textContent(v: string) {
          calls.push(`text ${v}`);
        },
        set innerHTML(_v: string) {
          throw new Error('innerHTML used');
        },
      };
      return el;
    };
    const fakeDoc = { createElement: element } as unknown as Document;
    toDom(page, fakeDoc);
    expect(calls).toContain(`text ${hostile}`);
    expect(() => toDom({ tag: 'script' as 'div' }, fakeDoc)).toThrow();
  });
});

describe('print names', () => {
  it.each([
    ['$A$1:$C$9', { r0: 0, c0: 0, r1: 8, c1: 2 }],
    ["'My sheet'!B2", { r0: 1, c0: 1, r1: 1, c1: 1 }],
    ['=C3:A1', { r0: 0, c0: 0, r1: 2, c1: 2 }],
    ['$2:$4', { r0: 1, c0: 0, r1: 3, c1: 16383 }],
    ['B:D', { r0: 0, c0: 1, r1: 1048575, c1: 3 }],
    ['A0', null],
    ['XFE1', null],
    ['nonsense', null],
  ])('area %j', (text, want) => {
    expect(parseArea(text)).toEqual(want);
  });

  it('reads the sheet-scoped print area and titles', () => {
    const info = {
      sheets: [],
      styles: [],
      names: [
        { name: 'Print_Area', sheet: 1, refersTo: "'Q 1'!$A$1:$B$5,'Q 1'!$D$1:$E$5", builtin: 'printArea' },
        { name: 'Print_Titles', sheet: 1, refersTo: "'Q 1'!$1:$2,'Q 1'!$C:$A", builtin: 'printTitles' },
        { name: 'Print_Area', sheet: 2, refersTo: 'Z9', builtin: 'printArea' },
      ],
    } as unknown as WorkbookInfo;
    expect(printAreas(info, 1)).toEqual([
      { r0: 0, c0: 0, r1: 4, c1: 1 },
      { r0: 0, c0: 3, r1: 4, c1: 4 },
    ]);
    expect(printTitles(info, 1)).toEqual({ rows: [0, 2], cols: [0, 3] });
    expect(printAreas(info, 3)).toEqual([]);
  });

  it('two area ranges print as two parts, each starting a new page', () => {
    const src = source({ rows: 5, cols: 5, cells: new Map([['0:0', { display: 'a' }], ['0:3', { display: 'd' }]]) });
    const parts = [layoutPart(src, { r0: 0, c0: 0, r1: 4, c1: 1 }, {})!, layoutPart(src, { r0: 0, c0: 3, r1: 4, c1: 4 }, {})!];
    const doc = printDocument(parts, opts({ footer: { left: '', center: 'Page &P of &N', right: '' } }), { file: 'f', date: '', time: '' });
    expect(doc.pageCount).toBe(2);
    expect(textsOf(doc.page(0))).toEqual(expect.arrayContaining(['a', 'Page 1 of 2']));
    expect(textsOf(doc.page(1))).toEqual(expect.arrayContaining(['d', 'Page 2 of 2']));
  });
});

describe('print area and titles as names', () => {
  it.each([
    ['Sheet1', 'Sheet1!'],
    ['Q1', "'Q1'!"],
    ['My sheet', "'My sheet'!"],
    ["Bob's", "'Bob''s'!"],
    ['_data.2026', '_data.2026!'],
    ['2026', "'2026'!"],
  ])('sheet %j is written %s', (name, want) => {
    expect(sheetPrefix(name)).toBe(want);
  });

  it.each([
    ['a1', '$A$1'],
    ['$B$2:c3', '$B$2:$C$3'],
    ['1:3', '$1:$3'],
    ['a:$c', '$A:$C'],
    ['A1:B2:C3', null],
    ['hello', null],
  ])('%j made absolute is %s', (text, want) => {
    expect(absoluteRef(text)).toBe(want);
  });

  const info = (names: unknown[]) => ({ sheets: [], styles: [], names }) as unknown as WorkbookInfo;
  it.each([
    ['a new area alone', [], ['a1:c9', '', ''], [{ type: 'defineName', def: { name: 'Print_Area', sheet: 1, refersTo: "'Q 1'!$A$1:$C$9", builtin: 'printArea' } }]],
    [
      'area and titles changed',
      [{ name: 'Print_Area', sheet: 1, refersTo: "'Q 1'!$A$1", builtin: 'printArea' }],
      ["'Q 1'!B2:C3, D4", '1:2', 'a:b'],
      [
        { type: 'updateName', name: 'Print_Area', sheet: 1, def: { name: 'Print_Area', sheet: 1, refersTo: "'Q 1'!$B$2:$C$3,'Q 1'!$D$4", builtin: 'printArea' } },
        { type: 'defineName', def: { name: 'Print_Titles', sheet: 1, refersTo: "'Q 1'!$1:$2,'Q 1'!$A:$B", builtin: 'printTitles' } },
      ],
    ],
    ['cleared', [{ name: 'Print_Titles', sheet: 1, refersTo: "'Q 1'!$1:$1", builtin: 'printTitles' }], ['', '', ''], [{ type: 'deleteName', name: 'Print_Titles', sheet: 1 }]],
    ['unchanged', [{ name: 'Print_Area', sheet: 1, refersTo: "='Q 1'!$A$1", builtin: 'printArea' }], ['A1', '', ''], []],
    ['another sheet is left alone', [{ name: 'Print_Area', sheet: 2, refersTo: 'Z!$A$1', builtin: 'printArea' }], ['', '', ''], []],
  ])('%s', (_what, names, [area, rows, cols], want) => {
    expect(printNameCommands(info(names as unknown[]), 1, 'Q 1', area, rows, cols)).toEqual(want);
  });

  it('reads back the dialog texts', () => {
    const i = info([
      { name: 'Print_Area', sheet: 1, refersTo: "'Q 1'!$A$1:$B$5,'Q 1'!$D$1:$E$5", builtin: 'printArea' },
      { name: 'Print_Titles', sheet: 1, refersTo: "'Q 1'!$1:$2,'Q 1'!$A:$A", builtin: 'printTitles' },
    ]);
    expect(currentPrintTexts(i, 1)).toEqual({ area: '$A$1:$B$5,$D$1:$E$5', rows: '$1:$2', cols: '$A:$A' });
    expect(isRowSpan('$1:$3') && isColSpan('A:C') && isAreaText('A1:B2, $D$4') && !isRowSpan('A:B') && !isAreaText('nope')).toBe(true);
  });
});

describe('used-corner probe', () => {
  // The literal probe: grow step by step, reading the corner of the region loaded so far.
  function literal(cells: [number, number][]): { lastRow: number; lastCol: number } {
    let rows = 64;
    let cols = 32;
    for (;;) {
      let lastRow = -1;
      let lastCol = -1;
      for (const [r, c] of cells)
        if (r < rows && c < cols) {
          lastRow = Math.max(lastRow, r);
          lastCol = Math.max(lastCol, c);
        }
      const growRows = lastRow >= rows - 64 && rows < 1048576;
      const growCols = lastCol >= cols - 32 && cols < 16384;
      const nr = growRows ? rows + 64 : rows;
      const nc = growCols ? cols + 32 : cols;
      if ((!growRows && !growCols) || nr * nc > 2_000_000) return { lastRow, lastCol };
      rows = nr;
      cols = nc;
    }
  }

  it('gives the step-by-step answer on random sheets', async () => {
    let seed = 7;
    const rand = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 40; round++) {
      const cells: [number, number][] = [];
      const n = 1 + rand(30);
      for (let i = 0; i < n; i++) cells.push([rand(round % 2 ? 400 : 5000), rand(round % 3 ? 40 : 200)]);
      const map = new Map<number, Map<number, { input: string }>>();
      for (const [r, c] of cells) {
        if (!map.has(r)) map.set(r, new Map());
        map.get(r)!.set(c, { input: 'x' });
      }
      const store = { cache: () => ({ cells: map }), ensureRegion: async () => {} } as unknown as Parameters<typeof probeUsed>[0];
      const got = await probeUsed(store, 1);
      expect({ lastRow: got.lastRow, lastCol: got.lastCol }).toEqual(literal(cells));
    }
  });

  it('says when the cell bound cut the probe short', async () => {
    const map = new Map<number, Map<number, { input: string }>>();
    for (let r = 0; r < 70_000; r += 50) map.set(r, new Map([[0, { input: 'x' }]]));
    const store = { cache: () => ({ cells: map }), ensureRegion: async () => {} } as unknown as Parameters<typeof probeUsed>[0];
    const got = await probeUsed(store, 1);
    expect(got.capped).toBe(true);
    expect(got.lastRow).toBeLessThan(62_500);
    map.clear();
    map.set(10, new Map([[3, { input: 'x' }]]));
    expect(await probeUsed(store, 1)).toEqual({ lastRow: 10, lastCol: 3 });
  });
});

describe('text wider than its cell', () => {
  const measure = (t: string) => t.length * 7;
  it.each([
    // [cells of row 1 as col → text/align, the spill's left and right offsets on the long cell]
    ['left into one empty cell', { 0: ['a long title text', 'left'], 2: ['x', 'left'] }, 0, ['0px', '-61px']],
    ['left stops at the excess', { 0: ['a long title text here', 'left'] }, 0, ['0px', '-96px']],
    ['right into the cells before', { 3: ['right aligned text', 'right'] }, 3, ['-68px', '0px']],
    ['centred both ways', { 1: ['centred long text', 'center'] }, 1, ['-31px', '-31px']],
    ['blocked on both sides', { 0: ['x', 'left'], 1: ['centred long text', 'center'], 2: ['y', 'left'] }, 1, null],
  ] as [string, Record<number, [string, 'left' | 'right' | 'center']>, number, [string, string] | null][])('%s', (_what, row, col, want) => {
    const cells = new Map<string, FakeCell>(Object.entries(row).map(([c, [text, h]]) => [`0:${c}`, { display: text, style: { alignment: { horizontal: h } } }]));
    const part = layoutPart(source({ rows: 1, cols: 5, cells }), null, {})!;
    const page = printDocument([part], opts(), { file: 'f', date: '', time: '', measure }).page(0);
    const tds = collect(page, (n) => n.tag === 'td');
    const spill = tds[col].children?.find((n) => n.attrs?.class === 'mv-spill');
    if (!want) {
      expect(spill).toBeUndefined();
      expect(tds[col].text).toBe(row[col][0]);
      return;
    }
    expect(spill?.text).toBe(row[col][0]);
    expect([spill?.style?.left, spill?.style?.right]).toEqual(want);
    expect(textsOf(page).filter((t) => t === row[col][0])).toHaveLength(1);
  });
});

describe('conditional formats on printed cells', () => {
  it.each([
    ['a rule colours the cell', { dxf: { fill: { kind: 'rgb', value: 'FFC7CE' }, fontColor: { kind: 'rgb', value: '9C0006' }, bold: true } }, '12', { 'background-color': '#FFC7CE', color: '#9C0006', 'font-weight': 'bold', 'text-align': 'right' }],
    ['a colour scale is a fill', { color: { kind: 'rgb', value: '63BE7B' } }, '12', { 'background-color': '#63BE7B', 'text-align': 'right' }],
    ['a hidden value prints nothing', { hideValue: true }, undefined, { 'text-align': 'right' }],
    ['the rule\'s own number format', { display: '12.0%' }, '12.0%', { 'text-align': 'right' }],
    [
      'a data bar is a background',
      { bar: { from: 0, to: 0.5, color: { kind: 'rgb', value: '638EC6' } } },
      '12',
      { 'text-align': 'right', 'background-image': 'linear-gradient(#638EC6, #638EC6)', 'background-size': '30px 70%', 'background-position': '2px center', 'background-repeat': 'no-repeat' },
    ],
  ] as [string, CfResult, string | undefined, Record<string, string>][])('%s', (_what, cf, text, css) => {
    const cells = new Map<string, FakeCell>([['0:0', { display: '12', kind: 'number' }]]);
    const part = layoutPart(source({ rows: 1, cols: 1, cells, cf: new Map([['0:0', cf]]) }), null, {})!;
    const td = collect(printDocument([part], opts(), { file: 'f', date: '', time: '', measure: (t) => t.length * 7 }).page(0), (n) => n.tag === 'td')[0];
    expect(td.text).toBe(text);
    expect(td.style).toEqual(css);
  });
});
