// The note editor: a rich text box over the note's rectangle with its font
// toolbar. The editable box is filled by hand from the runs and read back
// into runs; a paste keeps plain text in the font at the caret.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useT } from '../views/useStore';
import { cellName } from '../formula/tokenizer';
import type { AnnotationController, GridScreen } from './controller';
import { allHave, formatRuns, noteBoxPx, normaliseRuns, plainText, type NoteRun, type RunFont } from './logic';
import { anchorOf, runStyle } from './runs';
import type { Theme } from '../grid/colors';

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
function fillEditor(el: HTMLElement, runs: readonly NoteRun[], theme: Theme | undefined): void {
  el.replaceChildren();
  runs.forEach((r, i) => {
    const span = el.ownerDocument.createElement('span');
    span.dataset.run = String(i);
    Object.assign(span.style, runStyle(r.font, theme));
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

export function NoteEditor({ ctl, screen, sx, sy }: { ctl: AnnotationController; screen: GridScreen; sx: (v: number) => number; sy: (v: number) => number }) {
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
    fillEditor(el, runs.current, store.theme());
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
    fillEditor(el, runs.current, store.theme());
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
