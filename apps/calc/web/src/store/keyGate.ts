// Keys typed while the page is still carrying out what an earlier key asked
// for (a jump to another sheet, a name being defined, a copy waiting for its
// cells, a command about to open its dialog) are held and played back in the
// order pressed once it is done: each then goes to where the focus is by then,
// never to a field that was closing when it was pressed.

export interface HeldKey {
  key: string;
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/** What a held key does on its own beyond the page's key handlers (text typed, a clipboard key). */
export type KeyDefault = (key: HeldKey, target: Element) => void;

// A hold that outlasts this is given up: the keys then go where the focus is.
const LONGEST_HOLD_MS = 3000;

// A key stamped this much earlier than a press is no longer taken for one it overtook.
const OVERTAKE_MS = 2000;

const MODIFIERS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'OS']);

interface Hold {
  done: boolean;
  /** Ends the hold early when it answers true (the dialog it was opening is open). */
  until?: () => boolean;
}

export class KeyGate {
  private holds = new Set<Hold>();
  private queue: HeldKey[] = [];
  private releasing: ReturnType<typeof setTimeout> | null = null;
  /** Installed by the page: the default action of a played-back key. */
  keyDefault: KeyDefault | null = null;

  /** Holds the keys typed from now until `p` settles (or `until` holds); answers `p`. */
  hold<T>(p: Promise<T>, until?: () => boolean): Promise<T> {
    const h: Hold = { done: false, until };
    this.holds.add(h);
    const end = () => {
      if (h.done) return;
      h.done = true;
      this.holds.delete(h);
      this.scheduleRelease();
    };
    p.then(end, end);
    setTimeout(end, LONGEST_HOLD_MS);
    return p;
  }

  /** Whether keys are being held now. */
  get holding(): boolean {
    for (const h of this.holds) if (h.until?.()) {
      h.done = true;
      this.holds.delete(h);
    }
    return this.holds.size > 0;
  }

  /** Called when the page's state changes: a hold waiting for a dialog may end. */
  changed(): void {
    if (this.queue.length && [...this.holds].some((h) => h.until)) this.scheduleRelease();
  }

