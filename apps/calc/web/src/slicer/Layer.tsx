// The slicer layer over the grid: one box per slicer of the active sheet
// with its caption bar (caption, Multi-Select, Clear Filter) and its item
// buttons, only the buttons in view drawn so a list of any length scrolls
// freely. A press on the box selects it and, after 3 sheet pixels, moves it;
// the selected box's corner handles resize it (40 px at least); the whole
// gesture sends one command at its end. Names, captions and item texts are
// text nodes only.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useGridScreen } from '../objects/screen';
import { DRAG_THRESHOLD, HANDLES_Z, moveRect, resizeRect, stackZ, type Handle, type PxRect } from '../objects/frames';
import type { GridScreen } from '../annotations/controller';
import { slicers, type SlicerController } from './controller';
import {
  MIN_SIZE,
  allSelected,
  buttonGrid,
  buttonPlace,
  captionShown,
  itemText,
  slicerColors,
  visibleItems,
  type SlicerView,
} from './logic';
import './slicer.css';

const CORNERS: readonly Handle[] = ['nw', 'ne', 'se', 'sw'];
const HIT = 24;

export function useSlicers(): SlicerController {
  const ctl = slicers(useCalcStore());
  const [, setV] = useState(0);
  useEffect(() => ctl.subscribe(() => setV(ctl.version)), [ctl]);
  return ctl;
}

/** Redraws only when the selected slicer changes (not on every drag step). */
export function useSlicerSelection(): void {
  const ctl = slicers(useCalcStore());
  const key = () => `${ctl.selected?.sheet}:${ctl.selected?.id}`;
  const [, setKey] = useState(key);
  useEffect(() => ctl.subscribe(() => setKey(key())), [ctl]);
}

interface BoxProps {
  ctl: SlicerController;
  view: SlicerView;
  rect: PxRect;
  screen: GridScreen;
  zoom: number;
  selected: boolean;
}

function ItemList({ ctl, view, rect }: { ctl: SlicerController; view: SlicerView; rect: PxRect }) {
  const t = useT();
  const theme = useCalcStore().theme();
  const [scroll, setScroll] = useState(0);
  const s = view.slicer;
  const colors = slicerColors(s.style, theme);
  const grid = buttonGrid(s, rect, view.items.length);
  const { first, last } = visibleItems(grid, scroll, view.items.length);
  const buttons = [];
  for (let i = first; i <= last; i++) {
    const item = view.items[i];
    const at = buttonPlace(grid, i);
    const on = item.selected;
    buttons.push(
      <button
        key={i}
        type="button"
        class="mv-slicer-item"
        data-testid="slicer-item"
        data-item={item.name}
        data-selected={on ? '' : undefined}
        data-nodata={item.hasData ? undefined : ''}
        aria-pressed={on}
        tabIndex={-1}
        style={{
          left: `${at.x}px`,
          top: `${at.y}px`,
          width: `${grid.bw}px`,
          height: `${grid.bh}px`,
          background: on ? colors.on : colors.off,
          color: item.hasData ? (on ? colors.onText : colors.offText) : colors.noData,
          borderColor: colors.border,
        }}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={(e) => void ctl.click(s.id, i, e.ctrlKey || e.metaKey)}
      >
        {itemText(item.name, t('calc.slicer.blank'))}
      </button>,
    );
  }
  return (
    <div class="mv-slicer-list" data-testid="slicer-items" style={{ top: `${grid.top}px` }} onScroll={(e) => setScroll((e.currentTarget as HTMLElement).scrollTop)}>
      <div style={{ height: `${grid.content}px` }}>{buttons}</div>
    </div>
  );
}

