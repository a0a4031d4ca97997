// The category plot (bars, lines, areas and combos): categories, value-axis
// scales, margins computed twice (so that label rotation and skipping see
// the real plot), the plot rectangle, then the drawing in the order the
// elements overlap.
import { manualLayout, type Builder } from './builder';
import {
  axisLook,
  axisStroke,
  drawAxisTitle,
  drawGridlines,
  showsTickLabels,
  tickTexts,
  TITLE_MARGIN,
  valueAxisFormat,
  widest,
  type Side,
} from './axisdraw';
import { categoryLevels, levelLayout, type CategoryGroup } from './catlevels';
import { drawAreas, drawBars, drawErrorBars, drawHighLow, drawLabels, drawLines, drawTrendlines, drawUpDown } from './catseries';
import { drawDataTable, dataTableLeft } from './datatable';
import type { AxisJson } from './model';
import { crossingValue, fraction, scaleAxis } from './scale';
import type { AxisScale, Point, Rect } from './scene';
import { stackSeries, type Segments } from './stack';
import { round2, type SeriesStyle } from './style';
import type { TextLook } from './text';

export interface CatCtx {
  b: Builder;
  styles: SeriesStyle[];
  segs: Segments[];
  count: number;
  horizontal: boolean;
  areaOnly: boolean;
  plot: Rect;
  area: Rect;
  catLen: number;
  slot: number;
  catReverse: boolean;
  scales: { val: AxisScale; secondVal?: AxisScale };
  labels: string[];
  /** Pixel along the category direction of a position in axis units from the low end. */
  catPx(u: number): number;
  /** Axis units of category i's point (its centre, or its boundary in an area-only plot). */
  catAt(i: number): number;
  valPx(axis: 'val' | 'secondVal', v: number): number;
  pt(cat: number, val: number): Point;
  axisOf(s: SeriesStyle): 'val' | 'secondVal';
}

interface Layout {
  plot: Rect;
  scales: { val: AxisScale; secondVal?: AxisScale };
  rotation: number;
  step: number;
  catSide: 'low' | 'high' | 'inside';
  valSide: { val: 'low' | 'high'; secondVal: 'low' | 'high' };
  catTitleSide: Side;
  valTitleSide: { val: Side; secondVal: Side };
  table: boolean;
  catLook: TextLook;
  widestCat: number;
  /** the groups of categories in levels around the labels, nearest first */
  levels: CategoryGroup[][];
  /** how far the axis's own labels reach from it, and each level's band beyond them */
  labelDepth: number;
  levelDepths: number[];
}

