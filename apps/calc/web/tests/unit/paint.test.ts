import { describe, expect, it } from 'vitest';
import { AxisGeometry, colWidthPx, pxToColChars, pxToRowPoints, rowHeightPx } from '../../src/grid/geometry';
import { paintPane, shortenNumber, wrapLines, type PaintInput, type PaintOp, type TextOp } from '../../src/grid/paint';
import { applyTint, resolveColor } from '../../src/grid/colors';
import { clipSegment, patternOn } from '../../src/grid/run';
import type { CellStyle, CellView, Rect } from '../../src/protocol/types';
import { ICON_SETS, iconShape } from '../../src/grid/icons';
import { HEADER_W, rowHeaderWidth } from '../../src/grid/headers';

// 7 px per character keeps widths easy to reason about.
const measure = (t: string) => t.length * 7;

function pane(cells: CellView[], opts: { theme?: PaintInput['theme']; styles?: CellStyle[]; merges?: Rect[]; colSizes?: [number, number][]; width?: number; cf?: PaintInput['cf']; showFormulas?: boolean; formulaText?: PaintInput['formulaText'] } = {}): PaintOp[] {
  const byRow = new Map<number, Map<number, CellView>>();
  for (const c of cells) {
    if (!byRow.has(c.row)) byRow.set(c.row, new Map());
    byRow.get(c.row)!.set(c.col, c);
  }
  return paintPane({
    viewport: { scrollX: 0, scrollY: 0, width: opts.width ?? 320, height: 100 },
    cols: new AxisGeometry(64, 16384, opts.colSizes ?? []),
    rows: new AxisGeometry(20, 1048576),
    cell: (r, c) => byRow.get(r)?.get(c),
    rowCells: (r) => byRow.get(r)?.values() ?? [],
    rowStyle: () => undefined,
    colStyle: () => undefined,
    merges: opts.merges ?? [],
    cf: opts.cf,
    showFormulas: opts.showFormulas,
    formulaText: opts.formulaText,
    styles: opts.styles ?? [{}],
    measure: (t) => measure(t),
    theme: opts.theme,
  });
}

const texts = (ops: PaintOp[]) => ops.filter((o): o is TextOp => o.op === 'text');
const cell = (row: number, col: number, display: string, more: Partial<CellView> = {}): CellView => ({ row, col, input: display, display, kind: 'text', ...more });

