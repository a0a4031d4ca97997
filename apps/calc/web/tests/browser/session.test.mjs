import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, backendCell, openBook, openWindow, until, useBrowser } from './harness.mjs';
import { BridgeShell } from './bridge-shell.mjs';

const env = useBrowser();

async function typeInA1(page, shell, text) {
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.display === text, 'A1 written');
}

/** The page goes to the background: the session stores its copy then. */
const hide = (page) =>
  page.evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });

test('unsaved work left by a crash is offered at the next start and restored', async () => {
  const dataDir = await mkdtemp(join(tmpdir(), 'molvane-session-'));
  try {
    const first = new BridgeShell(undefined, 'main', { dataDir });
    const one = await openWindow(env.browser.context, env.server.url, { shell: first });
    await typeInA1(one.page, first, '42');
    await hide(one.page);
    await until(async () => (await first.invoke('recovery_list')).ok?.length === 1, 'a recovery copy stored');
    await until(async () => (await one.page.textContent('[data-testid=status-bar]')).includes('Autosaved'), 'autosave status');

    // A second window while the first still runs does not offer the first one's copy.
    const watcher = new BridgeShell(undefined, 'main', { dataDir });
    const two = await openWindow(env.browser.context, env.server.url, { shell: watcher });
    await until(() => watcher.titles.length > 0, 'second window loaded');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await two.page.$('[data-testid=recovery-banner]'), null);
    await two.page.close();
    await watcher.close();

    // The first program ends without saving (its bridge is killed).
    first.child.kill('SIGKILL');
    await one.page.close();
    await first.close();

    const again = new BridgeShell(undefined, 'main', { dataDir });
    const three = await openWindow(env.browser.context, env.server.url, { shell: again });
    await three.page.waitForSelector('[data-testid=recovery-banner]');
    assert.match(await three.page.textContent('[data-testid=recovery-banner]'), /Recovered document/);
    await three.page.click('[data-testid=recovery-banner] button:has-text("Restore")');
    await until(async () => (await backendCell(again, 0, 0))?.display === '42', 'the cells are back');
    await until(async () => (await three.page.$('[data-testid=recovery-banner]')) === null, 'banner gone');
    // The restored document is unsaved and stored at once under this window.
    const state = await ask(again, { type: 'documentState' });
    assert.equal(state.dirty, true);
    await until(async () => (await again.invoke('recovery_list')).ok?.length === 1, 'stored under the new window');
    assert.deepEqual(three.errors, []);
    await three.page.close();
    await again.close();
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});

// The copy of a workbook opened from a file, restored after a crash, is
// saved back into that file by a plain Save, with no dialog asking for a name.
test('Save after restoring the recovery copy of an opened file writes to that file', async () => {
  const dataDir = await mkdtemp(join(tmpdir(), 'molvane-session-'));
  try {
    const first = new BridgeShell(undefined, 'main', { dataDir });
    const one = await openWindow(env.browser.context, env.server.url, { shell: first });
    await one.page.waitForSelector('[data-calc-grid]');
    await until(() => first.titles.length > 0, 'loaded');
    await openBook(one.page, first, dataDir, [{ row: 0, col: 1, input: 'kept' }], 'Budget.xlsx');
    await typeInA1(one.page, first, '42');
    await hide(one.page);
    await until(async () => (await first.invoke('recovery_list')).ok?.length === 1, 'a recovery copy stored');
    first.child.kill('SIGKILL');
    await one.page.close();
    await first.close();

    const again = new BridgeShell(undefined, 'main', { dataDir });
    const two = await openWindow(env.browser.context, env.server.url, { shell: again });
    await two.page.waitForSelector('[data-testid=recovery-banner]');
    await two.page.click('[data-testid=recovery-banner] button:has-text("Restore")');
    await until(async () => (await backendCell(again, 0, 0))?.display === '42', 'the cells are back');
    await two.page.focus('[data-calc-grid]');
    await two.page.keyboard.press('Control+s');
    await until(async () => (await ask(again, { type: 'documentState' })).dirty === false, 'saved without a dialog', 10000);
    const reader = new BridgeShell();
    try {
      const bytes = await readFile(join(dataDir, 'Budget.xlsx'));
      await ask(reader, { type: 'openXlsx', bytesBase64: bytes.toString('base64'), name: 'Budget.xlsx' });
      assert.equal((await backendCell(reader, 0, 0))?.display, '42', 'the file holds the restored edit');
      assert.equal((await backendCell(reader, 0, 1))?.display, 'kept');
    } finally {
      await reader.close();
    }
    assert.deepEqual(two.errors, []);
    await two.page.close();
    await again.close();
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});

test('closing a modified window asks: Cancel keeps it, Don\'t save closes it and the program ends with 0', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await typeInA1(page, shell, '7');
  // The page retitles and then switches the close guard on in one step: once
  // the title shows the unsaved mark, the shell holds the guard.
  await until(() => shell.titles.at(-1)?.includes('•'), 'the unsaved mark in the title');
  await page.keyboard.press('Control+w');
  await page.waitForSelector('[data-testid=confirm-discard]');
  assert.match(await page.textContent('[data-testid=confirm-discard]'), /Save changes to Untitled\?/);
  await page.click('[data-testid=confirm-discard] button:has-text("Cancel")');
  await until(async () => (await page.$('[data-testid=confirm-discard]')) === null, 'question gone');
  assert.equal(shell.child.exitCode, null, 'the window stays');
  await page.keyboard.press('Control+w');
  await page.waitForSelector('[data-testid=confirm-discard]');
  await page.click('[data-testid=confirm-discard] button:has-text("Don\'t save")');
  assert.equal(await shell.exited, 0);
  assert.deepEqual(errors, []);
});

