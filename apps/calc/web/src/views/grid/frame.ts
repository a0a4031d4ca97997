// The grid's frame: its size and scrolling, the painting of its panes, headings
// and marks on every change, and the store's questions about the view (what
// shows, where to split, how to reveal a cell).

import { useEffect } from 'preact/hooks';
import { drawHeaders } from '../../grid/headers';
import { paintPane, type CfResult } from '../../grid/paint';
import { revealScroll, screenPos, sheetPos, type Segment } from '../../grid/panes';
import { prepareCanvas, runOps } from '../../grid/run';
import { circleOps, runEllipses } from '../../grid/marks';
import { MAX_COLS, MAX_ROWS } from '../../grid/geometry';
import type { Rect } from '../../protocol/types';
import { cellName, findRefs } from '../../formula/tokenizer';
import type { EditState } from '../../store/edit';
import { union } from '../../clipboard/ops';
import { framePaint, panePaint } from './contributions';
import { pageBreakPreview } from './pageBreaks';
import type { BreakAxis } from '../../grid/marks';
import { LAST_ROW, LAST_COL, splitState, selRect, rectName, activeCellLabel, gutterLayout, drawGutters, layoutOf, sizeSpacer } from './layout';
import type { GridParts } from './parts';

// How far the grid scrolls: a margin past the cells loaded so far (the
// scroll bar's size only: it grows as scrolling reaches its end) and past
// what scrolling or a revealed cell has grown it to, within the sheet.
function scrollExtent(ext: { lastRow: number; lastCol: number }, grown: { rows: number; cols: number }): { rows: number; cols: number } {
  return {
    rows: Math.min(MAX_ROWS, Math.max(200, ext.lastRow + 51, grown.rows)),
    cols: Math.min(MAX_COLS, Math.max(30, ext.lastCol + 11, grown.cols)),
  };
}

