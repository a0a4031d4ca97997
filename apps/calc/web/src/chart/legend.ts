// The legend: its entries (series, the categories of a varied pie, the
// trendlines), their layout in a column or in wrapped rows, its placement
// and what it takes from the working area.
import { paletteColor } from './color';
import { manualLayout, type Builder } from './builder';
import { drawMarker } from './markers';
import type { ChartElement, Rect } from './scene';
import { dataPoint, fillColor, type SeriesStyle } from './style';
import { DEFAULT_TEXT_PX } from './text';

interface Entry {
  text: string;
  sample: 'box' | 'line' | 'trend';
  fill?: string | null;
  stroke?: string | null;
  width?: number;
  dash?: number[];
  style?: SeriesStyle;
  el: ChartElement;
}

const LEGEND: ChartElement = { type: 'legend' };

function trendName(b: Builder, s: SeriesStyle): string | null {
  const t = s.src.trendline;
  if (!t || typeof t !== 'object' || !t.kind) return null;
  if (typeof t.name === 'string' && t.name !== '') return t.name;
  const L = b.labels;
  const pattern: Record<string, string> = {
    linear: L.linear,
    exponential: L.exponential,
    logarithmic: L.logarithmic,
    power: L.power,
    polynomial: L.polynomial,
    movingAverage: L.movingAverage,
  };
  const p = pattern[t.kind.type];
  if (!p) return null;
  const period = t.kind.type === 'movingAverage' ? String(Math.floor(Number(t.kind.period))) : '';
  return p.replace('{period}', period).replace('{name}', s.name);
}

function entries(b: Builder, styles: SeriesStyle[]): Entry[] {
  const chart = b.chart;
  const kindType = chart.kind?.type;
  const pieLike = kindType === 'pie' || kindType === 'doughnut';
  const out: Entry[] = [];
  if (pieLike && chart.varyColors && styles.length > 0) {
    const s = styles[0];
    const count = Math.min(Math.max(s.categories.length, s.values.length), 1000);
    for (let i = 0; i < count; i += 1) {
      out.push({ text: s.categories[i] ?? String(i + 1), sample: 'box', fill: pointColor(b, s, i, count), el: LEGEND });
    }
    return out;
  }
  const list = pieLike ? styles.slice(0, 1) : styles;
  for (const s of list) {
    if (s.family === 'line' || s.family === 'scatter') {
      out.push({ text: s.name, sample: 'line', stroke: s.stroke, width: Math.min(3, s.width), dash: s.dash, style: s, el: LEGEND });
    } else {
      out.push({ text: s.name, sample: 'box', fill: s.fill, stroke: pieLike ? null : s.stroke, width: 1, el: LEGEND });
    }
  }
  const horizontalBars = styles.length > 0 && styles[0].horizontal;
  const position = chart.legend?.position ?? 'right';
  if (horizontalBars && position === 'right') out.reverse();
  if (!pieLike) {
    for (const s of styles) {
      const name = trendName(b, s);
      if (name !== null) out.push({ text: name, sample: 'trend', stroke: s.color, width: 2, dash: [2, 2], el: LEGEND });
    }
  }
  return out;
}

/** The colour of point i of a varied pie or doughnut series. */
export function pointColor(b: Builder, s: SeriesStyle, i: number, count: number): string | null {
  const p = dataPoint(s, i);
  const own = fillColor(p?.fill, b.theme);
  if (own !== undefined) return own;
  if (b.chart.varyColors) return paletteColor(typeof b.chart.style === 'number' ? b.chart.style : 2, i, count, b.theme);
  return s.fill;
}

