// The grid as a new user meets it, against the program's own back end: what a
// screen reader hears, frozen panes at the sheet's far end and back, the row
// header at seven-digit rows, the ribbon's tabs, and a reopened file.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, backendCell, colouredPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

async function start() {
  const w = await openWindow(env.browser.context, env.server.url);
  await w.page.waitForSelector('[data-calc-grid]');
  await until(() => w.shell.titles.length > 0, 'loaded');
  const o = await w.page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  // a click into a cell of the default grid, columns and rows counted from 0
  const click = (col, row) => w.page.mouse.click(o.x + 46 + col * 64 + 30, o.y + 22 + row * 20 + 10);
  const attr = (name) => w.page.getAttribute(grid, name);
  return { ...w, o, click, attr };
}

/** The grid's active descendant: its id, role, accessible name and the roles around it. */
function activeDescendant(page) {
  return page.$eval('[data-calc-grid]', (sc) => {
    const id = sc.getAttribute('aria-activedescendant');
    const el = id ? document.getElementById(id) : null;
    return {
      gridRole: sc.getAttribute('role'),
      id,
      role: el?.getAttribute('role'),
      name: el?.getAttribute('aria-label'),
      rowRole: el?.parentElement?.getAttribute('role'),
      inside: !!el && sc.contains(el),
    };
  });
}

