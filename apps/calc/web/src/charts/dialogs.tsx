// The chart dialogs and pop-ups: the Insert tab's galleries and Insert Chart,
// the Chart Design tab's Add Chart Element menu, quick layouts, colour sets
// and styles, Change Chart Type, Select Data Source with Edit Series, and
// Move Chart. Names and texts from files are shown as text nodes only.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { registerDialog } from '../views/dialogs/Router';
import { Modal } from '../views/dialogs/kit';
import { PopupMenu } from '../views/Menu';
import { elementMenu } from './elementMenu';
import { useCalcStore, useT } from '../views/useStore';
import { PickBar, PickButton } from '../names/dialogs';
import { fallbackFormat, resolveColor } from '../chart';
import { clone, type Chart, type ChartData, type DataRef, type Series } from './model';
import { CHART_TYPES, GALLERIES, PRESETS, defaultChart, preset, presetLabel, presetOf, sampleData, toPreset } from './presets';
import { charts } from './controller';
import { renderChart, paintScene } from './draw';
import { CHART_STYLE_COUNT, COLOR_SETS, QUICK_LAYOUT_COUNT, applyChartStyle, applyColors, applyElement, colorSetOf, quickLayout } from './looks';
import { chartDataRange, nameText, parseNameText, parseSheetRef, parseValuesText, switchRowCol, valuesText } from './refs';
import { ColorPicker } from '../views/ribbon/FormatControls';
import { setShapeColor } from './elements';
import { COMBO_KINDS, buildCombo, comboRows, freeChartSheetName } from './combo';
import { useFocusReturn } from '../views/focusReturn';

type P = { d: DialogRecord; close: () => void };

// ---- thumbnails ----

/** A chart drawn at a small size on its own canvas (the preview scaling rules), in the workbook's theme and texts as the sheet's charts are. */
export function ChartThumb(props: { chart: Chart; data: ChartData; w: number; h: number; thumbnail?: boolean; testId?: string }) {
  const ref = useRef<HTMLCanvasElement>(null);
  const ctl = charts(useCalcStore());
  const options = ctl.drawOptions({ format: fallbackFormat, thumbnail: props.thumbnail, excelScale: false, autoRotateLabels: false });
  const key = JSON.stringify([props.chart, props.data, props.w, props.h, props.thumbnail, options.theme, options.labels]);
  useLayoutEffect(() => {
    const c = ref.current;
    const ctx = c?.getContext('2d');
    if (!c || !ctx) return;
    const dpr = window.devicePixelRatio || 1;
    c.width = Math.round(props.w * dpr);
    c.height = Math.round(props.h * dpr);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    paintScene(ctx, renderChart(props.chart, props.data, props.w, props.h, options));
  }, [key]);
  return <canvas ref={ref} data-testid={props.testId} style={{ width: `${props.w}px`, height: `${props.h}px` }} />;
}

function sampleChart(id: string): { chart: Chart; data: ChartData } {
  const p = preset(id)!;
  const s = sampleData(p.group);
  const base: Chart = { ...defaultChart(), series: s.chart.series as Series[], categories: s.chart.categories as DataRef };
  return { chart: toPreset(base, id), data: s.data as ChartData };
}

function atOf(d: DialogRecord): { x: number; y: number } {
  return (d.at as { x: number; y: number } | undefined) ?? { x: 120, y: 120 };
}

/** A small pop-up panel at a point; a press outside or Escape closes it. */
function Popup(props: { at: { x: number; y: number }; label: string; testId: string; close: () => void; children: preact.ComponentChildren }) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusReturn(ref);
  useEffect(() => {
    const down = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) props.close();
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        props.close();
      }
    };
    window.addEventListener('pointerdown', down, true);
    window.addEventListener('keydown', key, true);
    ref.current?.querySelector<HTMLElement>('button')?.focus();
    return () => {
      window.removeEventListener('pointerdown', down, true);
      window.removeEventListener('keydown', key, true);
    };
  }, []);
  return (
    <div ref={ref} class="mv-chart-gallery" role="dialog" aria-label={props.label} data-testid={props.testId} style={{ left: `${props.at.x}px`, top: `${props.at.y}px` }}>
      {props.children}
    </div>
  );
}

