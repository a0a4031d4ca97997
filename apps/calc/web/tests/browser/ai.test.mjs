// The AI assistant against a fake provider on loopback (started and stopped
// here): both streaming protocols, an answer inserted as one undo step, a stop
// mid-stream, a refused key and broken or oversized answers. Nothing reaches
// a real provider.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask as askShell, backendCell, cellBox, clickCell, CSP, cspNaming, openBook, openWindow, serve, until, useBrowser } from './harness.mjs';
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
  const seen = () => page.$$eval('[data-testid=ai-turn]', (els) => els.map((e) => e.getAttribute('data-status')));
  try {
    await until(async () => (await seen()).at(-1) === status, `turn ${status}`, 15000);
  } catch (e) {
    // Say what the pane shows instead, so a failure points at its cause.
    throw new Error(`${e.message}; turns: ${JSON.stringify(await seen())}`);
  }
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

// A server on the network the settings name (here a second loopback address,
// outside the policy's own loopback sources): blocked until the settings are
// saved, then reachable from the reloaded window, whose policy the program
// builds from the list it stored.
test('a server the saved settings name is reachable after a reload', async () => {
  const far = createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      return res.end();
    }
    req.resume();
    req.on('end', () => {
      if (!req.url.endsWith('/chat/completions')) {
        res.writeHead(200, { ...cors, 'content-type': 'application/json' });
        return res.end('{"data":[]}');
      }
      sse(res, [chunk({ model: 'llama3.2', choices: [{ delta: { content: 'Hello from the far server' }, finish_reason: 'stop' }] }), 'data: [DONE]\n\n']);
    });
  });
  await new Promise((r) => far.listen(0, '127.0.0.2', r));
  const farBase = `http://127.0.0.2:${far.address().port}`;
  const shell = new BridgeShell();
  shells.push(shell);
  // The program keeps its per-user files in its own folder under the data home.
  const storedList = () => {
    for (const d of readdirSync(shell.dataDir)) {
      const f = join(shell.dataDir, d, 'ai-origins.json');
      if (existsSync(f)) return JSON.parse(readFileSync(f, 'utf8')).origins;
    }
    return null;
  };
  const server = await serve({ policy: () => (storedList() ? cspNaming(storedList()) : CSP) });
  try {
    const settings = { enabled: true, provider: 'openai', baseUrls: { openai: `${farBase}/v1` }, models: { openai: 'llama3.2' } };
    const init = `localStorage.setItem('molvane.ai.settings', ${JSON.stringify(JSON.stringify(settings))});`;
    const { page } = await openWindow(env.browser.context, server.url, { shell, scripts: [init] });
    await page.waitForSelector('[data-calc-grid]');
    await until(() => shell.titles.length > 0, 'loaded', 20000);
    await openPane(page);
    await page.waitForSelector('[data-testid=ai-prompt]:not([disabled])');
    await ask(page, 'hello');
    assert.match(await (await lastTurn(page, 'error')).textContent(), /security policy does not allow/);

    await page.click('[data-testid=file-button]');
    await page.click('[data-bs=options]');
    await page.waitForSelector('[data-testid=ai-settings]');
    await page.click('[data-testid=ai-save]');
    await until(async () => /allowed in windows opened from now on/.test(await page.textContent('[data-testid=ai-test-result]')), 'told of the new server');
    // the result line shows without scrolling the dialog
    const seenAt = await page.$eval('[data-testid=ai-test-result]', (e) => {
      const r = e.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + 4, r.top + r.height / 2);
      return hit === e || e.contains(hit);
    });
    assert.ok(seenAt, 'the result line in sight');
    assert.ok(await page.$('[data-testid=ai-open-window]'), 'a new window is offered');
    assert.deepEqual(storedList(), ['https://api.anthropic.com', farBase]);

    await page.reload();
    await page.waitForSelector('[data-calc-grid]');
    await openPane(page);
    await page.waitForSelector('[data-testid=ai-prompt]:not([disabled])');
    await ask(page, 'hello again');
    assert.match(await (await lastTurn(page, 'done')).textContent(), /Hello from the far server/);
  } finally {
    far.closeAllConnections?.();
    await new Promise((r) => far.close(r));
    await server.close();
  }
});

