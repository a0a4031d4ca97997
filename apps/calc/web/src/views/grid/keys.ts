// The grid's keys: moving and extending the selection, starting an edit, the
// keys of Flash Fill's suggestion and of the filter buttons, and copy, cut
// and paste as the page's clipboard events bring them.

import { useEffect } from 'preact/hooks';
import { navigate, selectionTo } from '../../store/selection';
import { clipToExtent, documentJump } from '../../store/region';
import type { Selection } from '../../store/store';
import { editorKey } from '../Editors';
import { targetContext } from '../shortcuts';
import { writeSystemText } from '../formatCommands';
import { fieldDefault } from '../../store/keyGate';
import { cellDropDowns, selectAllParts } from './contributions';
import { LAST_ROW, selRect, layoutOf } from './layout';
import type { GridParts } from './parts';

/** Copy, cut and paste in the grid, and the keys held back while earlier ones took effect. */
export function useGridClipboard(parts: GridParts): void {
  const { store } = parts;
  useEffect(() => {
    // Keyboard copy, cut and paste arrive as the page's clipboard events;
    // they belong to the grid unless an edit, a field or a dialog has them.
    const ours = (target: EventTarget | null) => {
      const st = store.getState();
      if (st.edit || st.dialog || !st.info) return false;
      return !targetContext(target).inField;
    };
    const onCopy = (e: ClipboardEvent) => {
      if (!ours(e.target)) return;
      e.preventDefault();
      const cut = e.type === 'cut';
      // at once only when the document's extent is current: the loaded cells alone would cut a long column short
      const ext = store.exactExtent();
      const r = ext && clipToExtent(store.selectionRect(), ext);
      if (r && store.clip.loaded(store.getState().activeSheet, r)) e.clipboardData?.setData('text/plain', store.clip.copyNow(cut, r));
      // the keys after it wait for the cells: a move before they arrive would copy the wrong ones
      else void store.keys.hold(store.clip.copy(cut).then(writeSystemText));
    };
    const onPaste = (e: ClipboardEvent) => {
      if (!ours(e.target)) return;
      e.preventDefault();
      // an image file while no cells are held becomes a picture
      const file = e.clipboardData?.files?.[0];
      if (file && file.type.startsWith('image/') && !store.clip.hasClip()) return void store.controllers.pictures.pasteImage(file);
      pasteText(e.clipboardData?.getData('text/plain') ?? '');
    };
    const pasteText = (text: string) => {
      // a copied chart pastes when no cells wait on the page's clipboard
      if (store.controllers.charts.hasClip() && !store.clip.hasClip()) void store.keys.hold(store.controllers.charts.paste());
      else if (!text && store.clip.hasClip()) void store.keys.hold(store.clip.paste(null));
      else if (text || store.clipboard) void store.keys.hold(store.clip.paste(text || store.clipboard));
    };
    // A copy, cut or paste key held back while earlier keys took effect comes
    // back without its clipboard event: the grid does its part itself, a text
    // field gets its own.
    store.keys.keyDefault = (k, target) => {
      const clip = (k.ctrlKey || k.metaKey) && !k.altKey && !k.shiftKey ? ({ c: 'copy', x: 'cut', v: 'paste' } as const)[k.key.toLowerCase() as 'c' | 'x' | 'v'] : undefined;
      if (!clip) return void fieldDefault(k, target);
      if (!ours(target)) return void document.execCommand(clip);
      if (clip === 'paste') return pasteText('');
      const cut = clip === 'cut';
      const range = store.selectionRect();
      if (store.clip.loaded(store.getState().activeSheet, range)) void writeSystemText(store.clip.copyNow(cut));
      else void store.keys.hold(store.clip.copy(cut).then(writeSystemText));
    };
    window.addEventListener('keydown', store.keys.onKeyDown, true);
    window.addEventListener('pointerdown', store.keys.onPointerDown, true);
    window.addEventListener('mousedown', store.keys.onPointerDown, true);
    document.addEventListener('copy', onCopy);
    document.addEventListener('cut', onCopy);
    document.addEventListener('paste', onPaste);
    return () => {
      document.removeEventListener('copy', onCopy);
      document.removeEventListener('cut', onCopy);
      document.removeEventListener('paste', onPaste);
      window.removeEventListener('keydown', store.keys.onKeyDown, true);
      window.removeEventListener('pointerdown', store.keys.onPointerDown, true);
      window.removeEventListener('mousedown', store.keys.onPointerDown, true);
      store.keys.keyDefault = null;
    };
  }, [store]);
}

