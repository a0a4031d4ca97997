// The overlay over the active cell of a validated range: the drop-down button
// and list of a list validation, and the input message beside the cell. The
// grid places it with the cell editor's box (its --mv-ed-w/--mv-ed-h give the
// cell's size). Entries and messages from files are shown as text.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { CalcStore } from '../store/store';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { validationAt, type Validation } from './validation';
import './condfmt.css';

/** Height of one entry of the list, in CSS pixels. */
export const LIST_LINE = 24;

/** The first and last entries a list scrolled to `scrollTop` shows in `height` pixels, one spare each side. */
export function visibleLines(count: number, scrollTop: number, height: number): [number, number] {
  if (count === 0) return [0, -1];
  const first = Math.max(0, Math.floor(scrollTop / LIST_LINE) - 1);
  const last = Math.min(count - 1, Math.ceil((scrollTop + height) / LIST_LINE));
  return [first, last];
}

/** The validation of the active cell, from the sheet's list. */
export function activeValidation(store: CalcStore): Validation | null {
  const { row, col } = store.activeAnchor();
  return validationAt(store.cache(store.getState().activeSheet).validations, row, col);
}

/** Whether the cell shows its drop-down button: a list with the in-cell drop-down. */
export function hasDropdown(v: Validation | null): boolean {
  return !!v && v.kind.type === 'list' && v.showDropdown;
}

/** The input message the cell shows, or null. */
export function inputMessage(v: Validation | null): { title: string; message: string } | null {
  if (!v || !v.showInput) return null;
  const title = v.inputTitle ?? '';
  const message = v.inputMessage ?? '';
  return title === '' && message === '' ? null : { title, message };
}

/** The entries of the active cell's list (empty when the request fails). */
export async function listValues(store: CalcStore, sheet: number, row: number, col: number): Promise<string[]> {
  try {
    return await store.api.listValues(sheet, row, col);
  } catch {
    return [];
  }
}

/** A picked entry into the active cell: one plain entry (not validated), one undo step. */
export function pickListValue(store: CalcStore, text: string): Promise<boolean> {
  const sheet = store.getState().activeSheet;
  const { row, col } = store.activeAnchor();
  return store.applyChecked(text === '' ? { type: 'clearRange', sheet, r0: row, c0: col, r1: row, c1: col } : { type: 'setInput', sheet, row, col, input: text });
}

interface OpenList {
  sheet: number;
  row: number;
  col: number;
  values: string[] | null;
  selected: number;
}

const MAX_LIST_PX = 192; // 12rem

function ListBox({ list, onPick, onMove, onClose }: { list: OpenList & { values: string[] }; onPick: (i: number) => void; onMove: (i: number) => void; onClose: (refocus: boolean) => void }) {
  const t = useT();
  const ref = useRef<HTMLDivElement>(null);
  const [scrollTop, setScrollTop] = useState(() => Math.max(0, list.selected * LIST_LINE - MAX_LIST_PX / 2));
  const n = list.values.length;
  const height = Math.min(MAX_LIST_PX, n * LIST_LINE) + 2;
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.scrollTop = scrollTop;
    el.focus({ preventScroll: true });
  }, []);
  // keep the selected entry in view as the keys move it
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const top = list.selected * LIST_LINE;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + LIST_LINE > el.scrollTop + el.clientHeight) el.scrollTop = top + LIST_LINE - el.clientHeight;
  }, [list.selected]);
  const [first, last] = visibleLines(n, scrollTop, height);
  const lines = [];
  for (let i = first; i <= last; i++) {
    lines.push(
      <div
        key={i}
        role="option"
        id={`mv-dv-opt-${i}`}
        aria-selected={i === list.selected}
        class="mv-dv-option"
        style={{ top: `${i * LIST_LINE}px` }}
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => onPick(i)}
      >
        {list.values[i] === '' ? '\u00a0' : list.values[i]}
      </div>,
    );
  }
  const onKeyDown = (e: KeyboardEvent) => {
    const step: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: 8, PageUp: -8 };
    if (step[e.key] !== undefined) onMove(Math.max(0, Math.min(n - 1, list.selected + step[e.key])));
    else if (e.key === 'Home') onMove(0);
    else if (e.key === 'End') onMove(n - 1);
    else if (e.key === 'Enter' || e.key === 'Tab') {
      if (n > 0) onPick(list.selected);
      else onClose(true);
    } else if (e.key === 'Escape') onClose(true);
    else return;
    e.preventDefault();
    e.stopPropagation();
  };
  return (
    <div
      ref={ref}
      class="mv-dv-list"
      role="listbox"
      tabIndex={0}
      data-testid="validation-list"
      aria-label={t('calc.dv.list')}
      aria-activedescendant={n > 0 ? `mv-dv-opt-${list.selected}` : undefined}
      style={{ height: `${height}px` }}
      onScroll={(e) => setScrollTop((e.currentTarget as HTMLElement).scrollTop)}
      onKeyDown={onKeyDown}
      onBlur={(e) => {
        const to = e.relatedTarget as Node | null;
        // focus gone elsewhere (a click outside): close, leaving the focus where it went
        if (!to || !(e.currentTarget as HTMLElement).contains(to)) onClose(false);
      }}
    >
      <div class="mv-dv-list-space" style={{ height: `${n * LIST_LINE}px` }}>
        {lines}
      </div>
    </div>
  );
}

