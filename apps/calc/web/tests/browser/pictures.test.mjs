import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deflateSync } from 'node:zlib';
import { existsSync } from 'node:fs';
import { ask, clickCell, until, openWindow, useBrowser, CORPUS, openCorpusFile } from './harness.mjs';

const env = useBrowser();
const EMU = 9525;

const CRC = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
/** A w × h RGB PNG: left half red, right half blue. */
function png(w, h) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const row = Buffer.alloc(1 + w * 3);
  for (let x = 0; x < w; x++) row.set(x < w / 2 ? [220, 30, 30] : [30, 30, 220], 1 + x * 3);
  const raw = Buffer.concat(Array.from({ length: h }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr), chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

const sheetId = async (shell) => (await ask(shell, { type: 'info' })).info.sheets[0].id;
const backendReply = async (shell) => ask(shell, { type: 'sheetPictures', sheet: await sheetId(shell) });
const backendPictures = async (shell) => (await backendReply(shell)).pictures;

async function insertFile(page, file) {
  await page.click('[data-tab=insert]');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('[data-cmd=pictures]')]);
  await chooser.setFiles(file);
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

// A 1280 × 960 PNG inserted at B2 shows at 640 × 480; a drag moves it, a drag
// of the left handle in crop mode by a quarter of its width crops 25,000 from
// the left, and undo puts the crop and the place back.
test('pictures: insert, drag, crop a quarter, undo', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await clickCell(page, 'B2');
  await insertFile(page, { name: 'photo.png', mimeType: 'image/png', buffer: png(1280, 960) });

  await until(async () => (await backendPictures(shell)).length === 1, 'the picture added', 10000);
  const reply = await backendReply(shell);
  let [pic] = reply.pictures;
  assert.equal(pic.descr, 'photo.png');
  assert.deepEqual(reply.media.map((m) => [m.id, m.contentType]), [[pic.mediaId, 'image/png']]);
  assert.deepEqual(pic.anchor, { type: 'oneCell', from: { col: 1, row: 1, colOffset: 0, rowOffset: 0 }, width: 640 * EMU, height: 480 * EMU });
  await page.waitForSelector('[data-testid=picture][data-selected] img');
  const box = await centre(page, '[data-testid=picture]');
  assert.deepEqual([box.w, box.h], [640, 480]);
  // the Picture Format tab is offered and open
  await page.waitForSelector('[data-tab=pictureFormat][aria-selected=true]');
  assert.match(await page.$eval('[data-testid=picture] img', (e) => e.getAttribute('src')), /^blob:/);

  // a drag of less than 3 px sends nothing; one of (100, 50) moves the picture
  const before = shell.requests.length;
  await drag(page, box, 2, 0);
  assert.equal(shell.requests.slice(before).filter((r) => r?.command?.type === 'setPictureAnchor').length, 0);
  await drag(page, box, 100, 50);
  await until(async () => (await backendPictures(shell))[0].anchor.from.col === 2, 'moved', 5000);
  [pic] = await backendPictures(shell);
  // x 64 + 100 = 164 is 36 px into C; y 20 + 50 = 70 is 10 px into row 4
  assert.deepEqual(pic.anchor, { type: 'oneCell', from: { col: 2, row: 3, colOffset: 36 * EMU, rowOffset: 10 * EMU }, width: 640 * EMU, height: 480 * EMU });

  // crop mode: the left handle dragged inwards by 160 px
  await page.click('[data-testid=picture-crop]');
  await page.waitForSelector('[data-testid=picture-layer] [data-testid=object-handles] .mv-grip-crop');
  const grip = await centre(page, '[data-testid=object-handle-w]');
  await drag(page, grip, 160, 0);
  await until(async () => (await backendPictures(shell))[0].crop?.left === 25000, 'cropped', 5000);
  [pic] = await backendPictures(shell);
  assert.deepEqual(pic.crop, { left: 25000, top: 0, right: 0, bottom: 0 });
  // 164 + 160 = 324 is 4 px into F, the visible width 480 px
  assert.deepEqual(pic.anchor, { type: 'oneCell', from: { col: 5, row: 3, colOffset: 4 * EMU, rowOffset: 10 * EMU }, width: 480 * EMU, height: 480 * EMU });
  const cropped = await page.$eval('[data-testid=picture] img', (e) => [e.style.left, e.style.width]);
  assert.deepEqual(cropped, ['-160px', '640px']);

  // one undo takes back the crop and its move together
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => !(await backendPictures(shell))[0].crop, 'the crop undone', 5000);
  [pic] = await backendPictures(shell);
  assert.equal(pic.anchor.from.col, 2);
  assert.equal(pic.anchor.width, 640 * EMU);
  await until(async () => (await centre(page, '[data-testid=picture]')).w === 640, 'the page shows the undone crop');

  // Escape leaves crop mode, a second one deselects; Delete removes
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-testid=picture-layer] [data-testid=object-handles] .mv-grip-resize')) !== null, 'crop mode left');
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-testid=picture][data-selected]')) === null, 'deselected');
  await page.click('[data-testid=picture]');
  await page.keyboard.press('Delete');
  await until(async () => (await backendPictures(shell)).length === 0, 'removed');
  assert.deepEqual(errors, []);
  await page.close();
});

