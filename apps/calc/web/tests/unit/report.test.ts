import { describe, expect, it } from 'vitest';
import {
  LIMITS,
  buildPayload,
  decodedSize,
  emptyDraft,
  instanceId,
  isInstanceId,
  makeDiagnostics,
  minutesLeft,
  newUuid,
  outcomeOf,
  parsePing,
  scrubSecrets,
  shownPayload,
  usableAddress,
  validate,
  INSTANCE_KEY,
  NEXT_ALLOWED_KEY,
  type ReportDraft,
  type Screenshot,
} from '../../src/report/model';
import { ReportService, reportAddress, type ReportEnv } from '../../src/report/service';

const MiB = 1024 * 1024;
/** A screenshot whose decoded size is exactly `bytes`. */
function shot(bytes: number, name = 's.png'): Screenshot {
  const full = Math.floor(bytes / 3) * 4;
  const rest = bytes % 3;
  const tail = rest === 0 ? '' : rest === 1 ? 'AA==' : 'AAA=';
  return { name, mime: 'image/png', dataBase64: 'A'.repeat(full) + tail };
}

const good: ReportDraft = { ...emptyDraft(), title: 'Sum is wrong', description: 'SUM over a filtered range counts hidden rows.', understood: true };

describe('validation', () => {
  const cases: [string, Partial<ReportDraft>, Record<string, string>][] = [
    ['a good draft', {}, {}],
    ['an empty title', { title: '   ' }, { title: 'report.v.title' }],
    ['a title of 120 characters', { title: 'x'.repeat(120) }, {}],
    ['a title of 121 characters', { title: 'x'.repeat(121) }, { title: 'report.v.title' }],
    ['a title of 120 astral characters counts code points', { title: '😀'.repeat(120) }, {}],
    ['a description of 19 after trimming', { description: `  ${'d'.repeat(19)}  ` }, { description: 'report.v.description' }],
    ['a description of 20', { description: 'd'.repeat(20) }, {}],
    ['a description of 4001', { description: 'd'.repeat(4001) }, { description: 'report.v.description' }],
    ['bug steps of 4001', { steps: 's'.repeat(4001) }, { steps: 'report.v.steps' }],
    ['feature steps are not checked', { kind: 'feature', steps: 's'.repeat(4001) }, {}],
    ['a malformed e-mail', { email: 'me at example' }, { email: 'report.v.email' }],
    ['a good e-mail', { email: ' me@example.org ' }, {}],
    ['four screenshots', { screenshots: [shot(1), shot(1), shot(1), shot(1)] }, { screenshots: 'report.v.count' }],
    ['one screenshot over 2 MiB', { screenshots: [shot(2 * MiB + 1)] }, { screenshots: 'report.v.size' }],
    ['2 + 2 + 1.5 MiB together', { screenshots: [shot(2 * MiB), shot(2 * MiB), shot(1.5 * MiB)] }, { screenshots: 'report.v.total' }],
    ['2 + 2 + 1 MiB together', { screenshots: [shot(2 * MiB), shot(2 * MiB), shot(MiB)] }, {}],
    ['not understood', { understood: false }, { understood: 'report.v.understand' }],
  ];
  it.each(cases)('%s', (_desc, patch, failures) => {
    expect(validate({ ...good, ...patch })).toEqual(failures);
  });

  it.each([
    ['', 0],
    ['QQ==', 1],
    ['QUI=', 2],
    ['QUJD', 3],
  ])('decoded size of %j is %i', (b64, n) => expect(decodedSize(b64)).toBe(n));
});

const ctx = { app: 'calc', appVersion: '3.14159.0', platform: 'desktop', os: 'Linux', instanceId: '0b9f1c52-3a4d-4e6f-8a1b-2c3d4e5f6a7b' };
const diag = makeDiagnostics('Mozilla/5.0 (X11; Linux x86_64)\u0007', 800.4, 600.6, { cells: 12, blocks: -1 }, null);

