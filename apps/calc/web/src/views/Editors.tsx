import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { EditState } from '../store/edit';
import { cellName, colIndex, findRefs } from '../formula/tokenizer';
import { absRefText } from '../formula/sheetRefs';
import { toR1C1 } from '../formula/r1c1';
import { fontString } from '../grid/paint';
import { useCalcStore, useStoreSlice, useT } from './useStore';
import { useFormulaBarEditor } from './slots';
import { nameBoxText, type NameBoxName } from './nameBoxText';

/** Coloured text behind a transparent field: reference spans in their colours. */
function Overlay({ text }: { text: string }) {
  const store = useCalcStore();
  const a1 = text.startsWith('=') ? findRefs(text) : [];
  const edit = store.editing.edit;
  const editedAt = edit?.cell ?? store.activeAnchor();
  const structured = text.startsWith('=') ? store.controllers.tables.structuredRefs(text, edit?.sheet ?? store.getState().activeSheet, editedAt, new Set(a1.map((r) => r.color)).size) : [];
  const refs = [...a1, ...structured].sort((x, y) => x.start - y.start).filter((r, i, all) => i === 0 || r.start >= all[i - 1].end);
  const parts: preact.JSX.Element[] = [];
  let at = 0;
  refs.forEach((r, i) => {
    if (r.start > at) parts.push(<span key={`t${i}`}>{text.slice(at, r.start)}</span>);
    parts.push(
      <span key={`r${i}`} style={{ color: r.color }}>
        {text.slice(r.start, r.end)}
      </span>,
    );
    at = r.end;
  });
  if (at < text.length) parts.push(<span key="rest">{text.slice(at)}</span>);
  return <div class="mv-edit-overlay" aria-hidden="true">{parts}</div>;
}

/** Keys shared by both editors; answers whether the key was used. */
export function editorKey(store: ReturnType<typeof useCalcStore>, e: KeyboardEvent): boolean {
  const ops = store.editing;
  const ed = ops.edit;
  if (!ed) return false;
  const list = ops.completion();
  const mod = e.ctrlKey || e.metaKey;
  if (list.length > 0) {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      ops.moveCompletion(e.key === 'ArrowDown' ? 1 : -1);
      return true;
    }
    if ((e.key === 'Tab' || e.key === 'Enter') && !e.altKey && !mod) return ops.acceptCompletion();
    if (e.key === 'Escape') {
      ops.dismissCompletion();
      return true;
    }
  }
  if (e.key === 'F4') {
    ops.cycleRefAnchor();
    return true;
  }
  if (e.key === 'F2') {
    ops.toggleMode();
    return true;
  }
  if (e.key === 'Enter' && e.altKey) {
    const t = ed.text.slice(0, ed.selStart) + '\n' + ed.text.slice(ed.selEnd);
    ops.setEditText(t, ed.selStart + 1);
    return true;
  }
  if (e.key === 'Enter' && mod) return ops.commitInSelection() || true;
  if (e.key === 'Enter') {
    ops.commitEdit(e.shiftKey ? -1 : 1, 0);
    return true;
  }
  if (e.key === 'Tab') {
    ops.commitEdit(0, e.shiftKey ? -1 : 1);
    return true;
  }
  const arrows: Record<string, [number, number]> = { ArrowDown: [1, 0], ArrowUp: [-1, 0], ArrowRight: [0, 1], ArrowLeft: [0, -1] };
  if (ed.mode === 'enter' && arrows[e.key] && !e.altKey) {
    const [dr, dc] = arrows[e.key];
    if (!mod && ops.pointMove(dr, dc, e.shiftKey)) return true;
    ops.commitEdit(dr, dc);
    return true;
  }
  if (e.key === 'Escape') {
    ops.cancelEdit();
    return true;
  }
  return false;
}

