import { describe, expect, it, vi } from 'vitest';
import {
  elementBounds,
  fallbackFormat,
  fallbackMeasure,
  hitTest,
  paletteColor,
  render,
  resolveColor,
  selectionMarks,
  type ChartElement,
  type ChartJson,
  type ChartScene,
  type PathItem,
  type RenderOptions,
  type TextItem,
} from '../../src/chart';
import { applyTint, paletteSlot, themeOfColors } from '../../src/chart/color';
import { categoryLevels, levelLayout } from '../../src/chart/catlevels';

const SHEET: RenderOptions = { excelScale: true, autoRotateLabels: true };

function column(values: (number | null)[][], extra: Partial<ChartJson> = {}, grouping = 'clustered'): ChartJson {
  return { kind: { type: 'bar', direction: 'column', grouping } as ChartJson['kind'], series: values.map(() => ({})), axes: { cat: {}, val: { majorGridlines: true } }, ...extra };
}

function data(values: (number | null)[][], names?: string[]) {
  return { series: values.map((v, i) => ({ name: names?.[i] ?? `S${i + 1}`, values: v, categories: v.map((_, k) => `C${k + 1}`) })) };
}

const items = <T extends { kind: string }>(scene: ChartScene, kind: T['kind'], pred: (t: T) => boolean = () => true): T[] =>
  scene.items.filter((i) => i.kind === kind && pred(i as unknown as T)) as unknown as T[];

const isType = (el: ChartElement | undefined, type: string, series?: number): boolean =>
  !!el && el.type === type && (series === undefined || (el as { series?: number }).series === series);

describe('palette and tints', () => {
  it('takes the style class and the tint of each series', () => {
    const cases: [number, number, number, string, number][] = [
      [2, 0, 3, 'accent1', 0],
      [2, 5, 8, 'accent6', 0],
      [2, 6, 8, 'accent1', -0.4],
      [2, 13, 14, 'accent2', 0.2],
      [1, 0, 3, 'dark1', 0.15],
      [1, 2, 3, 'dark1', 0.85],
      [1, 0, 1, 'dark1', 0.5],
      [3, 0, 4, 'accent1', -0.5],
      [3, 3, 4, 'accent1', 0.4],
      [3, 0, 1, 'accent1', 0],
      [8, 1, 3, 'accent6', -0.05],
      [10, 0, 1, 'accent1', 0], // class 1 again
      [0, 1, 2, 'accent2', 0], // outside 1..48 counts as 2
      [49, 1, 2, 'accent2', 0],
    ];
    for (const [style, i, n, slot, tint] of cases) expect(paletteSlot(style, i, n), `style ${style} ${i}/${n}`).toEqual({ slot, tint });
  });

  it('applies tints to the HSL lightness and keeps six hex digits', () => {
    expect(applyTint('#000000', 0.5)).toBe('#808080');
    expect(applyTint('#FFFFFF', -0.5)).toBe('#808080');
    expect(applyTint('#4472C4', 0)).toBe('#4472C4');
    expect(paletteColor(2, 0, 1)).toBe('#4472C4');
    expect(paletteColor(2, 0, 1, { accent1: 'ff0000' })).toBe('#FF0000');
    expect(resolveColor({ kind: 'rgb', value: 'abc' }, '#111111')).toBe('#111111');
    expect(resolveColor({ kind: 'rgb', value: '80ff00ee' }, '#111111')).toBe('#FF00EE');
    expect(resolveColor({ kind: 'theme', value: { slot: 'nope', tint: 0 } }, '#111111')).toBe('#000000');
    expect(resolveColor({ kind: 'rgb', value: '1234;x' }, '#111111')).toBe('#111111');
  });

  it("reads the document's theme colours in slot order and refuses a list that is not twelve colours", () => {
    const office2007 = ['000000', 'FFFFFF', '1F497D', 'EEECE1', '4F81BD', 'C0504D', '9BBB59', '8064A2', '4BACC6', 'F79646', '0000FF', '800080'];
    const theme = themeOfColors(office2007)!;
    expect([theme.dark1, theme.light2, theme.accent1, theme.accent3, theme.followedHyperlink]).toEqual(['000000', 'EEECE1', '4F81BD', '9BBB59', '800080']);
    expect([0, 1, 2].map((i) => paletteColor(2, i, 3, theme))).toEqual(['#4F81BD', '#C0504D', '#9BBB59']);
    expect(resolveColor({ kind: 'theme', value: { slot: 'accent2' } }, '#111111', theme)).toBe('#C0504D');
    for (const bad of [undefined, [], office2007.slice(1), [...office2007.slice(1), 'red'], [...office2007.slice(1), '"/><x']]) expect(themeOfColors(bad)).toBeUndefined();
  });
});

