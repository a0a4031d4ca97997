// The Sparkline tab's own controls: the gallery of the 36 built-in styles
// drawn on sample values, Sparkline Color with the line weights, and Marker
// Color for the six kinds of point. They register as ribbon controls.

import { CommandIcon } from '../views/ribbon/Icon';
import { useRef, useState } from 'preact/hooks';
import type { Color } from '../protocol/types';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { ColorPicker, FORMAT_CONTROLS } from '../views/ribbon/FormatControls';
import { PopupMenu, type MenuEntry } from '../views/Menu';
import { sparklines } from './controller';
import { renderSparkline, type SparkItem } from './render';
import { sparklineStyle, styleOf, DEFAULT_COLORS } from './styles';
import { withMember } from './logic';
import type { ColorKey, SparklineGroup } from './types';
import './sparkline.css';

export const WEIGHTS = [0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6];
const SAMPLE = [3, 5, 2, -1, 4, 6, 4];
const MARKER_KEYS: [ColorKey, string][] = [
  ['negative', 'calc.spark.color.negative'],
  ['markers', 'calc.spark.color.markers'],
  ['high', 'calc.spark.color.high'],
  ['low', 'calc.spark.color.low'],
  ['first', 'calc.spark.color.first'],
  ['last', 'calc.spark.color.last'],
];

/** The items as SVG elements of a w × h picture. */
export function SparkPicture({ items, w, h }: { items: SparkItem[]; w: number; h: number }) {
  return (
    <svg width={w} height={h} viewBox={`0 0 ${w} ${h}`} aria-hidden="true">
      {items.map((it, i) =>
        it.kind === 'rect' ? (
          <rect key={i} x={it.x} y={it.y} width={it.w} height={it.h} fill={it.color} />
        ) : it.kind === 'dot' ? (
          <circle key={i} cx={it.x} cy={it.y} r={it.r} fill={it.color} />
        ) : (
          <polyline key={i} points={it.points.map((p) => p.join(',')).join(' ')} fill="none" stroke={it.color} stroke-width={it.width} stroke-linejoin="round" stroke-linecap="round" />
        ),
      )}
    </svg>
  );
}

function useLead(): SparklineGroup | undefined {
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useStoreSlice((s) => s.selection);
  const ctl = sparklines(store);
  const at = ctl.active()?.group ?? ctl.touched()[0];
  return at === undefined ? undefined : ctl.groups()[at];
}

function usePopup() {
  const ref = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const toggle = () => {
    if (at) return setAt(null);
    const r = ref.current!.getBoundingClientRect();
    setAt({ x: r.left, y: r.bottom + 2 });
  };
  return { ref, at, toggle, close: () => setAt(null) };
}

/** Style: the 36 styles in six columns, the current one marked. */
function StyleGallery() {
  const t = useT();
  const store = useCalcStore();
  const lead = useLead();
  const p = usePopup();
  const current = lead ? styleOf(lead.colors) : 0;
  const sample = (n: number) =>
    renderSparkline({ kind: lead?.kind, sparklines: [], colors: sparklineStyle(n), high: true, low: true, first: true, last: true, markers: lead?.markers }, { values: SAMPLE }, { x: 0, y: 0, w: 48, h: 24 });
  return (
    <>
      <button ref={p.ref} type="button" class="mv-rb-btn mv-rb-menu" data-cmd="sparkStyles" aria-haspopup="dialog" disabled={!lead} onClick={p.toggle}>
        <CommandIcon id="sparkStyles" />
        {t('cmd.sparkStyles')} ▾
      </button>
      {p.at && lead && (
        <div
          class="mv-spark-gallery"
          role="dialog"
          aria-label={t('cmd.sparkStyles')}
          data-testid="sparkline-styles"
          style={{ left: `${p.at.x}px`, top: `${p.at.y}px` }}
          onKeyDown={(e) => e.key === 'Escape' && (e.stopPropagation(), p.close())}
        >
          {Array.from({ length: 36 }, (_, i) => i + 1).map((n) => (
            <button
              key={n}
              type="button"
              class="mv-spark-style"
              data-style={n}
              aria-pressed={n === current}
              title={t('calc.spark.styleN', { n })}
              onClick={() => {
                p.close();
                void sparklines(store).format({ colors: sparklineStyle(n) });
              }}
            >
              <SparkPicture items={sample(n)} w={48} h={24} />
            </button>
          ))}
        </div>
      )}
    </>
  );
}

