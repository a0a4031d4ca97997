// Sheet and workbook protection on the page: what the workbook info says
// (protected, has a password, the active cell locked), the commands the
// dialogs send, and the salt each new password is hashed with. The page
// never sees a hash: the back end reports flags and "hasPassword" only.

import { CalcApiError } from '../protocol/api';
import type { CalcStore } from '../store/store';

/** The fifteen action flags of a sheet protection; true = the action is protected. */
export type SheetFlags = Record<(typeof PERMISSIONS)[number][1], boolean>;

/** The permissions of the Protect Sheet dialog in their order, with the flag each allows when checked. */
export const PERMISSIONS = [
  ['calc.protect.perm.selectLocked', 'selectLockedCells'],
  ['calc.protect.perm.selectUnlocked', 'selectUnlockedCells'],
  ['calc.protect.perm.formatCells', 'formatCells'],
  ['calc.protect.perm.formatColumns', 'formatColumns'],
  ['calc.protect.perm.formatRows', 'formatRows'],
  ['calc.protect.perm.insertColumns', 'insertColumns'],
  ['calc.protect.perm.insertRows', 'insertRows'],
  ['calc.protect.perm.insertHyperlinks', 'insertHyperlinks'],
  ['calc.protect.perm.deleteColumns', 'deleteColumns'],
  ['calc.protect.perm.deleteRows', 'deleteRows'],
  ['calc.protect.perm.sort', 'sort'],
  ['calc.protect.perm.autoFilter', 'autoFilter'],
  ['calc.protect.perm.pivotTables', 'pivotTables'],
  ['calc.protect.perm.objects', 'objects'],
  ['calc.protect.perm.scenarios', 'scenarios'],
] as const;

/** A new protection's flags: everything protected except selecting cells. */
export function defaultFlags(): SheetFlags {
  const out = {} as SheetFlags;
  for (const [, flag] of PERMISSIONS) out[flag] = !flag.startsWith('select');
  return out;
}

interface ProtectionLike {
  sheet?: boolean;
  lockStructure?: boolean;
  lockWindows?: boolean;
  hasPassword?: boolean;
  [key: string]: unknown;
}

export function hasPassword(p: unknown): boolean {
  return !!p && (p as ProtectionLike).hasPassword === true;
}

export function sheetProtection(store: CalcStore, sheet = store.getState().activeSheet): ProtectionLike | undefined {
  return store.sheetInfo(sheet)?.protection as ProtectionLike | undefined;
}

export function sheetProtected(store: CalcStore, sheet = store.getState().activeSheet): boolean {
  return sheetProtection(store, sheet)?.sheet === true;
}

export function workbookProtection(store: CalcStore): ProtectionLike | null {
  return (store.getState().info?.workbookProtection as ProtectionLike | null | undefined) ?? null;
}

export function workbookProtected(store: CalcStore): boolean {
  const wp = workbookProtection(store);
  return !!wp && (wp.lockStructure === true || wp.lockWindows === true);
}

/** Whether the active cell's style leaves it locked (only an explicit false unlocks). */
export function activeCellLocked(store: CalcStore): boolean {
  return store.activeStyle().protection?.locked !== false;
}

/** 16 fresh bytes from the platform's cryptographic source, as standard base64 (24 characters). */
export function randomSalt(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

/** Protect Sheet: on a protected sheet, unprotect (asking for a password when it has one). */
export function toggleSheetProtection(store: CalcStore): unknown {
  const sheet = store.getState().activeSheet;
  if (!sheetProtected(store, sheet)) return store.openDialog({ kind: 'protectSheet', sheet });
  if (hasPassword(sheetProtection(store, sheet))) return store.openDialog({ kind: 'unprotect', target: 'sheet', sheet });
  return store.applyChecked({ type: 'unprotectSheet', sheet });
}

export function toggleWorkbookProtection(store: CalcStore): unknown {
  if (!workbookProtected(store)) return store.openDialog({ kind: 'protectWorkbook' });
  if (hasPassword(workbookProtection(store))) return store.openDialog({ kind: 'unprotect', target: 'workbook' });
  return store.applyChecked({ type: 'unprotectWorkbook' });
}

export function protectSheet(store: CalcStore, sheet: number, options: SheetFlags, password: string): Promise<boolean> {
  const command: Record<string, unknown> = { type: 'protectSheet', sheet, options: { sheet: true, ...options } };
  if (password) Object.assign(command, { password, salt: randomSalt() });
  return store.applyChecked(command as never);
}

export function protectWorkbook(store: CalcStore, structure: boolean, windows: boolean, password: string): Promise<boolean> {
  const command: Record<string, unknown> = { type: 'protectWorkbook', structure, windows };
  if (password) Object.assign(command, { password, salt: randomSalt() });
  return store.applyChecked(command as never);
}

/**
 * Unprotect with a password: "ok" once applied, "wrong" when the password
 * does not match (the dialog stays), "failed" after any other refusal (shown
 * as a toast).
 */
export async function unprotectWith(store: CalcStore, target: 'sheet' | 'workbook', sheet: number, password: string): Promise<'ok' | 'wrong' | 'failed'> {
  const command = target === 'sheet' ? { type: 'unprotectSheet', sheet, password } : { type: 'unprotectWorkbook', password };
  try {
    store.applyEnvelope(await store.api.apply(command as never));
    return 'ok';
  } catch (e) {
    if (e instanceof CalcApiError && e.code === 'wrong_password') return 'wrong';
    store.pushError(e);
    return 'failed';
  }
}

/** Lock Cell: the selection takes the opposite of the active cell's state. */
export function toggleLockCell(store: CalcStore): Promise<boolean> {
  const r = store.selectionRect();
  const locked = !activeCellLocked(store);
  return store.applyChecked({ type: 'applyStyle', sheet: store.getState().activeSheet, r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1, patch: { protection: { locked } } } as never);
}
