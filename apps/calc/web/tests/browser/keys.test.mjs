// Keys typed quickly, through the program's own back end: every key goes, in
// the order pressed, to where the focus is once the keys before it have taken
// effect. The keys of each sequence are sent without waiting for the page to
// catch up, as a fast typist sends them, and the cells and names are read
// from the back end afterwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, backendCell, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

/** The keys of a sequence: text is typed, "[Enter]" and "[Control+c]" are pressed. */
const keysOf = (seq) => seq.split(/(\[[^\]]+\])/).filter(Boolean).flatMap((p) => (p.startsWith('[') ? [p.slice(1, -1)] : [...p]));

// The browser's own key events for a key, held Control included: what the
// keyboard sends, as Chromium's protocol names it.
function keyEvents(k) {
  const ctrl = k.startsWith('Control+');
  const key = ctrl ? k.slice(8) : k;
  const named = { Enter: { code: 'Enter', vk: 13, text: '\r' } }[key];
  const ch = named ? null : key;
  const code = named ? named.code : /[a-z]/i.test(ch) ? `Key${ch.toUpperCase()}` : /\d/.test(ch) ? `Digit${ch}` : ch === '!' ? 'Digit1' : '';
  const vk = named ? named.vk : ch === '!' ? 49 : ch.toUpperCase().charCodeAt(0);
  const text = ctrl ? undefined : (named?.text ?? ch);
  const modifiers = ctrl ? 2 : ch && ch !== ch.toLowerCase() ? 8 : 0;
  const down = { type: text ? 'keyDown' : 'rawKeyDown', key, code, windowsVirtualKeyCode: vk, modifiers, ...(text ? { text, unmodifiedText: text } : {}) };
  const up = { type: 'keyUp', key, code, windowsVirtualKeyCode: vk, modifiers };
  const control = { key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17 };
  return ctrl ? [{ type: 'rawKeyDown', ...control, modifiers: 2 }, down, up, { type: 'keyUp', ...control, modifiers: 0 }] : [down, up];
}

/** Sends every key of a sequence at once, in order, without waiting for the page between them. */
async function rush(page, seq) {
  const cdp = await page.context().newCDPSession(page);
  await Promise.all(keysOf(seq).flatMap(keyEvents).map((e) => cdp.send('Input.dispatchKeyEvent', e)));
  await cdp.detach();
}

const cellText = async (shell, ref) => {
  const m = /^(?:(\w+)!)?([A-Z])(\d+)$/.exec(ref);
  const sheet = m[1] ? Number(m[1].replace('Sheet', '')) - 1 : 0;
  return (await backendCell(shell, Number(m[3]) - 1, m[2].charCodeAt(0) - 65, sheet))?.input ?? '';
};
const nameList = async (shell) => ((await ask(shell, { type: 'info' })).info.names ?? []).map((n) => n.name).sort();

const CASES = [
  {
    what: 'the Name Box jumps on the same sheet and the typing fills the cell reached',
    start: 'name box',
    keys: 'J2[Enter]cell[Enter]',
    cells: { J2: 'cell' },
    names: [],
  },
  {
    what: 'the Name Box jumps to another sheet and the typing fills the cell reached there',
    start: 'name box',
    keys: 'Sheet2!B3[Enter]far[Enter]',
    cells: { 'Sheet2!B3': 'far' },
    names: [],
  },
  {
    what: 'the Name Box defines a name and the typing after it fills the active cell',
    start: 'name box',
    keys: 'Total[Enter]5[Enter]',
    cells: { A1: '5' },
    names: ['Total'],
  },
  {
    what: 'Go To a cell not yet loaded, copy, Go To back and paste',
    start: 'grid',
    keys: '[Control+g]D300[Enter][Control+c][Control+g]A2[Enter][Control+v]',
    cells: { A2: 'deep', D300: 'deep' },
    names: [],
  },
  {
    what: 'Go To a cell not yet loaded, cut, Go To back and paste',
    start: 'grid',
    keys: '[Control+g]D300[Enter][Control+x][Control+g]B2[Enter][Control+v]',
    cells: { B2: 'deep', D300: '' },
    names: [],
  },
  {
    what: 'a jump to another sheet by the Name Box, a copy there, Go To back to the first sheet and paste',
    start: 'name box',
    keys: 'Sheet2!A1[Enter][Control+c][Control+g]Sheet1!C3[Enter][Control+v]',
    cells: { C3: 'other' },
    names: [],
  },
];

