import { describe, expect, it } from 'vitest';
import { AxisGeometry } from '../../src/grid/geometry';
import {
  anchorRect,
  cropAfter,
  fitInsertSize,
  handleAt,
  imageBox,
  moveRect,
  nearestEdge,
  rectAnchor,
  resizeRect,
  stackZ,
  HANDLES_Z,
  topmostAt,
  type ObjectAnchor,
} from '../../src/objects/frames';
import { placeBeside } from '../../src/objects/placement';

// 64 px columns but C (75 px) and a hidden E; 20 px rows but row 3 (17 px)
const geo = {
  col: new AxisGeometry(64, 16384, [[2, 75]], [[4, 4]]),
  row: new AxisGeometry(20, 1048576, [[2, 17]]),
};

describe('anchors as pixel rectangles', () => {
  const cases: { desc: string; anchor: ObjectAnchor; rect: [number, number, number, number] }[] = [
    { desc: 'two-cell with offsets', anchor: { type: 'twoCell', from: { col: 1, row: 1, colOffset: 9525 * 4, rowOffset: 0 }, to: { col: 3, row: 4, colOffset: 0, rowOffset: 9525 * 2 } }, rect: [68, 20, 64 + 64 + 75 - 68, 20 + 17 + 20 + 2 - 20 + 20] },
    { desc: 'one-cell keeps its size', anchor: { type: 'oneCell', from: { col: 3, row: 2, colOffset: 0, rowOffset: 0 }, width: 640 * 9525, height: 480 * 9525 }, rect: [203, 40, 640, 480] },
    { desc: 'absolute', anchor: { type: 'absolute', x: 9525 * 10, y: 9525 * 5, width: 9525 * 30, height: 9525 * 40 }, rect: [10, 5, 30, 40] },
    { desc: 'past a hidden column', anchor: { type: 'twoCell', from: { col: 3, row: 0, colOffset: 0, rowOffset: 0 }, to: { col: 5, row: 1, colOffset: 0, rowOffset: 0 } }, rect: [203, 0, 64, 20] },
  ];
  for (const c of cases)
    it(c.desc, () => {
      const r = anchorRect(c.anchor, geo);
      expect([r.x, r.y, r.w, r.h]).toEqual(c.rect);
    });

  it('an anchor made from a rectangle gives the rectangle back, for each kind', () => {
    const rects = [
      { x: 0, y: 0, w: 10, h: 10 },
      { x: 130, y: 41, w: 300, h: 77 },
      { x: 203, y: 57, w: 64, h: 17 },
      { x: 5000.5, y: 123456, w: 1, h: 1 },
    ];
    for (const type of ['twoCell', 'oneCell', 'absolute'] as const)
      for (const r of rects) {
        const back = anchorRect(rectAnchor(r, type, geo), geo);
        for (const k of ['x', 'y', 'w', 'h'] as const) expect(Math.abs(back[k] - r[k]), `${type} ${JSON.stringify(r)} ${k}`).toBeLessThan(0.001);
      }
  });

  it('a corner never lands in a hidden column', () => {
    const a = rectAnchor({ x: 267, y: 0, w: 10, h: 10 }, 'twoCell', geo);
    expect(a.type === 'twoCell' && a.from.col).toBe(5);
  });
});

describe('handles and hits', () => {
  const r = { x: 100, y: 100, w: 200, h: 120 };
  const cases: [number, number, string | null][] = [
    [100, 100, 'nw'],
    [115, 115, 'nw'],
    [117, 100, null],
    [200, 99, 'n'],
    [300, 160, 'e'],
    [299, 219, 'se'],
    [200, 160, null],
  ];
  for (const [x, y, h] of cases) it(`(${x}, ${y}) → ${h}`, () => expect(handleAt(r, x, y)).toBe(h));

  it('a small frame reaches 4 px and the nearest handle wins', () => {
    const s = { x: 0, y: 0, w: 12, h: 12 };
    expect(handleAt(s, 5, 0)).toBe('n');
    expect(handleAt(s, 2, 0)).toBe('nw');
    expect(handleAt(s, -5, 0)).toBe(null);
  });

  it('the topmost frame under a point is the last one', () => {
    const items = [{ rect: { x: 0, y: 0, w: 50, h: 50 }, id: 1 }, { rect: { x: 20, y: 20, w: 50, h: 50 }, id: 2 }];
    expect(topmostAt(items, 30, 30)?.id).toBe(2);
    expect(topmostAt(items, 5, 5)?.id).toBe(1);
    expect(topmostAt(items, 90, 90)).toBeUndefined();
  });

  it('a stacking position gives a CSS z-index above the layers\' marks and below the handles', () => {
    const cases: [number | undefined, number][] = [
      [undefined, 1],
      [0, 1],
      [4, 5],
      [2.7, 3],
      [-3, 1],
      [Number.NaN, 1],
      [4294967295, HANDLES_Z - 1],
    ];
    for (const [z, css] of cases) expect(stackZ(z), String(z)).toBe(css);
    // positions keep their order however far apart
    expect(stackZ(1000)).toBeGreaterThan(stackZ(999));
  });
});

