import { test } from 'node:test';
import assert from 'node:assert/strict';
import { artifact, ask, backendCell, cellBox, colouredPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';
const BLUE = [0x2a, 0x62, 0xd6];

async function start() {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const goTo = async (ref) => {
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(ref);
    await page.keyboard.press('Enter');
    await until(async () => (await page.getAttribute(grid, 'data-selection')) !== null, `at ${ref}`);
  };
  const type = async (ref, text) => {
    await goTo(ref);
    await page.focus('[data-calc-grid]');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };
  const formulas = async () => {
    if ((await page.$('[data-cmd=nameManager]')) === null) await page.click('[data-tab=formulas]');
  };
  return { page, shell, errors, goTo, type, formulas };
}

test('New Name from a selection, then the Name Box shows it', async () => {
  const { page, shell, errors, goTo, formulas } = await start();
  await goTo('B2:C3');
  await formulas();
  await page.click('[data-cmd=defineName]');
  await page.waitForSelector('[data-testid=name-edit]');
  assert.equal(await page.inputValue('[data-testid=name-refers]'), '=Sheet1!$B$2:$C$3');
  await page.fill('[data-testid=name-field]', 'A1');
  await page.waitForSelector('[data-testid=name-problem]');
  assert.equal(await page.isDisabled('[data-testid=name-ok]'), true);
  await page.fill('[data-testid=name-field]', 'Block');
  // The pick bar: a click on the grid writes the cell's reference, Enter brings the dialog back.
  await page.click('[data-testid=pick-button]');
  await page.waitForSelector('[data-testid=pick-bar]');
  const canvas = await page.$('.mv-grid-canvas');
  const at = await canvas.boundingBox();
  const d4 = cellBox('D4');
  await page.mouse.click(at.x + d4.x + 10, at.y + d4.y + 5);
  await until(async () => (await page.inputValue('[data-testid=pick-field]')) === '=Sheet1!$D$4', 'the picked reference');
  await page.focus('[data-testid=pick-field]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-testid=name-edit]');
  assert.equal(await page.inputValue('[data-testid=name-refers]'), '=Sheet1!$D$4');
  assert.equal(await page.inputValue('[data-testid=name-field]'), 'Block');
  await page.fill('[data-testid=name-refers]', '=Sheet1!$B$2:$C$3');
  await page.click('[data-testid=name-ok]');
  await until(async () => (await page.$('[data-testid=name-edit]')) === null, 'the dialog closes');
  const names = (await ask(shell, { type: 'names', sheet: 0 })).names;
  assert.deepEqual(names.map((n) => [n.name, n.refersTo]), [['Block', 'Sheet1!$B$2:$C$3']]);
  // The pick moved the selection to D4; selecting the block again shows its name.
  await goTo('B2:C3');
  await until(async () => (await page.inputValue('[data-testid=name-box]')) === 'Block', 'the Name Box names the selection');
  // Use in Formula starts a formula with the name; Enter enters it.
  await goTo('E1');
  await page.click('[data-cmd=useInFormula]');
  await page.click('.mv-menu [data-id=name-Block]');
  await until(async () => (await page.inputValue('[data-testid=formula-input]')) === '=Block', 'the name in the formula bar');
  await page.focus('[data-testid=formula-input]');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 4))?.input === '=Block', 'the formula reached the back end');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Trace Precedents of =SUM(A1:B3)+C1 draws the box and two arrows', async () => {
  const { page, errors, goTo, type, formulas } = await start();
  await type('E6', '=SUM(A1:B3)+C1');
  await goTo('E6');
  await formulas();
  await page.click('[data-cmd=tracePrecedents]');
  // The box around A1:B3 (its left edge), the arrow leaving A1's centre and the one from C1.
  await until(async () => (await colouredPixels(page, { x: 46, y: 22 + 20, w: 3, h: 20 }, BLUE)) > 0, 'the box around A1:B3');
  await until(async () => (await colouredPixels(page, { ...cellBox('C1'), w: 40 }, BLUE)) > 0, 'an arrow from C1');
  assert.ok((await colouredPixels(page, cellBox('D5'), BLUE)) > 0, 'the arrows cross D5 on the way to E6');
  await page.screenshot({ path: await artifact('trace-precedents.png') });
  await page.click('[data-cmd=removeArrows]');
  await until(async () => (await colouredPixels(page, cellBox('D5'), BLUE)) === 0, 'arrows removed');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Replace all over 500 cells; one Undo restores them', async () => {
  const { page, shell, errors, goTo, type } = await start();
  await type('A1', 'apple pie');
  await goTo('A1:A500');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+d');
  await until(async () => (await backendCell(shell, 499, 0))?.input === 'apple pie', 'filled down');
  await page.keyboard.press('Control+h');
  await page.waitForSelector('[data-testid=find-panel]');
  await page.fill('[data-testid=find-what]', 'APPLE');
  await page.fill('[data-testid=find-with]', 'pear');
  await page.click('[data-testid=replace-all]');
  await until(async () => /Replaced 500 cells/.test(await page.textContent('[data-testid=find-status]')), 'the count');
  assert.equal((await backendCell(shell, 0, 0)).input, 'pear pie');
  assert.equal((await backendCell(shell, 499, 0)).input, 'pear pie');
  await page.screenshot({ path: await artifact('replace-all.png') });
  await page.keyboard.press('Escape');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await backendCell(shell, 499, 0))?.input === 'apple pie', 'one undo restores the last cell');
  assert.equal((await backendCell(shell, 0, 0)).input, 'apple pie');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Go To Special Blanks selects the blank areas', async () => {
  const { page, errors, goTo, type } = await start();
  await type('A1', '1');
  await type('C1', '2');
  await type('A3', '3');
  await type('C3', '4');
  await goTo('A1');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('F5');
  await page.waitForSelector('[data-testid=go-to]');
  await page.click('text=Special…');
  await page.waitForSelector('[data-testid=go-to-special]');
  await page.check('[data-testid=special-blanks]');
  await page.click('[data-testid=go-to-special-ok]');
  await until(async () => (await page.$('[data-testid=go-to-special]')) === null, 'the dialog closes');
  await until(async () => (await page.getAttribute(grid, 'data-selection')) === 'B1', 'the first blank area (B1, then A2:C2 and B3) selected');
  assert.deepEqual(errors, []);
  await page.close();
});