// ---- Insert tab galleries ----

export function ChartGallery({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const g = GALLERIES.find((x) => x.id === d.gallery) ?? GALLERIES[0];
  const groups = g.groups;
  return (
    <Popup at={atOf(d)} label={t(g.label)} testId="chart-gallery" close={close}>
      {groups.map((group) => (
        <div key={group}>
          <h3>{t(`calc.chart.group.${group}`)}</h3>
          <div class="mv-chart-thumbs">
            {PRESETS.filter((p) => p.group === group).map((p) => {
              const s = sampleChart(p.id);
              return (
                <button
                  key={p.id}
                  type="button"
                  class="mv-chart-thumb"
                  data-preset={p.id}
                  title={t(presetLabel(p.id))}
                  aria-label={t(presetLabel(p.id))}
                  onClick={() => {
                    close();
                    void charts(store).insertPreset(p.id);
                  }}
                >
                  <ChartThumb chart={s.chart} data={s.data} w={64} h={48} thumbnail />
                </button>
              );
            })}
          </div>
        </div>
      ))}
    </Popup>
  );
}

// ---- Insert Chart (Recommended Charts) ----

const ONE_SERIES = ['colClustered', 'barClustered', 'pie', 'lineMarkers', 'area'];
const SEVERAL = ['colClustered', 'lineMarkers', 'barClustered', 'colStacked', 'comboColLine'];

export function InsertChartDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const [rec, setRec] = useState<Chart | null | undefined>(undefined);
  const [pick, setPick] = useState(0);
  const [data, setData] = useState<ChartData | null>(null);
  useEffect(() => {
    let live = true;
    void ctl.recommended().then((c) => {
      if (!live) return;
      setRec(c);
      // every choice converts the same series, so one fetch serves all thumbnails
      if (c) void ctl.previewData(c).then((x) => live && setData(x));
    });
    return () => {
      live = false;
    };
  }, []);
  const choices = rec ? (rec.series.length <= 1 ? ONE_SERIES : SEVERAL).map((id) => ({ id, chart: toPreset(rec, id) })) : [];
  const chosen = choices[pick];
  const ok = () => {
    close();
    void ctl.insertChart(chosen ? chosen.chart : defaultChart());
  };
  return (
    <Modal
      title={t('calc.chart.insertTitle')}
      onClose={close}
      testId="chart-insert"
      wide
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="chart-insert-ok" disabled={rec === undefined} onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      {rec === undefined && <p data-testid="chart-insert-loading">{t('calc.chart.loading')}</p>}
      {rec === null && <p data-testid="chart-insert-empty">{t('calc.chart.noNumbers')}</p>}
      {rec && (
        <div class="mv-chart-types">
          <div class="mv-chart-thumbs" style={{ flexDirection: 'column', width: '150px' }} role="listbox" aria-label={t('calc.chart.recommended')}>
            {choices.map((c, i) => (
              <button
                key={c.id}
                type="button"
                class="mv-chart-thumb"
                role="option"
                data-preset={c.id}
                aria-selected={i === pick}
                title={t(presetLabel(c.id))}
                onClick={() => setPick(i)}
                onDblClick={() => {
                  setPick(i);
                  close();
                  void ctl.insertChart(c.chart);
                }}
              >
                <ChartThumb chart={c.chart} data={data ?? { series: [] }} w={140} h={80} thumbnail />
              </button>
            ))}
          </div>
          <div>
            <p>{chosen ? t(presetLabel(chosen.id)) : ''}</p>
            {chosen && <ChartThumb chart={chosen.chart} data={data ?? { series: [] }} w={440} h={264} testId="chart-insert-preview" />}
          </div>
        </div>
      )}
    </Modal>
  );
}

// ---- Add Chart Element ----

