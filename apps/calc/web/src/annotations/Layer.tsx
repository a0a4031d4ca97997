// The annotation layer over the grid: note boxes with their connector lines,
// the note editor, the thread card, the comment composer and the link tip.
// Only the notes near the viewport are laid out. Every text from a file
// (runs, authors, comments, tips) is rendered as text nodes.

import { useCalcStore, useT } from '../views/useStore';
import { cellName } from '../formula/tokenizer';
import type { AnnotationController } from './controller';
import { NEAR_PT } from './lists';
import { HANDLES, PX_PER_PT, boundsOfBox, dragBox, linkTipText, nearestPoint, noteBoxPx, type BoxRect, type Handle, type Note } from './logic';
import { Runs, anchorOf, useAnnotations } from './runs';
import { NoteEditor } from './NoteEditor';
import { Composer, ThreadCard } from './Threads';
import './annotations.css';

export { useAnnotations } from './runs';
export { ThreadView } from './Threads';

/** The thread card's and the composer's width (px). */
const CARD_W = 280;

interface Placed {
  note: Note;
  box: BoxRect;
  anchor: { x: number; y: number };
}

export function AnnotationLayer() {
  const store = useCalcStore();
  const ctl = useAnnotations();
  const t = useT();
  const screen = ctl.screen;
  const sheet = store.getState().activeSheet;
  if (!screen || screen.sheet !== sheet || !store.getState().info) return null;
  const geo = store.geometry();
  // notes whose cell lies in rows near the viewport (boxes sit close to their cells)
  const top = geo.row.offset(screen.r0);
  const view = store.sheetView();
  // a near box reaches at most 2 × NEAR_PT below its cell's top and NEAR_PT above it
  const near = NEAR_PT * PX_PER_PT;
  const first = geo.row.indexAt(Math.max(0, top - 2 * near - 40));
  const last = geo.row.indexAt(geo.row.offset(screen.r1 + 1) + near + 40);
  const rows: [number, number] = [view.frozenRows > 0 ? Math.min(first, view.topRow) : first, last];
  const sx = (v: number) => screen.x(v) - screen.left;
  const sy = (v: number) => screen.y(v) - screen.top;
  const placed: Placed[] = [];
  for (const note of ctl.shownNotes(sheet, rows)) {
    const anchor = anchorOf(store, note.row, note.col);
    const p = ctl.preview;
    const box = p && p.sheet === sheet && p.row === note.row && p.col === note.col ? p.box : noteBoxPx(note.bounds, anchor.x, anchor.y);
    // culled on the screen, where frozen rows and columns keep their place
    const lx = Math.min(sx(box.x), sx(anchor.x));
    const rx = Math.max(sx(box.x) + box.w, sx(anchor.x));
    const ty = Math.min(sy(box.y), sy(anchor.y));
    const by = Math.max(sy(box.y) + box.h, sy(anchor.y));
    if (rx < -2 || lx > screen.width + 2 || by < -2 || ty > screen.height + 2) continue;
    placed.push({ note, box, anchor });
  }
  const ed = ctl.editing;
  const hover = ctl.hover && ctl.hover.sheet === sheet ? ctl.hover : null;
  const cardCell = ctl.pinned && ctl.pinned.sheet === sheet ? ctl.pinned : !ctl.composing && !ed && hover && ctl.thread(sheet, hover.row, hover.col) ? hover : null;
  const cardThread = cardCell ? ctl.thread(sheet, cardCell.row, cardCell.col) : undefined;
  const tipCell = hover && !ctl.note(sheet, hover.row, hover.col) && !ctl.thread(sheet, hover.row, hover.col) && !cardThread && !ed ? hover : null;
  const tipLink = tipCell ? ctl.link(sheet, tipCell.row, tipCell.col) : undefined;
  const tipFormula = tipCell && !tipLink && store.cellAt(tipCell.row, tipCell.col)?.link;
  // cards open 6 px right of the cell's top-right corner, kept inside the layer
  const at = (row: number, col: number) => {
    const a = anchorOf(store, row, col);
    return { x: Math.max(0, Math.min(sx(a.x), screen.width - CARD_W - 10)), y: Math.max(0, Math.min(sy(a.y), screen.height - 120)) };
  };
  return (
    <div
      class="mv-annotation-layer"
      data-testid="annotation-layer"
      style={{ left: `${screen.left}px`, top: `${screen.top}px`, width: `${screen.width}px`, height: `${screen.height}px` }}
    >
      <svg class="mv-note-lines" width={screen.width} height={screen.height} aria-hidden="true">
        {placed.map(({ note, box, anchor }) => {
          const end = nearestPoint(box, anchor.x, anchor.y);
          return <line key={`${note.row}:${note.col}`} x1={sx(anchor.x)} y1={sy(anchor.y)} x2={sx(end.x)} y2={sy(end.y)} stroke="#000" stroke-width="1" />;
        })}
      </svg>
      {placed.map((p) =>
        ed && ed.sheet === sheet && ed.row === p.note.row && ed.col === p.note.col ? null : (
          <NoteBox key={`${p.note.row}:${p.note.col}`} ctl={ctl} sheet={sheet} placed={p} sx={sx} sy={sy} />
        ),
      )}
      {ed && ed.sheet === sheet && <NoteEditor key={`${ed.row}:${ed.col}`} ctl={ctl} screen={screen} sx={sx} sy={sy} />}
      {cardThread && cardCell && (
        <ThreadCard ctl={ctl} cell={{ sheet, row: cardCell.row, col: cardCell.col }} thread={cardThread} pos={at(cardCell.row, cardCell.col)} pinned={!!ctl.pinned} />
      )}
      {ctl.composing && ctl.composing.sheet === sheet && <Composer ctl={ctl} pos={at(ctl.composing.row, ctl.composing.col)} />}
      {tipCell && (tipLink || tipFormula) && (
        <div
          class="mv-link-tip"
          data-testid="link-tip"
          role="tooltip"
          style={{ left: `${sx(geo.col.offset(tipCell.col)) + 8}px`, top: `${sy(geo.row.offset(tipCell.row + 1)) + 2}px` }}
        >
          {tipLink && <div class="mv-link-tip-text">{linkTipText(tipLink)}</div>}
          <div class="mv-link-tip-hint">{t('calc.link.followHint')}</div>
        </div>
      )}
    </div>
  );
}

