// A print job from the store and the window's options, and the commands
// that print it or write its PDF, reporting failures as the store's toasts.

import type { CalcStore } from '../store/store';
import { collectParts } from './collect';
import { printDocument, type PrintDocument } from './document';
import { jobClock } from './headerFooter';
import { suggestedPdfName, type PrintOptions } from './options';
import { parsePageRange } from './range';
import { exportPages, NothingToPrint, printPages, type PrintBackend } from './output';

export type Translate = (key: string, params?: Record<string, unknown>) => string;

/**
 * What a job's pages are drawn from besides its cells' values: the document's
 * revision, sheet and name, the layout options (the page range only chooses
 * among the pages) and the clock to the minute (the header's date and time).
 */
export function jobKey(store: CalcStore, o: PrintOptions): string {
  const { range: _range, ...layout } = o;
  const s = store.getState();
  const clock = jobClock();
  return JSON.stringify([s.revision, s.activeSheet, s.name ?? null, layout, clock.date, clock.time]);
}

/** The job the print page shows, with its key, while it shows it. */
let shown: { doc: PrintDocument; key: string } | null = null;

/** The print page shows `doc`, built under `key`, until `hideJob(doc)`. */
export function showJob(doc: PrintDocument, key: string): void {
  shown = { doc, key };
}

export function hideJob(doc: PrintDocument): void {
  if (shown?.doc === doc) shown = null;
}

/** The job the print page shows when it is still what `o` would build now. */
function shownJob(store: CalcStore, o: PrintOptions): PrintDocument | null {
  return shown && shown.key === jobKey(store, o) ? shown.doc : null;
}

export async function buildJob(store: CalcStore, o: PrintOptions, t: Translate): Promise<PrintDocument> {
  const capped: string[] = [];
  const parts = await collectParts(store, o, capped);
  const clock = jobClock();
  const name = store.getState().name ?? t('doc.untitled');
  const doc = printDocument(parts, o, { file: name, date: clock.date, time: clock.time, measure: store.measure, theme: store.theme() });
  if (capped.length) doc.capped = capped;
  return doc;
}

/** The pages of a range text, or the message that refuses it. */
export function rangePages(doc: PrintDocument, text: string, t: Translate): { pages: number[] } | { error: string } {
  const r = parsePageRange(text, doc.pageCount);
  if ('pages' in r) return r;
  const e = r.error;
  if (e.key === 'print.nothing') return { error: t('print.nothing') };
  if (e.key === 'print.range.pages') return { error: t('print.range.pages', { count: e.count }) };
  return { error: t(e.key, { part: e.part }) };
}

/** Exports a PDF when the backend can, else prints; failures become toasts. */
export async function pdfOrPrint(
  store: CalcStore,
  backend: PrintBackend,
  doc: PrintDocument,
  pages: number[],
  t: Translate,
  busy: (on: boolean) => void = () => {},
): Promise<void> {
  try {
    if (pages.length === 0) throw new NothingToPrint();
    if (!backend.capabilities.pdf) {
      await printPages(doc, pages, backend);
      return;
    }
    busy(true);
    try {
      await exportPages(doc, pages, suggestedPdfName(store.getState().name, t('doc.untitled')), backend);
    } catch (e) {
      if (e instanceof NothingToPrint) throw e;
      throw new Error(t('pdf.failed', { message: e instanceof Error ? e.message : String(e) }));
    } finally {
      busy(false);
    }
  } catch (e) {
    store.pushError(e instanceof NothingToPrint ? new Error(t('print.nothing')) : e);
  }
}

export async function printJob(store: CalcStore, backend: PrintBackend, doc: PrintDocument, pages: number[], t: Translate): Promise<void> {
  try {
    await printPages(doc, pages, backend);
  } catch (e) {
    store.pushError(e instanceof NothingToPrint ? new Error(t('print.nothing')) : e);
  }
}

/**
 * Export PDF… from the File view's list: the current options and page range.
 * When the print page shows those pages already, they are the ones exported
 * (as its own Export PDF does), without building them again.
 */
export async function exportCurrent(store: CalcStore, backend: PrintBackend, t: Translate, busy: (on: boolean) => void): Promise<void> {
  const options = store.getState().printOptions;
  const doc = shownJob(store, options) ?? (await store.guard(() => buildJob(store, options, t)));
  if (!doc) return;
  const chosen = rangePages(doc, options.range, t);
  if ('error' in chosen) {
    store.pushError(new Error(chosen.error));
    return;
  }
  await pdfOrPrint(store, backend, doc, chosen.pages, t, busy);
}
