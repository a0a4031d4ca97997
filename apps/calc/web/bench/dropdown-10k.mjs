// Benchmark (not part of the tests): a list validation on A1 whose source is
// =$B$1:$B$10000, opened as a workbook in the real back end (calc-bridge);
// reports the time from a click on the drop-down button to the list painting
// its entries (aim ≤ 200 ms), and the same for 100,000 entries (only the
// visible lines are made, so it should cost about the same).
//   npm run build && node bench/dropdown-10k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve, until } from '../tests/browser/harness.mjs';

const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'mv-bench-dv-'));

async function measure(n) {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded', 20000);
  const cells = [{ row: 0, col: 0, input: 'item 1' }];
  for (let i = 0; i < n; i++) cells.push({ row: i, col: 1, input: `item ${i + 1}` });
  const validation = {
    ranges: [{ r0: 0, c0: 0, r1: 0, c1: 0 }],
    kind: { type: 'list', source: { type: 'formula', formula: `$B$1:$B$${n}` } },
    allowBlank: true,
    showDropdown: true,
    showInput: true,
    showError: true,
  };
  const doc = { sheets: [{ name: 'Sheet1', cells, validations: [validation] }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, `list-${n}.xlsx`);
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForSelector('[data-testid=validation-dropdown]', { timeout: 60000 });
  const times = [];
  for (let run = 0; run < 5; run++) {
    const t0 = await page.evaluate(() => performance.now());
    await page.click('[data-testid=validation-dropdown]');
    await page.waitForFunction(() => document.querySelectorAll('[data-testid=validation-list] [role=option]').length > 0, null, { timeout: 60000, polling: 'raf' });
    times.push((await page.evaluate(() => performance.now())) - t0);
    const lines = await page.$$eval('[data-testid=validation-list] [role=option]', (o) => o.length);
    if (lines > 40) throw new Error(`${lines} lines made for a list of ${n}`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid=validation-list]', { state: 'detached' });
  }
  await page.close();
  times.sort((a, b) => a - b);
  return times;
}

try {
  for (const n of [10000, 100000]) {
    const times = await measure(n);
    console.log(`validation drop-down, ${n} entries: median ${times[2].toFixed(0)} ms, best ${times[0].toFixed(0)} ms${n === 10000 ? ' (aim ≤ 200 ms)' : ''}`);
  }
} finally {
  await rm(dir, { recursive: true, force: true });
  await browser.close();
  await server.close();
}
