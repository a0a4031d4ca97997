import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ask, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const protection = async (shell) => (await ask(shell, { type: 'info' })).info.sheets[0].protection ?? null;
const sentKinds = (shell) => shell.requests.filter((r) => r?.type === 'apply').map((r) => r.command?.type);

// Protect Sheet with a mismatched confirmation sends nothing; with a
// confirmed password it protects; typing in a locked cell is refused on the
// page; a wrong password keeps the Unprotect prompt open, the right one
// lifts the protection.
test('protect a sheet with a password, refuse an edit, unprotect', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-tab=review]');
  await page.click('[data-cmd=protectSheet]');
  await page.waitForSelector('[data-testid=protect-sheet-dialog]');
  // Only the two selection permissions start checked.
  const checked = await page.$$eval('[data-testid=protect-sheet-dialog] input[data-flag]', (els) =>
    els.filter((e) => e.checked).map((e) => e.dataset.flag),
  );
  assert.deepEqual(checked, ['selectLockedCells', 'selectUnlockedCells']);
  await page.check('input[data-flag=formatCells]');
  await page.fill('[data-testid=protect-password]', 'Secret1');
  await page.click('[data-testid=protect-ok]');
  await page.waitForSelector('[data-testid=protect-confirm]');
  await page.fill('[data-testid=protect-confirm-password]', 'secret1');
  await page.click('[data-testid=protect-ok]');
  await page.waitForSelector('[data-testid=protect-mismatch]');
  assert.match(await page.textContent('[data-testid=protect-mismatch]'), /Confirmation password is not identical/);
  assert.ok(!sentKinds(shell).includes('protectSheet'), 'nothing sent on a mismatch');
  await page.fill('[data-testid=protect-confirm-password]', 'Secret1');
  await page.click('[data-testid=protect-ok]');
  await until(async () => (await protection(shell))?.sheet === true, 'the sheet protected');
  const p = await protection(shell);
  assert.equal(p.hasPassword, true);
  assert.equal(p.formatCells, false, 'the checked permission is allowed');
  assert.equal(p.hashed, undefined, 'no hash reaches the page');
  const sent = shell.requests.find((r) => r?.type === 'apply' && r.command?.type === 'protectSheet').command;
  assert.match(sent.salt, /^[A-Za-z0-9+/]{22}==$/);
  // the lock is drawn as the program's own icon, not a character a font may lack
  await page.waitForSelector('[data-testid=status-bar] [data-testid=status-protected] svg');
  assert.ok(!(await page.textContent('[data-testid=status-bar]')).includes('🔒'), 'no emoji in the status bar');

  // Typing into locked A1 shows the refusal and opens no editor.
  await page.focus('[data-calc-grid]');
  const before = shell.requests.length;
  await page.keyboard.type('x');
  await page.waitForSelector('[data-testid=toast]');
  assert.match(await page.textContent('[data-testid=toast]'), /protected sheet/);
  assert.equal(await page.$('[data-testid=cell-editor]'), null);
  assert.ok(!shell.requests.slice(before).some((r) => r?.command?.type === 'setInput'), 'no edit sent');
  await page.click('[data-testid=toast] button');

  // Unprotect: a wrong password keeps the prompt with its message.
  await page.click('[data-cmd=protectSheet]');
  await page.waitForSelector('[data-testid=unprotect-dialog]');
  await page.fill('[data-testid=unprotect-password]', 'wrong');
  await page.click('[data-testid=protect-ok]');
  await page.waitForSelector('[data-testid=unprotect-wrong]');
  assert.match(await page.textContent('[data-testid=unprotect-wrong]'), /CAPS LOCK/);
  assert.equal((await protection(shell))?.sheet, true);
  await page.fill('[data-testid=unprotect-password]', 'Secret1');
  await page.click('[data-testid=protect-ok]');
  await until(async () => (await page.$('[data-testid=unprotect-dialog]')) === null, 'the prompt closes');
  await until(async () => (await protection(shell)) === null, 'the protection lifted');
  assert.equal(await page.$('[data-testid=toast]'), null);
  assert.deepEqual(errors, []);
  await page.close();
});

// Protect Sheet is reached from Home's Format menu too, beside Lock Cell.
test('the Format menu of Home opens Protect Sheet', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-tab=home]');
  // the Cells group may be folded at this width
  if (!(await page.isVisible('[data-cmd=formatMenu]'))) await page.click('.mv-rb-collapsed[aria-label="Cells"] > button');
  await page.click('[data-cmd=formatMenu]');
  await page.click('[role=menu] [data-id=protectSheet]');
  await page.waitForSelector('[data-testid=protect-sheet-dialog]');
  assert.deepEqual(errors, []);
  await page.close();
});

// With the workbook's structure protected the sheet commands are disabled in
// the tab's menu, and what can still be pressed ("+", Shift+F11, a double-click
// on a tab) says why it does nothing; nothing is sent.
test('a protected workbook structure disables the sheet commands and says so', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-testid=add-sheet]');
  await until(async () => (await ask(shell, { type: 'info' })).info.sheets.length === 2, 'a second sheet');
  await page.click('[data-tab=review]');
  await page.click('[data-cmd=protectWorkbook]');
  await page.waitForSelector('[data-testid=protect-workbook-dialog]');
  assert.equal(await page.isChecked('[data-testid=protect-structure]'), true);
  await page.click('[data-testid=protect-ok]');
  await until(async () => (await ask(shell, { type: 'info' })).info.workbookProtection?.lockStructure === true, 'the structure protected');

  await page.click('[data-sheet-tab="Sheet1"]', { button: 'right' });
  await page.waitForSelector('.mv-menu');
  const disabled = await page.$$eval('.mv-menu [data-id]', (els) => els.filter((e) => e.getAttribute('aria-disabled') === 'true').map((e) => e.dataset.id));
  for (const id of ['newSheet', 'deleteSheet', 'renameSheet', 'duplicateSheet', 'moveCopySheet', 'moveSheetRight', 'tabColor', 'hideSheet'])
    assert.ok(disabled.includes(id), `${id} disabled`);
  assert.ok(!disabled.includes('protectSheet'), 'sheet protection stays offered');
  await page.keyboard.press('Escape');

  const sent = () => shell.requests.filter((r) => r?.type === 'apply' && ['addSheet', 'renameSheet'].includes(r.command?.type)).length;
  const before = sent();
  const tries = [
    ['the + button', () => page.click('[data-testid=add-sheet]', { force: true })],
    ['Shift+F11', async () => {
      await page.focus('[data-calc-grid]');
      await page.keyboard.press('Shift+F11');
    }],
    ['a double-click on the tab', () => page.dblclick('[data-sheet-tab="Sheet2"]')],
  ];
  for (const [what, press] of tries) {
    await press();
    await page.waitForSelector('[data-testid=toast]');
    assert.match(await page.textContent('[data-testid=toast]'), /workbook is protected/, what);
    assert.equal(await page.$('.mv-tab-rename'), null, `${what}: no rename field`);
    await page.click('[data-testid=toast] button');
  }
  assert.equal(sent(), before, 'nothing sent');
  assert.equal((await ask(shell, { type: 'info' })).info.sheets.length, 2);
  assert.deepEqual(errors, []);
  await page.close();
});
