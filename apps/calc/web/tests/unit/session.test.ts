import { describe, expect, it, vi } from 'vitest';
import { DocumentSession, RECOVERY_MAX_AGE_MS, desktopStorage, type RecoveryEntry, type SessionStorage } from '../../src/store/session';
import { UnsavedGuard } from '../../src/store/guard';
import { savedTimeText } from '../../src/views/Session';

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);

/** The shell's session store in memory. */
function memoryStorage() {
  const copies = new Map<string, RecoveryEntry>();
  const calls: string[] = [];
  const storage: SessionStorage = {
    kind: 'fs',
    listRecent: async () => [{ name: 'a.xlsx', path: '/w/a.xlsx', blobId: null, openedAt: 1 }],
    rememberRecent: async (name) => {
      calls.push(`remember ${name}`);
      return [{ name, path: `/w/${name}`, blobId: null, openedAt: 2 }];
    },
    openRecent: async (e) => {
      if (!e.path) throw new Error(t('recent.noPath', { name: e.name }));
      return { file: { name: e.name, bytesBase64: 'UEs=' } };
    },
    listRecovery: async () => [...copies.values()].map(({ json: _json, ...info }) => info),
    getRecovery: async (id) => copies.get(id) ?? null,
    putRecovery: async (e) => {
      calls.push(`put ${e.id} r${e.revision}`);
      copies.set(e.id, e);
    },
    removeRecovery: async (id) => {
      calls.push(`remove ${id}`);
      copies.delete(id);
    },
    clearAll: async () => {
      calls.push('clear');
      copies.clear();
    },
  };
  return { storage, copies, calls };
}

/** A document that answers like the dispatcher: each apply moves the revision and makes it dirty. */
function fakeDocument() {
  let revision = 0;
  let dirty = false;
  const inner = {
    dispatch: vi.fn(async (request: Record<string, unknown>) => {
      switch (request.type) {
        case 'apply':
          revision++;
          dirty = true;
          return { ok: { type: 'patch', envelope: { revision, dirty, patch: {} } } };
        case 'markSaved':
          dirty = false;
          return { ok: { type: 'documentState', revision, dirty, name: request.name ?? null } };
        case 'recoverySnapshot':
          return { ok: { type: 'recoverySnapshot', json: `{"r":${revision}}`, revision, dirty, name: 'book.xlsx' } };
        case 'openXlsx':
        case 'openText':
        case 'newDocument':
          revision = 0;
          dirty = false;
          return { ok: { type: 'opened', info: {}, warnings: [], envelope: { revision, dirty, patch: {} } } };
        case 'restoreRecovery':
          dirty = true;
          return { ok: { type: 'info', info: {} } };
        default:
          return { ok: { type: 'done' } };
      }
    }),
    launchDocuments: undefined as undefined | ReturnType<typeof launchQueue>,
    // The shell's own open of a file it holds answers as "openXlsx" does.
    openPicked: vi.fn(async (name: string) => inner.dispatch({ type: 'openXlsx', name })),
  };
  return inner;
}

function launchQueue(file: { name: string; bytesBase64: string } | null, unsupported: string[] = []) {
  const take = vi.fn(async (open: boolean) => ({ file: open ? file : null, notOpened: [], unsupported }));
  return { pending: async () => file !== null, take, subscribe: () => () => {} };
}

function session(opts: Partial<ConstructorParameters<typeof DocumentSession>[1]> = {}) {
  const mem = memoryStorage();
  const inner = fakeDocument();
  let now = 1_000_000_000_000;
  const s = new DocumentSession(inner, { t, storage: mem.storage, now: () => now, uuid: () => 'me', ...opts });
  const errors: unknown[] = [];
  const adapter = {
    openFile: vi.fn(async () => true),
    restore: vi.fn(async (json: string, name: string | null) => {
      await s.backend.dispatch({ type: 'restoreRecovery', json, name });
      return true;
    }),
    confirmReplace: vi.fn(async () => true),
    saveAs: vi.fn(async () => true),
    onError: (e: unknown) => errors.push(e),
  };
  s.attach(adapter);
  const edit = () => s.backend.dispatch({ type: 'apply' });
  return { s, mem, inner, adapter, errors, edit, tick: (ms: number) => (now += ms) };
}