function NoteBox({ ctl, sheet, placed, sx, sy }: { ctl: AnnotationController; sheet: number; placed: Placed; sx: (v: number) => number; sy: (v: number) => number }) {
  const store = useCalcStore();
  const t = useT();
  const { note, box, anchor } = placed;
  const interactive = ctl.isInteractive(sheet, note);
  const sel = ctl.selectedNote;
  const selected = !!sel && sel.sheet === sheet && sel.row === note.row && sel.col === note.col;
  const cell = { sheet, row: note.row, col: note.col };
  const startDrag = (e: PointerEvent, handle: Handle | 'move') => {
    if (!interactive || e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    ctl.selectNote(cell);
    const zoom = store.sheetView().zoom / 100 || 1;
    const x0 = e.clientX;
    const y0 = e.clientY;
    let moved = false;
    let last: BoxRect = box;
    const mv = (ev: PointerEvent) => {
      const dx = (ev.clientX - x0) / zoom;
      const dy = (ev.clientY - y0) / zoom;
      if (!moved && Math.hypot(dx, dy) < 3) return;
      moved = true;
      last = dragBox(box, handle, dx, dy);
      ctl.setPreview({ ...cell, box: last });
    };
    const up = () => {
      window.removeEventListener('pointermove', mv);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', up);
      if (!moved) return;
      const bounds = boundsOfBox(last, anchor.x, anchor.y);
      void ctl.setNoteBounds(sheet, note.row, note.col, bounds).finally(() => ctl.setPreview(null));
    };
    window.addEventListener('pointermove', mv);
    window.addEventListener('pointerup', up);
    window.addEventListener('pointercancel', up);
  };
  return (
    <div
      class={`mv-note-box${selected ? ' mv-selected' : ''}${interactive ? ' mv-interactive' : ''}`}
      data-testid="note-box"
      data-cell={cellName(note.row, note.col)}
      role="note"
      aria-label={t('calc.note.label', { cell: cellName(note.row, note.col), author: note.author || t('calc.comment.unknownAuthor') })}
      style={{ left: `${sx(box.x)}px`, top: `${sy(box.y)}px`, width: `${box.w}px`, height: `${box.h}px` }}
      onPointerDown={(e) => startDrag(e, 'move')}
      onWheel={(e) => {
        // a box over the grid scrolls the grid, as the cells under it would
        const sc = (e.currentTarget as HTMLElement).closest('.mv-grid')?.querySelector<HTMLElement>('[data-calc-grid]');
        if (!sc) return;
        e.preventDefault();
        sc.scrollBy(e.deltaX, e.deltaY);
      }}
      onPointerEnter={() => ctl.holdHover(true)}
      onPointerLeave={() => ctl.holdHover(false)}
      onDblClick={(e) => {
        if (!interactive) return;
        e.stopPropagation();
        ctl.editNote(cell);
      }}
    >
      <div class="mv-note-text">
        <Runs runs={note.text} />
      </div>
      {selected &&
        interactive &&
        HANDLES.map((h) => <div key={h} class={`mv-note-handle mv-h-${h}`} data-testid={`note-handle-${h}`} onPointerDown={(e) => startDrag(e, h)} />)}
    </div>
  );
}

/** The status bar's "Cell {cell} note by {author}" while a note is hovered. */
export function HoverNoteStatus() {
  const t = useT();
  const ctl = useAnnotations();
  const n = ctl.hoverNote();
  if (!n) return null;
  return <span data-testid="status-note">{t('calc.note.status', { cell: cellName(n.row, n.col), author: n.author || t('calc.comment.unknownAuthor') })}</span>;
}
