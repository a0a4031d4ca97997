// The scatter plot: two value axes, points from x values (or positions),
// lines and markers, error bars in either direction, labels and trendlines.
import type { Builder } from './builder';
import { manualLayout, polylineD, smoothD } from './builder';
import { axisLook, axisStroke, drawAxisTitle, drawGridlines, showsTickLabels, tickTexts, TITLE_MARGIN, valueAxisFormat, widest } from './axisdraw';
import { drawPointMarkers } from './catseries';
import { drawTrend, errorBarD, errorRange, errorStroke } from './extras';
import { drawLabel, hasLabels, labelSpec, pointLabelCentre } from './labels';
import type { AxisJson } from './model';
import { crossingValue, fraction, scaleAxis } from './scale';
import type { AxisScale, Point, Rect } from './scene';
import { round2, type SeriesStyle } from './style';

interface XY {
  xs: number[];
  ys: number[];
  idx: number[];
}

function seriesPoints(s: SeriesStyle, zero: boolean): XY {
  const out: XY = { xs: [], ys: [], idx: [] };
  const n = s.values.length;
  for (let i = 0; i < n; i += 1) {
    const x = s.xValues ? s.xValues[i] : i + 1;
    let y = s.values[i];
    if (x === null || x === undefined || !Number.isFinite(x)) continue;
    if (y === null || !Number.isFinite(y)) {
      if (!zero) continue;
      y = 0;
    }
    out.xs.push(x);
    out.ys.push(y);
    out.idx.push(i);
  }
  return out;
}

function extent(lists: number[][]): { min?: number; max?: number } {
  let min: number | undefined;
  let max: number | undefined;
  for (const l of lists) {
    for (const v of l) {
      if (min === undefined || v < min) min = v;
      if (max === undefined || v > max) max = v;
    }
  }
  return { min, max };
}

