import { describe, expect, it } from 'vitest';
import { block, cut, fnv1a } from '../../src/ai/context';
import { AiError, errorClass, errorText, httpError, retryAfterSeconds } from '../../src/ai/errors';
import { AnthropicProvider, OpenAiProvider, forgetRefusedParameters, type CompletionEvent, type CompletionRequest, type Fetch } from '../../src/ai/providers';
import { keyInClear, namedServers, loadSettings, modelFor, normalizeSettings, storeSettings, SETTINGS_KEY, defaultSettings } from '../../src/ai/settings';
import { SseParser } from '../../src/ai/sse';
import en from '../../src/i18n/common/locales/en.json';

const t = (key: string, params?: Record<string, unknown>) => {
  let s = (en as Record<string, string>)[key] ?? key;
  for (const [k, v] of Object.entries(params ?? {})) s = s.replace(`{${k}}`, String(v));
  return s;
};

describe('settings normalisation', () => {
  const cases: [string, unknown, Partial<ReturnType<typeof defaultSettings>>][] = [
    ['not JSON', '{oops', {}],
    ['JSON not an object', '[1,2]', {}],
    ['clamped numbers', { maxTokens: 500000, temperature: -1 }, { maxTokens: 128000, temperature: 0 }],
    ['rounded tokens', { maxTokens: 12.6 }, { maxTokens: 13 }],
    ['not finite', { maxTokens: Infinity, temperature: NaN }, { maxTokens: 16000, temperature: 0.7 }],
    ['unknown provider', { provider: 'other' }, { provider: 'anthropic' }],
    ['openai', { provider: 'openai' }, { provider: 'openai' }],
    ['enabled only when true', { enabled: 'yes', includeDocument: 1 }, { enabled: false, includeDocument: false }],
    ['reply language', { replyLanguage: 'xx' }, { replyLanguage: 'ui' }],
    ['known language', { replyLanguage: 'de' }, { replyLanguage: 'de' }],
    ['effort', { effort: 'extreme' }, { effort: 'low' }],
    ['models trimmed', { models: { anthropic: '  m1 ', openai: '' } }, { models: { anthropic: 'm1', openai: 'gpt-5-mini' } }],
    ['model lists', { visionModels: [' a ', 'a', '', 3, 'b'] }, { visionModels: ['a', 'b'] }],
    [
      'overrides',
      { actionOverrides: { anthropic: { formula: { model: ' x ', effort: 'bad' }, explain: { effort: 'high' }, transform: {}, chart: 'no' } } },
      { actionOverrides: { anthropic: { formula: { model: 'x' }, explain: { effort: 'high' } }, openai: {} } },
    ],
  ];
  it.each(cases)('%s', (_name, input, expected) => {
    expect(normalizeSettings(input, ['en', 'de'])).toEqual({ ...defaultSettings(), ...expected });
  });

  it('caps lists and overrides', () => {
    const many = Array.from({ length: 120 }, (_, i) => `m${i}`);
    const ov = Object.fromEntries(many.map((m) => [m, { model: m }]));
    const s = normalizeSettings({ reasoningModels: many, actionOverrides: { openai: ov } });
    expect(s.reasoningModels).toHaveLength(50);
    expect(Object.keys(s.actionOverrides.openai)).toHaveLength(100);
  });

  it('stores through normalisation and never stores a key', () => {
    const mem = new Map<string, string>();
    const store = { getItem: (k: string) => mem.get(k) ?? null, setItem: (k: string, v: string) => void mem.set(k, v) };
    storeSettings({ enabled: true, key: 'sk-secret', apiKey: 'sk-secret' }, [], store);
    expect(mem.get(SETTINGS_KEY)).not.toContain('sk-secret');
    expect(loadSettings([], store).enabled).toBe(true);
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } };
    expect(loadSettings([], broken)).toEqual(defaultSettings());
    expect(() => storeSettings({}, [], broken)).not.toThrow();
  });

  it.each([
    ['off stays off', 'off', 'medium', 'off'],
    ['low raised to the minimum', 'low', 'medium', 'medium'],
    ['high kept', 'high', 'medium', 'high'],
  ] as const)('effort: %s', (_n, level, min, sent) => {
    const s = normalizeSettings({ effort: level });
    expect(modelFor(s, 'formula', min).effort).toBe(sent);
  });

  it('effort is sent only to reasoning models, and overrides pin the model', () => {
    const s = normalizeSettings({ provider: 'openai', actionOverrides: { openai: { formula: { model: 'r1', effort: 'high' } } }, reasoningModels: ['r1'] });
    expect(modelFor(s, 'formula')).toEqual({ model: 'r1', pinned: true, level: 'high', effort: 'high' });
    expect(modelFor(s, 'explain')).toEqual({ model: 'gpt-5-mini', pinned: false, level: 'low' });
  });

  it.each([
    ['http to a remote host', 'http://ai.example:8080/v1', true, true],
    ['http to loopback', 'http://127.0.0.1:11434/v1', true, false],
    ['http to localhost', 'http://localhost:1234', true, false],
    ['http to [::1]', 'http://[::1]:8000', true, false],
    ['https remote', 'https://ai.example/v1', true, false],
    ['no key', 'http://ai.example/v1', false, false],
  ])('key in clear: %s', (_n, base, hasKey, expected) => {
    const s = normalizeSettings({ provider: 'openai', baseUrls: { openai: base } });
    expect(keyInClear(s, hasKey)).toBe(expected);
  });

  it.each([
    ['the defaults', {}, false, [{ url: 'https://api.anthropic.com', keyed: true }, { url: 'https://api.openai.com', keyed: false }]],
    [
      'a keyless server on the network, paths and user-info dropped',
      { baseUrls: { anthropic: 'https://u:pw@proxy.example:8443/v1/', openai: 'http://192.168.1.20:11434/v1' } },
      false,
      [{ url: 'https://proxy.example:8443', keyed: true }, { url: 'http://192.168.1.20:11434', keyed: false }],
    ],
    ['a keyed chat-completions server', { baseUrls: { openai: 'https://llm.example/v1' } }, true, [{ url: 'https://api.anthropic.com', keyed: true }, { url: 'https://llm.example', keyed: true }]],
    ['a base that names no server', { baseUrls: { anthropic: 'not a url', openai: 'ftp://files.example/v1' } }, false, []],
  ])('servers the settings name: %s', (_n, input, openaiKeyed, expected) => {
    expect(namedServers(normalizeSettings(input), openaiKeyed)).toEqual(expected);
  });
});

