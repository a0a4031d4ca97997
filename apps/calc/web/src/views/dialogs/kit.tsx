import { createContext, type ComponentChildren } from 'preact';
import { useContext, useLayoutEffect, useRef, useState } from 'preact/hooks';

/** Whether the window uses the compact layout: dialogs then open as bottom sheets. */
export const CompactContext = createContext(false);

/** The handle of a bottom sheet: a tap, or a drag down by 80 px or more, closes it. */
function SheetHandle({ onClose }: { onClose: () => void }) {
  return (
    <div
      class="mv-sheet-handle"
      data-testid="sheet-handle"
      onPointerDown={(e) => {
        const y0 = e.clientY;
        let moved = 0;
        const mv = (ev: PointerEvent) => (moved = Math.max(moved, ev.clientY - y0));
        const up = (ev: PointerEvent) => {
          window.removeEventListener('pointermove', mv);
          window.removeEventListener('pointerup', up);
          const dy = ev.clientY - y0;
          if (dy >= 80 || moved < 5) onClose();
        };
        window.addEventListener('pointermove', mv);
        window.addEventListener('pointerup', up);
      }}
    />
  );
}

/** A panel sliding from the bottom; a tap on the backdrop closes it unless the caller forbids that. */
export function BottomSheet(props: { title: string; onClose: () => void; children: ComponentChildren; backdropCloses?: boolean; testId?: string }) {
  return (
    <div class="mv-backdrop mv-sheet-backdrop" onClick={(e) => e.target === e.currentTarget && props.backdropCloses !== false && props.onClose()}>
      <div class="mv-bottom-sheet" role="dialog" aria-modal="true" aria-label={props.title} data-testid={props.testId}>
        <SheetHandle onClose={props.onClose} />
        {props.children}
      </div>
    </div>
  );
}
import { useT } from '../useStore';
import { useFocusReturn } from '../focusReturn';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function focusables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((e) => e.tabIndex >= 0);
}

let seq = 0;

/** Where Enter keeps its own meaning: a button or link activates itself, a text area takes a new line. */
function entersItself(el: HTMLElement): boolean {
  if (el.closest('textarea, button, a[href], summary, [contenteditable=""], [contenteditable="true"]')) return true;
  return el instanceof HTMLInputElement && ['button', 'submit', 'reset', 'file', 'color', 'image'].includes(el.type);
}

// Enter anywhere else in a dialog presses its default button, the same
// whether the fields sit in a form or not (a form of two fields and no submit
// button would otherwise ignore Enter). A disabled default swallows the key, so
// a half-filled form is not submitted behind the button's back.
function pressDefault(dialog: HTMLElement, e: KeyboardEvent) {
  const from = e.target as HTMLElement;
  if (entersItself(from)) return;
  const def = dialog.querySelector<HTMLButtonElement>('.mv-dialog-footer .mv-primary') ?? dialog.querySelector<HTMLButtonElement>('.mv-dialog-body .mv-primary');
  if (!def) return;
  e.preventDefault();
  e.stopPropagation();
  if (!def.disabled) def.click();
}

/** A titled dialog over a dimmed backdrop: focus moves in, Tab cycles, Escape closes. */
export function Modal(props: { title: string; onClose: () => void; children: ComponentChildren; footer?: ComponentChildren; testId?: string; wide?: boolean; attrs?: Record<`data-${string}`, string> }) {
  const ref = useRef<HTMLDivElement>(null);
  const compact = useContext(CompactContext);
  const [titleId] = useState(() => `mv-dialog-${++seq}`);
  // Focus moves in as the dialog is committed, not a frame later: a key typed
  // at once (Escape, Enter) must reach the dialog, not the page behind it.
  useFocusReturn(ref);
  useLayoutEffect(() => {
    const el = ref.current!;
    const auto = el.querySelector<HTMLElement>('[data-autofocus]');
    (auto ?? focusables(el)[0] ?? el).focus();
  }, []);
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      e.preventDefault();
      props.onClose();
    } else if (e.key === 'Enter' && !e.defaultPrevented && !e.shiftKey && !e.altKey && !e.ctrlKey && !e.metaKey && !e.isComposing) {
      pressDefault(ref.current!, e);
    } else if (e.key === 'Tab') {
      const list = focusables(ref.current!);
      if (list.length === 0) return;
      const i = list.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (i <= 0 ? list.length - 1 : i - 1) : i === list.length - 1 ? 0 : i + 1;
      list[next].focus();
      e.preventDefault();
    }
  };
  return (
    <div class={`mv-backdrop${compact ? ' mv-sheet-backdrop' : ''}`}>
      <div
        ref={ref}
        class={compact ? 'mv-dialog mv-bottom-sheet' : `mv-dialog${props.wide ? ' mv-dialog-wide' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        data-testid={props.testId}
        {...props.attrs}
        onKeyDown={onKey}
      >
        {compact && <SheetHandle onClose={props.onClose} />}
        <h2 id={titleId} class="mv-dialog-title">
          {props.title}
        </h2>
        <div class="mv-dialog-body">{props.children}</div>
        {props.footer && <div class="mv-dialog-footer">{props.footer}</div>}
      </div>
    </div>
  );
}

/** A modal with one text field; submitting trims and ignores empty text. */
export function Prompt(props: { title: string; label: string; initial?: string; confirm?: string; onSubmit: (text: string) => void; onClose: () => void; testId?: string }) {
  const t = useT();
  const [text, setText] = useState(props.initial ?? '');
  const submit = (e?: Event) => {
    e?.preventDefault();
    const v = text.trim();
    if (v) props.onSubmit(v);
  };
  return (
    <Modal
      title={props.title}
      onClose={props.onClose}
      testId={props.testId}
      footer={
        <>
          <button type="button" onClick={props.onClose}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" onClick={() => submit()}>
            {props.confirm ?? t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={submit}>
        <label class="mv-field">
          <span>{props.label}</span>
          <input data-autofocus value={text} autoComplete="off" onInput={(e) => setText((e.target as HTMLInputElement).value)} />
        </label>
      </form>
    </Modal>
  );
}