function useEditorField(origin: 'cell' | 'bar') {
  const store = useCalcStore();
  const ref = useRef<HTMLTextAreaElement>(null);
  const edit = useStoreSlice((s) => s.edit as EditState | null);
  useEffect(() => {
    store.editing.focusers[origin] = () => {
      const el = ref.current;
      if (!el) return;
      el.focus({ preventScroll: true });
      // the store's selection wins over the one the field kept (Retry selects the whole text)
      const ed = store.editing.edit;
      if (ed && el.value === ed.text) el.setSelectionRange(ed.selStart, ed.selEnd);
    };
    return () => {
      delete store.editing.focusers[origin];
    };
  }, [store]);
  // put the store's caret back into the field after each change
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !edit) return;
    if (el.value !== edit.text) el.value = edit.text;
    if (document.activeElement === el && (el.selectionStart !== edit.selStart || el.selectionEnd !== edit.selEnd)) el.setSelectionRange(edit.selStart, edit.selEnd);
  });
  const sync = () => {
    const el = ref.current!;
    store.editing.setEditCaret(el.selectionStart, el.selectionEnd);
  };
  const onInput = () => {
    const el = ref.current!;
    if (!store.editing.edit) store.editing.beginEdit(el.value, origin);
    else store.editing.setEditText(el.value, el.selectionStart);
  };
  const onKeyDown = (e: KeyboardEvent) => {
    if (!store.editing.edit) {
      if (e.key === 'Escape') {
        e.preventDefault();
        store.focusGrid();
      }
      return;
    }
    if (editorKey(store, e)) {
      e.preventDefault();
      e.stopPropagation();
    }
  };
  return { ref, edit, sync, onInput, onKeyDown, store };
}

/** Completion list, argument tip and error under the editor that owns them. */
export function EditorPopups({ origin }: { origin: 'cell' | 'bar' }) {
  const store = useCalcStore();
  const edit = useStoreSlice((s) => s.edit as EditState | null);
  const active = useStoreSlice((s) => s.activeSheet);
  if (!edit) return null;
  const owner = edit.origin === 'bar' || edit.sheet !== active ? 'bar' : 'cell';
  if (owner !== origin) return null;
  const list = store.editing.completion();
  const sig = list.length ? null : store.editing.signature();
  const index = Math.min(edit.menuIndex, Math.max(0, list.length - 1));
  return (
    <div class="mv-edit-pop">
      {edit.error && (
        <div class="mv-edit-error" role="alert" data-testid="edit-error">
          {edit.error}
        </div>
      )}
      {list.length > 0 && (
        <ul class="mv-completion" role="listbox" data-testid="completion">
          {list.map((item, i) => (
            <li
              key={item.name}
              role="option"
              aria-selected={i === index}
              onMouseDown={(e) => {
                e.preventDefault();
                store.editing.acceptCompletion(i);
              }}
            >
              <b>{item.name}</b> <span class="mv-muted">{item.description}</span>
            </li>
          ))}
        </ul>
      )}
      {sig && (
        <div class="mv-arg-tip" data-testid="arg-tip">
          {sig.name}(
          {sig.args.map((a, i) => (
            <span key={i}>
              {i > 0 ? ', ' : ''}
              {i === sig.active ? <b>{a}</b> : a}
            </span>
          ))}
          )
        </div>
      )}
    </div>
  );
}

/**
 * A text wider than the room right of the cell wraps there and the editor
 * grows downward, up to the grid's bottom edge, then scrolls: a field as wide
 * as a long text would reach past the grid, and keeping its caret in view
 * would scroll the grid's painting away.
 */
function useBoundedEditor(ref: { current: HTMLTextAreaElement | null }, text: string | undefined, natural: number) {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || text === undefined) return;
    const box = el.parentElement!;
    // the room is the grid's, set on the editor's frame with each paint: read
    // there, so that a key costs no layout of the field to measure
    const frame = box.parentElement!.style;
    const room = parseFloat(frame.getPropertyValue('--mv-ed-maxw')) || Infinity;
    const wide = natural > room;
    box.classList.toggle('mv-wrapping', wide);
    el.wrap = wide ? 'soft' : 'off';
    if (!wide) {
      el.style.height = '';
      return;
    }
    // the wrapped lines, told from the text's width: one line more than that
    // for the words carried over, the field scrolls past the grid's bottom
    const lines = Math.ceil(natural / Math.max(1, room - 8)) + 1 + (text.match(/\n/g)?.length ?? 0);
    const most = parseFloat(frame.getPropertyValue('--mv-ed-maxh')) || lines * 18 + 4;
    el.style.height = `${Math.min(lines * 18 + 4, most)}px`;
  }, [text, natural]);
}