test('the active cell is the grid\'s active descendant, named by its address and shown text', async () => {
  const { page, shell, click, attr, errors } = await start();
  await click(1, 2);
  await page.keyboard.type('hello');
  await page.keyboard.press('Enter');
  await click(3, 4);
  await page.keyboard.type('=2*21');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 4, 3))?.display === '42', 'D5 computed in the back end');

  await until(async () => (await activeDescendant(page)).name === 'D6', 'Enter moved to D6');
  const first = await activeDescendant(page);
  assert.deepEqual({ ...first, id: undefined }, { gridRole: 'grid', id: undefined, role: 'gridcell', name: 'D6', rowRole: 'row', inside: true });
  await click(1, 2);
  await until(async () => (await activeDescendant(page)).name === 'B3 hello', 'B3 named with its text');
  await page.keyboard.press('ArrowRight');
  await until(async () => (await activeDescendant(page)).name === 'C3', 'an empty cell named by its address');
  await click(3, 4);
  await until(async () => (await activeDescendant(page)).name === 'D5 42', 'a formula cell named by the value it shows');
  const d5 = await activeDescendant(page);
  assert.notEqual(d5.id, first.id, 'each cell has an id of its own, so that a move is announced');
  assert.equal(await attr('data-active-cell'), 'D5');
  // the accessibility tree sees the same name
  const tree = await page.locator('[data-calc-grid]').ariaSnapshot();
  assert.match(tree, /gridcell "D5 42"/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('frozen at B3: the far corner and back with Ctrl+Home; seven-digit rows and the last row fully shown', async () => {
  const { page, shell, click, attr, errors } = await start();
  await click(1, 2);
  await until(async () => (await attr('data-active-cell')) === 'B3', 'B3 selected');
  await page.click('[data-tab=view]');
  await page.click('[data-cmd=freezeMenu]');
  await page.click('.mv-menu [data-id=freezeSelection]');
  await until(async () => {
    const view = (await ask(shell, { type: 'info' })).info.sheets[0].view;
    return view?.frozenRows === 2 && view?.frozenCols === 1;
  }, 'panes frozen at B3 in the back end');
  await page.waitForTimeout(200);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+ArrowDown');
  await page.keyboard.press('Control+ArrowRight');
  await until(async () => (await attr('data-active-cell')) === 'XFD1048576', 'the far corner');
  const scroll = () => page.$eval('[data-calc-grid]', (sc) => ({ top: sc.scrollTop, left: sc.scrollLeft, max: sc.scrollHeight - sc.clientHeight, height: sc.clientHeight }));
  await until(async () => (await scroll()).top > 20000000, 'scrolled to the last rows');
  await page.waitForTimeout(200);
  await page.screenshot({ path: await artifact('view-far-corner.png') });

  // the row header fits "1048576": the header's right edge lies beyond the number's text
  const header = await page.evaluate(() => {
    const c = document.createElement('canvas').getContext('2d');
    c.font = '12px system-ui, sans-serif';
    return { text: c.measureText('1048576').width };
  });
  const hx = await page.evaluate(() => {
    // the first column boundary right of the row header: where the frozen column A starts
    const canvas = document.querySelector('.mv-grid-canvas');
    const ratio = canvas.width / canvas.getBoundingClientRect().width;
    const ctx = canvas.getContext('2d');
    const y = Math.round(60 * ratio);
    const row = ctx.getImageData(0, y, Math.round(120 * ratio), 1).data;
    // the header's right border line is the first grey (#c8c8c8) pixel column after some header background
    for (let x = 10; x < row.length / 4; x++) {
      const [r, g, b] = [row[4 * x], row[4 * x + 1], row[4 * x + 2]];
      if (Math.abs(r - 200) < 12 && Math.abs(g - 200) < 12 && Math.abs(b - 200) < 12) return x / ratio;
    }
    return -1;
  });
  assert.ok(hx >= header.text + 8, `row header ${hx} px wide for a ${header.text} px number`);
  // at the largest scroll the last row ends 16 px above the bottom edge, clear of an overlay scroll bar
  const s = await scroll();
  const lastRowBottom = 22 + 20 * 1048576 - s.max;
  assert.ok(lastRowBottom <= s.height - 16, `the last row ends at ${lastRowBottom} of ${s.height}`);

  // Ctrl+Home selects A1 and brings the scrolled part back to its start
  await page.keyboard.press('Control+Home');
  await until(async () => (await attr('data-active-cell')) === 'A1', 'A1');
  await until(async () => {
    const t = await scroll();
    return t.top === 0 && t.left === 0;
  }, 'the scrolled part back at B3');
  await page.waitForTimeout(200);
  await page.screenshot({ path: await artifact('view-ctrl-home.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

test('switching ribbon tabs never moves the grid', async () => {
  const { page, errors } = await start();
  const tabs = await page.$$eval('.mv-tab[data-tab]', (ts) => ts.map((t) => t.getAttribute('data-tab')));
  assert.ok(tabs.length >= 6);
  const tops = [];
  for (const tab of tabs) {
    await page.click(`[data-tab=${tab}]`);
    await until(async () => (await page.getAttribute(`[data-tab=${tab}]`, 'aria-selected')) === 'true', `${tab} shown`);
    tops.push(await page.$eval(grid, (e) => e.getBoundingClientRect().top));
  }
  assert.deepEqual(tops, tops.map(() => tops[0]), `grid tops ${tops.join(', ')} over ${tabs.join(', ')}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a reopened file starts at its saved view, its merged first cell framed whole', async () => {
  const { page, shell, click, attr, errors } = await start();
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  // Written behind the page's back, so the window stays unmodified and the
  // file it opens below comes into this window, not a new one.
  assert.ok(await ask(shell, { type: 'apply', command: { type: 'setInput', sheet, row: 0, col: 0, input: 'merged' } }));
  await until(async () => (await backendCell(shell, 0, 0))?.display === 'merged', 'A1 in the back end');
  const merged = await ask(shell, { type: 'apply', command: { type: 'mergeCells', sheet, r0: 0, c0: 0, r1: 2, c1: 2 } });
  assert.ok(merged, 'A1:C3 merged');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const dir = await mkdtemp(join(tmpdir(), 'molvane-view-'));
  const file = join(dir, 'merged.xlsx');
  try {
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    // wander off to row 175, column M
    await page.$eval('[data-calc-grid]', (sc) => {
      sc.scrollTop = 174 * 20;
      sc.scrollLeft = 12 * 64;
    });
    await page.waitForTimeout(200);
    await shell.answerDialogs([file]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+o');
    await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('merged.xlsx'), 'the file opened');
    await until(async () => {
      const s = await page.$eval('[data-calc-grid]', (sc) => [sc.scrollTop, sc.scrollLeft]);
      return s[0] === 0 && s[1] === 0;
    }, 'the saved view (the top) is shown');
    await until(async () => (await attr('data-selection')) === 'A1:C3', 'the merge is selected whole');
    await page.waitForTimeout(200);
    await page.screenshot({ path: await artifact('view-reopened-merge.png') });
    // the cell cursor's green frame runs along the merge's bottom edge below C3, not below A1 only
    const green = [33, 115, 70];
    const below = (x) => colouredPixels(page, { x, y: 22 + 3 * 20 - 3, w: 20, h: 4 }, green);
    assert.ok((await below(46 + 2 * 64 + 20)) > 10, 'frame below C3');
    assert.ok((await below(46 + 20)) > 10, 'frame below A3');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// The grid's box, its area's and its canvas's, in window pixels; and whether
// the canvas shows ink at a cell of the grid's own (unzoomed) coordinates.
const boxes = (page) =>
  page.$eval(grid, (g) => {
    const r = (e) => {
      const b = e.getBoundingClientRect();
      return { w: Math.round(b.width), h: Math.round(b.height) };
    };
    return { grid: r(g), area: r(g.parentElement), canvas: r(g.querySelector('.mv-grid-canvas')), zoom: getComputedStyle(g).zoom };
  });
const inkAt = (page, col, row) =>
  page.$eval(
    '.mv-grid-canvas',
    (c, { col, row }) => {
      const ratio = c.width / c.offsetWidth;
      const d = c.getContext('2d').getImageData(Math.round((46 + col * 64 + 3) * ratio), Math.round((22 + row * 20 + 3) * ratio), Math.round(58 * ratio), Math.round(14 * ratio)).data;
      let n = 0;
      // text ink: at 50 % the thin strokes of the grid's font are grey, not black
      for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] < 330) n++;
      return n;
    },
    { col, row },
  );

test('the grid fills its area at every zoom offered, a far cell painted; Ctrl with the wheel zooms', async () => {
  const { page, shell, errors } = await start();
  await page.click('[data-tab=view]');
  const offered = await page.$$eval('[data-cmd=zoom] option', (os) => os.map((o) => o.value));
  assert.ok(offered.includes('150') && offered.includes('50'), `zoom choices ${offered}`);
  for (const z of offered) {
    await page.selectOption('[data-cmd=zoom]', z);
    await until(async () => (await boxes(page)).zoom === String(Number(z) / 100), `zoom ${z} %`);
    const b = await boxes(page);
    assert.ok(Math.abs(b.grid.w - b.area.w) <= 1 && Math.abs(b.grid.h - b.area.h) <= 1, `at ${z} % the grid fills its area: ${JSON.stringify(b)}`);
    assert.ok(b.canvas.w >= b.area.w - 20 && b.canvas.h >= b.area.h - 20, `at ${z} % the canvas covers the area: ${JSON.stringify(b)}`);
    // a value near the far corner of what this zoom shows is painted there, also after a scroll
    const f = Number(z) / 100;
    const col = Math.floor((b.area.w / f - 46) / 64) - 2;
    const row = Math.floor((b.area.h / f - 22) / 20) - 2;
    const ref = `${col >= 26 ? String.fromCharCode(64 + Math.floor(col / 26)) : ''}${String.fromCharCode(65 + (col % 26))}${row + 1}`;
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(ref);
    await page.keyboard.press('Enter');
    await page.keyboard.type('WWWWWWWW');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, row, col))?.input === 'WWWWWWWW', `${ref} written`);
    await until(async () => (await inkAt(page, col, row)) > 3, `at ${z} % ${ref} painted in the grid's far corner`);
    await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 40));
    await until(async () => (await inkAt(page, col, row - 2)) > 3, `at ${z} % ${ref} painted after a scroll`);
    await page.$eval('[data-calc-grid]', (e) => (e.scrollTop = 0));
    await page.keyboard.press('Delete');
  }
  // Ctrl with the wheel over the grid: up zooms in, down zooms out, each notch by 10 %
  await page.selectOption('[data-cmd=zoom]', '100');
  await until(async () => (await boxes(page)).zoom === '1', 'back at 100 %');
  const g = await page.$eval(grid, (e) => e.getBoundingClientRect());
  await page.mouse.move(g.left + 300, g.top + 200);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -100);
  await until(async () => (await boxes(page)).zoom === '1.1', 'Ctrl+wheel up zooms to 110 %');
  await page.mouse.wheel(0, -100);
  await until(async () => (await boxes(page)).zoom === '1.2', 'and on to 120 %');
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, 100);
  await page.keyboard.up('Control');
  await until(async () => (await boxes(page)).zoom === '0.9', 'Ctrl+wheel down zooms out to 90 %');
  assert.equal(await page.inputValue('[data-cmd=zoom]'), '90');
  // a touchpad's small movements add up: eight of 10 px make two steps
  await page.keyboard.down('Control');
  for (let i = 0; i < 8; i++) await page.mouse.wheel(0, -10);
  await page.keyboard.up('Control');
  await until(async () => (await boxes(page)).zoom === '1.1', 'small movements zoom to 110 %');
  const b = await boxes(page);
  assert.ok(Math.abs(b.grid.w - b.area.w) <= 1, `at 110 % after the wheel the grid fills its area: ${JSON.stringify(b)}`);
  assert.deepEqual(errors, []);
  await page.close();
});
