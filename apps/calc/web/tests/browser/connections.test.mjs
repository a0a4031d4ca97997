// Connections through the real back end: the bridge under a private D-Bus
// session with its own gnome-keyring, against lighttpd with WebDAV and the
// canned server on loopback (both started and stopped here by process id).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, backendCell, openWindow, until, useBrowser } from './harness.mjs';
import { BridgeShell, withKeyring } from './bridge-shell.mjs';
import { startDav } from './peers/dav.mjs';

const env = useBrowser();
let dav;
let workbook;
before(async () => {
  dav = await startDav();
  // A small workbook written by the back end itself: "start" in A1, 12 in B2.
  const maker = new BridgeShell();
  try {
    const sheet = (await ask(maker, { type: 'info' })).info.sheets[0].id;
    await ask(maker, { type: 'apply', command: { type: 'setInput', sheet, row: 0, col: 0, input: 'start' } });
    await ask(maker, { type: 'apply', command: { type: 'setInput', sheet, row: 1, col: 1, input: '12' } });
    workbook = Buffer.from((await ask(maker, { type: 'saveXlsx', activeSheet: sheet })).bytesBase64, 'base64');
  } finally {
    await maker.close();
  }
});
// The bridges these tests start themselves (the harness stops only its own).
const shells = [];
after(async () => {
  for (const s of shells) await s.close();
  await dav?.stop();
});

/** A window on a bridge of its own; `dataDir` keeps the program's files for a later start, `scripts` run before the page's. */
async function start({ dataDir, scripts = [] } = {}) {
  const shell = new BridgeShell(undefined, 'main', { wrap: [withKeyring], dataDir });
  shells.push(shell);
  const win = await openWindow(env.browser.context, env.server.url, { shell, scripts });
  await win.page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded', 20000);
  return win;
}

/** File → Open, then the connection dialog filled and saved. */
async function addConnection(page, { url, user = 'alice', password = 's3cret', remember = false, allowHttp = true, name = 'Loopback' }) {
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=open]');
  await page.waitForSelector('[data-testid=open-page]');
  await page.click('[data-testid=add-connection]');
  await page.waitForSelector('[data-testid=connection-dialog]');
  await page.fill('[data-testid=conn-name]', name);
  await page.fill('[data-testid=conn-url]', url);
  // Plain http is refused until the connection allows it, and then warned about.
  assert.match(await page.textContent('[data-testid=conn-url-error]'), /unencrypted/);
  if (allowHttp) await page.check('[data-testid=conn-allow-http]');
  await page.waitForSelector('[data-testid=connection-dialog] [data-testid=http-warning]');
  await page.fill('[data-testid=conn-user]', user);
  await page.fill('[data-testid=conn-password]', password);
  if (remember) await page.check('[data-testid=conn-remember]');
  await page.click('[data-testid=conn-save]');
  await until(async () => (await page.$('[data-testid=connection-dialog]')) === null, 'dialog closed', 20000);
  await page.waitForSelector('[data-testid=file-browser]');
}