// An SVG that carries a script element and an onload handler is shown as an
// image of its own bytes: neither runs, and nothing of it becomes markup.
test('pictures: an SVG with a script and onload runs nothing', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" onload="top.__svgRan = (top.__svgRan || 0) + 1">' +
    '<script><![CDATA[top.__svgRan = (top.__svgRan || 0) + 1; top.__molvaneTestTransport && top.__molvaneTestTransport("ping", {});]]></script>' +
    '<rect width="200" height="100" fill="#3a3"/></svg>';
  await clickCell(page, 'C3');
  await insertFile(page, { name: 'evil.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) });
  await until(async () => (await backendPictures(shell)).length === 1, 'the SVG added', 10000);
  const [pic] = await backendPictures(shell);
  assert.deepEqual([pic.anchor.width, pic.anchor.height], [200 * EMU, 100 * EMU]);
  await page.waitForSelector('[data-testid=picture] img');
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.__svgRan), undefined);
  const inside = await page.$eval('[data-testid=picture-layer]', (l) => ({
    svg: l.querySelectorAll('svg, object, embed, iframe, script').length,
    src: [...l.querySelectorAll('img')].map((i) => i.getAttribute('src')),
  }));
  assert.equal(inside.svg, 0);
  assert.ok(inside.src.every((s) => s.startsWith('blob:')));

  // an image that does not decode (here XML that does not parse) is refused with a toast
  const sent = shell.requests.filter((r) => r?.command?.type === 'addPicture').length;
  await insertFile(page, { name: 'broken.svg', mimeType: 'image/svg+xml', buffer: Buffer.from('<svg><script>a && b</script></svg>') });
  await until(async () => (await page.$$eval('[data-testid=toast]', (l) => l.map((t) => t.textContent))).some((t) => t.includes('This picture format is not supported.')), 'the refusal shown');
  assert.equal(shell.requests.filter((r) => r?.command?.type === 'addPicture').length, sent);
  assert.equal(await page.evaluate(() => window.__svgRan), undefined);
  assert.deepEqual(errors, []);
  await page.close();
});

