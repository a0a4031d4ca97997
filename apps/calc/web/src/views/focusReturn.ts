// Where the focus goes when a layer over the page closes (a menu, a pop-up, a
// dialog, a pane, the File view): back to where it was when the layer opened,
// so that the keys typed next (Ctrl+Z after a menu's Delete rows, the next
// letter in a field) work at once. Focus the user has put elsewhere meanwhile
// stays where it is.

import { useLayoutEffect, useRef } from 'preact/hooks';

function home(layer: Element | null): HTMLElement | null {
  // a modal layer still open under the closing one keeps the keys, else the grid
  const modals = [...document.querySelectorAll<HTMLElement>('[aria-modal=true]')].filter((m) => m !== layer && !layer?.contains(m));
  return modals.pop() ?? document.querySelector<HTMLElement>('[data-calc-grid]');
}

/** Gives the focus back to `before` (or, when that is gone, to the open dialog or the grid) unless it is now outside `layer` and the body. */
export function returnFocus(before: Element | null, layer: Element | null): void {
  const now = document.activeElement;
  if (now && now !== document.body && !layer?.contains(now)) return;
  const to = before instanceof HTMLElement && before.isConnected && before !== document.body && !layer?.contains(before) ? before : home(layer);
  to?.focus({ preventScroll: true });
}

/**
 * Remembers the focus as the layer whose root is `ref` opens and gives it
 * back as the layer closes; the answer gives it back at once (before a
 * menu's command runs, so that the command and the keys after it start from
 * there). Call it before any hook that moves the focus into the layer.
 */
export function useFocusReturn(ref: { current: HTMLElement | null }): () => void {
  const before = useRef<Element | null>(null);
  useLayoutEffect(() => {
    before.current = document.activeElement;
    const el = ref.current;
    return () => returnFocus(before.current, el);
  }, []);
  return () => returnFocus(before.current, ref.current);
}

/**
 * Sends the focus home when the focused element leaves the page without
 * giving it up (a pane's entry removed by its own menu's command, a button a
 * reply redraws away): the browser leaves it on the body, where no key
 * reaches the grid, so Ctrl+Z and typing would be lost. It goes where a
 * closing layer would send it: an open dialog, else the grid.
 */
export function keepFocusHome(root: Node): () => void {
  let focused: Element | null = null;
  const onFocusIn = (e: FocusEvent) => {
    focused = e.target instanceof Element ? e.target : null;
  };
  const watch = new MutationObserver(() => {
    if (!focused || focused.isConnected) return;
    focused = null;
    if (document.activeElement === document.body || !document.activeElement) home(null)?.focus({ preventScroll: true });
  });
  document.addEventListener('focusin', onFocusIn);
  watch.observe(root, { childList: true, subtree: true });
  return () => {
    document.removeEventListener('focusin', onFocusIn);
    watch.disconnect();
  };
}