test('add a connection, browse, open a workbook, edit, save back; the server holds the edit and the secret stays in the keyring', async () => {
  writeFileSync(join(dav.root, 'Budget.xlsx'), workbook);
  const { page, shell } = await start();
  await addConnection(page, { url: dav.url, remember: true });
  await page.waitForSelector('[data-testid=file-browser] [data-testid=http-warning]');
  await page.waitForSelector('[data-entry="Budget.xlsx"]', { timeout: 20000 });
  assert.match(await page.textContent('[data-entry="Budget.xlsx"]'), /KB|B/);

  // New folder, rename and delete through the browser's tools; breadcrumbs lead back.
  await page.click('.mv-conn-tools button:has-text("New folder")');
  await page.fill('[data-testid=inline-name]', 'Drafts');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-entry="Drafts"][data-kind=folder]', { timeout: 20000 });
  await page.click('[data-entry="Drafts"]');
  await until(async () => (await page.textContent('[data-testid=breadcrumbs]')).includes('Drafts'), 'inside Drafts', 20000);
  // The tree shows the listed folder's place under the root, indented one level.
  await page.waitForSelector('[data-testid=folder-tree] [data-folder="/Drafts"][aria-selected=true]');
  assert.equal(await page.$eval('[data-folder="/Drafts"] > .mv-tree-row', (e) => e.style.paddingLeft), '12px');
  await page.click('[data-testid=breadcrumbs] button:has-text("Loopback")');
  await page.waitForSelector('[data-entry="Budget.xlsx"]', { timeout: 20000 });
  await page.focus('[data-testid=file-list]');
  await page.keyboard.press('Home');
  await page.keyboard.press('F2');
  await page.fill('[data-testid=inline-name]', 'Reports');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-entry="Reports"][data-kind=folder]', { timeout: 20000 });
  assert.deepEqual(readdirSync(dav.root).filter((n) => n === 'Drafts' || n === 'Reports'), ['Reports']);
  await page.focus('[data-testid=file-list]');
  await page.keyboard.press('Home');
  await page.keyboard.press('Delete');
  await page.waitForSelector('[data-testid=conn-confirm]');
  assert.match(await page.textContent('[data-testid=conn-confirm]'), /Delete the folder "Reports"/);
  await page.click('[data-testid=conn-confirm] button:has-text("Delete")');
  await until(async () => (await page.$('[data-entry="Reports"]')) === null, 'folder deleted', 20000);
  assert.equal(readdirSync(dav.root).includes('Reports'), false);

  await page.dblclick('[data-entry="Budget.xlsx"]');
  await until(async () => (await page.$('[data-testid=backstage]')) === null, 'backstage closed after open', 30000);
  await page.waitForSelector('[data-testid=remote-status]', { timeout: 20000 });
  await until(() => shell.titles.at(-1)?.includes('Loopback'), 'title names the connection', 10000);

  await page.focus('[data-calc-grid]');
  await page.keyboard.type('4242');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.display === '4242', 'A1 written', 20000);
  await page.keyboard.press('Control+s');
  await until(async () => (await ask(shell, { type: 'documentState' })).dirty === false, 'saved', 30000);
  await page.waitForSelector('[data-testid=remote-status]');

  // The file on the server, read back through the back end's own connector and opened as a workbook.
  const target = { baseUrl: dav.url, allowHttp: true, auth: { kind: 'basic', username: 'alice', password: 's3cret' } };
  const read = await shell.invoke('connector_read', { target, path: '/Budget.xlsx' });
  assert.ok(read.ok, JSON.stringify(read.err));
  const reader = new BridgeShell();
  try {
    await ask(reader, { type: 'openXlsx', bytesBase64: read.ok.bytesBase64, name: 'Budget.xlsx' });
    assert.equal((await backendCell(reader, 0, 0))?.display, '4242');
  } finally {
    await reader.close();
  }

  // The secret is in the keyring, never in the stored list or the page's storage.
  const stored = await shell.invoke('connector_store_load', {});
  assert.ok(typeof stored.ok === 'string' && stored.ok.includes('Loopback'));
  assert.equal(stored.ok.includes('s3cret'), false);
  const id = JSON.parse(stored.ok).connections[0].id;
  assert.deepEqual(await shell.invoke('connector_secret_get', { id }), { ok: 's3cret' });
  const local = await page.evaluate(() => JSON.stringify({ ...localStorage }) + JSON.stringify({ ...sessionStorage }));
  assert.equal(local.includes('s3cret'), false);

  // Save As to the connection under a new name: the name gets its extension,
  // the document is bound to the new file, and the open page lists it as recent.
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=saveAs]');
  await page.waitForSelector('[data-testid=save-page]');
  await page.click('[data-testid=save-page] [data-connection]');
  await page.waitForSelector('[data-testid=save-page] [data-entry="Budget.xlsx"]', { timeout: 20000 });
  // A name of another type is refused, as the desktop's dialog refuses it: nothing is written.
  await page.fill('[data-testid=remote-name]', 'Budget 2.csv');
  await page.click('[data-testid=remote-save]');
  await until(async () => (await page.textContent('[data-testid=connector-notice]').catch(() => ''))?.includes('another type of file'), 'the CSV name refused', 20000);
  assert.equal(readdirSync(dav.root).includes('Budget 2.csv'), false);
  assert.ok(await page.$('[data-testid=save-page]'), 'the Save As page stays');
  await page.fill('[data-testid=remote-name]', 'Budget 2');
  await page.click('[data-testid=remote-save]');
  await until(async () => (await page.$('[data-testid=backstage]')) === null, 'saved as', 30000);
  assert.ok(readdirSync(dav.root).includes('Budget 2.xlsx'));
  assert.match(await page.getAttribute('[data-testid=remote-status]', 'title'), /Budget 2\.xlsx/);
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=open]');
  await until(async () => (await page.textContent('[data-testid=remote-recent]').catch(() => ''))?.includes('Budget 2.xlsx'), 'recent on the connection', 10000);
  await page.keyboard.press('Escape');
  await page.close();
});