// The messages protocol always sends its key: plain http to another machine
// is refused by the program, and the refused settings are not saved.
test('a key over plain http to another machine is refused on save and nothing is stored', async () => {
  const { page, shell } = await start({ provider: 'anthropic' });
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=options]');
  await page.waitForSelector('[data-testid=ai-settings]');
  await page.fill('[data-testid=ai-base-url]', 'http://10.9.8.7:8080');
  await page.click('[data-testid=ai-save]');
  await until(async () => /cannot be allowed/.test(await page.textContent('[data-testid=ai-test-result]')), 'refusal shown');
  assert.match(await page.textContent('[data-testid=ai-test-result]'), /only to this machine/);
  assert.ok(await page.$('[data-testid=settings-dialog]'), 'the dialog stays open');
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('molvane.ai.settings') ?? '{}'));
  assert.notEqual(saved.baseUrls?.anthropic, 'http://10.9.8.7:8080');
  assert.ok(!readdirSync(shell.dataDir).some((d) => existsSync(join(shell.dataDir, d, 'ai-origins.json'))), 'no list stored');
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
  // Send and Stop lie whole inside the pane, beside the model list of long names
  const overhang = (sel) =>
    page.$eval(sel, (b) => Math.round(b.getBoundingClientRect().right - b.closest('[data-testid=ai-pane]').getBoundingClientRect().right));
  assert.ok((await overhang('[data-testid=ai-send]')) <= 0, `Send overhangs the pane by ${await overhang('[data-testid=ai-send]')} px`);
  await ask(page, 'tell me');
  await until(async () => (await page.textContent('[data-testid=ai-turn]:last-child')).includes('Partial answer'), 'partial text shown', 10000);
  assert.ok((await overhang('[data-testid=ai-stop]')) <= 0, `Stop overhangs the pane by ${await overhang('[data-testid=ai-stop]')} px`);
  await page.click('[data-testid=ai-stop]');
  const turn = await lastTurn(page, 'stopped');
  assert.match(await turn.textContent(), /Partial answer/);
  const req = seen.findLast((s) => s.url === '/v1/messages');
  assert.equal(req.headers['x-api-key'], 'sk-ant-test');
  // The key is in the keyring, not in the page's storage.
  const stored = await page.evaluate(() => JSON.stringify({ ...localStorage }));
  assert.ok(!stored.includes('sk-ant-test'));
});

