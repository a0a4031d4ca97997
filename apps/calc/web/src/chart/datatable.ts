// The data table below a category plot: a header row of categories and a
// row of values per series, with its keys, lines and outline.
import type { Builder } from './builder';
import type { Rect } from './scene';
import { round2, type SeriesStyle } from './style';
import type { TextLook } from './text';

const TABLE_LINE = '#BFBFBF';

/** The left margin a data table needs for its series names and keys. */
export function dataTableLeft(b: Builder, styles: SeriesStyle[], look: TextLook): number {
  const keys = b.chart.dataTable?.keys === true;
  let w = 0;
  for (const s of styles) w = Math.max(w, b.measure(s.name, look));
  return w + (keys ? 7 + 6 : 0) + 10;
}

export function drawDataTable(b: Builder, styles: SeriesStyle[], labels: string[], plot: Rect, look: TextLook, slot: number): void {
  const t = b.chart.dataTable;
  if (!t) return;
  const el = { type: 'dataTable' as const };
  const rowH = look.size * 1.2 + 4;
  const rows = styles.length + 1;
  const left = Math.max(0, plot.x - dataTableLeft(b, styles, look));
  const top = plot.y + plot.h;
  const right = plot.x + plot.w;
  const bottom = top + rows * rowH;
  const count = labels.length;
  const parts: string[] = [];
  if (t.horizontal !== false) {
    for (let r = 1; r < rows; r += 1) parts.push(`M${round2(left)} ${round2(top + r * rowH)}H${round2(right)}`);
  }
  if (t.vertical !== false) {
    for (let i = 1; i < count && i <= 10_000; i += 1) parts.push(`M${round2(plot.x + i * slot)} ${round2(top)}V${round2(bottom)}`);
    parts.push(`M${round2(plot.x)} ${round2(top)}V${round2(bottom)}`);
  }
  if (t.outline !== false) {
    parts.push(`M${round2(plot.x)} ${round2(top)}H${round2(right)}V${round2(bottom)}H${round2(left)}V${round2(top + rowH)}H${round2(plot.x)}Z`);
  }
  if (parts.length > 0) b.path(parts.join(''), undefined, { color: TABLE_LINE, width: 1 }, el, { cap: 'butt' });
  b.hitRect(left, top, right - left, bottom - top, el);
  const cellLook = b.look(look.size, t.textFormat);
  for (let i = 0; i < count && i <= 10_000; i += 1) b.text(plot.x + (i + 0.5) * slot, top + rowH / 2, labels[i], cellLook, 'center', 'middle', el);
  styles.forEach((s, r) => {
    const cy = top + (r + 1.5) * rowH;
    let x = left + 4;
    if (t.keys) {
      if (s.family === 'line' || s.family === 'scatter') {
        if (s.stroke) b.path(`M${round2(x)} ${round2(cy)}H${round2(x + 7)}`, undefined, { color: s.stroke, width: Math.min(3, s.width) }, el);
      } else b.rect(x, cy - 3.5, 7, 7, s.fill ? { fill: s.fill } : null, null, el);
      x += 7 + 6;
    }
    b.text(x, cy, s.name, cellLook, 'left', 'middle', el);
    for (let i = 0; i < count && i <= 10_000; i += 1) {
      const v = s.values[i];
      if (v === null || v === undefined) continue;
      b.text(plot.x + (i + 0.5) * slot, cy, b.tools.format(v, s.formatCode ?? 'General'), cellLook, 'center', 'middle', el);
    }
  });
}