describe('fallback text', () => {
  it.each([
    [0, '', '0'],
    [1 / 3, 'General', '0.3333333333'],
    [123456789012, 'General', '1.23E+11'],
    [1.5e-10, '', '1.50E-10'],
    [NaN, 'General', '#NUM!'],
    [-42.5, 'General', '-42.5'],
    [1234567.8, '#,##0', '1,234,568'],
    [1234.567, '#,##0.00', '1,234.57'],
    [0.256, '0%', '26%'],
    [0.25, '0.0%', '25.0%'],
    [-0.04, '0.0', '0.0'],
    [-2.5, '0', '-3'],
    [3.14159, '"$"0.00', '3.14'],
    [3.14159, 'yyyy-mm-dd', '3.14159'],
  ])('formats %s with %j as %j', (v, code, want) => {
    expect(fallbackFormat(v, code)).toBe(want);
  });

  it('measures by character classes', () => {
    expect(fallbackMeasure('A1 i', 10)).toBeCloseTo(15.63, 6);
    expect(fallbackMeasure('x', 10, true)).toBeCloseTo(5.04, 6);
  });
});

describe('category plot', () => {
  it('scales the value axis by the spreadsheet rules on sheet charts', () => {
    const s = render(column([[2, 4, 6, 8, 10]]), data([[2, 4, 6, 8, 10]]), 480, 340, SHEET);
    expect(s.axes.val).toMatchObject({ min: 0, max: 12, major: 2 });
    expect(s.plot!.h).toBeGreaterThan(250);
  });

  it('draws a bar per value with its point reference, and nothing for blanks', () => {
    const s = render(column([[1, null, 3]]), data([[1, null, 3]]), 400, 300, SHEET);
    const bars = s.items.filter((i) => i.kind === 'rect' && isType(i.el, 'series', 0));
    expect(bars.map((b) => (b.el as { point: number }).point)).toEqual([0, 2]);
    const [a, b] = bars as { h: number }[];
    expect(b.h / a.h).toBeCloseTo(3, 1);
  });

  it('places bars by gap width and overlap', () => {
    const s = render(column([[1], [1]], { gapWidth: 100, overlap: 0 }), data([[1], [1]]), 400, 300, SHEET);
    const bars = items<{ kind: 'rect'; x: number; w: number; el?: ChartElement }>(s, 'rect', (r) => isType(r.el, 'series'));
    // slot = plot width; two bars of slot / 3 each, a half-bar gap before them
    expect(bars[0].w).toBeCloseTo(s.plot!.w / 3, 1);
    expect(bars[0].x - s.plot!.x).toBeCloseTo(bars[0].w / 2, 1);
    expect(bars[1].x).toBeCloseTo(bars[0].x + bars[0].w, 1);
  });

  it('breaks a line at a blank, spans it or dips to zero', () => {
    const line = (blanks: 'gap' | 'span' | 'zero'): PathItem => {
      const chart: ChartJson = { kind: { type: 'line', grouping: 'standard', markers: false }, series: [{}], displayBlanksAs: blanks, axes: { cat: {}, val: {} } };
      const s = render(chart, data([[1, null, 3]]), 400, 300, SHEET);
      return items<PathItem>(s, 'path', (p) => isType(p.el, 'series', 0))[0];
    };
    expect(line('gap').d.match(/M/g)).toHaveLength(2);
    expect(line('span').d.match(/M/g)).toHaveLength(1);
    expect(line('span').d.match(/L/g)).toHaveLength(1);
    const zero = line('zero').d;
    expect(zero.match(/L/g)).toHaveLength(2);
    const ys = [...zero.matchAll(/[ML][\d.]+ ([\d.]+)/g)].map((m) => Number(m[1]));
    expect(ys[1]).toBeGreaterThan(ys[0]);
  });

  it('thins a line of more points than pixels to the lowest and highest point of each pixel column', () => {
    const n = 5000;
    const values = [Array.from({ length: n }, (_, i) => Math.sin(i / 37) * 50 + ((i * 7919) % 23))];
    const chart: ChartJson = { kind: { type: 'line', grouping: 'standard', markers: false }, series: [{}], axes: { cat: {}, val: {} } };
    const s = render(chart, data(values), 400, 300, SHEET);
    const path = items<PathItem>(s, 'path', (p) => isType(p.el, 'series', 0))[0];
    const drawn = [...path.d.matchAll(/[ML](-?[\d.]+) (-?[\d.]+)/g)].map((m) => ({ x: Number(m[1]), y: Number(m[2]) }));
    expect(drawn.length).toBeLessThan(n / 2);
    const { plot, axes } = s;
    const want = new Map<number, [number, number]>();
    const got = new Map<number, [number, number]>();
    const add = (m: Map<number, [number, number]>, x: number, y: number) => {
      const c = Math.floor(x);
      const e = m.get(c);
      m.set(c, e ? [Math.min(e[0], y), Math.max(e[1], y)] : [y, y]);
    };
    values[0].forEach((v, i) => {
      const x = plot!.x + ((i + 0.5) * plot!.w) / n;
      add(want, x, plot!.y + plot!.h * (1 - (v - axes.val!.min) / (axes.val!.max - axes.val!.min)));
    });
    for (const p of drawn) add(got, p.x, p.y);
    // rounding to 0.01 px may move a point across a column edge: compare the columns both hold
    let compared = 0;
    for (const [c, [lo, hi]] of want) {
      const g = got.get(c);
      if (!g || !got.has(c - 1) || !got.has(c + 1)) continue;
      compared += 1;
      expect(Math.min(g[0], got.get(c - 1)![0], got.get(c + 1)![0])).toBeLessThanOrEqual(lo + 0.02);
      expect(Math.max(g[1], got.get(c - 1)![1], got.get(c + 1)![1])).toBeGreaterThanOrEqual(hi - 0.02);
    }
    expect(compared).toBeGreaterThan(300);
  });

  it('runs percent-stacked axes from 0 to 100 %', () => {
    const values = [[1, 3], [3, 1]];
    const s = render(column(values, {}, 'percentStacked'), data(values), 400, 300, SHEET);
    expect(s.axes.val).toMatchObject({ min: 0, max: 1 });
    const labels = items<TextItem>(s, 'text', (t) => isType(t.el, 'axis') && (t.el as { axis: string }).axis === 'val').map((t) => t.text);
    expect(labels[labels.length - 1]).toBe('100%');
  });

  it('puts labels where their kind puts them', () => {
    const labelled = { dataLabels: { showValue: true } };
    const clustered = render(column([[5]], labelled), data([[5]]), 400, 300, SHEET);
    const bar = items<{ kind: 'rect'; y: number; h: number; el?: ChartElement }>(clustered, 'rect', (r) => isType(r.el, 'series'))[0];
    const above = items<TextItem>(clustered, 'text', (t) => isType(t.el, 'dataLabels'))[0];
    expect(above.text).toBe('5');
    expect(above.y).toBeLessThan(bar.y);

    const stacked = render(column([[5]], labelled, 'stacked'), data([[5]]), 400, 300, SHEET);
    const sbar = items<{ kind: 'rect'; y: number; h: number; el?: ChartElement }>(stacked, 'rect', (r) => isType(r.el, 'series'))[0];
    const inside = items<TextItem>(stacked, 'text', (t) => isType(t.el, 'dataLabels'))[0];
    expect(inside.y).toBeCloseTo(sbar.y + sbar.h / 2, 0);

    const lineChart: ChartJson = { kind: { type: 'line', grouping: 'standard', markers: false }, series: [{}], dataLabels: { showValue: true, showSeries: true }, axes: { cat: {}, val: {} } };
    const ls = render(lineChart, data([[5, 6]]), 400, 300, SHEET);
    const lab = items<TextItem>(ls, 'text', (t) => isType(t.el, 'dataLabels'))[0];
    expect(lab.text).toBe('S1, 5');
    const path = items<PathItem>(ls, 'path', (p) => isType(p.el, 'series'))[0];
    const x0 = Number(/M([\d.]+)/.exec(path.d)![1]);
    expect(lab.x).toBeGreaterThan(x0 + 6);
  });

  it('lists horizontal bar series last to first in a right legend', () => {
    const chart: ChartJson = { kind: { type: 'bar', direction: 'bar', grouping: 'clustered' }, series: [{}, {}, {}], legend: { position: 'right' }, axes: { cat: {}, val: {} } };
    const s = render(chart, data([[1], [2], [3]], ['one', 'two', 'three']), 400, 300, SHEET);
    expect(items<TextItem>(s, 'text', (t) => isType(t.el, 'legend')).map((t) => t.text)).toEqual(['three', 'two', 'one']);
    const bottom = render({ ...chart, legend: { position: 'bottom' } }, data([[1], [2], [3]], ['one', 'two', 'three']), 400, 300, SHEET);
    expect(items<TextItem>(bottom, 'text', (t) => isType(t.el, 'legend')).map((t) => t.text)).toEqual(['one', 'two', 'three']);
  });

  it('adds trendline entries to the legend and leaves out a fit without enough points', () => {
    const chart: ChartJson = {
      kind: { type: 'line', grouping: 'standard', markers: false },
      series: [{ trendline: { kind: { type: 'polynomial', order: 3 } } }, { trendline: { kind: { type: 'linear' } } }],
      legend: { position: 'right' },
      axes: { cat: {}, val: {} },
    };
    const s = render(chart, data([[1, 2, 4], [1, 2, 4]]), 400, 300, SHEET);
    expect(items<TextItem>(s, 'text', (t) => isType(t.el, 'legend')).map((t) => t.text)).toEqual(['S1', 'S2', 'Poly. (S1)', 'Linear (S2)']);
    expect(s.items.filter((i) => isType(i.el, 'trendline', 0))).toHaveLength(0);
    expect(s.items.filter((i) => isType(i.el, 'trendline', 1))).toHaveLength(1);
  });
});

