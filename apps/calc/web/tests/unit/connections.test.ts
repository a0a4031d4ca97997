import { describe, expect, it } from 'vitest';
import { ConnectorManager } from '../../src/connections/manager';
import {
  ConflictError,
  ConnectorError,
  checkServerUrl,
  copyName,
  formatSize,
  joinPath,
  normalizeError,
  normalizePath,
  parseStore,
  storeText,
  targetOf,
  type Connection,
} from '../../src/connections/model';

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);

const conn = (over: Partial<Connection> = {}): Connection => ({
  id: 'c-1',
  kind: 'webdav',
  name: 'Team',
  baseUrl: 'https://dav.example',
  auth: { kind: 'basic', username: 'alice', password: '' },
  rootPath: '/',
  allowHttp: false,
  rememberPassword: false,
  ...over,
});

/** The shell's connector commands in memory: one stored text, a keyring, one remote file with an etag. */
function fakeShell() {
  const state = {
    stored: null as string | null,
    keyring: new Map<string, string>(),
    files: new Map<string, { bytes: string; etag: string }>([['/Budget.xlsx', { bytes: 'AAAA', etag: '"1"' }]]),
    password: 's3cret',
    calls: [] as { cmd: string; args: Record<string, unknown> }[],
  };
  let tag = 1;
  const shell = {
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      state.calls.push({ cmd, args });
      const target = args.target as { auth: { kind: string; password?: string } } | undefined;
      if (target && !(target.auth.kind === 'basic' && target.auth.password === state.password)) throw { kind: 'auth', message: 'HTTP 401', status: 401 };
      switch (cmd) {
        case 'connector_store_load':
          return state.stored;
        case 'connector_store_save':
          state.stored = args.json === 'null' ? null : String(args.json);
          return null;
        case 'connector_secret_get':
          return state.keyring.get(String(args.id)) ?? null;
        case 'connector_secret_set':
          state.keyring.set(String(args.id), String(args.secret));
          return null;
        case 'connector_secret_delete':
          state.keyring.delete(String(args.id));
          return null;
        case 'connector_list':
          return [...state.files.keys()].map((p) => ({ name: p.slice(1), path: p, kind: 'file', size: 4, modified: 0 }));
        case 'connector_read': {
          const f = state.files.get(String(args.path));
          if (!f) throw { kind: 'notFound', message: 'HTTP 404', status: 404 };
          return { bytesBase64: f.bytes, etag: f.etag };
        }
        case 'connector_write': {
          const path = String(args.path);
          const f = state.files.get(path);
          if (args.ifNoneMatch && f) throw { kind: 'conflict', message: 'HTTP 412', status: 412 };
          if (args.ifMatch && f && f.etag !== args.ifMatch) throw { kind: 'conflict', message: 'HTTP 412', status: 412 };
          const etag = `"${++tag}"`;
          state.files.set(path, { bytes: String(args.bytesBase64), etag });
          return etag;
        }
      }
      throw { kind: 'invalid', message: `unexpected ${cmd}` };
    },
  };
  return { state, shell };
}

