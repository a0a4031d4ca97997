// The grid's pointer: selecting, pointing at cells while a formula is edited,
// dragging edges, splitters, page breaks and the fill handle, the buttons in
// cells, the context menus, a pinch and Ctrl+wheel zoom.

import { useEffect } from 'preact/hooks';
import { screenPos, sheetPos } from '../../grid/panes';
import type { Rect } from '../../protocol/types';
import type { Command } from '../commands';
import { COLUMN_MENU, ROW_MENU, cellMenu, menuEntries } from '../menus';
import { fillTarget, type FillMode } from '../../clipboard/ops';
import { LAST_ROW, LAST_COL, type GridHit, splitState, selRect, layoutOf, hitTest } from './layout';
import type { GridParts } from './parts';
import { cellPresses } from './contributions';
import { movePageBreak } from './pageBreaks';

/** The grid's pointer handlers. */
export function useGridPointer(parts: GridParts, commands: Map<string, Command>) {
  const { store, t, scroller, pinchZoom, wheelZoom, touches, pinch, guide, breakDrag, setMenu, fillDrag, setFillTip, point, gridBox, clientBox } = parts;
  /** Two touch points zoom the grid (50..200 %) around their midpoint; the zoom is stored when they lift. */
  const onTouchPointer = (e: PointerEvent): boolean => {
    if (e.pointerType !== 'touch') return false;
    const map = touches.current;
    if (e.type === 'pointerdown') map.set(e.pointerId, { x: e.clientX, y: e.clientY });
    else if (e.type === 'pointermove' && map.has(e.pointerId)) map.set(e.pointerId, { x: e.clientX, y: e.clientY });
    else if (e.type === 'pointerup' || e.type === 'pointercancel') map.delete(e.pointerId);
    const pts = [...map.values()];
    const dist = pts.length >= 2 ? Math.hypot(pts[0].x - pts[1].x, pts[0].y - pts[1].y) : 0;
    if (pts.length >= 2 && !pinch.current) {
      pinch.current = { d0: Math.max(1, dist), z0: store.sheetView().zoom, selection: store.getState().selection };
      return true;
    }
    if (pinch.current && pts.length >= 2) {
      pinchZoom.current = Math.max(50, Math.min(200, Math.round(((pinch.current.z0 * dist) / pinch.current.d0) * 100) / 100));
      store.scheduleFrame();
      return true;
    }
    if (pinch.current && pts.length < 2) {
      const zoom = pinchZoom.current;
      store.select(pinch.current.selection);
      pinch.current = null;
      pinchZoom.current = null;
      if (zoom !== null) void store.setSheetView({ zoom });
      return true;
    }
    return false;
  };


  useEffect(() => {
    store.cellBox = clientBox;
    return () => {
      if (store.cellBox === clientBox) store.cellBox = null;
    };
  });

  const onPointerDown = (e: PointerEvent) => {
    if (onTouchPointer(e)) return;
    if (e.button !== 0) return;
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    const p = point(e);
    if (p.x > sc.clientWidth || p.y > sc.clientHeight) return; // scrollbars
    const hit = hitTest(store, L, p.x, p.y, e.pointerType === 'touch');
    const st = store.getState();
    if (hit.kind === 'none') return;
    // a total row's menu, a filter's panel, a pivot field's button
    if (!st.edit) {
      const box = (row: number, col: number) => gridBox(L, row, col);
      for (const press of cellPresses()) {
        if (press(store, hit, p, box, clientBox)) {
          e.preventDefault();
          return;
        }
      }
    }
    store.controllers.comments.pressAt(hit.kind === 'cell' ? { row: hit.row, col: hit.col } : null);
    if (!st.edit && hit.kind === 'cell' && (e.ctrlKey || e.metaKey) && !e.shiftKey && store.cellAt(hit.row, hit.col)?.link) {
      // Ctrl+click follows the cell's link instead of adding to the selection
      e.preventDefault();
      store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      void store.controllers.comments.follow({ sheet: st.activeSheet, row: hit.row, col: hit.col });
      return;
    }
    const pointable = hit.kind === 'cell' || hit.kind === 'colHeader' || hit.kind === 'rowHeader';
    if (st.edit && pointable && store.editing.canPoint()) {
      e.preventDefault();
      const ed = store.editing.edit!;
      const pos = (h: GridHit): { a: { row: number; col: number }; f: { row: number; col: number } } | null =>
        h.kind === 'cell'
          ? { a: { row: h.row, col: h.col }, f: { row: h.row, col: h.col } }
          : h.kind === 'colHeader'
            ? { a: { row: 0, col: h.col }, f: { row: LAST_ROW, col: h.col } }
            : h.kind === 'rowHeader'
              ? { a: { row: h.row, col: 0 }, f: { row: h.row, col: LAST_COL } }
              : null;
      const p0 = pos(hit)!;
      const anchorAt = e.shiftKey && ed.point && ed.selStart === ed.point.end ? ed.point.anchor : p0.a;
      store.editing.pointRange(anchorAt, p0.f);
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const h = pos(hitTest(store, layoutOf(store, sc), q.x, q.y));
        if (h) store.editing.pointRange(anchorAt, h.f);
      };
      const up = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', up);
        store.editing.focusEditor();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', up);
      return;
    }
    if (st.edit && hit.kind !== 'colEdge' && hit.kind !== 'rowEdge' && !store.commitEditNow()) return;
    if (e.pointerType === 'touch' && hit.kind === 'cell') {
      // a touch on a cell selects it only as a tap: short, still, and not part of a pinch
      const t0 = performance.now();
      const x0 = e.clientX;
      const y0 = e.clientY;
      const up = (ev: PointerEvent) => {
        window.removeEventListener('pointerup', up);
        onTouchPointer(ev);
        if (pinch.current || performance.now() - t0 > 500 || Math.hypot(ev.clientX - x0, ev.clientY - y0) > 10) return;
        const sel = store.getState().selection;
        const single = sel.anchor.row === sel.focus.row && sel.anchor.col === sel.focus.col && !sel.range;
        if (single && sel.anchor.row === hit.row && sel.anchor.col === hit.col) store.editing.beginEdit(null, 'cell');
        else store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      };
      window.addEventListener('pointerup', up);
      return;
    }
    e.preventDefault();
    sc.focus({ preventScroll: true });
    const geo = store.geometry();
    const anchor = st.selection.anchor;
    const move = (fn: (h: GridHit) => void, up?: () => void) => {
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        fn(hitTest(store, layoutOf(store, sc), q.x, q.y));
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        up?.();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
    };
    if (hit.kind === 'splitter') {
      const sp = splitState(sc);
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const Lnow = layoutOf(store, sc);
        if (hit.axis !== 'y') sp.liveX = Math.max(0, Math.min(Lnow.width, q.x - Lnow.hx));
        if (hit.axis !== 'x') sp.liveY = Math.max(0, Math.min(Lnow.height, q.y - Lnow.hy));
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        const Lnow = layoutOf(store, sc);
        const patch: Record<string, number> = {};
        const settle = (v: number | null, size: number) => (v === null ? null : v < 8 || v > size - 8 ? 0 : Math.round(v * 15));
        const x = settle(sp.liveX, Lnow.width);
        const y = settle(sp.liveY, Lnow.height);
        if (x !== null) patch.splitX = x;
        if (y !== null) patch.splitY = y;
        sp.liveX = null;
        sp.liveY = null;
        if (Object.keys(patch).length) void store.setSheetView(patch);
        store.scheduleFrame();
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      return;
    }
    if (hit.kind === 'colEdge' || hit.kind === 'rowEdge') {
      const axis = hit.kind === 'colEdge' ? 'x' : 'y';
      const index = hit.kind === 'colEdge' ? hit.col : hit.row;
      const g = axis === 'x' ? geo.col : geo.row;
      const start = g.size(index);
      const startPos = axis === 'x' ? p.x : p.y;
      const zoomF = sc.getBoundingClientRect().width / Math.max(1, sc.offsetWidth) || 1;
      let size = start;
      const edgeScreen = () => (axis === 'x' ? (screenPos(g.offset(index), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) ?? 0) : (screenPos(g.offset(index), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) ?? 0));
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        size = Math.max(0, Math.round(start + ((axis === 'x' ? q.x : q.y) - startPos) / zoomF));
        guide.current = { axis, pos: edgeScreen() + size };
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        guide.current = null;
        store.scheduleFrame();
        if (size !== start) void (axis === 'x' ? store.setColWidth(index, size) : store.setRowHeight(index, size));
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      return;
    }
    if (hit.kind === 'pageBreak') {
      // Dragged to a cell, the break stands before that cell's row or column.
      const { axis, at } = hit;
      breakDrag.current = { axis, from: at, to: at };
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const Lnow = layoutOf(store, sc);
        const g = store.geometry();
        const sxq = sheetPos(q.x - Lnow.hx, Lnow.scrollX, Lnow.originX, Lnow.frozenW, Lnow.splitX, Lnow.scrollX0);
        const syq = sheetPos(q.y - Lnow.hy, Lnow.scrollY, Lnow.originY, Lnow.frozenH, Lnow.splitY, Lnow.scrollY0);
        breakDrag.current = { axis, from: at, to: Math.max(1, axis === 'rows' ? g.row.indexAt(syq) : g.col.indexAt(sxq)) };
        store.scheduleFrame();
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        const drag = breakDrag.current;
        breakDrag.current = null;
        store.scheduleFrame();
        if (!drag || !store.sheetInfo() || drag.to === drag.from) return;
        movePageBreak(store, axis, drag.from, drag.to);
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
      return;
    }
    if (hit.kind === 'outline') {
      const sheet = store.getState().activeSheet;
      void store.applyChecked(
        hit.index === undefined
          ? { type: 'showOutlineLevel', sheet, axis: hit.axis, level: hit.level }
          : { type: 'setOutlineCollapsed', sheet, axis: hit.axis, index: hit.index, collapsed: !hit.collapsed },
      );
      return;
    }
    if (hit.kind === 'corner') {
      store.select({ anchor: { row: 0, col: 0 }, focus: { row: LAST_ROW, col: LAST_COL } });
      return;
    }
    if (hit.kind === 'colHeader') {
      const a = e.shiftKey ? anchor.col : hit.col;
      store.select({ anchor: { row: 0, col: a }, focus: { row: LAST_ROW, col: hit.col } });
      move(
        (h) => h.kind === 'colHeader' && store.select({ anchor: { row: 0, col: a }, focus: { row: LAST_ROW, col: h.col } }),
        () => void store.clip.selectionDone(),
      );
      return;
    }
    if (hit.kind === 'rowHeader') {
      const a = e.shiftKey ? anchor.row : hit.row;
      store.select({ anchor: { row: a, col: 0 }, focus: { row: hit.row, col: LAST_COL } });
      move(
        (h) => h.kind === 'rowHeader' && store.select({ anchor: { row: a, col: 0 }, focus: { row: h.row, col: LAST_COL } }),
        () => void store.clip.selectionDone(),
      );
      return;
    }
    if (hit.kind === 'fillHandle') {
      const src = selRect(st.selection);
      const drag: { src: Rect; target: Rect | null } = { src, target: null };
      fillDrag.current = drag;
      let mode: FillMode = 'auto';
      let seq = 0;
      const sheet = st.activeSheet;
      const mv = (ev: PointerEvent) => {
        const q = point(ev);
        const h = hitTest(store, layoutOf(store, sc), q.x, q.y);
        mode = ev.ctrlKey || ev.metaKey ? 'alternate' : 'auto';
        const next = h.kind === 'cell' ? fillTarget(src, h) : h.kind === 'fillHandle' ? null : drag.target;
        if (JSON.stringify(next) === JSON.stringify(drag.target)) {
          setFillTip((tip) => (tip ? { ...tip, x: ev.clientX + 14, y: ev.clientY + 16 } : tip));
          return;
        }
        drag.target = next;
        store.scheduleFrame();
        const my = ++seq;
        if (!next) return setFillTip(null);
        const at = { x: ev.clientX + 14, y: ev.clientY + 16 };
        store.api.fillPreview(sheet, src, next, mode).then(
          (text) => my === seq && setFillTip(text ? { ...at, text } : null),
          () => my === seq && setFillTip(null),
        );
      };
      const end = () => {
        window.removeEventListener('pointermove', mv);
        window.removeEventListener('pointerup', end);
        window.removeEventListener('pointercancel', end);
        seq++;
        fillDrag.current = null;
        setFillTip(null);
        store.scheduleFrame();
        if (drag.target) void store.clip.fill(drag.target, mode);
      };
      window.addEventListener('pointermove', mv);
      window.addEventListener('pointerup', end);
      window.addEventListener('pointercancel', end);
      return;
    }
    if (hit.kind === 'cell') {
      const a = e.shiftKey ? anchor : { row: hit.row, col: hit.col };
      store.select({ anchor: a, focus: { row: hit.row, col: hit.col } });
      move(
        (h) => h.kind === 'cell' && store.select({ anchor: a, focus: { row: h.row, col: h.col } }),
        () => void store.clip.selectionDone(),
      );
    }
  };

  const onDblClick = (e: MouseEvent) => {
    const L = layoutOf(store, scroller.current!);
    const p = point(e);
    const hit = hitTest(store, L, p.x, p.y);
    if (hit.kind === 'splitter') void store.setSheetView(hit.axis === 'both' ? { splitX: 0, splitY: 0 } : hit.axis === 'x' ? { splitX: 0 } : { splitY: 0 });
    else if (hit.kind === 'colEdge') void store.autofitCols([hit.col]);
    else if (hit.kind === 'rowEdge') void store.autofitRow(hit.row);
    else if (hit.kind === 'fillHandle') void store.clip.fillToData();
    else if (hit.kind === 'cell' && !store.getState().edit) {
      if (store.cellAt(hit.row, hit.col)?.pivot) void store.controllers.pivots.doubleClick(hit.row, hit.col).then((done) => !done && store.controllers.pivots.refuseEdit());
      else store.beginEditHook?.('edit');
    }
  };

  const onContextMenu = (e: MouseEvent) => {
    e.preventDefault();
    const L = layoutOf(store, scroller.current!);
    const p = point(e);
    const hit = hitTest(store, L, p.x, p.y);
    const sel = selRect(store.getState().selection);
    if (hit.kind === 'cell') {
      if (!(hit.row >= sel.r0 && hit.row <= sel.r1 && hit.col >= sel.c0 && hit.col <= sel.c1)) store.select({ anchor: { row: hit.row, col: hit.col }, focus: { row: hit.row, col: hit.col } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.cell'), items: menuEntries(cellMenu(!!store.controllers.tables.active()), commands) });
    } else if (hit.kind === 'colHeader' || hit.kind === 'colEdge') {
      const whole = sel.r0 === 0 && sel.r1 === LAST_ROW && hit.col >= sel.c0 && hit.col <= sel.c1;
      if (!whole) store.select({ anchor: { row: 0, col: hit.col }, focus: { row: LAST_ROW, col: hit.col } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.column'), items: menuEntries(COLUMN_MENU, commands) });
    } else if (hit.kind === 'rowHeader' || hit.kind === 'rowEdge') {
      const whole = sel.c0 === 0 && sel.c1 === LAST_COL && hit.row >= sel.r0 && hit.row <= sel.r1;
      if (!whole) store.select({ anchor: { row: hit.row, col: 0 }, focus: { row: hit.row, col: LAST_COL } });
      setMenu({ x: e.clientX, y: e.clientY, label: t('calc.menu.row'), items: menuEntries(ROW_MENU, commands) });
    }
  };

  const onPointerMove = (e: PointerEvent) => {
    if (onTouchPointer(e)) return;
    if (e.buttons) return;
    const hit = hitTest(store, layoutOf(store, scroller.current!), point(e).x, point(e).y, e.pointerType === 'touch');
    store.controllers.comments.hoverAt(hit.kind === 'cell' ? { sheet: store.getState().activeSheet, row: hit.row, col: hit.col } : null);
    const cursor = hit.kind === 'splitter' ? (hit.axis === 'both' ? 'move' : hit.axis === 'x' ? 'col-resize' : 'row-resize') : hit.kind === 'colEdge' ? 'col-resize' : hit.kind === 'rowEdge' ? 'row-resize' : hit.kind === 'fillHandle' ? 'crosshair' : hit.kind === 'outline' ? 'pointer' : hit.kind === 'pageBreak' ? (hit.axis === 'rows' ? 'row-resize' : 'col-resize') : hit.kind === 'cell' ? (store.getState().painter ? 'copy' : 'cell') : 'default';
    if (scroller.current!.style.cursor !== cursor) scroller.current!.style.cursor = cursor;
  };

  const onWheel = (e: WheelEvent) => {
    // Ctrl with the wheel zooms, in steps of 10 %, as the page's zoom allows
    // (10 to 400 %): a wheel's notch is a step, a touchpad's small movements
    // add up to one.
    if ((e.ctrlKey || e.metaKey) && e.deltaY) {
      e.preventDefault();
      const dy = e.deltaY * (e.deltaMode === 1 ? 20 : e.deltaMode === 2 ? 400 : 1);
      const acc = Math.sign(dy) === Math.sign(wheelZoom.current) ? wheelZoom.current + dy : dy;
      if (Math.abs(acc) < 40) {
        wheelZoom.current = acc;
        return;
      }
      wheelZoom.current = 0;
      const zoom = store.sheetView().zoom;
      const next = Math.max(10, Math.min(400, acc < 0 ? Math.floor(zoom / 10) * 10 + 10 : Math.ceil(zoom / 10) * 10 - 10));
      if (next !== zoom) void store.setSheetView({ zoom: next });
      return;
    }
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    if (L.splitX <= 0 && L.splitY <= 0) return;
    const p = point(e);
    const unit = e.deltaMode === 1 ? 20 : e.deltaMode === 2 ? 400 : 1;
    const sp = splitState(sc);
    const dy = e.deltaY * unit;
    const dx = (e.shiftKey && !e.deltaX ? e.deltaY : e.deltaX) * unit;
    if (L.splitY > 0 && p.y - L.hy < L.splitY && !e.shiftKey && dy) {
      e.preventDefault();
      sp.scrollY0 = Math.max(0, sp.scrollY0 + dy);
      store.scheduleFrame();
    } else if (L.splitX > 0 && p.x - L.hx < L.splitX && dx) {
      e.preventDefault();
      sp.scrollX0 = Math.max(0, sp.scrollX0 + dx);
      store.scheduleFrame();
    }
  };

  return { onTouchPointer, onPointerDown, onPointerMove, onDblClick, onContextMenu, onWheel };
}
