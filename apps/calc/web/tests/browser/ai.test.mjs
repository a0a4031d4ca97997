// The AI assistant against a fake provider on loopback (started and stopped
// here): both streaming protocols, an answer inserted as one undo step, a stop
// mid-stream, a refused key and broken or oversized answers. Nothing reaches
// a real provider.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { backendCell, openWindow, until, useBrowser } from './harness.mjs';
import { BridgeShell, withKeyring } from './bridge-shell.mjs';

const env = useBrowser();
let fake;
// What the fake answers next, per path: a function (req, res) or undefined for the default.
const script = { messages: [], chat: [] };
const seen = [];

const cors = {
  'access-control-allow-origin': '*',
  'access-control-allow-headers': '*',
  'access-control-allow-methods': 'GET, POST, OPTIONS',
};

function sse(res, chunks, { end = true, delay = 0 } = {}) {
  res.writeHead(200, { ...cors, 'content-type': 'text/event-stream' });
  let i = 0;
  const next = () => {
    if (i < chunks.length) {
      res.write(chunks[i++]);
      setTimeout(next, delay);
    } else if (end) res.end();
    else res.destroy();
  };
  next();
}

const event = (type, data) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`;
const chunk = (v) => `data: ${JSON.stringify(v)}\n\n`;

before(async () => {
  fake = createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      return res.end();
    }
    let body = '';
    req.on('data', (d) => (body += d));
    req.on('end', () => {
      seen.push({ url: req.url, headers: req.headers, body });
      const queue = req.url.endsWith('/messages') ? script.messages : req.url.endsWith('/chat/completions') ? script.chat : null;
      const handler = queue?.shift();
      if (handler) return handler(req, res);
      res.writeHead(200, { ...cors, 'content-type': 'application/json' });
      res.end('{"data":[]}');
    });
  });
  await new Promise((r) => fake.listen(0, '127.0.0.1', r));
});
after(async () => {
  fake?.closeAllConnections?.();
  await new Promise((r) => fake.close(r));
});

const base = () => `http://127.0.0.1:${fake.address().port}`;
const shells = [];
after(async () => {
  for (const s of shells) await s.close();
});

async function start(settings, { keyring = false } = {}) {
  const shell = keyring ? new BridgeShell(undefined, 'main', { wrap: [withKeyring] }) : new BridgeShell();
  shells.push(shell);
  const init = `localStorage.setItem('molvane.ai.settings', ${JSON.stringify(JSON.stringify({ enabled: true, ...settings }))});`;
  const win = await openWindow(env.browser.context, env.server.url, { shell, scripts: [init] });
  await win.page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded', 20000);
  return win;
}

async function openPane(page) {
  await page.keyboard.press('Control+Shift+A');
  await page.waitForSelector('[data-testid=ai-pane]');
}

async function lastTurn(page, status) {
  await until(async () => (await page.$$eval('[data-testid=ai-turn]', (els) => els.at(-1)?.getAttribute('data-status'))) === status, `turn ${status}`, 15000);
  return page.$('[data-testid=ai-turn]:last-child');
}

async function ask(page, text) {
  await page.fill('[data-testid=ai-prompt]', text);
  await page.click('[data-testid=ai-send]');
}

const openai = () => ({ provider: 'openai', baseUrls: { openai: `${base()}/v1` }, models: { openai: 'llama3.2' } });