describe('categories in levels', () => {
  const SUBS = ['Sub Type A', 'Sub Type B', 'Sub Type C', 'Sub Type D', 'Sub Type E'];
  const TYPES = [{ label: 'Type 1', first: 0, count: 3 }, { label: 'Type 2', first: 3, count: 2 }];
  const levelled = (levels: unknown, values = [1, 2, 3, 4, 5]) => ({ series: [{ name: 'S1', values, categories: SUBS, categoryLevels: levels }] });

  it('reads the groups of each level and leaves out what does not fit', () => {
    const cases: [string, unknown, number, unknown][] = [
      ['two levels', [TYPES, [{ label: 'All', first: 0, count: 5 }]], 5, [TYPES, [{ label: 'All', first: 0, count: 5 }]]],
      ['cut to the categories', [TYPES], 4, [[TYPES[0], { label: 'Type 2', first: 3, count: 1 }]]],
      ['past the categories', [TYPES], 3, [[TYPES[0]]]],
      ['overlapping, empty and malformed groups', [[TYPES[0], { label: 'x', first: 2, count: 2 }, { label: 'y', first: 3, count: 0 }, null, { first: 4.5, count: 1 }, { first: 4, count: 1 }]], 5, [[TYPES[0], { label: '', first: 4, count: 1 }]]],
      ['not a list', { a: 1 }, 5, []],
    ];
    for (const [what, raw, count, want] of cases) expect(categoryLevels(raw, count), what).toEqual(want);
  });

  it('centres each label on its span with a separator at every edge, out to the outermost level there', () => {
    const layout = levelLayout([TYPES, [{ label: 'All', first: 0, count: 5 }]]);
    expect(layout.labels).toEqual([
      { level: 0, text: 'Type 1', from: 0, to: 3 },
      { level: 0, text: 'Type 2', from: 3, to: 5 },
      { level: 1, text: 'All', from: 0, to: 5 },
    ]);
    expect(layout.separators).toEqual([
      { at: 0, level: 1 },
      { at: 3, level: 0 },
      { at: 5, level: 1 },
    ]);
    // a group without a label draws only its edges
    expect(levelLayout([[{ label: '', first: 0, count: 2 }]]).labels).toEqual([]);
  });

  const axisTexts = (s: ChartScene) => items<TextItem>(s, 'text', (t) => isType(t.el, 'axis') && (t.el as { axis: string }).axis === 'cat');

  it('draws the outer labels under the inner ones, centred under their groups, with separators between groups', () => {
    const plain = render(column([[1, 2, 3, 4, 5]]), levelled(undefined), 480, 300, SHEET);
    const s = render(column([[1, 2, 3, 4, 5]]), levelled([TYPES]), 480, 300, SHEET);
    const texts = axisTexts(s);
    const inner = texts.filter((t) => SUBS.includes(t.text));
    const outer = texts.filter((t) => t.text.startsWith('Type'));
    expect(inner.map((t) => t.text)).toEqual(SUBS);
    expect(outer.map((t) => t.text)).toEqual(['Type 1', 'Type 2']);
    const lineH = inner[0].size * 1.2;
    for (const t of outer) expect(t.y).toBeGreaterThanOrEqual(inner[0].y + lineH);
    expect(outer[0].x).toBeCloseTo(inner[1].x, 0);
    expect(outer[1].x).toBeCloseTo((inner[3].x + inner[4].x) / 2, 0);
    // the plot gives the level its band
    expect(s.plot!.h).toBeLessThan(plain.plot!.h - lineH);
    // separators at 0, 3 and 5 slots, from the axis down past the outer labels
    const { plot } = s;
    const slot = plot!.w / 5;
    const paths = items<PathItem>(s, 'path', (p) => isType(p.el, 'axis') && (p.el as { axis: string }).axis === 'cat');
    const drops = paths.flatMap((p) => [...p.d.matchAll(/M([\d.]+) ([\d.]+)V([\d.]+)/g)].map((m) => ({ x: Number(m[1]), y0: Number(m[2]), y1: Number(m[3]) })));
    const long = drops.filter((d) => d.y1 > outer[0].y);
    expect(long.map((d) => Math.round((d.x - plot!.x) / slot))).toEqual([0, 3, 5]);
    for (const d of long) expect(d.y0).toBeCloseTo(plot!.y + plot!.h, 0);
    // no level on a chart's data table or a thumbnail
    expect(axisTexts(render(column([[1, 2, 3, 4, 5]]), levelled([TYPES]), 480, 300, { ...SHEET, thumbnail: true }))).toEqual([]);
  });

  it('puts the outer labels left of the inner ones on horizontal bars', () => {
    const chart: ChartJson = { kind: { type: 'bar', direction: 'bar', grouping: 'clustered' }, series: [{}], axes: { cat: {}, val: {} } };
    const s = render(chart, levelled([TYPES]), 480, 300, SHEET);
    const texts = axisTexts(s);
    const inner = texts.filter((t) => SUBS.includes(t.text));
    const outer = texts.filter((t) => t.text.startsWith('Type'));
    expect(outer.map((t) => t.text)).toEqual(['Type 1', 'Type 2']);
    for (const t of outer) {
      expect(t.align).toBe('right');
      expect(t.x).toBeLessThan(Math.min(...inner.map((i) => i.x - fallbackMeasure(i.text, i.size))));
    }
    // categories run up the axis: Type 1's centre is Sub Type B's
    expect(outer[0].y).toBeCloseTo(inner[1].y, 0);
  });
});