// The desktop's web view reports the language of the C.UTF-8 locale as "C",
// which is no language tag: the file list must not hand it to Intl.
const cLocale = () => Object.defineProperty(Navigator.prototype, 'language', { get: () => 'C', configurable: true });

test('a saved connection, chosen in File › Open of a later start, asks its password, lists, opens and saves back', async () => {
  writeFileSync(join(dav.root, 'Later.xlsx'), workbook);
  const dataDir = mkdtempSync(join(tmpdir(), 'molvane-conn-'));
  try {
    const first = await start({ dataDir, scripts: [cLocale] });
    await addConnection(first.page, { url: dav.url, name: 'Saved' });
    await first.page.waitForSelector('[data-entry="Later.xlsx"]', { timeout: 20000 });
    assert.deepEqual(first.errors, []);
    await first.page.close();
    await shells.pop().close();

    const { page, shell, errors } = await start({ dataDir, scripts: [cLocale] });
    await page.click('[data-testid=file-button]');
    await page.click('[data-bs=open]');
    await page.click('[data-testid=open-page] [data-connection]');
    // Not remembered: this start asks for it once.
    await page.waitForSelector('[data-testid=password-prompt]', { timeout: 20000 });
    await page.fill('[data-testid=password-field]', 's3cret');
    await page.click('[data-testid=password-ok]');
    await page.waitForSelector('[data-entry="Later.xlsx"]', { timeout: 20000 });
    assert.match(await page.textContent('[data-entry="Later.xlsx"]'), /KB/);
    await page.dblclick('[data-entry="Later.xlsx"]');
    await page.waitForSelector('[data-testid=remote-status]', { timeout: 30000 });
    assert.equal((await backendCell(shell, 1, 1))?.display, '12');
    await page.focus('[data-calc-grid]');
    await page.keyboard.type('later');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, 0, 0))?.display === 'later', 'A1 written', 20000);
    await page.keyboard.press('Control+s');
    await until(async () => (await ask(shell, { type: 'documentState' })).dirty === false, 'saved', 30000);

    // Save As through the same list: the connection is chosen there, not carried over.
    await page.click('[data-testid=file-button]');
    await page.click('[data-bs=saveAs]');
    await page.click('[data-testid=save-page] [data-connection]');
    await page.waitForSelector('[data-testid=save-page] [data-entry="Later.xlsx"]', { timeout: 20000 });
    await page.fill('[data-testid=remote-name]', 'Later copy');
    await page.click('[data-testid=remote-save]');
    await until(async () => (await page.$('[data-testid=backstage]')) === null, 'saved as', 30000);

    for (const name of ['Later.xlsx', 'Later copy.xlsx']) {
      const reader = new BridgeShell();
      try {
        await ask(reader, { type: 'openXlsx', bytesBase64: readFileSync(join(dav.root, name)).toString('base64'), name });
        assert.equal((await backendCell(reader, 0, 0))?.display, 'later', name);
      } finally {
        await reader.close();
      }
    }
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dataDir, { recursive: true, force: true });
  }
});