/** Sparkline Color: the series colour and, for lines, the weight. */
function SeriesColor() {
  const t = useT();
  const store = useCalcStore();
  const lead = useLead();
  const p = usePopup();
  const [picker, setPicker] = useState<{ x: number; y: number } | null>(null);
  const setColor = (key: ColorKey, c: Color | null) => {
    if (!c) return;
    void sparklines(store).format((g) => ({ ...g, colors: { ...(g.colors ?? DEFAULT_COLORS), [key]: c } }));
  };
  const line = (lead?.kind ?? 'line') === 'line';
  const weight = lead?.lineWeight ?? 0.75;
  const items: MenuEntry[] = [
    { id: 'sparkColorPick', label: t('calc.spark.color.pick'), run: () => p.at && setPicker(p.at) },
    ...(line
      ? [
          { separator: true as const, label: t('calc.spark.weight') },
          ...WEIGHTS.map((w): MenuEntry => ({ id: `sparkWeight-${w}`, label: t('calc.spark.weightPt', { n: w }), checked: weight === w, run: () => void sparklines(store).format((g) => withMember(g, 'lineWeight', w)) })),
        ]
      : []),
  ];
  return (
    <>
      <button ref={p.ref} type="button" class="mv-rb-btn mv-rb-menu" data-cmd="sparkColor" aria-haspopup="menu" disabled={!lead} onClick={p.toggle}>
        <CommandIcon id="sparkColor" />
        {t('cmd.sparkColor')} ▾
      </button>
      {p.at && lead && <PopupMenu x={p.at.x} y={p.at.y} label={t('cmd.sparkColor')} items={items} testId="sparkline-color-menu" onClose={() => p.close()} />}
      {picker && <ColorPicker x={picker.x} y={picker.y} mode="text" onPick={(c) => setColor('series', c)} onClose={() => setPicker(null)} />}
    </>
  );
}

/** Marker Color: one entry per kind of point, each with the colour picker. */
function MarkerColor() {
  const t = useT();
  const store = useCalcStore();
  const lead = useLead();
  const p = usePopup();
  const [picker, setPicker] = useState<{ key: ColorKey; x: number; y: number } | null>(null);
  const line = (lead?.kind ?? 'line') === 'line';
  const items: MenuEntry[] = MARKER_KEYS.filter(([k]) => k !== 'markers' || line).map(([key, label]) => ({ id: `sparkMarker-${key}`, label: t(label), run: () => p.at && setPicker({ key, ...p.at }) }));
  return (
    <>
      <button ref={p.ref} type="button" class="mv-rb-btn mv-rb-menu" data-cmd="sparkMarkerColor" aria-haspopup="menu" disabled={!lead} onClick={p.toggle}>
        <CommandIcon id="sparkMarkerColor" />
        {t('cmd.sparkMarkerColor')} ▾
      </button>
      {p.at && lead && <PopupMenu x={p.at.x} y={p.at.y} label={t('cmd.sparkMarkerColor')} items={items} testId="sparkline-marker-menu" onClose={() => p.close()} />}
      {picker && (
        <ColorPicker
          x={picker.x}
          y={picker.y}
          mode="text"
          onPick={(c) => c && void sparklines(store).format((g) => ({ ...g, colors: { ...(g.colors ?? DEFAULT_COLORS), [picker.key]: c } }))}
          onClose={() => setPicker(null)}
        />
      )}
    </>
  );
}

Object.assign(FORMAT_CONTROLS, { sparkStyles: StyleGallery, sparkColor: SeriesColor, sparkMarkerColor: MarkerColor });

/** Whether the Sparkline tab shows: while the active cell holds a sparkline. */
export function useSparklineTabs(): boolean {
  const store = useCalcStore();
  return useStoreSlice(() => !!sparklines(store).active());
}