/** The grid's key handler. */
export function useGridKeys(parts: GridParts): (e: KeyboardEvent) => void {
  const { store, scroller, clientBox } = parts;
  const onKeyDown = (e: KeyboardEvent) => {
    const st = store.getState();
    if (e.defaultPrevented) return;
    if (st.edit) {
      // keys that reach the grid before the editor has focus still belong to the edit
      const ed = store.editing.edit!;
      if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
        e.preventDefault();
        store.editing.setEditText(ed.text.slice(0, ed.selStart) + e.key + ed.text.slice(ed.selEnd), ed.selStart + 1);
        store.editing.focusEditor();
      } else if (editorKey(store, e)) e.preventDefault();
      return;
    }
    if (store.controllers.flash.preview && !e.altKey && !e.ctrlKey && !e.metaKey) {
      if (e.key === 'Enter' && !e.shiftKey) {
        e.preventDefault();
        void store.controllers.flash.accept();
        return;
      }
      if (e.key === 'Escape') {
        e.preventDefault();
        store.controllers.flash.dismiss();
        return;
      }
    }
    if (e.key === 'Escape') {
      store.clip.stopFormatPainter();
      store.clip.clearClip();
      if (store.getState().clipMark) store.set({ clipMark: null });
      return;
    }
    if (e.key === 'ArrowDown' && e.altKey && !e.ctrlKey && !e.metaKey) {
      const a = store.activeAnchor();
      const at = () => {
        const box = clientBox(a.row, a.col);
        return box ? { x: box.x, y: box.y + box.h } : { x: 100, y: 100 };
      };
      // an autofilter's button, a pivot field's drop-down
      for (const open of cellDropDowns()) {
        if (open(store, a.row, a.col, at)) {
          e.preventDefault();
          return;
        }
      }
      // a table's filter button at the cell takes Alt+ArrowDown before a validation list
      const button = store.controllers.tables.filterButtonAt(a.row, a.col);
      if (button) {
        e.preventDefault();
        const box = clientBox(a.row, a.col);
        store.openDialog({ kind: 'filterMenu', col: a.col, at: box ? { x: box.x, y: box.y + box.h } : { x: 100, y: 100 }, table: button.table.id });
        return;
      }
      if (store.openValidationList?.()) {
        e.preventDefault();
        return;
      }
    }
    // Alt with an arrow is a command (Group, Ungroup), never a move of the selection.
    if (e.altKey && e.key.startsWith('Arrow')) return;
    const mod = e.ctrlKey || e.metaKey;
    // Ctrl+A and Ctrl+Shift+* inside a feature's part (a pivot table) select the part whole
    if (mod && !e.altKey && ((e.key.toLowerCase() === 'a' && !e.shiftKey) || e.key === '*') && selectAllParts().some((select) => select(store))) {
      e.preventDefault();
      return;
    }
    const sc = scroller.current!;
    const L = layoutOf(store, sc);
    const geo = store.geometry();
    const mainRows = geo.row.indexAt(L.rowSegs.at(-1)!.scroll + L.rowSegs.at(-1)!.size) - geo.row.indexAt(L.rowSegs.at(-1)!.scroll);
    const next = navigate(st.selection, { key: e.key, shift: e.shiftKey && e.key !== 'Tab' && e.key !== 'Enter', mod }, store.navContext(mainRows - 1));
    if (next) {
      e.preventDefault();
      const extend = e.shiftKey && e.key !== 'Tab' && e.key !== 'Enter';
      const show = (finalSel: Selection) => {
        store.select(finalSel);
        const p = extend ? finalSel.focus : store.activeAnchor();
        const r = selRect(store.getState().selection);
        if (!(r.c0 === 0 && r.r0 === 0 && r.r1 === LAST_ROW)) store.revealCell(p.row, p.col);
      };
      if ('edge' in next) {
        // a jump past the loaded rows: the document finds its end, the keys after it wait
        const { from, dr, dc } = next.edge;
        const sel = st.selection;
        const sheet = st.activeSheet;
        void store.keys.hold(
          documentJump(store, sheet, from, dr, dc).then((to) => {
            const now = store.getState();
            if (to && now.selection === sel && now.activeSheet === sheet) show(selectionTo(sel, to, extend, store.merges()));
          }),
        );
        return;
      }
      show(next);
      return;
    }
    if (e.key.length === 1 && !mod && !e.altKey && !(e.shiftKey && e.key === ' ')) {
      if (store.beginEditHook) {
        e.preventDefault();
        store.beginEditHook('enter', e.key);
      }
    }
  };
  return onKeyDown;
}