describe('pies', () => {
  const pie = (values: (number | null)[]): ChartScene =>
    render({ kind: { type: 'pie' }, series: [{}], varyColors: true }, data([values]), 300, 300, SHEET);

  it('draws positive slices only and nothing for an all-zero pie', () => {
    expect(pie([3, -2, 5]).hits.filter((h) => h.shape === 'sector').map((h) => (h.el as { point: number }).point)).toEqual([0, 2]);
    const sweep = pie([3, -2, 5]).hits.filter((h) => h.shape === 'sector').map((h) => (h.shape === 'sector' ? h.a1 - h.a0 : 0));
    expect(sweep[1] / sweep[0]).toBeCloseTo(5 / 3, 9);
    expect(pie([0, 0, 0]).hits.filter((h) => h.shape === 'sector')).toHaveLength(0);
  });

  it('hit tests slices clockwise from 12 o\'clock', () => {
    const s = pie([1, 1]);
    const c = s.plot!;
    const cx = c.x + c.w / 2;
    const cy = c.y + c.h / 2;
    expect(hitTest(s, cx + 20, cy)).toEqual({ type: 'series', series: 0, point: 0 });
    expect(hitTest(s, cx - 20, cy)).toEqual({ type: 'series', series: 0, point: 1 });
  });

  it('lists the categories of a varied pie in its legend', () => {
    const s = render({ kind: { type: 'pie' }, series: [{}], varyColors: true, legend: { position: 'right' } }, data([[1, 2, 3]]), 300, 300, SHEET);
    expect(items<TextItem>(s, 'text', (t) => isType(t.el, 'legend')).map((t) => t.text)).toEqual(['C1', 'C2', 'C3']);
  });
});