describe('server-sent events', () => {
  const text = 'event: a\r\ndata: one\r\ndata: two\r\n\r\n: comment\ndata:x\nid: 3\n\nevent: only\n\r\rdata: tail';
  const expected = [
    { event: 'a', data: 'one\ntwo' },
    { event: 'message', data: 'x' },
    { event: 'only', data: '' },
    { event: 'message', data: 'tail', partial: true },
  ];
  it.each([1, 2, 3, 5, 7, 1000])('the same events in chunks of %i', (size) => {
    const p = new SseParser();
    const out = [];
    for (let i = 0; i < text.length; i += size) out.push(...p.push(text.slice(i, i + size)));
    out.push(...p.end());
    expect(out).toEqual(expected);
  });
  it('a CR LF split across chunks is one line end', () => {
    const p = new SseParser();
    expect([...p.push('data: a\r'), ...p.push('\n\r'), ...p.push('\ndata: b\n\n')]).toEqual([
      { event: 'message', data: 'a' },
      { event: 'message', data: 'b' },
    ]);
  });
});

describe('errors', () => {
  const now = Date.parse('2026-01-01T00:00:00Z');
  it.each([
    [401, '{"error":{"message":"bad key"}}', null, 'auth', 'The provider rejected the API key. Check it in File › Options… › AI.'],
    [403, '', null, 'auth', 'The provider rejected the API key. Check it in File › Options… › AI.'],
    [429, '', '7', 'rateLimit', "The provider's rate limit was reached. Try again in 7 s."],
    [429, '', 'Thu, 01 Jan 2026 00:00:05 GMT', 'rateLimit', "The provider's rate limit was reached. Try again in 5 s."],
    [429, '', 'soon', 'rateLimit', "The provider's rate limit was reached."],
    [503, '', null, 'overloaded', 'The provider is overloaded. Try again shortly.'],
    [529, '', null, 'overloaded', 'The provider is overloaded. Try again shortly.'],
    [404, '<html>nope</html>', null, 'notFound', 'Not found at the provider: check the model and the base URL.'],
    [500, 'not json', null, 'server', 'The provider reported a server error.'],
    [400, '{"message":"x"}', null, 'invalid', 'The provider refused the request.'],
  ])('status %i', (status, body, retry, kind, shown) => {
    const e = httpError('Anthropic', status, body, retry, now);
    expect(e.kind).toBe(kind);
    expect(e.status).toBe(status);
    expect(errorText(e, t)).toBe(shown);
    if (body.startsWith('{')) expect(e.detail).not.toBeNull();
    else expect(e.detail).toBeNull();
  });
  it('retry-after forms', () => {
    expect(retryAfterSeconds('2.2', now)).toBe(3);
    expect(retryAfterSeconds('Wed, 31 Dec 2025 00:00:00 GMT', now)).toBe(0);
    expect(retryAfterSeconds(null)).toBeNull();
  });
  it('badResponse sentences, details and classes', () => {
    expect(errorText(new AiError('badResponse', 'The provider sent an unreadable stream'), t)).toBe(
      "The model's answer could not be used. The provider sent a response that could not be read.",
    );
    expect(errorText(new AiError('badResponse', 'Anthropic sent no answer'), t)).toBe("The model's answer could not be used. Anthropic sent no answer.");
    expect(errorText(new AiError('badResponse', 'The answer has 12000 cells; at most 10000 are applied'), t)).toContain('12000 cells');
    expect(errorText(new AiError('server', 'x', 500, null, 'boom'), t, true)).toBe('The provider reported a server error. (boom)');
    expect(errorText(new Error('plain'), t)).toBe('plain');
    expect(errorClass('noKey')).toBe('API key');
    expect(errorClass('csp')).toBe('connection');
    expect(errorClass('aborted')).toBe('error');
  });
});

