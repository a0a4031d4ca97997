// The page geometry of a window's print settings (which the store keeps): paper in
// inches, margins, the printable area in CSS pixels, and the paper as the
// shell's PDF export receives it. Pure; no store, no DOM.

export { defaultPrintOptions, type CommentsMode, type HeaderFooter, type MarginName, type PaperName, type PrintOptions, type PrintWhat, type ScaleMode } from '../store/printOptions';
import type { MarginName, PaperName, PrintOptions } from '../store/printOptions';

/** Portrait sizes in inches. */
export const PAPERS: Record<PaperName, { w: number; h: number; label: string }> = {
  A4: { w: 210 / 25.4, h: 297 / 25.4, label: 'A4 (21 × 29.7 cm)' },
  Letter: { w: 8.5, h: 11, label: 'Letter (8.5 × 11 in)' },
  Legal: { w: 8.5, h: 14, label: 'Legal (8.5 × 14 in)' },
  A3: { w: 297 / 25.4, h: 420 / 25.4, label: 'A3 (29.7 × 42 cm)' },
};

export interface Margins {
  top: number;
  right: number;
  bottom: number;
  left: number;
  header: number;
  footer: number;
}

/** Margin presets in inches. */
export const MARGINS: Record<MarginName, Margins> = {
  normal: { top: 0.75, right: 0.7, bottom: 0.75, left: 0.7, header: 0.3, footer: 0.3 },
  narrow: { top: 0.75, right: 0.25, bottom: 0.75, left: 0.25, header: 0.3, footer: 0.3 },
  wide: { top: 1, right: 1, bottom: 1, left: 1, header: 0.5, footer: 0.5 },
};

export const PX_PER_IN = 96;

/** The paper in inches after the orientation. */
export function paperInches(o: Pick<PrintOptions, 'paper' | 'orientation'>): { widthIn: number; heightIn: number } {
  const p = PAPERS[o.paper] ?? PAPERS.A4;
  return o.orientation === 'landscape' ? { widthIn: p.h, heightIn: p.w } : { widthIn: p.w, heightIn: p.h };
}

/** The printable area in CSS pixels (96 per inch). */
export function printableArea(o: Pick<PrintOptions, 'paper' | 'orientation' | 'margins'>): { width: number; height: number } {
  const { widthIn, heightIn } = paperInches(o);
  const m = MARGINS[o.margins] ?? MARGINS.normal;
  return { width: (widthIn - m.left - m.right) * PX_PER_IN, height: (heightIn - m.top - m.bottom) * PX_PER_IN };
}

/** The paper as the shell's PDF export takes it: millimetres with two decimals. */
export function paperMm(widthIn: number, heightIn: number): { widthMm: number; heightMm: number; landscape: boolean } {
  const mm = (inches: number) => Math.round(inches * 25.4 * 100) / 100;
  return { widthMm: mm(widthIn), heightMm: mm(heightIn), landscape: widthIn > heightIn };
}

/** The PDF's suggested name: the document name without the unsaved mark and
 * a final extension of 1 to 5 letters or digits, `untitled` when nothing is left. */
export function suggestedPdfName(name: string | null | undefined, untitled: string): string {
  let base = (name ?? '').trim().replace(/^•\s*/, '').replace(/\s*•$/, '').trim();
  base = base.replace(/\.[A-Za-z0-9]{1,5}$/, '');
  return `${base || untitled}.pdf`;
}

/** Bounds of the panel's number fields. */
export const NUMBER_BOUNDS = { percent: [10, 400], repeatRows: [0, 50] } as const;

/** A number field's text as a new value: none unless it is a finite number within the bounds. */
export function acceptNumber(text: string, min: number, max: number): number | null {
  if (text.trim() === '') return null;
  const v = Number(text);
  if (!Number.isFinite(v) || v < min || v > max) return null;
  return v;
}
