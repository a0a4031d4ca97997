import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, backendSheets, openFile, openWindow, until, useBrowser } from './harness.mjs';
import { FakeShell } from './fake-bridge.mjs';

const env = useBrowser();

const tabNames = (page) => page.$$eval('[data-sheet-tab]', (els) => els.map((e) => e.getAttribute('data-sheet-tab')));
const activeTab = (page) => page.$eval('[data-sheet-tab][aria-selected=true]', (e) => e.getAttribute('data-sheet-tab'));
const names = (shell) => backendSheets(shell);

// The back end does not add, rename or delete sheets yet: this one runs on the stand-in.
test('sheets are added, renamed, switched and deleted from the tab strip, and undone', async () => {
  const shell = new FakeShell();
  const { page, errors } = await openWindow(env.browser.context, env.server.url, { shell });
  await page.waitForSelector('[data-sheet-tab="Sheet1"]');

  await page.click('[data-testid=add-sheet]');
  await until(async () => (await tabNames(page)).join() === 'Sheet1,Sheet2', 'second tab');
  assert.equal(await activeTab(page), 'Sheet2');

  // rename by double-clicking the tab and typing
  await page.dblclick('[data-sheet-tab="Sheet2"]');
  await page.fill('.mv-tab-rename', 'Budget');
  await page.keyboard.press('Enter');
  await until(async () => (await tabNames(page)).join() === 'Sheet1,Budget', 'renamed tab');
  assert.deepEqual(await names(shell), ['Sheet1', 'Budget']);

  // a refused rename comes back as a toast and the tab keeps its name
  await page.dblclick('[data-sheet-tab="Budget"]');
  await page.fill('.mv-tab-rename', 'sheet1');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-testid=toast]');
  assert.match(await page.textContent('[data-testid=toast]'), /^That name is already taken/);
  assert.deepEqual(await tabNames(page), ['Sheet1', 'Budget']);
  await page.click('[data-testid=toast] button');
  assert.equal(await page.$('[data-testid=toast]'), null);

  // switch back by clicking
  await page.click('[data-sheet-tab="Sheet1"]');
  assert.equal(await activeTab(page), 'Sheet1');

  // a sheet with content asks before it is deleted
  shell.document.run({ type: 'setInput', sheet: 2, row: 0, col: 0, input: 'x' });
  await page.click('[data-sheet-tab="Budget"]', { button: 'right' });
  await page.click('.mv-menu [data-id=deleteSheet]');
  await page.waitForSelector('[data-testid=delete-sheet-dialog]');
  await page.click('[data-testid=delete-sheet-dialog] .mv-primary');
  await until(async () => (await tabNames(page)).join() === 'Sheet1', 'deleted tab');
  assert.deepEqual(await names(shell), ['Sheet1']);

  // undo (Ctrl+Z on the grid) brings the sheet back, twice undoes the rename
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await tabNames(page)).join() === 'Sheet1,Budget', 'undo of the delete');
  await page.keyboard.press('Control+z');
  await until(async () => (await tabNames(page)).join() === 'Sheet1,Sheet2', 'undo of the rename');
  await page.keyboard.press('Control+y');
  await until(async () => (await tabNames(page)).join() === 'Sheet1,Budget', 'redo of the rename');

  // deleting the only visible sheet is refused with a toast
  await page.click('[data-sheet-tab="Budget"]', { button: 'right' });
  await page.click('.mv-menu [data-id=hideSheet]');
  await until(async () => (await tabNames(page)).join() === 'Sheet1', 'hidden');
  await page.click('[data-sheet-tab="Sheet1"]', { button: 'right' });
  assert.equal(await page.getAttribute('.mv-menu [data-id=deleteSheet]', 'aria-disabled'), 'true');
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the frame: ribbon tabs, backstage, shortcut help and a screenshot at 1600×1000', async () => {
  const { page, errors } = await openWindow(env.browser.context, env.server.url);
  await page.setViewportSize({ width: 1600, height: 1000 });
  await page.waitForSelector('[data-testid=ribbon]');
  const tabs = await page.$$eval('[role=tab][data-tab]', (els) => els.map((e) => e.textContent));
  assert.deepEqual(tabs, ['Home', 'Insert', 'Page Layout', 'Formulas', 'Data', 'Review', 'View']);
  // the whole frame at its full size
  await page.screenshot({ path: await artifact('frame-1600x1000.png') });
  await page.click('[data-tab=insert]');
  // PivotTable and Slicer are built: enabled with the document open
  assert.equal(await page.getAttribute('[data-cmd=pivotTable]', 'disabled'), null);
  assert.equal(await page.getAttribute('[data-cmd=slicer]', 'disabled'), null);

  await page.click('[data-tab=view]');
  assert.equal(await page.getAttribute('[data-cmd=gridlines]', 'aria-pressed'), 'true');

  await page.click('[data-testid=file-button]');
  await page.waitForSelector('[data-testid=backstage]');
  assert.match(await page.textContent('.mv-bs-version'), /^Molvane Calc 3\.14159$/);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('[data-testid=backstage]'), null);

  await page.keyboard.press('Control+/');
  await page.waitForSelector('[data-testid=shortcut-help]');
  assert.match(await page.textContent('[data-testid=shortcut-help]'), /Ctrl\+Shift\+F3/);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('[data-testid=shortcut-help]'), null);

  // a narrow window takes the compact layout and back
  await page.setViewportSize({ width: 800, height: 900 });
  await page.waitForSelector('[data-testid=compact-topbar]');
  assert.equal(await page.$('[data-testid=ribbon]'), null);
  // the More sheet is a bottom sheet; a tap on its handle closes it; dialogs open as bottom sheets too
  await page.click('[data-testid=compact-more]');
  await page.waitForSelector('[data-testid=more-sheet]');
  await page.click('[data-testid=more-sheet] [data-testid=sheet-handle]');
  assert.equal(await page.$('[data-testid=more-sheet]'), null);
  await page.click('[data-sheet-tab="Sheet1"]', { button: 'right' });
  await page.click('.mv-menu [data-id=tabColor]');
  await page.waitForSelector('[data-testid=tab-color-dialog].mv-bottom-sheet');
  await page.keyboard.press('Escape');
  await page.setViewportSize({ width: 1200, height: 900 });
  await page.waitForSelector('[data-testid=ribbon]');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a folded ribbon group is folded from the first frame when its tab comes back and when the window narrows', async () => {
  const { page, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-testid=ribbon]');
  const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const folded = () => page.$('.mv-rb-collapsed[aria-label=Styles]');
  let width = 1600;
  for (; !(await folded()); await frames()) {
    assert.ok(width > 900, 'Styles folds in a narrower window');
    await page.setViewportSize({ width: (width -= 50), height: 900 });
  }
  // Count every time the Styles group's own button is put on the page: a
  // panel laid out expanded for measuring would put it there and take it away.
  await page.evaluate(() => {
    window.stylesShown = 0;
    const shown = (n) => n.nodeType === 1 && (n.matches('[data-cmd=cf-menu]') || n.querySelector('[data-cmd=cf-menu]'));
    new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach((n) => shown(n) && window.stylesShown++))).observe(document.querySelector('[data-testid=ribbon]'), { childList: true, subtree: true });
  });
  await page.click('[data-tab=insert]');
  await page.click('[data-tab=home]');
  await frames();
  assert.ok(await folded());
  await page.setViewportSize({ width: width - 30, height: 900 });
  await frames();
  assert.ok(await folded());
  assert.equal(await page.evaluate(() => window.stylesShown), 0);
  // and the folded group still opens on its items
  await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.waitForSelector('[data-cmd=cf-menu]');
  assert.deepEqual(errors, []);
  await page.close();
});

