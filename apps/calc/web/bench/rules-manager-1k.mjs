// Benchmark (not part of the tests): a sheet with 1,000 conditional-format
// rules loaded into the real back end (calc-bridge); reports the time from
// Manage Rules… to the manager listing all 1,000 rows (aim ≤ 300 ms).
//   npm run build && node bench/rules-manager-1k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const N = 1000;
const server = await serve();
const browser = await launch();
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const rules = [];
  for (let i = 0; i < N; i++) {
    rules.push({ ranges: [{ r0: i, c0: 0, r1: i + 5, c1: 3 }], kind: { type: 'cellIs', op: 'greaterThan', formulas: [String(i)] }, dxf: { bold: true } });
  }
  const doc = { sheets: [{ name: 'Sheet1', cells: [], conditionalFormats: rules }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  // The manager lists the rules meeting the selection: select all of them.
  await page.fill('[data-testid=name-box]', `A1:D${N + 6}`);
  await page.press('[data-testid=name-box]', 'Enter');
  await page.waitForFunction((ref) => document.querySelector('[data-testid=grid]')?.getAttribute('data-selection') === ref, `A1:D${N + 6}`);
  const times = [];
  for (let run = 0; run < 5; run++) {
    if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
    await page.click('[data-cmd=cf-menu]');
    const item = await page.waitForSelector('[data-id=cf-manage]');
    const t0 = await page.evaluate(() => performance.now());
    await item.click();
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid=cf-manager-row]').length === n, N, { timeout: 60000, polling: 'raf' });
    times.push((await page.evaluate(() => performance.now())) - t0);
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid=cf-manager]', { state: 'detached' });
  }
  times.sort((a, b) => a - b);
  console.log(`rules manager, ${N} rules: median ${times[2].toFixed(0)} ms, best ${times[0].toFixed(0)} ms (aim ≤ 300 ms)`);
} finally {
  await browser.close();
  await server.close();
}
