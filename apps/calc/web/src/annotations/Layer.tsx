// The annotation layer over the grid: note boxes with their connector lines,
// the note editor and its toolbar, the thread card, the comment composer and
// the link tip. Only the notes near the viewport are laid out. Every text from
// a file (runs, authors, comments, tips) is rendered as text nodes.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { resolveColor } from '../grid/colors';
import { cellName } from '../formula/tokenizer';
import { annotations, type AnnotationController, type GridScreen, type SheetCell } from './controller';
import {
  HANDLES,
  allHave,
  boundsOfBox,
  dragBox,
  formatRuns,
  insertMention,
  linkTipText,
  mentionCandidates,
  mentionQuery,
  nearestPoint,
  noteBoxPx,
  normaliseRuns,
  plainText,
  showDate,
  type BoxRect,
  type Handle,
  type Note,
  type NoteRun,
  type Person,
  type RunFont,
  type Thread,
} from './logic';
import { i18n } from '../i18n';
import './annotations.css';

export const NOTE_FONT = 'Tahoma, Verdana, "Segoe UI", sans-serif';
/** The thread card's and the composer's width (px). */
const CARD_W = 280;

/** Redraws on the controller's own changes and on the store's. */
export function useAnnotations(): AnnotationController {
  const store = useCalcStore();
  const ctl = annotations(store);
  useStoreSlice((s) => s.version);
  const [, setV] = useState(0);
  useEffect(() => ctl.subscribe(() => setV(ctl.version)), [ctl]);
  return ctl;
}

