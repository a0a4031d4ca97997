// The chart format pane at the right of the window: the sections of the
// selected element (chart area, plot area, series, axes, gridlines, legend,
// titles, data labels, trendline). Every change is one "updateChart".

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useT } from '../views/useStore';
import { ColorPicker } from '../views/ribbon/FormatControls';
import type { Color } from '../protocol/types';
import { useCharts } from './ChartLayer';
import { editable, isPieKind, seriesKind, type Axis, type Chart, type LineFormat, type Series } from './model';
import { elementName } from './elements';
import { allowedLabelPositions } from './presets';
import type { ChartElement } from './draw';
import { parseField } from './fields';
import { customRangeText, ERROR_KINDS, errorBarOf, putErrorBar, withCustomRange, withErrorKind, type ErrorAxis, type ErrorBar, type ErrorKind } from './errorBars';

function NumberField(props: { label: string; value: number | undefined; min: number; max: number; round?: boolean; placeholder?: string; testId?: string; onChange: (v: number | null) => void }) {
  const [text, setText] = useState<string | null>(null);
  const commit = () => {
    if (text === null) return;
    const v = parseField(text, props.min, props.max, props.round);
    setText(null);
    if (v !== undefined) props.onChange(v);
  };
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <input
        data-testid={props.testId}
        placeholder={props.placeholder}
        value={text ?? (props.value === undefined ? '' : String(props.value))}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => e.key === 'Enter' && commit()}
        onBlur={commit}
      />
    </label>
  );
}

function TextField(props: { label: string; value: string; placeholder?: string; testId?: string; onChange: (v: string) => void }) {
  const [text, setText] = useState<string | null>(null);
  const commit = () => {
    if (text === null) return;
    setText(null);
    props.onChange(text);
  };
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <input data-testid={props.testId} placeholder={props.placeholder} value={text ?? props.value} onInput={(e) => setText((e.target as HTMLInputElement).value)} onKeyDown={(e) => e.key === 'Enter' && commit()} onBlur={commit} />
    </label>
  );
}

function Check(props: { label: string; checked: boolean; onChange: (v: boolean) => void; testId?: string }) {
  return (
    <label class="mv-check">
      <input type="checkbox" data-testid={props.testId} checked={props.checked} onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)} />
      {props.label}
    </label>
  );
}