export function drawScatterPlot(b: Builder, styles: SeriesStyle[], area: Rect): void {
  const chart = b.chart;
  const axes = chart.axes ?? {};
  const xAxis: AxisJson = axes.cat ?? {};
  const yAxis: AxisJson = axes.val ?? {};
  const zero = chart.displayBlanksAs === 'zero';
  const pts = styles.map((s) => seriesPoints(s, zero));
  const anyPrimary = styles.some((s) => !s.secondary);
  const xr = extent(pts.map((p) => p.xs));
  const yr = extent(pts.filter((_, k) => !anyPrimary || !styles[k].secondary).map((p) => p.ys));
  const xFormat = typeof xAxis.numberFormat === 'string' && xAxis.numberFormat !== '' ? xAxis.numberFormat : (styles[0]?.categoryFormatCode ?? 'General');
  const yFormat = valueAxisFormat(yAxis, false, styles);
  const xLook = axisLook(b, xAxis);
  const yLook = axisLook(b, yAxis);
  const scales = (len: { x: number; y: number }): { x: AxisScale; y: AxisScale } => ({
    x: scaleAxis({ dataMin: xr.min, dataMax: xr.max, length: len.x, vertical: false, axis: xAxis, excelScale: b.excelScale }),
    y: scaleAxis({ dataMin: yr.min, dataMax: yr.max, length: len.y, vertical: true, axis: yAxis, excelScale: b.excelScale }),
  });
  const place = (sc: { x: AxisScale; y: AxisScale }): Rect => {
    let left = 0;
    let bottom = 0;
    if (showsTickLabels(b, yAxis)) left += widest(b, tickTexts(b, sc.y, yFormat), yLook) + 8;
    if (yAxis.title && !yAxis.delete && !b.thumbnail) left += TITLE_MARGIN;
    if (showsTickLabels(b, xAxis)) bottom += xLook.size * 1.2 + 4;
    if (xAxis.title && !xAxis.delete && !b.thumbnail) bottom += TITLE_MARGIN;
    const top = b.thumbnail ? 2 : 6;
    let plot = {
      x: area.x + left + 2,
      y: area.y + top,
      w: Math.max(4, area.w - left - (b.thumbnail ? 4 : 12)),
      h: Math.max(4, area.h - bottom - top - 2),
    };
    const lay = manualLayout(chart.plotLayout);
    if (lay) {
      plot = {
        x: lay.x * b.width,
        y: lay.y * b.height,
        w: lay.w !== undefined ? lay.w * b.width : plot.w,
        h: lay.h !== undefined ? lay.h * b.height : plot.h,
      };
    }
    return plot;
  };
  const firstPlot = place(scales({ x: area.w, y: area.h }));
  const sc = scales({ x: firstPlot.w, y: firstPlot.h });
  const plot = place(sc);
  b.plot = { x: round2(plot.x), y: round2(plot.y), w: round2(plot.w), h: round2(plot.h) };
  b.axes.cat = sc.x;
  b.axes.val = sc.y;
  const px = (x: number): number => plot.x + plot.w * fraction(sc.x, x, xAxis.reverse === true);
  const py = (y: number): number => plot.y + plot.h * (1 - fraction(sc.y, y, yAxis.reverse === true));

  drawGridlines(b, 'cat', xAxis, sc.x, plot, false, px);
  drawGridlines(b, 'val', yAxis, sc.y, plot, true, py);
  styles.forEach((s, k) => {
    const p = pts[k];
    const el = { type: 'series' as const, series: s.index };
    const points: Point[] = p.xs.map((x, i) => ({ x: px(x), y: py(p.ys[i]) }));
    if (s.stroke && points.length > 0) {
      b.path(s.smooth ? smoothD(points) : polylineD(points), undefined, { color: s.stroke, width: s.width, dash: s.dash }, el, { join: 'round', cap: 'round', clip: { ...plot } });
      b.hitLine(points.length === 1 ? [points[0], points[0]] : points, Math.max(6, s.width + 4), el);
    }
    const byIndex: (Point | null)[] = new Array(s.values.length).fill(null);
    p.idx.forEach((i, j) => (byIndex[i] = points[j]));
    drawPointMarkers({ b, plot }, s, byIndex);
  });
  // error bars in x or y
  styles.forEach((s, k) => {
    const entries = s.src.errorBars;
    if (!Array.isArray(entries)) return;
    const p = pts[k];
    const el = { type: 'errorBars' as const, series: s.index };
    entries.forEach((entry, e) => {
      if (!entry) return;
      const stroke = errorStroke(b, entry);
      if (!stroke) return;
      const alongX = entry.direction === 'x';
      const range = errorRange(s, entry, e, alongX ? p.xs : p.ys);
      const parts: string[] = [];
      p.xs.forEach((x, j) => {
        const y = p.ys[j];
        const r = range(p.idx[j], alongX ? x : y);
        if (!r) return;
        const a = alongX ? { x: px(r[0]), y: py(y) } : { x: px(x), y: py(r[0]) };
        const z = alongX ? { x: px(r[1]), y: py(y) } : { x: px(x), y: py(r[1]) };
        parts.push(errorBarD(a, z, entry.noEndCap !== true));
        b.hitLine([a, z], 6, el);
      });
      if (parts.length > 0) b.path(parts.join(''), undefined, stroke, el, { cap: 'butt', clip: { ...plot } });
    });
  });
  // the x axis at the y crossing value, its labels below the plot
  const xEl = { type: 'axis' as const, axis: 'cat' as const };
  if (!xAxis.delete) {
    const yCross = py(crossingValue(sc.y, xAxis.crosses));
    const stroke = axisStroke(b, xAxis);
    if (stroke) b.path(`M${round2(plot.x)} ${round2(yCross)}H${round2(plot.x + plot.w)}`, undefined, stroke, xEl, { cap: 'butt' });
    b.hitLine([{ x: plot.x, y: yCross }, { x: plot.x + plot.w, y: yCross }], 6, xEl);
    if (showsTickLabels(b, xAxis)) {
      const texts = tickTexts(b, sc.x, xFormat);
      sc.x.ticks.forEach((t, k) => b.text(px(t), plot.y + plot.h + 4, texts[k], xLook, 'center', 'top', xEl));
      const wide = widest(b, texts, xLook);
      b.hitRect(plot.x - wide / 2, plot.y + plot.h + 4, plot.w + wide, xLook.size * 1.2, xEl);
    }
  }
  const yEl = { type: 'axis' as const, axis: 'val' as const };
  if (!yAxis.delete) {
    const xCross = px(crossingValue(sc.x, yAxis.crosses));
    if (!yAxis.majorGridlines || yAxis.line) {
      const stroke = axisStroke(b, yAxis);
      if (stroke) b.path(`M${round2(xCross)} ${round2(plot.y)}V${round2(plot.y + plot.h)}`, undefined, stroke, yEl, { cap: 'butt' });
    }
    b.hitLine([{ x: xCross, y: plot.y }, { x: xCross, y: plot.y + plot.h }], 6, yEl);
    if (showsTickLabels(b, yAxis)) {
      const texts = tickTexts(b, sc.y, yFormat);
      sc.y.ticks.forEach((t, k) => b.text(plot.x - 6, py(t), texts[k], yLook, 'right', 'middle', yEl));
      const wide = widest(b, texts, yLook);
      const lh = yLook.size * 1.2;
      b.hitRect(plot.x - 6 - wide, plot.y - lh / 2, wide, plot.h + lh, yEl);
    }
  }
  drawAxisTitle(b, 'cat', xAxis, 'bottom', area, plot);
  drawAxisTitle(b, 'val', yAxis, 'left', area, plot);
  // labels, then trendlines over the points sorted by x
  styles.forEach((s, k) => {
    if (!hasLabels(s)) return;
    const p = pts[k];
    p.xs.forEach((x, j) => {
      const i = p.idx[j];
      const spec = labelSpec(b, s, i, p.ys[j], b.tools.format(x, xFormat), null);
      if (!spec) return;
      const c = pointLabelCentre(spec, spec.position ?? 'right', px(x), py(p.ys[j]));
      drawLabel(b, spec, c.x, c.y, s.index, i, { x: px(x), y: py(p.ys[j]) });
    });
  });
  styles.forEach((s, k) => {
    if (!s.src.trendline) return;
    const p = pts[k];
    const order = p.xs.map((_, j) => j).sort((a, c) => p.xs[a] - p.xs[c]);
    drawTrend(b, s, order.map((j) => p.xs[j]), order.map((j) => p.ys[j]), (x, y) => ({ x: px(x), y: py(y) }), plot);
  });
}
