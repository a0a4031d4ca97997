// Benchmark (not part of the tests): the chart renderer in Chromium. A line
// chart of 100,000 points rendered and painted into a 960 × 600 canvas, a
// repaint from the cached scene, and hit testing at random points.
// The renderer is bundled on its own (no page, no back end), so the figures
// are the renderer's.
//   node bench/chart_render.mjs
import { build } from 'vite';
import { join } from 'node:path';
import { launch, webRoot } from '../tests/browser/harness.mjs';

const POINTS = 100_000;
const RUNS = 15;

async function bundle() {
  const out = await build({
    configFile: false,
    logLevel: 'silent',
    root: webRoot,
    build: {
      write: false,
      minify: true,
      lib: { entry: join(webRoot, 'src/chart/index.ts'), name: 'MolvaneChart', formats: ['iife'], fileName: () => 'chart.js' },
    },
  });
  const list = Array.isArray(out) ? out : [out];
  return list.flatMap((o) => o.output).find((c) => c.type === 'chunk').code;
}

const code = await bundle();
const browser = await launch();
try {
  const page = await browser.context.newPage();
  await page.setContent('<canvas id="c" width="960" height="600"></canvas>');
  await page.addScriptTag({ content: code });
  const result = await page.evaluate(
    ({ points, runs }) => {
      const C = window.MolvaneChart;
      const values = new Array(points);
      const categories = new Array(points);
      let v = 500;
      for (let i = 0; i < points; i += 1) {
        v += Math.sin(i / 50) * 3 + ((i * 7919) % 13) - 6;
        values[i] = Math.round(v * 100) / 100;
        categories[i] = String(i + 1);
      }
      const chart = {
        kind: { type: 'line', grouping: 'standard', markers: false },
        series: [{}],
        axes: { cat: {}, val: { majorGridlines: true } },
        legend: { position: 'bottom' },
        title: { text: { type: 'literal', text: '100,000 points' } },
      };
      const data = { series: [{ name: 'Load', values, categories }] };
      const canvas = document.getElementById('c');
      const ctx = canvas.getContext('2d');
      const measureCtx = document.createElement('canvas').getContext('2d');
      const options = {
        excelScale: true,
        autoRotateLabels: true,
        measure: (t, size, bold) => {
          measureCtx.font = `${bold ? 'bold ' : ''}${size}px Calibri, Carlito, 'Liberation Sans', Arial, sans-serif`;
          return measureCtx.measureText(t).width;
        },
      };
      const flush = () => ctx.getImageData(0, 0, 1, 1);
      const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
      const full = [];
      const renderOnly = [];
      let scene;
      for (let r = 0; r < runs; r += 1) {
        ctx.clearRect(0, 0, 960, 600);
        const t0 = performance.now();
        scene = C.render(chart, data, 960, 600, options);
        const t1 = performance.now();
        C.paint(ctx, scene);
        flush();
        full.push(performance.now() - t0);
        renderOnly.push(t1 - t0);
      }
      const repaint = [];
      for (let r = 0; r < runs * 3; r += 1) {
        ctx.clearRect(0, 0, 960, 600);
        const t0 = performance.now();
        C.paint(ctx, scene);
        flush();
        repaint.push(performance.now() - t0);
      }
      // the timer's resolution is coarse: time blocks of 100 tests, report per test
      const hits = [];
      let seed = 1;
      const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
      for (let r = 0; r < 20; r += 1) {
        const pts = Array.from({ length: 100 }, () => [rnd() * 960, rnd() * 600]);
        const t0 = performance.now();
        for (const [x, y] of pts) C.hitTest(scene, x, y);
        hits.push((performance.now() - t0) / 100);
      }
      return {
        full: median(full),
        render: median(renderOnly),
        repaint: median(repaint),
        hitMedian: median(hits.slice()),
        hitMax: Math.max(...hits),
        items: scene.items.length,
        hits: scene.hits.length,
      };
    },
    { points: POINTS, runs: RUNS },
  );
  const f = (v) => v.toFixed(3);
  console.log(`BM_ChartRenderPaint/line_${POINTS}pts_960x600 median=${f(result.full)}ms (render ${f(result.render)}ms) items=${result.items} regions=${result.hits}`);
  console.log(`BM_ChartRepaintCached/line_${POINTS}pts_960x600 median=${f(result.repaint)}ms`);
  console.log(`BM_ChartHitTest/line_${POINTS}pts_960x600 median=${f(result.hitMedian)}ms worst-block=${f(result.hitMax)}ms per test`);
} finally {
  await browser.close().catch(() => {});
}