describe('connection rules', () => {
  it('reads stored text, dropping bad records and every secret', () => {
    expect(parseStore('not json')).toEqual({ version: 1, connections: [], recent: [] });
    expect(parseStore('[1]').connections).toEqual([]);
    const s = parseStore(
      JSON.stringify({
        connections: [{ id: 'a', baseUrl: 'https://h', auth: { kind: 'basic', username: 'u', password: 'leak' } }, { id: 3, baseUrl: 'x' }, { id: 'b' }],
        recent: [{ connectionId: 'a', path: '/x.xlsx', name: 'x.xlsx' }, { path: '/y' }],
      }),
    );
    expect(s.connections.map((c) => c.id)).toEqual(['a']);
    expect(s.recent.length).toBe(1);
    expect(JSON.stringify(s)).not.toContain('leak');
    expect(storeText({ ...s, connections: [conn({ auth: { kind: 'basic', username: 'u', password: 'typed' } })] })).not.toContain('typed');
  });

  it('builds targets: none for an empty user without a secret, the secret otherwise', () => {
    expect(targetOf(conn({ auth: { kind: 'basic', username: '', password: '' } }), null).auth).toEqual({ kind: 'none' });
    expect(targetOf(conn(), 'pw').auth).toEqual({ kind: 'basic', username: 'alice', password: 'pw' });
    expect(targetOf(conn({ auth: { kind: 'bearer', token: '' } }), null).auth).toEqual({ kind: 'bearer', token: '' });
  });

  it('checks paths and server addresses before any request', () => {
    const cases: [() => unknown, string | null][] = [
      [() => normalizePath('a//./b/'), null],
      [() => normalizePath('/a/../b'), 'invalid path "/a/../b"'],
      [() => normalizePath('/a\\b'), 'invalid path "/a\\b"'],
      [() => joinPath('/a', 'x/y'), 'invalid file name "x/y"'],
      [() => joinPath('/a', ''), 'invalid file name ""'],
      [() => checkServerUrl('http://h/dav', false), 'plain http:// is not allowed for this connection'],
      [() => checkServerUrl('ftp://h', true), 'not an http(s) URL: "ftp://h"'],
      [() => checkServerUrl('https://u:p@h', false), 'invalid server URL "https://u:p@h"'],
      [() => checkServerUrl('https://h/?q', false), 'invalid server URL "https://h/?q"'],
      [() => checkServerUrl('nonsense', false), 'invalid server URL "nonsense"'],
    ];
    for (const [run, message] of cases) {
      if (message === null) expect(run()).toBe('/a/b');
      else expect(run).toThrow(message);
    }
    expect(checkServerUrl(' https://h/dav// ', false)).toBe('https://h/dav');
    expect(checkServerUrl('http://127.0.0.1:8080', true)).toBe('http://127.0.0.1:8080');
  });

  it('normalises failures, finds copy names and formats sizes', () => {
    expect(normalizeError({ kind: 'conflict', message: '', status: 412 })).toBeInstanceOf(ConflictError);
    expect(normalizeError({ kind: 'auth' }).message).toBe('auth');
    expect(normalizeError(new Error('boom'))).toEqual(new ConnectorError('network', 'boom'));
    expect(copyName('Budget.xlsx', [])).toBe('Budget (copy).xlsx');
    expect(copyName('Budget.xlsx', ['budget (COPY).xlsx'])).toBe('Budget (copy) (copy).xlsx');
    expect(copyName('Budget.xlsx', ['Budget (copy).xlsx', 'Budget (copy) (copy).xlsx'])).toBe('Budget (copy) (copy 2).xlsx');
    expect([formatSize(1023, 'en'), formatSize(1536, 'en'), formatSize(20 * 1024 * 1024, 'en')]).toEqual(['1,023 B', '1.5 KB', '20 MB']);
  });
});