// Thirty sheets in a window 1,100 px wide: Ctrl+PgDn to the last one brings
// its tab into view; the strip has scroll buttons and no scroll bar over its
// labels, so a double-click anywhere on a label renames.
test('the tab strip follows the active sheet and nothing covers its labels', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'molvane-tabs-'));
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  try {
    await page.setViewportSize({ width: 1100, height: 800 });
    await page.waitForSelector('[data-calc-grid]');
    await until(() => shell.titles.length > 0, 'loaded');
    const doc = { sheets: Array.from({ length: 30 }, (_, i) => ({ name: `S${i + 1}`, cells: [] })), styles: [{}] };
    assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }));
    const file = join(dir, 'many.xlsx');
    await writeFile(file, Buffer.from((await ask(shell, { type: 'saveXlsx' })).bytesBase64, 'base64'));
    assert.ok(await ask(shell, { type: 'newDocument' }));
    await openFile(page, shell, file);
    const inView = (name) =>
      page.evaluate((n) => {
        const strip = document.querySelector('.mv-sheet-tabs').getBoundingClientRect();
        const tab = document.querySelector(`[data-sheet-tab="${n}"]`).getBoundingClientRect();
        return tab.left >= strip.left - 0.5 && tab.right <= strip.right + 0.5;
      }, name);
    assert.equal(await inView('S30'), false, 'the last tab starts out of view');
    await page.focus('[data-calc-grid]');
    for (let i = 0; i < 29; i++) await page.keyboard.press('Control+PageDown');
    await until(async () => (await activeTab(page)) === 'S30', 'S30 active');
    await until(() => inView('S30'), 'the active tab scrolled into view');
    // the strip keeps its labels clear: no scroll bar of its own takes room or clicks
    assert.equal(await page.$eval('.mv-sheet-tabs', (e) => e.offsetHeight - e.clientHeight), 0);
    const hit = await page.$eval('[data-sheet-tab="S30"]', (e) => {
      const r = e.getBoundingClientRect();
      return document.elementFromPoint(r.left + r.width / 2, r.bottom - 3)?.closest('[data-sheet-tab]')?.getAttribute('data-sheet-tab');
    });
    assert.equal(hit, 'S30', 'the lower half of the label is the tab');
    // the scroll buttons move the strip both ways
    const left = () => page.$eval('.mv-sheet-tabs', (e) => e.scrollLeft);
    const end = await left();
    await page.click('[data-testid=tabs-left]');
    await until(async () => (await left()) < end, 'scrolled left');
    await page.click('[data-testid=tabs-right]');
    await until(async () => (await left()) > 0, 'scrolled right');
    // a sheet made active from the front of the workbook comes into view too
    await page.focus('[data-calc-grid]');
    for (let i = 0; i < 29; i++) await page.keyboard.press('Control+PageUp');
    await until(async () => (await activeTab(page)) === 'S1', 'S1 active');
    await until(() => inView('S1'), 'the first tab scrolled back into view');
    const box = await page.$eval('[data-sheet-tab="S1"]', (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.dblclick(box.left + box.width / 2, box.bottom - 3);
    await page.waitForSelector('.mv-tab-rename');
    await page.keyboard.press('Escape');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});