describe('the payload', () => {
  it('keeps the member order and leaves out what is not to be sent', () => {
    const cases: [string, Partial<ReportDraft>, string[]][] = [
      ['bug with steps', { steps: ' 1. open ' }, ['steps', 'diagnostics']],
      ['bug with blank steps', { steps: '  ' }, ['diagnostics']],
      ['feature with steps in the draft', { kind: 'feature', steps: '1. open' }, ['diagnostics']],
      ['without diagnostics', { includeDiagnostics: false }, []],
      ['with an e-mail', { email: 'a@b.cd', includeDiagnostics: false }, ['email']],
    ];
    const base = ['app', 'appVersion', 'platform', 'os', 'locale', 'instanceId', 'kind', 'title', 'description', 'screenshots'];
    for (const [desc, patch, extra] of cases) expect(Object.keys(buildPayload({ ...good, ...patch }, ctx, 'en', diag)), desc).toEqual([...base, ...extra]);
  });

  it('cleans the title and the diagnostics', () => {
    const p = buildPayload({ ...good, title: '\tA\u0000\u0001b  \n', description: '  what  ' }, ctx, 'en', diag);
    expect(p.title).toBe('A b');
    expect(p.description).toBe('what');
    expect(p.diagnostics).toEqual({ userAgent: 'Mozilla/5.0 (X11; Linux x86_64)', viewport: { width: 800, height: 601 }, docStats: { cells: 12 } });
    expect(buildPayload({ ...good, title: 'y'.repeat(130) }, ctx, 'en', diag).title).toHaveLength(LIMITS.titleMax);
  });

  it('shows every member, the instance id among them, and only sizes for pictures', () => {
    const p = buildPayload({ ...good, screenshots: [shot(30)] }, ctx, 'en', diag);
    const shown = JSON.parse(shownPayload(p));
    expect(Object.keys(shown)).toEqual(Object.keys(p));
    expect(shown.instanceId).toBe(ctx.instanceId);
    expect(shown.screenshots[0]).toEqual({ name: 's.png', mime: 'image/png', dataBase64: '(30 bytes of image data)' });
  });

  it.each([
    ['https://alice:pw@example.org/x failed', 'https://example.org/x failed'],
    ['sent Bearer abc.def-ghi', 'sent Bearer [removed]'],
    ['Authorization: Bearer abc.def-ghi', 'Authorization: [removed] [removed]'],
    ['GET /api?api_key=12345&x=1', 'GET /api?api_key=[removed]&x=1'],
    ['password: "hunter2"', 'password: [removed]'],
    ['key sk-ant-abcdefghijklmnop leaked', 'key [removed] leaked'],
    ['plain text stays', 'plain text stays'],
  ])('an error message never carries a secret: %j', (input, out) => {
    expect(scrubSecrets(input)).toBe(out);
    expect(makeDiagnostics('ua', 1, 1, null, input).lastError).toBe(out);
  });
});

describe('context and identity', () => {
  it.each([
    ['Molvane Calc 3.14159.0', 'calc', '3.14159.0'],
    ['Molvane Calc', 'calc', 'unknown'],
    ['', 'calc', 'unknown'],
    [null, 'calc', 'unknown'],
  ])('ping %j → %s %s', (text, app, appVersion) => expect(parsePing(text)).toEqual({ app, appVersion }));

  it('replaces a malformed stored id by a fresh version-4 one and keeps a good one', () => {
    const store = new Map<string, string>([[INSTANCE_KEY, 'not-a-uuid']]);
    const kv = { getItem: (k: string) => store.get(k) ?? null, setItem: (k: string, v: string) => void store.set(k, v) };
    const id = instanceId(kv);
    expect(isInstanceId(id)).toBe(true);
    expect(store.get(INSTANCE_KEY)).toBe(id);
    expect(instanceId(kv)).toBe(id);
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    expect(isInstanceId(instanceId(broken))).toBe(true);
  });

  it('builds a version-4 id from raw bytes when the platform has no UUID source', () => {
    const fill = (a: Uint8Array) => (a.fill(0xff), a);
    const id = newUuid({ getRandomValues: fill as Crypto['getRandomValues'] });
    expect(id).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
  });

  it.each([
    ['', ''],
    ['ftp://example.org/r', ''],
    ['http://example.org/r', ''],
    ['https://user:pw@example.org/r', ''],
    ['not a url', ''],
    ['https://reports.example.org/new', 'https://reports.example.org/new'],
    ['http://127.0.0.1:8123/r', 'http://127.0.0.1:8123/r'],
  ])('address %j is used as %j', (input, out) => {
    expect(usableAddress(input)).toBe(out);
    expect(reportAddress({ __MOLVANE_REPORT_URL__: input })).toBe(out);
  });

  it('has no address when the program names none', () => {
    expect(reportAddress({})).toBe('');
    expect(reportAddress({ __MOLVANE_REPORT_URL__: 42 })).toBe('');
  });
});

