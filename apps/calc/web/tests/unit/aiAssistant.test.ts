import { describe, expect, it } from 'vitest';
import { AiAssistant, IMAGE_LIMIT, MAX_ATTACHMENTS, type AiAction, type AiContext, type AiImage } from '../../src/ai/assistant';
import { pictureFromFile, pictureUrl, SOURCE_LIMIT } from '../../src/ai/pictures';
import { askInput, parseFormulaAnswer, parseRangeAnswer } from '../../src/ai/calc';
import { INSERT_FORMULA } from '../../src/ai/tools';
import { SETTINGS_KEY } from '../../src/ai/settings';
import type { Fetch } from '../../src/ai/providers';

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);

function memStore() {
  const mem = new Map<string, string>();
  return { mem, getItem: (k: string) => mem.get(k) ?? null, setItem: (k: string, v: string) => void mem.set(k, v) };
}

function keyring() {
  const keys = new Map<string, string>();
  const calls: string[] = [];
  return {
    keys,
    calls,
    invoke: async (cmd: string, args?: Record<string, unknown>) => {
      calls.push(cmd);
      const id = String(args?.id);
      if (cmd === 'connector_secret_get') return keys.get(id) ?? null;
      if (cmd === 'connector_secret_set') keys.set(id, String(args?.secret));
      if (cmd === 'connector_secret_delete') keys.delete(id);
      return null;
    },
  };
}

