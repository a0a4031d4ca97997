// The page of bench/pdf-print-parts.mjs: the print pages of a sheet like the
// PDF export benchmark's (rows of "item N" and nine numbers), drawn and
// mounted by the program's own print code, then changed as the address's
// "variant" asks, so a print of each tells what the pages' parts cost.
import { printDocument } from '../src/print/document';
import { layoutPart } from '../src/print/table';
import { mountPrintRoot } from '../src/print/output';
import { defaultPrintOptions, paperMm } from '../src/print/options';
import { benchSheet } from './print-sheet';

const query = new URLSearchParams(location.search);
const rows = Number(query.get('rows') ?? 10000);
const variant = query.get('variant') ?? 'pages';
const source = benchSheet(rows);
const canvas = document.createElement('canvas').getContext('2d')!;
const measure = (text: string, font: string) => {
  canvas.font = font;
  return canvas.measureText(text).width;
};
const options = defaultPrintOptions();
const job = printDocument([layoutPart(source, null, {})!], options, { file: 'rows.xlsx', date: '1/1/2027', time: '12:00', measure });
// "part=I/N": only the I-th of N equal shares of the pages, as Export PDF
// hands a long sheet's pages to N views that print at once
const [share, shares] = (query.get('part') ?? '0/1').split('/').map(Number);
const all = Array.from({ length: job.pageCount }, (_, i) => i + 1);
const size = Math.ceil(all.length / shares);
const root = mountPrintRoot(job, all.slice(share * size, (share + 1) * size));

const runs = () => [...root.querySelectorAll<HTMLElement>('.mv-run')];
const rule = (css: string) => {
  const style = document.createElement('style');
  style.textContent = css;
  root.appendChild(style);
};
const lines = (el: HTMLElement) => (el.textContent ?? '').split('\n');
if (variant === 'no-text') for (const r of runs()) r.textContent = '';
else if (variant === 'text-hidden') rule('.mv-run { visibility: hidden; }');
else if (variant === 'text-not-drawn') rule('.mv-run { color: transparent; }');
else if (variant === 'double-text') for (const r of runs()) r.textContent = lines(r).map((l) => l + l).join('\n');
else if (variant === 'row-lines') {
  // each page row's cells on one line, left to right, in the first column's run
  for (const sheet of root.querySelectorAll<HTMLElement>('.mv-sheet')) {
    const columns = [...sheet.querySelectorAll<HTMLElement>('.mv-col')].map((c) => c.querySelector<HTMLElement>('.mv-run'));
    if (columns.some((c) => !c)) continue;
    const cells = columns.map((c) => lines(c!));
    cells[0].forEach((_, i) => (cells[0][i] = cells.map((l) => l[i] ?? '').join(' ')));
    columns[0]!.textContent = cells[0].join('\n');
    columns[0]!.style.setProperty('overflow', 'visible');
    for (const c of columns.slice(1)) c!.textContent = '';
  }
} else if (variant !== 'pages') throw new Error(`unknown variant ${variant}`);
void root.offsetHeight;
const paper = paperMm(job.widthIn, job.heightIn);
document.title = `ready ${job.pageCount} ${paper.widthMm} ${paper.heightMm}`;
