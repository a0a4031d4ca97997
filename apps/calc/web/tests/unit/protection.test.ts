import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { SheetInfo, WorkbookInfo } from '../../src/protocol/types';
import {
  PERMISSIONS,
  activeCellLocked,
  defaultFlags,
  protectSheet,
  protectWorkbook,
  randomSalt,
  toggleLockCell,
  toggleSheetProtection,
  toggleWorkbookProtection,
  unprotectWith,
} from '../../src/protection/protection';

type Reply = (command: Record<string, unknown>) => unknown;

const env = { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true };

function setup(sheet: Partial<SheetInfo> = {}, extra: Partial<WorkbookInfo> = {}, reply: Reply = () => ({ ok: { type: 'patch', envelope: env } })) {
  const commands: Record<string, unknown>[] = [];
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      if (req.type === 'apply') {
        commands.push(req.command as Record<string, unknown>);
        return reply(req.command as Record<string, unknown>);
      }
      return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => `T(${k})`);
  store.setInfo({ sheets: [{ id: 1, name: 'A', ...sheet }], styles: [{}, { protection: { locked: false } }], revision: 0, activeSheet: 1, ...extra });
  return { store, commands };
}

describe('protection on the page', () => {
  it('a salt is 16 fresh random bytes in base64, new every time', () => {
    const salts = new Set<string>();
    for (let i = 0; i < 50; i++) {
      const s = randomSalt();
      expect(s).toMatch(/^[A-Za-z0-9+/]{22}==$/);
      expect(atob(s).length).toBe(16);
      salts.add(s);
    }
    expect(salts.size).toBe(50);
  });

  it('the defaults protect everything but selecting cells; the dialog lists fifteen permissions', () => {
    const flags = defaultFlags();
    expect(Object.keys(flags)).toHaveLength(15);
    expect(PERMISSIONS.map(([, f]) => f).filter((f) => !flags[f])).toEqual(['selectLockedCells', 'selectUnlockedCells']);
  });

  it('protect sends a salt only with a password', async () => {
    const { store, commands } = setup();
    await protectSheet(store, 1, defaultFlags(), '');
    await protectSheet(store, 1, defaultFlags(), 'pw');
    await protectWorkbook(store, true, false, 'pw');
    expect(commands[0]).toEqual({ type: 'protectSheet', sheet: 1, options: { sheet: true, ...defaultFlags() } });
    expect(commands[1]).toMatchObject({ type: 'protectSheet', sheet: 1, password: 'pw' });
    expect((commands[1].options as Record<string, unknown>).password).toBeUndefined();
    expect(typeof commands[1].salt).toBe('string');
    expect(commands[2]).toMatchObject({ type: 'protectWorkbook', structure: true, windows: false, password: 'pw' });
    expect(commands[2].salt).not.toBe(commands[1].salt);
  });

  it('toggling: a dialog to protect, the password prompt or a direct unprotect to lift', async () => {
    const cases: [Partial<SheetInfo>, string | null, Record<string, unknown> | null][] = [
      [{}, 'protectSheet', null],
      [{ protection: { sheet: false } }, 'protectSheet', null],
      [{ protection: { sheet: true, hasPassword: true } }, 'unprotect', null],
      [{ protection: { sheet: true } }, null, { type: 'unprotectSheet', sheet: 1 }],
    ];
    for (const [sheet, dialog, command] of cases) {
      const { store, commands } = setup(sheet);
      await toggleSheetProtection(store);
      expect(store.getState().dialog?.kind ?? null).toBe(dialog);
      expect(commands[0] ?? null).toEqual(command);
    }
    const book: [WorkbookInfo['workbookProtection'], string | null, number][] = [
      [null, 'protectWorkbook', 0],
      [{ lockStructure: true, hasPassword: true } as never, 'unprotect', 0],
      [{ lockWindows: true } as never, null, 1],
    ];
    for (const [wp, dialog, sent] of book) {
      const { store, commands } = setup({}, { workbookProtection: wp });
      await toggleWorkbookProtection(store);
      expect(store.getState().dialog?.kind ?? null).toBe(dialog);
      expect(commands.length).toBe(sent);
    }
  });

  it('a wrong password keeps the prompt; another failure is a toast', async () => {
    const results: string[] = [];
    for (const code of ['wrong_password', 'unknown_sheet', null]) {
      const { store, commands } = setup({ protection: { sheet: true, hasPassword: true } }, {}, () =>
        code ? { err: { code, message: 'no' } } : { ok: { type: 'patch', envelope: env } },
      );
      results.push(await unprotectWith(store, 'sheet', 1, 'pw'));
      expect(commands[0]).toEqual({ type: 'unprotectSheet', sheet: 1, password: 'pw' });
      expect(store.getState().toasts.length).toBe(code === 'unknown_sheet' ? 1 : 0);
    }
    expect(results).toEqual(['wrong', 'failed', 'ok']);
  });

  it('Lock Cell applies the opposite of the active cell over the selection', async () => {
    const { store, commands } = setup();
    expect(activeCellLocked(store)).toBe(true);
    store.select({ anchor: { row: 1, col: 1 }, focus: { row: 2, col: 3 } });
    await toggleLockCell(store);
    expect(commands[0]).toEqual({ type: 'applyStyle', sheet: 1, r0: 1, c0: 1, r1: 2, c1: 3, patch: { protection: { locked: false } } });
  });
});
