import { test } from 'node:test';
import assert from 'node:assert/strict';
import { backendCell, cellBox, darkPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

test('the page starts, creates a document, and a typed cell is read back from the back end', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.includes('Untitled – Molvane Calc'), 'title set');
  await until(() => shell.requests.some((r) => r.type === 'snapshot'), 'first block requested');
  // (the used extent is asked for beside the blocks, whenever the revision moves)
  const start = shell.requests.filter((r) => r.type !== 'usedRange');
  assert.deepEqual(start.slice(0, 3).map((r) => r.type), ['newDocument', 'info', 'snapshot']);
  assert.deepEqual(start[2], { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 63, c1: 31 });
  // B1 = 21, A1 = =B1*2, typed into the grid
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('21');
  await page.keyboard.press('Enter');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('=B1*2');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 0, 0))?.display === '42', 'the back end computes A1');
  assert.equal((await backendCell(shell, 0, 0)).input, '=B1*2');
  await until(async () => (await darkPixels(page, cellBox('A1'))) > 10, 'A1 shows its value');
  assert.equal(await darkPixels(page, cellBox('C1')), 0);
  await until(() => shell.titles.includes('Untitled • – Molvane Calc'), 'dirty title');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a label is read from the interface metadata and events listen on it', async () => {
  const { page, shell } = await openWindow(env.browser.context, env.server.url, { label: 'doc-2' });
  await until(() => shell.titles.length > 0, 'title set');
  const listener = await page.evaluate(async () => {
    const id = window.__MOLVANE_IPC__.transformCallback(() => {});
    return window.__MOLVANE_IPC__.invoke('plugin:event|listen', { event: 'x', target: { kind: 'AnyLabel', label: 'doc-2' }, handler: id });
  });
  assert.equal(typeof listener, 'number');
  await page.close();
});
