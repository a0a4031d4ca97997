// The File view's feature parts: the pages a feature shows there (the remote
// places of Open and Save As, the print panel), what its privacy section
// says of a feature, and the export of a PDF without the panel.

import type { ComponentType } from 'preact';
import type { PrintBackend } from '../protocol/shell';
import type { CalcStore } from '../store/store';

/** What a page of the File view gets. */
export interface BackstagePageProps {
  page: string;
  /** the name a new file is offered */
  suggestedName: string;
  /** hands the page's work to the program's own file dialog (Open, Save As) */
  onLocal: () => void;
  /** closes the File view */
  onDone: () => void;
  backend: PrintBackend | null;
  /** shows or hides the view's busy notice */
  busy: (on: boolean) => void;
}

interface Page {
  view: ComponentType<BackstagePageProps>;
  /** the class of the page's main area beside the view's own */
  className: string;
}

const pages = new Map<string, Page>();

/** Shows `view` as the File view's page `page`, its main area of the class `className`. */
export function registerBackstagePage(page: string, view: ComponentType<BackstagePageProps>, className: string): void {
  pages.set(page, { view, className });
}

/** The feature page of the File view of that id, if a feature registered one. */
export function backstagePage(page: string): Page | undefined {
  return pages.get(page);
}

const privacy: ComponentType[] = [];

/** A feature's paragraph of the File view's privacy section. */
export function registerPrivacyNote(view: ComponentType): void {
  privacy.push(view);
}

export function privacyNotes(): readonly ComponentType[] {
  return privacy;
}

type PdfExport = (store: CalcStore, backend: PrintBackend, t: (key: string, params?: Record<string, unknown>) => string, busy: (on: boolean) => void) => Promise<void>;

let pdf: PdfExport | null = null;

/** How Export PDF… writes the document without the print panel. */
export function registerPdfExport(run: PdfExport): void {
  pdf = run;
}

export function pdfExport(): PdfExport | null {
  return pdf;
}
