// Pie and doughnut plots: slices clockwise from the first slice angle,
// rings of equal thickness for doughnuts, and label placement by position.
import type { Builder } from './builder';
import { pointColor } from './legend';
import { drawLabel, hasLabels, labelSpec } from './labels';
import type { Rect } from './scene';
import { dataPoint, lineStroke, round2, type SeriesStyle } from './style';

const TAU = Math.PI * 2;

function at(cx: number, cy: number, r: number, a: number): [number, number] {
  return [cx + r * Math.sin(a), cy - r * Math.cos(a)];
}

/** Path data of a ring sector (r0 = 0 for a pie slice); angles clockwise from 12 o'clock. */
export function sectorD(cx: number, cy: number, r0: number, r1: number, a0: number, a1: number): string {
  const f = (v: number): number => round2(v);
  const sweep = a1 - a0;
  if (sweep >= TAU - 1e-9) {
    // a whole ring: two half circles each way
    const [ox, oy] = at(cx, cy, r1, a0);
    const [mx, my] = at(cx, cy, r1, a0 + Math.PI);
    let d = `M${f(ox)} ${f(oy)}A${f(r1)} ${f(r1)} 0 1 1 ${f(mx)} ${f(my)}A${f(r1)} ${f(r1)} 0 1 1 ${f(ox)} ${f(oy)}Z`;
    if (r0 > 0) {
      const [ix, iy] = at(cx, cy, r0, a0);
      const [jx, jy] = at(cx, cy, r0, a0 + Math.PI);
      d += `M${f(ix)} ${f(iy)}A${f(r0)} ${f(r0)} 0 1 0 ${f(jx)} ${f(jy)}A${f(r0)} ${f(r0)} 0 1 0 ${f(ix)} ${f(iy)}Z`;
    }
    return d;
  }
  const large = sweep > Math.PI ? 1 : 0;
  const [x0, y0] = at(cx, cy, r1, a0);
  const [x1, y1] = at(cx, cy, r1, a1);
  let d = `M${f(x0)} ${f(y0)}A${f(r1)} ${f(r1)} 0 ${large} 1 ${f(x1)} ${f(y1)}`;
  if (r0 > 0) {
    const [x2, y2] = at(cx, cy, r0, a1);
    const [x3, y3] = at(cx, cy, r0, a0);
    d += `L${f(x2)} ${f(y2)}A${f(r0)} ${f(r0)} 0 ${large} 0 ${f(x3)} ${f(y3)}Z`;
  } else {
    d += `L${f(cx)} ${f(cy)}Z`;
  }
  return d;
}

export function drawPiePlot(b: Builder, styles: SeriesStyle[], area: Rect, doughnut: boolean): void {
  const chart = b.chart;
  const d = 0.75 * Math.min(area.w, area.h) * (b.thumbnail ? 1.25 : 1);
  const outer = Math.max(0.5, d / 2);
  const cx = area.x + area.w / 2;
  const cy = area.y + area.h / 2;
  b.plot = { x: round2(cx - outer), y: round2(cy - outer), w: round2(2 * outer), h: round2(2 * outer) };
  const list = doughnut ? styles : styles.slice(0, 1);
  if (list.length === 0) return;
  const hole = doughnut ? Math.max(10, Math.min(90, typeof chart.holeSize === 'number' && Number.isFinite(chart.holeSize) ? chart.holeSize : 50)) / 100 : 0;
  const inner0 = outer * hole;
  const ring = (outer - inner0) / list.length;
  const start = ((typeof chart.firstSliceAngle === 'number' && Number.isFinite(chart.firstSliceAngle) ? chart.firstSliceAngle : 0) * Math.PI) / 180;
  const labelsToDraw: (() => void)[] = [];
  list.forEach((s, k) => {
    const r0 = doughnut ? inner0 + k * ring : 0;
    const r1 = doughnut ? r0 + ring : outer;
    const vals = s.values.map((v) => (v !== null && v > 0 ? v : 0));
    const total = vals.reduce((a, v) => a + v, 0);
    if (!(total > 0) || !Number.isFinite(total)) return;
    let a = start;
    const count = vals.length;
    const labelled = hasLabels(s);
    for (let i = 0; i < count; i += 1) {
      const v = vals[i];
      if (v <= 0) continue;
      const sweep = (v / total) * TAU;
      const a0 = a;
      const a1 = a + sweep;
      a = a1;
      const dp = dataPoint(s, i);
      const fill = pointColor(b, s, i, count);
      const stroke = dp?.line ? lineStroke(dp.line, s.stroke ?? '#FFFFFF', 1, b.theme) : s.stroke ? { color: s.stroke, width: 1 } : null;
      if (stroke) stroke.width = 1;
      const el = { type: 'series' as const, series: s.index, point: i };
      b.path(sectorD(cx, cy, r0, r1, a0, a1), fill ?? undefined, stroke, el, { join: 'round' });
      b.hit({ shape: 'sector', cx: round2(cx), cy: round2(cy), r0: round2(r0), r1: round2(r1), a0, a1 }, el);
      if (!labelled) continue;
      const spec = labelSpec(b, s, i, s.values[i], s.categories[i] ?? '', v / total);
      if (!spec) continue;
      labelsToDraw.push(() => {
        const mid = (a0 + a1) / 2;
        const big = Math.max(spec.w, spec.h) / 2;
        const pos = spec.position ?? 'bestFit';
        let r: number;
        if (pos === 'outsideEnd') r = r1 + big + 6;
        else if (pos === 'insideEnd') r = r1 - big - 4;
        else if (pos === 'center' || doughnut) r = (r0 + r1) / 2; // a doughnut's other positions: the middle of its ring
        else {
          const middle = 0.6 * (r0 + r1);
          const chord = 2 * middle * Math.sin(Math.min(Math.PI / 2, sweep / 2));
          r = chord >= spec.w && r1 - r0 >= spec.h ? middle : r1 + big + 6;
        }
        const [lx, ly] = at(cx, cy, r, mid);
        const [px, py] = at(cx, cy, r1, mid);
        drawLabel(b, spec, lx, ly, s.index, i, { x: px, y: py });
      });
    }
  });
  for (const draw of labelsToDraw) draw();
}
