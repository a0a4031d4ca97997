import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { artifact, ask, backendCell, cellBox, choiceListLayout, colouredPixels, CORPUS, darkPixels, openFile, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

async function start() {
  const w = await openWindow(env.browser.context, env.server.url);
  const { page, shell } = w;
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  /** The centre of a cell of the default grid, in page coordinates. */
  const at = (ref) => {
    const b = cellBox(ref);
    return { x: o.x + b.x + b.w / 2, y: o.y + b.y + b.h / 2 };
  };
  const click = async (ref, opts) => {
    const p = at(ref);
    await page.mouse.click(p.x, p.y, opts);
  };
  const drag = async (from, to) => {
    const a = at(from);
    const b = at(to);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await page.mouse.move(b.x, b.y, { steps: 4 });
    await page.mouse.up();
  };
  const type = async (ref, text) => {
    await click(ref);
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  return { ...w, o, at, click, drag, type, sheet };
}

/** A style of the back end's table by the cell's style number. */
async function styleOf(shell, row, col) {
  const c = await backendCell(shell, row, col);
  const styles = (await ask(shell, { type: 'info' })).info.styles;
  return styles[c?.style ?? 0] ?? {};
}

test('bold and a fill colour on a range are painted and saved; openpyxl reads them', async () => {
  const { page, shell, drag, type, errors } = await start();
  await type('A1', 'Bold');
  await type('B1', 'x');
  await drag('A1', 'B2');
  await page.keyboard.press('Control+b');
  await until(async () => (await styleOf(shell, 0, 0)).font?.bold === true, 'A1 bold in the back end');
  assert.equal((await styleOf(shell, 1, 1)).font?.bold, true, 'the whole range is bold');
  assert.equal(await page.getAttribute('[data-cmd=bold]', 'aria-pressed'), 'true', 'the ribbon follows the active cell');
  // fill colour from the picker: the standard yellow
  await page.click('[data-cmd=fillColor]');
  await page.click('[data-testid=picker-fill] [data-color=FFFF00]');
  await until(async () => (await styleOf(shell, 1, 1)).fill?.kind === 'solid', 'B2 filled');
  assert.deepEqual((await styleOf(shell, 0, 0)).fill, { kind: 'solid', color: { kind: 'rgb', value: 'FFFF00' } });
  await page.click('[data-calc-grid]', { position: { x: 600, y: 400 } });
  await until(async () => (await colouredPixels(page, cellBox('B2'), [255, 255, 0])) > 400, 'B2 painted yellow');
  await page.screenshot({ path: await artifact('format-bold-fill.png') });
  // one undo step takes the fill back from the whole range
  await page.keyboard.press('Control+z');
  await until(async () => (await styleOf(shell, 1, 1)).fill === undefined, 'undo drops the fill');
  assert.equal((await styleOf(shell, 0, 0)).font?.bold, true, 'and only the fill');
  await page.keyboard.press('Control+y');
  await until(async () => (await styleOf(shell, 1, 1)).fill?.kind === 'solid', 'redo brings it back');
  // bold is heavier: more dark pixels than the same text plain
  await type('A3', 'Bold');
  await until(async () => (await darkPixels(page, cellBox('A3'))) > 5, 'A3 painted');
  assert.ok((await darkPixels(page, cellBox('A1'))) > (await darkPixels(page, cellBox('A3'))), 'A1 drawn bold');

  const saved = await ask(shell, { type: 'saveXlsx' });
  const dir = await mkdtemp(join(tmpdir(), 'molvane-format-'));
  try {
    const file = join(dir, 'styled.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    const out = execFileSync('/usr/bin/python3', [
      '-c',
      'import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).active\nfor r in ("A1", "B2", "A3"):\n  c = ws[r]\n  print(r, c.font.b, c.fill.fill_type, (c.fill.fgColor.rgb or "")[-6:])',
      file,
    ]).toString();
    assert.deepEqual(out.trim().split('\n'), ['A1 True solid FFFF00', 'B2 True solid FFFF00', 'A3 False None 000000']);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('Format Cells opens on the active style; its Number page changes the shown text', async () => {
  const { page, shell, type, click, errors } = await start();
  await type('A1', '1234.5');
  await click('A1');
  await page.keyboard.press('Control+1');
  await page.waitForSelector('[data-testid=format-cells]');
  await page.click('[data-testid=fmt-category] [data-value=number]');
  await page.fill('[data-testid=fmt-decimals]', '3');
  await page.check('[data-testid=fmt-thousands]');
  await until(async () => (await page.textContent('[data-testid=fmt-sample]')) === '1,234.500', 'the sample follows the code');
  await page.click('[data-testid=fmt-ok]');
  await until(async () => (await backendCell(shell, 0, 0))?.display === '1,234.500', 'A1 shows the new code');
  assert.equal((await styleOf(shell, 0, 0)).numberFormat, '#,##0.000');
  // opened again it reads the code back (once the page has the reply: the
  // back end may hold the style a moment before the page's patch arrives)
  await until(async () => {
    await page.keyboard.press('Control+1');
    await page.waitForSelector('[data-testid=format-cells]');
    if ((await page.inputValue('[data-testid=fmt-decimals]')) === '3') return true;
    await page.keyboard.press('Escape');
    return false;
  }, 'the dialog reads the new code');
  assert.equal(await page.isChecked('[data-testid=fmt-thousands]'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.$('[data-testid=format-cells]'), null);
  // Increase decimal on the ribbon (a window wide enough that the Number group is open: at
  // 1600 px it collapses into its drop-down so the Home tab fits)
  await page.setViewportSize({ width: 1900, height: 1000 });
  await page.click('[data-cmd=increaseDecimal]');
  await until(async () => (await backendCell(shell, 0, 0))?.display === '1,234.5000', 'one decimal more');
  // the size field: 10.5 points is sent in hundredths, 0.5 is discarded
  await page.fill('[data-cmd=fontSize]', '10.5');
  await page.keyboard.press('Enter');
  await until(async () => (await styleOf(shell, 0, 0)).font?.size === 1050, 'size 10.5');
  const rev = (await ask(shell, { type: 'documentState' })).revision;
  await page.fill('[data-cmd=fontSize]', '0.5');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('[data-cmd=fontSize]'), '10.5', 'the field returns to the size');
  await page.waitForTimeout(100);
  assert.equal((await ask(shell, { type: 'documentState' })).revision, rev, 'nothing sent');
  assert.deepEqual(errors, []);
  await page.close();
});

// The samples show the active cell's own number: a date's serial, a
// percent's fraction, not a fixed stand-in.
test('Format Cells samples the active date or percent cell', async () => {
  const { page, type, click, errors } = await start();
  for (const [cell, typed, want] of [
    ['B1', '5/18/2024', '45430.000'],
    ['B2', '12.5%', '0.125'],
  ]) {
    await type(cell, typed);
    await click(cell);
    await page.keyboard.press('Control+1');
    await page.waitForSelector('[data-testid=format-cells]');
    await page.click('[data-testid=fmt-category] [data-value=number]');
    await page.fill('[data-testid=fmt-decimals]', '3');
    await until(async () => (await page.textContent('[data-testid=fmt-sample]')) === want, `the sample of ${typed}`).catch(async (e) => {
      throw new Error(`${e.message}: ${await page.textContent('[data-testid=fmt-sample]')}`);
    });
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a copied block pasted elsewhere shifts its formulas; external text is parsed; cut moves once', async () => {
  const { page, shell, type, click, drag, errors } = await start();
  const goTo = async (ref) => {
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(ref);
    await page.keyboard.press('Enter');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === ref, `at ${ref}`);
  };
  await type('A1', '1');
  await type('A2', '=A1+1');
  await drag('A1', 'A2');
  await env.browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.server.url.replace(/\/$/, '') });
  await page.keyboard.press('Control+c');
  // the system clipboard holds the shown values as tab-separated text
  await until(async () => (await page.evaluate(() => navigator.clipboard.readText())) === '1\n2', 'the copy reached the system clipboard');
  await click('C3');
  await page.keyboard.press('Control+v');
  await until(async () => (await backendCell(shell, 3, 2))?.input === '=C3+1', 'the formula moved with the paste');
  assert.equal((await backendCell(shell, 2, 2)).input, '1');
  await until(async () => (await page.getAttribute(grid, 'data-selection')) === 'C3:C4', 'the pasted area is selected');
  // tiling: a 2x1 copy over C6:C9 repeats twice
  await drag('C6', 'C9');
  await page.keyboard.press('Control+v');
  await until(async () => (await backendCell(shell, 8, 2))?.input === '=C8+1', 'pasted twice');
  // the clipboard text of another program: quotes, a tab and a line feed inside a cell
  await click('E1');
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', 'a\t"b\tc\nd"\r\n3\t4\r\n');
    document.querySelector('[data-calc-grid]').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  await until(async () => (await backendCell(shell, 1, 5))?.input === '4', 'external block pasted');
  assert.equal((await backendCell(shell, 0, 5)).input, 'b\tc\nd');
  assert.equal((await backendCell(shell, 1, 4)).input, '3');
  // a paste that would leave the sheet is refused and changes nothing
  const before = (await ask(shell, { type: 'documentState' })).revision;
  await goTo('XFD1');
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', '1\t2');
    document.querySelector('[data-calc-grid]').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  await page.waitForSelector('text=The pasted data does not fit on the sheet');
  assert.equal((await ask(shell, { type: 'documentState' })).revision, before);
  // cut and paste moves once; a second paste does nothing from the cut
  await goTo('A1');
  await click('E2');
  await page.keyboard.press('Control+x');
  await click('G5');
  await page.keyboard.press('Control+v');
  await until(async () => (await backendCell(shell, 4, 6))?.input === '3', 'moved');
  assert.equal(await backendCell(shell, 1, 4), null, 'the source is empty');
  // a second paste no longer moves anything: at most the system clipboard's plain text lands
  await click('H8');
  await page.keyboard.press('Control+v');
  await page.waitForTimeout(200);
  assert.equal((await backendCell(shell, 4, 6))?.input, '3', 'the cut is pasted once');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the fill handle continues 1, 2 into 3, 4, 5 with a preview', async () => {
  const { page, shell, type, drag, at, errors } = await start();
  await type('A1', '1');
  await type('A2', '2');
  await drag('A1', 'A2');
  // the handle sits at the bottom-right corner of A2
  const b = cellBox('A2');
  const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  await page.mouse.move(o.x + b.x + b.w + 2, o.y + b.y + b.h + 2);
  await page.mouse.down();
  const a5 = at('A5');
  await page.mouse.move(a5.x, a5.y, { steps: 5 });
  await until(async () => (await page.textContent('[data-testid=fill-tip]').catch(() => null)) === '5', 'the preview shows the last value');
  await page.screenshot({ path: await artifact('fill-drag.png') });
  await page.mouse.up();
  await until(async () => (await backendCell(shell, 4, 0))?.display === '5', 'A5 filled');
  assert.deepEqual([(await backendCell(shell, 2, 0)).display, (await backendCell(shell, 3, 0)).display], ['3', '4']);
  // The grid writes its selection attribute when it next draws, which a busy
  // machine can put after the back end's answer.
  await until(async () => (await page.getAttribute(grid, 'data-selection')) === 'A1:A5', 'the selection grown over the fill');
  assert.equal(await page.$('[data-testid=fill-tip]'), null);
  // Auto Fill Options: copy the cells instead, in place of the series
  await page.click('[data-testid=fill-options]');
  await page.click('.mv-menu [data-id=fill-copy]');
  await until(async () => (await backendCell(shell, 4, 0))?.display === '1', 'copied instead of continued');
  assert.deepEqual([(await backendCell(shell, 2, 0)).display, (await backendCell(shell, 3, 0)).display], ['1', '2']);
  // still one step: one undo takes the whole fill back (once the page holds
  // the back end's latest revision, so its Undo knows there is a step)
  const { revision } = await ask(shell, { type: 'documentState' });
  await until(async () => (await page.textContent('[data-testid=status-revision]'))?.includes(String(revision)), 'the page at the latest revision');
  await page.keyboard.press('Control+z');
  await until(async () => (await backendCell(shell, 2, 0)) === null, 'one undo removes the fill');
  assert.equal((await backendCell(shell, 1, 0))?.display, '2');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the format painter copies a border', async () => {
  const { page, shell, click, errors } = await start();
  await click('B2');
  await page.click('[data-cmd=borders]');
  await page.click('.mv-menu [data-id=border-outside]');
  await until(async () => (await styleOf(shell, 1, 1)).borders?.top?.style === 'thin', 'B2 has its box');
  await click('B2');
  await page.click('[data-cmd=formatPainter]');
  assert.equal(await page.getAttribute('[data-cmd=formatPainter]', 'aria-pressed'), 'true');
  await click('D4');
  await until(async () => (await styleOf(shell, 3, 3)).borders?.bottom?.style === 'thin', 'D4 got the border');
  assert.equal(await page.getAttribute('[data-cmd=formatPainter]', 'aria-pressed'), 'false', 'one use');
  await page.waitForTimeout(100);
  // the border is painted: dark pixels along D4's top edge
  const box = cellBox('D4');
  assert.ok((await darkPixels(page, { x: box.x + 5, y: box.y - 4, w: 40, h: 2 })) > 20, 'D4 top border drawn');
  assert.deepEqual(errors, []);
  await page.close();
});

// A file saved with an older colour scheme (dark 2 1F497D, accent 1 4F81BD):
// the Fill Color button shows A1's dark 2 fill in that colour, the picker's
// theme swatches are drawn in that scheme, and a swatch picked from it fills
// the cell with the theme colour drawn as the swatch showed it.
test('the colour picker shows the workbook\'s own theme colours', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, click, errors } = await start();
  try {
    await openFile(page, shell, join(CORPUS, 'excel-reference', 'theme_color04.xlsx'));
    await click('A1');
    await until(async () => (await page.$eval('[data-cmd=fillColor] .mv-color-label', (e) => getComputedStyle(e).borderBottomColor)) === 'rgb(31, 73, 125)', 'the button shows A1\'s fill');
    await click('B1');
    await page.click('[data-cmd=fillColor]');
    const swatch = async (title) => page.$eval(`[data-testid=picker-fill] [title="${title}"]`, (e) => ({ color: e.dataset.color, drawn: getComputedStyle(e).backgroundColor }));
    assert.deepEqual(await swatch('dark2 0'), { color: '1F497D', drawn: 'rgb(31, 73, 125)' });
    assert.deepEqual(await swatch('accent1 0'), { color: '4F81BD', drawn: 'rgb(79, 129, 189)' });
    await page.click('[data-testid=picker-fill] [title="accent1 0"]');
    await until(async () => (await styleOf(shell, 0, 1)).fill?.kind === 'solid', 'B1 filled');
    assert.deepEqual((await styleOf(shell, 0, 1)).fill, { kind: 'solid', color: { kind: 'theme', value: { slot: 'accent1', tint: 0 } } });
    await click('C3');
    await until(async () => (await colouredPixels(page, cellBox('B1'), [0x4f, 0x81, 0xbd], 6)) > 400, 'B1 painted as the swatch showed');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// The dialogs' single-choice lists are list boxes as wide as their field with
// rows of the dialogs' height (a list-size select draws small rows only as
// wide as its longest entry in WebKitGTK); a click and the keys choose, and
// the dialog acts on what was chosen.
test("dialogs' lists: list boxes of full rows, chosen by click and keys", async () => {
  const { page, shell, type, click, errors } = await start();
  const full = async (list, what) => {
    const l = await choiceListLayout(page, `[data-testid=${list}]`);
    assert.ok(l.listbox, `${what}: a list box of its own entries`);
    assert.ok(l.width >= l.holder - 1, `${what}: as wide as its field: ${JSON.stringify(l)}`);
    assert.ok(l.rows > 1 && l.smallest >= 20 && l.tall >= 2 * 20, `${what}: rows of normal height: ${JSON.stringify(l)}`);
    return l;
  };
  const chosen = async (list) => (await choiceListLayout(page, `[data-testid=${list}]`)).chosen;

  await type('A1', '0.25');
  await click('A1');
  await page.keyboard.press('Control+1');
  await page.waitForSelector('[data-testid=format-cells]');
  // Each list of Format Cells: the tab it is on, the category it needs, and
  // the entry a key moves to from the one chosen.
  for (const [tab, category, list, key, want] of [
    ['number', null, 'fmt-category', 'End', 'Custom'],
    ['number', 'date', 'fmt-type', 'Home', null],
    ['number', 'fraction', 'fmt-type', 'End', null],
    ['font', null, 'fmt-family', 'ArrowDown', null],
    ['font', null, 'fmt-fontstyle', 'End', 'Bold Italic'],
    ['font', null, 'fmt-size', 'ArrowDown', '12'],
    ['border', null, 'fmt-line', 'Home', null],
  ]) {
    const what = `${tab} ${category ?? ''} ${list}`;
    await page.click(`[data-fmt-tab=${tab}]`);
    if (category) await page.click(`[data-testid=fmt-category] [data-value=${category}]`);
    const before = (await full(list, what)).chosen;
    await page.focus(`[data-testid=${list}]`);
    await page.keyboard.press(key);
    const after = await chosen(list);
    if (want) assert.equal(after, want, `${what}: ${key}`);
    else assert.ok(after !== null, `${what}: ${key} chooses an entry (from ${before})`);
  }
  // What a click and the keys chose is what OK applies.
  await page.click('[data-fmt-tab=number]');
  await page.click('[data-testid=fmt-category] [data-value=percentage]');
  await page.click('[data-fmt-tab=font]');
  await page.click('[data-testid=fmt-size] [data-value="14"]');
  await page.focus('[data-testid=fmt-size]');
  await page.keyboard.press('ArrowDown');
  assert.equal(await chosen('fmt-size'), '16');
  await page.click('[data-testid=fmt-ok]');
  await until(async () => (await styleOf(shell, 0, 0)).numberFormat === '0.00%', 'the category clicked');
  assert.equal((await styleOf(shell, 0, 0)).font?.size, 1600, 'the size reached by the keys');

  // Go To lists the workbook's names; a double click on one goes there.
  for (const [name, ref] of [
    ['Far', 'D9'],
    ['Near', 'B2'],
  ]) {
    await click(ref);
    await page.fill('[data-testid=name-box]', name);
    await page.press('[data-testid=name-box]', 'Enter');
  }
  await click('A1');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+g');
  await page.waitForSelector('[data-testid=go-to-list] [data-value=Near]');
  await full('go-to-list', 'Go To');
  await page.click('[data-testid=go-to-list] [data-value=Far]');
  assert.equal(await page.inputValue('[data-testid=go-to-ref]'), 'Far', 'a click writes the name in the reference');
  await page.dblclick('[data-testid=go-to-list] [data-value=Near]');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === 'B2', 'a double click goes to the name');
  assert.equal(await page.$('[data-testid=go-to]'), null, 'and closes the dialog');

  // Move or Copy: the sheet chosen by the keys is the one moved before.
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Shift+F11');
  await page.waitForSelector('[data-sheet-tab="Sheet2"]');
  await page.click('[data-sheet-tab="Sheet1"]', { button: 'right' });
  await page.click('.mv-menu [data-id=moveCopySheet]');
  await page.waitForSelector('[data-testid=move-copy-dialog]');
  await full('move-copy-before', 'Move or Copy');
  await page.focus('[data-testid=move-copy-before]');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  await until(async () => (await ask(shell, { type: 'info' })).info.sheets.map((x) => x.name).join() === 'Sheet2,Sheet1', 'Sheet1 moved to the end');
  assert.deepEqual(errors, []);
  await page.close();
});
