// The parts of one grid that its concerns share: the elements, the state of a
// drag or a pinch in progress, the open menu, and the boxes of cells on screen.

import { useRef, useState } from 'preact/hooks';
import { screenPos } from '../../grid/panes';
import type { Rect } from '../../protocol/types';
import type { Selection } from '../../store/store';
import { type MenuEntry } from '../Menu';
import { useCalcStore, useT } from '../useStore';
import type { BreakAxis } from '../../grid/marks';
import { type Layout, layoutOf } from './layout';

/** The grid's elements and shared state; made once per grid view. */
export function useGridParts() {
  const store = useCalcStore();
  const t = useT();
  const root = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const spacer = useRef<HTMLDivElement>(null);
  const a11yRow = useRef<HTMLDivElement>(null);
  const a11yCell = useRef<HTMLDivElement>(null);
  const editorBox = useRef<HTMLDivElement>(null);
  // a pinch zoom in progress (percent), shown at once and stored when the pinch ends
  const pinchZoom = useRef<number | null>(null);
  // Ctrl+wheel movement not yet worth a zoom step
  const wheelZoom = useRef(0);
  const touches = useRef(new Map<number, { x: number; y: number }>());
  const pinch = useRef<{ d0: number; z0: number; selection: Selection } | null>(null);
  const grown = useRef({ rows: 0, cols: 0, sheet: -1 });
  const guide = useRef<{ axis: 'x' | 'y'; pos: number } | null>(null);
  // a page-break line of Page Break Preview being dragged
  const breakDrag = useRef<{ axis: BreakAxis; from: number; to: number } | null>(null);
  const frame = useRef(0);
  const [menu, setMenu] = useState<{ x: number; y: number; label: string; items: MenuEntry[] } | null>(null);
  // the fill handle's drag: the target beyond the selection, and the preview text beside the pointer
  const fillDrag = useRef<{ src: Rect; target: Rect | null } | null>(null);
  const [fillTip, setFillTip] = useState<{ x: number; y: number; text: string } | null>(null);
  const fillOpts = useRef<HTMLButtonElement>(null);
  const flashHint = useRef<HTMLDivElement>(null);

  /** A client point in the grid's own (unzoomed) pixels. */
  const point = (e: { clientX: number; clientY: number }) => {
    const el = root.current!;
    const r = el.getBoundingClientRect();
    const f = r.width / Math.max(1, el.offsetWidth) || 1;
    return { x: (e.clientX - r.left) / f, y: (e.clientY - r.top) / f };
  };

  /** A cell's box in grid coordinates (as `point` gives them); null off screen. */
  const gridBox = (L: Layout, row: number, col: number) => {
    const geo = store.geometry();
    const x = screenPos(geo.col.offset(col), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
    const y = screenPos(geo.row.offset(row), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
    if (x === null || y === null) return null;
    return { x: L.hx + x, y: L.hy + y, w: geo.col.size(col), h: geo.row.size(row) };
  };
  /** The same box in window coordinates. */
  const clientBox = (row: number, col: number) => {
    const el = root.current;
    const sc = scroller.current;
    if (!el || !sc) return null;
    const b = gridBox(layoutOf(store, sc), row, col);
    if (!b) return null;
    const r = el.getBoundingClientRect();
    const f = r.width / Math.max(1, el.offsetWidth) || 1;
    return { x: r.left + b.x * f, y: r.top + b.y * f, w: b.w * f, h: b.h * f };
  };
  return { store, t, root, scroller, canvas, spacer, a11yRow, a11yCell, editorBox, pinchZoom, wheelZoom, touches, pinch, grown, guide, breakDrag, frame, menu, setMenu, fillDrag, fillTip, setFillTip, fillOpts, flashHint, point, gridBox, clientBox };
}

export type GridParts = ReturnType<typeof useGridParts>;
