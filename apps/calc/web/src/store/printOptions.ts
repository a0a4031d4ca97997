// The print settings of one window, which the store keeps while the window is
// open: what to print, the paper and its margins, the scale, the repeated rows,
// the header and footer.

export type PrintWhat = 'active' | 'workbook' | 'selection';
export type PaperName = 'A4' | 'Letter' | 'Legal' | 'A3';
export type MarginName = 'normal' | 'narrow' | 'wide';
export type ScaleMode = 'actual' | 'fitSheet' | 'fitColumns' | 'fitRows' | 'custom';
export type CommentsMode = 'none' | 'atEnd' | 'asDisplayed';

export interface HeaderFooter {
  left: string;
  center: string;
  right: string;
}

export interface PrintOptions {
  what: PrintWhat;
  /** page-range text; empty means all pages */
  range: string;
  orientation: 'portrait' | 'landscape';
  paper: PaperName;
  margins: MarginName;
  scale: ScaleMode;
  /** 10..400, used when scale is "custom" */
  percent: number;
  gridlines: boolean;
  headings: boolean;
  /** 0..50 top rows repeated on every page */
  repeatRows: number;
  header: HeaderFooter;
  footer: HeaderFooter;
  comments: CommentsMode;
}

export function defaultPrintOptions(): PrintOptions {
  return {
    what: 'active',
    range: '',
    orientation: 'portrait',
    paper: 'A4',
    margins: 'normal',
    scale: 'actual',
    percent: 100,
    gridlines: false,
    headings: false,
    repeatRows: 0,
    header: { left: '', center: '', right: '' },
    footer: { left: '', center: '', right: '' },
    comments: 'none',
  };
}
