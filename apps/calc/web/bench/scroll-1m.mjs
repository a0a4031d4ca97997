// Benchmark (not part of the tests): scroll down a sheet of 115,000 cells
// whose used range reaches row 1,000,000, 600 frames asking for 100,000 rows,
// and report frame times and how far the scroll got. The stand-in answers each
// block from an index of its rows, so the frames measure the page, not the
// stand-in.
//
// A frame's time is the step between the timestamps the browser gives its
// animation-frame callbacks (the frames as drawn), and a frame is "over" when
// it took longer than 16.7 ms by more than the 0.5 ms the timer's grain and
// jitter give a page standing still; the same count for the callbacks' own
// clock and for 600 frames of the page standing still are printed beside it,
// the floor the machine gives.
// `--slowdown N` runs the page's thread N times slower (Chromium's CPU
// throttling), a loaded machine's frames on a quiet one.
//   npm run build && node bench/scroll-1m.mjs [--slowdown 4]
import { launch, openWindow, serve } from '../tests/browser/harness.mjs';
import { FakeShell } from '../tests/browser/fake-bridge.mjs';

const FRAME = 16.7;
const at = process.argv.indexOf('--slowdown');
const SLOWDOWN = at > 0 ? Number(process.argv[at + 1]) : 1;
const GRAIN = 0.5;

const shell = new FakeShell();
shell.document.seed = (d) => {
  const s = d.doc.sheets[0];
  for (let r = 0; r < 100000; r += 1) s.cells[`${r}:0`] = String(r * 3.25);
  for (let r = 0; r < 100000; r += 7) s.cells[`${r}:2`] = `text in row ${r + 1}`;
  s.cells['999999:5'] = 'last';
};

/** 600 frames; with `step` each one scrolls the grid by that many pixels. */
function frames(page, step) {
  return page.evaluate(
    (by) =>
      new Promise((resolve) => {
        const sc = document.querySelector('[data-calc-grid]');
        const stamps = [];
        const clock = [];
        const tick = (ts) => {
          stamps.push(ts);
          clock.push(performance.now());
          if (by && stamps.length <= 600) sc.scrollTop += by;
          if (stamps.length < 601) requestAnimationFrame(tick);
          else resolve({ stamps, clock, rows: Math.floor(sc.scrollTop / 20) });
        };
        requestAnimationFrame(tick);
      }),
    step,
  );
}

const steps = (xs) => xs.slice(1).map((x, i) => x - xs[i]);
const over = (ts) => ts.filter((t) => t > FRAME + GRAIN).length;

const server = await serve();
const browser = await launch();
try {
  const { page } = await openWindow(browser.context, server.url, { shell });
  await page.waitForSelector('[data-calc-grid]');
  // the document's extent known: the scrollable area reaches row 1,000,000
  await page.waitForFunction(() => document.querySelector('[data-calc-grid]').scrollHeight > 1000000 * 20, null, { timeout: 30000 });
  await page.waitForTimeout(500);
  if (SLOWDOWN > 1) await (await page.context().newCDPSession(page)).send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN });
  const still = await frames(page, 0);
  // 100,000 rows of 20 px in 600 frames
  const run = await frames(page, (100000 * 20) / 600);
  const times = steps(run.stamps).sort((a, b) => a - b);
  const pct = (p) => times[Math.min(times.length - 1, Math.floor((p / 100) * times.length))].toFixed(2);
  console.log(
    `BM_PageScroll/100000rows_of_1M${SLOWDOWN > 1 ? `/slowdown${SLOWDOWN}` : ''} frames=${times.length} median=${pct(50)}ms p95=${pct(95)}ms max=${pct(100)}ms` +
      ` over16.7ms=${over(times)} (aim <= ${Math.floor(times.length * 0.05)}; by the callbacks' clock ${over(steps(run.clock))};` +
      ` standing still ${over(steps(still.stamps))}, by its clock ${over(steps(still.clock))}) max_aim<=33ms rowsScrolled=${run.rows} of 100000`,
  );
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