describe('hit testing and selection', () => {
  const chart = column([[2, 4]], { dataLabels: { showValue: true }, title: { text: { type: 'literal', text: 'Sales' } } });
  const scene = render(chart, data([[2, 4]]), 400, 300, SHEET);
  const bar = items<{ kind: 'rect'; x: number; y: number; w: number; h: number; el?: ChartElement }>(scene, 'rect', (r) => isType(r.el, 'series'))[1];
  const label = items<TextItem>(scene, 'text', (t) => isType(t.el, 'dataLabels'))[1];

  it('returns the topmost element', () => {
    expect(hitTest(scene, bar.x + bar.w / 2, bar.y + bar.h / 2)).toEqual({ type: 'series', series: 0, point: 1 });
    expect(hitTest(scene, label.x, label.y)).toEqual({ type: 'dataLabels', series: 0, point: 1 });
    expect(hitTest(scene, scene.plot!.x + 10, scene.plot!.y + scene.plot!.h / 2 + 3)?.type).toMatch(/plotArea|gridlines/);
    expect(hitTest(scene, 2, 2)).toEqual({ type: 'chartArea' });
    expect(hitTest(scene, -5, 2)).toBeNull();
    expect(scene.titleText).toBe('Sales');
  });

  it('gives bounds and marks', () => {
    const all = elementBounds(scene, { type: 'series', series: 0 })!;
    expect(all.w).toBeGreaterThan(bar.w * 2);
    expect(selectionMarks(scene, { type: 'series', series: 0 }).handles).toHaveLength(8);
    const title = selectionMarks(scene, { type: 'title' });
    expect(title.frames).toHaveLength(1);
    expect(title.handles).toHaveLength(4);
    expect(selectionMarks(scene, { type: 'chartArea' })).toEqual({ frames: [], handles: [] });
  });

  it('marks every n-th point of a line without markers', () => {
    const values = [Array.from({ length: 100 }, (_, i) => i % 7)];
    const s = render({ kind: { type: 'line', grouping: 'standard', markers: false }, series: [{}], axes: { cat: {}, val: {} } }, data(values), 600, 300, SHEET);
    expect(selectionMarks(s, { type: 'series', series: 0 }).handles).toHaveLength(20);
  });
});

