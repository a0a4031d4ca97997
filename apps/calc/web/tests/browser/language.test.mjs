// The page in another language, against the program's own back end: German
// chosen on the View tab relabels the ribbon, names the keys as a German
// keyboard does in the shortcut help, and stays chosen after a reload;
// French, loaded on demand, does the same once its catalogs arrive.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

test('German relabels the ribbon and the shortcut keys, and is kept after a reload', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  assert.equal(await page.textContent('[data-tab=home]'), 'Home');

  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=language]', 'de');
  await until(async () => (await page.textContent('[data-tab=home]')) === 'Start', 'the Home tab called Start');
  assert.equal(await page.textContent('[data-tab=view]'), 'Ansicht');
  assert.equal(await page.getAttribute('[data-cmd=language]', 'aria-label'), 'Sprache / Language');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'de');

  await page.click('[data-testid=grid]');
  await page.keyboard.press('Control+/');
  await page.waitForSelector('[data-testid=shortcut-help]');
  assert.equal(await page.textContent('[data-testid=shortcut-help] .mv-dialog-title'), 'Tastenkombinationen');
  const keys = await page.$$eval('[data-testid=shortcut-help] kbd', (els) => els.map((e) => e.textContent));
  assert.ok(keys.includes('Strg+Umschalt+L'), `Ctrl+Shift+L as a German keyboard names it, among ${keys.slice(0, 8).join(' ')}…`);
  assert.ok(!keys.some((k) => /Ctrl|Shift/.test(k)), 'no English key name is left');
  await page.keyboard.press('Escape');

  await page.reload();
  await page.waitForSelector('[data-calc-grid]');
  await until(async () => (await page.textContent('[data-tab=home]')) === 'Start', 'German again after the reload');
  assert.deepEqual(errors, []);
});

test('French loads on demand and relabels the page, keys included', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const requested = [];
  page.on('request', (r) => requested.push(r.url()));

  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=language]', 'fr');
  await until(async () => (await page.textContent('[data-tab=home]')) === 'Accueil', 'the Home tab called Accueil');
  assert.ok(requested.some((u) => /\/fr[-.][^/]*\.js/.test(u)), `French came as its own chunk: ${requested.filter((u) => u.endsWith('.js')).join(' ')}`);
  assert.equal(await page.textContent('[data-tab=insert]'), 'Insertion');
  assert.equal(await page.evaluate(() => document.documentElement.lang), 'fr');

  await page.click('[data-testid=grid]');
  await page.keyboard.press('Control+/');
  await page.waitForSelector('[data-testid=shortcut-help]');
  assert.equal(await page.textContent('[data-testid=shortcut-help] .mv-dialog-title'), 'Raccourcis clavier');
  const keys = await page.$$eval('[data-testid=shortcut-help] kbd', (els) => els.map((e) => e.textContent));
  assert.ok(keys.includes('Ctrl+Maj+L'), `Ctrl+Shift+L as a French keyboard names it, among ${keys.slice(0, 8).join(' ')}…`);
  assert.deepEqual(errors, []);
});

test('a longer language still fits every ribbon tab in the window, groups collapsing as needed', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.setViewportSize({ width: 1200, height: 900 });
  const overflow = () => page.$eval('.mv-rb-panel', (el) => el.scrollWidth - el.clientWidth);
  await page.click('[data-tab=home]');
  await until(async () => (await overflow()) <= 1, `the home tab fits in the language the last test left (overflow ${await overflow()} px)`);
  // the tab stays open while the language changes under it
  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=language]', 'pl');
  await until(async () => (await page.textContent('[data-tab=home]')) !== 'Home', 'Polish labels');
  for (const tab of ['view', 'home', 'insert', 'formulas', 'data']) {
    await page.click(`[data-tab=${tab}]`);
    await until(async () => (await overflow()) <= 1, `the ${tab} tab fits (overflow ${await overflow()} px)`);
  }
  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=language]', 'en');
  await until(async () => (await page.textContent('[data-tab=home]')) === 'Home', 'English again');
  assert.deepEqual(errors, []);
});