test('fast key sequences land where the keys before them moved the focus', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'molvane-keys-'));
  const failures = [];
  try {
    for (const c of CASES) {
      const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
      await page.waitForSelector('[data-calc-grid]');
      await until(() => shell.titles.length > 0, 'loaded');
      const doc = {
        sheets: [
          { name: 'Sheet1', cells: [{ row: 299, col: 3, input: 'deep' }] },
          { name: 'Sheet2', cells: [{ row: 0, col: 0, input: 'other' }] },
        ],
        styles: [{}],
      };
      assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }));
      const file = join(dir, 'keys.xlsx');
      await writeFile(file, Buffer.from((await ask(shell, { type: 'saveXlsx' })).bytesBase64, 'base64'));
      assert.ok(await ask(shell, { type: 'newDocument' }));
      await shell.answerDialogs([file]);
      await page.focus('[data-calc-grid]');
      await page.keyboard.press('Control+o');
      await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('keys.xlsx'), 'the file opened', 20000);

      if (c.start === 'name box') await page.click('[data-testid=name-box]');
      else await page.focus('[data-calc-grid]');
      await rush(page, c.keys);
      const want = Object.entries(c.cells);
      const got = async () => Promise.all(want.map(async ([ref]) => [ref, await cellText(shell, ref)]));
      try {
        await until(async () => JSON.stringify(await got()) === JSON.stringify(want), 'the cells', 3000);
      } catch {
        failures.push(`${c.what}: cells ${JSON.stringify(Object.fromEntries(await got()))}, wanted ${JSON.stringify(c.cells)}`);
      }
      const names = await nameList(shell);
      if (JSON.stringify(names) !== JSON.stringify(c.names)) failures.push(`${c.what}: names ${JSON.stringify(names)}, wanted ${JSON.stringify(c.names)}`);
      if (errors.length) failures.push(`${c.what}: page errors ${errors.join(' | ')}`);
      await page.close();
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(failures, []);
});

test('a click into the Name Box selects its text, so typing replaces it; Ctrl+A in the ribbon selects no page text', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  // the click lands in the middle of the address, where a caret would go
  const box = await page.$eval('[data-testid=name-box]', (e) => e.getBoundingClientRect().toJSON());
  await page.mouse.click(box.left + 8, box.top + box.height / 2);
  assert.deepEqual(await page.$eval('[data-testid=name-box]', (e) => [e.value, e.selectionStart, e.selectionEnd]), ['A1', 0, 2]);
  await page.keyboard.type('D20');
  assert.equal(await page.inputValue('[data-testid=name-box]'), 'D20');
  await page.keyboard.press('Enter');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'D20', 'D20 reached');

  await page.click('[data-tab=home]');
  await page.focus('[data-tab=home]');
  await page.keyboard.press('Control+a');
  assert.equal(await page.evaluate(() => String(window.getSelection())), '', 'no page text selected from a tab');
  await page.focus('[data-cmd=bold]');
  await page.keyboard.press('Control+a');
  assert.equal(await page.evaluate(() => String(window.getSelection())), '', 'no page text selected from a ribbon button');
  // in a text field Ctrl+A still selects the field's text
  await page.click('[data-testid=name-box]');
  await page.keyboard.press('End');
  await page.keyboard.press('Control+a');
  assert.deepEqual(await page.$eval('[data-testid=name-box]', (e) => [e.selectionStart, e.selectionEnd]), [0, 3]);
  assert.deepEqual(errors, []);
  await page.close();
});

// Every dialog takes the keys of a desktop dialog: its first field has the
// focus, Escape closes it with nothing done, Enter presses its default button,
// whether its fields sit in a form of several fields or not.
const DIALOGS = [
  {
    what: 'the name prompt before a comment',
    open: 'Control+Shift+F2',
    dialog: 'user-dialog',
    field: 'user-name',
    text: 'Ada Lovelace',
    done: async (shell) => shell.requests.some((r) => r?.type === 'apply' && r.command?.type === 'setUser' && r.command.name === 'Ada Lovelace'),
  },
  {
    what: 'Insert Hyperlink',
    open: 'Control+k',
    dialog: 'link-dialog',
    field: 'link-address',
    text: 'www.example.org',
    done: async (shell) => (await ask(shell, { type: 'cellAnnotations', sheet: 0, r0: 0, c0: 0, r1: 0, c1: 0 })).annotations.hyperlinks.length === 1,
  },
  {
    what: 'Go To',
    open: 'Control+g',
    dialog: 'go-to',
    field: 'go-to-ref',
    text: 'C5',
    done: async (shell, page) => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'C5',
  },
];

test('dialogs: the first field has the focus, Escape cancels, Enter presses the default button', async () => {
  for (const c of DIALOGS) {
    const { page, shell, errors } = await openWindow(env.browser.context, env.server.url, { scripts: ['localStorage.removeItem("molvane.user")'] });
    await page.waitForSelector('[data-calc-grid]');
    await until(() => shell.titles.length > 0, 'loaded');
    for (const key of ['Escape', 'Enter']) {
      await page.focus('[data-calc-grid]');
      await page.keyboard.press(c.open);
      await page.waitForSelector(`[data-testid=${c.dialog}]`);
      await until(async () => (await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))) === c.field, `${c.what}: the focus in its first field`);
      await page.keyboard.type(c.text);
      await page.keyboard.press(key);
      await until(async () => (await page.$(`[data-testid=${c.dialog}]`)) === null, `${c.what}: ${key} closes it`);
      // the work may finish a moment after the dialog closes (a jump waits for its cells)
      if (key === 'Enter') await until(() => c.done(shell, page), `${c.what}: Enter does the dialog's work`);
      else assert.equal(await c.done(shell, page), false, `${c.what}: Escape does not do the dialog's work`);
    }
    assert.deepEqual(errors, [], c.what);
    await page.close();
  }
});
