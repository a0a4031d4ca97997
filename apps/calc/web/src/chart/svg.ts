// A scene as an SVG document, for print pages and the assistant's chart
// pictures. Every id starts with a prefix unique per document so that
// several charts can share one page; every text and attribute value is
// escaped, colours are checked to be six hex digits, path data may hold
// path commands and numbers only, and pictures are <image> elements of
// data URLs (never inline markup).
import { FONT_FALLBACK } from './paint';
import type { ChartScene, Gradient, PathItem, Rect, RectItem, TextItem } from './scene';
import { isPictureUrl } from './picture';
import { safeFontName } from './text';

let documents = 0;

export function escapeXml(text: string): string {
  return String(text).replace(/[&<>"']/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : c === '"' ? '&quot;' : '&#39;'));
}

const COLOR = /^#[0-9A-Fa-f]{6}$/;
const PATH_DATA = /^[MLHVCSQTAZmlhvcsqtaz0-9eE.,+\- ]*$/;

function color(c: string | undefined): string | null {
  return c && COLOR.test(c) ? c.toUpperCase() : null;
}

function num(v: unknown): string {
  return typeof v === 'number' && Number.isFinite(v) ? String(Math.round(v * 100) / 100) : '0';
}

function attrs(list: [string, string | null | undefined][]): string {
  let out = '';
  for (const [k, v] of list) if (v !== null && v !== undefined) out += ` ${k}="${escapeXml(v)}"`;
  return out;
}

function dash(d: number[] | undefined): string | null {
  if (!Array.isArray(d) || d.length === 0) return null;
  return d.map(num).join(' ');
}

/** The scene as an SVG document; every id begins with `idPrefix`, unique per document when omitted. */
export function toSvg(scene: ChartScene, idPrefix?: string): string {
  documents += 1;
  const prefix = (typeof idPrefix === 'string' && idPrefix !== '' ? idPrefix.replace(/[^A-Za-z0-9_-]/g, '_') : `mvchart${documents}`) + '-';
  const defs: string[] = [];
  const clips = new Map<string, string>();
  let gradients = 0;
  let shadow: string | null = null;
  const clipId = (r: Rect): string => {
    const key = `${num(r.x)},${num(r.y)},${num(r.w)},${num(r.h)}`;
    let id = clips.get(key);
    if (!id) {
      id = `${prefix}clip${clips.size + 1}`;
      clips.set(key, id);
      defs.push(`<clipPath${attrs([['id', id]])}><rect${attrs([['x', num(r.x)], ['y', num(r.y)], ['width', num(r.w)], ['height', num(r.h)]])}/></clipPath>`);
    }
    return id;
  };
  const gradientId = (g: Gradient): string => {
    gradients += 1;
    const id = `${prefix}grad${gradients}`;
    const stops = (Array.isArray(g.stops) ? g.stops : [])
      .map((s) => `<stop${attrs([['offset', num(Math.max(0, Math.min(1, s.pos)))], ['stop-color', color(s.color) ?? '#000000']])}/>`)
      .join('');
    if (g.radial) defs.push(`<radialGradient${attrs([['id', id], ['gradientUnits', 'userSpaceOnUse'], ['cx', num(g.x0)], ['cy', num(g.y0)], ['r', num(g.r)]])}>${stops}</radialGradient>`);
    else defs.push(`<linearGradient${attrs([['id', id], ['gradientUnits', 'userSpaceOnUse'], ['x1', num(g.x0)], ['y1', num(g.y0)], ['x2', num(g.x1)], ['y2', num(g.y1)]])}>${stops}</linearGradient>`);
    return id;
  };
  const shadowId = (): string => {
    if (!shadow) {
      shadow = `${prefix}shadow`;
      defs.push(`<filter${attrs([['id', shadow], ['x', '-5%'], ['y', '-5%'], ['width', '115%'], ['height', '115%']])}><feDropShadow dx="2" dy="2" stdDeviation="2" flood-opacity="0.4"/></filter>`);
    }
    return shadow;
  };
  const body: string[] = [];
  for (const item of Array.isArray(scene.items) ? scene.items : []) {
    if (item.kind === 'rect') body.push(rectSvg(item, gradientId, shadowId));
    else if (item.kind === 'path') body.push(pathSvg(item, gradientId, clipId));
    else if (item.kind === 'text') body.push(textSvg(item));
  }
  const w = num(scene.width);
  const h = num(scene.height);
  return (
    `<svg xmlns="http://www.w3.org/2000/svg"${attrs([['width', w], ['height', h], ['viewBox', `0 0 ${w} ${h}`], ['font-family', FONT_FALLBACK]])}>` +
    (defs.length > 0 ? `<defs>${defs.join('')}</defs>` : '') +
    body.join('') +
    '</svg>'
  );
}

function rectSvg(r: RectItem, gradientId: (g: Gradient) => string, shadowId: () => string): string {
  const box: [string, string][] = [['x', num(r.x)], ['y', num(r.y)], ['width', num(Math.max(0, r.w))], ['height', num(Math.max(0, r.h))]];
  if (r.radius) box.push(['rx', num(r.radius)]);
  const fill = r.gradient ? `url(#${gradientId(r.gradient)})` : (color(r.fill) ?? (r.shadow ? '#FFFFFF' : 'none'));
  const stroke = color(r.stroke);
  const strokeAttrs: [string, string | null][] = stroke ? [['stroke', stroke], ['stroke-width', num(r.lineWidth)], ['stroke-dasharray', dash(r.dash)]] : [];
  const filter: [string, string | null][] = r.shadow ? [['filter', `url(#${shadowId()})`]] : [];
  const image = isPictureUrl(r.image) ? r.image : null;
  if (!image) return `<rect${attrs([...box, ['fill', fill], ...strokeAttrs, ...filter])}/>`;
  return (
    `<rect${attrs([...box, ['fill', fill], ...filter])}/>` +
    `<image${attrs([['x', num(r.x)], ['y', num(r.y)], ['width', num(Math.max(0, r.w))], ['height', num(Math.max(0, r.h))], ['preserveAspectRatio', 'none'], ['href', image]])}/>` +
    (stroke ? `<rect${attrs([...box, ['fill', 'none'], ...strokeAttrs])}/>` : '')
  );
}

function pathSvg(p: PathItem, gradientId: (g: Gradient) => string, clipId: (r: Rect) => string): string {
  if (typeof p.d !== 'string' || !PATH_DATA.test(p.d)) return '';
  const fill = p.gradient ? `url(#${gradientId(p.gradient)})` : (color(p.fill) ?? 'none');
  const stroke = color(p.stroke);
  const list: [string, string | null | undefined][] = [['d', p.d], ['fill', fill]];
  if (fill !== 'none') list.push(['fill-rule', 'evenodd']);
  if (stroke) {
    list.push(['stroke', stroke], ['stroke-width', num(p.lineWidth)], ['stroke-dasharray', dash(p.dash)]);
    if (p.join === 'round' || p.join === 'bevel' || p.join === 'miter') list.push(['stroke-linejoin', p.join]);
    if (p.cap === 'round' || p.cap === 'square' || p.cap === 'butt') list.push(['stroke-linecap', p.cap]);
  }
  if (p.clip) list.push(['clip-path', `url(#${clipId(p.clip)})`]);
  return `<path${attrs(list)}/>`;
}

const ANCHOR = { left: 'start', center: 'middle', right: 'end' } as const;
const BASELINE = { top: 'hanging', middle: 'central', bottom: 'text-after-edge' } as const;

function textSvg(t: TextItem): string {
  const font = safeFontName(t.font);
  const list: [string, string | null | undefined][] = [
    ['x', num(t.x)],
    ['y', num(t.y)],
    ['font-size', num(t.size)],
    ['fill', color(t.color) ?? '#595959'],
    ['text-anchor', ANCHOR[t.align] ?? 'start'],
    ['dominant-baseline', BASELINE[t.baseline] ?? 'central'],
  ];
  if (t.bold) list.push(['font-weight', 'bold']);
  if (t.italic) list.push(['font-style', 'italic']);
  if (font) list.push(['font-family', `'${font}', ${FONT_FALLBACK}`]);
  if (t.rotate && Number.isFinite(t.rotate)) list.push(['transform', `rotate(${num(t.rotate)} ${num(t.x)} ${num(t.y)})`]);
  return `<text${attrs(list)}>${escapeXml(t.text)}</text>`;
}
