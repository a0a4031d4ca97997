import { describe, expect, it, vi } from 'vitest';
import { paginate, pageSlice, printScale, splitAxis } from '../../src/print/paginate';
import { parsePageRange } from '../../src/print/range';
import { expandTokens } from '../../src/print/headerFooter';
import { acceptNumber, defaultPrintOptions, paperInches, paperMm, printableArea, suggestedPdfName, type PrintOptions } from '../../src/print/options';
import { layoutPart, type SheetSource } from '../../src/print/table';
import { printDocument, pageLines } from '../../src/print/document';
import { ATTRS, SVG_ATTRS, SVG_TAGS, TAGS, textsOf, toDom, type PNode } from '../../src/print/node';
import { drawPage } from '../../src/print/layers';
import { exportPages, picturesLoaded, PRINT_ROOT_ID, PRINTED_IN_PARTS_FROM, type PrintBackend } from '../../src/print/output';
import { exportCurrent, hideJob, jobKey, showJob } from '../../src/print/job';
import type { PrintDocument } from '../../src/print/document';
import type { CalcStore } from '../../src/store/store';
import { cellCss, safeFontName } from '../../src/print/css';
import { parseArea, printAreas, printTitles } from '../../src/print/names';
import type { CellStyle, CellView, Rect, WorkbookInfo } from '../../src/protocol/types';
import { shortenNumber, type CfResult } from '../../src/grid/paint';
import { probeUsed } from '../../src/print/collect';
import { absoluteRef, currentPrintTexts, isAreaText, isColSpan, isRowSpan, printNameCommands } from '../../src/print/layout';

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

