// Browser-test harness: serves the built page on loopback, starts Debian's
// Chromium through playwright-core, and installs the same script interface the
// desktop shell injects, with its transport wired to a shell back end: the
// program's own command table (calc-bridge) unless a test brings another.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before } from 'node:test';
import { readFile, mkdtemp, rm, mkdir, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, extname, join, normalize, dirname } from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { BridgeShell } from './bridge-shell.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const webRoot = join(here, '..', '..');
const dist = join(webRoot, 'dist');
export const artifacts = join(webRoot, 'test-results');

// The policy the program's own scheme answers with, so that the tests see what the window sees.
export const CSP =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; " +
  "connect-src 'self' https://api.anthropic.com https://api.openai.com http://127.0.0.1:* http://localhost:*; worker-src 'self' blob:; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'";

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };

/** The policy with connections also allowed to `origin`, as a build with a report address answers. */
export function cspWith(origin) {
  return origin ? CSP.replace("connect-src 'self'", `connect-src 'self' ${origin}`) : CSP;
}

/** The policy once the AI settings have named `origins` (the program's "ai-origins.json"): exactly those and this machine's servers. */
export function cspNaming(origins) {
  return CSP.replace(/connect-src [^;]*/, `connect-src 'self' ${[...origins, 'http://127.0.0.1:*', 'http://localhost:*'].join(' ')}`);
}

/** Serves dist/ as the shell's scheme does: unknown paths answer index.html. `policy`, when given, gives each answer's policy. */
export async function serve({ connect, policy } = {}) {
  const fixed = cspWith(connect);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const rel = normalize(path).replace(/^(\.\.[/\\])+/, '').replace(/^\/+/, '');
    let file = join(dist, rel || 'index.html');
    if (!file.startsWith(dist) || !existsSync(file) || rel === '') file = join(dist, existsSync(file) && rel ? rel : 'index.html');
    try {
      const body = await readFile(file);
      const csp = policy ? policy() : fixed;
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream', 'content-security-policy': csp });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r)) };
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch {
      // try the next name
    }
  }
  throw new Error('chromium is not on PATH');
}

// Installed before the page's own scripts, like the shell's injected script.
function shimScript(label) {
  return `(() => {
    const callbacks = new Map();
    let next = 1;
    const ipc = {
      invoke(cmd, args) {
        return window.__molvaneTestTransport(cmd, args ?? {}).then((r) => ('ok' in r ? r.ok : Promise.reject(r.err)));
      },
      transformCallback(fn, once) {
        const id = next++;
        callbacks.set(id, { fn, once: !!once });
        return id;
      },
      unregisterCallback(id) { callbacks.delete(id); },
      runCallback(id, payload) {
        const c = callbacks.get(id);
        if (!c) return;
        if (c.once) callbacks.delete(id);
        c.fn(payload);
      },
      metadata: Object.freeze({ currentWindow: Object.freeze({ label: ${JSON.stringify(label)} }) }),
    };
    Object.defineProperty(window, '__MOLVANE_IPC__', { value: Object.freeze(ipc), writable: false, configurable: false });
    Object.defineProperty(window, '__MOLVANE_PDF__', { value: true, writable: false, configurable: false });
  })();`;
}

export async function launch() {
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--font-render-hinting=none',
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const profile = await mkdtemp(join(tmpdir(), 'molvane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    args,
    viewport: { width: 1600, height: 1000 },
    ignoreDefaultArgs: ['--enable-automation'],
  });
  return {
    context,
    close: async () => {
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

// Bridges started for windows, stopped when their page closes or, at the
// latest, when the file's tests end.
const bridges = new Set();

async function stopBridges() {
  await Promise.all([...bridges].map((b) => b.close()));
  bridges.clear();
}

/**
 * One window of the program: a page wired to a shell back end, by default a
 * calc-bridge of its own that ends with the page.
 */
export async function openWindow(context, url, { label = 'main', shell, scripts = [] } = {}) {
  if (!shell) {
    shell = new BridgeShell(undefined, label);
    bridges.add(shell);
  }
  const page = await context.newPage();
  shell.attach?.(page);
  if (bridges.has(shell))
    page.on('close', () => {
      bridges.delete(shell);
      void shell.close();
    });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.exposeBinding('__molvaneTestTransport', (_src, cmd, args) => shell.invoke(cmd, args));
  await page.addInitScript(shimScript(label));
  for (const s of scripts) await page.addInitScript(s);
  await page.goto(url);
  return { page, shell, errors };
}

export async function artifact(name) {
  await mkdir(artifacts, { recursive: true });
  return join(artifacts, name);
}

/** Waits until fn() holds, polling; fails with the message after the timeout. */
export async function until(fn, message, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out: ${message}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

/** Dark pixels inside a rectangle of the grid canvas (CSS pixels from its top-left corner). */
export async function darkPixels(page, { x, y, w, h }) {
  return page.evaluate(
    ({ x, y, w, h }) => {
      const canvas = document.querySelector('.mv-grid-canvas');
      const ratio = canvas.width / canvas.getBoundingClientRect().width;
      const data = canvas.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), Math.round(w * ratio), Math.round(h * ratio)).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] < 200) n++;
      return n;
    },
    { x, y, w, h },
  );
}