describe('DocumentSession autosave', () => {
  it('never copies a clean document and copies an edited one once per revision', async () => {
    const { s, mem, edit } = session();
    expect(await s.autosave()).toBe(false);
    await edit();
    expect(await s.autosave()).toBe(true);
    expect(await s.autosave()).toBe(false);
    expect(s.getState().lastAutosave).not.toBeNull();
    await edit();
    expect(await s.autosave()).toBe(true);
    expect(mem.calls.filter((c) => c.startsWith('put'))).toEqual(['put me r1', 'put me r2']);
  });

  it('a save removes the copy and the autosave status, and records the name', async () => {
    const { s, mem, edit } = session();
    await edit();
    await s.autosave();
    await s.backend.dispatch({ type: 'markSaved', name: 'book.xlsx' });
    await s.idle();
    expect(mem.copies.size).toBe(0);
    expect(s.getState().lastAutosave).toBeNull();
    expect(mem.calls).toContain('remember book.xlsx');
    expect(s.getState().recent[0].name).toBe('book.xlsx');
  });

  it.each(['openXlsx', 'openText', 'a file the shell opens itself'])('%s replaces the document and drops the previous copy', async (type) => {
    const { s, mem, edit } = session();
    await edit();
    await s.autosave();
    if (type.startsWith('a file')) await s.backend.openPicked!('next.xlsx');
    else await s.backend.dispatch({ type, name: 'next.xlsx' });
    await s.idle();
    expect(mem.copies.size).toBe(0);
    // The new document is clean: nothing to copy until it changes.
    expect(await s.autosave()).toBe(false);
    expect(mem.calls.includes('remember next.xlsx')).toBe(type !== 'openText');
  });

  it('restoring a copy stores the restored document at once under this window and drops the old entry', async () => {
    const { s, mem } = session();
    mem.copies.set('old', { id: 'old', name: 'lost.xlsx', savedAt: 1_000_000_000_000, revision: 4, json: '{"x":1}' });
    await s.refresh();
    expect(s.getState().recoveries.map((r) => r.id)).toEqual(['old']);
    expect(await s.restore('old')).toBe(true);
    await s.idle();
    expect([...mem.copies.keys()]).toEqual(['me']);
    expect(s.getState().recoveries).toEqual([]);
  });

  it('switching autosave off removes every copy; on again copies only after the next change', async () => {
    const local = new Map<string, string>();
    const store = { getItem: (k: string) => local.get(k) ?? null, setItem: (k: string, v: string) => void local.set(k, v), removeItem: (k: string) => void local.delete(k) };
    const { s, mem, edit } = session({ local: store });
    await edit();
    await s.autosave();
    await s.setKeepAutosave(false);
    expect(local.get('molvane.keepAutosave')).toBe('off');
    expect(mem.copies.size).toBe(0);
    expect(await s.autosave(true)).toBe(false);
    await s.setKeepAutosave(true);
    expect(local.has('molvane.keepAutosave')).toBe(false);
    expect(await s.autosave()).toBe(true); // the edit before is still unsaved and never stored since
    expect(await s.autosave()).toBe(false);
  });

  it('a failed snapshot skips that autosave and is reported', async () => {
    const { s, inner, edit, errors } = session();
    await edit();
    inner.dispatch.mockImplementationOnce(async () => ({ err: { code: 'internal', message: 'boom' } }) as never);
    expect(await s.autosave()).toBe(false);
    expect(String(errors[0])).toContain('recoverySnapshot failed: internal: boom');
    expect(await s.autosave()).toBe(true);
  });
});

describe('DocumentSession lists', () => {
  it('deletes old copies of windows that are gone and never touches a live one', async () => {
    const locks = { request: vi.fn(async () => {}), query: async () => ({ held: [{ name: 'molvane-session-live' }] }) };
    const { s, mem, tick } = session({ locks });
    const at = 1_000_000_000_000;
    for (const id of ['old', 'live', 'fresh'])
      mem.copies.set(id, { id, name: null, savedAt: id === 'fresh' ? at : at - RECOVERY_MAX_AGE_MS - 1, revision: 1, json: '{}' });
    tick(0);
    await s.refresh();
    expect([...mem.copies.keys()].sort()).toEqual(['fresh', 'live']);
    expect(s.getState().recoveries.map((r) => r.id)).toEqual(['fresh']);
  });

  it('a recent entry without a path fails with its text and the lists are refreshed', async () => {
    const { s, errors, adapter } = session();
    expect(await s.openRecent({ name: 'gone.xlsx', path: null, blobId: null, openedAt: 0 })).toBe(false);
    expect(String(errors[0])).toContain('recent.noPath');
    expect(adapter.openFile).not.toHaveBeenCalled();
    expect(s.getState().recent.length).toBe(1);
  });

  it('desktop storage speaks the shell commands', async () => {
    const invoke = vi.fn(async (cmd: string) => (cmd === 'recovery_list' ? [{ id: 'a', name: null, savedAt: 5, revision: 2 }, 'junk'] : null));
    const st = desktopStorage({ invoke }, t);
    expect(await st.listRecovery()).toEqual([{ id: 'a', name: null, savedAt: 5, revision: 2 }]);
    await st.clearAll();
    expect(invoke.mock.calls.map((c) => c[0])).toEqual(['recovery_list', 'recovery_list', 'recovery_remove']);
    expect(await st.openRecent({ name: 'x', path: '/x', blobId: null, openedAt: 0 })).toBeNull();
  });

  it.each([
    ['a picked workbook, its bytes kept by the shell', { path: '/b/Big.xlsx', name: 'Big.xlsx' }, { file: { name: 'Big.xlsx', picked: true } }],
    ['a file handed with its bytes', { path: '/b/a.csv', name: 'a.csv', bytesBase64: 'YQ==' }, { file: { name: 'a.csv', bytesBase64: 'YQ==' } }],
  ])('a recent file is asked for without its bytes: %s', async (_what, answer, file) => {
    const invoke = vi.fn(async () => answer);
    const st = desktopStorage({ invoke }, t);
    expect(await st.openRecent({ name: answer.name, path: answer.path, blobId: null, openedAt: 0 })).toEqual(file);
    expect(invoke).toHaveBeenCalledWith('recent_open', { path: answer.path, withBytes: false });
  });
});