describe('axis geometry', () => {
  const g = new AxisGeometry(20, 1048576, [
    [5, 40],
    [10, 0],
    [1048575, 100],
  ]);
  it.each([
    [0, 0],
    [5, 100],
    [6, 140],
    [10, 220],
    [11, 220],
    [1048576, 20 * 1048576 + 20 - 20 + 80],
  ])('offset(%d) = %d', (i, want) => expect(g.offset(i)).toBe(want));
  it.each([
    [0, 0],
    [99, 4],
    [100, 5],
    [139, 5],
    [140, 6],
    [219, 9],
    [220, 11],
    [-5, 0],
  ])('indexAt(%d) = %d', (px, want) => expect(g.indexAt(px)).toBe(want));
  it('sizes, hidden and steps over hidden indexes', () => {
    expect(g.size(5)).toBe(40);
    expect(g.hidden(10)).toBe(true);
    expect(g.step(9, 1)).toBe(11);
    expect(g.step(11, -1)).toBe(9);
    expect(g.step(0, -1)).toBe(0);
  });
  it('costs follow the overrides, not the axis length', () => {
    const big = new AxisGeometry(20, 1048576, Array.from({ length: 1000 }, (_, i) => [i * 1000, 30] as [number, number]));
    expect(big.offset(1048576)).toBe(1048576 * 20 + 1000 * 10);
    expect(big.indexAt(big.offset(500000))).toBe(500000);
  });
  // The plain walks, one index at a time, against the jumps over hidden runs.
  it('walks over hidden runs agree with stepping one index at a time', () => {
    let seed = 12345;
    const rand = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    const plain = {
      first: (g: AxisGeometry, from: number) => {
        let i = Math.max(0, from);
        while (i < g.count - 1 && g.size(i) === 0) i++;
        return i;
      },
      last: (g: AxisGeometry, from: number) => {
        let i = Math.min(g.count - 1, from);
        while (i > 0 && g.size(i) === 0) i--;
        return i;
      },
      step: (g: AxisGeometry, i: number, dir: 1 | -1) => {
        for (let j = i + dir; j >= 0 && j < g.count; j += dir) if (g.size(j) > 0) return j;
        return i;
      },
    };
    for (let round = 0; round < 400; round++) {
      const count = 1 + rand(30);
      const def = rand(5) === 0 ? 0 : 20;
      const overrides: [number, number][] = Array.from({ length: rand(count + 5) }, () => [rand(count + 2) - 1, [0, 0, 0, 20, 35][rand(5)]]);
      const g = new AxisGeometry(def, count, overrides);
      const desc = JSON.stringify({ count, def, overrides });
      for (let i = -2; i <= count + 1; i++) {
        expect(g.firstVisible(i), `firstVisible(${i}) of ${desc}`).toBe(plain.first(g, i));
        expect(g.lastVisible(i), `lastVisible(${i}) of ${desc}`).toBe(plain.last(g, i));
        for (const dir of [1, -1] as const) expect(g.step(i, dir), `step(${i}, ${dir}) of ${desc}`).toBe(plain.step(g, i, dir));
        const next = plain.step(g, i, 1);
        if (i >= 0 && i < count) expect(g.nextShown(i), `nextShown(${i}) of ${desc}`).toBe(next === i ? count : next);
      }
    }
  });

  it('a million hidden rows are crossed in one step', () => {
    const g = new AxisGeometry(20, 1048576, Array.from({ length: 1000000 }, (_, i) => [i + 10, 0] as [number, number]));
    let reads = 0;
    const size = g.size.bind(g);
    g.size = (i: number) => (reads++, size(i));
    expect(g.step(9, 1)).toBe(1000010);
    expect(g.step(1000010, -1)).toBe(9);
    expect(g.firstVisible(10)).toBe(1000010);
    expect(g.lastVisible(1000009)).toBe(9);
    expect(g.nextShown(9)).toBe(1000010);
    expect(g.indexAt(g.offset(10))).toBe(1000010);
    expect(reads).toBe(0);
  });

  it('a pane over a million hidden rows paints the shown rows only, in as many reads as without them', () => {
    const paintRows = (hidden: number) => {
      const rows = new AxisGeometry(20, 1048576, Array.from({ length: hidden }, (_, i) => [i + 2, 0] as [number, number]));
      const asked: number[] = [];
      let reads = 0;
      const size = rows.size.bind(rows);
      rows.size = (i: number) => (reads++, size(i));
      const ops = paintPane({
        viewport: { scrollX: 0, scrollY: 0, width: 128, height: 100 },
        cols: new AxisGeometry(64, 16384),
        rows,
        cell: () => undefined,
        rowCells: (r) => (asked.push(r), []),
        rowStyle: () => undefined,
        colStyle: () => undefined,
        merges: [{ r0: 0, c0: 0, r1: hidden + 3, c1: 0 }],
        styles: [{}],
        measure,
      });
      const grid = ops.find((o) => o.op === 'gridlines') as { ys: number[] };
      return { asked, reads, ys: grid.ys };
    };
    const plain = paintRows(0);
    const hidden = paintRows(1000000);
    expect(hidden.asked).toEqual([0, 1, 1000002, 1000003, 1000004]);
    expect(hidden.ys).toEqual([20, 40, 60, 80, 100]);
    expect(hidden.reads).toBeLessThanOrEqual(plain.reads);
  });

  it.each([
    [8.43, 64],
    [0, 5],
    [14.14, 104],
  ])('column of %d characters is %d px', (ch, px) => expect(colWidthPx(ch)).toBe(px));
  it('unit conversions round-trip at two decimals', () => {
    expect(pxToColChars(64)).toBe(8.43);
    expect(pxToColChars(2)).toBe(0);
    expect(rowHeightPx(15)).toBe(20);
    expect(pxToRowPoints(20)).toBe(15);
  });
});