test('a wrong password shows the prompt again; the right one lists the folder', async () => {
  const { page } = await start();
  await addConnection(page, { url: dav.url, password: 'wrong', name: 'Guarded' });
  await page.waitForSelector('[data-testid=password-prompt]', { timeout: 20000 });
  assert.match(await page.textContent('[data-testid=password-prompt]'), /alice/);
  await page.fill('[data-testid=password-field]', 'still wrong');
  // The next prompt is typed into the moment it is in the page, before its first frame is drawn,
  // as a fast typist or a password manager does: what was typed must be what is sent.
  await page.evaluate(() => {
    const old = document.querySelector('[data-testid=password-field]');
    window.__typed = new Promise((resolve) => {
      const watch = new MutationObserver(() => {
        const field = document.querySelector('[data-testid=password-field]');
        if (!field || field === old) return;
        watch.disconnect();
        field.value = 's3cret';
        field.dispatchEvent(new Event('input', { bubbles: true }));
        resolve(true);
      });
      watch.observe(document.body, { childList: true, subtree: true });
    });
  });
  await page.click('[data-testid=password-ok]');
  await until(async () => (await page.textContent('[data-testid=password-prompt] [data-testid=password-error]').catch(() => ''))?.includes('did not accept'), 'asked again', 20000);
  await page.evaluate(() => window.__typed);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal(await page.inputValue('[data-testid=password-field]'), 's3cret');
  await page.click('[data-testid=password-ok]');
  await until(async () => (await page.$('[data-testid=password-prompt]')) === null, 'prompt closed', 20000);
  await page.waitForSelector('[data-testid=file-list]');
  const shown = await page.$('[data-testid=browser-error]');
  assert.equal(shown && (await shown.textContent()), null, 'no error under the list');
  await page.close();
});

test('the server stopped in the middle of a save leaves the remote file whole and the document unsaved', async () => {
  writeFileSync(join(dav.root, 'Whole.xlsx'), workbook);
  const before = readFileSync(join(dav.root, 'Whole.xlsx'));
  const { page, shell } = await start();
  await addConnection(page, { url: dav.url, name: 'Stoppable' });
  await page.dblclick('[data-entry="Whole.xlsx"]', { timeout: 20000 });
  await page.waitForSelector('[data-testid=remote-status]', { timeout: 30000 });
  await page.focus('[data-calc-grid]');
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.display === '7', 'A1 written', 20000);
  const revision = (await ask(shell, { type: 'documentState' })).revision;

  // The server stops answering, the save starts and waits, then the server goes away.
  process.kill(dav.pid, 'SIGSTOP');
  try {
    await page.keyboard.press('Control+s');
    await page.waitForSelector('[data-testid=connector-busy]', { timeout: 20000 });
  } finally {
    process.kill(dav.pid, 'SIGKILL');
  }
  await until(async () => (await page.textContent('[data-testid=connector-notice]').catch(() => ''))?.includes('was not saved to the server'), 'save failure said', 30000);
  const after = readFileSync(join(dav.root, 'Whole.xlsx'));
  assert.ok(after.equals(before), 'the remote file is the old one, whole');
  const state = await ask(shell, { type: 'documentState' });
  assert.equal(state.dirty, true);
  assert.equal(state.revision, revision);
  await page.waitForSelector('[data-testid=remote-status]');
  await page.close();
  // The peers are restarted for any later test of this file.
  await dav.stop();
  dav = await startDav();
});

