// Sheet commands of the tab strip, the sheet menu and the shortcuts: naming
// rules, refusals and the commands they send.

import type { Color, SheetId, SheetInfo } from '../protocol/types';
import type { StoreCore } from './core';

const lower = (s: string) => s.toLocaleLowerCase();

/** "Sheet" and the smallest number from count + 1 that no sheet uses (ignoring case). */
export function newSheetName(sheets: readonly SheetInfo[]): string {
  const taken = new Set(sheets.map((s) => lower(s.name)));
  for (let n = sheets.length + 1; ; n++) if (!taken.has(lower(`Sheet${n}`))) return `Sheet${n}`;
}

/** The name without a trailing " (n)", then " (n)" with the smallest free n from 2. */
export function copySheetName(name: string, sheets: readonly SheetInfo[]): string {
  const base = name.replace(/ \(\d+\)$/, '');
  const taken = new Set(sheets.map((s) => lower(s.name)));
  for (let n = 2; ; n++) if (!taken.has(lower(`${base} (${n})`))) return `${base} (${n})`;
}

export function visibleSheets(sheets: readonly SheetInfo[]): SheetInfo[] {
  return sheets.filter((s) => !s.hidden && !s.veryHidden);
}

/** The index moveSheet takes for a drop before the visible tab at `slot` (slot = visible count: the end). */
export function dropIndex(sheets: readonly SheetInfo[], moving: SheetId, slot: number): number {
  const visible = visibleSheets(sheets);
  const from = sheets.findIndex((s) => s.id === moving);
  let index = slot >= visible.length ? sheets.length : sheets.findIndex((s) => s.id === visible[slot].id);
  if (index > from) index -= 1;
  return index;
}

/** Black or white text over a tab colour, by relative luminance. */
export function tabTextColor(hex: string): '#000000' | '#ffffff' {
  const m = /^#?([0-9a-f]{6})$/i.exec(hex);
  if (!m) return '#000000';
  const ch = [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16) / 255);
  const lin = ch.map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4));
  const lum = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
  return lum > 0.179 ? '#000000' : '#ffffff';
}

export class SheetOps {
  constructor(private readonly store: StoreCore) {}

  private get sheets(): SheetInfo[] {
    return this.store.getState().info?.sheets ?? [];
  }

  private refuse(key: string): false {
    this.store.pushError(new Error(this.store.t(key)));
    return false;
  }

  /** Whether the workbook's structure is protected: no sheet is then added, deleted, renamed, moved, hidden, shown or coloured. */
  get structureLocked(): boolean {
    return (this.store.getState().info?.workbookProtection as { lockStructure?: boolean } | null | undefined)?.lockStructure === true;
  }

  /** Says the refusal when the structure is protected; answers whether it is. */
  refuseLocked(): boolean {
    if (!this.structureLocked) return false;
    this.refuse('calc.protect.bookRefused');
    return true;
  }

  /** Applies a command, then shows the sheet whose id was not there before. */
  private async applyAndShowNew(command: { type: string; [k: string]: unknown }): Promise<boolean> {
    const before = new Set(this.sheets.map((s) => s.id));
    if (!(await this.store.applyChecked(command))) return false;
    const fresh = this.sheets.find((s) => !before.has(s.id));
    if (fresh) await this.setActiveSheet(fresh.id);
    return true;
  }

  /** Shows another sheet; the keys typed meanwhile wait until its cells are there. */
  setActiveSheet(sheet: SheetId): Promise<void> {
    if (sheet === this.store.getState().activeSheet) return Promise.resolve();
    return this.store.keys.hold(this.switchTo(sheet));
  }

