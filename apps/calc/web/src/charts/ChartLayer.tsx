// The charts over the grid: one frame of the shared object layer per chart on
// screen at its place in the stacking order, its scene painted on a canvas of
// its own, the selected element's marks, dragging the title, legend and plot
// area, the in-place title editor; and, over the cells but outside the
// objects' stack, the outlines of the cells its series use and the chart's
// context menu.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useGridScreen } from '../objects/screen';
import { FrameLayer, type FrameItem, type Grip } from '../objects/FrameLayer';
import { PopupMenu, type MenuEntry } from '../views/Menu';
import { writeSystemText } from '../views/formatCommands';
import { charts, type ChartController, type Frame } from './controller';
import { elementBox, hitElement, paintScene, paintSelection, type ChartElement, type Scene } from './draw';
import { chartRefHighlights } from './highlights';
import type { SheetId } from '../protocol/types';
import './charts.css';

export function useCharts(): ChartController {
  const store = useCalcStore();
  const ctl = charts(store);
  useStoreSlice((s) => s.version);
  const [, setV] = useState(0);
  useEffect(() => ctl.subscribe(() => setV(ctl.version)), [ctl]);
  return ctl;
}

/** One chart's canvas: the scene (a white box until its data arrives) and the selected element's marks. */
function ChartCanvas({ scene, w, h, element, zoom }: { scene: Scene | null; w: number; h: number; element?: ChartElement; zoom: number }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const c = ref.current;
    if (!c) return;
    // the grid is zoomed with CSS: draw at the zoomed size so that the chart stays sharp
    const dpr = (window.devicePixelRatio || 1) * Math.max(0.1, zoom);
    const cw = Math.max(1, Math.round(w * dpr));
    const ch = Math.max(1, Math.round(h * dpr));
    if (c.width !== cw) c.width = cw;
    if (c.height !== ch) c.height = ch;
    const ctx = c.getContext('2d');
    if (!ctx) return;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, w, h);
    if (!scene) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, w, h);
      ctx.strokeStyle = '#d9d9d9';
      ctx.lineWidth = 1;
      ctx.strokeRect(0.5, 0.5, w - 1, h - 1);
      return;
    }
    paintScene(ctx, scene);
    if (element) paintSelection(ctx, scene, element);
  }, [scene, w, h, element, zoom]);
  return <canvas ref={ref} class="mv-chart-canvas" style={{ width: `${w}px`, height: `${h}px` }} />;
}

/** The editor over a title being edited: Enter or leaving commits, Escape cancels. */
function TitleEditor({ ctl, box }: { ctl: ChartController; box: { x: number; y: number; w: number; h: number } }) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const done = useRef(false);
  return (
    <input
      ref={ref}
      class="mv-chart-title-edit"
      data-testid="chart-title-edit"
      style={{ left: `${box.x}px`, top: `${box.y}px`, width: `${Math.max(80, box.w + 16)}px`, height: `${Math.max(18, box.h + 4)}px` }}
      value={ctl.textEdit?.text ?? ''}
      onPointerDown={(e) => e.stopPropagation()}
      onInput={(e) => ctl.setEditText((e.target as HTMLInputElement).value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') {
          e.preventDefault();
          done.current = true;
          void ctl.commitTextEdit();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          done.current = true;
          ctl.escape();
        }
      }}
      onBlur={() => {
        if (!done.current) void ctl.commitTextEdit();
      }}
    />
  );
}

/** The point of a pointer event in a frame's own pixels. */
function localPoint(e: { clientX: number; clientY: number; currentTarget: EventTarget | null }, frameEl: Element, frame: Frame): { x: number; y: number } {
  const r = frameEl.getBoundingClientRect();
  const f = r.width / Math.max(1, frame.rect.w) || 1;
  return { x: (e.clientX - r.left) / f, y: (e.clientY - r.top) / f };
}

const DRAGGABLE = new Set(['title', 'legend', 'plotArea']);