describe('answers of the service', () => {
  it.each([
    [200, { number: 7, url: 'https://example.org/7', warnings: ['screenshots not attached', 3] }, null, { kind: 'ok', number: 7, url: 'https://example.org/7', warnings: ['screenshots not attached'] }],
    [201, { number: 8, url: 'https://example.org/8' }, null, { kind: 'ok', number: 8, url: 'https://example.org/8', warnings: [] }],
    [200, { number: 7, url: 'http://example.org/7' }, null, { kind: 'failed', status: 200 }],
    [200, { number: '7', url: 'https://example.org/7' }, null, { kind: 'failed', status: 200 }],
    [400, { error: 'x'.repeat(400) }, null, { kind: 'invalid', message: 'x'.repeat(300) }],
    [400, null, null, { kind: 'invalid', message: '' }],
    [413, null, null, { kind: 'tooLarge' }],
    [429, { retryAfterSeconds: 12.2 }, '99', { kind: 'rateLimited', retryAfterSeconds: 13 }],
    [429, { retryAfterSeconds: -1 }, '99', { kind: 'rateLimited', retryAfterSeconds: 99 }],
    [429, null, 'soon', { kind: 'rateLimited', retryAfterSeconds: 3600 }],
    [429, null, null, { kind: 'rateLimited', retryAfterSeconds: 3600 }],
    [502, null, null, { kind: 'github' }],
    [500, null, null, { kind: 'failed', status: 500 }],
  ])('%i %j (Retry-After %j)', (status, body, retry, outcome) => expect(outcomeOf(status, body, retry)).toEqual(outcome));

  it.each([
    [0, 0],
    [1, 1],
    [60_000, 1],
    [60_001, 2],
    [3_600_000, 60],
  ])('%i ms left is %i min', (ms, min) => expect(minutesLeft(1_000_000 + ms, 1_000_000)).toBe(min));
});

/** A service over a memory store, a settable clock and a scripted fetch. */
function rig(answers: (() => Response | Promise<Response>)[], address = 'https://reports.example.org/new', online = true) {
  const store = new Map<string, string>();
  const sent: { url: string; init: RequestInit }[] = [];
  let clock = 1_000_000;
  const env: ReportEnv = {
    storage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => void store.set(k, v) },
    fetch: (async (url: string, init: RequestInit) => {
      sent.push({ url, init });
      const next = answers.shift();
      if (!next) throw new TypeError('no answer');
      return next();
    }) as typeof fetch,
    now: () => clock,
    online: () => online,
    locale: () => 'en',
    userAgent: 'test',
    platform: 'Linux x86_64',
    viewport: () => ({ width: 10, height: 20 }),
  };
  const service = new ReportService(env, address);
  service.attach({ ping: async () => 'Molvane Calc 3.14159.0' }, null);
  return { service, store, sent, tick: (ms: number) => (clock += ms) };
}

const json = (status: number, body: unknown, headers: Record<string, string> = {}) => () => new Response(JSON.stringify(body), { status, headers });

