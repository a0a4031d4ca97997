import { test } from 'node:test';
import assert from 'node:assert/strict';
import { artifact, ask, cellBox, colouredPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const rgb = (value) => ({ kind: 'rgb', value });

// A workbook loaded into the real back end with a colour scale over A1:A3
// and a data bar over B1:B3: once the page learns the sheet has rules, the
// evaluated results arrive with the region and are painted.
test('a colour scale and a data bar from a loaded snapshot are painted', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [];
  for (const [r, v] of [[0, 0], [1, 50], [2, 100]]) {
    cells.push({ row: r, col: 0, input: String(v) }, { row: r, col: 1, input: String(v) });
  }
  const scale = {
    ranges: [{ r0: 0, c0: 0, r1: 2, c1: 0 }],
    kind: { type: 'colorScale', points: [{ value: { type: 'min' }, color: rgb('FF0000') }, { value: { type: 'max' }, color: rgb('00FF00') }] },
  };
  const bar = {
    ranges: [{ r0: 0, c0: 1, r1: 2, c1: 1 }],
    kind: { type: 'dataBar', color: rgb('2050C0'), min: { type: 'min' }, max: { type: 'max' }, showValue: true, gradient: false },
  };
  const doc = { sheets: [{ name: 'Sheet1', cells, conditionalFormats: [scale, bar] }], styles: [{}] };
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }), 'the workbook loaded');
  const snap = (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 9, c1: 9 })).snapshot;
  assert.deepEqual(snap.cf.find((e) => e.row === 1 && e.col === 0).cf, { color: rgb('808000') });

  // An edit on the page: its patch names the sheet as one with rules.
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  await page.mouse.click(o.x + 46 + 3 * 64 + 30, o.y + 22 + 9 * 20 + 10);
  await page.keyboard.type('x');
  await page.keyboard.press('Enter');

  const box = (ref) => cellBox(ref);
  await until(async () => (await colouredPixels(page, box('A2'), [128, 128, 0], 12)) > 300, 'A2 filled (128, 128, 0)', 10000);
  assert.ok((await colouredPixels(page, box('A1'), [255, 0, 0], 12)) > 300, 'A1 red');
  assert.ok((await colouredPixels(page, box('A3'), [0, 255, 0], 12)) > 300, 'A3 green');
  // B3's bar reaches 90 % of the cell (2 px in from the left), B1's 10 %;
  // nothing at B3's right edge.
  const blue = [0x20, 0x50, 0xc0];
  const left = (ref, w) => ({ ...box(ref), w });
  await until(async () => (await colouredPixels(page, left('B3', 40), blue, 12)) > 200, 'B3 bar painted');
  const b1 = cellBox('B1');
  assert.ok((await colouredPixels(page, { x: b1.x, y: b1.y, w: 4, h: b1.h }, blue, 12)) > 20, 'B1 bar starts');
  assert.ok((await colouredPixels(page, { x: b1.x + 10, y: b1.y, w: 40, h: b1.h }, blue, 12)) === 0, 'B1 bar is short');
  const b3 = cellBox('B3');
  assert.equal(await colouredPixels(page, { x: b3.x + b3.w - 3, y: b3.y, w: 3, h: b3.h }, blue, 12), 0, 'B3 bar ends before the edge');
  await page.screenshot({ path: await artifact('condfmt.png') });
  assert.deepEqual(errors, []);
});