export function ElementMenuPopup({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const o = ctl.selectedChart();
  if (!o) return null;
  const at = atOf(d);
  const series = ctl.selected?.element?.series;
  const items = elementMenu(o.chart, t, (ch) => void ctl.edit((c) => applyElement(c, ch, series)));
  return (
    <div data-testid="chart-element-menu">
      <PopupMenu x={at.x} y={at.y} label={t('calc.chart.addElement')} items={items} onClose={() => store.getState().dialog?.kind === 'chartElementMenu' && close()} />
    </div>
  );
}

// ---- Quick Layout, Change Colors, Chart Styles ----

function swatch(color: unknown, theme: Record<string, string> | undefined): string {
  return `#${resolveColor(color as never, '000000', theme)}`.replace('##', '#');
}

export function ChartPicker({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const o = ctl.selectedChart();
  if (!o) return null;
  const sheet = ctl.selected!.sheet;
  const data = ctl.dataOf(sheet, o) ?? { series: [] };
  const what = String(d.what);
  if (what === 'colors') {
    const current = colorSetOf(o.chart);
    const theme = store.theme();
    const points = data.series[0]?.values?.length ?? 0;
    return (
      <Popup at={atOf(d)} label={t('calc.chart.changeColors')} testId="chart-colors" close={close}>
        {COLOR_SETS.map((set) => {
          const cols = set.accents ? set.accents.map((n) => ({ kind: 'theme', value: { slot: `accent${n}`, tint: 0 } })) : monoColors(set.style);
          return (
            <button key={set.id} type="button" class="mv-chart-thumb" data-colors={set.id} aria-pressed={current === set.id} title={t(set.label)} onClick={() => (close(), void ctl.edit((x) => applyColors(x, set.id, points)))}>
              {cols.map((col, i) => (
                <span key={i} style={{ display: 'inline-block', width: '14px', height: '14px', background: swatch(col, theme) }} />
              ))}
              <span> {t(set.label)}</span>
            </button>
          );
        })}
      </Popup>
    );
  }
  // the data was resolved for the chart as it is: a preview without a title draws none
  const previewData = (c: Chart): ChartData => (c.title ? data : { ...data, title: undefined });
  const count = what === 'layout' ? QUICK_LAYOUT_COUNT : CHART_STYLE_COUNT;
  const make = (n: number, c: Chart = o.chart) => (what === 'layout' ? quickLayout(c, n) : applyChartStyle(c, n));
  return (
    <Popup at={atOf(d)} label={t(what === 'layout' ? 'calc.chart.quickLayout' : 'calc.chart.styles')} testId={`chart-${what}`} close={close}>
      <div class="mv-chart-thumbs">
        {Array.from({ length: count }, (_, i) => i + 1).map((n) => (
          <button key={n} type="button" class="mv-chart-thumb" data-n={String(n)} title={t(what === 'layout' ? 'calc.chart.layoutN' : 'calc.chart.styleN', { n })} onClick={() => (close(), void ctl.edit((x) => make(n, x)))}>
            {what === 'layout' ? <ChartThumb chart={make(n)} data={previewData(make(n))} w={160} h={100} /> : <ChartThumb chart={make(n)} data={previewData(make(n))} w={96} h={64} thumbnail />}
          </button>
        ))}
      </div>
    </Popup>
  );
}

/** The six colours a style-only set shows: its palette for six series. */
function monoColors(style: number): unknown[] {
  const cls = (style - 1) % 8;
  if (cls === 0) return [0.15, 0.29, 0.43, 0.57, 0.71, 0.85].map((tint) => ({ kind: 'theme', value: { slot: 'dark1', tint } }));
  if (cls === 1) return [1, 2, 3, 4, 5, 6].map((n) => ({ kind: 'theme', value: { slot: `accent${n}`, tint: 0 } }));
  return [-0.5, -0.32, -0.14, 0.04, 0.22, 0.4].map((tint) => ({ kind: 'theme', value: { slot: `accent${cls - 1}`, tint } }));
}

// ---- Change Chart Type ----

export function ChangeTypeDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const o = ctl.selectedChart();
  const current = o ? presetOf(o.chart) : null;
  const [type, setType] = useState(() => CHART_TYPES.find((x) => current && x.groups.includes(preset(current)!.group))?.id ?? 'column');
  const [choice, setChoice] = useState<string | null>(current);
  const [rows, setRows] = useState(() => (o ? comboRows(o.chart) : []));
  const [data, setData] = useState<ChartData | null>(null);
  const ty = CHART_TYPES.find((x) => x.id === type)!;
  const presets = PRESETS.filter((p) => ty.groups.includes(p.group));
  const chosen = choice && presets.some((p) => p.id === choice) ? choice : presets[0].id;
  const result = o ? (type === 'combo' ? buildCombo(o.chart, rows) : toPreset(o.chart, chosen)) : null;
  const resultText = JSON.stringify(result);
  useEffect(() => {
    if (!result) return;
    let live = true;
    void ctl.previewData(result).then((x) => live && setData(x));
    return () => {
      live = false;
    };
  }, [resultText]);
  if (!o || !result) return null;
  return (
    <Modal
      title={t('calc.chart.changeType')}
      onClose={close}
      testId="chart-change-type"
      wide
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="chart-change-type-ok" onClick={() => (close(), void ctl.update(result))}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <div class="mv-chart-types">
        <ul role="listbox" aria-label={t('calc.chart.types')}>
          {CHART_TYPES.map((x) => (
            <li key={x.id}>
              <button type="button" role="option" data-type={x.id} aria-selected={x.id === type} onClick={() => setType(x.id)}>
                {t(x.label)}
              </button>
            </li>
          ))}
        </ul>
        <div>
          {type !== 'combo' && (
            <div class="mv-chart-thumbs">
              {presets.map((p) => {
                const s = sampleChart(p.id);
                return (
                  <button key={p.id} type="button" class="mv-chart-thumb" data-preset={p.id} aria-pressed={p.id === chosen} title={t(presetLabel(p.id))} onClick={() => setChoice(p.id)}>
                    <ChartThumb chart={s.chart} data={s.data} w={64} h={48} thumbnail />
                  </button>
                );
              })}
            </div>
          )}
          {type === 'combo' && (
            <table data-testid="chart-combo-table">
              <tbody>
                {o.chart.series.map((s, i) => (
                  <tr key={i}>
                    <td>{data?.series[i]?.name || nameText(s.name) || `${t('calc.chart.series')} ${i + 1}`}</td>
                    <td>
                      <select value={rows[i]?.kind} onChange={(e) => setRows(rows.map((r, j) => (j === i ? { ...r, kind: (e.target as HTMLSelectElement).value } : r)))}>
                        {COMBO_KINDS.map((k) => (
                          <option key={k.id} value={k.id}>
                            {t(k.label)}
                          </option>
                        ))}
                      </select>
                    </td>
                    <td>
                      <label class="mv-check">
                        <input type="checkbox" checked={rows[i]?.secondary} onChange={(e) => setRows(rows.map((r, j) => (j === i ? { ...r, secondary: (e.target as HTMLInputElement).checked } : r)))} />
                        {t('calc.chart.secondaryAxis')}
                      </label>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <p>{type === 'combo' ? t('calc.chart.type.combo') : t(presetLabel(chosen))}</p>
          <ChartThumb chart={result} data={data ?? { series: [] }} w={460} h={250} testId="chart-change-preview" />
        </div>
      </div>
    </Modal>
  );
}

// ---- Select Data Source ----

interface Draft {
  series: Series[];
  categories?: DataRef;
  displayBlanksAs: 'gap' | 'zero' | 'span';
  plotVisibleOnly: boolean;
}

type Picking = { field: 'range' | 'name' | 'values' | 'axis'; text: string };

export function SelectDataDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const o = ctl.selectedChart();
  const sheetName = store.sheetInfo(ctl.selected?.sheet)?.name ?? '';
  const [draft, setDraft] = useState<Draft>(() => ({
    series: clone(o?.chart.series ?? []),
    categories: clone(o?.chart.categories),
    displayBlanksAs: o?.chart.displayBlanksAs ?? 'gap',
    plotVisibleOnly: o?.chart.plotVisibleOnly ?? true,
  }));
  const [range, setRange] = useState(() => (o ? chartDataRange(o.chart, sheetName) : ''));
  const [sel, setSel] = useState(0);
  const [editing, setEditing] = useState<{ index: number | null; name: string; values: string } | null>(null);
  const [axisEdit, setAxisEdit] = useState<string | null>(null);
  const [picking, setPicking] = useState<Picking | null>(null);
  const [data, setData] = useState<ChartData | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const draftText = JSON.stringify(draft);
  useEffect(() => {
    if (!o) return;
    let live = true;
    void ctl.previewData({ ...o.chart, series: draft.series, categories: draft.categories }).then((x) => live && setData(x));
    return () => {
      live = false;
    };
  }, [draftText]);
  if (!o) return null;

  const apply = async (text: string) => {
    const r = parseSheetRef(text);
    if (!r) return;
    const info = store.getState().info;
    const target = r.sheet === null ? store.getState().activeSheet : info?.sheets.find((s) => s.name.toLowerCase() === r.sheet!.toLowerCase())?.id;
    if (target === undefined) return;
    try {
      const rec = (await store.api.recommendedChart(target, r.rect.r0, r.rect.c0, r.rect.r1, r.rect.c1)) as Chart | null;
      if (!rec) return;
      setDraft((dr) => ({ ...dr, series: rec.series.map((s, i) => ({ ...s, ...(dr.series[i]?.kind ? { kind: dr.series[i].kind } : {}) })), categories: rec.categories }));
    } catch (e) {
      store.pushError(e);
    }
  };

  if (picking) {
    const done = () => {
      const p = picking;
      setPicking(null);
      if (p.field === 'range') {
        setRange(p.text);
        void apply(p.text);
      } else if (p.field === 'axis') setAxisEdit(p.text);
      else if (editing) setEditing({ ...editing, [p.field]: p.text });
    };
    return <PickBar label={t(`calc.chart.field.${picking.field}`)} value={picking.text} onInput={(v) => setPicking({ ...picking, text: v })} onDone={done} testId="range-pick-bar" />;
  }

  const seriesName = (i: number) => data?.series[i]?.name || nameText(draft.series[i]?.name) || `${t('calc.chart.series')}${i + 1}`;

  if (editing) {
    const values = parseValuesText(editing.values);
    const okEdit = () => {
      if (!values) return;
      const name = parseNameText(editing.name);
      setDraft((dr) => {
        const list = [...dr.series];
        const base: Series = editing.index === null ? { values } : { ...list[editing.index], values };
        if (name) base.name = name;
        else delete base.name;
        if (editing.index === null) list.push(base);
        else list[editing.index] = base;
        return { ...dr, series: list };
      });
      if (editing.index === null) setSel(draft.series.length);
      setEditing(null);
    };
    return (
      <Modal
        title={t('calc.chart.editSeries')}
        onClose={() => setEditing(null)}
        testId="chart-edit-series"
        footer={
          <>
            <button type="button" onClick={() => setEditing(null)}>
              {t('common.cancel')}
            </button>
            <button type="button" class="mv-primary" data-testid="chart-edit-series-ok" disabled={!values} onClick={okEdit}>
              {t('common.ok')}
            </button>
          </>
        }
      >
        <RangeInput label={t('calc.chart.field.name')} value={editing.name} testId="series-name" onInput={(v) => setEditing({ ...editing, name: v })} onPick={() => setPicking({ field: 'name', text: editing.name })} />
        <RangeInput label={t('calc.chart.field.values')} value={editing.values} testId="series-values" onInput={(v) => setEditing({ ...editing, values: v })} onPick={() => setPicking({ field: 'values', text: editing.values })} />
      </Modal>
    );
  }

  if (axisEdit !== null) {
    const ref = parseValuesText(axisEdit);
    return (
      <Modal
        title={t('calc.chart.axisLabels')}
        onClose={() => setAxisEdit(null)}
        testId="chart-axis-labels"
        footer={
          <>
            <button type="button" onClick={() => setAxisEdit(null)}>
              {t('common.cancel')}
            </button>
            <button
              type="button"
              class="mv-primary"
              onClick={() => {
                setDraft((dr) => ({ ...dr, categories: ref ?? undefined }));
                setAxisEdit(null);
              }}
            >
              {t('common.ok')}
            </button>
          </>
        }
      >
        <RangeInput label={t('calc.chart.field.axis')} value={axisEdit} testId="axis-range" onInput={setAxisEdit} onPick={() => setPicking({ field: 'axis', text: axisEdit })} />
      </Modal>
    );
  }

  const move = (dir: -1 | 1) => {
    const j = sel + dir;
    if (j < 0 || j >= draft.series.length) return;
    const list = [...draft.series];
    [list[sel], list[j]] = [list[j], list[sel]];
    setDraft({ ...draft, series: list });
    setSel(j);
  };
  const switchDraft = () => {
    const out = switchRowCol({ ...o.chart, series: draft.series, categories: draft.categories });
    if (!out) return setMessage(t('calc.chart.cantSwitch'));
    setMessage(null);
    setDraft({ ...draft, series: out.series, categories: out.categories });
  };
  const ok = async () => {
    const same = draft.displayBlanksAs === (o.chart.displayBlanksAs ?? 'gap') && draft.plotVisibleOnly === (o.chart.plotVisibleOnly ?? true);
    close();
    if (same) await ctl.setSeries(draft.series, draft.categories);
    else {
      const c = { ...clone(o.chart), series: draft.series, displayBlanksAs: draft.displayBlanksAs, plotVisibleOnly: draft.plotVisibleOnly };
      if (draft.categories) c.categories = draft.categories;
      else delete c.categories;
      await ctl.update(c);
    }
  };
  const cats = data?.series[0]?.categories ?? [];
  return (
    <Modal
      title={t('calc.chart.selectData')}
      onClose={close}
      testId="chart-select-data"
      wide
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="chart-select-data-ok" onClick={() => void ok()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <div class="mv-row">
        <RangeInput label={t('calc.chart.field.range')} value={range} testId="chart-data-range" onInput={setRange} onPick={() => setPicking({ field: 'range', text: range })} />
        <button type="button" data-testid="chart-data-apply" onClick={() => void apply(range)}>
          {t('calc.chart.apply')}
        </button>
      </div>
      <button type="button" data-testid="chart-switch" onClick={switchDraft}>
        {t('calc.chart.switchRowCol')}
      </button>
      {message && (
        <p class="mv-error" role="alert">
          {message}
        </p>
      )}
      <div class="mv-chart-types">
        <div>
          <h3>{t('calc.chart.legendEntries')}</h3>
          <div class="mv-row">
            <button type="button" data-testid="series-add" onClick={() => setEditing({ index: null, name: '', values: '={1}' })}>
              {t('calc.chart.add')}
            </button>
            <button type="button" data-testid="series-edit" disabled={!draft.series[sel]} onClick={() => setEditing({ index: sel, name: nameText(draft.series[sel].name), values: valuesText(draft.series[sel].values) })}>
              {t('calc.chart.edit')}
            </button>
            <button
              type="button"
              data-testid="series-remove"
              disabled={!draft.series[sel]}
              onClick={() => {
                setDraft({ ...draft, series: draft.series.filter((_, i) => i !== sel) });
                setSel(Math.max(0, sel - 1));
              }}
            >
              {t('calc.chart.remove')}
            </button>
            <button type="button" aria-label={t('calc.chart.moveUp')} title={t('calc.chart.moveUp')} disabled={sel === 0} onClick={() => move(-1)}>
              ▲
            </button>
            <button type="button" aria-label={t('calc.chart.moveDown')} title={t('calc.chart.moveDown')} disabled={sel >= draft.series.length - 1} onClick={() => move(1)}>
              ▼
            </button>
          </div>
          <div class="mv-chart-list" role="listbox" data-testid="series-list" aria-label={t('calc.chart.legendEntries')}>
            {draft.series.map((_, i) => (
              <div key={i} role="option" aria-selected={i === sel} onClick={() => setSel(i)} onDblClick={() => setEditing({ index: i, name: nameText(draft.series[i].name), values: valuesText(draft.series[i].values) })}>
                {seriesName(i)}
              </div>
            ))}
          </div>
        </div>
        <div>
          <h3>{t('calc.chart.categoryLabels')}</h3>
          <button type="button" data-testid="axis-edit" onClick={() => setAxisEdit(valuesText(draft.categories ?? draft.series[0]?.categories))}>
            {t('calc.chart.edit')}
          </button>
          <div class="mv-chart-list" data-testid="category-list">
            {cats.slice(0, 200).map((c, i) => (
              <div key={i}>{c}</div>
            ))}
          </div>
        </div>
      </div>
      <fieldset>
        <legend>{t('calc.chart.hiddenEmpty')}</legend>
        <label class="mv-field">
          <span>{t('calc.chart.showEmptyAs')}</span>
          <select value={draft.displayBlanksAs} onChange={(e) => setDraft({ ...draft, displayBlanksAs: (e.target as HTMLSelectElement).value as Draft['displayBlanksAs'] })}>
            <option value="gap">{t('calc.chart.blanks.gap')}</option>
            <option value="zero">{t('calc.chart.blanks.zero')}</option>
            <option value="span">{t('calc.chart.blanks.span')}</option>
          </select>
        </label>
        <label class="mv-check">
          <input type="checkbox" checked={!draft.plotVisibleOnly} onChange={(e) => setDraft({ ...draft, plotVisibleOnly: !(e.target as HTMLInputElement).checked })} />
          {t('calc.chart.showHidden')}
        </label>
      </fieldset>
    </Modal>
  );
}

function RangeInput(props: { label: string; value: string; onInput: (v: string) => void; onPick: () => void; testId: string }) {
  return (
    <div class="mv-row">
      <label class="mv-field">
        <span>{props.label}</span>
        <input data-testid={props.testId} autoComplete="off" value={props.value} onInput={(e) => props.onInput((e.target as HTMLInputElement).value)} />
      </label>
      <PickButton onPick={props.onPick} />
    </div>
  );
}

// ---- Move Chart ----

export function MoveChartDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = charts(store);
  const sheets = store.getState().info?.sheets ?? [];
  const own = ctl.selected?.sheet;
  const others = sheets.filter((s) => !s.hidden && s.id !== own);
  // with no other sheet the disabled list names where the chart is, not nothing
  const def = freeChartSheetName(sheets.map((s) => s.name), t('calc.chart.sheetWord'));
  const [mode, setMode] = useState<'new' | 'object'>(others.length ? 'object' : 'new');
  const [name, setName] = useState(def);
  const [target, setTarget] = useState(others[0]?.id ?? -1);
  const ok = () => {
    close();
    void ctl.moveTo(mode === 'new' ? { newSheet: name.trim() || def } : { sheet: target });
  };
  return (
    <Modal
      title={t('calc.chart.moveTitle')}
      onClose={close}
      testId="chart-move"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="chart-move-ok" onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <p>{t('calc.chart.moveWhere')}</p>
      <label class="mv-check">
        <input type="radio" name="chart-move" data-testid="chart-move-new" checked={mode === 'new'} onChange={() => setMode('new')} />
        {t('calc.chart.newSheet')}
      </label>
      <input data-testid="chart-move-name" value={name} onInput={(e) => setName((e.target as HTMLInputElement).value)} onFocus={() => setMode('new')} />
      <label class="mv-check">
        <input type="radio" name="chart-move" data-testid="chart-move-object" checked={mode === 'object'} disabled={others.length === 0} onChange={() => setMode('object')} />
        {t('calc.chart.objectIn')}
      </label>
      <select data-testid="chart-move-sheet" disabled={others.length === 0} value={String(target)} onChange={(e) => (setTarget(Number((e.target as HTMLSelectElement).value)), setMode('object'))}>
        {(others.length ? others : sheets.filter((s) => s.id === own)).map((s) => (
          <option key={s.id} value={String(s.id)}>
            {s.name}
          </option>
        ))}
      </select>
    </Modal>
  );
}

/** Shape Fill and Shape Outline: the format toolbar's colour picker for the selected series or point. */
export function ShapeColorPopup({ d, close }: P) {
  const store = useCalcStore();
  const ctl = charts(store);
  const el = ctl.selected?.element;
  if (!el || el.type !== 'series') return null;
  const at = atOf(d);
  const which = d.which === 'outline' ? 'outline' : 'fill';
  return <ColorPicker x={at.x} y={at.y} mode="fill" onPick={(c) => (close(), void ctl.edit((x) => setShapeColor(x, el, which, c)))} onClose={close} />;
}

registerDialog('chartGallery', ChartGallery);
registerDialog('chartInsert', InsertChartDialog);
registerDialog('chartElementMenu', ElementMenuPopup);
registerDialog('chartPicker', ChartPicker);
registerDialog('chartChangeType', ChangeTypeDialog);
registerDialog('chartSelectData', SelectDataDialog);
registerDialog('chartMove', MoveChartDialog);
registerDialog('chartShapeColor', ShapeColorPopup);