export function ValidationOverlay() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const sel = useStoreSlice((s) => s.selection);
  const sheet = useStoreSlice((s) => s.activeSheet);
  const editing = useStoreSlice((s) => s.edit !== null);
  const [list, setList] = useState<OpenList | null>(null);
  const anchor = store.activeAnchor();
  const v = activeValidation(store);
  const dropdown = hasDropdown(v) && !editing;
  const message = inputMessage(v);
  const mine = list && list.sheet === sheet && list.row === anchor.row && list.col === anchor.col ? list : null;
  // the list belongs to the cell it opened for
  useEffect(() => {
    if (list && !mine) setList(null);
  }, [mine, list]);

  const open = (): boolean => {
    const a = store.activeAnchor();
    const s = store.getState().activeSheet;
    if (!hasDropdown(activeValidation(store)) || store.getState().edit) return false;
    const record: OpenList = { sheet: s, row: a.row, col: a.col, values: null, selected: 0 };
    setList(record);
    void listValues(store, s, a.row, a.col).then((values) => {
      const shown = store.cellAt(a.row, a.col)?.display ?? '';
      const at = values.indexOf(shown);
      // dropped when the list closed or moved to another cell meanwhile
      setList((cur) => (cur === record ? { ...record, values, selected: at < 0 ? 0 : at } : cur));
    });
    return true;
  };
  const close = (refocus: boolean) => {
    setList(null);
    if (refocus) store.focusGrid();
  };
  useEffect(() => {
    store.openValidationList = open;
    return () => {
      if (store.openValidationList === open) store.openValidationList = null;
    };
  });

  if (!dropdown && !message) return null;
  const pick = (i: number) => {
    const values = mine?.values;
    if (!values || i < 0 || i >= values.length) return;
    close(true);
    void pickListValue(store, values[i]);
  };
  void sel;
  return (
    <div class="mv-dv-overlay" data-testid="validation-overlay">
      {dropdown && (
        <button
          type="button"
          class="mv-dv-dropdown"
          data-testid="validation-dropdown"
          aria-label={t('calc.dv.showList')}
          tabIndex={-1}
          onMouseDown={(e) => e.preventDefault()}
          onPointerDown={(e) => e.stopPropagation()}
          onClick={() => (mine ? close(true) : open())}
        >
          ▼
        </button>
      )}
      {dropdown && mine?.values && <ListBox list={{ ...mine, values: mine.values }} onPick={pick} onMove={(i) => setList({ ...mine, selected: i })} onClose={close} />}
      {message && !mine && (
        <div class="mv-dv-input-message" role="tooltip" data-testid="validation-input-message">
          {message.title !== '' && <div class="mv-dv-input-title">{message.title}</div>}
          {message.message !== '' && <div class="mv-dv-input-text">{message.message}</div>}
        </div>
      )}
    </div>
  );
}