describe('bad input', () => {
  it('never throws and keeps the scene at least 1 × 1', () => {
    const failed = vi.spyOn(console, 'error');
    const odd: unknown[] = [null, 5, 'x', [], { kind: null }, { kind: { type: 'bar' }, series: 'no' }, { kind: { type: 'line' }, series: [null, 5, { values: 3 }] },
      { kind: { type: 'pie' }, series: [{ dataPoints: [null, { idx: 'a' }] }] }, { kind: { type: 'scatter' }, axes: { cat: { logBase: -1 }, val: { majorUnit: -2, min: Infinity } } },
      { kind: { type: 'bar', direction: 'column', grouping: 'stacked' }, gapWidth: 1e308, overlap: -1e308, style: NaN, legend: { position: 'x' } },
      { kind: { type: 'scatter' }, plotLayout: { x: 1e308, y: 0, w: Infinity }, legend: { position: 'right' }, legendLayout: { x: 0.5, y: 0.5, w: 1e300, h: -1 }, title: { text: { type: 'literal', text: 't' }, layout: { x: NaN, y: 1 } } },
      { kind: { type: 'line' }, series: [{ dataLabels: { showValue: true, layout: { x: -1e300, y: 1e300 }, points: [{ idx: 0, layout: { x: 0, y: 'a' } }] } }], textFormat: { size: 1e308, rotation: 1e9 } }];
    for (const c of odd) {
      for (const d of [null, { series: [{ values: [1, 'a', null, Infinity] }] }, { series: 'x' }]) {
        const s = render(c, d, NaN, -5, { thumbnail: false, excelScale: true });
        expect(s.width).toBe(1);
        expect(s.height).toBe(1);
        expect(Array.isArray(s.items)).toBe(true);
        // the same input at a real size draws without falling back on the bare frame
        render(c, d, 300, 200, { excelScale: true });
      }
    }
    expect(failed).not.toHaveBeenCalled();
    failed.mockRestore();
  });

  it('draws the unsupported text for an unknown kind', () => {
    const s = render({ kind: { type: 'unsupported', kind: 'surface3D' } }, {}, 300, 200);
    expect(items<TextItem>(s, 'text').map((t) => t.text)).toEqual(['This chart type (surface3D) cannot be displayed']);
    expect(s.plot).toBeNull();
    const t = render({ kind: { type: 'radar' } }, {}, 300, 200, { labels: { unsupported: 'Nicht darstellbar: {kind}' } });
    expect(items<TextItem>(t, 'text')[0].text).toBe('Nicht darstellbar: radar');
  });
});

