// Printing and PDF export of a built job: its pages mounted as DOM nodes in
// the hidden element "molvane-print-root" (shown only in print media, with
// every other child of the body hidden there), then the shell's print dialog
// or its PDF export of the web view.

import type { PrintDocument } from './document';
import { toDom } from './node';
import { drawPage } from './layers';
import { paperMm } from './options';

export const PRINT_ROOT_ID = 'molvane-print-root';

export type { PrintBackend } from '../protocol/shell';
import type { PrintBackend } from '../protocol/shell';

/** The job's pages (1-based numbers; all when none given). */
export function chosenPages(doc: PrintDocument, pages?: number[]): number[] {
  return pages ?? Array.from({ length: doc.pageCount }, (_, i) => i + 1);
}

// On screen the pages are laid out but neither shown nor reachable (a box of
// no size, hidden): laid out while the save or print dialog is open, the
// print keeps much of that layout instead of doing all of it at once. Pages
// the shell prints elsewhere are not laid out on screen at all.
const UNLAID = 'mv-print-unlaid';
const ROOT_CSS = [
  `#${PRINT_ROOT_ID} { position: fixed; left: 0; top: 0; width: 0; height: 0; overflow: hidden; visibility: hidden; pointer-events: none; contain: strict; }`,
  `@media not print { #${PRINT_ROOT_ID}.${UNLAID} { display: none; } }`,
  '@media print {',
  `  html, body { height: auto !important; min-height: 0 !important; margin: 0 !important; padding: 0 !important; overflow: visible !important; background: #fff !important; }`,
  `  body > *:not(#${PRINT_ROOT_ID}) { display: none !important; }`,
  `  #${PRINT_ROOT_ID} { position: static; width: auto; height: auto; overflow: visible; visibility: visible; pointer-events: auto; contain: none; }`,
  '}',
].join('\n');

let removal: ReturnType<typeof setTimeout> | null = null;

export function unmountPrintRoot(doc: Document = document): void {
  if (removal !== null) {
    clearTimeout(removal);
    removal = null;
  }
  doc.getElementById(PRINT_ROOT_ID)?.remove();
}

/** A print root holding only its style sheet, replacing an earlier one and its timer (not yet in the document). */
function newRoot(css: string, doc: Document): HTMLElement {
  unmountPrintRoot(doc);
  const root = doc.createElement('div');
  root.id = PRINT_ROOT_ID;
  const style = doc.createElement('style');
  style.textContent = css;
  root.appendChild(style);
  return root;
}

/** Mounts the chosen pages, replacing an earlier print root and its timer; `laidOut` false keeps them out of the screen's layout. */
export function mountPrintRoot(job: PrintDocument, pages: number[], doc: Document = document, laidOut = true): HTMLElement {
  const root = newRoot(`${ROOT_CSS}\n${job.css}`, doc);
  if (!laidOut) root.classList.add(UNLAID);
  for (const n of pages) root.appendChild(toDom(drawPage(job.page(n - 1)), doc));
  doc.body.appendChild(root);
  return root;
}

export class NothingToPrint extends Error {
  constructor() {
    super('Nothing to print');
    this.name = 'NothingToPrint';
  }
}

function afterPrint(win: Window, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      win.removeEventListener('afterprint', done);
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(done, ms);
    win.addEventListener('afterprint', done);
  });
}

/** The system print dialog over the pages; on the desktop the pages stay 60 s, since the dialog renders them after the call returns. */
export async function printPages(job: PrintDocument, pages: number[], backend: PrintBackend, desktop = true): Promise<void> {
  if (pages.length === 0) throw new NothingToPrint();
  mountPrintRoot(job, pages);
  try {
    await backend.print();
    await afterPrint(window, 1500);
  } finally {
    if (desktop) removal = setTimeout(() => unmountPrintRoot(), 60_000);
    else unmountPrintRoot();
  }
}

/** Resolves once every picture of `root` has loaded or failed to, or after `ms` at the latest. */
export function picturesLoaded(root: Element, ms: number): Promise<void> {
  const pictures = Array.from(root.querySelectorAll('image'));
  if (pictures.length === 0) return Promise.resolve();
  return new Promise((resolve) => {
    let left = pictures.length;
    const timer = setTimeout(resolve, ms);
    for (const picture of pictures) {
      const one = () => {
        picture.removeEventListener('load', one);
        picture.removeEventListener('error', one);
        if (--left === 0) {
          clearTimeout(timer);
          resolve();
        }
      };
      picture.addEventListener('load', one);
      picture.addEventListener('error', one);
    }
  });
}

/** How long the pages' pictures may take before the shell is told the pages are ready anyway. */
const PICTURE_WAIT_MS = 3000;

/**
 * From this many pages on the desktop shell prints an export in parts, each
 * in a web view of its own from the pages' markup, and joins the parts: the
 * window's own view prints them only when that fails. Such pages are not laid
 * out here (that would only delay the word that they are ready, and take this
 * page's thread while the parts print), and the word comes once they are
 * mounted, since each part waits for its own pictures.
 */
export const PRINTED_IN_PARTS_FROM = 16;

/**
 * A PDF of the pages through the shell: the file's name, or null when the
 * user cancelled. The save dialog is asked for first and the pages are drawn
 * and mounted while it opens; once they are laid out and their pictures have
 * loaded, the shell is told (`pdfPagesReady`), and it prints them while the
 * dialog is still open, so that the answer only moves the file into place.
 * Without that word, or when it comes too late, the shell prints once the
 * dialog is answered. Either print runs on this page's thread after the task
 * that mounts the pages, this one, and the pages stay until the shell has
 * answered, which it does only once its print has ended. Pages that fail to
 * draw leave an empty root, so that nothing of the window itself is printed,
 * and the failure is reported once the dialog has answered.
 */
export async function exportPages(job: PrintDocument, pages: number[], name: string, backend: PrintBackend, doc: Document = document): Promise<string | null> {
  if (pages.length === 0) throw new NothingToPrint();
  let answered = false;
  const asked = backend.exportPdf(name, paperMm(job.widthIn, job.heightIn), pages.length).finally(() => (answered = true));
  let failure: { error: unknown } | null = null;
  let root: HTMLElement | null = null;
  const inParts = pages.length >= PRINTED_IN_PARTS_FROM;
  try {
    root = mountPrintRoot(job, pages, doc, !inParts);
    // laid out now, in this task, while the dialog opens: before the print
    if (!inParts) void root.offsetHeight;
  } catch (error) {
    failure = { error };
    // what prints then hides the window's own content
    doc.body.appendChild(newRoot(ROOT_CSS, doc));
  }
  if (root && backend.pdfPagesReady) {
    const ready = backend.pdfPagesReady.bind(backend);
    void (inParts ? Promise.resolve() : picturesLoaded(root, PICTURE_WAIT_MS)).then(() => answered || ready());
  }
  try {
    const answer = await asked;
    if (failure) throw failure.error;
    return typeof answer === 'string' ? answer : null;
  } finally {
    unmountPrintRoot(doc);
  }
}
