// The floating-object layer over the grid: one positioned frame per object
// (its content drawn by the feature) at its place in the stacking order, the
// selected frame's border, its eight handles above every object, and the
// pointer and keys on them. A press picks a handle of the
// selected frame or the frame itself; a drag starts after DRAG_THRESHOLD
// sheet pixels and reports the rectangle it makes (Alt snaps to cell edges,
// except in crop mode). The layer keeps no object state: features pass their
// items and take the callbacks.

import { useEffect, useRef } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { DRAG_THRESHOLD, HANDLES, HANDLES_Z, handleAt, handlePoint, handleReach, moveRect, resizeRect, stackZ, type AxesGeometry, type Handle, type PxRect } from './frames';
import type { GridScreen } from '../store/controllers';
import './objects.css';

/** The grid's mapping from sheet pixels to the grid element's pixels: the part of the grid's own screen a frame layer reads. */
export type FrameScreen = Pick<GridScreen, 'left' | 'top' | 'width' | 'height' | 'x' | 'y'>;

export interface FrameItem {
  /** unique within the layer */
  key: string;
  rect: PxRect;
  /** the object's stacking position (its record's `zIndex`) */
  z?: number;
  selected?: boolean;
  /** the selected frame's handles: white circles to resize, black squares to crop */
  handles?: 'resize' | 'crop';
  /** accessible name */
  label?: string;
  testId?: string;
  attrs?: Record<`data-${string}`, string>;
  children?: ComponentChildren;
}

export type Grip = 'move' | Handle;

export interface FrameDrag {
  key: string;
  grip: Grip;
  /** the rectangle at the press */
  start: PxRect;
  /** the rectangle the drag makes now */
  rect: PxRect;
}

export interface FrameLayerProps {
  screen: FrameScreen;
  geometry: AxesGeometry;
  /** the grid's zoom as a factor (1 at 100 %) */
  zoom: number;
  items: FrameItem[];
  testId?: string;
  /** a class of the layer beside its own, for the kind's looks */
  class?: string;
  /** A press on an item (after any cell edit is committed); false starts nothing. */
  onPress(key: string, grip: Grip, e: PointerEvent): boolean;
  /** The drag moved: show `d.rect`. */
  onDrag(d: FrameDrag): void;
  /** The drag ended with the pointer released. */
  onDrop(d: FrameDrag): void;
  /** The drag was cancelled (pointer cancel): drop the preview. */
  onCancel?(key: string): void;
  /** A press in the grid outside every frame. */
  onOutside?(): void;
  /** A key while the grid has focus; true when taken. */
  onKey?(e: KeyboardEvent): boolean;
  onDblClick?(key: string): void;
}

/** Starts the pointer gesture of a press on one frame. */
function startGesture(p: FrameLayerProps, item: FrameItem, handleHint: Handle | null, e: PointerEvent, layer: HTMLElement): void {
  if (e.button !== 0) return;
  e.stopPropagation();
  e.preventDefault();
  const zoom = p.zoom || 1;
  const box = layer.getBoundingClientRect();
  // the press as a sheet point, through the item's place on the layer
  const sx = item.rect.x + ((e.clientX - box.left) / zoom - (p.screen.x(item.rect.x) - p.screen.left));
  const sy = item.rect.y + ((e.clientY - box.top) / zoom - (p.screen.y(item.rect.y) - p.screen.top));
  const grip: Grip = item.selected && item.handles ? (handleAt(item.rect, sx, sy) ?? handleHint ?? 'move') : 'move';
  if (!p.onPress(item.key, grip, e)) return;
  const start = item.rect;
  const crop = item.handles === 'crop';
  const x0 = e.clientX;
  const y0 = e.clientY;
  let last: FrameDrag | null = null;
  const move = (ev: PointerEvent) => {
    const dx = (ev.clientX - x0) / zoom;
    const dy = (ev.clientY - y0) / zoom;
    if (!last && Math.hypot(dx, dy) < DRAG_THRESHOLD) return;
    const snap = ev.altKey && !(crop && grip !== 'move') ? p.geometry : undefined;
    const rect = grip === 'move' ? moveRect(start, dx, dy, snap) : resizeRect(start, grip, dx, dy, snap);
    last = { key: item.key, grip, start, rect };
    p.onDrag(last);
  };
  const end = (ev: PointerEvent) => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', end);
    window.removeEventListener('pointercancel', end);
    if (!last) return;
    if (ev.type === 'pointercancel') p.onCancel?.(item.key);
    else p.onDrop(last);
  };
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', end);
  window.addEventListener('pointercancel', end);
}

