// Benchmark (not part of the tests): pasting a 1,000 × 20 tab-separated
// block from the system clipboard in Chromium through the real back end
// (calc-bridge). Each round selects a fresh column block, presses Ctrl+V and
// times from that key press to the first frame in which the block's visible
// cells show text, with the frame times in between.
//   npm run build && MOLVANE_CALC_BRIDGE=…/calc-bridge node bench/paste-block.mjs [rounds]
import { cellBox, launch, openWindow, serve, until } from '../tests/browser/harness.mjs';

const ROWS = 1000;
const COLS = 20;
const rounds = Number(process.argv[2] ?? 5);

const lines = [];
for (let r = 0; r < ROWS; r++) {
  const row = [];
  for (let c = 0; c < COLS; c++) row.push(c % 3 === 0 ? String(r * COLS + c) : c % 3 === 1 ? `item ${r}-${c}` : String((r + c) / 4));
  lines.push(row.join('\t'));
}
const text = `${lines.join('\r\n')}\r\n`;

const server = await serve();
const browser = await launch();
try {
  // the block goes through the system clipboard, as from another program
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url.replace(/\/$/, '') });
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const grid = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const results = [];
  for (let i = 0; i < rounds; i += 1) {
    // the same top-left cell each round, the sheet's earlier paste undone first
    if (i > 0) {
      await page.keyboard.press('Control+z');
      await page.waitForTimeout(300);
    }
    const a1 = cellBox('A1');
    await page.mouse.click(grid.x + a1.x + 10, grid.y + a1.y + 5);
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    const watched = cellBox('C3');
    // Armed before the key: Ctrl+V's keydown starts the clock, the first
    // frame with text in C3 stops it.
    const done = page.evaluate(
      ({ box }) =>
        new Promise((resolve) => {
          const canvas = document.querySelector('.mv-grid-canvas');
          const ratio = canvas.width / canvas.getBoundingClientRect().width;
          const dark = () => {
            const d = canvas.getContext('2d').getImageData(Math.round(box.x * ratio), Math.round(box.y * ratio), Math.round(box.w * ratio), Math.round(box.h * ratio)).data;
            let n = 0;
            for (let k = 0; k < d.length; k += 4) if (d[k] + d[k + 1] + d[k + 2] < 200) n++;
            return n;
          };
          let start = null;
          let last = null;
          const frames = [];
          window.addEventListener(
            'keydown',
            (e) => {
              if (e.key.toLowerCase() === 'v' && e.ctrlKey && start === null) start = last = performance.now();
            },
            { capture: true },
          );
          const step = (now) => {
            if (start !== null) {
              frames.push(now - last);
              last = now;
              if (dark() > 5) {
                resolve({ total: performance.now() - start, frames });
                return;
              }
              if (now - start > 20000) {
                resolve({ total: Infinity, frames });
                return;
              }
            }
            requestAnimationFrame(step);
          };
          requestAnimationFrame(step);
        }),
      { box: watched },
    );
    done.catch(() => {});
    await page.waitForTimeout(50);
    await page.keyboard.press('Control+v');
    results.push(await done);
    await page.waitForTimeout(300);
  }
  const totals = results.map((r) => r.total).sort((a, b) => a - b);
  const median = totals[Math.floor(totals.length / 2)];
  const frames = results.flatMap((r) => r.frames).sort((a, b) => a - b);
  console.log(
    `BM_PagePasteBlock/${ROWS}x${COLS} rounds=${rounds} median=${median.toFixed(1)}ms min=${totals[0].toFixed(1)}ms max=${totals[totals.length - 1].toFixed(1)}ms ` +
      `longest_frame=${(frames.at(-1) ?? 0).toFixed(1)}ms (aim <= 300 ms key press to painted cells)`,
  );
  for (const [k, r] of results.entries()) console.log(`  round ${k + 1}: ${r.total.toFixed(1)} ms over ${r.frames.length} frames`);
} catch (e) {
  console.error(e);
  process.exitCode = 1;
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