describe('numbers', () => {
  it.each([
    ['123456789012', undefined, 58, '1.23E+11'],
    ['123456789012', undefined, 80, '1.23457E+11'],
    ['123456789012', '0', 58, '########'],
    ['0.000001', undefined, 58, '0.000001'],
    ['0.0000012345', undefined, 58, '1.23E-06'],
    ['3.14159265', undefined, 35, '3.142'],
    ['3.14159265', '0.00000000', 35, '3.142'],
    ['12', undefined, 58, '12'],
    ['-1234567890', undefined, 50, '-1E+09'],
    ['-1234567890', undefined, 56, '-1.2E+09'],
  ])('%s (%s) in %d px', (text, code, width, want) => expect(shortenNumber(text, code, width, measure)).toBe(want));

  it('a narrow number fills its box with #', () => {
    const ops = texts(pane([cell(0, 0, '999', { kind: 'number', narrow: true })]));
    expect(ops[0].text).toBe('########');
    expect(ops[0].align).toBe('right');
  });
});

describe('text layout', () => {
  it('wraps at words, cuts a long word, keeps paragraphs', () => {
    expect(wrapLines('one two three', 60, measure)).toEqual(['one two', 'three']);
    expect(wrapLines('abcdefghijkl', 35, measure)).toEqual(['abcde', 'fghij', 'kl']);
    expect(wrapLines('a\nb c', 100, measure)).toEqual(['a', 'b c']);
  });

  it('a wrapped cell carries its lines and line height', () => {
    const ops = texts(pane([cell(0, 0, 'one two three')], { styles: [{}, { alignment: { wrapText: true } }] }).concat([]));
    expect(ops[0].lines).toBeUndefined();
    const wrapped = texts(pane([cell(0, 0, 'one two three', { style: 1 })], { styles: [{}, { alignment: { wrapText: true } }] }));
    expect(wrapped[0].lines).toEqual(['one two', 'three']);
    expect(wrapped[0].lineHeight).toBe(20);
  });

  it('left text overflows into empty neighbours and erases their gridlines', () => {
    const ops = pane([cell(0, 0, 'a long text that overflows')]);
    const t = texts(ops)[0];
    expect(t.clipX).toBe(0);
    expect(t.clipW).toBe(192); // 26 × 7 = 182 px needs two more columns beyond the 58 px box
    expect(ops.filter((o) => o.op === 'fill' && o.w === 1).map((o) => (o as { x: number }).x)).toEqual([63, 127]);
  });

  it('a non-empty neighbour cuts the overflow at the cell edge', () => {
    const t = texts(pane([cell(0, 0, 'a long text that overflows'), cell(0, 1, 'x')]))[0];
    expect(t.clipW).toBe(64);
  });

  it('right-aligned text overflows to the left, centred text both ways', () => {
    const styles: CellStyle[] = [{}, { alignment: { horizontal: 'right' } }, { alignment: { horizontal: 'center' } }];
    const right = texts(pane([cell(0, 2, 'a long text that overflows', { style: 1 })], { styles }))[0];
    expect(right.clipX).toBeLessThan(128);
    expect(right.clipX + right.clipW).toBe(192);
    const centred = texts(pane([cell(0, 2, 'a long text that overflows', { style: 2 })], { styles }))[0];
    expect(centred.clipX).toBeLessThan(128);
    expect(centred.clipX + centred.clipW).toBeGreaterThan(192);
  });

  // A 1,000-character text in D1 (a 64 px column each): left text reaches at
  // most 32 columns beyond its own, right text as far to the left, and a
  // merge in the row ends the reach at the column before it.
  it.each([
    ['left, nothing in the way', 'left', [], 3 * 64, (3 + 33) * 64],
    ['left, a merge two columns on', 'left', [{ r0: 0, c0: 6, r1: 1, c1: 7 }], 3 * 64, 6 * 64],
    ['left, a merge below the row does not stop it', 'left', [{ r0: 1, c0: 6, r1: 2, c1: 7 }], 3 * 64, 36 * 64],
    ['left, a one-row merge just after the next column', 'left', [{ r0: 0, c0: 5, r1: 0, c1: 5 }], 3 * 64, 5 * 64],
    ['right, stops at column A', 'right', [], 0, 4 * 64],
    ['right, a merge to the left', 'right', [{ r0: 0, c0: 1, r1: 0, c1: 1 }], 2 * 64, 4 * 64],
  ] as [string, 'left' | 'right', Rect[], number, number][])('overflow: %s', (_n, horizontal, merges, from, to) => {
    const styles: CellStyle[] = [{}, { alignment: { horizontal } }];
    const t = texts(pane([cell(0, 3, 'x'.repeat(1000), { style: 1 })], { styles, merges, width: 4000 })).find((o) => o.row === 0 && o.col === 3)!;
    expect([t.clipX, t.clipX + t.clipW]).toEqual([from, to]);
  });

  it('overflow from 32 columns left of the view still shows; from 33 it cannot reach', () => {
    const view = (col: number) => {
      const byRow = new Map([[col, cell(0, col, 'x'.repeat(1000))]]);
      return texts(
        paintPane({
          viewport: { scrollX: 40 * 64, scrollY: 0, width: 320, height: 100 },
          cols: new AxisGeometry(64, 16384),
          rows: new AxisGeometry(20, 1048576),
          cell: (r, c) => (r === 0 ? byRow.get(c) : undefined),
          rowCells: (r) => (r === 0 ? byRow.values() : []),
          rowStyle: () => undefined,
          colStyle: () => undefined,
          merges: [],
          styles: [{}],
          measure,
        }),
      );
    };
    const t = view(8);
    expect(t.length).toBe(1);
    expect(t[0].clipX + t[0].clipW).toBe(41 * 64 - 40 * 64);
    expect(view(7)).toEqual([]);
  });

  it('a neighbour with a fill keeps its gridline', () => {
    const styles: CellStyle[] = [{}, { fill: { kind: 'solid', color: { kind: 'rgb', value: 'FFFF00' } } }];
    const ops = pane([cell(0, 0, 'a long text that overflows')], { styles: styles });
    const filled = pane([cell(0, 0, 'a long text that overflows'), { row: 0, col: 1, input: '', display: '', style: 1 }], { styles });
    expect(ops.filter((o) => o.op === 'fill' && o.w === 1).length).toBe(2);
    expect(filled.filter((o) => o.op === 'fill' && o.w === 1).length).toBe(0);
  });

  it.each([
    [{ kind: 'number' as const }, undefined, 'right'],
    [{ kind: 'bool' as const }, undefined, 'center'],
    [{ kind: 'error' as const }, undefined, 'center'],
    [{ kind: 'text' as const }, undefined, 'left'],
    [{ kind: 'number' as const }, 'left' as const, 'left'],
    [{ kind: 'text' as const }, 'justify' as const, 'left'],
  ])('alignment of %j with %s', (more, horizontal, want) => {
    const styles: CellStyle[] = [{}, { alignment: { horizontal } }];
    expect(texts(pane([cell(0, 0, '1', { ...more, style: horizontal ? 1 : 0 })], { styles }))[0].align).toBe(want);
  });

  it('a rotated text carries its angle and flattens line breaks', () => {
    const t = texts(pane([cell(0, 0, 'up\nhere', { style: 1 })], { styles: [{}, { alignment: { textRotation: 45 } }] }))[0];
    expect(t.rotation).toBe(45);
    expect(t.text).toBe('up here');
  });

  it('the font string follows the style', () => {
    const t = texts(pane([cell(0, 0, 'x', { style: 1 })], { styles: [{}, { font: { bold: true, italic: true, size: 1400, font: { kind: 'named', value: 'Arial' } } }] }))[0];
    expect(t.font).toBe('italic bold 18.67px "Arial", Carlito, Arial, sans-serif');
    const theme = texts(pane([cell(0, 0, 'x', { style: 1 })], { styles: [{}, { font: { font: { kind: 'theme', value: 'major' } } }] }))[0];
    expect(theme.font).toBe('14.67px "Cambria", Carlito, Arial, sans-serif');
  });

  it('formulas shown: the input drawn left as text, a spilled cell blank', () => {
    const ops = texts(pane([cell(0, 0, '3', { input: '=1+2', kind: 'number' }), cell(1, 0, '4', { kind: 'number', spilled: [0, 0] })], { showFormulas: true }));
    expect(ops.map((o) => [o.text, o.align])).toEqual([['=1+2', 'left']]);
  });

  it('formulas shown in the R1C1 style: each formula relative to its own cell, constants as stored', async () => {
    const { toR1C1 } = await import('../../src/formula/r1c1');
    const cells = [cell(0, 0, '1', { input: '1', kind: 'number' }), cell(1, 0, '2', { input: '=A1+1', kind: 'number' }), cell(2, 0, '3', { input: '=$A$2+1', kind: 'number' })];
    const ops = texts(pane(cells, { showFormulas: true, formulaText: (c) => toR1C1(c.input, c.row, c.col) }));
    expect(ops.map((o) => o.text)).toEqual(['1', '=R[-1]C+1', '=R2C1+1']);
  });

  it('a conditional format hiding values keeps its bar but draws no text', () => {
    const ops = pane([cell(0, 0, '5', { kind: 'number' })], { cf: () => ({ hideValue: true, bar: { from: 0, to: 0.5 } }) });
    expect(texts(ops)).toEqual([]);
    expect(ops.find((o) => o.op === 'bar')).toMatchObject({ x: 2, w: 30, y: 2, h: 15 });
  });

  it('a number-format colour shows unless the conditional format sets a font colour', () => {
    expect(texts(pane([cell(0, 0, '-1', { kind: 'number', color: '#FF0000' })]))[0].color).toBe('#FF0000');
    const cf = () => ({ dxf: { fontColor: { kind: 'rgb' as const, value: '00FF00' } } });
    expect(texts(pane([cell(0, 0, '-1', { kind: 'number', color: '#FF0000' })], { cf }))[0].color).toBe('#00FF00');
  });
});

