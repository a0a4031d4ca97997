// Benchmark (not part of the tests): a table of 200,000 rows made in the
// real back end (calc-bridge) and opened as a file, with two slicers made
// through the page: one on a column of 1,000 values and one on a column of
// 100,000 values. Reports the time from a click on an item of the first to
// its buttons repainted with the new selection, and the frame times of
// scrolling the 100,000-item slicer's list.
//   npm run build && node bench/slicer-200k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const ROWS = 200000;
const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-bench-slicer-'));
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const cells = [{ row: 0, col: 0, input: 'Group' }, { row: 0, col: 1, input: 'Code' }];
  for (let r = 1; r <= ROWS; r++) {
    cells.push({ row: r, col: 0, input: `G${String(r % 1000).padStart(4, '0')}` });
    cells.push({ row: r, col: 1, input: `C${String(r % 100000).padStart(6, '0')}` });
  }
  const doc = { sheets: [{ name: 'Sheet1', cells }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  await ask(shell, { type: 'apply', command: { type: 'createTable', sheet, r0: 0, c0: 0, r1: ROWS, c1: 1, hasHeaders: true } });
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'slicer.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelector('[data-testid=doc-title]')?.textContent?.includes('slicer.xlsx'), null, { timeout: 180000 });

  const insert = async (nth) => {
    await page.click('[data-tab=insert]');
    await page.click('[data-cmd=slicer]');
    await page.waitForSelector('[data-testid=insert-slicers]');
    await page.click(`[data-testid=slicer-fields] label:nth-child(${nth}) input`);
    await page.click('[data-testid=insert-slicers-ok]');
  };
  const o = await page.$eval('[data-testid=grid]', (e) => e.getBoundingClientRect().toJSON());
  await page.mouse.click(o.x + 46 + 10, o.y + 22 + 25);
  await insert(1);
  await page.waitForSelector('[data-testid=slicer][data-slicer=Group]', { timeout: 180000 });
  await page.mouse.click(o.x + 46 + 10, o.y + 22 + 25);
  await insert(2);
  await page.waitForSelector('[data-testid=slicer][data-slicer=Code]', { timeout: 180000 });
  // items are clicked and lists scrolled through the elements, so the boxes may overlap
  // PROFILE=1: the page's own time by function over the clicks
  const profile = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (profile) {
    await profile.send('Profiler.enable');
    await profile.send('Profiler.start');
  }
  const clicks = [];
  for (let i = 0; i < 10; i++) {
    const ms = await page.evaluate(
      (nth) =>
        new Promise((resolve) => {
          const box = document.querySelector('[data-testid=slicer][data-slicer=Group]');
          // one of the buttons in view (only those are drawn)
          const button = box.querySelectorAll('[data-testid=slicer-item]')[nth];
          const item = button.dataset.item;
          const t0 = performance.now();
          button.click();
          const check = () => {
            const on = [...box.querySelectorAll('[data-testid=slicer-item][data-selected]')];
            if (on.length === 1 && on[0].dataset.item === item) requestAnimationFrame(() => resolve(performance.now() - t0));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
      i % 5,
    );
    clicks.push(ms);
  }
  if (profile) {
    const { profile: p } = await profile.send('Profiler.stop');
    const self = new Map();
    const dt = new Map();
    for (let i = 0; i < p.samples.length; i++) dt.set(p.samples[i], (dt.get(p.samples[i]) ?? 0) + (p.timeDeltas[i] ?? 0));
    for (const n of p.nodes) {
      const k = `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber}`;
      self.set(k, (self.get(k) ?? 0) + (dt.get(n.id) ?? 0) / 1000);
    }
    console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${v.toFixed(1)}ms ${k}`).join('\n'));
  }
  console.log(`clicks in order: ${clicks.map((c) => c.toFixed(0)).join(' ')}`);
  clicks.sort((a, b) => a - b);
  console.log(`BM_SlicerClick/200000rows_1000items median=${clicks[5].toFixed(1)}ms max=${clicks[9].toFixed(1)}ms (target <= 100 ms)`);

  const deltas = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const list = document.querySelector('[data-testid=slicer][data-slicer=Code] [data-testid=slicer-items]');
        const deltas = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          deltas.push(now - last);
          last = now;
          list.scrollTop += list.scrollHeight / 1200;
          if (deltas.length < 600) requestAnimationFrame(step);
          else resolve(deltas.slice(1));
        };
        requestAnimationFrame(step);
      }),
  );
  deltas.sort((a, b) => a - b);
  // the back end's share of a click: the same selection applied straight through the shell
  const cache = (await ask(shell, { type: 'info' })).info.sheets[0].slicers[0].slicer.cache;
  const t0 = performance.now();
  await ask(shell, { type: 'apply', command: { type: 'setSlicerSelection', cache, selected: ['G0003'] } });
  const backend = performance.now() - t0;
  console.log(`BM_SlicerSelectBackend/200000rows ${backend.toFixed(1)}ms (apply through the shell, patch included)`);
  const pct = (p) => deltas[Math.min(deltas.length - 1, Math.floor((p / 100) * deltas.length))].toFixed(2);
  const buttons = await page.$$eval('[data-testid=slicer][data-slicer=Code] [data-testid=slicer-item]', (l) => l.length);
  console.log(`BM_SlicerScroll/100000items frames=${deltas.length} median=${pct(50)}ms p95=${pct(95)}ms max=${pct(100)}ms buttonsDrawn=${buttons} (target <= 16 ms a frame)`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
