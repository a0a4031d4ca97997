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
import { existsSync } from 'node:fs';
import { ask, backendCell, cellBox, clickCell, openBook, openWindow, until, useBrowser } from './harness.mjs';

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
  {
    what: 'Save As CSV, opened from the File view',
    open: async (page) => {
      await page.click('[data-testid=file-button]');
      await page.click('[data-bs=saveCsv]');
    },
    dialog: 'save-csv-dialog',
    field: 'csv-separator',
    text: '',
    prepare: (shell, dir) => shell.answerDialogs([join(dir, 'sheet.csv')]),
    done: async (shell, page, dir) => existsSync(join(dir, 'sheet.csv')),
  },
];

test('dialogs: the first field has the focus, Tab stays inside, Escape cancels, Enter presses the default button', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'molvane-dialogs-'));
  try {
    for (const c of DIALOGS) {
      const { page, shell, errors } = await openWindow(env.browser.context, env.server.url, { scripts: ['localStorage.removeItem("molvane.user")'] });
      await page.waitForSelector('[data-calc-grid]');
      await until(() => shell.titles.length > 0, 'loaded');
      for (const key of ['Escape', 'Enter']) {
        await page.focus('[data-calc-grid]');
        if (typeof c.open === 'string') await page.keyboard.press(c.open);
        else await c.open(page);
        await page.waitForSelector(`[data-testid=${c.dialog}]`);
        await until(async () => (await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))) === c.field, `${c.what}: the focus in its first field`);
        if (key === 'Escape') {
          for (let i = 0; i < 8; i++) await page.keyboard.press('Tab');
          assert.ok(await page.$eval(`[data-testid=${c.dialog}]`, (d) => d.contains(document.activeElement)), `${c.what}: Tab stays inside`);
          await page.focus(`[data-testid=${c.field}]`);
        }
        await page.keyboard.type(c.text);
        if (key === 'Enter') await c.prepare?.(shell, dir);
        await page.keyboard.press(key);
        await until(async () => (await page.$(`[data-testid=${c.dialog}]`)) === null, `${c.what}: ${key} closes it`);
        // the work may finish a moment after the dialog closes (a jump waits for its cells)
        if (key === 'Enter') await until(() => c.done(shell, page, dir), `${c.what}: Enter does the dialog's work`);
        else assert.equal(await c.done(shell, page, dir), false, `${c.what}: Escape does not do the dialog's work`);
      }
      assert.deepEqual(errors, [], c.what);
      await page.close();
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});

// A command chosen from a context menu gives the focus back where it was:
// Ctrl+Z pressed at once undoes that command, and the keys typed next go into
// the active cell. One row a menu; each command changes A2 or the sheets or
// the charts, and the undo brings them back.
const ROW_HEADER_2 = { x: 20, y: 22 + 20 + 10 };
const COL_HEADER_A = { x: 46 + 32, y: 11 };
const MENUS = [
  { what: 'the cell menu, Insert rows', at: { cell: 'A2' }, entry: 'insertRows', undone: async (shell) => (await cellText(shell, 'A2')) === 'b' && (await cellText(shell, 'A3')) === 'c' },
  { what: 'the cell menu, Clear contents', at: { cell: 'A2' }, entry: 'clear', undone: async (shell) => (await cellText(shell, 'A2')) === 'b' },
  { what: 'the row header menu, Delete rows', at: { grid: ROW_HEADER_2 }, entry: 'deleteRows', undone: async (shell) => (await cellText(shell, 'A2')) === 'b' },
  { what: 'the row header menu, Insert rows', at: { grid: ROW_HEADER_2 }, entry: 'insertRows', undone: async (shell) => (await cellText(shell, 'A2')) === 'b' },
  { what: 'the column header menu, Delete columns', at: { grid: COL_HEADER_A }, entry: 'deleteCols', undone: async (shell) => (await cellText(shell, 'A2')) === 'b' },
  { what: 'the sheet tab menu, Insert sheet', at: { tab: 'Sheet1' }, entry: 'newSheet', undone: async (shell) => (await ask(shell, { type: 'info' })).info.sheets.length === 1 },
  { what: 'the chart menu, Delete', at: { chart: true }, entry: 'chart-delete', undone: async (shell) => (await chartCount(shell)) === 1 },
];

const chartCount = async (shell) => {
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  return ((await ask(shell, { type: 'sheetCharts', sheet })).charts ?? []).length;
};