describe('merges, fills and borders', () => {
  it('a merge hides gridlines inside and draws its text clipped to the merge', () => {
    const ops = pane([cell(0, 0, 'merged title')], { merges: [{ r0: 0, c0: 0, r1: 1, c1: 1 }] });
    const fill = ops.find((o) => o.op === 'fill');
    expect(fill).toEqual({ op: 'fill', x: 0, y: 0, w: 127, h: 39, color: '#ffffff' });
    const gi = ops.findIndex((o) => o.op === 'gridlines');
    expect(ops.indexOf(fill!)).toBeGreaterThan(gi);
    expect(texts(ops)[0]).toMatchObject({ x: 0, y: 0, w: 128, h: 40, text: 'merged title' });
  });

  it('orders fills, bars, gridlines, merges, lines, icons, texts', () => {
    const styles: CellStyle[] = [{}, { fill: { kind: 'solid', color: { kind: 'theme', value: { slot: 'accent1', tint: 0 } } }, borders: { bottom: { style: 'dashed' } } }];
    const ops = pane([cell(0, 0, 'x', { style: 1 }), cell(0, 1, 'y')], { styles, merges: [{ r0: 2, c0: 0, r1: 2, c1: 1 }], cf: (r, c) => (r === 0 && c === 1 ? { icon: 2, iconSet: '3Arrows', bar: { from: 0, to: 1 } } : undefined) });
    const kinds = ops.map((o) => o.op).filter((k, i, a) => a.indexOf(k) === i);
    expect(kinds).toEqual(['fill', 'bar', 'gridlines', 'line', 'icon', 'text']);
    expect(ops.find((o) => o.op === 'line')).toMatchObject({ width: 1, dash: [4, 2], color: '#000000' });
    expect(ops.find((o) => o.op === 'fill')).toMatchObject({ color: '#4472C4' });
  });

  it('theme colours of fills, pattern fills, fonts, borders and merges take the workbook\'s own scheme', () => {
    const th = (slot: string, tint = 0) => ({ kind: 'theme' as const, value: { slot, tint } });
    // an older scheme: dk2 1F497D, accent1 4F81BD, accent2 C0504D; accent3 left to the default
    const theme = { dark2: '1F497D', accent1: '4F81BD', accent2: 'C0504D' };
    const styles: CellStyle[] = [
      {},
      { fill: { kind: 'solid', color: th('dark2') }, font: { color: th('accent2') }, borders: { top: { style: 'thin', color: th('accent1') } } },
      { fill: { kind: 'pattern', color: { pattern: 'darkGrid', fg: th('accent1', -0.5), bg: th('accent3') } } },
    ];
    const cells = [cell(0, 0, 'x', { style: 1 }), cell(0, 1, '', { style: 2 }), cell(2, 0, 'm', { style: 1 })];
    const merges = [{ r0: 2, c0: 0, r1: 2, c1: 1 }];
    const cases: { desc: string; theme?: Record<string, string>; fill: string; text: string; line: string; pattern: [string, string]; merge: string }[] = [
      { desc: 'the workbook scheme', theme, fill: '#1F497D', text: '#C0504D', line: '#4F81BD', pattern: [applyTint('4F81BD', -0.5), '#A5A5A5'], merge: '#1F497D' },
      { desc: 'the default scheme', fill: '#44546A', text: '#ED7D31', line: '#4472C4', pattern: [applyTint('4472C4', -0.5), '#A5A5A5'], merge: '#44546A' },
    ];
    for (const c of cases) {
      const ops = pane(cells, { styles, merges, theme: c.theme });
      expect(ops.find((o) => o.op === 'fill' && o.y === 0 && o.x === 0), c.desc).toMatchObject({ color: c.fill });
      expect(texts(ops).find((o) => o.text === 'x'), c.desc).toMatchObject({ color: c.text });
      expect(ops.find((o) => o.op === 'line'), c.desc).toMatchObject({ color: c.line });
      expect(ops.find((o) => o.op === 'pattern'), c.desc).toMatchObject({ fg: c.pattern[0], bg: c.pattern[1] });
      expect(ops.find((o) => o.op === 'fill' && o.y === 40), c.desc).toMatchObject({ color: c.merge });
    }
  });

  it('pattern fills take their foreground and background', () => {
    const styles: CellStyle[] = [{}, { fill: { kind: 'pattern', color: { pattern: 'darkGrid', fg: { kind: 'rgb', value: 'FF0000' } } } }];
    expect(pane([{ row: 0, col: 0, input: '', display: '', style: 1 }], { styles })[0]).toMatchObject({ op: 'pattern', pattern: 'darkGrid', fg: '#FF0000', bg: '#ffffff' });
  });

  it.each([
    ['darkGray', [1, 1], false],
    ['darkGray', [0, 1], true],
    ['gray125', [0, 0], true],
    ['gray125', [2, 2], true],
    ['gray125', [0, 2], false],
    ['lightTrellis', [1, 1], true],
    ['darkGrid', [2, 0], false],
  ])('pattern %s at %j', (p, [x, y], want) => expect(patternOn(p as string, x as number, y as number)).toBe(want));
});

