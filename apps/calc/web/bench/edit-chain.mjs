// Benchmark (not part of the tests): a key press to repainted cells in
// Chromium through the real back end (calc-bridge). A1 holds a number and
// A2:A100000 the chain =A1+1, =A2+1, …; each round types a new number into
// A1 and times from the Enter key to the first frame whose pixels of A2:A6
// differ, with the frame times in between.
//   npm run build && MOLVANE_CALC_BRIDGE=…/calc-bridge node bench/edit-chain.mjs [rounds]
import { ask, cellBox, clickCell, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const ROWS = 100000;
const rounds = Number(process.argv[2] ?? 7);
const server = await serve();
const browser = await launch();
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  const apply = (command) => ask(shell, { type: 'apply', command });
  await apply({ type: 'setInput', sheet, row: 0, col: 0, input: '1' });
  await apply({ type: 'setInput', sheet, row: 1, col: 0, input: '=A1+1' });
  await apply({
    type: 'fillRange',
    sheet,
    src: { r0: 1, c0: 0, r1: 1, c1: 0 },
    dst: { r0: 1, c0: 0, r1: ROWS - 1, c1: 0 },
    mode: 'copy',
  });
  // The page shows what the back end holds now.
  await page.reload();
  await page.waitForSelector('[data-calc-grid]');
  await page.waitForTimeout(500);
  const watched = { x: cellBox('A2').x, y: cellBox('A2').y, w: cellBox('A2').w, h: cellBox('A6').y + 14 - cellBox('A2').y };

  const results = [];
  for (let i = 0; i < rounds; i += 1) {
    // cellBox is in the grid's own pixels, as the canvas is; clickCell adds where the grid sits.
    await clickCell(page, 'A1');
    await page.keyboard.type(String(1000 + i * 17));
    // Armed before the key: the Enter keydown starts the clock, the first
    // frame with other pixels in A2:A6 stops it.
    const done = page.evaluate(
      (box) =>
        new Promise((resolve) => {
          const canvas = document.querySelector('.mv-grid-canvas');
          const ratio = canvas.width / canvas.getBoundingClientRect().width;
          const sum = () => {
            const d = canvas
              .getContext('2d')
              .getImageData(Math.round(box.x * ratio), Math.round(box.y * ratio), Math.round(box.w * ratio), Math.round(box.h * ratio)).data;
            let h = 0;
            for (let k = 0; k < d.length; k += 4) h = (h * 31 + d[k] + d[k + 1] * 7 + d[k + 2] * 13) | 0;
            return h;
          };
          const before = sum();
          let start = null;
          let last = null;
          const frames = [];
          window.addEventListener(
            'keydown',
            (e) => {
              if (e.key === 'Enter') start = last = performance.now();
            },
            { capture: true, once: true },
          );
          const step = (now) => {
            if (start !== null) {
              frames.push(now - last);
              last = now;
              if (sum() !== before) {
                resolve({ total: performance.now() - start, frames });
                return;
              }
              if (now - start > 10000) {
                resolve({ total: Infinity, frames });
                return;
              }
            }
            requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
      watched,
    );
    await page.waitForTimeout(50);
    await page.keyboard.press('Enter');
    results.push(await done);
    await page.waitForTimeout(200);
  }
  const totals = results.map((r) => r.total).sort((a, b) => a - b);
  const median = totals[Math.floor(totals.length / 2)];
  const frames = results.flatMap((r) => r.frames).sort((a, b) => a - b);
  const longest = frames.length ? frames[frames.length - 1] : 0;
  console.log(
    `BM_PageEditChainHead/${ROWS}rows rounds=${rounds} median=${median.toFixed(1)}ms ` +
      `min=${totals[0].toFixed(1)}ms max=${totals[totals.length - 1].toFixed(1)}ms ` +
      `frames=${frames.length} longest_frame=${longest.toFixed(1)}ms (aim <= 50 ms key press to repainted cells)`,
  );
  for (const [k, r] of results.entries())
    console.log(`  round ${k + 1}: ${r.total.toFixed(1)} ms, frames ${r.frames.map((f) => f.toFixed(1)).join(' ')}`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