function SlicerBox({ ctl, view, rect, screen, zoom, selected }: BoxProps) {
  const t = useT();
  const store = useCalcStore();
  const box = useRef<HTMLDivElement>(null);
  const s = view.slicer;
  const colors = slicerColors(s.style, store.theme());
  const multi = ctl.isMulti(s.id);
  const everything = allSelected(view.items);
  const sheet = store.getState().activeSheet;

  const gesture = (e: PointerEvent, grip: 'move' | Handle) => {
    if (e.button !== 0) return;
    const target = e.target as HTMLElement;
    // the grid under the box never sees the press
    e.stopPropagation();
    // a press on the list's scroll bar scrolls it
    if (grip === 'move' && target.classList.contains('mv-slicer-list') && e.offsetX >= target.clientWidth) return;
    if (store.getState().edit && !store.commitEditNow()) return;
    if (store.getState().edit) return;
    ctl.select(sheet, s.id);
    box.current?.focus({ preventScroll: true });
    const start = rect;
    const x0 = e.clientX;
    const y0 = e.clientY;
    const z = zoom || 1;
    let last: PxRect | null = null;
    const move = (ev: PointerEvent) => {
      const dx = (ev.clientX - x0) / z;
      const dy = (ev.clientY - y0) / z;
      if (!last && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
      last = grip === 'move' ? moveRect(start, dx, dy) : resizeRect(start, grip, dx, dy, undefined, MIN_SIZE);
      ctl.setPreview({ id: s.id, rect: last });
    };
    const end = (ev: PointerEvent) => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
      if (!last) return;
      if (ev.type === 'pointercancel') ctl.setPreview(null);
      else void ctl.setRect(s.id, last);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
    e.preventDefault();
  };

  const onKey = (e: KeyboardEvent) => {
    // by the key's place too, where Alt makes another character of it
    const key = e.key.toLowerCase();
    if (e.altKey && (key === 's' || e.code === 'KeyS')) ctl.toggleMulti(s.id);
    else if (e.altKey && (key === 'c' || e.code === 'KeyC')) void ctl.clear(s.id);
    else if ((e.key === 'Delete' || e.key === 'Backspace') && e.target === box.current) {
      void ctl.remove(s.id).finally(() => store.focusGrid());
    } else if (e.key === 'Escape') {
      ctl.deselect();
      store.focusGrid();
    } else return;
    e.preventDefault();
    e.stopPropagation();
  };

  const label = s.caption || s.name;
  const left = screen.x(rect.x) - screen.left;
  const top = screen.y(rect.y) - screen.top;
  return (
    <>
      <div
        ref={box}
        class={`mv-slicer${selected ? ' mv-selected' : ''}`}
        role="group"
        aria-label={t('calc.slicer.label', { name: s.name })}
        data-testid="slicer"
        data-slicer={s.name}
        data-selected={selected ? '' : undefined}
        tabIndex={0}
        style={{
          left: `${left}px`,
          top: `${top}px`,
          width: `${rect.w}px`,
          height: `${rect.h}px`,
          zIndex: stackZ(s.zIndex),
          background: colors.background,
          borderColor: colors.frame,
        }}
        onPointerDown={(e) => gesture(e, 'move')}
        onKeyDown={onKey}
        onWheel={(e) => e.stopPropagation()}
      >
        {captionShown(s) && (
          <div class="mv-slicer-caption" style={{ color: colors.caption }}>
            <span class="mv-slicer-title" data-testid="slicer-caption">
              {label}
            </span>
            <button
              type="button"
              class="mv-slicer-tool"
              data-testid="slicer-multi"
              aria-pressed={multi}
              title={t('calc.slicer.multiTip')}
              aria-label={t('calc.slicer.multi')}
              onPointerDown={(e) => e.stopPropagation()}
              onClick={() => {
                ctl.select(sheet, s.id);
                ctl.toggleMulti(s.id);
              }}
            >
              ☰
            </button>
            <button
              type="button"
              class="mv-slicer-tool"
              data-testid="slicer-clear"
              disabled={everything}
              title={t('calc.slicer.clearTip')}
              aria-label={t('calc.slicer.clear')}
              onPointerDown={(e) => e.stopPropagation()}
              onClick={() => {
                ctl.select(sheet, s.id);
                void ctl.clear(s.id);
              }}
            >
              ⨯
            </button>
          </div>
        )}
        <ItemList ctl={ctl} view={view} rect={rect} />
      </div>
      {selected && (
        // the corner handles lie above every drawing object, whichever covers the box
        <div class="mv-object-handles" style={{ left: `${left}px`, top: `${top}px`, width: `${rect.w}px`, height: `${rect.h}px`, zIndex: HANDLES_Z }}>
          {CORNERS.map((h) => (
            <div
              key={h}
              class={`mv-slicer-grip mv-g-${h}`}
              data-testid={`slicer-handle-${h}`}
              style={{ left: `${(h.includes('w') ? 0 : rect.w) - HIT / 2}px`, top: `${(h.startsWith('n') ? 0 : rect.h) - HIT / 2}px`, width: `${HIT}px`, height: `${HIT}px` }}
              onPointerDown={(e) => gesture(e, h)}
            >
              <span />
            </div>
          ))}
        </div>
      )}
    </>
  );
}

export function SlicerLayer() {
  const store = useCalcStore();
  const ctl = useSlicers();
  const sheet = useStoreSlice((s) => s.activeSheet);
  useStoreSlice((s) => s.info);
  useStoreSlice((s) => s.version);
  const screen = useGridScreen();
  const [el, setEl] = useState<HTMLDivElement | null>(null);
  const [, force] = useState(0);

  useEffect(() => {
    ctl.positioner = () => force((n) => n + 1);
    const grid = el?.closest('.mv-grid');
    const down = (e: Event) => {
      if (el && !el.contains(e.target as Node)) ctl.deselect();
    };
    grid?.addEventListener('pointerdown', down, true);
    return () => {
      ctl.positioner = null;
      grid?.removeEventListener('pointerdown', down, true);
    };
  }, [ctl, el]);

  if (!screen || screen.sheet !== sheet || !store.getState().info) return null;
  const views = ctl.of(sheet);
  if (views.length === 0) return null;
  const sel = ctl.active();
  const zoom = store.sheetView().zoom / 100;
  return (
    <div
      ref={setEl}
      class="mv-object-layer mv-slicer-layer"
      data-testid="slicer-layer"
      style={{ left: `${screen.left}px`, top: `${screen.top}px`, width: `${screen.width}px`, height: `${screen.height}px` }}
    >
      {views.map((view) => {
        const rect = ctl.rect(view, sheet);
        const x = screen.x(rect.x) - screen.left;
        const y = screen.y(rect.y) - screen.top;
        if (x + rect.w < -20 || y + rect.h < -20 || x > screen.width + 20 || y > screen.height + 20) return null;
        return <SlicerBox key={view.slicer.id} ctl={ctl} view={view} rect={rect} screen={screen} zoom={zoom} selected={sel?.slicer.id === view.slicer.id} />;
      })}
    </div>
  );
}
