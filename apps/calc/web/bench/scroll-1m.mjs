// Benchmark (not part of the tests): scroll down a sheet of 115,000 cells
// whose used range reaches row 1,000,000, 600 frames asking for 100,000 rows,
// and report frame times and how far the scroll got (the scrollable area
// grows as the grid nears its end). The stand-in answers each block from an
// index of its rows, so the frames measure the page, not the stand-in.
//   npm run build && node bench/scroll-1m.mjs
import { launch, openWindow, serve } from '../tests/browser/harness.mjs';
import { FakeShell } from '../tests/browser/fake-bridge.mjs';

const shell = new FakeShell();
shell.document.seed = (d) => {
  const s = d.doc.sheets[0];
  for (let r = 0; r < 100000; r += 1) s.cells[`${r}:0`] = String(r * 3.25);
  for (let r = 0; r < 100000; r += 7) s.cells[`${r}:2`] = `text in row ${r + 1}`;
  s.cells['999999:5'] = 'last';
};
const server = await serve();
const browser = await launch();
try {
  const { page } = await openWindow(browser.context, server.url, { shell });
  await page.waitForSelector('[data-calc-grid]');
  await page.waitForTimeout(500);
  const { deltas: times, rows } = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const sc = document.querySelector('[data-calc-grid]');
        const deltas = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          deltas.push(now - last);
          last = now;
          // 100,000 rows of 20 px in 600 frames
          sc.scrollTop += (100000 * 20) / 600;
          if (deltas.length < 600) requestAnimationFrame(step);
          else resolve({ deltas: deltas.slice(1), rows: Math.floor(sc.scrollTop / 20) });
        };
        requestAnimationFrame(step);
      }),
  );
  times.sort((a, b) => a - b);
  const pct = (p) => times[Math.min(times.length - 1, Math.floor((p / 100) * times.length))].toFixed(2);
  const over = times.filter((t) => t > 16.7).length;
  console.log(`BM_PageScroll/100000rows_of_1M frames=${times.length} median=${pct(50)}ms p95=${pct(95)}ms max=${pct(100)}ms over16.7ms=${over} rowsScrolled=${rows}`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
