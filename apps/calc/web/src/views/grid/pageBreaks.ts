// Page Break Preview as the grid shows it: the active sheet's pages, which the
// print feature works out, and the move of a manual break dragged in the grid.

import type { BreakAxis, PageBreakMarks } from '../../grid/marks';
import type { CalcStore } from '../../store/store';

/** Page Break Preview: the pages of the active sheet, and a manual break moved by a drag. */
export interface PageBreaks {
  preview(store: CalcStore): PageBreakMarks | null;
  move(store: CalcStore, axis: BreakAxis, from: number, to: number): void;
}

let pageBreaks: PageBreaks | null = null;

export function registerPageBreaks(breaks: PageBreaks): void {
  pageBreaks = breaks;
}

/** The active sheet's pages while Page Break Preview shows them; null without the print feature. */
export function pageBreakPreview(store: CalcStore): PageBreakMarks | null {
  return pageBreaks ? pageBreaks.preview(store) : null;
}

/** Moves the manual break of `axis` at `from` to `to`. */
export function movePageBreak(store: CalcStore, axis: BreakAxis, from: number, to: number): void {
  pageBreaks?.move(store, axis, from, to);
}