test('chat-completions: a suggested formula is inserted on the click, as one undo step', async () => {
  const { page, shell } = await start(openai());
  await openPane(page);
  script.chat.push((_req, res) =>
    sse(res, [
      chunk({ model: 'llama3.2', choices: [{ delta: { content: '{"formula":"SUM(1,2)",' } }] }),
      chunk({ choices: [{ delta: { content: '"explanation":"Adds."}' }, finish_reason: 'stop' }] }),
      chunk({ usage: { prompt_tokens: 11, completion_tokens: 7 } }),
      'data: [DONE]\n\n',
    ]),
  );
  await page.click('[data-testid=ai-actions] [data-action=formula]');
  await ask(page, 'one plus two');
  const turn = await lastTurn(page, 'done');
  assert.match(await turn.textContent(), /=SUM\(1,2\)/);
  const sent = JSON.parse(seen.at(-1).body);
  assert.equal(sent.response_format.json_schema.name, 'insert_formula');
  assert.equal(seen.at(-1).headers.authorization, undefined);
  // Nothing is written until the button is pressed.
  assert.equal((await backendCell(shell, 0, 0))?.input ?? '', '');
  await page.click('[data-testid=ai-turn]:last-child [data-testid=ai-apply]');
  await until(async () => (await backendCell(shell, 0, 0))?.input === '=SUM(1,2)', 'formula written');
  await until(async () => (await page.textContent('[data-testid=ai-usage]')).includes('11 input'), 'usage shown');
  await page.keyboard.press('Escape');
  await until(async () => !(await page.$('[data-testid=ai-pane]')), 'Escape closes the pane');
  await page.click('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => ((await backendCell(shell, 0, 0))?.input ?? '') === '', 'one undo removes it');
});

test('chat-completions: a 401 shows the key message; a cut stream and a huge answer their kinds', async () => {
  const { page, shell } = await start(openai());
  await openPane(page);
  script.chat.push((_req, res) => {
    res.writeHead(401, { ...cors, 'content-type': 'application/json' });
    res.end('{"error":{"message":"invalid key sk-secret"}}');
  });
  await ask(page, 'hello');
  let turn = await lastTurn(page, 'error');
  assert.match(await turn.textContent(), /rejected the API key/);
  script.chat.push((_req, res) => sse(res, [chunk({ choices: [{ delta: { content: 'Part' } }] }), 'data: {"choi'], { end: false }));
  await ask(page, 'again');
  turn = await lastTurn(page, 'error');
  assert.match(await turn.textContent(), /failed or was interrupted/);
  const mb = `data: ${JSON.stringify({ choices: [{ delta: { content: 'x'.repeat(1024 * 1024) } }] })}\n\n`;
  script.chat.push((_req, res) => sse(res, Array.from({ length: 50 }, () => mb)));
  await ask(page, 'big');
  turn = await lastTurn(page, 'error');
  assert.match(await turn.textContent(), /could not be used/);
  // The workbook is unchanged by any of them.
  assert.equal(await backendCell(shell, 0, 0), null);
});

test('an origin outside the window policy gives the policy message', async () => {
  const { page } = await start({ provider: 'openai', baseUrls: { openai: 'https://llm.example.invalid/v1' } });
  await openPane(page);
  await ask(page, 'hello');
  const turn = await lastTurn(page, 'error');
  assert.match(await turn.textContent(), /security policy does not allow/);
});

test('messages protocol: stop mid-stream keeps the partial text', async () => {
  const { page } = await start({ provider: 'anthropic', baseUrls: { anthropic: base() } }, { keyring: true });
  // The key goes in through the Options dialog, into the keyring.
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=options]');
  await page.waitForSelector('[data-testid=ai-settings]');
  await page.fill('[data-testid=ai-key]', 'sk-ant-test');
  await page.click('[data-testid=ai-save]');
  await until(async () => !(await page.$('[data-testid=settings-dialog]')), 'dialog closed');
  await page.keyboard.press('Escape');
  await openPane(page);
  await page.waitForSelector('[data-testid=ai-prompt]:not([disabled])');
  const parts = [
    event('message_start', { type: 'message_start', message: { model: 'claude-haiku-5-5', usage: { input_tokens: 3, output_tokens: 0 } } }),
    event('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: 'Partial answer ' } }),
    ...Array.from({ length: 200 }, () => event('ping', { type: 'ping' })),
  ];
  script.messages.push((_req, res) => sse(res, parts, { delay: 50 }));
  await ask(page, 'tell me');
  await until(async () => (await page.textContent('[data-testid=ai-turn]:last-child')).includes('Partial answer'), 'partial text shown', 10000);
  await page.click('[data-testid=ai-stop]');
  const turn = await lastTurn(page, 'stopped');
  assert.match(await turn.textContent(), /Partial answer/);
  const req = seen.findLast((s) => s.url === '/v1/messages');
  assert.equal(req.headers['x-api-key'], 'sk-ant-test');
  // The key is in the keyring, not in the page's storage.
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  assert.ok(!stored.includes('sk-ant-test'));
});