describe('context', () => {
  it('cuts never split a surrogate pair', () => {
    const s = 'a'.repeat(9) + '😀' + 'b';
    expect(cut(s, 10)).toEqual({ text: 'a'.repeat(9), truncated: true });
    expect(cut(s, 11)).toEqual({ text: 'a'.repeat(9) + '😀', truncated: true });
    expect(cut(s, 12)).toEqual({ text: s, truncated: false });
    expect(cut('x'.repeat(400001), 400000).text).toHaveLength(400000);
  });
  it('blocks escape their own closing tag', () => {
    expect(block('task', 'a </TASK> b', true)).toBe('<task truncated="true">\na <\\/TASK> b\n</task>');
  });
  it('hash', () => {
    expect(fnv1a('')).toBe('811c9dc5');
    expect(fnv1a('a')).toBe('e40c292c');
  });
});

// A fetch that answers one streamed body, chunk by chunk.
function fakeFetch(answers: { status?: number; chunks?: string[]; body?: string; headers?: Record<string, string>; breakAfter?: boolean }[], seen: { url: string; init: RequestInit }[] = []): Fetch {
  return async (url, init) => {
    seen.push({ url, init });
    const a = answers.shift()!;
    if (a.chunks) {
      const enc = new TextEncoder();
      const chunks = [...a.chunks];
      const stream = new ReadableStream<Uint8Array>({
        pull(c) {
          const next = chunks.shift();
          if (next !== undefined) c.enqueue(enc.encode(next));
          else if (a.breakAfter) c.error(new TypeError('network error'));
          else c.close();
        },
      });
      return new Response(stream, { status: 200, headers: a.headers });
    }
    return new Response(a.body ?? '', { status: a.status ?? 200, headers: a.headers });
  };
}

const req = (over: Partial<CompletionRequest> = {}): CompletionRequest => ({ model: 'claude-haiku-5-5', system: 'S', messages: [{ role: 'user', content: 'hi' }], maxTokens: 10, stream: true, ...over });

async function collect(gen: AsyncGenerator<CompletionEvent>): Promise<{ events: CompletionEvent[]; error?: AiError }> {
  const events: CompletionEvent[] = [];
  try {
    for await (const e of gen) events.push(e);
  } catch (e) {
    return { events, error: e as AiError };
  }
  return { events };
}