export function drawCategoryPlot(b: Builder, styles: SeriesStyle[], area: Rect): void {
  const chart = b.chart;
  const axes = chart.axes ?? {};
  const catAxis: AxisJson = axes.cat ?? {};
  const count = Math.min(1_000_000, styles.reduce((m, s) => Math.max(m, s.values.length), 0));
  const labels = new Array<string>(count);
  for (let i = 0; i < count; i += 1) {
    let label: string | undefined;
    for (const s of styles) {
      const c = s.categories[i];
      if (c !== undefined) {
        label = c;
        break;
      }
    }
    labels[i] = label ?? String(i + 1);
  }
  const firstBar = styles.find((s) => s.family === 'bar');
  const horizontal = firstBar?.horizontal === true;
  const areaOnly = styles.some((s) => s.family === 'area') && !styles.some((s) => s.family === 'bar');
  const blanksAsZero = chart.displayBlanksAs === 'zero';
  const catStyles = styles.filter((s) => s.family !== 'scatter');
  const { segments, range } = stackSeries(styles, count, blanksAsZero, (s, i) => s.values[i] ?? null);
  const anyPrimary = styles.some((s) => !s.secondary);
  const hasSecond = anyPrimary && styles.some((s) => s.secondary);
  const axisOf = (s: SeriesStyle): 'val' | 'secondVal' => (s.secondary && anyPrimary ? 'secondVal' : 'val');
  const valAxis: AxisJson = axes.val ?? {};
  const secondAxis: AxisJson = axes.secondVal ?? {};
  const catReverse = catAxis.reverse === true;
  const hasTable = !!chart.dataTable && !horizontal && !b.thumbnail;

  const scaleFor = (id: 'val' | 'secondVal', length: number): AxisScale => {
    const r = range[id];
    const ax = id === 'val' ? valAxis : secondAxis;
    const pctMin = r.anyNeg ? -1 : 0;
    const pctMax = r.anyPos || pctMin === 0 ? 1 : 0;
    return scaleAxis({
      dataMin: r.min,
      dataMax: r.max,
      length,
      vertical: !horizontal,
      axis: ax,
      excelScale: b.excelScale,
      categoryValueAxis: true,
      fixedMin: r.percent && ax.min === undefined && ax.max === undefined ? pctMin : undefined,
      fixedMax: r.percent && ax.min === undefined && ax.max === undefined ? pctMax : undefined,
    });
  };
  const valFormat = {
    val: valueAxisFormat(valAxis, range.val.percent, styles.filter((s) => axisOf(s) === 'val')),
    secondVal: valueAxisFormat(secondAxis, range.secondVal.percent, styles.filter((s) => axisOf(s) === 'secondVal')),
  };
  const catLook = axisLook(b, catAxis);
  const lineH = catLook.size * 1.2;
  const showCat = !b.thumbnail && !catAxis.delete && catAxis.tickLabels !== 'none' && count > 0;
  const widestCat = showCat && !hasTable ? widestLabel(b, labels, catLook) : 0;
  const levelSource = styles.find((s) => s.categoryLevels !== undefined);
  const levels = showCat && !hasTable ? categoryLevels(levelSource?.categoryLevels, count) : [];
  // a level's band: its labels 6 px past the band inside it
  const levelDepths = levels.map((groups) => 6 + (horizontal ? widest(b, groups.map((g) => g.label), catLook) : lineH));

  const layoutFor = (region: Rect, len: { cat: number; val: number }): Layout => {
    const scales: Layout['scales'] = { val: scaleFor('val', len.val) };
    if (hasSecond) scales.secondVal = scaleFor('secondVal', len.val);
    const m = { left: 0, right: 0, top: 0, bottom: 0 };
    const lowSide: Side = horizontal ? 'bottom' : 'left';
    const highSide: Side = horizontal ? 'top' : 'right';
    const valSide: Layout['valSide'] = { val: 'low', secondVal: 'high' };
    const valTitleSide: Layout['valTitleSide'] = { val: lowSide, secondVal: highSide };
    for (const id of ['val', 'secondVal'] as const) {
      const ax = id === 'val' ? valAxis : secondAxis;
      const sc = scales[id];
      if (!sc) continue;
      let side: 'low' | 'high';
      if (ax.tickLabels === 'low' || ax.tickLabels === 'high') side = ax.tickLabels;
      else if (id === 'secondVal') side = ax.crosses?.type === 'min' ? 'low' : 'high';
      else side = (ax.crosses?.type === 'max') !== catReverse ? 'high' : 'low';
      valSide[id] = side;
      const s = side === 'low' ? lowSide : highSide;
      valTitleSide[id] = s;
      if (showsTickLabels(b, ax)) {
        const look = axisLook(b, ax);
        m[s] += horizontal ? look.size * 1.2 + 4 : widest(b, tickTexts(b, sc, valFormat[id]), look) + 8;
      }
      if (ax.title && !ax.delete && !b.thumbnail) m[s] += TITLE_MARGIN;
    }
    // category labels
    const primary = scales.val;
    const cross = crossingValue(primary, catAxis.crosses);
    const f = fraction(primary, cross);
    let catSide: Layout['catSide'];
    if (catAxis.tickLabels === 'low' || (catAxis.tickLabels !== 'high' && f <= 1e-9)) catSide = 'low';
    else if (catAxis.tickLabels === 'high' || f >= 1 - 1e-9) catSide = 'high';
    else catSide = 'inside';
    if (valAxis.reverse && catSide !== 'inside') catSide = catSide === 'low' ? 'high' : 'low';
    const catLow: Side = horizontal ? 'left' : 'bottom';
    const catHigh: Side = horizontal ? 'right' : 'top';
    let rotation = 0;
    const slot = count > 0 ? len.cat / count : len.cat;
    if (typeof catAxis.textFormat?.rotation === 'number' && Number.isFinite(catAxis.textFormat.rotation)) {
      rotation = Math.max(-90, Math.min(90, catAxis.textFormat.rotation));
    } else if (b.autoRotate && !horizontal && count > 0 && showCat) {
      if (widestCat + 4 <= slot) rotation = 0;
      else if (lineH * Math.SQRT2 <= slot) rotation = -45;
      else rotation = -90;
    }
    const rotated = rotation !== 0;
    const size = horizontal || rotated ? lineH : widestCat;
    const pad = horizontal || rotated ? 0 : 4;
    const step = slot > 0 ? Math.max(1, Math.ceil((size + pad) / slot)) : 1;
    let catTitleSide: Side = catLow;
    const th = (rotation * Math.PI) / 180;
    const labelDepth = 6 + (horizontal ? widestCat : rotated ? widestCat * Math.abs(Math.sin(th)) + lineH * Math.abs(Math.cos(th)) : lineH);
    if (hasTable) {
      m.bottom += (catStyles.length + 1) * (lineH + 4);
      m.left = Math.max(m.left, dataTableLeft(b, catStyles, catLook));
    } else if (showCat && catSide !== 'inside') {
      const s = catSide === 'low' ? catLow : catHigh;
      catTitleSide = s;
      m[s] += labelDepth + (horizontal ? 4 : 0);
      for (const d of levelDepths) m[s] += d;
    }
    if (catAxis.title && !catAxis.delete && !b.thumbnail) m[catTitleSide] += TITLE_MARGIN;
    const K = b.thumbnail ? 2 : horizontal ? 4 : 6;
    let plot: Rect = {
      x: region.x + m.left + (b.thumbnail ? 1 : 2),
      y: region.y + m.top + K,
      w: Math.max(4, region.w - m.left - m.right - (b.thumbnail ? 2 : 10)),
      h: Math.max(4, region.h - m.top - m.bottom - K - (b.thumbnail ? 1 : 2)),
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
    return { plot, scales, rotation, step, catSide, valSide, catTitleSide, valTitleSide, table: hasTable, catLook, widestCat, levels, labelDepth, levelDepths };
  };
  const first = layoutFor(area, horizontal ? { cat: area.h, val: area.w } : { cat: area.w, val: area.h });
  const L = layoutFor(area, horizontal ? { cat: first.plot.h, val: first.plot.w } : { cat: first.plot.w, val: first.plot.h });
  const plot = L.plot;
  b.plot = { x: round2(plot.x), y: round2(plot.y), w: round2(plot.w), h: round2(plot.h) };
  b.axes.val = L.scales.val;
  if (L.scales.secondVal) b.axes.secondVal = L.scales.secondVal;
  const catLen = horizontal ? plot.h : plot.w;
  b.axes.cat = { min: 0, max: count, major: 1, minor: 1, ticks: Array.from({ length: Math.min(count, 1000) + 1 }, (_, i) => i) };
  const slot = count > 0 ? catLen / count : catLen;
  const ctx: CatCtx = {
    b,
    styles,
    segs: segments,
    count,
    horizontal,
    areaOnly,
    plot,
    area,
    catLen,
    slot,
    catReverse,
    scales: L.scales,
    labels,
    catPx: (u) => (horizontal ? (catReverse ? plot.y + u : plot.y + plot.h - u) : catReverse ? plot.x + plot.w - u : plot.x + u),
    catAt: (i) => (areaOnly ? (count > 1 ? (i * catLen) / (count - 1) : catLen / 2) : (i + 0.5) * slot),
    valPx: (axis, v) => {
      const sc = L.scales[axis] ?? L.scales.val;
      const ax = axis === 'val' ? valAxis : secondAxis;
      const f = fraction(sc, v, ax.reverse === true);
      return horizontal ? plot.x + plot.w * f : plot.y + plot.h * (1 - f);
    },
    pt: (cat, val) => (horizontal ? { x: val, y: cat } : { x: cat, y: val }),
    axisOf,
  };

  // 1. gridlines of the primary value axis, then the category gridlines
  drawGridlines(b, 'val', valAxis, L.scales.val, plot, !horizontal, (v) => ctx.valPx('val', v));
  if (catAxis.majorGridlines && count > 0) {
    const every = slot > 0 ? Math.max(1, Math.ceil(2 / slot)) : 1;
    const at: number[] = [];
    if (areaOnly) for (let i = 0; i < count; i += every) at.push(ctx.catAt(i));
    else for (let i = 0; i <= count; i += every) at.push(i * slot);
    const el = { type: 'gridlines' as const, axis: 'cat' as const };
    const parts = at.map((u) => {
      const p = round2(ctx.catPx(u));
      return horizontal ? `M${round2(plot.x)} ${p}H${round2(plot.x + plot.w)}` : `M${p} ${round2(plot.y)}V${round2(plot.y + plot.h)}`;
    });
    b.path(parts.join(''), undefined, { color: '#D9D9D9', width: 1 }, el, { cap: 'butt' });
    for (const u of at) {
      const p = ctx.catPx(u);
      b.hitLine(horizontal ? [{ x: plot.x, y: p }, { x: plot.x + plot.w, y: p }] : [{ x: p, y: plot.y }, { x: p, y: plot.y + plot.h }], 5, el);
    }
  }
  // 2. the series
  drawAreas(ctx);
  drawBars(ctx);
  drawHighLow(ctx);
  drawUpDown(ctx);
  drawLines(ctx);
  drawErrorBars(ctx);
  // 3. the category axis, its labels (or the data table) and title
  drawCategoryAxis(ctx, L, catAxis, valAxis);
  if (L.table) drawDataTable(b, catStyles, labels, plot, L.catLook, slot);
  drawAxisTitle(b, 'cat', catAxis, L.catTitleSide, area, plot);
  // 4. the value axes
  for (const id of ['val', 'secondVal'] as const) {
    const sc = L.scales[id];
    if (!sc) continue;
    drawValueAxis(ctx, id, id === 'val' ? valAxis : secondAxis, sc, valFormat[id], L.valSide[id]);
    drawAxisTitle(b, id, id === 'val' ? valAxis : secondAxis, L.valTitleSide[id], area, plot);
  }
  // 5. data labels and trendlines on top
  drawLabels(ctx);
  drawTrendlines(ctx);
}

/**
 * The widest category label. Beyond 1,000 categories only the labels with
 * the most characters are measured (those within two of the longest, at
 * most 1,000 of them): a proportional font cannot make a much shorter label
 * wider, and measuring 100,000 labels would cost more than the drawing.
 */
function widestLabel(b: Builder, labels: string[], look: TextLook): number {
  if (labels.length <= 1000) return widest(b, labels, look);
  let longest = 0;
  for (const l of labels) if (l.length > longest) longest = l.length;
  const pick: string[] = [];
  for (const l of labels) {
    if (l.length >= longest - 2) pick.push(l);
    if (pick.length >= 1000) break;
  }
  return widest(b, pick, look);
}

function drawCategoryAxis(ctx: CatCtx, L: Layout, catAxis: AxisJson, valAxis: AxisJson): void {
  const { b, plot, horizontal, count } = ctx;
  if (catAxis.delete) return;
  const primary = L.scales.val;
  const cross = crossingValue(primary, catAxis.crosses);
  const line = ctx.valPx('val', cross);
  const el = { type: 'axis' as const, axis: 'cat' as const };
  const stroke = axisStroke(b, catAxis);
  const atMax = Math.abs(cross - primary.max) < 1e-12 * Math.max(1, Math.abs(primary.max));
  let dir = atMax && catAxis.tickLabels !== 'low' ? -1 : 1; // +1: down (left for horizontal bars)
  if (valAxis.reverse) dir = -dir;
  if (stroke) {
    const parts: string[] = [];
    const a0 = horizontal ? plot.y : plot.x;
    const a1 = horizontal ? plot.y + plot.h : plot.x + plot.w;
    parts.push(horizontal ? `M${round2(line)} ${round2(a0)}V${round2(a1)}` : `M${round2(a0)} ${round2(line)}H${round2(a1)}`);
    // tick marks at least 2 px apart: closer ones would only paint a solid bar
    const every = ctx.slot > 0 ? Math.max(1, Math.ceil(2 / ctx.slot)) : 1;
    const ticks: number[] = [];
    if (ctx.areaOnly) for (let i = 0; i < count; i += every) ticks.push(ctx.catAt(i));
    else for (let i = 0; i <= count; i += every) ticks.push(i * ctx.slot);
    for (const u of ticks) {
      const p = round2(ctx.catPx(u));
      parts.push(horizontal ? `M${round2(line)} ${p}H${round2(line - 4 * dir)}` : `M${p} ${round2(line)}V${round2(line + 4 * dir)}`);
    }
    b.path(parts.join(''), undefined, stroke, el, { cap: 'butt' });
  }
  b.hitLine(horizontal ? [{ x: line, y: plot.y }, { x: line, y: plot.y + plot.h }] : [{ x: plot.x, y: line }, { x: plot.x + plot.w, y: line }], 6, el);
  if (L.table || b.thumbnail || catAxis.tickLabels === 'none' || count === 0) return;
  // labels: 6 px from the axis line, or from the plot's low or high edge when forced there
  let base = line;
  let below = dir > 0;
  if (L.catSide === 'low' || L.catSide === 'high') {
    const low = L.catSide === 'low';
    if (catAxis.tickLabels === 'low' || catAxis.tickLabels === 'high') base = horizontal ? (low ? plot.x : plot.x + plot.w) : low ? plot.y + plot.h : plot.y;
    below = low;
  }
  const look = L.catLook;
  const step = L.step;
  const lineH = look.size * 1.2;
  let band: Rect | null = null;
  const cover = (x: number, y: number, w: number, h: number): void => {
    band = band ? unionRect(band, { x, y, w, h }) : { x, y, w, h };
  };
  for (let i = 0; i < count; i += step) {
    const p = ctx.catPx(ctx.catAt(i));
    const text = ctx.labels[i];
    const w = b.measure(text, look);
    if (horizontal) {
      const x = below ? base - 6 : base + 6;
      b.text(x, p, text, look, below ? 'right' : 'left', 'middle', el);
      cover(below ? x - w : x, p - lineH / 2, w, lineH);
    } else if (L.rotation !== 0) {
      const y = below ? base + 6 : base - 6;
      const right = L.rotation < 0 && below;
      b.text(p, y, text, look, right ? 'right' : 'left', 'middle', el, L.rotation);
      const th = (L.rotation * Math.PI) / 180;
      const ex = w * Math.abs(Math.cos(th));
      const ey = w * Math.abs(Math.sin(th));
      cover(right ? p - ex : p, below ? y : y - ey, Math.max(ex, lineH / 2), Math.max(ey, lineH / 2));
    } else {
      const y = below ? base + 6 : base - 6;
      b.text(p, y, text, look, 'center', below ? 'top' : 'bottom', el);
      cover(p - w / 2, below ? y : y - lineH, w, lineH);
    }
  }
  if (L.levels.length > 0) drawLevels(ctx, L, base, below, stroke, cover);
  if (band) {
    const r = band as Rect;
    b.hitRect(r.x, r.y, r.w, r.h, el);
  }
}

/**
 * The levels around the axis's labels, each in its band beyond them (on the
 * labels' side: `below` is under a horizontal axis, left of a vertical one):
 * a label centred on the span of its group, a separator at each edge of a
 * group from the axis out through its level's band.
 */
function drawLevels(ctx: CatCtx, L: Layout, base: number, below: boolean, stroke: ReturnType<typeof axisStroke>, cover: (x: number, y: number, w: number, h: number) => void): void {
  const { b, horizontal, count, catLen } = ctx;
  // pixels grow away from the axis with +1
  const dir = horizontal === below ? -1 : 1;
  const el = { type: 'axis' as const, axis: 'cat' as const };
  const look = L.catLook;
  const lineH = look.size * 1.2;
  const { labels, separators } = levelLayout(L.levels);
  // slots to axis units: an area-only plot has its categories on the slot edges
  const units = (at: number): number => {
    if (!ctx.areaOnly) return at * ctx.slot;
    if (count <= 1) return catLen / 2;
    return (Math.max(0, Math.min(count - 1, at - 0.5)) * catLen) / (count - 1);
  };
  const starts: number[] = [];
  let off = L.labelDepth;
  for (const d of L.levelDepths) {
    starts.push(off);
    off += d;
  }
  const out = (level: number): number => starts[level] + L.levelDepths[level];
  if (stroke) {
    const parts = separators.map(({ at, level }) => {
      const p = round2(ctx.catPx(units(at)));
      const end = round2(base + dir * out(level));
      return horizontal ? `M${round2(base)} ${p}H${end}` : `M${p} ${round2(base)}V${end}`;
    });
    b.path(parts.join(''), undefined, stroke, el, { cap: 'butt' });
  }
  for (const { level, text, from, to } of labels) {
    // centred between its first and last category's points
    const p = ctx.catPx((units(from + 0.5) + units(to - 0.5)) / 2);
    const at = base + dir * (starts[level] + 6);
    const w = b.measure(text, look);
    if (horizontal) {
      b.text(at, p, text, look, below ? 'right' : 'left', 'middle', el);
      cover(below ? at - w : at, p - lineH / 2, w, lineH);
    } else {
      b.text(p, at, text, look, 'center', dir > 0 ? 'top' : 'bottom', el);
      cover(p - w / 2, dir > 0 ? at : at - lineH, w, lineH);
    }
  }
}

function unionRect(a: Rect, c: Rect): Rect {
  const x = Math.min(a.x, c.x);
  const y = Math.min(a.y, c.y);
  return { x, y, w: Math.max(a.x + a.w, c.x + c.w) - x, h: Math.max(a.y + a.h, c.y + c.h) - y };
}

function drawValueAxis(ctx: CatCtx, id: 'val' | 'secondVal', axis: AxisJson, scale: AxisScale, code: string, side: 'low' | 'high'): void {
  const { b, plot, horizontal } = ctx;
  if (axis.delete) return;
  const el = { type: 'axis' as const, axis: id };
  const pos = horizontal ? (side === 'low' ? plot.y + plot.h : plot.y) : side === 'low' ? plot.x : plot.x + plot.w;
  if (axis.line || !axis.majorGridlines) {
    const stroke = axisStroke(b, axis);
    if (stroke) {
      b.path(horizontal ? `M${round2(plot.x)} ${round2(pos)}H${round2(plot.x + plot.w)}` : `M${round2(pos)} ${round2(plot.y)}V${round2(plot.y + plot.h)}`, undefined, stroke, el, { cap: 'butt' });
    }
  }
  b.hitLine(horizontal ? [{ x: plot.x, y: pos }, { x: plot.x + plot.w, y: pos }] : [{ x: pos, y: plot.y }, { x: pos, y: plot.y + plot.h }], 6, el);
  if (!showsTickLabels(b, axis)) return;
  const look = axisLook(b, axis);
  const texts = tickTexts(b, scale, code);
  const lineH = look.size * 1.2;
  let band: Rect | null = null;
  scale.ticks.forEach((t, k) => {
    const p = ctx.valPx(id, t);
    const w = b.measure(texts[k], look);
    let r: Rect;
    if (horizontal) {
      const y = side === 'low' ? pos + 4 : pos - 4;
      b.text(p, y, texts[k], look, 'center', side === 'low' ? 'top' : 'bottom', el);
      r = { x: p - w / 2, y: side === 'low' ? y : y - lineH, w, h: lineH };
    } else {
      const x = side === 'low' ? pos - 6 : pos + 6;
      b.text(x, p, texts[k], look, side === 'low' ? 'right' : 'left', 'middle', el);
      r = { x: side === 'low' ? x - w : x, y: p - lineH / 2, w, h: lineH };
    }
    band = band ? unionRect(band, r) : r;
  });
  if (band) {
    const r = band as Rect;
    b.hitRect(r.x, r.y, r.w, r.h, el);
  }
}