test('Evaluate Formula steps =(1+2)*3 to 9', async () => {
  const { page, errors, goTo, type, formulas } = await start();
  await type('B2', '=(1+2)*3');
  await goTo('B2');
  await formulas();
  await page.click('[data-cmd=evaluateFormula]');
  await page.waitForSelector('[data-testid=evaluate-formula]');
  assert.equal(await page.textContent('[data-testid=eval-reference]'), 'Sheet1!$B$2');
  assert.equal(await page.textContent('[data-testid=eval-text]'), '=(1+2)*3');
  assert.equal(await page.textContent('[data-testid=eval-part]'), '(1+2)');
  await page.click('[data-testid=eval-next]');
  assert.equal(await page.textContent('[data-testid=eval-text]'), '=3*3');
  assert.equal(await page.textContent('[data-testid=eval-part]'), '3*3');
  await page.click('[data-testid=eval-next]');
  assert.equal(await page.textContent('[data-testid=eval-text]'), '=9');
  assert.equal(await page.textContent('[data-testid=eval-next]'), 'Restart');
  await page.screenshot({ path: await artifact('evaluate-formula.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test('Manual calculation: an edit waits, the status bar Calculate and F9 calculate', async () => {
  const { page, shell, errors, type, goTo, formulas } = await start();
  await type('A1', '1');
  await type('B1', '=A1*10');
  await formulas();
  await page.click('[data-cmd=calcOptions]');
  await page.waitForSelector('[data-testid=calc-options]');
  await page.check('[data-testid=calc-mode-manual]');
  await page.click('[data-testid=calc-options-ok]');
  await until(async () => (await ask(shell, { type: 'info' })).info.calc?.options?.mode === 'manual', 'manual mode');
  await type('A1', '2');
  await page.waitForSelector('[data-testid=status-calculate]');
  assert.equal((await backendCell(shell, 0, 1)).display, '10', 'nothing recalculated yet');
  await page.click('[data-testid=status-calculate]');
  await until(async () => (await backendCell(shell, 0, 1))?.display === '20', 'Calculate');
  await until(async () => (await page.$('[data-testid=status-calculate]')) === null, 'the button goes');
  await type('A1', '3');
  await goTo('C5');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('F9');
  await until(async () => (await backendCell(shell, 0, 1))?.display === '30', 'F9');
  assert.deepEqual(errors, []);
  await page.close();
});