export function FrameLayer(p: FrameLayerProps) {
  const layer = useRef<HTMLDivElement>(null);
  const props = useRef(p);
  props.current = p;

  // presses elsewhere in the grid, and keys while the grid has focus (the
  // feature decides whether an item is selected)
  useEffect(() => {
    const el = layer.current;
    const grid = el?.closest('.mv-grid');
    if (!el || !grid) return;
    const down = (e: Event) => {
      if (!el.contains(e.target as Node)) props.current.onOutside?.();
    };
    const key = (e: KeyboardEvent) => {
      const active = document.activeElement;
      if (!active || !grid.contains(active) || !active.matches('[data-calc-grid]')) return;
      if (props.current.onKey?.(e)) {
        e.preventDefault();
        e.stopPropagation();
      }
    };
    grid.addEventListener('pointerdown', down, true);
    window.addEventListener('keydown', key, true);
    return () => {
      grid.removeEventListener('pointerdown', down, true);
      window.removeEventListener('keydown', key, true);
    };
  }, []);

  const { screen } = p;
  const lx = (v: number) => screen.x(v) - screen.left;
  const ly = (v: number) => screen.y(v) - screen.top;
  const shown = (r: PxRect, x: number, y: number) => !(x + r.w < -20 || y + r.h < -20 || x > screen.width + 20 || y > screen.height + 20);
  const wheel = (e: WheelEvent) => {
    // a frame over the grid scrolls the grid, as the cells under it would
    const sc = layer.current?.closest('.mv-grid')?.querySelector<HTMLElement>('[data-calc-grid]');
    if (!sc) return;
    e.preventDefault();
    sc.scrollBy(e.deltaX, e.deltaY);
  };
  return (
    <div
      ref={layer}
      class={p.class ? `mv-object-layer ${p.class}` : 'mv-object-layer'}
      data-testid={p.testId}
      style={{ left: `${screen.left}px`, top: `${screen.top}px`, width: `${screen.width}px`, height: `${screen.height}px` }}
    >
      {p.items.map((item) => {
        const r = item.rect;
        const x = lx(r.x);
        const y = ly(r.y);
        if (!shown(r, x, y)) return null;
        return (
          <div
            key={item.key}
            class={`mv-object${item.selected ? ' mv-selected' : ''}`}
            data-testid={item.testId}
            data-selected={item.selected ? '' : undefined}
            role="img"
            aria-label={item.label}
            {...item.attrs}
            style={{ left: `${x}px`, top: `${y}px`, width: `${r.w}px`, height: `${r.h}px`, zIndex: stackZ(item.z) }}
            onPointerDown={(e) => layer.current && startGesture(p, item, null, e, layer.current)}
            onWheel={wheel}
            onDblClick={(e) => {
              e.stopPropagation();
              p.onDblClick?.(item.key);
            }}
          >
            <div class="mv-object-content">{item.children}</div>
            {item.selected && item.handles && <div class="mv-object-frame" />}
          </div>
        );
      })}
      {p.items.map((item) => {
        // the selected object's handles lie above every object, whichever covers it
        const r = item.rect;
        const x = lx(r.x);
        const y = ly(r.y);
        if (!item.selected || !item.handles || !shown(r, x, y)) return null;
        const reach = handleReach(r);
        return (
          <div
            key={`${item.key}-handles`}
            class="mv-object-handles"
            data-testid="object-handles"
            style={{ left: `${x}px`, top: `${y}px`, width: `${r.w}px`, height: `${r.h}px`, zIndex: HANDLES_Z }}
            // a handle's reach covers what lies under it (a chart's title under the top one): the
            // second click of a double-click that selected the object lands here
            onDblClick={(e) => {
              e.stopPropagation();
              p.onDblClick?.(item.key);
            }}
          >
            {HANDLES.map((h) => {
              const c = handlePoint({ x: 0, y: 0, w: r.w, h: r.h }, h);
              return (
                <div
                  key={h}
                  class={`mv-object-grip mv-grip-${item.handles} mv-g-${h}`}
                  data-testid={`object-handle-${h}`}
                  style={{ left: `${c.x - reach}px`, top: `${c.y - reach}px`, width: `${2 * reach}px`, height: `${2 * reach}px` }}
                  onPointerDown={(e) => layer.current && startGesture(p, item, h, e, layer.current)}
                >
                  <span />
                </div>
              );
            })}
          </div>
        );
      })}
    </div>
  );
}
