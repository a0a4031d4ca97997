// Benchmark (not part of the tests), through the real back end (calc-bridge):
// Find next over 100,000 matches (A1:A100000 all "apple"), timed from the
// press of Find next to the grid's active cell moving on, and scroll frames
// with 1,000 trace arrows shown (the precedents of =A1+A2+…+A1000).
// Aims: 50 ms or less a press; frames of 16 ms or less.
//   npm run build && MOLVANE_CALC_BRIDGE=…/calc-bridge node bench/find-and-trace.mjs [presses]
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const ROWS = 100000;
const presses = Number(process.argv[2] ?? 20);
const server = await serve();
const browser = await launch();
const pct = (list, p) => list[Math.min(list.length - 1, Math.floor((p / 100) * list.length))].toFixed(2);
const scrollFrames = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        const sc = document.querySelector('[data-calc-grid]');
        sc.scrollTop = 0;
        const out = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          out.push(now - last);
          last = now;
          sc.scrollTop += 40;
          if (out.length < 300) requestAnimationFrame(step);
          else resolve(out.slice(1));
        };
        requestAnimationFrame(step);
      }),
  );
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const goTo = async (ref) => {
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(ref);
    await page.keyboard.press('Enter');
  };
  const type = async (ref, text) => {
    await goTo(ref);
    await page.focus('[data-calc-grid]');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
  };
  // Through the page, so that it shows what the back end holds.
  await type('A1', 'apple');
  await goTo(`A1:A${ROWS}`);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+d');
  const sheet = (await ask(shell, { type: 'info' })).info.sheets[0].id;
  for (;;) {
    const snap = (await ask(shell, { type: 'snapshot', sheet, r0: ROWS - 1, c0: 0, r1: ROWS - 1, c1: 0 })).snapshot;
    if (snap.cells.length) break;
    await page.waitForTimeout(200);
  }
  // The formula goes straight to the back end: tracing asks it, not the page.
  await ask(shell, { type: 'apply', command: { type: 'setInput', sheet, row: 0, col: 3, input: `=${Array.from({ length: 1000 }, (_, i) => `B${i + 1}`).join('+')}` } });
  await goTo('A1');

  // Find next, press by press.
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+f');
  await page.waitForSelector('[data-testid=find-what]');
  await page.fill('[data-testid=find-what]', 'apple');
  const times = [];
  for (let i = 0; i < presses; i++) {
    const before = await page.getAttribute('[data-testid=grid]', 'data-active-cell');
    const t = Date.now();
    await page.click('[data-testid=find-next]');
    await page.waitForFunction((b) => document.querySelector('[data-testid=grid]').dataset.activeCell !== b, before, { polling: 'raf' });
    times.push(Date.now() - t);
  }
  times.sort((a, b) => a - b);
  console.log(`BM_PageFindNext/100000matches presses=${times.length} median=${pct(times, 50)}ms p95=${pct(times, 95)}ms max=${pct(times, 100)}ms`);
  await page.keyboard.press('Escape');

  // Scroll frames without arrows, then with 1,000 of them.
  const plain = (await scrollFrames(page)).sort((a, b) => a - b);
  console.log(`BM_PageScroll/noArrows frames=${plain.length} median=${pct(plain, 50)}ms p95=${pct(plain, 95)}ms`);
  await page.click('[data-testid=name-box]');
  await page.keyboard.type('D1');
  await page.keyboard.press('Enter');
  if ((await page.$('[data-cmd=tracePrecedents]')) === null) await page.click('[data-tab=formulas]');
  await page.click('[data-cmd=tracePrecedents]');
  await page.waitForTimeout(500);
  const deltas = await scrollFrames(page);
  deltas.sort((a, b) => a - b);
  const over = deltas.filter((t) => t > 16.7).length;
  console.log(`BM_PageScroll/1000traceArrows frames=${deltas.length} median=${pct(deltas, 50)}ms p95=${pct(deltas, 95)}ms max=${pct(deltas, 100)}ms over16.7ms=${over}`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
