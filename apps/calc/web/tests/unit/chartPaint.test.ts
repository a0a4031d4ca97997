import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { paint, paintSelectionMarks, type ChartScene } from '../../src/chart';
import { cssFont } from '../../src/chart/paint';

// A canvas context that records what is done to it.
function recorder() {
  const calls: string[] = [];
  const state: Record<string, unknown> = {};
  const ctx = new Proxy(
    {},
    {
      get(_t, key: string) {
        if (key in state) return state[key];
        return (...args: unknown[]) => {
          calls.push(`${key}(${args.map((a) => (Array.isArray(a) ? a.join(',') : typeof a === 'object' && a !== null ? (a as { d?: string }).d ?? 'obj' : String(a))).join(',')})`);
          if (key === 'createLinearGradient' || key === 'createRadialGradient') return { addColorStop: (p: number, c: string) => calls.push(`stop(${p},${c})`) };
          return undefined;
        };
      },
      set(_t, key: string, value) {
        state[key] = value;
        calls.push(`${key}=${String(value)}`);
        return true;
      },
    },
  );
  return { ctx: ctx as unknown as CanvasRenderingContext2D, calls };
}

class FakePath {
  constructor(readonly d: string) {}
}

beforeAll(() => {
  (globalThis as Record<string, unknown>).Path2D = FakePath;
});
afterAll(() => {
  delete (globalThis as Record<string, unknown>).Path2D;
});

const scene = (items: ChartScene['items']): ChartScene => ({ width: 100, height: 100, items, hits: [], plot: null, axes: {} });

describe('painting on a canvas', () => {
  it('fills paths even-odd, clips them and strokes with their joins', () => {
    const { ctx, calls } = recorder();
    paint(ctx, scene([{ kind: 'path', d: 'M0 0L10 10', fill: '#FF0000', stroke: '#00FF00', lineWidth: 2, join: 'round', cap: 'round', clip: { x: 1, y: 2, w: 3, h: 4 }, dash: [1, 1] }]));
    const s = calls.join(' ');
    expect(s).toMatch(/rect\(1,2,3,4\) clip\(\).*fill\(M0 0L10 10,evenodd\).*setLineDash\(1,1\).*lineJoin=round lineCap=round stroke\(M0 0L10 10\).*restore/);
  });

  it('strokes a long plain polyline in pieces that meet', () => {
    const { ctx, calls } = recorder();
    const d = 'M0 0' + Array.from({ length: 600 }, (_, i) => `L${i + 1} ${i % 7}`).join('');
    paint(ctx, scene([{ kind: 'path', d, stroke: '#000000', lineWidth: 3, join: 'round', cap: 'round' }]));
    const strokes = calls.filter((c) => c.startsWith('stroke('));
    expect(strokes).toHaveLength(3);
    // each piece starts where the last one ended
    expect(strokes[1]).toMatch(/^stroke\(M256 /);
    expect(strokes[2]).toMatch(/^stroke\(M512 /);
  });

  it('draws rectangles with shadow, gradient and radius through a path', () => {
    const { ctx, calls } = recorder();
    paint(ctx, scene([{ kind: 'rect', x: 0, y: 0, w: 50, h: 20, shadow: true, radius: 8, stroke: '#D9D9D9', lineWidth: 1, gradient: { x0: 0, y0: 0, x1: 0, y1: 20, stops: [{ pos: 0, color: '#FFFFFF' }, { pos: 1, color: '#000000' }] } }]));
    const s = calls.join(' ');
    expect(s).toContain('shadowColor=rgba(0,0,0,0.4)');
    expect(s).toContain('shadowBlur=4');
    expect(s).toContain('stop(1,#000000)');
    expect(s).toMatch(/roundRect\(0,0,50,20,8\)/);
    expect(s).not.toContain('fillRect');
  });

  it('makes CSS fonts and rotates texts about their anchor', () => {
    expect(cssFont({ size: 12, bold: true, italic: true, font: 'Cambria' })).toBe("italic bold 12px 'Cambria', Calibri, Carlito, 'Liberation Sans', Arial, sans-serif");
    expect(cssFont({ size: 16 })).toBe("16px Calibri, Carlito, 'Liberation Sans', Arial, sans-serif");
    const { ctx, calls } = recorder();
    paint(ctx, scene([{ kind: 'text', x: 10, y: 20, text: 'A', size: 12, color: '#595959', align: 'right', baseline: 'middle', rotate: -90 }]));
    expect(calls.join(' ')).toMatch(/translate\(10,20\) rotate\(-1\.57\d*\) fillText\(A,0,0\)/);
  });

  it('paints selection marks in the selection colour with white handles', () => {
    const { ctx, calls } = recorder();
    paintSelectionMarks(ctx, { frames: [{ x: 10, y: 10, w: 20, h: 20 }], handles: [{ x: 10, y: 10 }] });
    const s = calls.join(' ');
    expect(s).toContain('strokeStyle=#217346');
    expect(s).toContain('strokeRect(10.5,10.5,20,20)');
    expect(s).toMatch(/fillStyle=#FFFFFF fillRect\(8\.5,8\.5,5,5\)/);
  });
});
