// Benchmark (not part of the tests): a sheet with 10,000 notes (every other
// one shown) and 10,000 comment threads, made in the real back end
// (calc-bridge) and opened as a file. Reports the frame times of 600 frames
// scrolling through 5,000 rows, each frame painting the note triangles, the
// comment bubbles and the shown note boxes, and the time from Show Comments
// to the first thread of the pane listing all 10,000 threads.
//   npm run build && node bench/annotations-10k.mjs
// (the bridge: $MOLVANE_CALC_BRIDGE or build/test/apps/calc/shell/calc-bridge)
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ask, launch, openWindow, serve } from '../tests/browser/harness.mjs';

const N = 10000;
const server = await serve();
const browser = await launch();
const dir = await mkdtemp(join(tmpdir(), 'molvane-bench-annotations-'));
try {
  const { page, shell } = await openWindow(browser.context, server.url);
  await page.waitForSelector('[data-calc-grid]');
  const author = { name: 'Ada Lovelace', initials: 'AL' };
  const notes = [];
  const threads = [];
  for (let r = 0; r < N; r++) {
    notes.push({ row: r, col: 0, author: author.name, text: [{ text: `Note ${r + 1}` }], visible: r % 2 === 0, bounds: { x: 11.25, y: 0, w: 60, h: 12 } });
    threads.push({ id: `{00000000-0000-4000-8000-${String(r).padStart(12, '0')}}`, row: r, col: 3, author, date: '2024-01-02T03:04:05.00', text: `Comment ${r + 1}` });
  }
  const doc = { sheets: [{ name: 'Sheet1', cells: [], notes, threads }], styles: [{}] };
  if (!(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }))) throw new Error('the workbook was refused');
  const saved = await ask(shell, { type: 'saveXlsx' });
  const file = join(dir, 'annotations.xlsx');
  await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
  await ask(shell, { type: 'newDocument' });
  await shell.answerDialogs([file]);
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+o');
  await page.waitForFunction(() => document.querySelector('[data-testid=doc-title]')?.textContent?.includes('annotations.xlsx'), null, { timeout: 120000 });
  await page.waitForSelector('[data-testid=note-box]', { timeout: 60000 });

  const profile = process.env.PROFILE ? await page.context().newCDPSession(page) : null;
  if (profile) {
    await profile.send('Profiler.enable');
    await profile.send('Profiler.start');
  }
  const { deltas, boxes } = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const sc = document.querySelector('[data-calc-grid]');
        const deltas = [];
        let boxes = 0;
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          deltas.push(now - last);
          last = now;
          boxes = Math.max(boxes, document.querySelectorAll('[data-testid=note-box]').length);
          sc.scrollTop += (5000 * 20) / 600;
          if (deltas.length < 600) requestAnimationFrame(step);
          else resolve({ deltas: deltas.slice(1), boxes });
        };
        requestAnimationFrame(step);
      }),
  );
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
  deltas.sort((a, b) => a - b);
  const pct = (p) => deltas[Math.min(deltas.length - 1, Math.floor((p / 100) * deltas.length))].toFixed(2);
  // frames come at the display's 16.7 ms; one that took longer than 20 ms missed its turn
  const missed = deltas.filter((t) => t > 20).length;
  console.log(`BM_ScrollAnnotations/10000notes_10000threads frames=${deltas.length} median=${pct(50)}ms p95=${pct(95)}ms max=${pct(100)}ms missed=${missed} mostBoxes=${boxes}`);

  await page.click('[role=tab][data-tab=review]');
  const opened = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const t0 = performance.now();
        document.querySelector('[data-cmd=showComments]').click();
        const check = () => {
          if (document.querySelector('[data-testid=pane-thread]')) resolve(performance.now() - t0);
          else requestAnimationFrame(check);
        };
        check();
      }),
  );
  console.log(`BM_CommentsPaneOpen/10000threads first=${opened.toFixed(1)}ms`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
  await rm(dir, { recursive: true, force: true });
}