// A text box of a file that links its text to a web page is kept: its frame
// shows its text, and the save keeps the link.
test('pictures: a text box with a hyperlink shows its text', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openCorpusFile(page, shell, 'textbox36.xlsx');
    await page.waitForSelector('[data-testid=picture-kept]');
    assert.equal((await page.textContent('[data-testid=picture-kept]'))?.trim(), 'This is some text');
    const [kept] = await backendPictures(shell);
    assert.deepEqual(kept.links.map((l) => [l.target, l.external]), [['https://github.com/jmcnamara', true]]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// A picture of a file with its own link to a place in the workbook: Ctrl+click
// follows it (the selection goes to the place, the picture stays unselected),
// a plain click selects the picture; deleted and brought back by undo, the
// picture has its link again.
test('pictures: Ctrl+click follows a picture\'s own link', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const grid = '[data-testid=grid]';
  try {
    await openCorpusFile(page, shell, 'hyperlink38.xlsx');
    await page.waitForSelector('[data-testid=picture][data-link] img');
    const [pic] = await backendPictures(shell);
    assert.deepEqual(pic.links.map((l) => [l.id, l.target, l.external ?? false]), [['hlinkClick', '#Sheet1!A1', false]]);
    await clickCell(page, 'C3');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'C3', 'C3 selected');
    const at = await centre(page, '[data-testid=picture]');
    await page.keyboard.down('Control');
    await page.mouse.click(at.x, at.y);
    await page.keyboard.up('Control');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'A1', 'the link followed to A1');
    assert.equal(await page.$('[data-testid=picture][data-selected]'), null, 'the picture not selected');
    await page.mouse.click(at.x, at.y);
    await page.waitForSelector('[data-testid=picture][data-selected]');
    await page.keyboard.press('Delete');
    await until(async () => (await backendPictures(shell)).length === 0, 'the picture deleted');
    await page.keyboard.press('Control+z');
    await until(async () => (await backendPictures(shell)).length === 1, 'the picture back');
    const [back] = await backendPictures(shell);
    assert.deepEqual(back.links, pic.links);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// A file that stacks its picture under its chart shows it under the chart,
// in the one stacking context of every drawing object; dragged over the
// chart it stays beneath it (its handles on top) until Bring to Front puts it
// above, and undo puts it back beneath; the chart's Send to Back puts the
// chart under it.
test('pictures: the drawing order of a file holds across charts and pictures', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openCorpusFile(page, shell, 'image06.xlsx');
    await page.waitForSelector('[data-testid=picture]');
    await page.waitForSelector('[data-testid=chart-frame]');
    const z = (selector) => page.$eval(selector, (e) => Number(getComputedStyle(e).zIndex));
    // both frames in the one stack, the picture below
    const stacked = await page.$eval('[data-testid=object-stack]', (s) => [!!s.querySelector('[data-testid=picture]'), !!s.querySelector('[data-testid=chart-frame]')]);
    assert.deepEqual(stacked, [true, true]);
    assert.ok((await z('[data-testid=picture]')) < (await z('[data-testid=chart-frame]')), 'the picture under the chart');
    const [before] = await backendPictures(shell);
    assert.equal(before.zIndex ?? 0, 0);

    // dragged into the chart, the chart still covers it where they overlap
    const pic = await centre(page, '[data-testid=picture]');
    const chart = await centre(page, '[data-testid=chart-frame]');
    await drag(page, pic, chart.x - pic.x, chart.y - pic.y);
    await until(async () => (await backendPictures(shell))[0].anchor.from.row > 5, 'moved onto the chart', 5000);
    const on = async () => page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest('[data-testid=picture], [data-testid=chart-frame]')?.getAttribute('data-testid'), chart);
    await until(async () => Math.abs((await centre(page, '[data-testid=picture]')).y - chart.y) < 2, 'drawn on the chart');
    assert.equal(await on(), 'chart-frame');
    // the picture is still selected, its handles above the chart
    await page.waitForSelector('[data-testid=picture][data-selected]');
    assert.ok((await z('[data-testid=object-handles]')) > (await z('[data-testid=chart-frame]')));

    await page.click('[data-tab=pictureFormat]');
    await page.click('[data-cmd=bringForwardMenu]');
    await page.click('.mv-menu [data-id=bringToFront]');
    await until(async () => (await backendPictures(shell))[0].zIndex === 1, 'brought to front', 5000);
    await until(async () => (await on()) === 'picture', 'drawn above the chart');
    // the chart, whose place moved down too, is read again
    await until(async () => (await z('[data-testid=picture]')) > (await z('[data-testid=chart-frame]')), 'the chart below the picture');

    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => ((await backendPictures(shell))[0].zIndex ?? 0) === 0, 'the move undone', 5000);
    await until(async () => (await on()) === 'chart-frame', 'drawn under the chart again');

    // the chart's own Send to Back, on the Chart Format tab, puts it under the picture
    await page.mouse.click(chart.x - chart.w / 3, chart.y + chart.h / 3);
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await page.click('[data-tab=chartFormat]');
    await page.click('[data-cmd=sendBackwardMenu]');
    await page.click('.mv-menu [data-id=sendToBack]');
    const charts = async () => (await ask(shell, { type: 'sheetCharts', sheet: await sheetId(shell) })).charts;
    await until(async () => ((await charts())[0].zIndex ?? 0) === 0 && (await backendPictures(shell))[0].zIndex === 1, 'the chart sent to back', 5000);
    await until(async () => (await on()) === 'picture', 'the picture drawn above the chart');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