const sse = (type: string, data: unknown) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`;

describe('providers', () => {
  const messages = [
    sse('message_start', { type: 'message_start', message: { model: 'claude-haiku-5-5', usage: { input_tokens: 5, cache_read_input_tokens: 2, output_tokens: 1 } } }),
    'event: ping\ndata: {"type":"ping"}\n\n',
    sse('content_block_start', { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } }),
    sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'Hel' } }),
    sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'lo' } }),
    sse('content_block_start', { type: 'content_block_start', index: 1, content_block: { type: 'tool_use', id: 't1', name: 'insert_formula' } }),
    sse('content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'input_json_delta', partial_json: '{"formula":"=1' } }),
    sse('content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'input_json_delta', partial_json: '"}' } }),
    sse('content_block_stop', { type: 'content_block_stop', index: 1 }),
    sse('message_delta', { type: 'message_delta', delta: { stop_reason: 'tool_use' }, usage: { output_tokens: 9 } }),
    sse('message_stop', { type: 'message_stop' }),
  ];

  it('reads a messages stream split at every byte', async () => {
    const all = messages.join('');
    const chunks = Array.from(all, (c) => c);
    const seen: { url: string; init: RequestInit }[] = [];
    const p = new AnthropicProvider('https://api.anthropic.com/v1/', 'k', fakeFetch([{ chunks }], seen));
    const { events, error } = await collect(p.complete(req()));
    expect(error).toBeUndefined();
    expect(events).toEqual([
      { type: 'model', model: 'claude-haiku-5-5' },
      { type: 'usage', inputTokens: 7, outputTokens: 1, cacheReadTokens: 2, cacheWriteTokens: 0 },
      { type: 'text', text: 'Hel' },
      { type: 'text', text: 'lo' },
      { type: 'toolUse', id: 't1', name: 'insert_formula', input: { formula: '=1' } },
      { type: 'usage', outputTokens: 9 },
      { type: 'stop', reason: 'tool_use' },
    ]);
    expect(seen[0].url).toBe('https://api.anthropic.com/v1/messages');
    expect(seen[0].init).toMatchObject({ credentials: 'omit', redirect: 'error', referrerPolicy: 'no-referrer' });
  });

  it.each([
    ['cut mid-event', [messages[0], 'event: content_block_delta\ndata: {"type":"content'], false, 'network'],
    ['broken connection', [messages[0]], true, 'network'],
    ['unreadable data', ['data: {not json\n\n'], false, 'badResponse'],
    ['stream overload', [sse('error', { type: 'error', error: { type: 'overloaded_error', message: 'busy' } })], false, 'overloaded'],
    ['stream auth', [sse('error', { type: 'error', error: { type: 'authentication_error', message: 'no' } })], false, 'auth'],
    ['other stream error', [sse('error', { type: 'error', error: { type: 'odd', message: 'x' } })], false, 'server'],
    ['invalid tool JSON', [messages[5], sse('content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'input_json_delta', partial_json: '{"a' } }), messages[8]], false, 'badResponse'],
    ['a 50 MB answer', Array.from({ length: 50 }, () => `data: ${'x'.repeat(1024 * 1024)}`), false, 'badResponse'],
  ] as const)('messages stream: %s', async (_n, chunks, breakAfter, kind) => {
    const p = new AnthropicProvider('https://api.anthropic.com', 'k', fakeFetch([{ chunks: [...chunks], breakAfter }]));
    const { error } = await collect(p.complete(req()));
    expect(error?.kind).toBe(kind);
  });

  it('an unknown event is skipped and a remembered stop reason ends the stream', async () => {
    const p = new AnthropicProvider('https://api.anthropic.com', 'k', fakeFetch([{ chunks: [sse('novel', { type: 'novel' }), messages[9]] }]));
    const { events, error } = await collect(p.complete(req()));
    expect(error).toBeUndefined();
    expect(events.at(-1)).toEqual({ type: 'stop', reason: 'tool_use' });
  });

  it('an aborted request is "aborted"', async () => {
    const ac = new AbortController();
    ac.abort();
    const p = new AnthropicProvider('https://api.anthropic.com', 'k', async () => { throw new DOMException('x', 'AbortError'); });
    expect((await collect(p.complete(req({ signal: ac.signal })))).error?.kind).toBe('aborted');
  });

  it('drops a refused parameter once and remembers it', async () => {
    forgetRefusedParameters();
    const seen: { url: string; init: RequestInit }[] = [];
    const refusal = { status: 400, body: '{"error":{"message":"temperature is not supported for this model"}}' };
    const ok = { chunks: ['data: {"choices":[{"delta":{"content":"hi"},"finish_reason":"stop"}]}\n\ndata: [DONE]\n\n'] };
    const p = new OpenAiProvider('http://127.0.0.1:9/v1', '', fakeFetch([refusal, ok, ok, refusal, refusal], seen));
    const r = req({ model: 'llama3.2', temperature: 0.5 });
    expect((await collect(p.complete(r))).events).toContainEqual({ type: 'text', text: 'hi' });
    expect(JSON.parse(String(seen[0].init.body)).temperature).toBe(0.5);
    expect('temperature' in JSON.parse(String(seen[1].init.body))).toBe(false);
    await collect(p.complete(r));
    expect('temperature' in JSON.parse(String(seen[2].init.body))).toBe(false);
    expect((seen[0].init.headers as Record<string, string>).authorization).toBeUndefined();
    // A refusal naming no optional parameter is raised at once.
    const q = new OpenAiProvider('http://127.0.0.1:9/v1', '', fakeFetch([{ status: 400, body: '{"error":"unknown model"}' }], seen));
    expect((await collect(q.complete(r))).error?.kind).toBe('invalid');
  });

  it('chat-completions: tool answers, usage, ends and errors', async () => {
    const tool = { name: 'insert_formula', description: 'd', schema: {} };
    const chunk = (v: unknown) => `data: ${JSON.stringify(v)}\n\n`;
    const stream = [
      chunk({ model: 'm', choices: [{ delta: { content: '{"formula":' } }] }),
      chunk({ model: 'm', choices: [{ delta: { content: '"=2"}' }, finish_reason: 'stop' }] }),
      chunk({ usage: { prompt_tokens: 3, completion_tokens: 4, prompt_tokens_details: { cached_tokens: 1 } } }),
      'data: [DONE]\n\n',
    ];
    const p = new OpenAiProvider('https://api.openai.com/v1', 'sk', fakeFetch([{ chunks: stream }]));
    const { events } = await collect(p.complete(req({ model: 'gpt-5', tools: [tool] })));
    expect(events).toEqual([
      { type: 'model', model: 'm' },
      { type: 'usage', inputTokens: 3, outputTokens: 4, cacheReadTokens: 1 },
      { type: 'toolUse', id: 'json', name: 'insert_formula', input: { formula: '=2' } },
      { type: 'stop', reason: 'stop' },
    ]);
    const cases: [string[], string][] = [
      [[chunk({ choices: [{ delta: { content: 'x' } }] })], 'network'],
      [[chunk({ error: { message: 'boom' } })], 'server'],
      ['data: <html>\n\n'.split('|'), 'badResponse'],
    ];
    for (const [chunks, kind] of cases) {
      const q = new OpenAiProvider('https://api.openai.com/v1', 'sk', fakeFetch([{ chunks }]));
      expect((await collect(q.complete(req({ model: 'gpt-5' })))).error?.kind).toBe(kind);
    }
  });

  it('a key quoted back in an error body never reaches the detail', async () => {
    const p = new OpenAiProvider('https://api.openai.com/v1', 'sk-live-123', fakeFetch([{ status: 401, body: '{"error":{"message":"Incorrect API key sk-live-123"}}' }]));
    const { error } = await collect(p.complete(req({ model: 'gpt-5' })));
    expect(error?.kind).toBe('auth');
    expect(error?.detail).toBe('Incorrect API key [key]');
    expect(error?.message).not.toContain('sk-live-123');
  });

  it('base URLs', () => {
    expect(new OpenAiProvider('http://192.168.1.5:11434', '', fakeFetch([])).base).toBe('http://192.168.1.5:11434/v1');
    expect(new OpenAiProvider('http://192.168.1.5:11434', '', fakeFetch([])).name).toBe('192.168.1.5:11434');
    expect(() => new OpenAiProvider('ftp://x', '', fakeFetch([]))).toThrow('The base URL must start with https:// or http://');
    expect(() => new AnthropicProvider('not a url', '', fakeFetch([]))).toThrow(AiError);
    expect(new AnthropicProvider('https://api.anthropic.com/v1/', 'k', fakeFetch([])).official).toBe(true);
  });
});
