import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import { artifact, ask, clickCell, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const EMU = 9525;

const info = async (shell) => (await ask(shell, { type: 'info' })).info;
const backendSlicers = async (shell) => (await info(shell)).sheets[0].slicers ?? [];
const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type).map((r) => r.command);

/** The rows the back end reports hidden among rows 0..r1. */
async function hiddenRows(shell, r1) {
  const sheet = (await info(shell)).sheets[0].id;
  const snap = (await ask(shell, { type: 'snapshot', sheet, r0: 0, c0: 0, r1, c1: 1 })).snapshot;
  return (snap.rows ?? []).filter((r) => r.hidden).map((r) => r.row).sort((a, b) => a - b);
}

/** The RGB pixels of a PNG (8-bit RGB or RGBA, not interlaced). */
function decodePng(buf) {
  let pos = 8;
  let w = 0;
  let h = 0;
  let channels = 4;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      w = data.readUInt32BE(0);
      h = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = w * channels;
  const out = Buffer.alloc(h * stride);
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? out[y * stride + x - channels] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const pred = f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1 : f === 4 ? (Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c) : 0;
      out[y * stride + x] = (v + pred) & 255;
    }
  }
  return { w, h, channels, data: out };
}

/** How many pixels of an element's screenshot are about a colour. */
async function pixelsOf(page, selector, [r, g, b]) {
  const png = decodePng(await page.locator(selector).first().screenshot());
  let n = 0;
  for (let i = 0; i < png.data.length; i += png.channels) if (Math.abs(png.data[i] - r) + Math.abs(png.data[i + 1] - g) + Math.abs(png.data[i + 2] - b) < 12) n++;
  return { n, total: png.w * png.h };
}

async function drag(page, from, dx, dy) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(from.x + (dx * i) / 5, from.y + (dy * i) / 5);
  await page.mouse.up();
}

const centre = async (page, selector) => {
  const r = await page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());
  return { x: r.x + r.width / 2, y: r.y + r.height / 2, w: r.width, h: r.height };
};