describe('colours', () => {
  it.each([
    [{ kind: 'auto' as const }, '#123456'],
    [{ kind: 'rgb' as const, value: 'FF00ff' }, '#FF00FF'],
    [{ kind: 'rgb' as const, value: 'nonsense' }, '#123456'],
    [{ kind: 'theme' as const, value: { slot: 'accent1', tint: 0 } }, '#4472C4'],
    [{ kind: 'theme' as const, value: { slot: 'light1', tint: -0.5 } }, '#808080'],
    [{ kind: 'theme' as const, value: { slot: 'dark1', tint: 0.5 } }, '#808080'],
  ])('%j', (c, want) => expect(resolveColor(c, '#123456')).toBe(want));
  it('tints keep the hue', () => expect(applyTint('4472C4', 0.4)).toBe('#8FAADC'));
});


describe('icon sets', () => {
  it.each([
    ['3Arrows', 3], ['3ArrowsGray', 3], ['3Flags', 3], ['3TrafficLights1', 3], ['3TrafficLights2', 3], ['3Signs', 3], ['3Symbols', 3], ['3Symbols2', 3],
    ['4Arrows', 4], ['4ArrowsGray', 4], ['4RedToBlack', 4], ['4Rating', 4], ['4TrafficLights', 4],
    ['5Arrows', 5], ['5ArrowsGray', 5], ['5Rating', 5], ['5Quarters', 5],
  ])('%s has %d icons', (set, n) => expect(ICON_SETS[set].length).toBe(n));
  it('index 0 is the lowest value; indexes are clamped', () => {
    expect(iconShape('3Arrows', 0)).toEqual({ shape: 'down', color: '#E0393E' });
    expect(iconShape('3Arrows', 9)).toEqual({ shape: 'up', color: '#2E9E48' });
    expect(iconShape('5Rating', 0)).toEqual({ rating: 0, of: 4 });
    expect(iconShape('nope', 0)).toBeUndefined();
  });
});