test('after a context menu command, Ctrl+Z at once undoes it and typing goes to the active cell', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'molvane-menus-'));
  const failures = [];
  try {
    for (const c of MENUS) {
      const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
      await page.waitForSelector('[data-calc-grid]');
      await until(() => shell.titles.length > 0, 'loaded');
      const cells = ['a', 'b', 'c'].flatMap((v, row) => [{ row, col: 0, input: v }, { row, col: 1, input: String(row + 1) }]);
      await openBook(page, shell, dir, cells, 'menus.xlsx');
      const grid = await page.$eval('[data-testid=grid]', (e) => e.getBoundingClientRect().toJSON());
      if (c.at.chart) {
        await page.focus('[data-calc-grid]');
        await page.keyboard.down('Shift');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowDown');
        await page.keyboard.press('ArrowRight');
        await page.keyboard.up('Shift');
        await page.click('[role=tab][data-tab=insert]');
        await page.click('[data-cmd=chartColumn]');
        await page.click('[data-testid=chart-gallery] [data-preset=colClustered]');
        await until(async () => (await chartCount(shell)) === 1, 'the chart added');
        await page.click('[data-testid=chart-frame]', { button: 'right' });
      } else if (c.at.tab) await page.click(`[data-sheet-tab="${c.at.tab}"]`, { button: 'right' });
      else {
        const p = c.at.grid ?? (({ x, y }) => ({ x: x + 10, y: y + 5 }))(cellBox(c.at.cell));
        await page.mouse.click(grid.left + p.x, grid.top + p.y, { button: 'right' });
      }
      await page.click(`.mv-menu [data-id=${c.entry}]`);
      // at once: no wait for the command's answer
      await page.keyboard.press('Control+z');
      try {
        await until(() => c.undone(shell), 'undone', 3000);
      } catch {
        failures.push(`${c.what}: Ctrl+Z did not undo it (focus on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 60))})`);
        await page.close();
        continue;
      }
      const at = await page.getAttribute('[data-testid=grid]', 'data-active-cell');
      await page.keyboard.type('typed');
      await page.keyboard.press('Enter');
      const sheetIndex = await page.evaluate(() => [...document.querySelectorAll('[data-sheet-tab]')].findIndex((e) => e.getAttribute('aria-selected') === 'true'));
      const m = /^([A-Z]+)(\d+)$/.exec(at);
      try {
        await until(async () => (await backendCell(shell, Number(m[2]) - 1, m[1].charCodeAt(0) - 65, sheetIndex))?.input === 'typed', 'typed', 3000);
      } catch {
        failures.push(`${c.what}: the typing did not reach ${at}`);
      }
      if (errors.length) failures.push(`${c.what}: page errors ${errors.join(' | ')}`);
      await page.close();
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(failures, []);
});