describe('drags', () => {
  const r = { x: 100, y: 100, w: 200, h: 120 };
  it('moves, stopping at the sheet origin, and snaps with Alt', () => {
    expect(moveRect(r, 10, -20)).toEqual({ x: 110, y: 80, w: 200, h: 120 });
    expect(moveRect(r, -500, -500)).toEqual({ x: 0, y: 0, w: 200, h: 120 });
    // 110 is nearer 128 (end of B) than 64; 80 is nearer 77 (end of row 3)
    expect(moveRect(r, 10, -20, geo)).toEqual({ x: 128, y: 77, w: 200, h: 120 });
    expect(nearestEdge(geo.col, 266)).toBe(267);
  });

  it('resizes the dragged sides with a 24 px minimum and the origin as a stop', () => {
    expect(resizeRect(r, 'se', 30, 40)).toEqual({ x: 100, y: 100, w: 230, h: 160 });
    expect(resizeRect(r, 'w', 500, 0)).toEqual({ x: 276, y: 100, w: 24, h: 120 });
    expect(resizeRect(r, 'nw', -500, -500)).toEqual({ x: 0, y: 0, w: 300, h: 220 });
    expect(resizeRect(r, 'n', 0, 10)).toEqual({ x: 100, y: 110, w: 200, h: 110 });
    // 305 lies between 267 (D's end; E is hidden) and 331 (F's end)
    expect(resizeRect(r, 'e', 5, 0, geo)).toEqual({ x: 100, y: 100, w: 231, h: 120 });
  });

  it('crops a quarter from the left of an uncropped picture as 25,000', () => {
    const from = { x: 0, y: 0, w: 640, h: 480 };
    const to = resizeRect(from, 'w', 160, 0);
    expect(cropAfter({ left: 0, top: 0, right: 0, bottom: 0 }, from, to)).toEqual({ left: 25000, top: 0, right: 0, bottom: 0 });
  });

  it('crops against the whole image size and clamps', () => {
    // half cropped away already: the visible 320 px are half of 640
    const crop = { left: 25000, top: 0, right: 25000, bottom: 0 };
    const from = { x: 0, y: 0, w: 320, h: 100 };
    expect(cropAfter(crop, from, resizeRect(from, 'e', -64, 0)).right).toBe(35000);
    expect(cropAfter(crop, from, { x: -10000, y: 0, w: 10320, h: 100 }).left).toBe(-100000);
    const box = imageBox(from, crop);
    expect([box.x, box.w]).toEqual([-160, 640]);
  });

  it('fits an inserted picture into 640 px', () => {
    expect(fitInsertSize(1280, 960)).toEqual({ w: 640, h: 480 });
    expect(fitInsertSize(100, 50)).toEqual({ w: 100, h: 50 });
    expect(fitInsertSize(10000, 1)).toEqual({ w: 640, h: 1 });
    expect(fitInsertSize(0, 0)).toEqual({ w: 1, h: 1 });
  });
});

describe('where a new object lands', () => {
  // plain 64 × 20 px cells; a 480 × 288 chart
  const plain = { col: new AxisGeometry(64, 16384), row: new AxisGeometry(20, 1048576) };
  const size = { w: 480, h: 288 };
  const box = (col: number, row: number, w = 480, h = 288) => ({ x: col * 64, y: row * 20, w, h });
  const cases: { desc: string; source: [number, number, number, number]; taken?: ReturnType<typeof box>[]; view?: ReturnType<typeof box>; at: [number, number] }[] = [
    { desc: 'a free sheet: two columns right of the source, at its first row', source: [0, 0, 6, 3], at: [0, 5] },
    { desc: 'an object there: right past it, to the next column edge', source: [0, 0, 6, 3], taken: [box(5, 0, 100, 40)], at: [0, 7] },
    { desc: 'an object touching the place hides nothing', source: [0, 0, 6, 3], taken: [box(5, 15, 64, 20)], at: [0, 5] },
    { desc: 'two objects in a row: past both', source: [0, 0, 6, 3], taken: [box(5, 0), box(13, 4)], at: [0, 21] },
    { desc: 'no room right of the source within the view: below it, at its first column', source: [2, 1, 6, 3], view: box(0, 0, 700, 600), at: [8, 1] },
    { desc: 'an object right of the source, no room past it: below the source and that object', source: [0, 0, 6, 3], taken: [box(5, 0)], view: box(0, 0, 1000, 600), at: [15, 0] },
    { desc: 'below a source near the view\'s right edge: moved left to end inside the view', source: [0, 10, 6, 12], view: box(0, 0, 1000, 600), at: [8, 8] },
    { desc: 'below, an object in the way: under it', source: [0, 0, 6, 3], taken: [box(0, 8, 100, 100)], view: box(0, 0, 700, 600), at: [13, 0] },
    { desc: 'the last column: capped at 16,380 two columns on', source: [0, 16383, 0, 16383], at: [0, 16382] },
  ];
  for (const c of cases)
    it(c.desc, () => {
      const [r0, c0, r1, c1] = c.source;
      const p = placeBeside({ r0, c0, r1, c1 }, size, plain, c.taken ?? [], c.view);
      expect([p.row, p.col]).toEqual(c.at);
      expect(p.rect).toEqual({ x: plain.col.offset(p.col), y: plain.row.offset(p.row), w: 480, h: 288 });
    });
});
