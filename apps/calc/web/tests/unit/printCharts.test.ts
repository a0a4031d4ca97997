import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { WorkbookInfo } from '../../src/protocol/types';
import type { Chart, ChartObject } from '../../src/charts/model';
import { collectParts } from '../../src/print/collect';
import { printDocument } from '../../src/print/document';
import { drawPage } from '../../src/print/layers';
import { toDom, type PNode } from '../../src/print/node';
import { defaultPrintOptions, type PrintOptions } from '../../src/print/options';

const chart = (name: string): Chart => ({
  kind: { type: 'bar', direction: 'column', grouping: 'clustered' },
  title: { text: { type: 'literal', text: name } },
  series: [{ values: { type: 'ref', formula: 'Sheet1!$A$1:$A$3' } }],
  axes: { cat: {}, val: {} },
} as unknown as Chart);
const twoCell = (id: number, name: string, col: number, row: number): ChartObject => ({
  id,
  anchor: { type: 'twoCell', from: { col, row, colOffset: 0, rowOffset: 0 }, to: { col: col + 3, row: row + 10, colOffset: 0, rowOffset: 0 } },
  chart: chart(name),
});

function setup(sheets: WorkbookInfo['sheets'], names: unknown[], lists: Map<number, ChartObject[]>) {
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      if (req.type === 'sheetCharts') return { ok: { type: 'charts', charts: lists.get(req.sheet as number) ?? [] } };
      if (req.type === 'chartData') return { ok: { type: 'chartData', data: { series: [{ name: 'S', categories: ['a', 'b', 'c'], values: [1, 2, 3], formatCode: '0.0' }] } } };
      if (req.type === 'formatPreview') return { ok: { type: 'formatted', text: `n${req.value}` } };
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo({ sheets, styles: [{}], revision: 0, activeSheet: sheets[0].id, names } as unknown as WorkbookInfo);
  return store;
}

/** The attributes a tree sets when it becomes DOM, as "tag name=value". */
function domCalls(node: PNode): string[] {
  const calls: string[] = [];
  const element = (tag: string) => {
    const el = {
      style: { setProperty: () => {} },
      setAttribute: (k: string, v: string) => calls.push(`${tag} ${k}=${v}`),
      appendChild: () => {},
      set textContent(_t: string) {},
    };
    return el;
  };
  toDom(node, { createElement: element, createElementNS: (_ns: string, tag: string) => element(tag) } as unknown as Document);
  return calls;
}

const opts = (patch: Partial<PrintOptions> = {}): PrintOptions => ({ ...defaultPrintOptions(), ...patch });
const job = { file: 'f', date: '', time: '' };

function find(node: PNode, pred: (n: PNode) => boolean, out: PNode[] = []): PNode[] {
  if (pred(node)) out.push(node);
  for (const c of node.children ?? []) find(c, pred, out);
  return out;
}
const chartsOf = (page: PNode) => find(page, (n) => n.tag === 'svg' && n.attrs?.class === 'mv-chart');
const pictureText = (n: PNode) => decodeURIComponent(n.children![0].attrs!.href!.replace(/^data:image\/svg\+xml;charset=utf-8,/, ''));

describe('charts on printed pages', () => {
  it('a print area prints the chart anchored inside it and leaves out the one outside', async () => {
    // A1:H30 is printed; "Inside" sits at C5, "Outside" at M40.
    const names = [{ name: 'Print_Area', sheet: 1, refersTo: 'Sheet1!$A$1:$H$30', builtin: 'printArea' }];
    const store = setup([{ id: 1, name: 'Sheet1' }], names, new Map([[1, [twoCell(1, 'Inside', 2, 4), twoCell(2, 'Outside', 12, 39)]]]));
    const parts = await collectParts(store, opts());
    expect(parts).toHaveLength(1);
    expect(parts[0].charts?.map((c) => ({ row: c.row, col: c.col, w: c.w, h: c.h }))).toEqual([{ row: 4, col: 2, w: 3 * 64, h: 10 * 20 }]);
    const doc = printDocument(parts, opts(), job);
    expect(doc.pageCount).toBe(1);
    const page = doc.page(0);
    const [pic] = chartsOf(page);
    // Placed at C5 of the page's table: two 64 px columns and four 20 px rows in.
    expect(pic.style).toMatchObject({ left: '128px', top: '80px' });
    const svg = pictureText(pic);
    expect(svg).toContain('Inside');
    expect(svg).not.toContain('Outside');
    // The labels' number texts came from the back end before the picture was drawn.
    expect(svg).toMatch(/n[0-9]/);
    // The picture survives the drawn page and becomes an <image> of the SVG text.
    const made = domCalls(drawPage(page));
    expect(made.filter((c) => c.startsWith('image href=data:image/svg+xml;charset=utf-8,'))).toHaveLength(1);
  });

  it('the whole sheet reaches as far as its charts, and a chart across a page break shows on both pages', async () => {
    // A chart from row 45 to row 75 of an empty sheet: A4 portrait holds about 46 rows.
    const store = setup([{ id: 1, name: 'Sheet1' }], [], new Map([[1, [{ ...twoCell(1, 'Tall', 1, 40), anchor: { type: 'twoCell', from: { col: 1, row: 40, colOffset: 0, rowOffset: 0 }, to: { col: 4, row: 70, colOffset: 0, rowOffset: 0 } } }]]]));
    const parts = await collectParts(store, opts());
    // The chart ends at the top of row 71: rows 1 to 70 are printed.
    expect(parts[0].rows.length).toBe(70);
    const doc = printDocument(parts, opts(), job);
    expect(doc.pageCount).toBe(2);
    const shown = [0, 1].map((i) => chartsOf(doc.page(i)));
    expect(shown.map((s) => s.length)).toEqual([1, 1]);
    // The second page's piece starts above its band and is cut by the band's box.
    expect(Number.parseFloat(shown[1][0].style!.top)).toBeLessThan(0);
  });

  it('a chart sheet prints as one page holding its chart, its shape kept', async () => {
    const store = setup(
      [
        { id: 1, name: 'Sheet1' },
        { id: 2, name: 'Chart1', chartSheet: true },
      ],
      [],
      new Map([[2, [{ id: 1, anchor: { type: 'absolute', x: 0, y: 0, width: 0, height: 0 }, chart: chart('Sheet chart') } as unknown as ChartObject]]]),
    );
    const parts = await collectParts(store, opts({ what: 'workbook' }));
    const doc = printDocument(parts, opts({ what: 'workbook' }), job);
    // The empty sheet prints nothing; the chart sheet one page.
    expect(parts.map((p) => p.sheetName)).toEqual(['Chart1']);
    expect(doc.pageCount).toBe(1);
    const [pic] = chartsOf(doc.page(0));
    expect(pictureText(pic)).toContain('Sheet chart');
    const w = Number(pic.attrs!.width);
    const h = Number(pic.attrs!.height);
    expect(w / h).toBeCloseTo(960 / 600, 3);
  });

  it('a page link is only ever a chart picture', () => {
    const bad: PNode = { tag: 'svg', children: [{ tag: 'image', attrs: { href: 'https://example.com/x.svg' } }, { tag: 'rect', attrs: { href: 'data:image/svg+xml;charset=utf-8,%3Csvg%2F%3E' } }] };
    expect(domCalls(bad).filter((c) => c.includes('href'))).toEqual([]);
  });
});
