import { describe, expect, it } from 'vitest';
import { AxisGeometry } from '../../src/grid/geometry';
import { CIRCLE_COLOR, circleOps } from '../../src/grid/marks';
import { paintPane, type CfResult, type PaintOp } from '../../src/grid/paint';

type BarOp = Extract<PaintOp, { op: 'bar' }>;

// Columns 64 px, rows 20 px; column B hidden.
const cols = new AxisGeometry(64, 16384, [[1, 0]]);
const rows = new AxisGeometry(20, 1048576);
const x = (c: number) => cols.offset(c);
const y = (r: number) => rows.offset(r);
const view = { width: 640, height: 400 };

describe('validation circles', () => {
  const cases: { desc: string; circles: Parameters<typeof circleOps>[0]; sheet: number; want: [number, number, number, number][] }[] = [
    { desc: 'none', circles: null, sheet: 0, want: [] },
    { desc: 'one cell', circles: { sheet: 0, cells: [{ r0: 0, c0: 0, r1: 0, c1: 0 }] }, sheet: 0, want: [[32, 10, 36, 13]] },
    { desc: 'other sheet', circles: { sheet: 1, cells: [{ r0: 0, c0: 0, r1: 0, c1: 0 }] }, sheet: 0, want: [] },
    { desc: 'a block', circles: { sheet: 2, cells: [{ r0: 1, c0: 2, r1: 2, c1: 3 }] }, sheet: 2, want: [[64 + 64, 40, 68, 23]] },
    { desc: 'hidden column', circles: { sheet: 0, cells: [{ r0: 3, c0: 1, r1: 3, c1: 1 }] }, sheet: 0, want: [] },
    { desc: 'off the pane', circles: { sheet: 0, cells: [{ r0: 500, c0: 0, r1: 500, c1: 0 }] }, sheet: 0, want: [] },
    {
      desc: 'several in order',
      circles: { sheet: 0, cells: [{ r0: 4, c0: 0, r1: 4, c1: 0 }, { r0: 0, c0: 2, r1: 0, c1: 2 }] },
      sheet: 0,
      want: [[32, 90, 36, 13], [96, 10, 36, 13]],
    },
  ];
  for (const c of cases) {
    it(c.desc, () => {
      const ops = circleOps(c.circles, c.sheet, x, y, view);
      expect(ops.map((o) => [o.cx, o.cy, o.rx, o.ry])).toEqual(c.want);
      for (const o of ops) {
        expect(o.color).toBe(CIRCLE_COLOR);
        expect(o.width).toBe(1.5);
      }
    });
  }
});

// Results exactly as the back end writes them (its own tests hold the same
// texts): the painter reads every member it draws from them.
describe('painter and the back end agree on results', () => {
  const paint = (cf: CfResult): PaintOp[] =>
    paintPane({
      viewport: { scrollX: 0, scrollY: 0, width: 200, height: 60 },
      cols: new AxisGeometry(100, 16384),
      rows: new AxisGeometry(20, 1048576),
      cell: (r, c) => (r === 0 && c === 0 ? { row: 0, col: 0, input: '5', display: '5', kind: 'number' } : undefined),
      rowCells: (r) => (r === 0 ? [{ row: 0, col: 0, input: '5', display: '5', kind: 'number' }] : []),
      rowStyle: () => undefined,
      colStyle: () => undefined,
      merges: [],
      cf: (r, c) => (r === 0 && c === 0 ? cf : undefined),
      styles: [{}],
      measure: (t) => t.length * 7,
    });
  const backEnd = (text: string) => JSON.parse(text) as CfResult;
  it('a colour scale fill', () => {
    const ops = paint(backEnd('{"color":{"kind":"rgb","value":"808000"}}'));
    expect(ops.find((o) => o.op === 'fill')).toMatchObject({ x: 0, y: 0, w: 100, h: 20, color: '#808000' });
  });
  it('a data bar with an axis, negative, gradient and border', () => {
    const ops = paint(
      backEnd(
        '{"bar":{"from":0.25,"to":0.5,"negative":true,"axis":0.5,"color":{"kind":"rgb","value":"FF0000"},"gradient":true,' +
          '"border":{"kind":"rgb","value":"010203"},"axisColor":{"kind":"rgb","value":"000000"}},"hideValue":true}',
      ),
    );
    const bar = ops.find((o): o is BarOp => o.op === 'bar')!;
    expect(bar).toMatchObject({ x: 2 + 0.25 * 96, w: 0.25 * 96, y: 2, h: 15, color: '#FF0000', negative: true, fade: 'left', border: '#010203', axisX: 2 + 48, axisColor: '#000000' });
    expect(ops.some((o) => o.op === 'text')).toBe(false); // the value is hidden
  });
  it('a plain bar from the left edge', () => {
    const bar = paint(backEnd('{"bar":{"from":0.0,"to":0.9,"color":{"kind":"rgb","value":"638EC6"},"gradient":false}}')).find((o): o is BarOp => o.op === 'bar')!;
    expect(bar).toMatchObject({ x: 2, color: '#638EC6' });
    expect(bar.fade).toBeUndefined();
    expect(bar.axisX).toBeUndefined();
  });
  it('an icon and a display text', () => {
    const ops = paint(backEnd('{"dxf":{"numberFormat":"0.0"},"icon":2,"iconSet":"3TrafficLights1","display":"5.0"}'));
    expect(ops.find((o) => o.op === 'icon')).toMatchObject({ set: '3TrafficLights1', index: 2 });
    expect(ops.find((o) => o.op === 'text')).toMatchObject({ text: '5.0' });
  });
  it('a format fill wins over a scale colour', () => {
    const ops = paint(backEnd('{"dxf":{"fill":{"kind":"rgb","value":"0000FF"},"bold":true},"color":{"kind":"rgb","value":"808000"}}'));
    expect(ops.find((o) => o.op === 'fill')).toMatchObject({ color: '#0000FF' });
    expect(ops.find((o) => o.op === 'text')).toMatchObject({ font: expect.stringContaining('bold') });
  });
});