// The menus of their own beside the grid's: the table style gallery's, the
// totals row's and the pivot field list's. Each command chosen there is
// undone by Ctrl+Z pressed at once, wherever the focus went back to (the
// pivot entry's button is gone with the field it removed: the grid then).
const tablesOf = async (shell) => (await ask(shell, { type: 'info' })).info.sheets[0].tables ?? [];
const OWN_MENUS = [
  {
    what: 'the table style menu, Apply',
    open: async (page, shell) => {
      await page.click('[data-cmd=tableQuickStyles]');
      await page.click('[data-testid=table-style-gallery] [data-style=TableStyleMedium4]', { button: 'right' });
      return (await tablesOf(shell))[0].style;
    },
    entry: 'style-apply',
    done: async (shell) => (await tablesOf(shell))[0].style === 'TableStyleMedium4',
    undone: async (shell, before) => (await tablesOf(shell))[0].style === before,
  },
  {
    what: 'the totals row menu, Average',
    open: async (page, shell) => {
      await page.click('[data-testid=table-total-row]');
      await until(async () => (await backendCell(shell, 5, 2))?.input === '=SUBTOTAL(109,[Sales])', 'the totals row');
      await clickCell(page, 'C6');
      const o = await page.$eval('[data-testid=grid]', (e) => e.getBoundingClientRect().toJSON());
      // the button sits 1 px right of the cell, bottom-aligned, 16 px square
      await page.mouse.click(o.left + 46 + 3 * 64 + 1 + 8, o.top + 22 + 6 * 20 - 8);
      await page.waitForSelector('[data-testid=totals-menu] [role=menu]');
      return '=SUBTOTAL(109,[Sales])';
    },
    entry: 'totals-average',
    done: async (shell) => (await backendCell(shell, 5, 2))?.input === '=SUBTOTAL(101,[Sales])',
    undone: async (shell, before) => (await backendCell(shell, 5, 2))?.input === before,
  },
  {
    what: 'the pivot field list entry menu, Remove field',
    pivot: true,
    // records enough for a proposal: four regions over two years
    cells: [['Region', 'Year', 'Sales'], ...Array.from({ length: 16 }, (_, i) => [['East', 'West', 'North', 'South'][i % 4], String(2023 + (Math.floor(i / 4) % 2)), String((i + 1) * 10)])].flatMap((r, row) => r.map((input, col) => ({ row, col, input }))),
    open: async (page, shell) => {
      const [data] = (await ask(shell, { type: 'info' })).info.sheets.map((s) => s.id);
      await clickCell(page, 'B3');
      await page.click('[role=tab][data-tab=insert]');
      await page.click('[data-cmd=pivotRecommended]');
      await page.waitForSelector('[data-testid=pivot-recommended] [role=option]');
      await page.click('[data-testid=pivot-recommended] [data-testid=pivot-dialog-ok]');
      const sheet = await until(async () => (await ask(shell, { type: 'info' })).info.sheets.map((s) => s.id).find((s) => s !== data), 'the pivot sheet');
      const pivot = await until(async () => (await ask(shell, { type: 'pivotAt', sheet, row: 2, col: 0 })).pivot, 'the pivot');
      await clickCell(page, 'A4');
      await page.waitForSelector('[data-testid=pivot-area-rows] [data-entry] button');
      await page.click('[data-testid=pivot-area-rows] [data-entry] button');
      const rows = async () => (await ask(shell, { type: 'pivotInfo', id: pivot.id })).info.table.rows.length;
      return { rows, count: await rows() };
    },
    entry: 'pv-remove',
    done: async (shell, before) => (await before.rows()) === before.count - 1,
    undone: async (shell, before) => (await before.rows()) === before.count,
    // the field list is a place of its own: Ctrl+Z from one of its buttons undoes too
    from: '[data-testid=pivot-area-values] [data-entry] button',
  },
];

test('after the table style, totals and pivot field menus, Ctrl+Z at once undoes the command', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'molvane-own-menus-'));
  const failures = [];
  const records = [['Region', 'Qty', 'Sales'], ...['north', 'south', 'east', 'west'].map((r, i) => [r, String(i + 2), String((i + 1) * 20)])];
  const cells = records.flatMap((r, row) => r.map((input, col) => ({ row, col, input })));
  try {
    for (const c of OWN_MENUS) {
      const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
      await page.waitForSelector('[data-calc-grid]');
      await until(() => shell.titles.length > 0, 'loaded');
      await openBook(page, shell, dir, c.cells ?? cells, 'own-menus.xlsx');
      if (!c.pivot) {
        await clickCell(page, 'B2');
        await page.keyboard.press('Control+t');
        await page.waitForSelector('[data-testid=create-table]');
        await page.click('[data-testid=create-table-ok]');
        await until(async () => (await tablesOf(shell)).length === 1, 'the table created');
        await page.click('[role=tab][data-tab=tableDesign]').catch(() => {});
      }
      const before = await c.open(page, shell);
      await page.click(`.mv-menu [data-id=${c.entry}]`);
      // at once: no wait for the command's answer
      await page.keyboard.press('Control+z');
      try {
        await until(() => c.undone(shell, before), 'undone', 3000);
        // the command itself was made, and undone, not lost
        await page.keyboard.press('Control+y');
        await until(() => c.done(shell, before), 'redone', 3000);
        if (c.from) {
          await page.focus(c.from);
          await page.keyboard.press('Control+z');
          await until(() => c.undone(shell, before), `undone from ${c.from}`, 3000);
        }
      } catch {
        failures.push(`${c.what}: Ctrl+Z and Ctrl+Y did not undo and redo it (focus on ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 60))})`);
      }
      // the keys still have a place to go when the focused control went with the command
      if (await page.evaluate(() => !document.activeElement || document.activeElement === document.body)) failures.push(`${c.what}: the focus left on the page's body`);
      if (errors.length) failures.push(`${c.what}: page errors ${errors.join(' | ')}`);
      await page.close();
    }
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(failures, []);
});