/** The in-cell editor, placed by the grid over the edited cell. */
export function CellEditor() {
  const f = useEditorField('cell');
  const active = useStoreSlice((s) => s.activeSheet);
  const measured = f.edit ? f.store.measure(f.edit.text + 'MM', fontString(f.store.style(f.store.effectiveStyleId(f.edit.sheet, f.edit.cell.row, f.edit.cell.col)))) : 0;
  useBoundedEditor(f.ref, f.edit?.text, measured);
  if (!f.edit || f.edit.sheet !== active) return null;
  const style = f.store.style(f.store.effectiveStyleId(f.edit.sheet, f.edit.cell.row, f.edit.cell.col));
  const font = fontString(style);
  const width = measured;
  const colored = f.edit.text.startsWith('=') && (findRefs(f.edit.text).length > 0 || f.edit.text.includes('['));
  return (
    <div class="mv-cell-editor" style={{ font, minWidth: `calc(var(--mv-ed-w) + 1px)`, width: `${Math.ceil(width)}px`, maxWidth: 'var(--mv-ed-maxw)' }}>
      {colored && <Overlay text={f.edit.text} />}
      <textarea
        ref={f.ref}
        class={`mv-cell-input${colored ? ' mv-transparent' : ''}`}
        data-testid="cell-editor"
        spellcheck={false}
        wrap="off"
        rows={1}
        style={{ font }}
        onInput={f.onInput}
        onKeyDown={f.onKeyDown}
        onSelect={f.sync}
        onKeyUp={f.sync}
        onMouseUp={f.sync}
        onFocus={() => f.store.editing.setOrigin('cell')}
      />
      <EditorPopups origin="cell" />
    </div>
  );
}

/** The formula bar: Name Box, fx and the text field. */
export function FormulaBar() {
  const t = useT();
  const f = useEditorField('bar');
  const store = f.store;
  useStoreSlice((s) => s.version);
  const sel = useStoreSlice((s) => s.selection);
  const active = useStoreSlice((s) => s.activeSheet);
  const a = store.activeAnchor();
  const cell = store.cellAt(a.row, a.col);
  const stored = cell?.input ?? '';
  const shown = f.edit ? f.edit.text : store.editing.r1c1() ? toR1C1(stored, a.row, a.col) : stored;
  const ghost = !f.edit && cell?.spilled ? store.cache(active).cell(cell.spilled[0], cell.spilled[1]) : undefined;
  const colored = shown.startsWith('=') && (findRefs(shown).length > 0 || shown.includes('['));
  useLayoutEffect(() => {
    const el = f.ref.current;
    if (el && !f.edit && el.value !== (ghost?.input ?? shown)) el.value = ghost?.input ?? shown;
  });
  void sel;
  const editor = useFormulaBarEditor();
  return (
    <div class="mv-formula-bar" data-testid="formula-bar">
      <NameBox />
      <button type="button" class="mv-fx" title={t('cmd.insertFunction')} data-testid="fx" onClick={() => store.openDialog({ kind: 'insertFunction' })}>
        fx
      </button>
      {editor}
      <div class="mv-fb-field" style={editor !== null ? { display: 'none' } : undefined}>
        {colored && <Overlay text={shown} />}
        <textarea
          ref={f.ref}
          class={`mv-fb-input${colored ? ' mv-transparent' : ''}${ghost ? ' mv-ghost' : ''}`}
          data-testid="formula-input"
          aria-label={t('calc.formulaBar')}
          spellcheck={false}
          rows={1}
          readOnly={!!ghost}
          title={ghost && cell?.spilled ? t('calc.spill.ghost', { cell: cellName(cell.spilled[0], cell.spilled[1]) }) : undefined}
          onInput={f.onInput}
          onKeyDown={f.onKeyDown}
          onSelect={f.sync}
          onKeyUp={f.sync}
          onMouseUp={f.sync}
          onFocus={() => {
            if (!store.editing.edit && !ghost) store.editing.beginEdit(null, 'bar');
            else store.editing.setOrigin('bar');
          }}
        />
        <EditorPopups origin="bar" />
      </div>
    </div>
  );
}

