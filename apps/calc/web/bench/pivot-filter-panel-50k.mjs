// Benchmark (not part of the tests): opening the pivot filter panel over a
// field of 50,000 items, on a page of its own (tests/browser/pivot-dialogs/) served
// by Vite's dev server, so it measures the panel alone: from the open call
// until the list shows its first rows, and a search narrowing it. Aim: the
// panel in 200 ms or less. Also leaves a screenshot of each pivot dialog in
// test-results/ for a look.
//   node bench/pivot-filter-panel-50k.mjs
import { createServer } from 'vite';
import { join } from 'node:path';
import { artifacts, launch, webRoot } from '../tests/browser/harness.mjs';

const ITEMS = 50000;
const server = await createServer({ root: webRoot, configFile: join(webRoot, 'vite.config.ts'), server: { port: 0, host: '127.0.0.1' }, logLevel: 'error' });
await server.listen();
const url = `${server.resolvedUrls.local[0]}tests/browser/pivot-dialogs/`;
const browser = await launch();
const errors = [];
try {
  const page = await browser.context.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => typeof window.__open === 'function', null, { timeout: 60000 });
  const times = [];
  for (let run = 0; run < 5; run++) {
    const ms = await page.evaluate(async (n) => {
      const t0 = performance.now();
      window.__open('panel', n);
      await new Promise((resolve) => {
        const poll = () => (document.querySelector('[data-testid=pivot-filter-item]') ? resolve() : requestAnimationFrame(poll));
        poll();
      });
      await new Promise((r) => requestAnimationFrame(() => r()));
      return performance.now() - t0;
    }, ITEMS);
    times.push(ms);
  }
  const rows = await page.$$eval('[data-testid=pivot-filter-item]', (l) => l.length);
  const s0 = performance.now();
  await page.fill('[data-testid=pivot-filter-search]', 'item 4999');
  await page.waitForFunction(() => document.querySelectorAll('[data-testid=pivot-filter-item]').length === 11);
  console.log(`search of ${ITEMS} items: ${(performance.now() - s0).toFixed(0)} ms; rows drawn before it: ${rows}`);
  times.sort((a, b) => a - b);
  console.log(`BM_PivotFilterPanelOpen/${ITEMS}items median=${times[2].toFixed(0)}ms min=${times[0].toFixed(0)}ms max=${times[4].toFixed(0)}ms (aim 200 ms)`);
  for (const kind of ['panel', 'page', 'value', 'field', 'options', 'group', 'calc', 'calcItem', 'rule', 'sort', 'move', 'source', 'pages', 'recommended']) {
    await page.evaluate((k) => window.__open(k, 40), kind);
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(artifacts, `pivot-dialog-${kind}.png`) });
  }
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