const sse = (type: string, data: unknown) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`;
function anthropicAnswer(opts: { text?: string; tool?: unknown; usage?: [number, number] }): string {
  const out = [sse('message_start', { type: 'message_start', message: { model: 'claude-haiku-5-5', usage: { input_tokens: opts.usage?.[0] ?? 10, output_tokens: 0 } } })];
  if (opts.text) out.push(sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: opts.text } }));
  if (opts.tool !== undefined) {
    out.push(sse('content_block_start', { type: 'content_block_start', index: 1, content_block: { type: 'tool_use', id: 't', name: 'insert_formula' } }));
    out.push(sse('content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'input_json_delta', partial_json: JSON.stringify(opts.tool) } }));
    out.push(sse('content_block_stop', { type: 'content_block_stop', index: 1 }));
  }
  out.push(sse('message_delta', { type: 'message_delta', delta: { stop_reason: opts.tool ? 'tool_use' : 'end_turn' }, usage: { output_tokens: opts.usage?.[1] ?? 5 } }));
  out.push(sse('message_stop', { type: 'message_stop' }));
  return out.join('');
}

const ctx: AiContext = { app: 'calc', title: 'Book', description: 'd', selectionLabel: 'A1', selection: 'x', facts: ['Active cell: A1'] };
const anchor = { sheet: 0, row: 0, col: 0, range: { r0: 0, c0: 0, r1: 0, c1: 0 } };

async function setup(bodies: string[]) {
  const storage = memStore();
  const ring = keyring();
  const sent: RequestInit[] = [];
  const fetcher: Fetch = async (_url, init) => {
    sent.push(init);
    return new Response(bodies.shift() ?? '', { status: 200 });
  };
  const ai = new AiAssistant({ shell: ring, t, fetch: fetcher, storage });
  ai.saveSettings({ enabled: true });
  await ai.setKey('  sk-ant-secret  ');
  return { ai, storage, ring, sent };
}

describe('the assistant', () => {
  it('keeps the key in the keyring only, never in storage or the export', async () => {
    const { ai, storage, ring } = await setup([anthropicAnswer({ text: 'Hi' })]);
    expect(ring.keys.get('molvane-ai-anthropic')).toBe('sk-ant-secret');
    const ask: AiAction = { id: 'ask', label: 'Ask', task: (i) => i, apply: [] };
    await ai.run(ask, 'hello', ctx, anchor);
    expect(storage.mem.get(SETTINGS_KEY)).not.toContain('sk-ant');
    expect(ai.exportMarkdown()).not.toContain('sk-ant');
    await ai.forgetKey();
    expect(ring.keys.size).toBe(0);
    expect(ai.getState().hasKey).toBe(false);
  });

  it('a formula answer is applied only on the click, and usage adds up', async () => {
    const { ai } = await setup([
      anthropicAnswer({ tool: { formula: 'SUM(A1:A3)', explanation: 'Adds.' }, usage: [10, 5] }),
      anthropicAnswer({ tool: { formula: '=1' }, usage: [3, 2] }),
      anthropicAnswer({ tool: { formula: '=1', explanation: '', note: 'x' } }),
    ]);
    const applied: string[] = [];
    const action: AiAction = {
      id: 'formula', label: 'Formula', tool: INSERT_FORMULA, task: (i) => i, parse: parseFormulaAnswer,
      apply: [{ label: 'Insert', run: async (v) => { applied.push((v as { formula: string }).formula); return 'done'; } }],
    };
    ai.setActions([action]);
    const turn = await ai.run(action, 'total', ctx, anchor);
    expect(turn.status).toBe('done');
    expect(applied).toEqual([]);
    await ai.apply(turn.id, 0);
    expect(applied).toEqual(['=SUM(A1:A3)']);
    expect(ai.getState().turns[0].applied).toBe('done');
    // Missing and extra members are refused before anything reads them.
    const missing = await ai.run(action, 'x', ctx, anchor);
    const extra = await ai.run(action, 'x', ctx, anchor);
    for (const x of [missing, extra]) {
      expect(x.status).toBe('error');
      expect(x.error).toContain('ai.err.badResponse');
    }
    expect(ai.getState().usage.input).toBe(13 + 10);
    ai.clearConversation();
    expect(ai.getState().turns).toEqual([]);
    expect(ai.getState().usage.input).toBe(23);
    ai.documentReplaced();
    expect(ai.getState().usage.input).toBe(0);
  });

  it('off, no key, busy and stop', async () => {
    const storage = memStore();
    const ai = new AiAssistant({ shell: keyring(), t, storage, fetch: async () => new Response('') });
    const ask: AiAction = { id: 'ask', label: 'Ask', task: (i) => i, apply: [] };
    expect((await ai.run(ask, 'x', ctx, anchor)).error).toBe('ai.err.off');
    ai.saveSettings({ enabled: true });
    expect((await ai.run(ask, 'x', ctx, anchor)).error).toBe('ai.err.noKey');

    let release: (v: Response) => void = () => {};
    const slow = new AiAssistant({
      shell: keyring(), t, storage: memStore(),
      fetch: (_u, init) => new Promise((resolve, reject) => {
        release = resolve;
        if (init.signal?.aborted) reject(new DOMException('stopped', 'AbortError'));
        init.signal?.addEventListener('abort', () => reject(new DOMException('stopped', 'AbortError')));
      }),
    });
    slow.saveSettings({ enabled: true, provider: 'openai' });
    const first = slow.run(ask, 'x', ctx, anchor);
    expect((await slow.run(ask, 'y', ctx, anchor)).error).toBe('ai.err.busy');
    slow.stop();
    expect((await first).status).toBe('stopped');
    void release;
  });

  it('the whole document is noted as sent, same and changed', async () => {
    const { ai, sent } = await setup([anthropicAnswer({ text: 'a' }), anthropicAnswer({ text: 'b' }), anthropicAnswer({ text: 'c' })]);
    ai.setIncludeDocument(true);
    const ask: AiAction = { id: 'ask', label: 'Ask', task: (i) => i, apply: [] };
    const doc = { ...ctx, document: 'A1\t1' };
    expect((await ai.run(ask, 'q', doc, anchor)).document).toBe('sent');
    expect((await ai.run(ask, 'q', doc, anchor)).document).toBe('same');
    expect((await ai.run(ask, 'q', { ...doc, document: 'A1\t2' }, anchor)).document).toBe('changed');
    const body = JSON.parse(String(sent[2].body));
    expect(body.system[0].text).toContain('<full_document>');
    // Free questions carry their own history.
    expect(body.messages).toHaveLength(5);
  });
});

describe('parsing answers', () => {
  it.each([
    [{ values: [['a', 1, true, null]] }, [['a', '1', 'TRUE', '']]],
  ])('write_range values', (input, values) => {
    expect(parseRangeAnswer({ ...input, explanation: '' }).values).toEqual(values);
  });
  it('refuses too many cells and odd cells', () => {
    const big = Array.from({ length: 120 }, () => Array.from({ length: 100 }, () => 'x'));
    expect(() => parseRangeAnswer({ values: big, explanation: '' })).toThrow('The answer has 12000 cells; at most 10000 are applied');
    expect(() => parseRangeAnswer({ values: [[{}]], explanation: '' })).toThrow('is not a valid');
    expect(() => parseRangeAnswer({ values: [], explanation: '' })).toThrow('is not a valid');
  });
  it('formulas and Ask answers', () => {
    expect(parseFormulaAnswer({ formula: 'SUM(A1:A3)', explanation: 'e' })).toEqual({ formula: '=SUM(A1:A3)', explanation: 'e', error: null });
    expect(parseFormulaAnswer({ formula: '=SUM(A1:', explanation: '' }).error).not.toBeNull();
    expect(() => parseFormulaAnswer({ formula: '', explanation: '' })).toThrow();
    expect(askInput('  =1+1 \n next ')).toBe("'=1+1 next");
    expect(askInput('a\r\n  b')).toBe('a b');
  });
});

describe('the workbook page applies results as one checked command', () => {
  function fakeStore() {
    const applied: unknown[] = [];
    const cells = new Map<string, { row: number; col: number; input: string; display: string }>();
    cells.set('0,0', { row: 0, col: 0, input: 'Ann Lee', display: 'Ann Lee' });
    const store = {
      applied,
      getState: () => ({ activeSheet: 1, selection: { anchor: { row: 0, col: 0 }, focus: { row: 0, col: 0 } }, info: { sheets: [{ id: 1, name: 'Data' }] }, name: 'Book' }),
      cache: () => ({ cell: (r: number, c: number) => cells.get(`${r},${c}`) }),
      usedExtent: () => ({ lastRow: 0, lastCol: 0 }),
      api: { usedRange: async () => [0, 0] },
      guard: <T>(task: () => Promise<T>) => task(),
      ensureRegion: async () => {},
      cancelEditNow: () => {},
      applyChecked: async (c: unknown) => (applied.push(c), true),
    };
    return store;
  }
  it.each([
    ['into the selection', '', [['Ann', 'Lee']], { ok: 'ai.apply.written {"range":"A1:B1"}', commands: 2 }],
    ['into a typed range', 'C5', [['x'], ['y']], { ok: 'ai.apply.written {"range":"C5:C6"}', commands: 2 }],
    ['a bad destination', 'nowhere!', [['x']], { error: 'ai.apply.enterRange' }],
    ['an invalid formula', '', [['=SUM(']], { error: 'ai.apply.badFormulas' }],
    ['past the grid', 'XFD1', [['a', 'b']], { error: 'calc.pasteTooBig' }],
  ])('%s', async (_n, destination, values, expected) => {
    const store = fakeStore();
    const { CalcAdapter } = await import('../../src/ai/calc');
    const adapter = new CalcAdapter({ store: store as never, t });
    const run = adapter.writeRange({ values, explanation: '', destination }, adapter.anchor());
    if ('error' in expected) {
      await expect(run).rejects.toThrow(expected.error);
      expect(store.applied).toEqual([]);
    } else {
      expect(await run).toBe(expected.ok);
      expect(store.applied).toHaveLength(1);
      expect((store.applied[0] as { type: string; commands: unknown[] }).type).toBe('compound');
      expect((store.applied[0] as { commands: unknown[] }).commands).toHaveLength(expected.commands);
    }
  });
  it('the context names the sheet, the active cell and the selection', async () => {
    const { CalcAdapter } = await import('../../src/ai/calc');
    const adapter = new CalcAdapter({ store: fakeStore() as never, t });
    const ctx = await adapter.context(true);
    expect(ctx.facts[0]).toBe('Active cell: Data!A1');
    expect(ctx.selection).toBe('Ann Lee');
    expect(ctx.document).toBe('Sheet Data (A1:A1):\nAnn Lee');
    expect(AiAssistant.userMessage(ctx, 'do it')).toContain('<selection>\nAnn Lee\n</selection>\n\n<task>\ndo it\n</task>');
  });
});

describe('the window policy learns the servers on save', () => {
  // A shell that keeps the list as the program does, or has no such command.
  function policyShell(opts: { has?: boolean; refuse?: string; keys?: Record<string, string> } = {}) {
    const ring = keyring();
    for (const [k, v] of Object.entries(opts.keys ?? {})) ring.keys.set(k, v);
    const sent: unknown[] = [];
    let stored = ['https://api.anthropic.com', 'https://api.openai.com'];
    const invoke = async (cmd: string, args?: Record<string, unknown>) => {
      if (cmd !== 'ai_origins_set') return ring.invoke(cmd, args);
      if (opts.has === false) throw 'Command ai_origins_set not found';
      sent.push(args?.origins);
      if (opts.refuse) throw opts.refuse;
      const next = (args?.origins as { url: string }[]).map((o) => o.url);
      const added = next.filter((o) => !stored.includes(o) && !o.startsWith('http://127.0.0.1'));
      stored = next;
      return { origins: next, added, changed: true };
    };
    return { ring, sent, shell: { invoke } };
  }
  const lan = (s: ReturnType<typeof settingsOf>) => ({ ...s, provider: 'openai' as const, baseUrls: { ...s.baseUrls, openai: 'http://192.168.1.20:11434/v1' } });
  const settingsOf = (ai: AiAssistant) => ai.getState().settings;

  it.each([
    ['a keyless server on the network is new', {}, '', ['http://192.168.1.20:11434'], [{ url: 'https://api.anthropic.com', keyed: true }, { url: 'http://192.168.1.20:11434', keyed: false }]],
    ['a typed key travels with it', {}, 'sk-x', ['http://192.168.1.20:11434'], [{ url: 'https://api.anthropic.com', keyed: true }, { url: 'http://192.168.1.20:11434', keyed: true }]],
    ['a stored key travels with it', { 'molvane-ai-openai': 'sk-old' }, '', ['http://192.168.1.20:11434'], [{ url: 'https://api.anthropic.com', keyed: true }, { url: 'http://192.168.1.20:11434', keyed: true }]],
  ])('%s', async (_n, keys, typed, added, origins) => {
    const { shell, sent } = policyShell({ keys });
    const ai = new AiAssistant({ shell, t, storage: memStore() });
    expect(await ai.allowServers(lan(settingsOf(ai)), typed)).toEqual(added);
    expect(sent).toEqual([origins]);
  });

  it('answers null where the shell keeps no list, and passes a refusal on', async () => {
    const none = new AiAssistant({ shell: policyShell({ has: false }).shell, t, storage: memStore() });
    expect(await none.allowServers(settingsOf(none), '')).toBeNull();
    expect(none.canOpenWindow()).toBe(false);
    const refusing = new AiAssistant({ shell: policyShell({ refuse: 'AI server 2: an API key goes over plain http:// only to this machine; use https://' }).shell, t, storage: memStore() });
    await expect(refusing.allowServers(lan(settingsOf(refusing)), 'sk-x')).rejects.toThrow(/AI server 2: an API key/);
    let opened = 0;
    const withWindows = new AiAssistant({ shell: policyShell().shell, t, storage: memStore(), newWindow: async () => void opened++ });
    expect(withWindows.canOpenWindow()).toBe(true);
    await withWindows.openWindow();
    expect(opened).toBe(1);
  });
});

describe('pictures waiting for the next question', () => {
  const pic = (label: string, data = btoa(label)): AiImage => ({ label, mediaType: 'image/png', data });
  const ask: AiAction = { id: 'ask', label: 'Ask', task: (i) => i, apply: [] };
  const labels = (ai: AiAssistant) => ai.getState().attachments.map((x) => x.label);

  it('keeps at most five, the newest last, and the same picture once', async () => {
    const { ai } = await setup([]);
    for (let i = 1; i <= MAX_ATTACHMENTS + 1; i++) ai.attach(pic(`p${i}`));
    expect(labels(ai)).toEqual(['p2', 'p3', 'p4', 'p5', 'p6']);
    // Same data under another name: replaced, and now the newest.
    ai.attach(pic('again', btoa('p3')));
    expect(labels(ai)).toEqual(['p2', 'p4', 'p5', 'p6', 'again']);
    ai.detach(0);
    ai.detach(9);
    ai.detach(-1);
    expect(labels(ai)).toEqual(['p4', 'p5', 'p6', 'again']);
    // Bad pictures are refused before they are listed, and change nothing.
    for (const bad of [{ ...pic('gif'), mediaType: 'image/svg+xml' }, { ...pic('x'), data: '<svg/>' }, { ...pic('x'), data: '' }]) {
      expect(() => ai.attach(bad)).toThrow(expect.objectContaining({ kind: 'imageUnsupported' }));
    }
    expect(() => ai.attach(pic('huge', 'A'.repeat(Math.ceil((IMAGE_LIMIT * 4) / 3) + 8)))).toThrow(expect.objectContaining({ kind: 'imageTooLarge' }));
    expect(labels(ai)).toEqual(['p4', 'p5', 'p6', 'again']);
    ai.documentReplaced();
    expect(labels(ai)).toEqual([]);
  });

  it('go first in the question, before the action\'s own, and are cleared once sent', async () => {
    const { ai, sent } = await setup([anthropicAnswer({ text: 'A cat.' }), anthropicAnswer({ text: 'B' })]);
    ai.attach(pic('cat.png'));
    const chart: AiAction = { ...ask, id: 'explainChart', attachments: async () => ({ images: [pic('Chart 1', btoa('chart'))], text: '<chart_data>x</chart_data>' }) };
    const turn = await ai.run(chart, 'what is it?', ctx, anchor);
    expect(turn.status).toBe('done');
    expect(turn.images).toEqual(['cat.png', 'Chart 1']);
    const content = JSON.parse(String(sent[0].body)).messages.at(-1).content;
    expect(content.map((p: { type: string }) => p.type)).toEqual(['image', 'image', 'text']);
    expect(content[0].source).toEqual({ type: 'base64', media_type: 'image/png', data: btoa('cat.png') });
    expect(content[2].text.startsWith('<chart_data>x</chart_data>\n\n')).toBe(true);
    expect(ai.getState().attachments).toEqual([]);
    // The next question goes without pictures.
    const next = await ai.run(ask, 'and now?', ctx, anchor);
    expect(next.images).toBeUndefined();
    expect(typeof JSON.parse(String(sent[1].body)).messages.at(-1).content).toBe('string');
  });

  it('a model that takes no pictures fails with noVision and keeps them', async () => {
    const sent: RequestInit[] = [];
    const ai = new AiAssistant({ shell: keyring(), t, storage: memStore(), fetch: async (_u, init) => (sent.push(init), new Response('')) });
    ai.saveSettings({ enabled: true, provider: 'openai', visionModels: [] });
    ai.attach(pic('cat.png'));
    const turn = await ai.run(ask, 'what is it?', ctx, anchor);
    expect(turn.status).toBe('error');
    expect(turn.error).toBe('ai.err.noVision');
    expect(sent).toHaveLength(0);
    expect(labels(ai)).toEqual(['cat.png']);
  });

  it('a file becomes a picture as it is, scaled down when too large, or a clear refusal', async () => {
    const png = new File([new Uint8Array([137, 80, 78, 71])], 'dot.png', { type: 'image/png' });
    const small = await pictureFromFile(png, async () => { throw new Error('not scaled'); });
    expect(small).toEqual({ label: 'dot.png', mediaType: 'image/png', data: btoa(String.fromCharCode(137, 80, 78, 71)) });
    expect(pictureUrl(small)).toBe(`data:image/png;base64,${small.data}`);
    const big = new File([new Uint8Array(IMAGE_LIMIT + 1)], 'big.png', { type: 'image/png' });
    const limits: number[] = [];
    const scaled = await pictureFromFile(big, async (_f, limit) => (limits.push(limit), { mediaType: 'image/jpeg', data: btoa('small') }));
    expect(scaled).toEqual({ label: 'big.png', mediaType: 'image/jpeg', data: btoa('small') });
    expect(limits).toEqual([IMAGE_LIMIT]);
    await expect(pictureFromFile(big, async () => null)).rejects.toMatchObject({ kind: 'imageTooLarge' });
    // A huge file is refused without decoding it.
    const huge = new File([new Uint8Array(SOURCE_LIMIT + 1)], 'huge.png', { type: 'image/png' });
    await expect(pictureFromFile(huge, async () => { throw new Error('decoded'); })).rejects.toMatchObject({ kind: 'imageTooLarge' });
    for (const f of [new File(['<svg/>'], 'x.svg', { type: 'image/svg+xml' }), new File([], 'empty.png', { type: 'image/png' }), new File(['x'], 'x.bmp', { type: 'image/bmp' })]) {
      await expect(pictureFromFile(f)).rejects.toMatchObject({ kind: 'imageUnsupported' });
    }
  });
});