// A zoom is a view change, not an edit: the document stays unmodified and
// closing does not ask, yet the zoom is in what the next save writes.
test('zooming leaves the document unmodified: closing does not ask, the next save keeps the zoom', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=zoom]', '150');
  await until(async () => (await ask(shell, { type: 'info' })).info.sheets[0].view?.zoom === 150, 'the zoom stored');
  const grid = await page.$eval('[data-calc-grid]', (e) => e.getBoundingClientRect().toJSON());
  await page.mouse.move(grid.left + 300, grid.top + 200);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await page.keyboard.up('Control');
  await until(async () => (await ask(shell, { type: 'info' })).info.sheets[0].view?.zoom === 160, 'a wheel step stored');
  const state = await ask(shell, { type: 'documentState' });
  assert.equal(state.dirty, false, 'not modified');
  assert.match(await page.textContent('[data-testid=status-bar]'), /Saved/);
  assert.ok(!shell.titles.at(-1)?.includes('•'), `no unsaved mark in ${shell.titles.at(-1)}`);
  // what a save writes carries the zoom
  const saved = await ask(shell, { type: 'saveXlsx' });
  const peer = new BridgeShell();
  try {
    await ask(peer, { type: 'openXlsx', bytesBase64: saved.bytesBase64, name: 'zoomed.xlsx' });
    assert.equal((await ask(peer, { type: 'info' })).info.sheets[0].view?.zoom, 160);
  } finally {
    await peer.close();
  }
  await page.keyboard.press('Control+w');
  assert.equal(await shell.exited, 0, 'closed without asking');
  assert.equal(await page.$('[data-testid=confirm-discard]'), null);
  assert.deepEqual(errors, []);
});

test('an opened file is on the File view\'s recent list', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-recent-'));
  try {
    assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: '{"sheets":[{"name":"Sheet1","cells":[{"row":0,"col":0,"input":"5"}]}],"styles":[{}]}' }));
    const saved = await ask(shell, { type: 'saveXlsx' });
    const file = join(dir, 'budget.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    assert.ok(await ask(shell, { type: 'newDocument' }));
    await shell.answerDialogs([file]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+o');
    await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('budget.xlsx'), 'the file opened', 20000);
    await page.click('[data-testid=file-button]');
    await page.waitForSelector('[data-testid=recent-list]');
    assert.match(await page.textContent('[data-testid=recent-list]'), /budget\.xlsx/);
    assert.deepEqual(errors, []);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

test('Don\'t save on closing discards the recovery copy: the next start offers nothing', async () => {
  const dataDir = await mkdtemp(join(tmpdir(), 'molvane-session-'));
  try {
    const first = new BridgeShell(undefined, 'main', { dataDir });
    const one = await openWindow(env.browser.context, env.server.url, { shell: first });
    await typeInA1(one.page, first, '13');
    await hide(one.page);
    await until(async () => (await first.invoke('recovery_list')).ok?.length === 1, 'a recovery copy stored');
    await until(() => first.titles.at(-1)?.includes('•'), 'the unsaved mark in the title');
    await one.page.keyboard.press('Control+w');
    await one.page.waitForSelector('[data-testid=confirm-discard]');
    await one.page.click('[data-testid=confirm-discard] button:has-text("Don\'t save")');
    assert.equal(await first.exited, 0);
    assert.deepEqual(one.errors, []);
    await one.page.close();
    await first.close();

    const again = new BridgeShell(undefined, 'main', { dataDir });
    const two = await openWindow(env.browser.context, env.server.url, { shell: again });
    await until(() => again.titles.length > 0, 'loaded again');
    assert.deepEqual((await again.invoke('recovery_list')).ok, [], 'no copy is left');
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await two.page.$('[data-testid=recovery-banner]'), null, 'no banner offers the discarded changes');
    assert.deepEqual(two.errors, []);
    await two.page.close();
    await again.close();
  } finally {
    await rm(dataDir, { recursive: true, force: true });
  }
});