function Choice<T extends string>(props: { label: string; value: T; options: { value: T; label: string }[]; onChange: (v: T) => void; testId?: string }) {
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <select data-testid={props.testId} value={props.value} onChange={(e) => props.onChange((e.target as HTMLSelectElement).value as T)}>
        {props.options.map((o) => (
          <option key={o.value} value={o.value}>
            {o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A colour chosen with the format toolbar's picker; null is no colour. */
function ColorField(props: { label: string; onPick: (c: Color | null) => void }) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <div class="mv-row">
      <button
        type="button"
        onClick={(e) => {
          const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
          setAt({ x: r.left, y: r.bottom + 2 });
        }}
      >
        {props.label} ▾
      </button>
      {at && <ColorPicker x={at.x} y={at.y} mode="fill" onPick={(c) => (setAt(null), props.onPick(c))} onClose={() => setAt(null)} />}
    </div>
  );
}

const DASHES = ['solid', 'sysDot', 'sysDash', 'dash', 'dashDot', 'lgDash', 'lgDashDot', 'lgDashDotDot'];
const MARKERS = ['auto', 'none', 'circle', 'square', 'diamond', 'triangle', 'x', 'star', 'plus', 'dash', 'dot'];
const EMU_PER_PT = 12700;

type Shape = { fill?: unknown; line?: LineFormat; shadow?: boolean };

const ACCENT1 = { kind: 'theme', value: { slot: 'accent1', tint: 0 } };
const WHITE_COLOR = { kind: 'rgb', value: 'FFFFFF' };

/** A two-stop gradient; the angle rounded and taken modulo 360. */
function gradientOf(from: unknown, to: unknown, angle: number): unknown {
  return { type: 'gradient', stops: [{ pos: 0, color: from }, { pos: 1, color: to }], angle: ((Math.round(angle) % 360) + 360) % 360 };
}

/** The picture types a picture fill takes from a file. */
export const PICTURE_TYPES = ['image/png', 'image/jpeg', 'image/gif'];

/** Asks for a PNG, JPEG or GIF file and hands over its bytes as base64; other files are ignored. */
function pickPicture(done: (media: { contentType: string; data: string }) => void): void {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = PICTURE_TYPES.join(',');
  input.onchange = () => {
    const f = input.files?.[0];
    if (!f || !PICTURE_TYPES.includes(f.type)) return;
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result ?? '');
      const comma = url.indexOf(',');
      if (comma > 0) done({ contentType: f.type, data: url.slice(comma + 1) });
    };
    reader.readAsDataURL(f);
  };
  input.click();
}

/** Fill and border of an area (chart area, plot area) or a series; empty formats are removed. */
function FillBorder(props: { shape: Shape; onChange: (s: Shape) => void; t: (k: string) => string; lineOnly?: boolean; area?: boolean; noColor?: boolean }) {
  const { shape, t } = props;
  const set = (patch: Partial<Shape>) => {
    const next: Shape = { ...shape, ...patch };
    for (const k of Object.keys(next) as (keyof Shape)[]) if (next[k] === undefined || (k === 'line' && next.line && Object.keys(next.line).length === 0)) delete next[k];
    props.onChange(next);
  };
  const line = shape.line ?? {};
  const fillType = (shape.fill as { type?: string } | undefined)?.type ?? 'auto';
  const grad = (fillType === 'gradient' ? shape.fill : {}) as { stops?: { color: unknown }[]; angle?: number };
  return (
    <>
      {!props.lineOnly && (
        <>
          <Choice
            label={t('calc.chart.fmt.fill')}
            value={shape.fill === undefined ? 'auto' : fillType}
            options={[
              { value: 'auto', label: t('calc.chart.fmt.automatic') },
              { value: 'none', label: t('calc.chart.fmt.noFill') },
              { value: 'solid', label: t('calc.chart.fmt.solid') },
              ...(props.area ? [{ value: 'gradient', label: t('calc.chart.fmt.gradient') }, { value: 'picture', label: t('calc.chart.fmt.picture') }] : []),
            ]}
            onChange={(v) =>
              v === 'picture'
                ? pickPicture((media) => set({ fill: { type: 'picture', media } }))
                : set({ fill: v === 'auto' ? undefined : v === 'none' ? { type: 'none' } : v === 'gradient' ? gradientOf(WHITE_COLOR, ACCENT1, 90) : { type: 'solid', color: ACCENT1 } })
            }
          />
          {fillType === 'gradient' ? (
            <>
              <ColorField label={t('calc.chart.fmt.gradientFrom')} onPick={(c) => c && set({ fill: gradientOf(c, grad.stops?.[1]?.color ?? ACCENT1, grad.angle ?? 0) })} />
              <ColorField label={t('calc.chart.fmt.gradientTo')} onPick={(c) => c && set({ fill: gradientOf(grad.stops?.[0]?.color ?? WHITE_COLOR, c, grad.angle ?? 0) })} />
              <NumberField label={t('calc.chart.fmt.angle')} value={grad.angle} min={-1e9} max={1e9} round onChange={(n) => set({ fill: gradientOf(grad.stops?.[0]?.color ?? WHITE_COLOR, grad.stops?.[1]?.color ?? ACCENT1, n ?? 0) })} />
            </>
          ) : (
            fillType !== 'picture' && <ColorField label={t('calc.chart.fmt.fillColor')} onPick={(c) => set({ fill: c ? { type: 'solid', color: c } : { type: 'none' } })} />
          )}
        </>
      )}
      {!props.noColor && <ColorField label={t('calc.chart.fmt.lineColor')} onPick={(c) => set({ line: c ? { ...line, none: undefined, color: c } : { none: true } })} />}
      <NumberField
        label={t('calc.chart.fmt.width')}
        value={line.width === undefined ? undefined : Math.round((line.width / EMU_PER_PT) * 100) / 100}
        min={0}
        max={1584}
        onChange={(v) => {
          const l = { ...line };
          if (v === null) delete l.width;
          else l.width = Math.round(v * EMU_PER_PT);
          set({ line: l });
        }}
      />
      <Choice
        label={t('calc.chart.fmt.dash')}
        value={line.dash ?? 'solid'}
        options={DASHES.map((d) => ({ value: d, label: t(`calc.chart.dash.${d}`) }))}
        onChange={(d) => {
          const l = { ...line };
          if (d === 'solid') delete l.dash;
          else l.dash = d;
          set({ line: l });
        }}
      />
      {!props.lineOnly && <Check label={t('calc.chart.fmt.shadow')} checked={!!shape.shadow} onChange={(v) => set({ shadow: v || undefined })} />}
    </>
  );
}

type TextFormat = { size?: number; bold?: boolean; italic?: boolean; color?: unknown; font?: string; rotation?: number };

/** Font, size 1..400 pt, bold, italic, colour and (axes and axis titles) an angle −90..90; an emptied format is removed. */
function TextOptions(props: { value: TextFormat | undefined; onChange: (v: TextFormat | undefined) => void; t: (k: string) => string; angle?: boolean }) {
  const { t } = props;
  const v = props.value ?? {};
  const set = (patch: Partial<TextFormat>) => {
    const next: Record<string, unknown> = { ...v, ...patch };
    for (const k of Object.keys(next)) if (next[k] === undefined || next[k] === false || next[k] === '') delete next[k];
    props.onChange(Object.keys(next).length ? (next as TextFormat) : undefined);
  };
  return (
    <fieldset>
      <legend>{t('calc.chart.fmt.textOptions')}</legend>
      <TextField label={t('calc.chart.fmt.font')} value={v.font ?? ''} placeholder="Calibri" onChange={(f) => set({ font: f.trim() || undefined })} />
      <NumberField label={t('calc.chart.fmt.size')} value={v.size} min={1} max={400} onChange={(n) => set({ size: n ?? undefined })} />
      <Check label={t('calc.chart.fmt.bold')} checked={!!v.bold} onChange={(b) => set({ bold: b })} />
      <Check label={t('calc.chart.fmt.italic')} checked={!!v.italic} onChange={(b) => set({ italic: b })} />
      <ColorField label={t('calc.chart.fmt.textColor')} onPick={(c) => set({ color: c ?? undefined })} />
      {props.angle && <NumberField label={t('calc.chart.fmt.angle')} value={v.rotation} min={-90} max={90} round onChange={(n) => set({ rotation: n ?? undefined })} />}
    </fieldset>
  );
}

/** The series' error bars along one axis: amount kind and value or custom plus and minus ranges, direction, end cap. */
function ErrorBarsSection(props: { series: Series; axis: ErrorAxis; legend: string; onChange: (bars: Series['errorBars']) => void; t: (k: string) => string }) {
  const { t, axis } = props;
  const bars = props.series.errorBars;
  const bar = errorBarOf(bars, axis);
  const [bad, setBad] = useState(false);
  const put = (next: ErrorBar) => props.onChange(putErrorBar(bars, axis, next));
  const kind = (bar?.amount.type ?? 'none') as ErrorKind;
  const range = (side: 'plus' | 'minus') => (
    <TextField
      label={t(side === 'plus' ? 'calc.chart.fmt.errorPlus' : 'calc.chart.fmt.errorMinus')}
      value={customRangeText(bar, side)}
      placeholder="=Sheet1!$C$2:$C$5"
      testId={`chart-err-${axis}-${side}`}
      onChange={(text) => {
        const next = withCustomRange(bars, axis, side, text);
        setBad(next === null);
        if (next !== null) props.onChange(next);
      }}
    />
  );
  return (
    <fieldset>
      <legend>{props.legend}</legend>
      <Choice
        label={t('calc.chart.fmt.errorAmount')}
        value={ERROR_KINDS.includes(kind) ? kind : 'none'}
        testId={`chart-err-${axis}-kind`}
        options={ERROR_KINDS.map((k) => ({ value: k, label: t(`calc.chart.errKind.${k}`) }))}
        onChange={(k) => {
          setBad(false);
          props.onChange(withErrorKind(bars, axis, k));
        }}
      />
      {bar && bar.amount.value !== undefined && (
        <NumberField label={t('calc.chart.fmt.errorValue')} value={bar.amount.value} min={0} max={1e307} onChange={(n) => n !== null && put({ ...bar, amount: { ...bar.amount, value: n } })} />
      )}
      {bar && kind === 'custom' && (
        <>
          {range('plus')}
          {range('minus')}
          {bad && (
            <p class="mv-error" role="alert" data-testid={`chart-err-${axis}-error`}>
              {t('calc.chart.fmt.badErrorRange')}
            </p>
          )}
        </>
      )}
      {bar && (
        <>
          <Choice
            label={t('calc.chart.fmt.direction')}
            value={(bar.barType as string | undefined) ?? 'both'}
            options={['both', 'minus', 'plus'].map((d) => ({ value: d, label: t(`calc.chart.errDir.${d}`) }))}
            onChange={(d) => {
              const next = { ...bar };
              if (d === 'both') delete next.barType;
              else next.barType = d;
              put(next);
            }}
          />
          <Check
            label={t('calc.chart.fmt.endCap')}
            checked={!bar.noEndCap}
            onChange={(cap) => {
              const next = { ...bar };
              if (cap) delete next.noEndCap;
              else next.noEndCap = true;
              put(next);
            }}
          />
        </>
      )}
    </fieldset>
  );
}

/** The chart area's elements: the data table and its lines (not for pies and scatter), high-low lines and up/down bars (line charts). */
function ElementsSection({ chart, edit, t }: { chart: Chart; edit: (fn: (c: Chart) => void) => void; t: (k: string) => string }) {
  const table = chart.kind.type !== 'scatter' && !isPieKind(chart.kind);
  const lines = chart.series.some((s) => seriesKind(chart, s).type === 'line');
  if (!table && !lines) return null;
  const dt = chart.dataTable;
  const setDt = (k: 'keys' | 'horizontal' | 'vertical' | 'outline', v: boolean) =>
    edit((c) => {
      if (!c.dataTable) return;
      // keys default off, the three lines default on
      if (k === 'keys' ? !v : v) delete c.dataTable[k];
      else c.dataTable[k] = v;
    });
  return (
    <fieldset>
      <legend>{t('calc.chart.fmt.elements')}</legend>
      {table && (
        <>
          <Check label={t('calc.chart.el.dataTable')} checked={!!dt} onChange={(v) => edit((c) => void (v ? (c.dataTable = c.dataTable ?? {}) : delete c.dataTable))} />
          {dt && (
            <>
              <Check label={t('calc.chart.el.withKeys')} checked={!!dt.keys} onChange={(v) => setDt('keys', v)} />
              <Check label={t('calc.chart.fmt.tableHorizontal')} checked={dt.horizontal !== false} onChange={(v) => setDt('horizontal', v)} />
              <Check label={t('calc.chart.fmt.tableVertical')} checked={dt.vertical !== false} onChange={(v) => setDt('vertical', v)} />
              <Check label={t('calc.chart.fmt.tableOutline')} checked={dt.outline !== false} onChange={(v) => setDt('outline', v)} />
            </>
          )}
        </>
      )}
      {lines && (
        <>
          <Check label={t('calc.chart.el.highLowLines')} checked={!!chart.highLowLines} onChange={(v) => edit((c) => void (v ? (c.highLowLines = c.highLowLines ?? {}) : delete c.highLowLines))} />
          <Check label={t('calc.chart.el.upDownBars')} checked={!!chart.upDownBars} onChange={(v) => edit((c) => void (v ? (c.upDownBars = c.upDownBars ?? { gapWidth: 150 }) : delete c.upDownBars))} />
          {chart.upDownBars && (
            <NumberField label={t('calc.chart.fmt.gapWidth')} value={chart.upDownBars.gapWidth} min={0} max={500} round placeholder="150" onChange={(n) => edit((c) => c.upDownBars && void (n === null ? delete c.upDownBars.gapWidth : (c.upDownBars.gapWidth = n)))} />
          )}
        </>
      )}
    </fieldset>
  );
}

function axisKey(el: ChartElement): 'cat' | 'val' | 'secondVal' {
  return (el.axis ?? 'val') as 'cat' | 'val' | 'secondVal';
}

function Sections({ chart, el, edit, t }: { chart: Chart; el: ChartElement; edit: (fn: (c: Chart) => void) => void; t: (k: string, p?: Record<string, unknown>) => string }) {
  const pie = isPieKind(chart.kind);
  switch (el.type) {
    case 'chartArea':
      return (
        <>
          <NumberField label={t('calc.chart.fmt.style')} value={chart.style ?? 2} min={1} max={48} round onChange={(v) => edit((c) => void (v === null ? delete c.style : (c.style = v)))} />
          <Choice
            label={t('calc.chart.showEmptyAs')}
            value={chart.displayBlanksAs ?? 'gap'}
            options={(['gap', 'zero', 'span'] as const).map((v) => ({ value: v, label: t(`calc.chart.blanks.${v}`) }))}
            onChange={(v) => edit((c) => void (v === 'gap' ? delete c.displayBlanksAs : (c.displayBlanksAs = v)))}
          />
          <Check label={t('calc.chart.showHidden')} checked={chart.plotVisibleOnly === false} onChange={(v) => edit((c) => void (v ? (c.plotVisibleOnly = false) : delete c.plotVisibleOnly))} />
          {pie && <Check label={t('calc.chart.fmt.varyColors')} checked={!!chart.varyColors} onChange={(v) => edit((c) => void (v ? (c.varyColors = true) : delete c.varyColors))} />}
          <FillBorder t={t} area shape={(chart.chartArea as Shape) ?? {}} onChange={(s) => edit((c) => void (Object.keys(s).length ? (c.chartArea = s) : delete c.chartArea))} />
          <Check label={t('calc.chart.fmt.rounded')} checked={!!chart.roundedCorners} onChange={(v) => edit((c) => void (v ? (c.roundedCorners = true) : delete c.roundedCorners))} />
          <TextOptions t={t} value={chart.textFormat as TextFormat | undefined} onChange={(v) => edit((c) => void (v ? (c.textFormat = v) : delete c.textFormat))} />
          <ElementsSection chart={chart} edit={edit} t={t} />
        </>
      );
    case 'plotArea':
      return <FillBorder t={t} area shape={(chart.plotArea as Shape) ?? {}} onChange={(s) => edit((c) => void (Object.keys(s).length ? (c.plotArea = s) : delete c.plotArea))} />;
    case 'series': {
      const i = el.series ?? 0;
      const s = chart.series[i];
      if (!s) return null;
      const kind = seriesKind(chart, s);
      const lineLike = kind.type === 'line' || kind.type === 'scatter';
      const setS = (fn: (x: Series, c: Chart) => void) => edit((c) => c.series[i] && fn(c.series[i], c));
      return (
        <>
          {el.point !== undefined ? (
            <ColorField
              label={t('calc.chart.fmt.fillColor')}
              onPick={(col) =>
                setS((x) => {
                  const pts = (x.dataPoints ?? []).filter((p) => p.idx !== el.point);
                  if (col) pts.push({ idx: el.point!, fill: { type: 'solid', color: col } });
                  pts.sort((a, b) => a.idx - b.idx);
                  if (pts.length) x.dataPoints = pts;
                  else delete x.dataPoints;
                })
              }
            />
          ) : lineLike ? (
            <ColorField
              label={t('calc.chart.fmt.lineColor')}
              onPick={(col) =>
                setS((x) => {
                  if (!col) x.line = { none: true };
                  else {
                    x.line = { ...(x.line ?? {}), color: col };
                    delete x.line.none;
                    x.marker = { ...(x.marker ?? { symbol: 'auto' }), fill: { type: 'solid', color: col } };
                  }
                })
              }
            />
          ) : (
            <FillBorder t={t} shape={{ fill: s.fill, line: s.line }} onChange={(sh) => setS((x) => ((x.fill = sh.fill), (x.line = sh.line), x.fill === undefined && delete x.fill, x.line === undefined && delete x.line))} />
          )}
          {lineLike && el.point === undefined && (
            <FillBorder lineOnly noColor t={t} shape={{ line: s.line }} onChange={(sh) => setS((x) => void (sh.line ? (x.line = sh.line) : delete x.line))} />
          )}
          {lineLike && (
            <>
              <Choice
                label={t('calc.chart.fmt.marker')}
                value={s.marker?.symbol ?? 'auto'}
                options={MARKERS.map((m) => ({ value: m, label: t(`calc.chart.marker.${m}`) }))}
                onChange={(m) => setS((x) => void (x.marker = { ...(x.marker ?? {}), symbol: m }))}
              />
              <NumberField label={t('calc.chart.fmt.markerSize')} value={s.marker?.size} min={2} max={72} round placeholder="5" onChange={(v) => setS((x) => void (x.marker = { symbol: 'auto', ...(x.marker ?? {}), ...(v === null ? {} : { size: v }) }, v === null && delete x.marker.size))} />
              <Check label={t('calc.chart.fmt.smooth')} checked={!!s.smooth} onChange={(v) => setS((x) => void (v ? (x.smooth = true) : delete x.smooth))} />
            </>
          )}
          {!pie && kind.type !== 'scatter' && (
            <Check
              label={t('calc.chart.secondaryAxis')}
              checked={s.axis === 'secondary'}
              onChange={(v) =>
                edit((c) => {
                  if (c.kind.type !== 'combo') {
                    const k = c.kind;
                    c.kind = { type: 'combo' };
                    for (const x of c.series) x.kind = x.kind ?? k;
                  }
                  if (v) c.series[i].axis = 'secondary';
                  else delete c.series[i].axis;
                  if (c.series.some((x) => x.axis === 'secondary')) c.axes.secondVal = c.axes.secondVal ?? { crosses: { type: 'max' } };
                  else delete c.axes.secondVal;
                })
              }
            />
          )}
          {!pie &&
            (kind.type === 'scatter' ? (['y', 'x'] as const) : (['y'] as const)).map((axis) => (
              <ErrorBarsSection
                key={axis}
                t={t}
                axis={axis}
                legend={kind.type === 'scatter' ? t(axis === 'x' ? 'calc.chart.fmt.errorBarsX' : 'calc.chart.fmt.errorBarsY') : t('calc.chart.el.errorBars')}
                series={s}
                onChange={(bars) => setS((x) => void (bars ? (x.errorBars = bars) : delete x.errorBars))}
              />
            ))}
          {kind.type === 'bar' && (
            <>
              <NumberField label={t('calc.chart.fmt.gapWidth')} value={chart.gapWidth} min={0} max={500} placeholder="150" onChange={(v) => edit((c) => void (v === null ? delete c.gapWidth : (c.gapWidth = v)))} />
              <NumberField label={t('calc.chart.fmt.overlap')} value={chart.overlap} min={-100} max={100} placeholder="0" onChange={(v) => edit((c) => void (v === null ? delete c.overlap : (c.overlap = v)))} />
            </>
          )}
          {chart.kind.type === 'doughnut' && <NumberField label={t('calc.chart.fmt.holeSize')} value={chart.holeSize} min={10} max={90} placeholder="50" onChange={(v) => edit((c) => void (v === null ? delete c.holeSize : (c.holeSize = v)))} />}
          {pie && <NumberField label={t('calc.chart.fmt.firstSlice')} value={chart.firstSliceAngle} min={0} max={359} round placeholder="0" onChange={(v) => edit((c) => void (v === null ? delete c.firstSliceAngle : (c.firstSliceAngle = ((v % 360) + 360) % 360)))} />}
        </>
      );
    }
    case 'axis': {
      const k = axisKey(el);
      const a: Axis = chart.axes[k] ?? {};
      const setA = (fn: (x: Axis) => void) => edit((c) => fn((c.axes[k] = c.axes[k] ?? {})));
      const num = (key: 'min' | 'max' | 'majorUnit' | 'minorUnit', label: string) => (
        <NumberField label={t(label)} value={a[key] as number | undefined} min={-1e307} max={1e307} placeholder={t('calc.chart.fmt.auto')} testId={`axis-${key}`} onChange={(v) => setA((x) => void (v === null ? delete x[key] : (x[key] = v)))} />
      );
      const valueLike = k !== 'cat' || chart.kind.type === 'scatter';
      return (
        <>
          {valueLike && (
            <>
              {num('min', 'calc.chart.fmt.minimum')}
              {num('max', 'calc.chart.fmt.maximum')}
              {num('majorUnit', 'calc.chart.fmt.major')}
              {num('minorUnit', 'calc.chart.fmt.minor')}
              <Check label={t('calc.chart.fmt.log')} checked={typeof a.logBase === 'number'} onChange={(v) => setA((x) => void (v ? (x.logBase = 10) : delete x.logBase))} />
              {typeof a.logBase === 'number' && (
                <NumberField
                  label={t('calc.chart.fmt.logBase')}
                  value={a.logBase as number}
                  min={-1e307}
                  max={1e307}
                  onChange={(v) => v !== null && v >= 2 && setA((x) => void (x.logBase = v))}
                />
              )}
            </>
          )}
          <Check label={t('calc.chart.fmt.reverse')} checked={!!a.reverse} onChange={(v) => setA((x) => void (v ? (x.reverse = true) : delete x.reverse))} />
          <Choice
            label={t('calc.chart.fmt.tickLabels')}
            value={(a.tickLabels as string | undefined) ?? 'nextTo'}
            options={['nextTo', 'high', 'low', 'none'].map((v) => ({ value: v, label: t(`calc.chart.ticks.${v}`) }))}
            onChange={(v) => setA((x) => void (v === 'nextTo' ? delete x.tickLabels : (x.tickLabels = v)))}
          />
          <TextField label={t('calc.chart.fmt.numberFormat')} value={(a.numberFormat as string | undefined) ?? ''} onChange={(v) => setA((x) => void (v ? (x.numberFormat = v) : delete x.numberFormat))} />
          <Choice
            label={t('calc.chart.fmt.crosses')}
            value={a.crosses?.type === 'at' ? 'at' : a.crosses?.type === 'max' ? 'max' : 'auto'}
            options={['auto', 'at', 'max'].map((v) => ({ value: v, label: t(`calc.chart.crosses.${v}`) }))}
            onChange={(v) => setA((x) => void (v === 'auto' ? delete x.crosses : (x.crosses = v === 'max' ? { type: 'max' } : { type: 'at', value: 0 })))}
          />
          {a.crosses?.type === 'at' && (
            <NumberField label={t('calc.chart.fmt.crossesAt')} value={a.crosses.value} min={-1e307} max={1e307} onChange={(n) => setA((x) => void (x.crosses = { type: 'at', value: n ?? 0 }))} />
          )}
          <Check label={t('calc.chart.fmt.hideAxis')} checked={!!a.delete} onChange={(v) => setA((x) => void (v ? (x.delete = true) : delete x.delete))} />
          <TextOptions t={t} angle value={a.textFormat as TextFormat | undefined} onChange={(v) => setA((x) => void (v ? (x.textFormat = v) : delete x.textFormat))} />
        </>
      );
    }
    case 'gridlines': {
      const k = axisKey(el);
      const a: Axis = chart.axes[k] ?? {};
      return (
        <>
          <Check label={t('calc.chart.el.majorGridlines')} checked={!!a.majorGridlines} onChange={(v) => edit((c) => void ((c.axes[k] = c.axes[k] ?? {}), v ? (c.axes[k]!.majorGridlines = true) : delete c.axes[k]!.majorGridlines))} />
          <Check label={t('calc.chart.el.minorGridlines')} checked={!!a.minorGridlines} onChange={(v) => edit((c) => void ((c.axes[k] = c.axes[k] ?? {}), v ? (c.axes[k]!.minorGridlines = true) : delete c.axes[k]!.minorGridlines))} />
        </>
      );
    }
    case 'legend':
      return (
        <>
          <Choice
            label={t('calc.chart.fmt.position')}
            value={chart.legend?.position ?? 'right'}
            options={(['top', 'bottom', 'left', 'right', 'topRight'] as const).map((v) => ({ value: v, label: t(`calc.chart.legendPos.${v}`) }))}
            onChange={(v) => edit((c) => void ((c.legend = { ...(c.legend ?? {}), position: v }), delete c.legendLayout))}
          />
          <Check label={t('calc.chart.fmt.overlay')} checked={!!chart.legend?.overlay} onChange={(v) => edit((c) => c.legend && (v ? (c.legend.overlay = true) : delete c.legend.overlay))} />
          <TextOptions t={t} value={chart.legendTextFormat as TextFormat | undefined} onChange={(v) => edit((c) => void (v ? (c.legendTextFormat = v) : delete c.legendTextFormat))} />
        </>
      );
    case 'title':
      return (
        <>
          <TextField
            label={t('calc.chart.fmt.text')}
            value={chart.title?.text?.type === 'literal' ? chart.title.text.text : ''}
            placeholder={t('calc.chart.fmt.automatic')}
            onChange={(v) => edit((c) => void (v === '' ? c.title && delete c.title.text : (c.title = { ...(c.title ?? {}), text: { type: 'literal', text: v } })))}
          />
          <Check label={t('calc.chart.fmt.overlay')} checked={!!chart.title?.overlay} onChange={(v) => edit((c) => c.title && (v ? (c.title.overlay = true) : delete c.title.overlay))} />
          <TextOptions t={t} value={chart.title?.textFormat as TextFormat | undefined} onChange={(v) => edit((c) => c.title && void (v ? (c.title.textFormat = v) : delete c.title.textFormat))} />
        </>
      );
    case 'axisTitle': {
      const k = axisKey(el);
      const src = chart.axes[k]?.title?.text;
      return (
        <TextField
          label={t('calc.chart.fmt.text')}
          value={src?.type === 'literal' ? src.text : ''}
          placeholder={t('calc.chart.axisTitle')}
          onChange={(v) => edit((c) => void ((c.axes[k] = c.axes[k] ?? {}), (c.axes[k]!.title = { ...(c.axes[k]!.title ?? {}), text: { type: 'literal', text: v } })))}
        />
      );
    }
    case 'dataLabels': {
      const i = el.series ?? 0;
      const labels = chart.series[i]?.dataLabels ?? chart.dataLabels ?? {};
      const setL = (key: string, v: unknown) =>
        edit((c) => {
          const s = c.series[i];
          if (!s) return;
          const next = { ...(s.dataLabels ?? c.dataLabels ?? {}), [key]: v };
          if (v === false || v === undefined) delete next[key];
          s.dataLabels = next;
        });
      return (
        <>
          {(['showSeries', 'showCategory', 'showValue', ...(isPieKind(chart.kind) ? ['showPercent'] : [])] as const).map((k) => (
            <Check key={k} label={t(`calc.chart.lbl.${k}`)} checked={!!labels[k]} onChange={(v) => setL(k, v)} />
          ))}
          <Choice
            label={t('calc.chart.fmt.position')}
            value={labels.position ?? allowedLabelPositions(seriesKind(chart, chart.series[i] ?? { values: { type: 'literal', values: [] } }))[0]}
            options={allowedLabelPositions(seriesKind(chart, chart.series[i] ?? { values: { type: 'literal', values: [] } })).map((p) => ({ value: p, label: t(`calc.chart.pos.${p}`) }))}
            onChange={(v) => setL('position', v)}
          />
          <TextField label={t('calc.chart.fmt.numberFormat')} value={(labels.numberFormat as string | undefined) ?? ''} placeholder={t('calc.chart.fmt.linked')} onChange={(v) => setL('numberFormat', v || undefined)} />
          <TextField
            label={t('calc.chart.fmt.valueFromCells')}
            value={(labels.range as { formula?: string } | undefined)?.formula ? `=${(labels.range as { formula: string }).formula}` : ''}
            onChange={(v) => {
              const r = v.trim().replace(/^=/, '');
              edit((c) => {
                const s = c.series[i];
                if (!s) return;
                const next: Record<string, unknown> = { ...(s.dataLabels ?? c.dataLabels ?? {}) };
                if (r) {
                  next.range = { type: 'ref', formula: r };
                  next.showRange = true;
                } else {
                  delete next.range;
                  delete next.showRange;
                }
                s.dataLabels = next;
              });
            }}
          />
          <Check label={t('calc.chart.fmt.leaderLines')} checked={!!labels.leaderLines} onChange={(v) => setL('leaderLines', v)} />
          {el.point !== undefined && (
            <>
              <Check
                label={t('calc.chart.fmt.showPointLabel')}
                checked={!(labels.points ?? []).find((p) => p.idx === el.point)?.delete}
                onChange={(v) =>
                  edit((c) => {
                    const s = c.series[i];
                    if (!s) return;
                    const dl = { ...(s.dataLabels ?? c.dataLabels ?? {}) };
                    const pts = (dl.points ?? []).filter((p) => p.idx !== el.point);
                    if (!v) pts.push({ idx: el.point!, delete: true });
                    pts.sort((a, b) => a.idx - b.idx);
                    if (pts.length) dl.points = pts;
                    else delete dl.points;
                    s.dataLabels = dl;
                  })
                }
              />
              <button
                type="button"
                onClick={() =>
                  edit((c) => {
                    const dl = c.series[i]?.dataLabels;
                    if (!dl?.points) return;
                    dl.points = dl.points.filter((p) => p.idx !== el.point);
                    if (dl.points.length === 0) delete dl.points;
                  })
                }
              >
                {t('calc.chart.fmt.resetPointLabel')}
              </button>
            </>
          )}
        </>
      );
    }
    case 'trendline': {
      const i = el.series ?? 0;
      const tl = chart.series[i]?.trendline;
      if (!tl) return null;
      const setT = (fn: (x: NonNullable<Series['trendline']>) => void) => edit((c) => c.series[i]?.trendline && fn(c.series[i].trendline!));
      return (
        <>
          <Choice
            label={t('calc.chart.fmt.trendType')}
            value={tl.kind.type}
            options={['linear', 'exponential', 'logarithmic', 'power', 'polynomial', 'movingAverage'].map((v) => ({ value: v, label: t(`calc.chart.trendKind.${v}`) }))}
            onChange={(v) => setT((x) => void (x.kind = v === 'polynomial' ? { type: v, order: 2 } : v === 'movingAverage' ? { type: v, period: 2 } : { type: v }))}
          />
          {tl.kind.type === 'polynomial' && <NumberField label={t('calc.chart.fmt.order')} value={tl.kind.order} min={2} max={6} round onChange={(v) => v !== null && setT((x) => void (x.kind = { type: 'polynomial', order: v }))} />}
          {tl.kind.type === 'movingAverage' && <NumberField label={t('calc.chart.fmt.period')} value={tl.kind.period} min={2} max={255} round onChange={(v) => v !== null && setT((x) => void (x.kind = { type: 'movingAverage', period: v }))} />}
          {tl.kind.type !== 'movingAverage' && (
            <>
              <Check label={t('calc.chart.fmt.equation')} checked={!!tl.displayEquation} onChange={(v) => setT((x) => void (v ? (x.displayEquation = true) : delete x.displayEquation))} />
              <Check label={t('calc.chart.fmt.rSquared')} checked={!!tl.displayRSquared} onChange={(v) => setT((x) => void (v ? (x.displayRSquared = true) : delete x.displayRSquared))} />
            </>
          )}
          <button type="button" onClick={() => edit((c) => void delete c.series[i]?.trendline)}>
            {t('calc.chart.remove')}
          </button>
        </>
      );
    }
    default:
      return null;
  }
}

export function ChartFormatPane() {
  const t = useT();
  const store = useCalcStore();
  const ctl = useCharts();
  const ref = useRef<HTMLDivElement>(null);
  const o = ctl.selectedChart();
  const open = ctl.pane && !!o && ctl.selected?.sheet === store.getState().activeSheet;
  useEffect(() => {
    if (open) ref.current?.querySelector<HTMLElement>('input, select, button')?.focus();
  }, [open]);
  if (!open || !o) return null;
  const el: ChartElement = ctl.selected?.element ?? { type: 'chartArea' };
  const name = (i: number) => ctl.seriesName(ctl.selected!.sheet, o, i);
  const title = t('calc.chart.formatTitle', { name: elementName(o.chart, el, t, name) });
  return (
    <aside
      ref={ref}
      class="mv-chart-pane"
      data-testid="chart-format-pane"
      aria-label={title}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          ctl.closePane();
          store.focusGrid();
        }
      }}
    >
      <h2>
        <span>{title}</span>
        <button type="button" aria-label={t('common.close')} title={t('common.close')} onClick={() => ctl.closePane()}>
          ×
        </button>
      </h2>
      {editable(o.chart) ? <Sections key={JSON.stringify(el)} chart={o.chart} el={el} t={t} edit={(fn) => void ctl.edit((c) => void fn(c))} /> : <p>{t('calc.chart.keptFromFile')}</p>}
    </aside>
  );
}