describe('ConnectorManager', () => {
  const input = { name: '', baseUrl: 'https://dav.example/', auth: { kind: 'basic' as const, username: 'alice', password: 's3cret' }, rootPath: '', allowHttp: false, rememberPassword: true };

  it('saves a connection without its secret, keeps the secret in the keyring, and names it after the origin', async () => {
    const { state, shell } = fakeShell();
    const m = new ConnectorManager(shell, t, ['.xlsx'], () => 'abc-123');
    const saved = await m.saveConnection(input);
    expect(saved).toMatchObject({ id: 'c-abc-123', name: 'dav.example', baseUrl: 'https://dav.example', rootPath: '/' });
    expect(saved.auth).toEqual({ kind: 'basic', username: 'alice', password: '' });
    expect(m.getState().connections[0].auth).toEqual({ kind: 'basic', username: 'alice', password: '' });
    expect(state.stored).not.toContain('s3cret');
    expect(state.keyring.get('c-abc-123')).toBe('s3cret');
    // Editing with an empty password keeps the secret.
    await m.saveConnection({ ...input, name: 'Team', auth: { ...input.auth, password: '' } }, saved.id);
    expect(state.keyring.get('c-abc-123')).toBe('s3cret');
    expect(m.getState().connections.map((c) => c.name)).toEqual(['Team']);
  });

  it('asks again after a wrong password and forgets the refused one', async () => {
    const { state, shell } = fakeShell();
    const m = new ConnectorManager(shell, t, ['.xlsx'], () => 'x');
    const c = await m.saveConnection({ ...input, auth: { ...input.auth, password: 'wrong' }, rememberPassword: true });
    const prompts: (string | null)[] = [];
    m.subscribe(() => {
      const p = m.getState().prompt;
      if (p?.kind === 'password' && prompts.length < 5) {
        prompts.push(p.error);
        queueMicrotask(() => m.answer({ secret: 's3cret', remember: false }));
      }
    });
    const entries = await m.list(c.id, '/');
    expect(entries.map((e) => e.name)).toEqual(['Budget.xlsx']);
    expect(prompts).toEqual(['conn.err.auth']);
    expect(state.keyring.has(c.id)).toBe(false);
  });

  it('binds an opened remote workbook, saves back conditionally, and drops the binding on a text import or local save', async () => {
    const { state, shell } = fakeShell();
    const m = new ConnectorManager(shell, t, ['.xlsx'], () => 'x');
    const c = await m.saveConnection(input);
    m.attachSession({
      openFile: async () => {
        m.documentReplaced(true);
        return true;
      },
      saveAs: async () => true,
    });
    expect(await m.openRemote(c.id, '/Budget.xlsx')).toBe(true);
    expect(m.getState().location).toEqual({ connectionId: c.id, path: '/Budget.xlsx', etag: '"1"' });
    expect(m.decorateTitle('Budget.xlsx – Molvane Calc')).toBe('Budget.xlsx – dav.example – Molvane Calc');
    expect(await m.trySave('Budget.xlsx', 'QkJC', {})).toEqual({ name: 'Budget.xlsx' });
    expect(state.files.get('/Budget.xlsx')?.bytes).toBe('QkJC');
    expect(state.calls.filter((x) => x.cmd === 'connector_write').at(-1)?.args.ifMatch).toBe('"1"');

    // Someone else saves: the next save asks, and "copy" writes beside it.
    state.files.set('/Budget.xlsx', { bytes: 'T1RIRVI=', etag: '"theirs"' });
    const answered = m.subscribe(() => {
      if (m.getState().prompt?.kind === 'conflict') queueMicrotask(() => m.answer('copy'));
    });
    expect(await m.trySave('Budget.xlsx', 'TUlORQ==', {})).toEqual({ name: 'Budget (copy).xlsx' });
    answered();
    expect(state.files.get('/Budget.xlsx')?.bytes).toBe('T1RIRVI=');
    expect(state.files.get('/Budget (copy).xlsx')?.bytes).toBe('TUlORQ==');
    expect(m.getState().location?.path).toBe('/Budget (copy).xlsx');

    // A text import replaces the document: a plain Save is local again.
    m.documentReplaced(false);
    expect(m.getState().location).toBe(null);
    expect(await m.trySave('Data.xlsx', 'AAAA', {})).toBe(null);
    await m.openRemote(c.id, '/Budget.xlsx');
    m.localSaved();
    expect(await m.trySave('Budget.xlsx', 'AAAA', {})).toBe(null);
    // The page never put a secret into the stored text.
    expect(state.stored).not.toContain('s3cret');
  });

  // Save As to a connection writes what the session hands over under the
  // chosen name, unless the name says another type: then nothing is
  // written, the remote place stays and the notice says why.
  it('Save As to a connection refuses a name of another type and writes CSV text as CSV', async () => {
    const cases: { path: string; format: 'xlsx' | 'csv'; written: boolean; bound: boolean; refusal?: string }[] = [
      { path: '/Data.csv', format: 'xlsx', written: false, bound: false, refusal: 'dialog.saveAs.wrongType' },
      { path: '/Data.ODS', format: 'xlsx', written: false, bound: false, refusal: 'dialog.saveAs.wrongType' },
      { path: '/Data.xlsx', format: 'xlsx', written: true, bound: true },
      { path: '/Data.csv', format: 'csv', written: true, bound: false },
      { path: '/Data.xlsx', format: 'csv', written: false, bound: false, refusal: 'dialog.saveCsv.wrongType' },
      { path: '/Notes.txt', format: 'csv', written: true, bound: false },
    ];
    for (const k of cases) {
      const { state, shell } = fakeShell();
      const m = new ConnectorManager(shell, t, ['.xlsx', '.csv', '.txt'], () => 'x');
      const c = await m.saveConnection(input);
      m.attachSession({ openFile: async () => true, saveAs: async (name) => !!(await m.trySave(name, 'Qnl0ZXM=', { saveAs: true, format: k.format })) });
      expect(await m.saveTo(c.id, k.path), k.path).toBe(k.written);
      expect(state.files.get(k.path)?.bytes === 'Qnl0ZXM=', k.path).toBe(k.written);
      expect(m.getState().location?.path === k.path, k.path).toBe(k.bound);
      if (k.refusal) expect(m.getState().notice?.text, k.path).toContain(k.refusal);
    }
  });

  it('a failed remote open changes nothing and says why', async () => {
    const { shell } = fakeShell();
    const m = new ConnectorManager(shell, t, ['.xlsx'], () => 'x');
    const c = await m.saveConnection(input);
    let opened = 0;
    m.attachSession({ openFile: async () => ++opened > 0, saveAs: async () => true });
    expect(await m.openRemote(c.id, '/missing.xlsx')).toBe(false);
    expect(opened).toBe(0);
    expect(m.getState().location).toBe(null);
    expect(m.getState().notice?.text).toContain('conn.err.open');
    await expect(m.openRemote(c.id, '/../etc/passwd')).resolves.toBe(false);
  });
});
