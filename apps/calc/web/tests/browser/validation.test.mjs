import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, backendCell, cellBox, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

/** A window holding one sheet with the cells and validations given, with A1 active once its block is on the page. */
async function loaded(sheet, first = '5') {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  // Made in the back end, saved and opened as a file: the page loads it as any workbook.
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', ...sheet }], styles: [{}] }) }), 'the workbook made');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const dir = await mkdtemp(join(tmpdir(), 'mv-dv-'));
  const file = join(dir, 'rules.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  assert.ok(await ask(shell, { type: 'newDocument' }));
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('rules.xlsx'), 'the file opened', 20000);
  await rm(dir, { recursive: true, force: true });
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const click = async (ref) => {
    const b = cellBox(ref);
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
  };
  await click('A1');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'A1', 'A1 active');
  await until(async () => (await page.inputValue('[data-testid=formula-input]')) === first, 'the block holding A1 is on the page');
  return { page, shell, errors, click };
}

const rule = (patch) => ({ ranges: [{ r0: 0, c0: 0, r1: 9, c1: 0 }], allowBlank: true, showDropdown: false, showInput: true, showError: true, ...patch });

// A whole-number rule with a stop alert: "abc" is refused and the cell keeps
// its value; Retry puts the typed text back in the editor, all of it
// selected, so that typing replaces it.
test('a stop alert refuses an entry and Retry reopens the editor with its text selected', async () => {
  const whole = rule({ kind: { type: 'whole', op: 'between', f1: '1', f2: '10' }, errorStyle: 'stop', errorTitle: 'Whole <i>numbers</i>', errorMessage: 'From 1\nto 10', inputMessage: 'A whole number' });
  const { page, shell, errors } = await loaded({ cells: [{ row: 0, col: 0, input: '5' }], validations: [whole] });
  // the input message shows once the page knows the sheet's validations
  await page.waitForSelector('[data-testid=validation-input-message]');
  await page.keyboard.type('abc');
  await page.keyboard.press('Enter');
  const alert = await page.waitForSelector('[data-testid=validation-alert]');
  assert.equal(await alert.getAttribute('data-style'), 'stop');
  assert.equal(await page.textContent('[data-testid=validation-alert] .mv-dialog-title'), 'Whole <i>numbers</i>', 'the title is text');
  assert.equal(await page.textContent('[data-testid=validation-alert] .mv-dv-message'), 'From 1\nto 10');
  assert.deepEqual(await page.$$eval('[data-testid=validation-alert] button', (bs) => bs.map((b) => b.textContent)), ['Retry', 'Cancel']);
  assert.equal((await backendCell(shell, 0, 0)).input, '5', 'the cell is unchanged');
  assert.equal(shell.requests.filter((r) => r?.type === 'apply').length, 0, 'nothing was sent');

  await page.click('[data-testid=validation-alert] [data-answer=retry]');
  await until(async () => !(await page.$('[data-testid=validation-alert]')), 'the alert closed');
  await until(
    async () => page.$eval('[data-testid=cell-editor]', (e) => document.activeElement === e && e.value === 'abc' && e.selectionStart === 0 && e.selectionEnd === 3).catch(() => false),
    'the editor holds abc, all of it selected',
  );
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.input === '7', 'the valid entry is stored');
  assert.equal(await page.$('[data-testid=validation-alert]'), null);
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'A2', 'Enter moved down');
  assert.deepEqual(errors, []);
});

// A warning's Yes keeps the entry; the move of the Enter that asked is kept.
test('a warning alert answered Yes stores the entry', async () => {
  const whole = rule({ kind: { type: 'whole', op: 'between', f1: '1', f2: '10' }, errorStyle: 'warning' });
  const { page, shell, errors } = await loaded({ cells: [{ row: 0, col: 0, input: '5' }], validations: [whole] });
  await page.keyboard.type('99');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-testid=validation-alert][data-style=warning]');
  assert.deepEqual(await page.$$eval('[data-testid=validation-alert] button', (bs) => bs.map((b) => b.textContent)), ['Yes', 'No', 'Cancel']);
  assert.equal(await page.textContent('[data-testid=validation-alert] .mv-dialog-title'), 'Molvane Calc');
  await page.click('[data-testid=validation-alert] [data-answer=accept]');
  await until(async () => (await backendCell(shell, 0, 0))?.input === '99', 'the entry is stored');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'A2', 'Enter moved down');
  assert.deepEqual(errors, []);
});