// Region and Qty in A1:B5, made a table; Insert › Slicer for Region puts the
// slicer two columns right of the table, a click on West hides the other
// rows, Multi-Select adds East, a drag moves the anchor, Dark 3 colours the
// selected buttons, and undo takes the style back.
test('slicer: insert on a table, click, multi-select, drag, Dark 3, undo', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-slicer-'));
  try {
    const cells = [{ row: 0, col: 0, input: 'Region' }, { row: 0, col: 1, input: '<i>Qty</i>' }];
    [['East', '3'], ['West', '4'], ['East', '5'], ['North', '6']].forEach((r, i) => r.forEach((v, c) => cells.push({ row: i + 1, col: c, input: v })));
    await openBook(page, shell, dir, cells, 'regions.xlsx');

    // without a table under the active cell, Insert › Slicer only says so
    await clickCell(page, 'E8');
    await page.click('[data-tab=insert]');
    await page.click('[data-cmd=slicer]');
    await until(async () => (await page.$$eval('[data-testid=toast]', (l) => l.map((t) => t.textContent))).some((t) => t.includes('Select a cell in a table')), 'the refusal');
    assert.equal(applied(shell, 'insertSlicers').length, 0);

    await clickCell(page, 'A2');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    await page.click('[data-testid=create-table-ok]');
    await until(async () => ((await info(shell)).sheets[0].tables ?? []).length === 1, 'the table made');

    await page.click('[data-tab=insert]');
    await page.click('[data-cmd=slicer]');
    await page.waitForSelector('[data-testid=insert-slicers]');
    assert.deepEqual(await page.$$eval('[data-testid=slicer-fields] label', (l) => l.map((e) => e.textContent)), ['Region', '<i>Qty</i>']);
    assert.equal(await page.isDisabled('[data-testid=insert-slicers-ok]'), true);
    await page.click('[data-testid=slicer-fields] label:first-child input');
    await page.click('[data-testid=insert-slicers-ok]');
    await until(async () => (await backendSlicers(shell)).length === 1, 'the slicer inserted', 10000);
    let [s] = await backendSlicers(shell);
    assert.deepEqual(s.slicer.anchor, { type: 'oneCell', from: { col: 3, row: 0, colOffset: 0, rowOffset: 0 }, width: 192 * EMU, height: 265 * EMU });
    assert.deepEqual(s.items.map((i) => i.name), ['East', 'North', 'West']);
    await page.waitForSelector('[data-testid=slicer][data-slicer=Region][data-selected]');
    await page.waitForSelector('[data-tab=slicer][aria-selected=true]');
    assert.equal(await page.textContent('[data-testid=slicer-caption]'), 'Region');
    const box = await centre(page, '[data-testid=slicer]');
    assert.deepEqual([box.w, box.h], [192, 265]);
    assert.equal(await page.isDisabled('[data-testid=slicer-clear]'), true);
    await page.screenshot({ path: await artifact('slicer-inserted.png') });

    // a click on West: the East and North rows are hidden
    await page.click('[data-testid=slicer-item][data-item=West]');
    await until(async () => (await hiddenRows(shell, 5)).join() === '1,3,4', 'the other rows hidden');
    assert.deepEqual(applied(shell, 'setSlicerSelection').at(-1), { type: 'setSlicerSelection', cache: s.slicer.cache, selected: ['West'] });
    await page.waitForSelector('[data-testid=slicer-item][data-item=East]:not([data-selected])');

    // Multi-Select: East joins West, only North stays hidden
    await page.click('[data-testid=slicer-multi]');
    assert.equal(await page.getAttribute('[data-testid=slicer-multi]', 'aria-pressed'), 'true');
    await page.click('[data-testid=slicer-item][data-item=East]');
    await until(async () => (await hiddenRows(shell, 5)).join() === '4', 'only North hidden');
    assert.deepEqual(applied(shell, 'setSlicerSelection').at(-1).selected, ['East', 'West']);
    await page.screenshot({ path: await artifact('slicer-multi.png') });

    // a drag of 2 px sends nothing; one of (100, 50) by the caption moves the anchor
    const before = applied(shell, 'updateSlicer').length;
    const cap = await centre(page, '[data-testid=slicer-caption]');
    await drag(page, cap, 2, 0);
    assert.equal(applied(shell, 'updateSlicer').length, before);
    await drag(page, cap, 100, 50);
    await until(async () => (await backendSlicers(shell))[0].slicer.anchor.from.col === 4, 'moved', 5000);
    [s] = await backendSlicers(shell);
    // x 192 + 100 = 292 is 36 px into E; y 0 + 50 = 50 is 10 px into row 3
    assert.deepEqual(s.slicer.anchor, { type: 'oneCell', from: { col: 4, row: 2, colOffset: 36 * EMU, rowOffset: 10 * EMU }, width: 192 * EMU, height: 265 * EMU });
    assert.equal(applied(shell, 'updateSlicer').length, before + 1);

    // the south-east corner resizes, never below 40 px; undo puts the size back
    const se = await centre(page, '[data-testid=slicer-handle-se]');
    await drag(page, se, -400, -500);
    await until(async () => (await backendSlicers(shell))[0].slicer.anchor.width === 40 * EMU, 'resized', 5000);
    assert.equal((await backendSlicers(shell))[0].slicer.anchor.height, 40 * EMU);
    assert.deepEqual((await backendSlicers(shell))[0].slicer.anchor.from, s.slicer.anchor.from);
    await until(async () => (await centre(page, '[data-testid=slicer]')).w === 40, 'the page shows the new size');
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await backendSlicers(shell))[0].slicer.anchor.width === 192 * EMU, 'the resize undone');
    await until(async () => (await centre(page, '[data-testid=slicer]')).h === 265, 'the page shows the old size');

    // Dark 3: the selected buttons turn A5A5A5
    await page.click('[data-tab=slicer]');
    await page.click('[data-cmd=slicerQuickStyles]');
    await page.waitForSelector('[data-testid=slicer-style-gallery]');
    assert.equal(await page.$$eval('[data-testid=slicer-style-gallery] [data-style]', (l) => l.length), 14);
    await page.click('[data-testid=slicer-style-gallery] [data-style=SlicerStyleDark3]');
    await until(async () => (await backendSlicers(shell))[0].slicer.style === 'SlicerStyleDark3', 'the style set');
    const sel = '[data-testid=slicer-item][data-item=West]';
    await until(async () => {
      const p = await pixelsOf(page, sel, [0xa5, 0xa5, 0xa5]);
      return p.n > p.total / 2;
    }, 'a selected button drawn in A5A5A5');
    await page.screenshot({ path: await artifact('slicer-dark3.png') });

    // undo takes the style back; the page shows Light 1's selected colour again
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await backendSlicers(shell))[0].slicer.style === 'SlicerStyleLight1', 'the style undone');
    await until(async () => {
      const p = await pixelsOf(page, sel, [0xb4, 0xc7, 0xe7]);
      return p.n > p.total / 2;
    }, 'a selected button drawn in B4C7E7');

    // 0 columns is refused and the field shows the old value; 2 columns is sent
    await page.click('[data-tab=slicer]');
    const updates = applied(shell, 'updateSlicer').length;
    await page.fill('[data-testid=slicer-columns]', '0');
    await page.press('[data-testid=slicer-columns]', 'Enter');
    await until(async () => (await page.inputValue('[data-testid=slicer-columns]')) === '1', 'the old value back');
    await page.fill('[data-testid=slicer-button-height]', '60');
    await page.press('[data-testid=slicer-button-height]', 'Enter');
    await until(async () => (await page.inputValue('[data-testid=slicer-button-height]')) === '0.66', 'the old height back');
    assert.equal(applied(shell, 'updateSlicer').length, updates);
    await page.fill('[data-testid=slicer-columns]', '2');
    await page.press('[data-testid=slicer-columns]', 'Enter');
    await until(async () => (await backendSlicers(shell))[0].slicer.columns === 2, 'two columns');
    // Enter and the blur that follows it send one command
    await page.waitForTimeout(200);
    assert.equal(applied(shell, 'updateSlicer').length, updates + 1);
    await until(async () => {
      const tops = await page.$$eval('[data-testid=slicer][data-slicer=Region] [data-testid=slicer-item]', (l) => l.map((e) => e.style.top));
      return tops.join() === '8px,8px,37px';
    }, 'the buttons in two columns');

    // a second slicer from a header that looks like markup: the caption is text
    await clickCell(page, 'A2');
    await page.click('[data-tab=tableDesign]');
    await page.click('[data-cmd=insertSlicer]');
    await page.waitForSelector('[data-testid=insert-slicers]');
    await page.click('[data-testid=slicer-fields] label:nth-child(2) input');
    await page.click('[data-testid=insert-slicers-ok]');
    await until(async () => (await backendSlicers(shell)).length === 2, 'the second slicer', 10000);
    const second = (await backendSlicers(shell))[1];
    await page.waitForSelector(`[data-testid=slicer][data-selected][data-slicer="${second.slicer.name}"]`);
    const shown = await page.$eval(`[data-testid=slicer][data-slicer="${second.slicer.name}"]`, (e) => ({
      caption: e.querySelector('[data-testid=slicer-caption]').textContent,
      markup: e.querySelectorAll('i').length,
    }));
    assert.equal(shown.caption, second.slicer.caption);
    assert.equal(shown.markup, 0);

    // Delete on the focused box removes it; Escape on the other deselects
    await page.focus(`[data-testid=slicer][data-slicer="${second.slicer.name}"]`);
    await page.keyboard.press('Delete');
    await until(async () => (await backendSlicers(shell)).length === 1, 'deleted');
    await page.click('[data-testid=slicer][data-slicer=Region] [data-testid=slicer-caption]');
    await page.waitForSelector('[data-testid=slicer][data-slicer=Region][data-selected]');
    await page.keyboard.press('Alt+c');
    await until(async () => (await hiddenRows(shell, 5)).length === 0, 'filter cleared by Alt+C');
    await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=slicer][data-selected]')) === null, 'deselected');

    // Slicer Settings: a new name, caption and order; a blank name disables OK
    await page.click('[data-testid=slicer][data-slicer=Region] [data-testid=slicer-caption]');
    await page.click('[data-tab=slicer]');
    await page.click('[data-cmd=slicerSettings]');
    await page.waitForSelector('[data-testid=slicer-settings]');
    assert.equal(await page.textContent('[data-testid=slicer-source-name]'), 'Region');
    assert.equal(await page.textContent('[data-testid=slicer-cache-name]'), s.slicer.cache);
    await page.fill('[data-testid=slicer-name]', '   ');
    assert.equal(await page.isDisabled('[data-testid=slicer-settings-ok]'), true);
    await page.fill('[data-testid=slicer-name]', ' Area ');
    await page.fill('[data-testid=slicer-caption-input]', 'Areas <b>all</b>');
    await page.check('[data-testid=slicer-sort-descending]');
    await page.click('[data-testid=slicer-settings-ok]');
    await until(async () => (await backendSlicers(shell))[0].sort === 'descending', 'the settings sent');
    [s] = await backendSlicers(shell);
    assert.deepEqual([s.slicer.name, s.slicer.caption, s.items.map((i) => i.name)], ['Area', 'Areas <b>all</b>', ['West', 'North', 'East']]);
    await page.waitForSelector('[data-testid=slicer][data-slicer=Area]');
    assert.equal(await page.textContent('[data-testid=slicer][data-slicer=Area] [data-testid=slicer-caption]'), 'Areas <b>all</b>');
    assert.deepEqual(await page.$$eval('[data-testid=slicer][data-slicer=Area] [data-testid=slicer-item]', (l) => l.map((e) => e.textContent)), ['West', 'North', 'East']);
    await page.screenshot({ path: await artifact('slicer-settings.png') });
    assert.deepEqual(errors, []);
  } finally {
    await rm(dir, { recursive: true, force: true });
    await page.close();
  }
});