// Keys typed into a dialog's field and a click on its next control at once,
// 20 ms a key. The window system may hand the page the click before the last
// keys (they wait for the page's answer to the key before them, the click
// does not); each event keeps the time it was made. The keys land in the
// field they were typed in, the click in its control, whichever order they
// arrive in.
const TYPED = [
  {
    what: 'Find and Replace, then Match entire cell contents',
    open: async (page) => {
      await page.focus('[data-calc-grid]');
      await page.keyboard.press('Control+f');
    },
    field: '[data-testid=find-what]',
    next: '.mv-find-panel label:has-text("Match entire cell contents") input',
    text: 'Nord',
    clicked: (page) => page.isChecked('.mv-find-panel label:has-text("Match entire cell contents") input'),
  },
  {
    what: 'Options › AI, the key, then the address',
    scripts: [`localStorage.setItem('molvane.ai.settings', ${JSON.stringify(JSON.stringify({ enabled: true, provider: 'openai', baseUrls: { openai: 'http://127.0.0.1:9/v1' } }))});`],
    open: async (page) => {
      await page.click('[data-testid=file-button]');
      await page.click('[data-bs=options]');
    },
    field: '[data-testid=ai-key]',
    next: '[data-testid=ai-base-url]',
    text: 'sk-test-4711',
    clicked: async (page) => (await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))) === 'ai-base-url' && (await page.inputValue('[data-testid=ai-base-url]')) === 'http://127.0.0.1:9/v1',
  },
  {
    what: 'Insert Hyperlink, the address, then the text to display',
    open: async (page) => {
      await page.focus('[data-calc-grid]');
      await page.keyboard.press('Control+k');
    },
    field: '[data-testid=link-address]',
    next: '[data-testid=link-display]',
    text: 'www.example.org',
    clicked: async (page) => (await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))) === 'link-display' && (await page.inputValue('[data-testid=link-display]')) === '',
  },
  {
    what: 'Protect Sheet, the password, then a permission',
    open: async (page) => {
      await page.click('[data-tab=review]');
      await page.click('[data-cmd=protectSheet]');
    },
    field: '[data-testid=protect-password]',
    next: 'input[data-flag=formatCells]',
    text: 'Secret1',
    clicked: (page) => page.isChecked('input[data-flag=formatCells]'),
  },
];

// The key events of a character and a left click, stamped with the times they were made.
const PUNCTUATION = { '.': ['Period', 190], '-': ['Minus', 189] };
const charEvents = (ch, at) => {
  const [code, vk] = PUNCTUATION[ch] ?? [/\d/.test(ch) ? `Digit${ch}` : `Key${ch.toUpperCase()}`, ch.toUpperCase().charCodeAt(0)];
  const shift = ch !== ch.toLowerCase() ? 8 : 0;
  return [
    { type: 'keyDown', key: ch, code, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: vk, modifiers: shift, timestamp: at },
    { type: 'keyUp', key: ch, code, windowsVirtualKeyCode: vk, modifiers: shift, timestamp: at + 0.005 },
  ];
};

test('keys typed into a dialog field before a click on its next control land in the field', async () => {
  const failures = [];
  for (const c of TYPED) {
    for (const order of ['in order', 'the click first']) {
      const { page, shell, errors } = await openWindow(env.browser.context, env.server.url, { scripts: c.scripts ?? [] });
      await page.waitForSelector('[data-calc-grid]');
      await until(() => shell.titles.length > 0, 'loaded');
      await c.open(page);
      await page.waitForSelector(c.field);
      await page.click(c.field);
      const box = await page.$eval(c.next, (e) => e.getBoundingClientRect().toJSON());
      const cdp = await page.context().newCDPSession(page);
      const t0 = Date.now() / 1000;
      const keys = [...c.text].map((ch, i) => charEvents(ch, t0 + i * 0.02));
      const at = t0 + c.text.length * 0.02;
      const click = ['mousePressed', 'mouseReleased'].map((type, i) => ({ type, x: box.left + box.width / 2, y: box.top + box.height / 2, button: 'left', clickCount: 1, timestamp: at + i * 0.01 }));
      const sequence = order === 'in order' ? [...keys.flat(), ...click] : [...keys[0], ...click, ...keys.slice(1).flat()];
      for (const e of sequence) await cdp.send(e.type.startsWith('mouse') ? 'Input.dispatchMouseEvent' : 'Input.dispatchKeyEvent', e);
      await cdp.detach();
      try {
        await until(async () => (await page.inputValue(c.field)) === c.text, 'the field', 2000);
      } catch {
        failures.push(`${c.what}, ${order}: the field holds ${JSON.stringify(await page.inputValue(c.field))}`);
      }
      if (!(await c.clicked(page))) failures.push(`${c.what}, ${order}: the click did not reach its control, or keys reached it`);
      if (errors.length) failures.push(`${c.what}, ${order}: page errors ${errors.join(' | ')}`);
      await page.close();
    }
  }
  assert.deepEqual(failures, []);
});