// A chart suggested for the selection is inserted only on the click, as one
// undo step; "Explain this chart" sends the chart's data and, the model being
// marked as taking pictures, the chart drawn as a PNG; its answer goes into a
// note on the chart's top-left cell.
test('chart actions: a suggestion inserted on the click as one undo step, a chart explained from its picture and data', async () => {
  const { page, shell, errors } = await start({ ...openai(), visionModels: ['llama3.2'] });
  const dir = await mkdtemp(join(tmpdir(), 'molvane-ai-chart-'));
  try {
    const cells = [
      ['Region', 'Sales'],
      ['north', '30'],
      ['south', '50'],
    ].flatMap((r, row) => r.map((input, col) => ({ row, col, input })));
    await openBook(page, shell, dir, cells, 'sales.xlsx');
    const chartsOf = async () => {
      const sheet = (await askShell(shell, { type: 'info' })).info.sheets[0].id;
      return (await askShell(shell, { type: 'sheetCharts', sheet })).charts;
    };
    await clickCell(page, 'A1');
    const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const b = cellBox('B3');
    await page.keyboard.down('Shift');
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
    await page.keyboard.up('Shift');
    await openPane(page);
    // Without a selected chart the explanation is off.
    assert.equal(await page.isDisabled('[data-testid=ai-actions] [data-action=explainChart]'), true);

    script.chat.push((_req, res) =>
      sse(res, [chunk({ choices: [{ delta: { content: '{"preset":"colClustered","range":"$a$1:$b$3","title":"Sales","reason":"Compares regions."}' }, finish_reason: 'stop' }] }), 'data: [DONE]\n\n']),
    );
    await page.click('[data-testid=ai-actions] [data-action=chart]');
    let turn = await lastTurn(page, 'done');
    assert.match(await turn.textContent(), /Clustered Column of A1:B3/);
    const suggested = JSON.parse(seen.at(-1).body);
    assert.equal(suggested.response_format.json_schema.name, 'suggest_chart');
    assert.equal((await chartsOf()).length, 0, 'nothing inserted before the click');
    await page.click('[data-testid=ai-turn]:last-child [data-testid=ai-apply]');
    await until(async () => (await chartsOf()).length === 1, 'the chart inserted');
    assert.match(await page.textContent('[data-testid=ai-turn]:last-child [data-testid=ai-applied]'), /Chart inserted/);
    await clickCell(page, 'A6');
    await page.keyboard.press('Control+z');
    await until(async () => (await chartsOf()).length === 0, 'one undo removes the chart');
    await page.keyboard.press('Control+y');
    await until(async () => (await chartsOf()).length === 1, 'redo puts it back');

    // Select the chart, then ask for its explanation.
    const frame = await page.waitForSelector('[data-testid=chart-frame]');
    const box = await frame.boundingBox();
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await page.waitForSelector('[data-testid=ai-actions] [data-action=explainChart]:not([disabled])');
    script.chat.push((_req, res) => sse(res, [chunk({ choices: [{ delta: { content: '## Sales\n**South** sells most.' }, finish_reason: 'stop' }] }), 'data: [DONE]\n\n']));
    await page.click('[data-testid=ai-actions] [data-action=explainChart]');
    turn = await lastTurn(page, 'done');
    const explained = JSON.parse(seen.at(-1).body);
    const content = explained.messages.at(-1).content;
    assert.deepEqual(content.map((p) => p.type), ['image_url', 'text']);
    const png = Buffer.from(content[0].image_url.url.replace(/^data:image\/png;base64,/, ''), 'base64');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    // drawn at twice the chart's 480 × 288 frame
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [960, 576]);
    assert.match(content[1].text, /^<chart_data>\nTitle: Sales\nCategory\tSales\nnorth\t30\nsouth\t50\n<\/chart_data>/);
    assert.match(await page.textContent('[data-testid=ai-turn]:last-child [data-testid=ai-images]'), /Chart/);

    await page.click('[data-testid=ai-turn]:last-child [data-testid=ai-apply]');
    await until(async () => /Note added to D1/.test((await page.textContent('[data-testid=ai-turn]:last-child')) ?? ''), 'the note added');
    const note = shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'setNote').at(-1);
    assert.deepEqual(note.command.text, [{ text: 'Sales\nSouth sells most.' }]);
    assert.deepEqual([note.command.row, note.command.col], [0, 3]);
    assert.deepEqual(errors, []);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('pictures added to the pane: sent with the next question then cleared, refused, scaled down when pasted, removed', async () => {
  const { page, errors } = await start({ ...openai(), visionModels: ['llama3.2'] });
  await openPane(page);
  // A 1 × 1 PNG, chosen with the pane's picture control.
  const dot = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
  await page.setInputFiles('[data-testid=ai-attach-file]', { name: 'dot.png', mimeType: 'image/png', buffer: dot });
  await page.waitForSelector('[data-testid=ai-attachments] img[alt="dot.png"]');
  assert.match(await page.getAttribute('[data-testid=ai-attachments] img', 'src'), /^data:image\/png;base64,/);
  // Another type is refused with its message and not listed.
  await page.setInputFiles('[data-testid=ai-attach-file]', { name: 'x.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"/>') });
  await until(async () => /cannot be read here/.test((await page.textContent('[data-testid=ai-attach-error]')) ?? ''), 'the refusal shown');
  assert.equal((await page.$$('[data-testid=ai-attachments] img')).length, 1);
  script.chat.push((_req, res) => sse(res, [chunk({ choices: [{ delta: { content: 'A dot.' }, finish_reason: 'stop' }] }), 'data: [DONE]\n\n']));
  await ask(page, 'what is this?');
  await lastTurn(page, 'done');
  const content = JSON.parse(seen.at(-1).body).messages.at(-1).content;
  assert.deepEqual(content.map((p) => p.type), ['image_url', 'text']);
  assert.equal(content[0].image_url.url, `data:image/png;base64,${dot.toString('base64')}`);
  assert.match(await page.textContent('[data-testid=ai-turn]:last-child [data-testid=ai-images]'), /dot\.png/);
  await until(async () => !(await page.$('[data-testid=ai-attachments]')), 'the pictures are cleared once sent');

  // A pasted picture larger than 5 MB (noise, so PNG cannot compress it) is scaled down to a JPEG.
  const bytes = await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = c.height = 1400;
    const ctx = c.getContext('2d');
    const img = ctx.createImageData(c.width, c.height);
    for (let i = 0; i < img.data.length; i++) img.data[i] = (i % 4 === 3) ? 255 : Math.floor(Math.random() * 256);
    ctx.putImageData(img, 0, 0);
    const blob = await new Promise((r) => c.toBlob(r, 'image/png'));
    const dt = new DataTransfer();
    dt.items.add(new File([blob], 'noise.png', { type: 'image/png' }));
    document.querySelector('[data-testid=ai-prompt]').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
    return blob.size;
  });
  assert.ok(bytes > 5 * 1024 * 1024, `the PNG is ${bytes} bytes`);
  await page.waitForSelector('[data-testid=ai-attachments] img[alt="noise.png"]', { timeout: 15000 });
  const src = await page.getAttribute('[data-testid=ai-attachments] img', 'src');
  assert.match(src, /^data:image\/jpeg;base64,/);
  assert.ok(Buffer.from(src.slice(src.indexOf(',') + 1), 'base64').length <= 5 * 1024 * 1024);
  assert.equal(await page.inputValue('[data-testid=ai-prompt]'), '', 'the picture is not pasted as text');
  await page.click('[data-testid=ai-detach]');
  await until(async () => !(await page.$('[data-testid=ai-attachments]')), 'removed with its button');
  assert.deepEqual(errors, []);
});