/** The rectangle of a cell of the default grid (64 × 20 px cells after the 46 × 22 px headers), inset by 3 px. */
export function cellBox(ref) {
  const m = /^([A-Z]+)(\d+)$/.exec(ref);
  let c = 0;
  for (const ch of m[1]) c = c * 26 + (ch.charCodeAt(0) - 64);
  return { x: 46 + (c - 1) * 64 + 3, y: 22 + (Number(m[2]) - 1) * 20 + 3, w: 58, h: 14 };
}

/** Clicks a cell of the grid's first pane by its A1 reference. */
export async function clickCell(page, ref) {
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const b = cellBox(ref);
  await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
}

/** A one-sheet workbook made in the back end (the document `commands` applied to it), saved as `name` in `dir` and opened as that file in the window. */
export async function openBook(page, shell, dir, cells, name, commands = []) {
  const doc = `{"sheets":[{"name":"Sheet1","cells":${JSON.stringify(cells)}}],"styles":[{}]}`;
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: doc }), 'the workbook made');
  for (const command of commands) assert.ok(await ask(shell, { type: 'apply', command }), `${command.type} applied before saving`);
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, name);
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  assert.ok(await ask(shell, { type: 'newDocument' }));
  await openFile(page, shell, file);
}

/** The shared folder of real files saved by other programs (MOLVANE_CORPUS_DIR, else the one beside the project). */
export const CORPUS = process.env.MOLVANE_CORPUS_DIR ?? fileURLToPath(new URL('../../../../../../shared/corpus', import.meta.url));

/** Opens a file by its path as File › Open does (Ctrl+O, the file dialog answered with it). */
export async function openFile(page, shell, file) {
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes(basename(file)), 'the file opened', 20000);
}

/** Opens a workbook of the corpus's excel-reference folder in the window, as File › Open does. */
export const openCorpusFile = (page, shell, name) => openFile(page, shell, join(CORPUS, 'excel-reference', name));

/** One document request through the shell's dispatch, answered with the reply's "ok" object. */
export async function ask(shell, request) {
  const reply = await shell.invoke('dispatch', { request: JSON.stringify(request) });
  return JSON.parse(reply.ok).ok;
}

/** The names of the back end's sheets, in order. */
export async function backendSheets(shell) {
  return (await ask(shell, { type: 'info' })).info.sheets.map((s) => s.name);
}

/** One cell as the back end reports it, through the same dispatch requests the page sends. */
export async function backendCell(shell, row, col, sheetIndex = 0) {
  const info = (await ask(shell, { type: 'info' })).info;
  const sheet = info.sheets[sheetIndex].id;
  const snap = (await ask(shell, { type: 'snapshot', sheet, r0: row, c0: col, r1: row, c1: col })).snapshot;
  return snap.cells.find((c) => c.row === row && c.col === col) ?? null;
}

/**
 * How a dialog's single-choice list is drawn: whether it is a list box of
 * its own entries (not a list-size select, which WebKitGTK draws with small
 * rows only as wide as its longest entry), its width beside the inner width of
 * the field or panel that holds it, its entries, the smallest entry's height, its height
 * and its chosen entry's text.
 */
export async function choiceListLayout(page, selector) {
  return page.$eval(selector, (e) => {
    const box = e.getBoundingClientRect();
    const around = e.closest('.mv-field, [role=tabpanel], .mv-dialog-body') ?? e.parentElement;
    const pad = getComputedStyle(around);
    const holder = around.clientWidth - parseFloat(pad.paddingLeft) - parseFloat(pad.paddingRight);
    const rows = [...e.querySelectorAll('[role=option]')].map((o) => o.getBoundingClientRect().height);
    return {
      listbox: e.getAttribute('role') === 'listbox' && e.tagName !== 'SELECT',
      width: box.width,
      holder,
      rows: rows.length,
      smallest: rows.length ? Math.min(...rows) : 0,
      tall: box.height,
      chosen: e.querySelector('[aria-selected=true]')?.textContent ?? null,
    };
  });
}

/** Pixels of about a colour inside a rectangle of the grid canvas. */
export async function colouredPixels(page, { x, y, w, h }, [r, g, b], tolerance = 40) {
  return page.evaluate(
    ({ x, y, w, h, r, g, b, tolerance }) => {
      const canvas = document.querySelector('.mv-grid-canvas');
      const ratio = canvas.width / canvas.getBoundingClientRect().width;
      const data = canvas.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), Math.max(1, Math.round(w * ratio)), Math.max(1, Math.round(h * ratio))).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) < tolerance) n++;
      return n;
    },
    { x, y, w, h, r, g, b, tolerance },
  );
}

// One page server and one browser for the tests of a file: started before
// them, stopped after them; the returned object holds both once started.
// `serveOptions` (or an async function answering them, run first) go to serve().
export function useBrowser(serveOptions) {
  const env = { server: undefined, browser: undefined };
  before(async () => {
    env.server = await serve(typeof serveOptions === 'function' ? await serveOptions() : serveOptions);
    env.browser = await launch();
  });
  after(async () => {
    await stopBridges();
    await env.browser?.close();
    await env.server?.close();
  });
  return env;
}
