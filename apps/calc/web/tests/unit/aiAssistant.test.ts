import { describe, expect, it } from 'vitest';
import { AiAssistant, type AiAction, type AiContext } from '../../src/ai/assistant';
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
