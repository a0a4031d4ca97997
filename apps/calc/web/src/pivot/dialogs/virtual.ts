// The window of a long list that is drawn: only the rows in view and a few
// either side, so a field of a hundred thousand items costs what its first
// screen costs.

/** Rows drawn beyond each edge of the view, so a small scroll shows no gap. */
export const OVERSCAN = 4;

/**
 * The rows [first, last) a list of `count` rows of `rowPx` pixels shows when
 * scrolled to `scrollTop` in a view `viewPx` high. A scroll position past
 * the end (a list that shrank under it) shows the last screen.
 */
export function virtualWindow(count: number, rowPx: number, scrollTop: number, viewPx: number, overscan = OVERSCAN): { first: number; last: number } {
  if (count <= 0 || rowPx <= 0) return { first: 0, last: 0 };
  const perView = Math.max(1, Math.ceil(viewPx / rowPx));
  const top = Math.max(0, Math.min(Math.floor(Math.max(0, scrollTop) / rowPx), count - perView));
  const first = Math.max(0, top - overscan);
  const last = Math.min(count, top + perView + 1 + overscan);
  return { first, last };
}