describe('error bars, point labels, scatter, doughnuts and thumbnails', () => {
  const lineOf = (series: ChartJson['series'], extra: Partial<ChartJson> = {}): ChartJson => ({
    kind: { type: 'line', grouping: 'standard', markers: false },
    series,
    axes: { cat: {}, val: {} },
    ...extra,
  });
  const barLengths = (s: ChartScene, series = 0): number[] =>
    items<PathItem>(s, 'path', (p) => isType(p.el, 'errorBars', series)).flatMap((p) =>
      [...p.d.matchAll(/M([\d.]+) ([\d.]+)L([\d.]+) ([\d.]+)/g)].map((m) => Math.abs(Number(m[4]) - Number(m[2]))),
    );

  it('computes the error amounts of each kind', () => {
    const values = [[2, 4, 6]];
    const scale = (s: ChartScene) => s.plot!.h / (s.axes.val!.max - s.axes.val!.min);
    const check = (amount: unknown, want: number[]) => {
      // a fixed axis, so that no bar is clamped to it
      const s = render(lineOf([{ errorBars: [{ amount, noEndCap: true } as never] }], { axes: { cat: {}, val: { min: -10, max: 20 } } }), data(values), 400, 300, SHEET);
      const got = barLengths(s).map((l) => l / scale(s));
      expect(got.map((g) => Number(g.toFixed(3)))).toEqual(want.map((w) => Number(w.toFixed(3))));
    };
    check({ type: 'fixed', value: -1 }, [2, 2, 2]);
    check({ type: 'percentage', value: 50 }, [2, 4, 6]);
    check({ type: 'stdErr' }, [2 * (2 / Math.sqrt(3)), 2 * (2 / Math.sqrt(3)), 2 * (2 / Math.sqrt(3))]);
    check({ type: 'stdDev', value: 1 }, [4, 4, 4]);
    check({ type: 'custom', plus: { type: 'literal', values: [1] }, minus: { type: 'literal', values: [0.5] } }, [1.5, 1.5, 1.5]);
  });

  it('centres standard-deviation bars on the mean', () => {
    const s = render(lineOf([{ errorBars: [{ amount: { type: 'stdDev', value: 1 }, noEndCap: true }] }]), data([[2, 4, 6]]), 400, 300, SHEET);
    const p = items<PathItem>(s, 'path', (x) => isType(x.el, 'errorBars'))[0];
    const ends = [...p.d.matchAll(/M[\d.]+ ([\d.]+)L[\d.]+ ([\d.]+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
    for (const e of ends) expect(e).toEqual(ends[0]);
  });

  it('lets a point entry replace the show flags, and a deleted point show none', () => {
    const chart = column([[1, 2, 3]], {
      dataLabels: { showValue: true, points: [{ idx: 1, showCategory: true }, { idx: 2, delete: true }] },
    });
    const s = render(chart, data([[1, 2, 3]]), 400, 300, SHEET);
    expect(items<TextItem>(s, 'text', (t) => isType(t.el, 'dataLabels')).map((t) => t.text)).toEqual(['1', 'C2']);
  });

  it('drops scatter points without an x and plots by position without x values', () => {
    const chart: ChartJson = { kind: { type: 'scatter', style: 'marker' }, series: [{}], axes: { cat: {}, val: {} } };
    const s = render(chart, { series: [{ name: 'a', values: [1, 2, 3, 4], xValues: [10, null, 30, 40] }] }, 400, 300, SHEET);
    expect(s.hits.filter((h) => h.shape === 'circle')).toHaveLength(3);
    const byPos = render(chart, { series: [{ name: 'a', values: [5, 6] }] }, 400, 300, SHEET);
    expect(byPos.axes.cat!.min).toBeLessThanOrEqual(1);
    expect(byPos.axes.cat!.max).toBeGreaterThanOrEqual(2);
  });

  it('draws doughnut rings of equal thickness around the hole, first series innermost', () => {
    const s = render({ kind: { type: 'doughnut' }, series: [{}, {}], holeSize: 40 }, data([[1, 1], [1, 1]]), 300, 300, SHEET);
    const rings = s.hits.filter((h) => h.shape === 'sector') as { r0: number; r1: number; el: ChartElement }[];
    const inner = rings.filter((r) => isType(r.el, 'series', 0))[0];
    const outer = rings.filter((r) => isType(r.el, 'series', 1))[0];
    expect(inner.r0 / outer.r1).toBeCloseTo(0.4, 2);
    expect(inner.r1 - inner.r0).toBeCloseTo(outer.r1 - outer.r0, 2);
    expect(outer.r0).toBeCloseTo(inner.r1, 2);
  });

  it('shows no texts in thumbnails', () => {
    const chart = column([[1, 2]], { title: { text: { type: 'literal', text: 'T' } }, legend: { position: 'right' }, dataLabels: { showValue: true }, axes: { cat: { title: {} }, val: { title: {} } } });
    const s = render(chart, data([[1, 2]]), 120, 80, { thumbnail: true });
    expect(items<TextItem>(s, 'text')).toHaveLength(0);
    expect(s.items.filter((i) => isType(i.el, 'series'))).toHaveLength(2);
  });

  it('gives the legend its side of the working area', () => {
    const base = column([[1, 2]]);
    const none = render(base, data([[1, 2]]), 400, 300, SHEET).plot!;
    const right = render({ ...base, legend: { position: 'right' } }, data([[1, 2]]), 400, 300, SHEET).plot!;
    const top = render({ ...base, legend: { position: 'top' } }, data([[1, 2]]), 400, 300, SHEET).plot!;
    const overlay = render({ ...base, legend: { position: 'right', overlay: true } }, data([[1, 2]]), 400, 300, SHEET).plot!;
    expect(right.w).toBeLessThan(none.w);
    expect(top.y).toBeGreaterThan(none.y);
    expect(overlay).toEqual(none);
  });
});