  private async switchTo(sheet: SheetId): Promise<void> {
    const st = this.store.getState();
    const edit = st.edit as { text?: string } | null;
    if (edit && typeof edit.text === 'string' && edit.text.startsWith('=')) {
      // a formula stays open so that cells of the other sheet can be pointed at
      this.store.set({ edit: { ...edit, origin: 'bar', mode: 'edit', point: null } });
    } else if (edit && !this.store.commitEditNow()) return;
    this.store.bump({ activeSheet: sheet, selection: { anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } } });
    const r = this.store.lastViewport.get(sheet) ?? { r0: 0, c0: 0, r1: 63, c1: 31 };
    await this.store.ensureRegion(sheet, r.r0, r.c0, r.r1, r.c1);
  }

  addSheet(index?: number): Promise<boolean> {
    if (this.refuseLocked()) return Promise.resolve(false);
    return this.applyAndShowNew({ type: 'addSheet', name: newSheetName(this.sheets), ...(index !== undefined ? { index } : {}) });
  }

  insertSheet(sheet: SheetId = this.store.getState().activeSheet): Promise<boolean> {
    const at = this.sheets.findIndex((s) => s.id === sheet);
    return this.addSheet(at < 0 ? undefined : at);
  }

  duplicateSheet(sheet: SheetId, index?: number): Promise<boolean> {
    const s = this.sheets.find((x) => x.id === sheet);
    if (!s || this.refuseLocked()) return Promise.resolve(false);
    return this.applyAndShowNew({ type: 'duplicateSheet', sheet, name: copySheetName(s.name, this.sheets), ...(index !== undefined ? { index } : {}) });
  }

  async moveSheet(sheet: SheetId, index: number): Promise<boolean> {
    const list = this.sheets;
    const to = Math.max(0, Math.min(index, list.length - 1));
    if (list.findIndex((s) => s.id === sheet) === to || this.refuseLocked()) return false;
    return this.store.applyChecked({ type: 'moveSheet', sheet, index: to });
  }

  moveSheetBy(sheet: SheetId, step: 1 | -1): Promise<boolean> {
    const list = this.sheets;
    let i = list.findIndex((s) => s.id === sheet);
    for (i += step; i >= 0 && i < list.length; i += step) if (!list[i].hidden && !list[i].veryHidden) return this.moveSheet(sheet, i);
    return Promise.resolve(false);
  }

  /** before: the index of the sheet to insert before, or null for the end. */
  moveOrCopy(sheet: SheetId, before: number | null, copy: boolean): Promise<boolean> {
    const list = this.sheets;
    const at = before ?? list.length;
    if (copy) return this.duplicateSheet(sheet, at);
    const from = list.findIndex((s) => s.id === sheet);
    const to = at > from ? at - 1 : at;
    if (to === from) return Promise.resolve(false);
    return this.moveSheet(sheet, to);
  }

  async renameSheet(sheet: SheetId, name: string): Promise<boolean> {
    const s = this.sheets.find((x) => x.id === sheet);
    const trimmed = name.trim();
    if (!s || !trimmed || trimmed === s.name || this.refuseLocked()) return false;
    return this.store.applyChecked({ type: 'renameSheet', sheet, name: trimmed });
  }

  async deleteSheet(sheet: SheetId, confirmed = false): Promise<boolean> {
    const list = this.sheets;
    if (this.refuseLocked()) return false;
    if (list.length <= 1) return this.refuse('calc.sheet.lastSheet');
    const s = list.find((x) => x.id === sheet);
    if (!s) return false;
    if (!s.hidden && visibleSheets(list).length <= 1) return this.refuse('calc.sheet.lastVisible');
    if (!confirmed) {
      const used = await this.store.guard(() => this.store.api.usedRange(sheet));
      if (used === undefined) return false;
      if (used !== null) {
        this.store.openDialog({ kind: 'deleteSheet', sheet, name: s.name });
        return false;
      }
    }
    if (this.store.getState().edit && !this.store.commitEditNow()) return false;
    return this.store.applyChecked({ type: 'deleteSheet', sheet });
  }

  async hideSheet(sheet: SheetId): Promise<boolean> {
    const s = this.sheets.find((x) => x.id === sheet);
    if (!s || s.hidden || this.refuseLocked()) return false;
    if (visibleSheets(this.sheets).length <= 1) return this.refuse('calc.sheet.lastVisible');
    if (this.store.getState().edit && !this.store.commitEditNow()) return false;
    return this.store.applyChecked({ type: 'setSheetHidden', sheet, hidden: true });
  }

  unhideSheets(sheets: SheetId[]): Promise<boolean> {
    if (this.refuseLocked()) return Promise.resolve(false);
    return this.store.applyAll(sheets.map((sheet) => ({ type: 'setSheetHidden', sheet, hidden: false })));
  }

  unhideSheet(sheet: SheetId): Promise<boolean> {
    return this.unhideSheets([sheet]);
  }

  setTabColor(sheet: SheetId, color: Color | null): Promise<boolean> {
    if (this.refuseLocked()) return Promise.resolve(false);
    return this.store.applyChecked({ type: 'setSheetTabColor', sheet, color });
  }

  /** Next (1) or previous (-1) visible sheet; stops at the ends. */
  step(dir: 1 | -1): Promise<void> {
    const visible = visibleSheets(this.sheets);
    const i = visible.findIndex((s) => s.id === this.store.getState().activeSheet);
    const next = visible[i + dir];
    return next ? this.setActiveSheet(next.id) : Promise.resolve();
  }
}