// A pivot table made with Insert › PivotTable: PivotTable Analyze › Insert
// Slicer lists its cache fields and sends a pivot source connected to it,
// placed two columns right of the pivot's location.
test('slicer: Insert Slicer from a pivot table lists its fields and sends a pivot source', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-slicer-pivot-'));
  try {
    const rows = [['Region', 'Sales'], ['East', '10'], ['West', '20'], ['East', '30']];
    await openBook(page, shell, dir, rows.flatMap((r, row) => r.map((v, col) => ({ row, col, input: v }))), 'pivot-slicer.xlsx');
    const dataSheet = (await info(shell)).sheets[0].id;
    await clickCell(page, 'A2');
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=pivotTable]');
    await page.waitForSelector('[data-testid=pivot-create]');
    await page.click('[data-testid=pivot-create-ok]');
    await until(async () => (await info(shell)).sheets.length === 2, 'a sheet for the pivot');
    const pivotSheet = (await info(shell)).sheets.find((x) => x.id !== dataSheet).id;
    const at = await ask(shell, { type: 'pivotAt', sheet: pivotSheet, row: 2, col: 0 });
    assert.ok(at.pivot, 'the pivot at A3');
    await clickCell(page, 'A3');
    await page.click('[role=tab][data-tab=pivotAnalyze]');
    await page.click('[data-cmd=insertSlicer]');
    await page.waitForSelector('[data-testid=insert-slicers]');
    assert.deepEqual(await page.$$eval('[data-testid=slicer-fields] label', (l) => l.map((e) => e.textContent)), ['Region', 'Sales']);
    await page.click('[data-testid=slicer-fields] label:first-child input');
    await page.click('[data-testid=insert-slicers-ok]');
    await until(() => applied(shell, 'insertSlicers').length === 1, 'the insertion sent');
    const sent = applied(shell, 'insertSlicers')[0];
    const pinfo = await ask(shell, { type: 'pivotInfo', id: at.pivot.id });
    const loc = pinfo.info.table.location;
    assert.deepEqual(sent.sources, [{ kind: 'pivot', cache: pinfo.info.table.cacheId, field: 0, pivots: [at.pivot.id] }]);
    assert.deepEqual(sent.anchor.from, { col: loc.c1 + 2, row: loc.r0, colOffset: 0, rowOffset: 0 });
    assert.equal(sent.sheet, pivotSheet);
    await page.waitForSelector('[data-testid=slicer][data-slicer=Region][data-selected]');
    await page.screenshot({ path: await artifact('slicer-pivot.png') });

    // Report Connections lists the pivot table with its sheet, checked; unchecked it is sent without it
    await page.click('[data-tab=slicer]');
    await page.click('[data-cmd=slicerConnections]');
    await page.waitForSelector('[data-testid=slicer-connections]');
    const sheetName = (await info(shell)).sheets.find((x) => x.id === pivotSheet).name;
    assert.deepEqual(await page.$$eval('[data-testid=slicer-connections] label', (l) => l.map((e) => [e.textContent, e.querySelector('input').checked])), [[`PivotTable1 ${sheetName}`, true]]);
    await page.click('[data-testid=slicer-connections] label input');
    await page.click('[data-testid=slicer-connections-ok]');
    const cache = (await info(shell)).sheets.find((x) => x.id === pivotSheet).slicers[0].slicer.cache;
    await until(() => applied(shell, 'setSlicerConnections').length === 1, 'the connections sent');
    assert.deepEqual(applied(shell, 'setSlicerConnections')[0], { type: 'setSlicerConnections', cache, pivots: [] });
    assert.deepEqual(errors, []);
  } finally {
    await rm(dir, { recursive: true, force: true });
    await page.close();
  }
});