describe('DocumentSession launch documents', () => {
  it.each([
    { answer: true, opened: true },
    { answer: false, opened: false },
  ])('waiting documents ask first; confirm=$answer', async ({ answer, opened }) => {
    const { s, inner, adapter, errors } = session();
    inner.launchDocuments = launchQueue({ name: 'a.xlsx', bytesBase64: 'UEs=' }, ['c.pdf']);
    adapter.confirmReplace.mockResolvedValue(answer);
    await s.openLaunchDocuments();
    expect(inner.launchDocuments.take).toHaveBeenCalledWith(answer);
    expect(adapter.openFile).toHaveBeenCalledTimes(opened ? 1 : 0);
    expect(String(errors[0])).toContain('launch.unsupported {"names":"c.pdf"}');
  });
});

describe('UnsavedGuard', () => {
  function guard(dirty: boolean, saves = true) {
    let isDirty = dirty;
    const sent: string[] = [];
    let onClose: () => void = () => {};
    const shell = {
      invoke: vi.fn(async (cmd: string, args?: Record<string, unknown>) => void sent.push(`${cmd}${args && 'on' in args ? ` ${args.on}` : ''}`)),
      listen: (_e: string, fn: () => void) => {
        onClose = fn;
        return () => {};
      },
      windows: { newWindow: vi.fn(async () => null), closeWindow: vi.fn(async () => void sent.push('close')) },
    };
    const doc = {
      dirty: () => isDirty,
      name: () => null,
      save: vi.fn(async () => {
        if (saves) isDirty = false;
        return saves;
      }),
    };
    const g = new UnsavedGuard(shell, doc, () => 'Untitled');
    g.watchWindow();
    return { g, sent, doc, shell, close: () => onClose(), edit: () => ((isDirty = true), g.syncDirty()) };
  }
  const flush = () => new Promise((r) => setTimeout(r, 0));

  it('a clean window closes at once without a question', async () => {
    const { g, sent } = guard(false);
    expect(await g.closeRequested()).toBe(true);
    expect(g.getState().prompt).toBeNull();
    expect(sent).toEqual(['set_close_guard false', 'set_close_guard false', 'close']);
  });

  it.each([
    { answer: 'discard' as const, closed: true, after: ['set_close_guard false', 'close'] },
    { answer: 'cancel' as const, closed: false, after: ['close_cancelled'] },
    { answer: 'save' as const, closed: true, after: ['set_close_guard false', 'close'] },
  ])('answer $answer', async ({ answer, closed, after }) => {
    const { g, sent } = guard(true);
    const done = g.closeRequested();
    await flush();
    expect(g.getState().prompt).toEqual({ kind: 'save', name: 'Untitled' });
    g.choose(answer);
    expect(await done).toBe(closed);
    expect(sent.slice(1)).toEqual(after);
  });

  it('a failed save keeps the window and two requests show one question', async () => {
    const { g, sent } = guard(true, false);
    const first = g.closeRequested();
    await flush();
    expect(await g.closeRequested()).toBe(false);
    g.choose('save');
    expect(await first).toBe(false);
    expect(sent.filter((c) => c === 'close_cancelled').length).toBe(2);
    expect(sent).not.toContain('close');
  });

  it('the close guard follows the dirty flag, once per change', () => {
    const { g, sent, edit } = guard(false);
    edit();
    edit();
    g.syncDirty();
    expect(sent).toEqual(['set_close_guard false', 'set_close_guard true']);
  });
});

describe('savedTimeText', () => {
  it('writes the spaces of newer locale data as spaces every interface font has', () => {
    const time = vi.spyOn(Date.prototype, 'toLocaleTimeString').mockReturnValue('04:05\u202fPM');
    const date = vi.spyOn(Date.prototype, 'toLocaleDateString').mockReturnValue('1\u2009Jan');
    try {
      const day = new Date(2026, 0, 1, 16, 5).getTime();
      expect(savedTimeText(day, day, 'en')).toBe('04:05\u00a0PM');
      expect(savedTimeText(day, day + 3 * 86400000, 'en')).toBe('1\u00a0Jan 04:05\u00a0PM');
    } finally {
      time.mockRestore();
      date.mockRestore();
    }
  });
});