export function runStyle(font: RunFont | undefined): Record<string, string> {
  const st: Record<string, string> = {};
  if (!font) return st;
  if (font.bold) st.fontWeight = 'bold';
  if (font.italic) st.fontStyle = 'italic';
  const deco = [font.underline && font.underline !== 'none' ? 'underline' : '', font.strike ? 'line-through' : ''].filter(Boolean).join(' ');
  if (deco) st.textDecoration = deco;
  if (typeof font.size === 'number' && Number.isFinite(font.size) && font.size > 0) st.fontSize = `${Math.min(409, font.size / 100)}pt`;
  if (font.color) st.color = resolveColor(font.color, '#000000');
  // a font name from a file goes into a quoted family only when it cannot break out of it
  if (font.font?.kind === 'named' && /^[^"';{}<>\\]{1,64}$/.test(font.font.value)) st.fontFamily = `"${font.font.value}", ${NOTE_FONT}`;
  return st;
}

/** The runs as spans of text nodes. */
export function Runs({ runs }: { runs: readonly NoteRun[] }) {
  return (
    <>
      {runs.map((r, i) => (
        <span key={i} data-run={i} style={runStyle(r.font)}>
          {r.text}
        </span>
      ))}
    </>
  );
}

interface Placed {
  note: Note;
  box: BoxRect;
  anchor: { x: number; y: number };
}

function anchorOf(store: ReturnType<typeof useCalcStore>, row: number, col: number): { x: number; y: number } {
  const geo = store.geometry();
  const m = store.mergeAt(row, col);
  return { x: geo.col.offset((m ? m.c1 : col) + 1), y: geo.row.offset(m ? m.r0 : row) };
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
  const first = geo.row.indexAt(Math.max(0, top - 1200));
  const rows: [number, number] = [view.frozenRows > 0 ? Math.min(first, view.topRow) : first, Math.min(1048575, screen.r1 + 1)];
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

/** Character offsets of the selection inside the editor. */
function selectionOffsets(root: HTMLElement): [number, number] {
  const sel = root.ownerDocument.getSelection();
  if (!sel || sel.rangeCount === 0) return [0, 0];
  const r = sel.getRangeAt(0);
  if (!root.contains(r.startContainer)) return [0, 0];
  // counted as the runs are read back, so that line breaks the browser made as elements count too
  const off = (node: Node, o: number) => {
    const pre = root.ownerDocument.createRange();
    pre.setStart(root, 0);
    pre.setEnd(node, o);
    return plainText(readRuns(pre.cloneContents(), [])).length;
  };
  return [off(r.startContainer, r.startOffset), off(r.endContainer, r.endOffset)];
}

function setSelectionOffsets(root: HTMLElement, a: number, b: number): void {
  const doc = root.ownerDocument;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const find = (target: number): [Node, number] => {
    let pos = 0;
    let n: Node | null;
    let last: Node | null = null;
    while ((n = walker.nextNode())) {
      const len = n.textContent?.length ?? 0;
      if (pos + len >= target) return [n, target - pos];
      pos += len;
      last = n;
    }
    return last ? [last, last.textContent?.length ?? 0] : [root, 0];
  };
  const [sn, so] = find(a);
  walker.currentNode = root;
  const [en, eo] = find(b);
  const r = doc.createRange();
  r.setStart(sn, so);
  r.setEnd(en, eo);
  const sel = doc.getSelection();
  sel?.removeAllRanges();
  sel?.addRange(r);
}

/** The editor's text back as runs: each text node takes the font of the run span holding it. */
function readRuns(root: Node, fonts: readonly (RunFont | undefined)[]): NoteRun[] {
  const out: NoteRun[] = [];
  const walk = (node: Node, font: RunFont | undefined) => {
    for (const child of [...node.childNodes]) {
      if (child.nodeType === Node.TEXT_NODE) out.push({ text: child.textContent ?? '', font });
      else if (child instanceof HTMLElement) {
        if (child.tagName === 'BR') {
          if (child.dataset.tail === undefined) out.push({ text: '\n', font });
          continue;
        }
        const idx = child.dataset.run;
        const f = idx !== undefined ? fonts[Number(idx)] : font;
        if (child.tagName === 'DIV' && out.length > 0) out.push({ text: '\n', font: f });
        walk(child, f);
      }
    }
  };
  walk(root, undefined);
  return normaliseRuns(out);
}

const SIZES = [8, 9, 10, 11, 12, 14, 16, 18];

/**
 * Fills the editor with the runs as spans of text nodes. The editable box is
 * built here rather than by Preact, so that what the browser's editing does
 * to it is never reconciled away.
 */
function fillEditor(el: HTMLElement, runs: readonly NoteRun[]): void {
  el.replaceChildren();
  runs.forEach((r, i) => {
    const span = el.ownerDocument.createElement('span');
    span.dataset.run = String(i);
    Object.assign(span.style, runStyle(r.font));
    span.textContent = r.text;
    el.appendChild(span);
  });
  // a closing line break shows (and takes the caret) only with a break element after it
  if (plainText(runs).endsWith('\n')) {
    const br = el.ownerDocument.createElement('br');
    br.dataset.tail = '';
    el.appendChild(br);
  }
}

function NoteEditor({ ctl, screen, sx, sy }: { ctl: AnnotationController; screen: GridScreen; sx: (v: number) => number; sy: (v: number) => number }) {
  const store = useCalcStore();
  const t = useT();
  const ed = ctl.editing!;
  const wrap = useRef<HTMLDivElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const runs = useRef<NoteRun[]>(ed.runs);
  const [, setTick] = useState(0);
  const [sel, setSel] = useState<[number, number]>([0, 0]);
  const done = useRef(false);
  const note = ctl.note(ed.sheet, ed.row, ed.col);
  const anchor = anchorOf(store, ed.row, ed.col);
  const rect = noteBoxPx(note?.bounds, anchor.x, anchor.y);
  const left = sx(rect.x);
  const top = sy(rect.y);
  const toolbarBelow = top - 38 < 0;

  useEffect(() => {
    const el = box.current!;
    fillEditor(el, runs.current);
    el.focus();
    const len = plainText(runs.current).length;
    setSelectionOffsets(el, len, len);
  }, []);

  const sync = () => {
    if (box.current) runs.current = readRuns(box.current, runs.current.map((r) => r.font));
  };
  const commit = () => {
    if (done.current) return;
    done.current = true;
    sync();
    void ctl.commitNote(runs.current);
  };
  const format = (patch: Partial<RunFont>) => {
    const el = box.current;
    if (!el) return;
    sync();
    const [a, b] = sel;
    runs.current = formatRuns(runs.current, a, b, patch);
    fillEditor(el, runs.current);
    el.focus();
    setSelectionOffsets(el, a, b);
    setTick((n) => n + 1);
  };
  const track = () => {
    if (box.current) setSel(selectionOffsets(box.current));
  };
  const insertText = (text: string) => {
    // the browser's own insertion keeps the caret and the surrounding run's font
    if (document.execCommand('insertText', false, text)) return;
    const sel = document.getSelection();
    if (!sel || sel.rangeCount === 0) return;
    const r = sel.getRangeAt(0);
    r.deleteContents();
    const node = document.createTextNode(text);
    r.insertNode(node);
    r.setStartAfter(node);
    r.collapse(true);
  };
  // pressed when every selected character has it (read from the box as it is now)
  if (box.current) sync();
  const bold = allHave(runs.current, sel[0], sel[1], 'bold');
  const italic = allHave(runs.current, sel[0], sel[1], 'italic');
  return (
    <div
      ref={wrap}
      class="mv-note-editing"
      onFocusOut={(e) => {
        const next = (e as FocusEvent).relatedTarget as Node | null;
        if (next && wrap.current?.contains(next)) return;
        commit();
      }}
    >
      <div
        class="mv-note-toolbar"
        data-testid="note-toolbar"
        role="toolbar"
        aria-label={t('calc.note.toolbar')}
        style={{ left: `${left}px`, top: `${toolbarBelow ? top + rect.h + 4 : top - 38}px` }}
        onPointerDown={(e) => {
          // keep the editor's selection while a button is pressed
          if ((e.target as HTMLElement).closest('button')) e.preventDefault();
        }}
      >
        <button type="button" aria-pressed={bold} title={t('cmd.bold')} onClick={() => format({ bold: !bold })}>
          <b>B</b>
        </button>
        <button type="button" aria-pressed={italic} title={t('cmd.italic')} onClick={() => format({ italic: !italic })}>
          <i>I</i>
        </button>
        <select aria-label={t('cmd.fontSize')} onChange={(e) => format({ size: Number((e.target as HTMLSelectElement).value) * 100 })} value="">
          <option value="" disabled>
            {t('cmd.fontSize')}
          </option>
          {SIZES.map((s) => (
            <option key={s} value={s}>
              {s}
            </option>
          ))}
        </select>
        <input type="color" aria-label={t('cmd.fontColor')} onInput={(e) => format({ color: { kind: 'rgb', value: (e.target as HTMLInputElement).value.slice(1).toUpperCase() } })} />
      </div>
      <div
        ref={box}
        class="mv-note-editor"
        data-testid="note-editor"
        contentEditable
        role="textbox"
        aria-multiline="true"
        aria-label={t('calc.note.editorLabel', { cell: cellName(ed.row, ed.col) })}
        style={{ left: `${left}px`, top: `${top}px`, width: `${rect.w}px`, minHeight: `${rect.h}px`, maxHeight: `${Math.max(rect.h, screen.height - top)}px` }}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === 'Escape') {
            e.preventDefault();
            commit();
          } else if (e.key === 'Enter') {
            e.preventDefault();
            insertText('\n');
          }
        }}
        onKeyUp={track}
        onMouseUp={track}
        onPaste={(e) => {
          e.preventDefault();
          const text = e.clipboardData?.getData('text/plain') ?? '';
          if (text) insertText(text.replace(/\r\n?/g, '\n'));
        }}
        onDrop={(e) => e.preventDefault()}
      />
    </div>
  );
}