// A list validation: the drop-down button beside the active cell opens the
// entries with the cell's own value selected; a click picks one as one undo
// step; Alt+ArrowDown opens the list from the keyboard, the arrows move and
// Enter picks. The input message is text, line breaks kept.
test('a list validation\'s drop-down picks an entry and undo takes it back', async () => {
  const list = rule({ kind: { type: 'list', source: { type: 'literal', values: ['a', 'b', 'c'] } }, showDropdown: true, errorStyle: 'stop', inputTitle: 'Pick <b>one</b>', inputMessage: 'Line 1\nLine 2' });
  const { page, shell, errors } = await loaded({ cells: [{ row: 0, col: 0, input: 'b' }], validations: [list] }, 'b');
  await page.waitForSelector('[data-testid=validation-dropdown]');
  assert.equal(await page.textContent('[data-testid=validation-input-message] .mv-dv-input-title'), 'Pick <b>one</b>');
  assert.equal(await page.textContent('[data-testid=validation-input-message] .mv-dv-input-text'), 'Line 1\nLine 2');
  assert.equal(await page.$('[data-testid=validation-input-message] b'), null, 'no markup made');
  const options = () => page.$$eval('[data-testid=validation-list] [role=option]', (os) => os.map((o) => `${o.textContent}${o.getAttribute('aria-selected') === 'true' ? '*' : ''}`));

  await page.click('[data-testid=validation-dropdown]');
  await until(async () => (await options()).join() === 'a,b*,c', 'the entries listed, the cell\'s own selected');
  assert.equal(await page.$('[data-testid=validation-input-message]'), null, 'the message hides while the list is open');
  await page.screenshot({ path: await artifact('validation-list.png') });
  await page.click('[data-testid=validation-list] [role=option]:first-child');
  await until(async () => (await backendCell(shell, 0, 0))?.input === 'a', 'the picked entry is stored');
  assert.equal(await page.$('[data-testid=validation-list]'), null, 'the list closed');
  const picks = shell.requests.filter((r) => r?.type === 'apply');
  assert.deepEqual(picks.map((r) => r.command), [{ type: 'setInput', sheet: picks[0].command.sheet, row: 0, col: 0, input: 'a' }]);
  assert.equal(shell.requests.filter((r) => r?.type === 'validateInput').length, 0, 'a pick is not validated');

  await until(async () => page.evaluate(() => document.activeElement?.hasAttribute('data-calc-grid')), 'the grid has the focus');
  await page.keyboard.press('Control+z');
  await until(async () => (await backendCell(shell, 0, 0))?.input === 'b', 'undo takes the pick back');

  await until(async () => (await page.inputValue('[data-testid=formula-input]')) === 'b', 'the page shows b again');
  await page.keyboard.press('Alt+ArrowDown');
  await until(async () => (await options()).join() === 'a,b*,c', 'Alt+ArrowDown opened the list');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await until(async () => (await options()).join() === 'a,b,c*', 'the selection stops at the last entry');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.input === 'c', 'Enter picked c');
  await page.keyboard.press('Alt+ArrowDown');
  await page.waitForSelector('[data-testid=validation-list]');
  await page.keyboard.press('Escape');
  await until(async () => !(await page.$('[data-testid=validation-list]')), 'Escape closed the list');

  // Clear All in the Data Validation dialog removes the rule: the button goes with it.
  await page.click('[role=tab][data-tab=data]');
  await page.click('[data-cmd=dataValidation]');
  await page.waitForSelector('[data-testid=data-validation]');
  await page.click('[data-testid=dv-clear]');
  await until(() => shell.requests.some((r) => r?.type === 'apply' && r.command?.type === 'removeValidation'), 'removeValidation sent');
  await until(async () => !(await page.$('[data-testid=validation-overlay]')), 'the overlay went with the rule');
  const removal = shell.requests.find((r) => r?.type === 'apply' && r.command?.type === 'removeValidation').command;
  assert.deepEqual(removal.range, { r0: 0, c0: 0, r1: 0, c1: 0 }, 'the selection A1');
  const left = (await ask(shell, { type: 'sheetRules', sheet: removal.sheet })).validations.flatMap((v) => v.ranges);
  assert.ok(left.every((r) => r.r0 > 0), `A1 is free of the rule: ${JSON.stringify(left)}`);
  assert.deepEqual(errors, []);
});