  /** The window's key listener, in the capture phase, before anything else sees the key. */
  onKeyDown = (e: KeyboardEvent): void => {
    if (!e.isTrusted || e.isComposing || MODIFIERS.has(e.key)) return;
    if (this.overtaken(e)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    // A dialog's text field is where the user is typing by now: its keys are
    // never held, and keys still held from before it had the focus go first.
    if (inDialogField(e.target)) {
      this.flush();
      return;
    }
    if (!this.holding && this.queue.length === 0) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    this.queue.push({ key: e.key, code: e.code, ctrlKey: e.ctrlKey, shiftKey: e.shiftKey, altKey: e.altKey, metaKey: e.metaKey });
    // held behind earlier keys whose hold has ended: they all go in turn
    if (!this.holding) this.scheduleRelease();
  };

  /** Plays every held key now, in order, wherever the focus is. */
  flush(): void {
    if (this.releasing !== null) clearTimeout(this.releasing);
    this.releasing = null;
    while (this.queue.length) this.play(this.queue.shift()!);
  }

  /**
   * The window's pointer listener, in the capture phase: a press that would
   * take the focus from a dialog's text field first plays the keys held
   * for it there, so that a click never overtakes the keys typed before it.
   */
  onPointerDown = (e: MouseEvent): void => {
    const field = document.activeElement;
    if (e.type === 'mousedown' && this.press?.field === field) this.press.at = e.timeStamp;
    else this.press = inDialogField(field) ? { at: e.timeStamp, field: field as HTMLInputElement | HTMLTextAreaElement } : null;
    if (this.queue.length && inDialogField(field)) this.flush();
  };

  private press: { at: number; field: HTMLInputElement | HTMLTextAreaElement } | null = null;

  // The window system may hand the page a press before keys typed ahead of
  // it (the keys wait for the page's answer to the key before them, the
  // press does not): such a key, stamped before the press, is typed into the
  // dialog's field it was typed in, not into what the press focused.
  private overtaken(e: KeyboardEvent): boolean {
    const p = this.press;
    if (!p || e.timeStamp >= p.at || p.at - e.timeStamp > OVERTAKE_MS || !p.field.isConnected || document.activeElement === p.field) return false;
    return typeInto(p.field, e);
  }

  // Played back after a task of its own: what the settled work still does in
  // its continuations (selecting the cell reached, moving the focus) is done by then.
  private scheduleRelease(): void {
    if (this.releasing !== null || this.queue.length === 0) return;
    this.releasing = setTimeout(() => {
      this.releasing = null;
      this.release();
    }, 0);
  }

  // One key a task, as typed keys come: what a key started without waiting
  // (a dialog drawn and focused, an editor opened) is done before the next.
  // A played key may start a hold of its own: the rest then waits for it.
  private release(): void {
    if (!this.queue.length || this.holding) return;
    this.play(this.queue.shift()!);
    this.scheduleRelease();
  }

  private play(k: HeldKey): void {
    const target = document.activeElement ?? document.body;
    const init = { ...k, bubbles: true, cancelable: true, composed: true };
    const unhandled = target.dispatchEvent(new KeyboardEvent('keydown', init));
    if (unhandled) this.keyDefault?.(k, target);
    target.dispatchEvent(new KeyboardEvent('keyup', init));
  }
}

/** Whether an element edits text of its own (a text input, a text area, an editable element). */
export function isTextField(target: EventTarget | null): boolean {
  const el = target as (HTMLElement & { isContentEditable?: boolean }) | null;
  if (!el || typeof (el as Element).closest !== 'function') return false;
  if (el.isContentEditable || el.tagName === 'TEXTAREA') return true;
  return el.tagName === 'INPUT' && !/^(button|checkbox|radio|range|color|file|submit|reset|image)$/.test((el as HTMLInputElement).type);
}

/**
 * The default action of a played-back key in a text field: its character
 * typed, Backspace and Delete, Enter submitting the field's form. A key the
 * page's handlers took (prevented) never gets here.
 */
export function fieldDefault(k: HeldKey, target: Element): boolean {
  if (!isTextField(target)) return false;
  const mod = k.ctrlKey || k.metaKey;
  if (k.key.length === 1 && !mod && !k.altKey) document.execCommand('insertText', false, k.key);
  else if (k.key === 'Backspace' && !mod) document.execCommand('delete');
  else if (k.key === 'Delete' && !mod) document.execCommand('forwardDelete');
  else if (k.key === 'Enter' && !mod && target.tagName === 'INPUT') (target as HTMLInputElement).form?.requestSubmit();
  else return false;
  return true;
}

/** Whether an element is a text field inside a dialog or a pane over the page. */
export function inDialogField(target: EventTarget | null): boolean {
  return isTextField(target) && !!(target as Element).closest('[role=dialog], [aria-modal=true]');
}

/** Types a character, Backspace or Delete into a field that does not have the focus, as typing there would; answers whether the key was one of those. */
function typeInto(field: HTMLInputElement | HTMLTextAreaElement, k: KeyboardEvent): boolean {
  if (k.ctrlKey || k.metaKey || k.altKey) return false;
  const text = field.value;
  let start = field.selectionStart ?? text.length;
  let end = field.selectionEnd ?? start;
  let data: string | null = null;
  if (k.key.length === 1) data = k.key;
  else if (k.key === 'Backspace' && start === end) start = Math.max(0, start - 1);
  else if (k.key === 'Delete' && start === end) end = Math.min(text.length, end + 1);
  else if (k.key !== 'Backspace' && k.key !== 'Delete') return false;
  const put = data ?? '';
  field.value = text.slice(0, start) + put + text.slice(end);
  try {
    field.setSelectionRange(start + put.length, start + put.length);
  } catch {
    // a field without a caret (a number field) keeps its value only
  }
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: data === null ? (k.key === 'Backspace' ? 'deleteContentBackward' : 'deleteContentForward') : 'insertText', data }));
  return true;
}