export function Badge({ initials }: { initials: string }) {
  return (
    <span class="mv-badge" aria-hidden="true">
      {initials}
    </span>
  );
}

function personNames(store: ReturnType<typeof useCalcStore>, ctl: AnnotationController): string[] {
  const persons = (store.getState().info?.persons ?? []) as Person[];
  const names = persons.map((p) => (typeof p?.name === 'string' ? p.name : ''));
  const u = ctl.currentUser();
  if (u) names.push(u.name);
  return names;
}

/** A text area with the @mention list. */
export function MentionInput(props: {
  value: string;
  onInput: (v: string) => void;
  placeholder: string;
  onKeyDown?: (e: KeyboardEvent) => void;
  testId?: string;
  autofocus?: boolean;
}) {
  const store = useCalcStore();
  const ctl = annotations(store);
  const t = useT();
  const area = useRef<HTMLTextAreaElement>(null);
  const [open, setOpen] = useState<{ start: number; caret: number; items: string[] } | null>(null);
  const [active, setActive] = useState(0);
  const closedAt = useRef<string | null>(null);
  useEffect(() => {
    if (props.autofocus) area.current?.focus();
  }, []);
  const check = (text: string, caret: number) => {
    if (closedAt.current === text) return setOpen(null);
    closedAt.current = null;
    const q = mentionQuery(text, caret);
    if (!q) return setOpen(null);
    const items = mentionCandidates(personNames(store, ctl), q.query, i18n.language);
    setActive(0);
    setOpen(items.length ? { start: q.start, caret, items } : null);
  };
  const choose = (name: string) => {
    if (!open) return;
    const r = insertMention(props.value, open.start, open.caret, name);
    // the box takes the text and the caret at once, before the next key arrives
    const el = area.current;
    if (el) {
      el.value = r.text;
      el.focus();
      el.setSelectionRange(r.caret, r.caret);
    }
    props.onInput(r.text);
    setOpen(null);
  };
  return (
    <div class="mv-mention-wrap">
      <textarea
        ref={area}
        data-testid={props.testId}
        value={props.value}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        rows={2}
        onInput={(e) => {
          const el = e.target as HTMLTextAreaElement;
          props.onInput(el.value);
          check(el.value, el.selectionStart ?? el.value.length);
        }}
        onKeyDown={(e) => {
          if (open) {
            if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
              e.preventDefault();
              const n = open.items.length;
              setActive((active + (e.key === 'ArrowDown' ? 1 : n - 1)) % n);
              return;
            }
            if (e.key === 'Enter' || e.key === 'Tab') {
              e.preventDefault();
              choose(open.items[active]);
              return;
            }
            if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              closedAt.current = props.value;
              setOpen(null);
              return;
            }
          }
          props.onKeyDown?.(e);
        }}
      />
      {open && (
        <ul class="mv-mentions" role="listbox" aria-label={t('calc.comment.mention')} data-testid="mention-list">
          {open.items.map((name, i) => (
            <li
              key={name}
              role="option"
              aria-selected={i === active}
              class={i === active ? 'mv-active' : ''}
              onPointerDown={(e) => {
                e.preventDefault();
                choose(name);
              }}
            >
              {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function CommentEntry(props: { ctl: AnnotationController; cell: SheetCell; id: string; author: Person; date: string; text: string; reply: boolean }) {
  const t = useT();
  const [editing, setEditing] = useState<string | null>(null);
  const name = props.author?.name || t('calc.comment.unknownAuthor');
  return (
    <div class="mv-comment" data-testid={props.reply ? 'comment-reply' : 'comment-first'}>
      <div class="mv-comment-head">
        <Badge initials={props.author?.initials || (props.author?.name ? props.author.name.slice(0, 1).toUpperCase() : '?')} />
        <span class="mv-comment-author">{name}</span>
        <span class="mv-comment-date">{showDate(props.date, i18n.language)}</span>
      </div>
      {editing === null ? (
        <>
          <div class="mv-comment-text">{props.text}</div>
          <div class="mv-comment-actions">
            <button type="button" data-action="edit" onClick={() => setEditing(props.text)}>
              {t('calc.comment.edit')}
            </button>
            {props.reply && (
              <button type="button" data-action="delete-reply" onClick={() => void props.ctl.deleteReply(props.cell, props.id)}>
                {t('calc.comment.delete')}
              </button>
            )}
          </div>
        </>
      ) : (
        <div class="mv-comment-edit">
          <textarea data-testid="comment-edit" value={editing} aria-label={t('calc.comment.edit')} onInput={(e) => setEditing((e.target as HTMLTextAreaElement).value)} />
          <button type="button" onClick={() => setEditing(null)}>
            {t('common.cancel')}
          </button>
          <button
            type="button"
            class="mv-primary"
            disabled={editing.trim() === ''}
            onClick={() => {
              const text = editing;
              void props.ctl.editComment(props.cell, props.id, text).then((ok) => ok && setEditing(null));
            }}
          >
            {t('calc.comment.save')}
          </button>
        </div>
      )}
    </div>
  );
}

/** A thread: its heading with Resolve and Delete, the first comment, the replies and the reply field. */
export function ThreadView({ ctl, cell, thread, sheetName }: { ctl: AnnotationController; cell: SheetCell; thread: Thread; sheetName?: string }) {
  const t = useT();
  const [reply, setReply] = useState('');
  const send = () => {
    const text = reply;
    if (!text.trim()) return;
    void ctl.reply(cell, text).then((ok) => ok && setReply(''));
  };
  return (
    <>
      <div class="mv-thread-head">
        <span class="mv-thread-cell">
          {sheetName ? `${sheetName}!` : ''}
          {cellName(cell.row, cell.col)}
          {thread.resolved ? ` · ${t('calc.comment.resolved')}` : ''}
        </span>
        <button type="button" data-action="resolve" onClick={() => void ctl.resolve(cell, !thread.resolved)}>
          {t(thread.resolved ? 'calc.comment.reopen' : 'calc.comment.resolve')}
        </button>
        <button type="button" data-action="delete-thread" onClick={() => void ctl.deleteThreads(cell)}>
          {t('calc.comment.delete')}
        </button>
      </div>
      <CommentEntry ctl={ctl} cell={cell} id={thread.id} author={thread.author} date={thread.date} text={thread.text} reply={false} />
      {(thread.replies ?? []).map((r) => (
        <CommentEntry key={r.id} ctl={ctl} cell={cell} id={r.id} author={r.author} date={r.date} text={r.text} reply />
      ))}
      {!thread.resolved && (
        <div class="mv-reply">
          <MentionInput
            value={reply}
            onInput={setReply}
            placeholder={t('calc.comment.replyPlaceholder')}
            testId="comment-reply-field"
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                send();
              }
            }}
          />
          <button type="button" class="mv-primary" data-action="reply" disabled={reply.trim() === ''} onClick={send}>
            {t('calc.comment.reply')}
          </button>
        </div>
      )}
    </>
  );
}

function ThreadCard({ ctl, cell, thread, pos, pinned }: { ctl: AnnotationController; cell: SheetCell; thread: Thread; pos: { x: number; y: number }; pinned: boolean }) {
  const t = useT();
  return (
    <div
      class={`mv-thread-card${pinned ? ' mv-pinned' : ''}`}
      data-testid="thread-card"
      role="dialog"
      aria-label={t('calc.comment.cardLabel', { cell: cellName(cell.row, cell.col) })}
      style={{ left: `${pos.x + 6}px`, top: `${pos.y}px` }}
      onPointerEnter={() => ctl.holdHover(true)}
      onPointerLeave={() => ctl.holdHover(false)}
      onPointerDown={(e) => {
        e.stopPropagation();
        if (!ctl.pinned) ctl.pin(cell);
      }}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          ctl.dismissCard();
        }
      }}
    >
      <ThreadView ctl={ctl} cell={cell} thread={thread} />
    </div>
  );
}

function Composer({ ctl, pos }: { ctl: AnnotationController; pos: { x: number; y: number } }) {
  const t = useT();
  const [text, setText] = useState('');
  const u = ctl.currentUser();
  const post = () => {
    if (text.trim()) void ctl.postComment(text);
  };
  return (
    <div
      class="mv-thread-card mv-composer"
      data-testid="comment-composer"
      role="dialog"
      aria-label={t('calc.comment.new')}
      style={{ left: `${pos.x + 6}px`, top: `${pos.y}px` }}
      onPointerDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          ctl.cancelCompose();
        } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          post();
        }
      }}
    >
      <div class="mv-comment-head">
        <Badge initials={u?.initials ?? '?'} />
        <span class="mv-comment-author">{u?.name ?? ''}</span>
      </div>
      <MentionInput value={text} onInput={setText} placeholder={t('calc.comment.start')} testId="comment-text" autofocus />
      <div class="mv-comment-actions">
        <button type="button" onClick={() => ctl.cancelCompose()}>
          {t('common.cancel')}
        </button>
        <button type="button" class="mv-primary" data-action="post" disabled={text.trim() === ''} onClick={post}>
          {t('calc.comment.post')}
        </button>
      </div>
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