export function ChartLayer() {
  const store = useCalcStore();
  const t = useT();
  const ctl = useCharts();
  const pressed = useRef<{ id: number; dragged: boolean } | null>(null);
  const screen = useGridScreen();
  const st = store.getState();
  const sheet: SheetId = st.activeSheet;
  if (!screen || screen.sheet !== sheet || !st.info) return null;
  // frames off the screen keep their place but draw (and fetch) nothing
  const onScreen = (r: { x: number; y: number; w: number; h: number }) => {
    const x = screen.x(r.x) - screen.left;
    const y = screen.y(r.y) - screen.top;
    return x + r.w >= -20 && y + r.h >= -20 && x <= screen.width + 20 && y <= screen.height + 20;
  };
  const frames = ctl.frames(sheet, onScreen);
  const chartSheet = ctl.isChartSheet(sheet);
  const sel = ctl.selected && ctl.selected.sheet === sheet ? ctl.selected : null;
  const zoom = store.sheetView().zoom / 100;
  const byKey = new Map(frames.map((f) => [String(f.object.id), f]));

  const items: FrameItem[] = frames.map((f) => {
    const selected = sel?.id === f.object.id;
    const w = Math.max(1, Math.round(f.rect.w));
    const h = Math.max(1, Math.round(f.rect.h));
    const box = selected && ctl.textEdit && f.scene ? elementBox(f.scene, ctl.textEdit.element) : null;
    return {
      key: String(f.object.id),
      rect: f.rect,
      z: f.object.zIndex,
      selected,
      handles: selected && !chartSheet ? 'resize' : undefined,
      label: f.object.name ?? `${t('calc.chart.word')} ${f.object.id}`,
      testId: 'chart-frame',
      attrs: { 'data-chart': String(f.object.id) },
      children: (
        <div
          class="mv-chart-box"
          onContextMenu={(e) => {
            e.preventDefault();
            e.stopPropagation();
            if (!selected) ctl.select(sheet, f.object.id);
            ctl.openMenu({ x: e.clientX, y: e.clientY });
          }}
        >
          <ChartCanvas scene={f.scene} w={w} h={h} zoom={zoom} element={selected ? sel?.element : undefined} />
          {box && ctl.textEdit && <TitleEditor key={`${f.object.id}-edit`} ctl={ctl} box={box} />}
        </div>
      ),
    };
  });

  /** A press on a chart: a click selects (or picks an element); a press on the selected title, legend or plot area may drag it to a manual layout. */
  const onPress = (k: string, grip: Grip, e: PointerEvent): boolean => {
    if (store.getState().edit && !store.commitEditNow()) return false;
    const f = byKey.get(k);
    if (!f) return false;
    const target = (e.currentTarget as Element | null) ?? (e.target as Element);
    const frameEl = (target as Element).closest?.('.mv-object') ?? target;
    const p = localPoint(e, frameEl, f);
    const el = f.scene ? hitElement(f.scene, p.x, p.y) : null;
    const isSel = sel?.id === f.object.id;
    (document.querySelector('[data-calc-grid]') as HTMLElement | null)?.focus({ preventScroll: true });
    if (isSel && grip === 'move' && sel?.element && el && DRAGGABLE.has(sel.element.type) && el.type === sel.element.type && f.scene && !chartSheet) {
      startElementDrag(ctl, f, sel.element, e, zoom, () => ctl.click(sheet, f.object.id, el));
      return false;
    }
    if (!isSel) ctl.click(sheet, f.object.id, el);
    else pressed.current = { id: f.object.id, dragged: false };
    if (isSel && grip === 'move') {
      const up = () => {
        window.removeEventListener('pointerup', up);
        const pr = pressed.current;
        pressed.current = null;
        if (pr && !pr.dragged) ctl.click(sheet, f.object.id, el);
      };
      window.addEventListener('pointerup', up);
    }
    return !chartSheet;
  };

  const onKey = (e: KeyboardEvent): boolean => {
    if (!ctl.selectedChart()) return false;
    const mod = e.ctrlKey || e.metaKey;
    if (e.key === 'Escape') return ctl.escape();
    if ((e.key === 'Delete' || e.key === 'Backspace') && !mod) {
      void ctl.remove();
      return true;
    }
    if (mod && (e.key === 'c' || e.key === 'x')) {
      store.clip.clearClip();
      const text = ctl.copy(e.key === 'x');
      if (text) void writeSystemText(text);
      return true;
    }
    // cells copied after the chart win: their paste goes through the grid's clipboard event
    if (mod && e.key === 'v' && ctl.hasClip() && !store.clip.hasClip()) {
      void ctl.paste();
      return true;
    }
    return false;
  };

  const geo = store.geometry(sheet);
  return (
    <FrameLayer
      screen={screen}
      geometry={geo}
      zoom={zoom}
      items={items}
      testId="chart-layer"
      class="mv-chart-layer"
      onPress={onPress}
      onDrag={(d) => {
        if (pressed.current) pressed.current.dragged = true;
        if (sel?.id !== Number(d.key)) ctl.select(sheet, Number(d.key));
        ctl.setPreview(d.rect);
      }}
      onDrop={(d) => {
        pressed.current = null;
        void ctl.setRect(d.rect);
      }}
      onCancel={() => ctl.setPreview(null)}
      onDblClick={(k) => {
        const f = byKey.get(k);
        if (f) ctl.formatPicked(sheet, f.object.id);
      }}
      // a chart dialog picking a range from the grid keeps its chart selected
      onOutside={() => !ctl.menu && !store.getState().dialog && ctl.selected && ctl.deselect()}
      onKey={onKey}
    />
  );
}