describe('row headers', () => {
  // 8 px a digit: four digits fit the 46 px header; more widen it to the text and 12 px
  it.each([
    [1, HEADER_W],
    [9999, HEADER_W],
    [99999, 52],
    [1048549, 68],
    [1048576, 68],
  ])('row %d needs a header of %d px', (row, want) => expect(rowHeaderWidth(row, (t) => t.length * 8)).toBe(want));
});

describe('axis geometry from hidden runs', () => {
  // Runs (overlapping, touching, with single overrides inside and beside
  // them) against the same axis given one override per index.
  it('answers as the same axis given index by index', () => {
    let seed = 777;
    const rand = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 40; round++) {
      const count = 120;
      const runs: [number, number][] = Array.from({ length: rand(5) }, () => {
        const a = rand(count + 10) - 5;
        return [a, a + rand(30)] as [number, number];
      });
      const singles: [number, number][] = Array.from({ length: rand(12) }, () => [rand(count), [0, 20, 35, 50][rand(4)]] as [number, number]);
      const byRuns = new AxisGeometry(20, count, singles, runs);
      const hiddenIdx = new Set<number>();
      for (const [a, b] of runs) for (let i = Math.max(0, a); i <= Math.min(count - 1, b); i++) hiddenIdx.add(i);
      const byIndex = new AxisGeometry(20, count, [...singles.filter(([i]) => !hiddenIdx.has(i)), ...[...hiddenIdx].map((i) => [i, 0] as [number, number])]);
      for (let i = 0; i <= count; i++) {
        expect(byRuns.offset(i)).toBe(byIndex.offset(i));
        if (i === count) break;
        expect([byRuns.size(i), byRuns.step(i, 1), byRuns.step(i, -1), byRuns.firstVisible(i), byRuns.lastVisible(i)]).toEqual([
          byIndex.size(i), byIndex.step(i, 1), byIndex.step(i, -1), byIndex.firstVisible(i), byIndex.lastVisible(i),
        ]);
      }
      for (let px = -3; px <= byIndex.total + 3; px += 7) expect(byRuns.indexAt(px)).toBe(byIndex.indexAt(px));
    }
  });

  it('a run of a million rows is one entry: built and crossed at once', () => {
    const g = new AxisGeometry(20, 1048576, [[0, 30]], [[1, 999999]]);
    expect([g.step(0, 1), g.offset(1000000), g.indexAt(30), g.lastVisible(999999), g.total]).toEqual([1000000, 30, 1000000, 0, 30 + 48576 * 20]);
  });
});