/** The Name Box: the selection's address; typing a reference goes there. */
export function NameBox() {
  const t = useT();
  const store = useCalcStore();
  const sel = useStoreSlice((s) => s.selection);
  const active = useStoreSlice((s) => s.activeSheet);
  const info = useStoreSlice((s) => s.info);
  const ref = useRef<HTMLInputElement>(null);
  const r = store.selectionRect();
  const names = (info?.names ?? []) as NameBoxName[];
  const text = nameBoxText(names, active, r, store.editing.r1c1());
  useLayoutEffect(() => {
    if (ref.current && document.activeElement !== ref.current) ref.current.value = text;
  });
  void sel;
  const go = () => {
    const v = ref.current!.value.replace(/^=/, '').trim();
    if (!v) return;
    const byName = names.find((n) => n.range && n.name.toLowerCase() === v.toLowerCase() && n.sheet === active) ?? names.find((n) => n.range && n.name.toLowerCase() === v.toLowerCase() && n.sheet == null);
    const target = byName?.range ?? resolvePlace(store, v);
    if (!target) {
      if (!/^[\p{L}_\\][\p{L}\p{N}_.\\?]*$/u.test(v) || /^[A-Za-z]{1,3}\d+$/.test(v) || /^(R|C|RC)$/i.test(v)) {
        store.pushError(new Error(t('calc.nameBox.invalid')));
        ref.current!.select();
        return;
      }
      // The keys typed meanwhile go to the grid once the name is there, not into this box.
      void store.keys.hold(
        store.applyChecked({ type: 'defineName', def: { name: v, refersTo: `=${absRefText(store.sheetInfo()?.name ?? '', r)}` } }).then((ok) => {
          if (ok) store.focusGrid();
          else ref.current?.select();
        }),
      );
      return;
    }
    if (store.getState().edit && !store.commitEditNow()) return;
    void store.keys.hold(
      (async () => {
        if (target.sheet !== store.getState().activeSheet) await store.sheets.setActiveSheet(target.sheet);
        store.select({ anchor: { row: target.r0, col: target.c0 }, focus: { row: target.r1, col: target.c1 } });
        store.revealCell(target.r0, target.c0);
        store.focusGrid();
      })(),
    );
  };
  return (
    <input
      ref={ref}
      class="mv-namebox"
      data-testid="name-box"
      aria-label={t('calc.nameBox')}
      onFocus={() => ref.current?.select()}
      onMouseDown={(e) => {
        // The click that brings the focus in selects the whole text, so that
        // typing replaces it: the button's release would otherwise put the caret there.
        if (document.activeElement === ref.current) return;
        e.preventDefault();
        ref.current?.focus();
        ref.current?.select();
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          go();
        } else if (e.key === 'Escape') {
          e.preventDefault();
          ref.current!.value = text;
          store.focusGrid();
        }
      }}
    />
  );
}


/** Typed text to a place: sheet prefix, a cell or range, whole columns or rows. */
export function resolvePlace(store: ReturnType<typeof useCalcStore>, text: string): { sheet: number; r0: number; c0: number; r1: number; c1: number } | null {
  let sheet = store.getState().activeSheet;
  let rest = text;
  const bang = text.lastIndexOf('!');
  if (bang > 0) {
    let name = text.slice(0, bang);
    if (name.startsWith("'") && name.endsWith("'")) name = name.slice(1, -1).replace(/''/g, "'");
    const found = store.getState().info?.sheets.find((s) => s.name.toLowerCase() === name.toLowerCase());
    if (!found) return null;
    sheet = found.id;
    rest = text.slice(bang + 1);
  }
  rest = rest.replace(/\$/g, '').toUpperCase();
  let m = /^([A-Z]{1,3})(\d+)(?::([A-Z]{1,3})(\d+))?$/.exec(rest);
  if (m) {
    const c0 = colIndex(m[1]);
    const r0 = Number(m[2]) - 1;
    const c1 = m[3] ? colIndex(m[3]) : c0;
    const r1 = m[4] ? Number(m[4]) - 1 : r0;
    if ([c0, c1].some((c) => c > 16383) || [r0, r1].some((r) => r < 0 || r > 1048575)) return null;
    return { sheet, r0: Math.min(r0, r1), c0: Math.min(c0, c1), r1: Math.max(r0, r1), c1: Math.max(c0, c1) };
  }
  m = /^([A-Z]{1,3}):([A-Z]{1,3})$/.exec(rest);
  if (m) {
    const [a, b] = [colIndex(m[1]), colIndex(m[2])];
    if (a > 16383 || b > 16383) return null;
    return { sheet, r0: 0, c0: Math.min(a, b), r1: 1048575, c1: Math.max(a, b) };
  }
  m = /^(\d+):(\d+)$/.exec(rest);
  if (m) {
    const [a, b] = [Number(m[1]) - 1, Number(m[2]) - 1];
    if (a < 0 || b < 0 || a > 1048575 || b > 1048575) return null;
    return { sheet, r0: Math.min(a, b), c0: 0, r1: Math.max(a, b), c1: 16383 };
  }
  return null;
}