/** The outlines of the cells the selected chart's series use, and the chart's context menu. */
export function ChartMarks() {
  const store = useCalcStore();
  const t = useT();
  const ctl = useCharts();
  const screen = useGridScreen();
  const st = store.getState();
  const sheet: SheetId = st.activeSheet;
  if (!screen || screen.sheet !== sheet || !st.info) return null;
  const sel = ctl.selected && ctl.selected.sheet === sheet ? ctl.selected : null;
  const highlights = sel ? chartRefHighlights(ctl.selectedChart()?.chart, store.sheetInfo(sheet)?.name ?? '') : [];
  const geo = store.geometry(sheet);
  const menu = ctl.menu;
  return (
    <>
      {highlights.length > 0 && (
        <div class="mv-chart-refs" style={{ left: `${screen.left}px`, top: `${screen.top}px`, width: `${screen.width}px`, height: `${screen.height}px` }}>
          {highlights.map((hl, i) => {
            const x = screen.x(geo.col.offset(hl.rect.c0)) - screen.left;
            const y = screen.y(geo.row.offset(hl.rect.r0)) - screen.top;
            const w = geo.col.offset(hl.rect.c1 + 1) - geo.col.offset(hl.rect.c0);
            const h = geo.row.offset(hl.rect.r1 + 1) - geo.row.offset(hl.rect.r0);
            return <div key={i} class="mv-chart-ref" data-testid="chart-ref" data-color={hl.color} style={{ left: `${x}px`, top: `${y}px`, width: `${w}px`, height: `${h}px`, borderColor: hl.color }} />;
          })}
        </div>
      )}
      {menu && <PopupMenu x={menu.x} y={menu.y} label={t('calc.chart.menu')} items={chartMenu(ctl, store.t)} testId="chart-menu" onClose={() => ctl.openMenu(null)} />}
    </>
  );
}

/** Drags the selected title, legend or plot area; a release without movement is a click. */
function startElementDrag(ctl: ChartController, f: Frame, element: ChartElement, e: PointerEvent, zoom: number, click: () => void): void {
  const bounds = f.scene ? elementBox(f.scene, element) : null;
  e.preventDefault();
  e.stopPropagation();
  const x0 = e.clientX;
  const y0 = e.clientY;
  let moved = false;
  let chart = f.object.chart;
  const mv = (ev: PointerEvent) => {
    const dx = (ev.clientX - x0) / zoom;
    const dy = (ev.clientY - y0) / zoom;
    if (!moved && Math.max(Math.abs(dx), Math.abs(dy)) < 3 / zoom) return;
    moved = true;
    if (!bounds) return;
    chart = ctl.movedLayout(f.object.chart, element, bounds, dx, dy, f.rect.w, f.rect.h);
    ctl.setLayoutPreview(chart);
  };
  const up = () => {
    window.removeEventListener('pointermove', mv);
    window.removeEventListener('pointerup', up);
    if (!moved) return click();
    ctl.setLayoutPreview(null);
    if (bounds) void ctl.update(chart);
  };
  window.addEventListener('pointermove', mv);
  window.addEventListener('pointerup', up);
}

/** The chart's context menu. */
export function chartMenu(ctl: ChartController, t: (k: string) => string): MenuEntry[] {
  const can = ctl.editableSelected();
  return [
    { id: 'chart-cut', label: t('cmd.cut'), shortcut: 'Ctrl+X', run: () => void writeSystemText(ctl.copy(true) ?? '') },
    { id: 'chart-copy', label: t('cmd.copy'), shortcut: 'Ctrl+C', run: () => void writeSystemText(ctl.copy(false) ?? '') },
    { id: 'chart-paste', label: t('cmd.paste'), shortcut: 'Ctrl+V', disabled: !ctl.hasClip(), run: () => void ctl.paste() },
    { separator: true },
    { id: 'chart-selectData', label: t('calc.chart.selectDataEllipsis'), disabled: !can, run: () => ctl.openDialog('chartSelectData') },
    { id: 'chart-changeType', label: t('calc.chart.changeTypeEllipsis'), disabled: !can, run: () => ctl.openDialog('chartChangeType') },
    { id: 'chart-move', label: t('calc.chart.moveEllipsis'), run: () => ctl.openDialog('chartMove') },
    { id: 'chart-format', label: t('calc.chart.formatAreaEllipsis'), disabled: !can, run: () => ctl.formatChartArea() },
    { separator: true },
    { id: 'chart-delete', label: t('calc.chart.delete'), shortcut: 'Del', run: () => ctl.remove() },
  ];
}