/** Draws the grid on every change and answers the store's questions about the view. */
export function useGridFrame(parts: GridParts): void {
  const { store, t, root, scroller, canvas, spacer, a11yRow, a11yCell, editorBox, pinchZoom, grown, guide, breakDrag, frame, fillDrag, fillOpts, flashHint, gridBox } = parts;
  useEffect(() => {
    const sc = scroller.current!;
    const draw = () => {
      frame.current = 0;
      const st = store.getState();
      const sheet = st.activeSheet;
      const el = root.current;
      if (!el || !st.info) return;
      if (grown.current.sheet !== sheet) grown.current = { rows: 0, cols: 0, sheet };
      const geo = store.geometry();
      const ext = store.usedExtent();
      const L = layoutOf(store, sc);
      // scrollable extent
      const lastVisRow = geo.row.indexAt(L.scrollY + L.height);
      const lastVisCol = geo.col.indexAt(L.scrollX + L.width);
      const near = scrollExtent(ext, grown.current);
      if (L.scrollY + L.height >= geo.row.offset(near.rows) - 4 * geo.row.defaultSize)
        grown.current.rows = Math.max(grown.current.rows, lastVisRow + 100);
      if (L.scrollX + L.width >= geo.col.offset(near.cols) - 2 * geo.col.defaultSize)
        grown.current.cols = Math.max(grown.current.cols, lastVisCol + 20);
      const { rows: R, cols: C } = scrollExtent(ext, grown.current);
      sizeSpacer(spacer.current!, L, geo, R, C);
      const cache = store.cache(sheet);
      const z = (pinchZoom.current ?? store.sheetView().zoom) / 100;
      // A zoomed element's percentage size is not scaled with it: the grid is
      // given its area's size in its own zoomed pixels, so it fills the area
      // (scroll bars included) at every zoom.
      const area = el.parentElement!;
      const w = z === 1 ? '' : `${area.clientWidth / z}px`;
      const h = z === 1 ? '' : `${area.clientHeight / z}px`;
      if (el.style.zoom !== String(z)) el.style.zoom = String(z);
      if (el.style.width !== w) el.style.width = w;
      if (el.style.height !== h) el.style.height = h;
      const ctx = prepareCanvas(canvas.current!, L.hx + L.width, L.hy + L.height, z);
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(0, 0, L.hx + L.width, L.hy + L.height);
      const sel = selRect(st.selection);
      const view = store.sheetView();
      // the features' filter buttons, table and pivot looks, pivot buttons and sparklines
      const { filterButtons, tableLook, pivotButton, textShift, pivotPlaceholders, sparklines: sparkFrame } = framePaint(store, sheet, t);
      const anchor = store.activeAnchor();
      const totalsButton = !st.edit && store.controllers.tables.totalsCellAt(anchor.row, anchor.col) ? anchor : null;
      const preview = st.pageBreakPreview ? pageBreakPreview(store) : null;
      const drag = breakDrag.current;
      // A line being dragged is shown where it would go, as a manual break.
      const moved = (lines: readonly { at: number; manual: boolean }[], axis: BreakAxis) =>
        drag && drag.axis === axis ? [...lines.filter((l) => l.at !== drag.from), { at: drag.to, manual: true }] : lines;
      const pageMarks = preview ? { marks: { ...preview, rows: moved(preview.rows, 'rows'), cols: moved(preview.cols, 'cols') }, label: (n: number) => t('calc.view.page', { n }) } : null;
      const tools = store.controllers.calcTools;
      const formulaText = tools.r1c1() ? (c: { input: string; row: number; col: number }) => tools.displayInput(c.input, c.row, c.col) : undefined;
      const notes = store.controllers.comments;
      const panes: { cs: Segment; rs: Segment }[] = [];
      for (const rs of [...L.rowSegs].reverse()) for (const cs of [...L.colSegs].reverse()) if (cs.size > 0 && rs.size > 0) panes.push({ cs, rs });
      for (const { cs, rs } of [...panes].reverse()) {
        const c0 = geo.col.indexAt(cs.scroll);
        const c1 = geo.col.indexAt(cs.scroll + cs.size - 1);
        const r0 = geo.row.indexAt(rs.scroll);
        const r1 = geo.row.indexAt(rs.scroll + rs.size - 1);
        void store.ensureRegion(sheet, Math.max(0, r0 - 8), Math.max(0, c0 - 2), Math.min(LAST_ROW, r1 + 8), Math.min(LAST_COL, c1 + 2), true);
        // the trace arrows, the error checks' marks, the followed links
        const { arrows, errorMarks, followed } = panePaint(store, sheet);
        const ops = paintPane({
          viewport: { scrollX: cs.scroll, scrollY: rs.scroll, width: cs.size, height: rs.size },
          cols: geo.col,
          rows: geo.row,
          cell: (r, c) => cache.cell(r, c),
          rowCells: (r) => cache.cells.get(r)?.values() ?? [],
          rowStyle: (r) => cache.rows.get(r)?.style,
          colStyle: (c) => cache.cols.get(c)?.style,
          merges: cache.merges,
          cf: (r, c) => cache.cf.get(r * 16384 + c) as CfResult | undefined,
          showFormulas: st.showFormulas,
          formulaText,
          styles: store.styles(),
          measure: store.measure,
          gridlines: view.showGridlines,
          filterButtons,
          arrows,
          errorMarks,
          pages: pageMarks,
          followed,
          tableLook,
          pivotButton,
          textShift,
          pivotPlaceholders,
          totalsButton,
          sparklines: sparkFrame,
          theme: store.theme(),
        });
        ctx.save();
        ctx.translate(L.hx + cs.at, L.hy + rs.at);
        ctx.beginPath();
        ctx.rect(0, 0, cs.size, rs.size);
        ctx.clip();
        runOps(ctx, ops, cs.size, rs.size);
        // selection
        const x0 = geo.col.offset(sel.c0) - cs.scroll;
        const y0 = geo.row.offset(sel.r0) - rs.scroll;
        const x1 = geo.col.offset(sel.c1 + 1) - cs.scroll;
        const y1 = geo.row.offset(sel.r1 + 1) - rs.scroll;
        const cx0 = Math.max(-4, x0);
        const cy0 = Math.max(-4, y0);
        const cx1 = Math.min(cs.size + 4, x1);
        const cy1 = Math.min(rs.size + 4, y1);
        if (cx1 > cx0 && cy1 > cy0) {
          const a = store.activeAnchor();
          const m = store.mergeAt(a.row, a.col);
          const ar = m ?? { r0: a.row, c0: a.col, r1: a.row, c1: a.col };
          ctx.fillStyle = 'rgba(33, 115, 70, 0.12)';
          ctx.beginPath();
          ctx.rect(cx0, cy0, cx1 - cx0, cy1 - cy0);
          if (!(ar.r0 === sel.r0 && ar.c0 === sel.c0 && ar.r1 === sel.r1 && ar.c1 === sel.c1)) {
            ctx.rect(geo.col.offset(ar.c0) - cs.scroll, geo.row.offset(ar.r0) - rs.scroll, geo.col.offset(ar.c1 + 1) - geo.col.offset(ar.c0), geo.row.offset(ar.r1 + 1) - geo.row.offset(ar.r0));
            ctx.fill('evenodd');
          }
          ctx.strokeStyle = '#217346';
          ctx.lineWidth = 2;
          ctx.strokeRect(cx0 + 1, cy0 + 1, cx1 - cx0 - 2, cy1 - cy0 - 2);
        }
        // cells whose values break their validation, on their own sheet only
        runEllipses(ctx, circleOps(st.circles, sheet, (c) => geo.col.offset(c) - cs.scroll, (r) => geo.row.offset(r) - rs.scroll, { width: cs.size, height: rs.size }));
        // the active cell's spill range: solid, or dashed red when blocked
        const act = store.activeCell();
        const anchorCell = act?.spilled ? cache.cell(act.spilled[0], act.spilled[1]) : act;
        if (anchorCell?.spill && !st.edit) {
          const sr = anchorCell.spill;
          const blocked = anchorCell.display === '#SPILL!';
          ctx.strokeStyle = blocked ? '#d8352a' : '#2a62d6';
          ctx.lineWidth = 1;
          ctx.setLineDash(blocked ? [4, 3] : []);
          ctx.strokeRect(geo.col.offset(sr.c0) - cs.scroll + 0.5, geo.row.offset(sr.r0) - rs.scroll + 0.5, geo.col.offset(sr.c1 + 1) - geo.col.offset(sr.c0) - 1, geo.row.offset(sr.r1 + 1) - geo.row.offset(sr.r0) - 1);
          ctx.setLineDash([]);
        }
        const edit = st.edit as EditState | null;
        if (edit && edit.text.startsWith('=')) {
          const sheetName = store.sheetInfo()?.name.toLowerCase();
          const own = edit.sheet === sheet;
          const a1 = findRefs(edit.text);
          const structured = own ? store.controllers.tables.structuredRefs(edit.text, edit.sheet, edit.cell, new Set(a1.map((r) => r.color)).size) : [];
          for (const ref of [...a1, ...structured.map((x) => ({ ...x, sheet: null }))]) {
            if (ref.sheet ? ref.sheet.toLowerCase() !== sheetName : !own) continue;
            const rx = geo.col.offset(ref.range.c0) - cs.scroll;
            const ry = geo.row.offset(ref.range.r0) - rs.scroll;
            const rw = geo.col.offset(ref.range.c1 + 1) - geo.col.offset(ref.range.c0);
            const rh = geo.row.offset(ref.range.r1 + 1) - geo.row.offset(ref.range.r0);
            ctx.fillStyle = `${ref.color}1a`;
            ctx.fillRect(rx, ry, rw, rh);
            ctx.strokeStyle = ref.color!;
            ctx.lineWidth = 2;
            const pointed = edit.point && edit.point.start === ref.start;
            ctx.setLineDash(pointed ? [5, 3] : []);
            ctx.strokeRect(rx + 1, ry + 1, rw - 2, rh - 2);
            ctx.setLineDash([]);
          }
        }
        for (const area of st.selection.areas ?? []) {
          const ax = geo.col.offset(area.c0) - cs.scroll;
          const ay = geo.row.offset(area.r0) - rs.scroll;
          ctx.fillStyle = 'rgba(33, 115, 70, 0.12)';
          ctx.fillRect(ax, ay, geo.col.offset(area.c1 + 1) - geo.col.offset(area.c0), geo.row.offset(area.r1 + 1) - geo.row.offset(area.r0));
        }
        // the copied range's marching ants, and the fill handle's target while dragging
        const outline = (r: Rect, color: string, dash: number[], offset: number) => {
          ctx.strokeStyle = color;
          ctx.lineWidth = 2;
          ctx.setLineDash(dash);
          ctx.lineDashOffset = offset;
          ctx.strokeRect(geo.col.offset(r.c0) - cs.scroll + 1, geo.row.offset(r.r0) - rs.scroll + 1, geo.col.offset(r.c1 + 1) - geo.col.offset(r.c0) - 2, geo.row.offset(r.r1 + 1) - geo.row.offset(r.r0) - 2);
          ctx.setLineDash([]);
          ctx.lineDashOffset = 0;
        };
        if (st.clipMark && st.clipMark.sheet === sheet) outline(st.clipMark.range, '#217346', [4, 4], -Math.floor(performance.now() / 60) % 8);
        const fd = fillDrag.current;
        if (fd?.target) outline(union(fd.src, fd.target), '#7a7a7a', [3, 3], 0);
        ctx.restore();
      }
      // frozen-pane lines
      ctx.fillStyle = '#8a8a8a';
      if (L.frozenW > 0) ctx.fillRect(L.hx + L.frozenW - 1, L.hy, 1, L.height);
      if (L.frozenH > 0) ctx.fillRect(L.hx, L.hy + L.frozenH - 1, L.width, 1);
      // split bars
      for (const [axis, pos] of [['x', L.splitX], ['y', L.splitY]] as const) {
        if (pos <= 0) continue;
        ctx.fillStyle = '#d6d6d6';
        if (axis === 'x') ctx.fillRect(L.hx + pos - 2, L.hy, 5, L.height);
        else ctx.fillRect(L.hx, L.hy + pos - 2, L.width, 5);
        ctx.fillStyle = '#a6a6a6';
        if (axis === 'x') {
          ctx.fillRect(L.hx + pos - 3, L.hy, 1, L.height);
          ctx.fillRect(L.hx + pos + 3, L.hy, 1, L.height);
        } else {
          ctx.fillRect(L.hx, L.hy + pos - 3, L.width, 1);
          ctx.fillRect(L.hx, L.hy + pos + 3, L.width, 1);
        }
      }
      // fill handle
      if (!st.edit) {
        const hxp = screenPos(geo.col.offset(sel.c1 + 1), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
        const hyp = screenPos(geo.row.offset(sel.r1 + 1), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
        const whole = sel.r0 === 0 && sel.c0 === 0 && sel.r1 === LAST_ROW && sel.c1 === LAST_COL;
        if (hxp !== null && hyp !== null && !whole && hxp <= L.width && hyp <= L.height) {
          ctx.fillStyle = '#ffffff';
          ctx.fillRect(L.hx + hxp - 5, L.hy + hyp - 5, 8, 8);
          ctx.fillStyle = '#217346';
          ctx.fillRect(L.hx + hxp - 4, L.hy + hyp - 4, 6, 6);
        }
      }
      // Flash Fill's suggestion: the texts it would write, in grey, and its hint box
      const flash = store.controllers.flash.preview;
      const hint = flashHint.current;
      let hintAt: { x: number; y: number } | null = null;
      if (flash && flash.sheet === sheet) {
        ctx.save();
        ctx.beginPath();
        ctx.rect(L.hx, L.hy, L.width, L.height);
        ctx.clip();
        ctx.font = `${(11 * 96) / 72}px Calibri, Carlito, Arial, sans-serif`;
        ctx.fillStyle = '#a6a6a6';
        ctx.textAlign = 'left';
        ctx.textBaseline = 'bottom';
        for (const c of flash.cells.slice(0, 400)) {
          const b = gridBox(L, c.row, flash.col);
          if (!b || b.w <= 0 || b.h <= 0 || b.y > L.hy + L.height || b.y + b.h < L.hy) continue;
          hintAt ??= { x: b.x + b.w + 4, y: b.y };
          ctx.save();
          ctx.beginPath();
          ctx.rect(b.x, b.y, b.w, b.h);
          ctx.clip();
          ctx.fillText(c.input, b.x + 3, b.y + b.h - 2);
          ctx.restore();
        }
        ctx.restore();
      }
      if (hint) {
        if (!hintAt) hint.hidden = true;
        else {
          hint.hidden = false;
          hint.style.left = `${hintAt.x}px`;
          hint.style.top = `${hintAt.y}px`;
        }
      }
      if (L.headers) {
        ctx.save();
        ctx.translate(L.gx, L.gy);
        drawHeaders(ctx, { headerWidth: L.hx - L.gx, cols: geo.col, rows: geo.row, colSegs: L.colSegs, rowSegs: L.rowSegs, width: L.width, height: L.height, selection: sel, guide: guide.current, r1c1: store.editing.r1c1() });
        ctx.restore();
        if (L.gx > 0 || L.gy > 0) drawGutters(ctx, L, gutterLayout(store, L));
      }
      const box = editorBox.current;
      if (box) {
        const ed = st.edit as EditState | null;
        const at = ed && ed.sheet === sheet ? ed.cell : store.activeAnchor();
        const m = store.mergeAt(at.row, at.col) ?? { r0: at.row, c0: at.col, r1: at.row, c1: at.col };
        const ex = screenPos(geo.col.offset(m.c0), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0);
        const ey = screenPos(geo.row.offset(m.r0), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0);
        box.style.left = `${L.hx + (ex ?? -10000)}px`;
        box.style.top = `${L.hy + (ey ?? -10000)}px`;
        box.style.setProperty('--mv-ed-w', `${geo.col.offset(m.c1 + 1) - geo.col.offset(m.c0)}px`);
        box.style.setProperty('--mv-ed-h', `${geo.row.offset(m.r1 + 1) - geo.row.offset(m.r0) + 1}px`);
        // a long text grows the editor up to the grid's right and bottom edges, then it wraps and scrolls
        box.style.setProperty('--mv-ed-maxw', `${Math.max(geo.col.offset(m.c1 + 1) - geo.col.offset(m.c0), L.width - (ex ?? 0))}px`);
        box.style.setProperty('--mv-ed-maxh', `${Math.max(geo.row.offset(m.r1 + 1) - geo.row.offset(m.r0) + 1, L.height - (ey ?? 0))}px`);
      }
      // the Auto Fill Options button at the corner of the last drag fill
      const btn = fillOpts.current;
      if (btn) {
        const fo = store.clip.fillOptions();
        const u = fo ? union(fo.src, fo.target) : null;
        const bx = u ? screenPos(geo.col.offset(u.c1 + 1), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) : null;
        const by = u ? screenPos(geo.row.offset(u.r1 + 1), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) : null;
        const shown = !(bx === null || by === null || bx > L.width || by > L.height);
        if (!shown) delete btn.dataset.shown;
        else {
          btn.dataset.shown = '';
          btn.style.left = `${L.hx + bx! + 2}px`;
          btn.style.top = `${L.hy + by! + 2}px`;
        }
      }
      // the annotation layer follows the scrolled pane
      {
        const cs = L.colSegs.at(-1)!;
        const rs = L.rowSegs.at(-1)!;
        const ox = L.hx + cs.at - cs.scroll;
        const oy = L.hy + rs.at - rs.scroll;
        // frozen columns and rows keep their own place
        const fx = L.frozenW > 0 ? L.originX + L.frozenW : -1;
        const fy = L.frozenH > 0 ? L.originY + L.frozenH : -1;
        notes.setScreen({
          sheet,
          left: L.hx,
          top: L.hy,
          width: L.width,
          height: L.height,
          x: (v) => (v < fx ? L.hx + v - L.originX : v + ox),
          y: (v) => (v < fy ? L.hy + v - L.originY : v + oy),
          r0: geo.row.indexAt(rs.scroll),
          r1: geo.row.indexAt(rs.scroll + Math.max(0, rs.size - 1)),
          c0: geo.col.indexAt(cs.scroll),
          c1: geo.col.indexAt(cs.scroll + Math.max(0, cs.size - 1)),
          key: `${sheet}:${ox}:${oy}:${fx}:${fy}:${L.hx}:${L.hy}:${L.width}:${L.height}:${st.version}`,
        });
        notes.of(sheet);
        // a chart sheet's chart fills what the grid shows of it
        if (store.controllers.charts.isChartSheet(sheet)) store.controllers.charts.setChartSheetArea({ x: cs.scroll, y: rs.scroll, w: Math.max(1, L.width), h: Math.max(1, L.height) });
      }
      el.dataset.activeCell = cellName(store.activeAnchor().row, store.activeAnchor().col);
      el.dataset.selection = rectName(sel);
      // The active cell as the grid's active descendant: a new id per cell, so
      // that moving is announced, and its address and shown text as its name.
      const cellEl = a11yCell.current;
      if (cellEl) {
        const act = store.activeAnchor();
        const id = `mv-cell-${sheet}-${act.row}-${act.col}`;
        const label = activeCellLabel(store);
        if (cellEl.id !== id) cellEl.id = id;
        if (cellEl.getAttribute('aria-label') !== label) cellEl.setAttribute('aria-label', label);
        const setOnce = (e: Element, name: string, value: string) => e.getAttribute(name) !== value && e.setAttribute(name, value);
        setOnce(cellEl, 'aria-colindex', String(act.col + 1));
        setOnce(a11yRow.current!, 'aria-rowindex', String(act.row + 1));
        if (sc.getAttribute('aria-activedescendant') !== id) sc.setAttribute('aria-activedescendant', id);
      }
    };
    const schedule = () => {
      if (!frame.current) frame.current = requestAnimationFrame(draw);
    };
    store.scheduleFrame = schedule;
    store.focusGrid = () => (store.getState().edit ? store.editing.focusEditor() : sc.focus({ preventScroll: true }));
    store.viewport = () => {
      const L = layoutOf(store, sc);
      const geo = store.geometry();
      const view = store.sheetView();
      const paneRow = geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
      const paneCol = geo.col.indexAt(L.colSegs.at(-1)!.scroll);
      const topRow = view.frozenRows > 0 ? view.topRow : L.splitY > 0 ? geo.row.indexAt(L.rowSegs[0].scroll) : paneRow;
      const leftCol = view.frozenCols > 0 ? view.leftCol : L.splitX > 0 ? geo.col.indexAt(L.colSegs[0].scroll) : paneCol;
      return { sheet: store.getState().activeSheet, topRow, leftCol, paneRow, paneCol };
    };
    store.visibleArea = () => {
      const L = layoutOf(store, sc);
      const cs = L.colSegs.at(-1)!;
      const rs = L.rowSegs.at(-1)!;
      return { x: cs.scroll, y: rs.scroll, w: cs.size, h: rs.size };
    };
    store.splitHere = () => {
      const L = layoutOf(store, sc);
      const geo = store.geometry();
      const a = store.activeAnchor();
      const paneRow = geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
      const paneCol = geo.col.indexAt(L.colSegs.at(-1)!.scroll);
      let x = a.col > paneCol ? (screenPos(geo.col.offset(a.col), L.scrollX, L.originX, L.frozenW, L.splitX, L.scrollX0) ?? 0) : 0;
      let y = a.row > paneRow ? (screenPos(geo.row.offset(a.row), L.scrollY, L.originY, L.frozenH, L.splitY, L.scrollY0) ?? 0) : 0;
      if (x <= 0 || x >= L.width) x = 0;
      if (y <= 0 || y >= L.height) y = 0;
      if (x === 0 && y === 0) {
        x = Math.round(L.width / 2);
        y = Math.round(L.height / 2);
      }
      return {
        splitX: Math.round(x * 15),
        splitY: Math.round(y * 15),
        topRow: paneRow,
        leftCol: paneCol,
        paneRow: y ? geo.row.indexAt(sheetPos(y, L.scrollY, L.originY, 0)) : paneRow,
        paneCol: x ? geo.col.indexAt(sheetPos(x, L.scrollX, L.originX, 0)) : paneCol,
      };
    };
    store.revealCell = (row, col) => {
      requestAnimationFrame(() => {
        const L = layoutOf(store, sc);
        const geo = store.geometry();
        if (row + 20 >= grown.current.rows) grown.current.rows = Math.max(grown.current.rows, row + 50);
        if (col + 5 >= grown.current.cols) grown.current.cols = Math.max(grown.current.cols, col + 10);
        const { rows, cols } = scrollExtent(store.usedExtent(), grown.current);
        sizeSpacer(spacer.current!, L, geo, rows, cols);
        const sy = revealScroll(geo.row.offset(row), geo.row.offset(row + 1), L.scrollY, L.height, L.originY, L.frozenH);
        const sx = revealScroll(geo.col.offset(col), geo.col.offset(col + 1), L.scrollX, L.width, L.originX, L.frozenW);
        if (sy !== null) sc.scrollTop = sy;
        if (sx !== null) sc.scrollLeft = sx;
        schedule();
      });
    };
    const measureCanvas = document.createElement('canvas').getContext('2d')!;
    const cache = new Map<string, number>();
    // Setting a canvas's font parses it: done only when the font changes.
    let measureFont = '';
    store.measure = (text, font) => {
      const key = `${font}\u0000${text}`;
      let w = cache.get(key);
      if (w === undefined) {
        if (cache.size > 20000) cache.clear();
        if (font !== measureFont) measureCanvas.font = measureFont = font;
        w = measureCanvas.measureText(text).width;
        cache.set(key, w);
      }
      return w;
    };
    const unsub = store.subscribe(schedule);
    // marching ants move while a copy is pending
    const ants = setInterval(() => {
      if (store.getState().clipMark) schedule();
    }, 120);
    const unbusy = store.watchBusy((b) => {
      if (b) root.current?.setAttribute('data-busy', '');
      else root.current?.removeAttribute('data-busy');
    });
    const ro = new ResizeObserver(schedule);
    ro.observe(sc);
    // a zoomed grid has a fixed size: its area's changes size it again
    if (root.current?.parentElement) ro.observe(root.current.parentElement);
    sc.addEventListener('scroll', schedule, { passive: true });
    // When the sheet or its pane layout changes, scroll to where the view says the panes start.
    let lastKey = '';
    const onSheet = store.subscribe(() => {
      const sheet = store.getState().activeSheet;
      const view = store.sheetView();
      const splitDown = !view.frozenRows && !view.frozenCols && (view.splitY ?? 0) > 0;
      const splitAcross = !view.frozenRows && !view.frozenCols && (view.splitX ?? 0) > 0;
      // Another document counts as another sheet even when its first sheet
      // has the same id and view: it opens at its own saved view.
      const key = JSON.stringify([store.documentCount, sheet, view.frozenRows, view.frozenCols, view.topRow, view.leftCol, splitAcross, splitDown]);
      if (key === lastKey) return;
      const sheetChanged = !lastKey.startsWith(`[${store.documentCount},${sheet},`);
      lastKey = key;
      if (sheetChanged) grown.current = { rows: 0, cols: 0, sheet };
      const geo = store.geometry();
      grown.current.rows = Math.max(grown.current.rows, view.topRow + view.frozenRows + 60);
      grown.current.cols = Math.max(grown.current.cols, view.leftCol + view.frozenCols + 20);
      const sp = splitState(sc);
      sp.scrollY0 = splitDown ? geo.row.offset(view.topRow) : 0;
      sp.scrollX0 = splitAcross ? geo.col.offset(view.leftCol) : 0;
      const paneRow = view.paneRow ?? view.topRow;
      const paneCol = view.paneCol ?? view.leftCol;
      const pRow = view.frozenRows > 0 ? Math.max(paneRow, view.topRow + view.frozenRows) : splitDown ? paneRow : view.topRow;
      const pCol = view.frozenCols > 0 ? Math.max(paneCol, view.leftCol + view.frozenCols) : splitAcross ? paneCol : view.leftCol;
      const top = geo.row.offset(pRow) - (view.frozenRows > 0 ? geo.row.offset(view.topRow + view.frozenRows) : 0);
      const left = geo.col.offset(pCol) - (view.frozenCols > 0 ? geo.col.offset(view.leftCol + view.frozenCols) : 0);
      const { rows, cols } = scrollExtent(store.usedExtent(), grown.current);
      const L = layoutOf(store, sc);
      sizeSpacer(spacer.current!, L, geo, rows, cols);
      sc.scrollTop = Math.max(0, top);
      sc.scrollLeft = Math.max(0, left);
    });
    schedule();
    return () => {
      unsub();
      clearInterval(ants);
      onSheet();
      unbusy();
      ro.disconnect();
      sc.removeEventListener('scroll', schedule);
      if (frame.current) cancelAnimationFrame(frame.current);
    };
  }, [store]);
}