describe('filter buttons', () => {
  const run = (colSizes: [number, number][], buttons: PaintInput['filterButtons']) =>
    paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 320, height: 100 },
      cols: new AxisGeometry(64, 16384, colSizes),
      rows: new AxisGeometry(20, 1048576),
      cell: () => undefined,
      rowCells: () => [],
      rowStyle: () => undefined,
      colStyle: () => undefined,
      merges: [],
      styles: [{}],
      measure,
      filterButtons: buttons,
    }).filter((o) => o.op === 'filterButton');
  it('one per visible header cell, at the bottom-right corner, none in a narrow or far column', () => {
    const ops = run([[1, 7]], [
      { row: 1, col: 0, filtered: true, arrow: null },
      { row: 1, col: 1, filtered: false, arrow: null },
      { row: 1, col: 2, filtered: false, arrow: 'desc' },
      { row: 1, col: 40, filtered: false, arrow: null },
    ]);
    expect(ops).toEqual([
      { op: 'filterButton', row: 1, col: 0, x: 64 - 16 - 1, y: 20 + 20 - 16 - 1, size: 16, filtered: true, arrow: null },
      { op: 'filterButton', row: 1, col: 2, x: 64 + 7 + 64 - 16 - 1, y: 23, size: 16, filtered: false, arrow: 'desc' },
    ]);
  });
  it('a short row gives a smaller button', () => {
    const small = paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 320, height: 100 },
      cols: new AxisGeometry(64, 16384),
      rows: new AxisGeometry(10, 1048576),
      cell: () => undefined,
      rowCells: () => [],
      rowStyle: () => undefined,
      colStyle: () => undefined,
      merges: [],
      styles: [{}],
      measure,
      filterButtons: [{ row: 0, col: 0, filtered: false, arrow: null }],
    }).filter((o) => o.op === 'filterButton');
    expect(small).toEqual([{ op: 'filterButton', row: 0, col: 0, x: 64 - 8 - 1, y: 1, size: 8, filtered: false, arrow: null }]);
  });
});