describe('sending and the hourly gap', () => {
  it('sends nothing without an address, without consent, or with failures', async () => {
    const none = rig([json(201, { number: 1, url: 'https://x/1' })], '');
    none.service.open();
    none.service.update(good);
    expect(await none.service.submit()).toBeNull();
    expect(none.sent).toEqual([]);
    const r = rig([json(201, { number: 1, url: 'https://x/1' })]);
    r.service.open();
    r.service.update({ ...good, understood: false });
    expect(await r.service.submit()).toBeNull();
    expect(r.service.getState().failures).toEqual({ understood: 'report.v.understand' });
    expect(r.sent).toEqual([]);
  });

  it('posts the shown body once, then waits an hour; the draft resets only after success', async () => {
    const r = rig([json(500, {}), json(201, { number: 5, url: 'https://x/5' }), json(201, { number: 6, url: 'https://x/6' })]);
    r.service.open();
    r.service.update(good);
    expect(await r.service.submit()).toEqual({ kind: 'failed', status: 500 });
    expect(r.service.getState().draft.title).toBe(good.title);
    const shown = r.service.preview();
    expect(await r.service.submit()).toMatchObject({ kind: 'ok', number: 5 });
    expect(JSON.parse(String(r.sent[1].init.body))).toEqual(shown);
    expect(r.sent[1].init).toMatchObject({ method: 'POST', credentials: 'omit', redirect: 'error', referrerPolicy: 'no-referrer', cache: 'no-store' });
    expect(r.service.getState()).toMatchObject({ phase: 'done', draft: emptyDraft() });
    expect(r.store.get(NEXT_ALLOWED_KEY)).toBe(String(1_000_000 + LIMITS.gapMs));
    r.service.close();
    r.service.open();
    r.service.update(good);
    r.tick(LIMITS.gapMs - 61_000);
    expect(await r.service.submit()).toEqual({ kind: 'rateLimited', retryAfterSeconds: 61 });
    expect(r.sent).toHaveLength(2);
    r.tick(61_000);
    expect(await r.service.submit()).toMatchObject({ kind: 'ok', number: 6 });
  });

  it('a 429 without a member or header blocks for one hour; a second submit while sending does nothing', async () => {
    let release!: () => void;
    const gate = new Promise<void>((res) => (release = res));
    const r = rig([async () => (await gate, new Response('', { status: 429 }))]);
    r.service.open();
    r.service.update(good);
    const first = r.service.submit();
    expect(await r.service.submit()).toBeNull();
    r.service.close();
    expect(r.service.getState().open).toBe(true);
    release();
    expect(await first).toEqual({ kind: 'rateLimited', retryAfterSeconds: 3600 });
    expect(r.store.get(NEXT_ALLOWED_KEY)).toBe(String(1_000_000 + 3_600_000));
    expect(r.sent).toHaveLength(1);
  });

  it('adds pictures in order and stops at the first that breaks a limit', () => {
    const cases: [string, Screenshot[], Screenshot[], number, string | null][] = [
      ['three fit', [], [shot(1, 'a'), shot(1, 'b'), shot(1, 'c')], 3, null],
      ['a fourth is refused', [shot(1), shot(1), shot(1)], [shot(1, 'd')], 3, 'report.v.count'],
      ['2 + 2 + 1.5 MiB is too much together', [shot(2 * MiB), shot(2 * MiB)], [shot(1.5 * MiB, 'e')], 2, 'report.v.total'],
      ['the rest after a refusal is not added', [shot(2 * MiB), shot(2 * MiB)], [shot(1.5 * MiB), shot(1)], 2, 'report.v.total'],
      ['an oversized picture', [], [shot(2 * MiB + 1, 'big')], 0, 'report.v.size'],
    ];
    for (const [desc, held, added, count, problem] of cases) {
      const r = rig([]);
      r.service.update({ screenshots: held });
      expect(r.service.addScreenshots(added)?.[0] ?? null, desc).toBe(problem);
      expect(r.service.getState().draft.screenshots, desc).toHaveLength(count);
    }
    const r = rig([]);
    r.service.addScreenshots([shot(1, 'n'.repeat(150))]);
    expect(r.service.getState().draft.screenshots[0].name).toHaveLength(LIMITS.nameMax);
  });

  it('a failing request is offline or network by the web view', async () => {
    const r = rig([]);
    r.service.open();
    r.service.update(good);
    expect(await r.service.submit()).toEqual({ kind: 'network' });
    const off = rig([], undefined, false);
    off.service.open();
    off.service.update(good);
    expect(await off.service.submit()).toEqual({ kind: 'offline' });
    expect(off.service.getState()).toMatchObject({ phase: 'edit', draft: good });
  });
});