// A long sheet's pages measure only what may not fit: a number whose
// characters' widths leave it in doubt, a text with an empty neighbour to
// spread into. What prints is what measuring every text would print.
describe('measuring a long sheet', () => {
  // widths a proportional font might give, a whole text 3 % wider than its characters (kerning)
  const WIDTHS: Record<string, number> = { '.': 3.1, ',': 3.1, '-': 4.2, E: 6, '+': 7.4, ' ': 3 };
  const charWidth = (ch: string) => WIDTHS[ch] ?? (/[0-9#]/.test(ch) ? 7.4 : 8);
  const measure = (t: string) => [...t].reduce((sum, ch) => sum + charWidth(ch), 0) * (t.length > 1 ? 1.03 : 1);

  it.each([
    ['fits at once', '12345'],
    ['fits, its characters leave no doubt', '1234567'],
    ['fits, measured since the characters come close', '1234567.'],
    ['too wide: shortened', '12345678'],
    ['too wide with a sign and decimals', '-1234567.5'],
    ['a no-break space is measured', '1\u00a0234\u00a0567'],
  ])('a number that %s prints as measuring it would', (_what, display) => {
    const cells = new Map<string, FakeCell>([['0:0', { display, kind: 'number' }]]);
    const part = layoutPart(source({ rows: 1, cols: 1, cells }), null, {})!;
    const td = collect(printDocument([part], opts(), { file: 'f', date: '', time: '', measure }).page(0), (n) => n.tag === 'td')[0];
    expect(td.text).toBe(shortenNumber(display, undefined, 64 - 6, measure));
  });

  it('a full page of texts and numbers measures only the numbers\' characters', () => {
    const cells = new Map<string, FakeCell>();
    for (let r = 0; r < 40; r++) for (let c = 0; c < 8; c++) cells.set(`${r}:${c}`, c === 0 ? { display: `item number ${r + 1}` } : { display: String((r + 1) * 1000 + c), kind: 'number' });
    const part = layoutPart(source({ rows: 40, cols: 8, cells }), null, {})!;
    const asked: string[] = [];
    const counted = (t: string) => (asked.push(t), measure(t));
    const page = printDocument([part], opts(), { file: 'f', date: '', time: '', measure: counted }).page(0);
    // the long texts have no empty neighbour: none is measured nor spread
    expect(collect(page, (n) => n.attrs?.class === 'mv-spill')).toEqual([]);
    expect(new Set(asked).size).toBe(asked.length);
    expect(asked.every((t) => /^[0-9]$/.test(t))).toBe(true);
  });
});

// Export PDF asks for the save dialog before it draws the pages, so the
// dialog opens without waiting for them; they are mounted within the same
// task, before anything the shell does after the dialog can run on the page.
describe('exporting a PDF', () => {
  /** A document of plain elements: ids, children, text, removal. */
  function fakeDocument() {
    type El = { tag: string; id: string; children: El[]; textContent: string; parent: El | null; classes: string[]; classList: { add: (c: string) => void }; readonly offsetHeight: number; style: { setProperty: () => void }; setAttribute: () => void; appendChild: (c: El) => void; remove: () => void; querySelectorAll: (tag: string) => El[] };
    let layouts = 0;
    const make = (tag: string): El => {
      const el: El = {
        tag, id: '', children: [], textContent: '', parent: null, classes: [],
        classList: { add: (c) => el.classes.push(c) },
        get offsetHeight() {
          layouts++;
          return 0;
        },
        style: { setProperty: () => {} },
        setAttribute: () => {},
        appendChild: (c) => (el.children.push(c), (c.parent = el)),
        remove: () => el.parent && (el.parent.children = el.parent.children.filter((x) => x !== el)),
        querySelectorAll: (t) => el.children.flatMap((c) => [...(c.tag === t ? [c] : []), ...c.querySelectorAll(t)]),
      };
      return el;
    };
    const body = make('body');
    const doc = { body, createElement: make, createElementNS: (_ns: string, tag: string) => make(tag), getElementById: (id: string) => body.children.find((c) => c.id === id) ?? null };
    const root = () => doc.getElementById(PRINT_ROOT_ID);
    return {
      doc: doc as unknown as Document,
      pagesMounted: () => (root() ? root()!.children.filter((c) => c.tag !== 'style').length : null),
      rootClasses: () => root()?.classes ?? null,
      layouts: () => layouts,
      rootCss: () => root()?.children.find((c) => c.tag === 'style')?.textContent ?? null,
    };
  }
  const job = () => {
    const cells = new Map<string, FakeCell>([['0:0', { display: 'a' }], ['80:0', { display: 'b' }]]);
    return printDocument([layoutPart(source({ rows: 81, cols: 1, cells }), null, {})!], opts(), { file: 'f', date: '', time: '' });
  };

  it.each([
    ['a chosen file', '/tmp/out.pdf', 'out.pdf'],
    ['a cancelled dialog', null, null],
  ])('with %s: the dialog first, the pages mounted before the task ends, removed after the answer', async (_what, answer, want) => {
    const { doc, pagesMounted } = fakeDocument();
    const seen: (number | null)[] = [];
    const backend: PrintBackend = {
      capabilities: { pdf: true },
      print: async () => {},
      exportPdf: (name, paper, pages) => {
        // the page count lets the shell start what their print needs while they are drawn
        expect([name, paper, pages]).toEqual(['f.pdf', { widthMm: 210, heightMm: 297, landscape: false }, 2]);
        seen.push(pagesMounted());
        // what runs after the asking task (the shell's print comes later still)
        queueMicrotask(() => seen.push(pagesMounted()));
        return new Promise((resolve) => setTimeout(() => resolve(answer === null ? null : 'out.pdf'), 5));
      },
    };
    const d = job();
    expect(d.pageCount).toBe(2);
    expect(await exportPages(d, [1, 2], 'f.pdf', backend, doc)).toBe(want);
    expect(seen).toEqual([null, 2]);
    expect(pagesMounted()).toBeNull();
  });

  it.each([
    ['a chosen file', '/tmp/out.pdf', 'out.pdf'],
    ['a cancelled dialog', null, null],
  ])('with %s: the shell hears that the pages are ready once they are mounted, before the answer', async (_what, answer, want) => {
    const { doc, pagesMounted } = fakeDocument();
    const seen: string[] = [];
    const backend: PrintBackend = {
      capabilities: { pdf: true },
      print: async () => {},
      exportPdf: () => {
        seen.push(`asked, ${pagesMounted()} mounted`);
        return new Promise((resolve) => setTimeout(() => (seen.push('answered'), resolve(answer === null ? null : 'out.pdf')), 5));
      },
      pdfPagesReady: () => seen.push(`ready, ${pagesMounted()} mounted`),
    };
    expect(await exportPages(job(), [1, 2], 'f.pdf', backend, doc)).toBe(want);
    expect(seen).toEqual(['asked, null mounted', 'ready, 2 mounted', 'answered']);
  });

  it.each([
    ['two pages are laid out on screen for the window\'s own print', 81, 2, true],
    [`${PRINTED_IN_PARTS_FROM} pages print in parts elsewhere: not laid out here, ready once mounted`, 48 * PRINTED_IN_PARTS_FROM, PRINTED_IN_PARTS_FROM, false],
  ])('%s', async (_what, rows, pages, laidOut) => {
    const { doc, pagesMounted, rootClasses, layouts } = fakeDocument();
    const seen: string[] = [];
    const backend: PrintBackend = {
      capabilities: { pdf: true },
      print: async () => {},
      exportPdf: () => new Promise((resolve) => setTimeout(() => resolve('out.pdf'), 5)),
      pdfPagesReady: () => seen.push(`ready, ${pagesMounted()} mounted, ${rootClasses()?.includes('mv-print-unlaid') ? 'kept out of' : 'in'} the layout, ${layouts()} layouts`),
    };
    const cells = new Map<string, FakeCell>([['0:0', { display: 'a' }], [`${rows - 1}:0`, { display: 'b' }]]);
    const d = printDocument([layoutPart(source({ rows, cols: 1, cells }), null, {})!], opts(), { file: 'f', date: '', time: '' });
    expect(d.pageCount).toBe(pages);
    const all = Array.from({ length: pages }, (_, i) => i + 1);
    expect(await exportPages(d, all, 'f.pdf', backend, doc)).toBe('out.pdf');
    expect(seen).toEqual([`ready, ${pages} mounted, ${laidOut ? 'in' : 'kept out of'} the layout, ${laidOut ? 1 : 0} layouts`]);
  });

  it('pages whose drawing failed are never said to be ready', async () => {
    const { doc } = fakeDocument();
    let ready = 0;
    const backend: PrintBackend = {
      capabilities: { pdf: true },
      print: async () => {},
      exportPdf: () => new Promise((resolve) => setTimeout(() => resolve('out.pdf'), 5)),
      pdfPagesReady: () => ready++,
    };
    const broken = { ...job(), page: () => ({ tag: 'script' as 'div' }) };
    await expect(exportPages(broken, [1], 'f.pdf', backend, doc)).rejects.toThrow('unexpected print element script');
    expect(ready).toBe(0);
  });

  it('waits for every picture of the pages to load or fail, and no longer than its bound', async () => {
    vi.useFakeTimers();
    try {
      const picture = () => {
        const listeners = new Map<string, () => void>();
        return {
          addEventListener: (kind: string, f: () => void) => listeners.set(kind, f),
          removeEventListener: (kind: string) => listeners.delete(kind),
          fire: (kind: string) => listeners.get(kind)?.(),
          listening: () => listeners.size,
        };
      };
      const cases: [string, (ps: ReturnType<typeof picture>[]) => void, boolean][] = [
        ['both loaded', (ps) => ps.forEach((p) => p.fire('load')), true],
        ['one loaded, one failed', (ps) => (ps[0].fire('error'), ps[1].fire('load')), true],
        ['one still loading', (ps) => ps[0].fire('load'), false],
      ];
      for (const [what, settle, done] of cases) {
        const ps = [picture(), picture()];
        let resolved = false;
        void picturesLoaded({ querySelectorAll: () => ps } as unknown as Element, 3000).then(() => (resolved = true));
        settle(ps);
        await vi.advanceTimersByTimeAsync(10);
        expect(resolved, what).toBe(done);
        await vi.advanceTimersByTimeAsync(3000);
        expect(resolved, `${what}, after the bound`).toBe(true);
        expect(ps[0].listening(), what).toBe(0);
      }
      let none = false;
      void picturesLoaded({ querySelectorAll: () => [] } as unknown as Element, 3000).then(() => (none = true));
      await Promise.resolve();
      expect(none).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  // Export PDF… from the File view's list while the print page shows the
  // pages exports those pages without building them again, as long as
  // nothing they are drawn from has changed.
  it.each([
    ['the shown pages', () => {}, false, 2],
    ['a page range chosen since: the same pages, the range applied', (o: PrintOptions) => (o.range = '2'), false, 1],
    ['an edit since', (_o: PrintOptions, s: { revision: number }) => s.revision++, true, 0],
    ['other options since', (o: PrintOptions) => (o.gridlines = true), true, 0],
    ['the sheet changed', (_o: PrintOptions, s: { activeSheet: number }) => (s.activeSheet = 1), true, 0],
    ['the print page closed', (_o: PrintOptions, _s: unknown, shown: PrintDocument) => hideJob(shown), true, 0],
    ['a minute later', () => vi.setSystemTime(new Date(2026, 11, 30, 12, 1, 0)), true, 0],
  ] as [string, (o: PrintOptions, s: any, shown: PrintDocument) => void, boolean, number][])('Export PDF… while the print page shows %s', async (_what, change, builds, exported) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 11, 30, 12, 0, 0));
    const { doc } = fakeDocument();
    vi.stubGlobal('document', doc);
    try {
      const state = { revision: 3, activeSheet: 0, name: 'f.xlsx', printOptions: opts() };
      const guard = vi.fn(async () => null);
      const store = { getState: () => state, guard, pushError: (e: unknown) => { throw e; } } as unknown as CalcStore;
      const shown = job();
      showJob(shown, jobKey(store, state.printOptions));
      state.printOptions = { ...state.printOptions };
      change(state.printOptions, state, shown);
      const asked: number[] = [];
      const backend: PrintBackend = { capabilities: { pdf: true }, print: async () => {}, exportPdf: async (_n, _p, pages) => (asked.push(pages!), null) };
      await exportCurrent(store, backend, (k) => k, () => {});
      expect(guard).toHaveBeenCalledTimes(builds ? 1 : 0);
      expect(asked).toEqual(exported ? [exported] : []);
      hideJob(shown);
    } finally {
      vi.unstubAllGlobals();
      vi.useRealTimers();
    }
  });

  it('pages that fail to draw leave a root that hides the window, and the failure comes after the answer', async () => {
    const { doc, pagesMounted, rootCss } = fakeDocument();
    const seen: (number | null | string)[] = [];
    const backend: PrintBackend = {
      capabilities: { pdf: true },
      print: async () => {},
      exportPdf: () => {
        queueMicrotask(() => seen.push(pagesMounted(), rootCss()?.includes(`body > *:not(#${PRINT_ROOT_ID}) { display: none !important; }`) ? 'hides' : 'shows'));
        return Promise.resolve('out.pdf');
      },
    };
    const d = job();
    const broken = { ...d, page: () => ({ tag: 'script' as 'div' }) };
    await expect(exportPages(broken, [1], 'f.pdf', backend, doc)).rejects.toThrow('unexpected print element script');
    expect(seen).toEqual([0, 'hides']);
    expect(pagesMounted()).toBeNull();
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

// A sheet's cells share their style objects, and the pages share one set of
// declarations per style: what one cell adds to its own must not reach the
// others of its style, nor the style itself.
describe('cells of one style', () => {
  it('share its declarations; a number colour, a data bar or a merge\'s edges stay the cell\'s own', () => {
    const shared: CellStyle = { font: { bold: true }, borders: { top: { style: 'thin' } } };
    const before = structuredClone(shared);
    const edge: CellStyle = { borders: { right: { style: 'medium' } } };
    const cells: Record<string, Partial<CellView>> = {
      '0:0': { display: '-1', kind: 'number', color: '#FF0000' },
      '0:1': { display: '2', kind: 'number' },
      '0:2': { display: '3', kind: 'number' },
      '0:3': { display: 'm', kind: 'text' },
      '1:0': { display: '4', kind: 'number' },
    };
    const src: SheetSource = {
      ...source({ rows: 2, cols: 5, merges: [{ r0: 0, c0: 3, r1: 0, c1: 4 }] }),
      cell: (r, c) => (cells[`${r}:${c}`] ? ({ row: r, col: c, input: '', ...cells[`${r}:${c}`] } as CellView) : undefined),
      style: (r, c) => (r === 0 && c === 4 ? edge : shared),
      cf: (r, c) => (r === 0 && c === 2 ? { bar: { from: 0, to: 0.5, color: { kind: 'rgb', value: '638EC6' } } } : undefined),
    };
    const page = printDocument([layoutPart(src, null, {})!], opts(), { file: 'f', date: '', time: '', measure: (t) => t.length * 7 }).page(0);
    // the first row's four cells (the merge takes two), then the second row's number
    const tds = collect(page, (n) => n.tag === 'td').slice(0, 5);
    const plain = { 'font-weight': 'bold', 'text-align': 'right', 'border-top': '1px solid #000000' };
    expect(tds.map((n) => n.style)).toEqual([
      { ...plain, color: '#FF0000' },
      plain,
      expect.objectContaining({ ...plain, 'background-image': 'linear-gradient(#638EC6, #638EC6)' }),
      { 'font-weight': 'bold', 'border-top': '1px solid #000000', 'border-right': '2px solid #000000' },
      plain,
    ]);
    expect(tds[1].style).toBe(tds[4].style);
    expect(shared).toEqual(before);
    expect(edge).toEqual({ borders: { right: { style: 'medium' } } });
  });
});

// The drawn page (layers.ts) against the table it is drawn from: where the
// table puts a cell's text (its grid column and the top of its row), the
// drawn page must put the same text, whatever the runs and boxes are.
function tableCells(table: PNode): string[] {
  const grid = table.grid!;
  const ys = [0];
  for (const h of grid.heights) ys.push(ys[ys.length - 1] + h);
  const out: string[] = [];
  for (const n of collect(table, (x) => (x.tag === 'td' || x.tag === 'th') && !!x.at)) {
    const text = n.text ?? n.children?.[0]?.text;
    // A line shows white space collapsed, as the table cell does unless it wraps.
    if (text !== undefined && text !== '') out.push(`${n.at!.col}:${ys[n.at!.row]}:${n.style?.['white-space'] === 'pre-wrap' ? text : oneLine(text)}`);
  }
  return out.sort();
}

const oneLine = (t: string) => t.replace(/[ \t\n\r\f]+/g, ' ').trim();
const pxOf = (v: string | undefined) => (v === undefined ? 0 : Number(/^(-?[0-9.]+)px$/.exec(v)![1]));

function drawnCells(sheet: PNode, widths: number[]): string[] {
  const out: string[] = [];
  const cols = sheet.children!.find((n) => n.attrs?.class === 'mv-cols')!;
  cols.children!.forEach((col, k) => {
    let y = 0;
    for (const run of col.children!) {
      y += pxOf(run.style?.['margin-top']);
      const lh = pxOf(run.style?.['line-height']);
      run.lines!.forEach((t, i) => t !== '' && out.push(`${k}:${Math.round((y + i * lh) * 1000) / 1000}:${t}`));
      y += pxOf(run.style?.height);
    }
  });
  const xs = [0];
  for (const w of widths) xs.push(xs[xs.length - 1] + w);
  for (const box of sheet.children!.filter((n) => n.attrs?.class === 'mv-box')) {
    const col = xs.findIndex((x) => Math.abs(x - pxOf(box.style?.left)) < 0.001);
    const text = box.text ?? box.children![0].text!;
    out.push(`${col}:${pxOf(box.style?.top)}:${box.style?.['white-space'] === 'pre-wrap' ? text : oneLine(text)}`);
  }
  return out.sort();
}

const sheetOf = (page: PNode) => collect(page, (n) => n.attrs?.class === 'mv-sheet')[0];
const tableOf = (page: PNode) => collect(page, (n) => n.tag === 'table')[0];

describe('drawn pages', () => {
  it('a long plain sheet draws a page in a few dozen elements, every text where its cell is', () => {
    const cells = new Map<string, FakeCell>();
    for (let r = 0; r < 500; r++) for (let c = 0; c < 10; c++) cells.set(`${r}:${c}`, c === 0 ? { display: `item ${r}` } : { display: String(r * 10 + c), kind: 'number', style: { alignment: { horizontal: 'right' } } });
    const part = layoutPart(source({ rows: 500, cols: 10, cells }), null, {})!;
    const doc = printDocument([part], opts({ footer: { left: '', center: 'Page &P of &N', right: '' } }), { file: 'f', date: '', time: '', measure: (t) => t.length * 7 });
    for (const i of [0, doc.pageCount - 1]) {
      const page = doc.page(i);
      const drawn = drawPage(page);
      expect(collect(drawn, () => true).length).toBeLessThan(40);
      expect(collect(drawn, (n) => n.tag === 'table' || n.tag === 'td')).toEqual([]);
      expect(drawnCells(sheetOf(drawn), tableOf(page).grid!.widths)).toEqual(tableCells(tableOf(page)));
      expect(textsOf(drawn).sort()).toEqual(textsOf(page).sort());
    }
  });

  it('styled sheets with headings, gridlines, titles, hidden lines, merges, spills, wrapped and rotated text', () => {
    let seed = 7;
    const rand = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const styles: CellStyle[] = [
      {},
      { font: { bold: true } },
      { font: { size: 1400, color: { kind: 'rgb', value: '008000' } } },
      { alignment: { horizontal: 'right', indent: 1 } },
      { alignment: { vertical: 'top' } },
      { alignment: { vertical: 'center', horizontal: 'center' } },
      { alignment: { wrapText: true } },
      { alignment: { textRotation: 45 } },
      { fill: { kind: 'solid', color: { kind: 'rgb', value: 'FFFF00' } }, borders: { left: { style: 'thin' }, bottom: { style: 'double' } } },
    ];
    for (let round = 0; round < 12; round++) {
      const rows = 30 + rand(60);
      const cells = new Map<string, FakeCell>();
      for (let r = 0; r < rows; r++)
        for (let c = 0; c < 7; c++) {
          const k = rand(10);
          if (k < 3) continue;
          const long = rand(8) === 0;
          cells.set(`${r}:${c}`, { display: long ? `a long text of row ${r} that spreads` : k < 6 ? `t${r}  ${c}` : String(r * 7 + c), kind: k < 6 || long ? 'text' : 'number', style: styles[rand(styles.length)] });
        }
      const hiddenRows = [rand(rows), rand(rows)];
      const src = source({ rows, cols: 7, cells, hiddenRows, hiddenCols: round % 3 ? [] : [2], merges: [{ r0: 3, c0: 1, r1: 4, c1: 2 }, { r0: 10, c0: 4, r1: 10, c1: 6 }] });
      const heights = new Map(Array.from({ length: rows }, (_, r) => [r, [20, 20, 20, 30, 15][rand(5)]]));
      src.rowHeight = (r) => (hiddenRows.includes(r) ? 0 : heights.get(r) ?? 20);
      const part = layoutPart(src, null, round % 2 ? { rows: [0, 2] } : {})!;
      const o = opts({ headings: round % 2 === 0, gridlines: round % 4 < 2, repeatRows: round % 2 ? 0 : 1, scale: round % 5 === 0 ? 'fitColumns' : 'actual' });
      const doc = printDocument([part], o, { file: 'f', date: '', time: '', measure: (t) => t.length * 7 });
      for (let i = 0; i < doc.pageCount; i++) {
        const page = doc.page(i);
        const drawn = drawPage(page);
        expect(drawnCells(sheetOf(drawn), tableOf(page).grid!.widths)).toEqual(tableCells(tableOf(page)));
      }
    }
  });

  it('a column of one style is one run; a new style or row height starts another, empty rows become its gap', () => {
    const bold: CellStyle = { font: { bold: true } };
    const cells = new Map<string, FakeCell>([
      ['0:0', { display: 'a' }],
      ['1:0', { display: 'b' }],
      ['3:0', { display: 'c' }],
      ['4:0', { display: 'd', style: bold }],
      ['7:0', { display: 'e' }],
      ['8:0', { display: 'f' }],
    ]);
    const src = source({ rows: 9, cols: 1, cells });
    src.rowHeight = (r) => (r === 8 ? 30 : 20);
    const page = printDocument([layoutPart(src, null, {})!], opts(), { file: 'f', date: '', time: '' }).page(0);
    const runs = collect(drawPage(page), (n) => n.attrs?.class === 'mv-run');
    expect(runs.map((r) => [r.lines, r.style?.height, r.style?.['margin-top'], r.style?.['font-weight']])).toEqual([
      [['a', 'b', '', 'c'], '80px', undefined, undefined],
      [['d'], '20px', undefined, 'bold'],
      [['e'], '20px', '40px', undefined],
      [['f'], '30px', undefined, undefined],
    ]);
  });

  it.each([
    // row height, style, the line's own declarations
    [20, {}, { 'padding-top': `${(20 - 1.1 * (44 / 3)) / 2}` }],
    [40, { alignment: { vertical: 'center' } }, {}],
    [40, { alignment: { vertical: 'top' } }, { position: 'relative', top: `${-(40 - 1.1 * (44 / 3)) / 2}` }],
    [20, { font: { size: 1400 } }, { position: 'relative', top: `${(20 - 1.1 * 18.67) / 2}` }],
  ] as [number, CellStyle, Record<string, string>][])('a line in a %spx row with %j sits where the table cell puts its text', (h, style, want) => {
    const src = source({ rows: 1, cols: 1, cells: new Map([['0:0', { display: 'x', style }]]), height: h });
    const run = collect(drawPage(printDocument([layoutPart(src, null, {})!], opts(), { file: 'f', date: '', time: '' }).page(0)), (n) => n.attrs?.class === 'mv-run')[0];
    const got: Record<string, string> = {};
    for (const k of ['padding-top', 'position', 'top']) if (run.style?.[k] !== undefined) got[k] = k === 'position' ? run.style[k] : String(Math.round(pxOf(run.style[k]) * 100) / 100);
    const rounded = Object.fromEntries(Object.entries(want).map(([k, v]) => [k, k === 'position' ? v : String(Math.round(Number(v) * 100) / 100)]));
    expect(got).toEqual(rounded);
    expect(run.style?.['line-height']).toBe(`${h}px`);
  });

  it('the picture: a path per fill colour and per line kind; gridlines frame a merge, not its inside', () => {
    const yellow: CellStyle = { fill: { kind: 'solid', color: { kind: 'rgb', value: 'FFFF00' } } };
    const cells = new Map<string, FakeCell>([
      ['0:0', { display: 'm' }],
      ['2:0', { display: '', style: yellow }],
      ['2:2', { display: '', style: { ...yellow, borders: { top: { style: 'thick', color: { kind: 'rgb', value: 'FF0000' } } } } }],
    ]);
    const src = source({ rows: 3, cols: 3, cells, merges: [{ r0: 0, c0: 0, r1: 1, c1: 1 }] });
    const drawn = drawPage(printDocument([layoutPart(src, null, {})!], opts({ gridlines: true }), { file: 'f', date: '', time: '' }).page(0));
    const paths = collect(drawn, (n) => n.tag === 'path').map((n) => n.attrs!);
    expect(paths.filter((a) => a.fill === '#FFFF00').map((a) => a.d)).toEqual(['M0 40h64v20h-64zM128 40h64v20h-64z']);
    const grid = paths.find((a) => a.stroke === '#c8c8c8')!;
    expect(grid.d!.split('M').length - 1).toBe(6);
    expect(grid.d).toContain('M0 0h128v40h-128z');
    expect(paths.find((a) => a.stroke === '#FF0000')).toMatchObject({ d: 'M128 40h64', 'stroke-width': '3' });
    const box = collect(drawn, (n) => n.attrs?.class === 'mv-box')[0];
    expect([box.text, box.style?.width, box.style?.height]).toEqual(['m', '128px', '40px']);
  });

  it('a spread text is a line of its own reaching into the empty cells; a data bar is a rect of the picture', () => {
    const cells = new Map<string, FakeCell>([
      ['0:0', { display: 'a long title text' }],
      ['1:0', { display: '12', kind: 'number' }],
    ]);
    const src = source({ rows: 2, cols: 3, cells, cf: new Map([['1:0', { bar: { from: 0, to: 0.5, color: { kind: 'rgb', value: '638EC6' } } }]]) });
    const drawn = drawPage(printDocument([layoutPart(src, null, {})!], opts(), { file: 'f', date: '', time: '', measure: (t) => t.length * 7 }).page(0));
    const runs = collect(drawn, (n) => n.attrs?.class === 'mv-run');
    expect(runs[0]).toMatchObject({ lines: ['a long title text'], style: { 'margin-right': '-61px', 'text-align': 'left' } });
    expect(runs[1].lines).toEqual(['12']);
    expect(collect(drawn, (n) => n.tag === 'rect').map((n) => n.attrs)).toEqual([{ x: '2', y: '23', width: '30', height: '14', fill: '#638EC6' }]);
  });

  it('drawn pages keep hostile texts as text, with known tags, attributes and checked values', () => {
    const hostile = '<img src=x onerror=alert(1)>"&\'';
    const evil: CellStyle = { fill: { kind: 'solid', color: { kind: 'rgb', value: 'red"/><script>' } }, borders: { top: { style: 'thin', color: { kind: 'rgb', value: '1"2' } } } };
    const cells = new Map<string, FakeCell>([
      ['0:0', { display: hostile, style: evil }],
      ['1:1', { display: hostile, style: { alignment: { wrapText: true } } }],
    ]);
    const src = source({ rows: 2, cols: 2, cells, cf: new Map([['1:0', { bar: { from: 0, to: 1, color: { kind: 'rgb', value: 'x)' }, gradient: true } }]]) });
    const drawn = drawPage(printDocument([layoutPart(src, null, {})!], opts({ gridlines: true, headings: true }), { file: 'f', date: '', time: '' }).page(0));
    expect(textsOf(drawn).filter((t) => t === hostile)).toHaveLength(2);
    const tags: string[] = [...TAGS, ...SVG_TAGS];
    const attrs: string[] = [...ATTRS, ...SVG_ATTRS];
    for (const n of collect(drawn, () => true)) {
      expect(tags).toContain(n.tag);
      for (const [k, v] of Object.entries(n.attrs ?? {})) {
        expect(attrs).toContain(k);
        if (k !== 'class' && k !== 'data-page') expect(v).toMatch(/^([-0-9. MmHhVvZz]*|#[0-9A-Fa-f]{6}|url\(#mv-bar-\d+\)|mv-bar-\d+|none|crispEdges)$/);
      }
    }
    const calls: string[] = [];
    const element = (tag: string): unknown => {
      const el = {
        tag,
        style: { setProperty: (k: string) => calls.push(`style ${k}`) },
        setAttribute: (k: string) => calls.push(`attr ${k}`),
        appendChild: () => {},
        set textContent(v: string) {
          calls.push(`text ${v}`);
        },
        set innerHTML(_v: string) {
          throw new Error('innerHTML used');
        },
      };
      return el;
    };
    const fakeDoc = { createElement: element, createElementNS: (ns: string, tag: string) => (calls.push(`ns ${ns}`), element(tag)) } as unknown as Document;
    toDom(drawn, fakeDoc);
    expect(calls).toContain(`text ${hostile}`);
    expect(calls).toContain('ns http://www.w3.org/2000/svg');
  });
});