describe('trace line clipping', () => {
  it.each([
    ['inside, unchanged', [10, 10, 50, 40], [10, 10, 50, 40]],
    ['crossing the pane top to bottom', [20, -500, 20, 500], [20, -16, 20, 116]],
    ['diagonal entering at the left edge', [-116, 0, 84, 100], [-16, 50, 84, 100]],
    ['wholly below', [0, 200, 100, 300], null],
    ['wholly to the right, parallel to the edge', [300, 0, 300, 50], null],
    ['a point inside', [5, 5, 5, 5], [5, 5, 5, 5]],
  ] as const)('%s', (_name, [x1, y1, x2, y2], want) => {
    const got = clipSegment(x1, y1, x2, y2, -16, 216, 116);
    if (want === null) expect(got).toBeNull();
    else expect(got!.map((v) => Math.round(v * 1000) / 1000)).toEqual(want);
  });
});

describe('annotation marks', () => {
  const marks = (ops: PaintOp[]) => ops.filter((o) => o.op === 'noteMark' || o.op === 'commentMark').map((o) => ({ ...o }));
  it.each<[string, CellView[], Rect[], { op: string; row: number; col: number; x: number; y: number; filled?: boolean }[]]>([
    ['a note in its top-right corner', [cell(1, 1, '', { note: true })], [], [{ op: 'noteMark', row: 1, col: 1, x: 128, y: 20 }]],
    ['open and resolved bubbles', [cell(0, 0, '', { comment: 'open' }), cell(0, 2, '', { comment: 'resolved' })], [], [
      { op: 'commentMark', row: 0, col: 0, x: 64, y: 0, filled: true },
      { op: 'commentMark', row: 0, col: 2, x: 192, y: 0, filled: false },
    ]],
    ['a bubble beside a note', [cell(0, 0, '', { note: true, comment: 'open' })], [], [
      { op: 'noteMark', row: 0, col: 0, x: 64, y: 0 },
      { op: 'commentMark', row: 0, col: 0, x: 56, y: 0, filled: true },
    ]],
    ['a merge marks its own corner', [cell(0, 0, 'm', { note: true }), cell(0, 1, '', { note: true })], [{ r0: 0, c0: 0, r1: 1, c1: 2 }], [{ op: 'noteMark', row: 0, col: 0, x: 192, y: 0 }]],
    ['outside the pane', [cell(0, 40, '', { note: true }), cell(200, 0, '', { comment: 'open' })], [], []],
  ])('%s', (_d, cells, merges, want) => {
    expect(marks(pane(cells, { merges }))).toEqual(want.map((w) => expect.objectContaining(w)));
  });

  it('followed link text takes the followed colour with the same tint; other text keeps its colour', () => {
    const styles: CellStyle[] = [{}, { font: { color: { kind: 'theme', value: { slot: 'hyperlink', tint: 0 } } } }];
    const byRow = new Map([[0, new Map([[0, cell(0, 0, 'link', { style: 1 })], [1, cell(0, 1, 'plain')]])]]);
    const ops = paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 320, height: 100 },
      cols: new AxisGeometry(64, 16384),
      rows: new AxisGeometry(20, 1048576),
      cell: (r, c) => byRow.get(r)?.get(c),
      rowCells: (r) => byRow.get(r)?.values() ?? [],
      rowStyle: () => undefined,
      colStyle: () => undefined,
      merges: [],
      styles,
      measure,
      followed: () => true,
    });
    expect(texts(ops).map((o) => o.color)).toEqual(['#954F72', '#000000']);
  });
});