/** Lays out and draws the legend; returns the working area left for the plot. */
export function drawLegend(b: Builder, styles: SeriesStyle[], area: Rect): Rect {
  const chart = b.chart;
  if (!chart.legend || b.thumbnail) return area;
  const list = entries(b, styles);
  if (list.length === 0) return area;
  const look = b.look(DEFAULT_TEXT_PX, chart.legendTextFormat);
  const rowH = look.size * 1.2;
  const widths = list.map((e) => (e.sample === 'box' ? 7 : 18) + 4 + b.measure(e.text, look));
  const position = chart.legend.position ?? 'right';
  const vertical = position !== 'top' && position !== 'bottom';
  let w: number;
  let h: number;
  let rows: number[][] = [];
  if (vertical) {
    w = Math.min(Math.max(...widths) + 8, 0.45 * area.w);
    h = Math.min(list.length * rowH + 4, area.h);
  } else {
    let row: number[] = [];
    let rowW = 0;
    for (let i = 0; i < list.length; i += 1) {
      const add = (row.length > 0 ? 12 : 0) + widths[i];
      if (row.length > 0 && rowW + add > area.w - 8) {
        rows.push(row);
        row = [];
        rowW = 0;
      }
      rowW += (row.length > 0 ? 12 : 0) + widths[i];
      row.push(i);
    }
    if (row.length > 0) rows.push(row);
    const rowWidth = (r: number[]): number => r.reduce((sum, i, k) => sum + widths[i] + (k > 0 ? 12 : 0), 0);
    w = Math.min(area.w, Math.max(...rows.map(rowWidth)) + 8);
    h = Math.min(rows.length * rowH + 4, area.h);
    rows = rows.slice(0, Math.max(1, Math.floor((h - 4) / rowH)));
  }
  let x: number;
  let y: number;
  let rest = { ...area };
  const layout = manualLayout(chart.legendLayout);
  const overlay = chart.legend.overlay === true;
  if (layout) {
    x = layout.x * b.width;
    y = layout.y * b.height;
    if (layout.w !== undefined) w = Math.max(w, layout.w * b.width);
    if (layout.h !== undefined) h = Math.max(h, layout.h * b.height);
  } else {
    switch (position) {
      case 'top':
        x = area.x + (area.w - w) / 2;
        y = area.y;
        if (!overlay) rest = { x: area.x, y: area.y + h + 4, w: area.w, h: area.h - h - 4 };
        break;
      case 'bottom':
        x = area.x + (area.w - w) / 2;
        y = area.y + area.h - h;
        if (!overlay) rest = { x: area.x, y: area.y, w: area.w, h: area.h - h - 4 };
        break;
      case 'left':
        x = area.x;
        y = area.y + (area.h - h) / 2;
        if (!overlay) rest = { x: area.x + w + 4, y: area.y, w: area.w - w - 4, h: area.h };
        break;
      case 'topRight':
        x = area.x + area.w - w;
        y = area.y;
        if (!overlay) rest = { x: area.x, y: area.y, w: area.w - w - 4, h: area.h };
        break;
      default:
        x = area.x + area.w - w;
        y = area.y + (area.h - h) / 2;
        if (!overlay) rest = { x: area.x, y: area.y, w: area.w - w - 4, h: area.h };
    }
  }
  b.hitRect(x, y, w, h, LEGEND);
  const drawEntry = (e: Entry, ex: number, cy: number): void => {
    if (e.sample === 'box') {
      b.rect(ex, cy - 3.5, 7, 7, e.fill ? { fill: e.fill } : null, e.stroke ? { color: e.stroke, width: 1 } : null, e.el);
    } else if (e.stroke) {
      b.path(`M${ex} ${cy}H${ex + 18}`, undefined, { color: e.stroke, width: e.width ?? 1, dash: e.dash }, e.el, { cap: 'butt' });
    }
    if (e.sample === 'line' && e.style?.marker) drawMarker(b, { ...e.style.marker, size: Math.min(7, e.style.marker.size) }, ex + 9, cy, e.el, false);
    b.text(ex + (e.sample === 'box' ? 7 : 18) + 4, cy, e.text, look, 'left', 'middle', e.el);
  };
  if (vertical) {
    const fit = Math.max(1, Math.floor((h - 4) / rowH));
    for (let i = 0; i < list.length && i < fit; i += 1) drawEntry(list[i], x + 4, y + 2 + i * rowH + rowH / 2);
  } else {
    rows.forEach((row, r) => {
      const rw = row.reduce((sum, i, k) => sum + widths[i] + (k > 0 ? 12 : 0), 0);
      let ex = x + (w - rw) / 2;
      for (const i of row) {
        drawEntry(list[i], ex, y + 2 + r * rowH + rowH / 2);
        ex += widths[i] + 12;
      }
    });
  }
  return { x: rest.x, y: rest.y, w: Math.max(1, rest.w), h: Math.max(1, rest.h) };
}