test('a text import drops the remote place: a plain Save then never writes over the workbook it replaced', async () => {
  writeFileSync(join(dav.root, 'Kept.xlsx'), workbook);
  writeFileSync(join(dav.root, 'data.csv'), 'a,b\n1,2\n');
  const { page, shell } = await start();
  await addConnection(page, { url: dav.url, name: 'Mend' });
  await page.dblclick('[data-entry="Kept.xlsx"]', { timeout: 20000 });
  await page.waitForSelector('[data-testid=remote-status]', { timeout: 30000 });

  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=open]');
  await page.click('[data-testid=open-page] [data-connection]');
  await page.dblclick('[data-entry="data.csv"]', { timeout: 20000 });
  await page.waitForSelector('[data-testid=text-wizard]', { timeout: 30000 });
  await page.click('[data-testid=wizard-finish]');
  await until(async () => (await backendCell(shell, 1, 1))?.display === '2', 'the text imported', 20000);
  await until(async () => (await page.$('[data-testid=remote-status]')) === null, 'no remote place', 10000);

  await page.focus('[data-calc-grid]');
  await page.keyboard.type('changed');
  await page.keyboard.press('Enter');
  await until(async () => (await ask(shell, { type: 'documentState' })).dirty, 'edited', 20000);
  // With no remote place the save goes to the local dialog, which the bridge cancels.
  await page.keyboard.press('Control+s');
  await until(async () => shell.requests.some((r) => r?.type === 'saveXlsx'), 'save asked', 20000);
  await new Promise((r) => setTimeout(r, 500));
  assert.ok(readFileSync(join(dav.root, 'Kept.xlsx')).equals(workbook), 'the remote workbook is untouched');
  assert.equal((await ask(shell, { type: 'documentState' })).dirty, true);
  await page.close();
});

test('hostile servers get a clear message and change nothing', async () => {
  const { page, shell } = await start();
  const before = await ask(shell, { type: 'documentState' });
  const cases = [
    [`${dav.canned}/badxml`, /The server reported an error: bad PROPFIND reply/],
    [`${dav.canned}/huge/2147483648/30`, /larger than/],
    [`${dav.canned}/other-port/1`, /redirected to another address/],
  ];
  for (const [i, [url, message]] of cases.entries()) {
    await addConnection(page, { url, name: `Hostile ${i}`, user: '', password: '' });
    await until(async () => message.test((await page.textContent('[data-testid=browser-error]').catch(() => '')) ?? ''), `message for ${url}`, 20000);
    // Escape closes the File view wherever the closed connection dialog
    // and the replaced file list left the focus — on the body too, as when
    // the control holding it was removed.
    if (i === 0) await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=backstage]')) === null, 'backstage closed', 5000);
  }
  const after = await ask(shell, { type: 'documentState' });
  assert.equal(after.revision, before.revision);
  assert.equal(await page.$('[data-testid=remote-status]'), null);
  await page.close();
});

// The connection dialog stands inside the File view, which moves the focus on
// Tab itself: the dialog's own move must be the only one.
test('Tab and Shift+Tab walk the connection dialog one field at a time and stay inside it', async () => {
  const { page } = await start();
  await page.click('[data-testid=file-button]');
  await page.click('[data-bs=open]');
  await page.click('[data-testid=add-connection]');
  await page.waitForSelector('[data-testid=connection-dialog]');
  const at = () => page.evaluate(() => document.activeElement?.getAttribute('data-testid') ?? document.activeElement?.textContent?.trim());
  const forward = [];
  for (let i = 0; i < 5; i++) {
    await page.keyboard.press('Tab');
    forward.push(await at());
  }
  assert.deepEqual(forward, ['conn-url', 'conn-user', 'conn-password', 'conn-folder', 'conn-remember']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await at(), 'conn-folder');
  // From the last control the walk wraps to the dialog's first, never out to the File view.
  const inside = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    inside.push(await page.evaluate(() => !!document.activeElement?.closest('[data-testid=connection-dialog]')));
  }
  assert.deepEqual([...new Set(inside)], [true]);
  await page.close();
});
