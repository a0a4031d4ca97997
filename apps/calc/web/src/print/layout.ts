// The Page Layout tab's print data: the print area and print titles of the
// active sheet written as its built-in names (Print_Area, Print_Titles), in
// one command or one compound (one undo step).

import type { CalcCommand, SheetId, WorkbookInfo } from '../protocol/types';
import type { CalcStore } from '../store/store';
import { colLetters } from '../formula/tokenizer';
import { sheetPrefix } from '../formula/sheetRefs';
import { parseArea, stripSheet } from './names';

interface NameRecord {
  name?: string;
  sheet?: SheetId | null;
  refersTo?: string;
  builtin?: string;
}

const BUILTINS = [
  { builtin: 'printArea', name: 'Print_Area' },
  { builtin: 'printTitles', name: 'Print_Titles' },
] as const;


/** "A1" → "$A$1", "b2:c3" → "$B$2:$C$3", "1:3" → "$1:$3", "a:c" → "$A:$C"; null when it is none of these. */
export function absoluteRef(text: string): string | null {
  const t = text.replace(/\$/g, '').trim().toUpperCase();
  const cell = (s: string) => {
    const m = /^([A-Z]{1,3})(\d{1,7})$/.exec(s);
    return m ? `$${m[1]}$${m[2]}` : null;
  };
  let m = /^(\d{1,7}):(\d{1,7})$/.exec(t);
  if (m) return `$${m[1]}:$${m[2]}`;
  m = /^([A-Z]{1,3}):([A-Z]{1,3})$/.exec(t);
  if (m) return `$${m[1]}:$${m[2]}`;
  const parts = t.split(':');
  if (parts.length > 2) return null;
  const out = parts.map(cell);
  return out.every((x) => x) ? out.join(':') : null;
}

export const isRowSpan = (t: string) => t.trim() === '' || /^\$?\d{1,7}:\$?\d{1,7}$/.test(t.trim());
export const isColSpan = (t: string) => t.trim() === '' || /^\$?[A-Za-z]{1,3}:\$?[A-Za-z]{1,3}$/.test(t.trim());
export const isAreaText = (t: string) =>
  t
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .every((p) => parseArea(p) !== null);

function existing(info: WorkbookInfo | null, sheet: SheetId, builtin: string): NameRecord | null {
  for (const n of (info?.names ?? []) as NameRecord[]) if (n && n.builtin === builtin && n.sheet === sheet) return n;
  return null;
}

/** The Print Titles dialog's starting texts: the print area without sheet prefixes, and the title spans. */
export function currentPrintTexts(info: WorkbookInfo | null, sheet: SheetId): { area: string; rows: string; cols: string } {
  const area = (existing(info, sheet, 'printArea')?.refersTo ?? '')
    .split(',')
    .map((p) => stripSheet(p.trim().replace(/^=/, '')))
    .filter((p) => p !== '')
    .join(',');
  let rows = '';
  let cols = '';
  for (const p of (existing(info, sheet, 'printTitles')?.refersTo ?? '').split(',')) {
    const t = stripSheet(p.trim().replace(/^=/, ''));
    if (/^\$?\d+:\$?\d+$/.test(t)) rows = t;
    else if (/^\$?[A-Za-z]+:\$?[A-Za-z]+$/.test(t)) cols = t;
  }
  return { area, rows, cols };
}

/** The name commands that give the sheet this print area and these titles; none when nothing changes. */
export function printNameCommands(info: WorkbookInfo | null, sheet: SheetId, sheetName: string, area: string, rows: string, cols: string): CalcCommand[] {
  const prefix = sheetPrefix(sheetName);
  const abs = (p: string) => {
    const a = absoluteRef(stripSheet(p.trim()));
    return a ? prefix + a : null;
  };
  const areaText = area
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .map(abs)
    .filter((p): p is string => !!p)
    .join(',');
  const titleText = [rows, cols]
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .map(abs)
    .filter((p): p is string => !!p)
    .join(',');
  const wanted: Record<string, string> = { printArea: areaText, printTitles: titleText };
  const commands: CalcCommand[] = [];
  for (const { builtin, name } of BUILTINS) {
    const now = existing(info, sheet, builtin);
    const text = wanted[builtin];
    const def = { name, sheet, refersTo: text, builtin };
    if (text === '') {
      if (now) commands.push({ type: 'deleteName', name: now.name ?? name, sheet });
    } else if (now) {
      if ((now.refersTo ?? '').replace(/^=/, '') !== text) commands.push({ type: 'updateName', name: now.name ?? name, sheet, def });
    } else {
      commands.push({ type: 'defineName', def });
    }
  }
  return commands;
}

/** Writes the print area and titles of the active sheet. */
export function setPrintNames(store: CalcStore, area: string, rows: string, cols: string): Promise<boolean> {
  const st = store.getState();
  const info = store.sheetInfo();
  if (!info) return Promise.resolve(false);
  return store.applyAll(printNameCommands(st.info, info.id, info.name, area, rows, cols));
}

/** Set Print Area: the selection, keeping the titles. */
export function setPrintAreaToSelection(store: CalcStore): Promise<boolean> {
  const r = store.selectionRect();
  const info = store.sheetInfo();
  if (!info) return Promise.resolve(false);
  const cur = currentPrintTexts(store.getState().info, info.id);
  const a = `$${colLetters(r.c0)}$${r.r0 + 1}`;
  const b = `$${colLetters(r.c1)}$${r.r1 + 1}`;
  return setPrintNames(store, a === b ? a : `${a}:${b}`, cur.rows, cur.cols);
}

export function clearPrintArea(store: CalcStore): Promise<boolean> {
  const info = store.sheetInfo();
  if (!info) return Promise.resolve(false);
  const cur = currentPrintTexts(store.getState().info, info.id);
  return setPrintNames(store, '', cur.rows, cur.cols);
}
