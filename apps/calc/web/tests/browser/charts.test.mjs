import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { CORPUS, ask, cellBox, clickCell, openBook, openCorpusFile, openWindow, until, useBrowser } from './harness.mjs';
import { BridgeShell } from './bridge-shell.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';

const info = async (shell) => (await ask(shell, { type: 'info' })).info;
const chartsOf = async (shell, index = 0) => {
  const sheet = (await info(shell)).sheets[index].id;
  return (await ask(shell, { type: 'sheetCharts', sheet })).charts;
};
const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type);

/** Pixels of about a colour on a chart's own canvas. */
async function chartPixels(page, [r, g, b], tolerance = 40) {
  return page.$eval(
    '[data-testid=chart-frame] canvas',
    (canvas, [r, g, b, tolerance]) => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) < tolerance) n++;
      return n;
    },
    [r, g, b, tolerance],
  );
}

async function selectBlock(page, from, to) {
  await clickCell(page, from);
  const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const b = cellBox(to);
  await page.keyboard.down('Shift');
  await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
  await page.keyboard.up('Shift');
}

async function insertClusteredColumn(page) {
  await page.click('[role=tab][data-tab=insert]');
  await page.click('[data-cmd=chartColumn]');
  await page.waitForSelector('[data-testid=chart-gallery]');
  await page.click('[data-testid=chart-gallery] [data-preset=colClustered]');
}

const CELLS = [
  ['Region', 'Qty', 'Sales'],
  ['north', '3', '30'],
  ['south', '4', '50'],
  ['east', '5', '70'],
].flatMap((r, row) => r.map((input, col) => ({ row, col, input })));

// Select A1:C4, insert a clustered column chart from the gallery: the bars are
// drawn and the Chart Design tab shows; drag the chart and undo; change a
// series through Select Data; move the chart to a new chart sheet.
test('charts: insert from the gallery, drag and undo, Select Data, Move Chart to a new sheet', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-charts-'));
  try {
    await openBook(page, shell, dir, CELLS, 'sales.xlsx');
    await selectBlock(page, 'A1', 'C4');
    await insertClusteredColumn(page);
    await until(async () => (await chartsOf(shell)).length === 1, 'the chart added');
    const [made] = await chartsOf(shell);
    assert.deepEqual(made.chart.kind, { type: 'bar', direction: 'column', grouping: 'clustered' });
    assert.equal(made.anchor.type, 'twoCell');
    // placed two columns right of the selection's last column, at its first row
    assert.deepEqual([made.anchor.from.col, made.anchor.from.row], [4, 0]);
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await page.waitForSelector('[role=tab][data-tab=chartDesign][aria-selected=true]');
    // the bars in accent 1 (4472C4) on the chart's canvas
    await until(async () => (await chartPixels(page, [0x44, 0x72, 0xc4])) > 300, 'bars drawn');

    // A drag of 2 px selects but does not move; a longer one moves the chart.
    const box = await page.$eval('[data-testid=chart-frame]', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    const cx = box.x + box.w / 2;
    const cy = box.y + box.h / 2 + 30;
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 2, cy);
    await page.mouse.up();
    assert.equal(applied(shell, 'setChartAnchor').length, 0, 'a 2 px drag moves nothing');
    // that click picked an element under the pointer; Escape goes back to the whole chart, which a drag moves
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + 40, cy + 10, { steps: 4 });
    await page.mouse.move(cx + 128, cy + 40, { steps: 4 });
    await page.mouse.up();
    await until(async () => (await chartsOf(shell))[0].anchor.from.col === 6, 'the new anchor stored');
    const moved = (await chartsOf(shell))[0].anchor;
    assert.deepEqual([moved.from.col, moved.from.row], [6, 2]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => (await chartsOf(shell))[0].anchor.from.col === 4, 'undo puts the chart back');
    assert.deepEqual((await chartsOf(shell))[0].anchor, made.anchor);

    // Select Data: the second series' values become C2:C3.
    await page.click('[data-testid=chart-frame]');
    await page.click('[role=tab][data-tab=chartDesign]');
    await page.click('[data-cmd=chartSelectData]');
    await page.waitForSelector('[data-testid=chart-select-data]');
    assert.equal(await page.inputValue('[data-testid=chart-data-range]'), '=Sheet1!$A$1:$C$4');
    const names = await page.$$eval('[data-testid=series-list] [role=option]', (l) => l.map((e) => e.textContent));
    assert.deepEqual(names, ['Qty', 'Sales']);
    await page.click('[data-testid=series-list] [role=option]:nth-child(2)');
    await page.click('[data-testid=series-edit]');
    // the range pick bar: the dialog gives way while cells are selected, the chart stays selected
    await page.click('[data-testid=chart-edit-series] [data-testid=series-values] ~ [data-testid=pick-button], [data-testid=chart-edit-series] .mv-row:nth-of-type(2) [data-testid=pick-button]');
    await page.waitForSelector('[data-testid=range-pick-bar]');
    await selectBlock(page, 'C2', 'C3');
    await until(async () => (await page.inputValue('[data-testid=pick-field]')) === '=Sheet1!$C$2:$C$3', 'the picked range');
    await page.press('[data-testid=pick-field]', 'Enter');
    await page.waitForSelector('[data-testid=chart-edit-series]');
    assert.equal(await page.inputValue('[data-testid=series-values]'), '=Sheet1!$C$2:$C$3');
    await page.click('[data-testid=chart-edit-series-ok]');
    await page.click('[data-testid=chart-select-data-ok]');
    await until(async () => (await chartsOf(shell))[0].chart.series[1]?.values.formula === 'Sheet1!$C$2:$C$3', 'the series changed');
    assert.equal(applied(shell, 'setChartSeries').length, 1);

    // Move Chart to a new sheet: a chart sheet before Sheet1 holding the chart at the chart-sheet size.
    await page.click('[data-testid=chart-frame]');
    await page.click('[role=tab][data-tab=chartDesign]');
    await page.click('[data-cmd=chartMove]');
    await page.waitForSelector('[data-testid=chart-move]');
    assert.equal(await page.inputValue('[data-testid=chart-move-name]'), 'Chart1');
    // With no other sheet, "Object in:" is disabled and names the chart's own sheet rather than nothing.
    assert.deepEqual(await page.$$eval('[data-testid=chart-move-sheet] option', (l) => l.map((o) => o.textContent)), ['Sheet1']);
    assert.equal(await page.isDisabled('[data-testid=chart-move-sheet]'), true);
    assert.equal(await page.isChecked('[data-testid=chart-move-new]'), true);
    await page.click('[data-testid=chart-move-ok]');
    // the sheet comes first, then one compound makes it a chart sheet holding the chart
    await until(async () => (await info(shell)).sheets[0]?.chartSheet === true && (await chartsOf(shell, 0)).length === 1, 'the chart sheet made');
    const sheets = (await info(shell)).sheets;
    assert.deepEqual(sheets.map((s) => [s.name, !!s.chartSheet]), [['Chart1', true], ['Sheet1', false]]);
    assert.equal((await chartsOf(shell, 1)).length, 0, 'the chart left Sheet1');
    const [onSheet] = await chartsOf(shell, 0);
    assert.deepEqual(onSheet.anchor, { type: 'absolute', x: 0, y: 0, width: 8670364, height: 6292273 });
    // the chart fills the chart sheet's area and follows the window's size
    const fills = async () => {
      const [frame, area] = await Promise.all([
        page.$$eval('[data-testid=chart-frame]', (l) => l.map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height].map(Math.round).join(); })),
        page.$eval('[data-calc-grid]', (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, e.clientWidth, e.clientHeight].map(Math.round).join(); }),
      ]);
      return frame.length === 1 && frame[0] === area ? area : null;
    };
    const before = await until(fills, 'the chart filling the chart sheet');
    await page.setViewportSize({ width: 1200, height: 800 });
    const after = await until(fills, 'the chart filling the narrower window');
    assert.notEqual(after, before);
    // From the chart sheet, "Object in:" offers the other sheet and is chosen.
    await page.click('[data-testid=chart-frame]');
    await page.click('[role=tab][data-tab=chartDesign]');
    await page.click('[data-cmd=chartMove]');
    await page.waitForSelector('[data-testid=chart-move]');
    assert.deepEqual(await page.$$eval('[data-testid=chart-move-sheet] option', (l) => l.map((o) => o.textContent)), ['Sheet1']);
    assert.equal(await page.isChecked('[data-testid=chart-move-object]'), true);
    await page.click('[data-testid=chart-move] button:not(.mv-primary)');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// A table of four columns A1:D7. A pie made from A1:B7 goes right of the
// whole table, not over its other columns; the next one right of that chart;
// one that would run past what the grid shows goes below the table, under
// the charts in the way. None covers the table or another chart.
const TABLE = [['Fruit', 'Qty', 'Price', 'Stock'], ...['apple', 'pear', 'plum', 'fig', 'kiwi', 'lime'].map((f, i) => [f, String(i + 2), String(i * 3 + 1), String(10 - i)])].flatMap((r, row) => r.map((input, col) => ({ row, col, input })));

test('charts: a new chart lands beside its whole table, clear of the charts already there', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-charts-'));
  try {
    await openBook(page, shell, dir, TABLE, 'placement.xlsx');
    // [row, col] of each new chart's top-left cell: F1, N1 (past the first), then A16 (under the first)
    const expected = [[0, 5], [0, 13], [15, 0]];
    for (let i = 0; i < expected.length; i++) {
      await selectBlock(page, 'A1', 'B7');
      await page.click('[role=tab][data-tab=insert]');
      await page.click('[data-cmd=chartPie]');
      await page.waitForSelector('[data-testid=chart-gallery]');
      await page.click('[data-testid=chart-gallery] [data-preset=pie]');
      await until(async () => (await chartsOf(shell)).length === i + 1, `chart ${i + 1} added`);
      const made = (await chartsOf(shell)).at(-1);
      assert.deepEqual([made.anchor.from.row, made.anchor.from.col], expected[i], `chart ${i + 1}`);
      await page.keyboard.press('Escape');
    }
    const edge = await page.$eval(grid, (e) => e.getBoundingClientRect().right);
    const frames = await page.$$eval('[data-testid=chart-frame]', (l) => l.map((e) => e.getBoundingClientRect().right));
    assert.ok(frames.every((r) => r <= edge), `every chart inside the grid (${frames} ≤ ${edge})`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// On a protected sheet the back end refuses the chart: the refusal shows and
// nothing is selected; no tab changes.
test('charts: inserting on a protected sheet is refused and selects nothing', async () => {
  const { page, shell } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-charts-'));
  try {
    await openBook(page, shell, dir, CELLS, 'locked.xlsx');
    await page.click('[role=tab][data-tab=review]');
    await page.click('[data-cmd=protectSheet]');
    await page.waitForSelector('[data-testid=protect-sheet-dialog]');
    await page.click('[data-testid=protect-ok]');
    await until(async () => (await info(shell)).sheets[0].protection?.sheet === true, 'the sheet protected');
    await selectBlock(page, 'A1', 'C4');
    await insertClusteredColumn(page);
    await until(async () => (await page.textContent('body')).includes('protected sheet'), 'the refusal shown');
    assert.equal((await chartsOf(shell)).length, 0);
    assert.equal(await page.$('[data-testid=chart-frame]'), null);
    assert.equal(await page.$('[role=tab][data-tab=chartDesign]'), null);
    assert.equal(await page.getAttribute('[role=tab][data-tab=insert]', 'aria-selected'), 'true');
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// The series formula replaces the cell formula while a series is selected:
// a typed one changes the series (and its order), an invalid one is refused
// with its message; the chart's context menu deletes it.
test('charts: the series formula, the title edited in place, a double-click on the title, the format pane and Delete from the context menu', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-charts-'));
  try {
    await openBook(page, shell, dir, CELLS, 'series.xlsx');
    await selectBlock(page, 'A1', 'C4');
    await insertClusteredColumn(page);
    await until(async () => (await chartsOf(shell)).length === 1, 'the chart added');
    await page.click('[role=tab][data-tab=chartFormat]');
    const options = await page.$$eval('[data-cmd=chartCurrentSelection] option', (l) => l.map((o) => o.textContent));
    const second = options.findIndex((o) => /^Series "/.test(o)) + 1;
    assert.ok(second > 0, `a second series among ${options}`);
    await page.selectOption('[data-cmd=chartCurrentSelection]', String(second));
    await page.waitForSelector('[data-testid=series-formula]');
    assert.match(await page.inputValue('[data-testid=series-formula]'), /^=SERIES\(Sheet1!\$C\$1,Sheet1!\$A\$2:\$A\$4,Sheet1!\$C\$2:\$C\$4,2\)$/);

    await page.fill('[data-testid=series-formula]', '=SERIES(Sheet1!$B$1)');
    await page.press('[data-testid=series-formula]', 'Enter');
    await until(async () => (await page.textContent('body')).includes('That is not a valid series formula'), 'the refusal shown');
    assert.equal(applied(shell, 'setChartSeries').length, 0);

    await page.fill('[data-testid=series-formula]', '=series("Total",Sheet1!$A$2:$A$4,{7,8,9},1)');
    await page.press('[data-testid=series-formula]', 'Enter');
    await until(async () => (await chartsOf(shell))[0].chart.series[0]?.name?.text === 'Total', 'the series changed and moved first');
    const [s0, s1] = (await chartsOf(shell))[0].chart.series;
    assert.deepEqual(s0.values, { type: 'literal', values: [7, 8, 9] });
    assert.equal(s0.categories, undefined, 'the shared categories stay on the chart');
    assert.equal(s1.values.formula, 'Sheet1!$B$2:$B$4');

    // A click on the title selects it, a second one edits it in place; Enter sets it as text.
    await page.keyboard.press('Escape');
    const fb = await page.$eval('[data-testid=chart-frame]', (e) => {
      const r = e.getBoundingClientRect();
      // off the top handle's reach (16 px), inside the title's text
      return { x: r.left + r.width / 2 + 30, y: r.top + 16 };
    });
    await page.mouse.click(fb.x, fb.y);
    await page.mouse.click(fb.x, fb.y);
    await page.waitForSelector('[data-testid=chart-title-edit]');
    await page.fill('[data-testid=chart-title-edit]', 'Sales by region');
    await page.press('[data-testid=chart-title-edit]', 'Enter');
    await until(async () => (await chartsOf(shell))[0].chart.title?.text?.text === 'Sales by region', 'the title set');

    // A double-click on an element (the value axis's labels) opens its pane.
    await page.keyboard.press('Escape');
    const axisAt = await page.$eval('[data-testid=chart-frame]', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left + 18, y: r.top + r.height / 2 };
    });
    await page.mouse.dblclick(axisAt.x, axisAt.y);
    await page.waitForSelector('[data-testid=chart-format-pane]');
    assert.match(await page.textContent('[data-testid=chart-format-pane] h2'), /^Format .*Axis/);
    await page.press('[data-testid=chart-format-pane] :is(input, select, button)', 'Escape');
    await until(async () => (await page.$('[data-testid=chart-format-pane]')) === null, 'the axis pane closed');

    // A double-click in the middle of the title of a chart not yet selected
    // (where the selected chart's top handle then lies) opens the title's pane.
    await clickCell(page, 'A8');
    await until(async () => (await page.$('[data-testid=chart-frame][data-selected]')) === null, 'the chart deselected');
    const titleAt = await page.$eval('[data-testid=chart-frame]', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + 14 };
    });
    await page.mouse.dblclick(titleAt.x, titleAt.y);
    await page.waitForSelector('[data-testid=chart-format-pane]');
    assert.match(await page.textContent('[data-testid=chart-format-pane] h2'), /^Format Chart Title/);
    await page.press('[data-testid=chart-format-pane] :is(input, select, button)', 'Escape');
    await until(async () => (await page.$('[data-testid=chart-format-pane]')) === null, 'the title pane closed');

    // Format Chart Area… opens the pane; a style typed there is one update; Escape closes it.
    await page.keyboard.press('Escape');
    await page.click('[data-testid=chart-frame]', { button: 'right' });
    await page.waitForSelector('[data-testid=chart-menu]');
    await page.click('[data-testid=chart-menu] [data-id=chart-format]');
    await page.waitForSelector('[data-testid=chart-format-pane]');
    assert.match(await page.textContent('[data-testid=chart-format-pane] h2'), /^Format Chart Area/);
    const style = page.locator('[data-testid=chart-format-pane] label', { hasText: 'Style' }).locator('input');
    await style.fill('99');
    await style.press('Enter');
    await until(async () => (await chartsOf(shell))[0].chart.style === 48, 'the style clamped to 48 and stored');
    await page.press('[data-testid=chart-format-pane] input', 'Escape');
    await until(async () => (await page.$('[data-testid=chart-format-pane]')) === null, 'the pane closed');

    await page.click('[data-testid=chart-frame]', { button: 'right' });
    await page.waitForSelector('[data-testid=chart-menu]');
    await page.click('[data-testid=chart-menu] [data-id=chart-delete]');
    await until(async () => (await chartsOf(shell)).length === 0, 'the chart deleted');
    await until(async () => (await page.$('[data-testid=chart-frame]')) === null, 'the frame gone');
    assert.equal(await page.$('[role=tab][data-tab=chartDesign]'), null);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// A workbook with its own theme: the series take its accents (blue, red,
// green), not the default theme's blue, orange and grey, and so do the
// colour sets of the Change Colors gallery and the Change Chart Type preview.
test('charts: a chart of a workbook with its own theme draws in that theme', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openCorpusFile(page, shell, 'chart_column01.xlsx');
    await page.waitForSelector('[data-testid=chart-frame] canvas');
    const counts = async () => ({
      red: await chartPixels(page, [0xc0, 0x50, 0x4d], 12),
      green: await chartPixels(page, [0x9b, 0xbb, 0x59], 12),
      orange: await chartPixels(page, [0xed, 0x7d, 0x31], 12),
      blue: await chartPixels(page, [0x4f, 0x81, 0xbd], 12),
    });
    await until(async () => {
      const c = await counts();
      return c.blue > 100 && c.red > 100 && c.green > 100;
    }, 'the theme blue, red and green drawn').catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await counts())}`);
    });
    const c = await counts();
    assert.equal(c.orange, 0, 'no default orange');
    // The Change Colors gallery shows its colour sets in the same theme.
    await page.click('[data-testid=chart-frame]');
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await page.click('[role=tab][data-tab=chartDesign]');
    await page.click('[data-cmd=chartColors]');
    const first = await page.$$eval('[data-testid=chart-colors] [data-colors]:first-child span[style]', (l) => l.map((e) => getComputedStyle(e).backgroundColor));
    assert.deepEqual(first.slice(0, 3), ['rgb(79, 129, 189)', 'rgb(192, 80, 77)', 'rgb(155, 187, 89)'], 'the first colour set in the workbook\'s accents');
    // The Change Chart Type preview draws the chart in the same theme too.
    await page.keyboard.press('Escape');
    await page.click('[role=tab][data-tab=chartDesign]');
    await page.click('[data-cmd=chartChangeType]');
    await page.waitForSelector('[data-testid=chart-change-preview]');
    const preview = ([r, g, b]) =>
      page.$eval('[data-testid=chart-change-preview]', (canvas, [r, g, b]) => {
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let n = 0;
        for (let i = 0; i < data.length; i += 4) if (Math.abs(data[i] - r) + Math.abs(data[i + 1] - g) + Math.abs(data[i + 2] - b) < 12) n++;
        return n;
      }, [r, g, b]);
    await until(async () => (await preview([0xc0, 0x50, 0x4d])) > 100 && (await preview([0x9b, 0xbb, 0x59])) > 100, 'the preview in the theme red and green').catch(async (e) => {
      throw new Error(`${e.message}: red ${await preview([0xc0, 0x50, 0x4d])}, orange ${await preview([0xed, 0x7d, 0x31])}`);
    });
    assert.equal(await preview([0xed, 0x7d, 0x31]), 0, 'no default orange in the preview');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// A pie of one series without a name, saved with neither a title nor
// "autoTitleDeleted" (chart_pie01.xlsx), has no title: none in the model, none
// resolved, no text drawn above the pie.
test('charts: one unnamed series without a title element draws no title', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openCorpusFile(page, shell, 'chart_pie01.xlsx');
    await page.waitForSelector('[data-testid=chart-frame] canvas');
    const [chart] = await chartsOf(shell);
    assert.equal(chart.chart.title, undefined);
    const data = await ask(shell, { type: 'chartData', sheet: (await info(shell)).sheets[0].id, id: chart.id });
    assert.equal(data.data.title, undefined);
    await until(async () => (await chartPixels(page, [0x4f, 0x81, 0xbd], 12)) > 100, 'the pie drawn');
    // the text grey of titles, in the top eighth of the chart
    const top = await page.$eval('[data-testid=chart-frame] canvas', (canvas) => {
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, Math.round(canvas.height / 8)).data;
      let n = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && Math.abs(data[i] - 0x59) + Math.abs(data[i + 1] - 0x59) + Math.abs(data[i + 2] - 0x59) < 60) n++;
      return n;
    });
    assert.equal(top, 0, 'no title text drawn');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Categories in two levels (chart_clustered01.xlsx): the back end gives the
// groups of the outer level with the labels, and the chart drawn (here its
// picture in the print preview, the renderer's SVG) shows the outer labels
// beside the inner ones.
test('charts: categories in levels draw their outer labels', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openCorpusFile(page, shell, 'chart_clustered01.xlsx');
    await page.waitForSelector('[data-testid=chart-frame] canvas');
    const [chart] = await chartsOf(shell);
    const data = await ask(shell, { type: 'chartData', sheet: (await info(shell)).sheets[0].id, id: chart.id });
    assert.deepEqual(data.data.series[0].categoryLevels, [[{ label: 'Type 1', first: 0, count: 3 }, { label: 'Type 2', first: 3, count: 2 }]]);
    await clickCell(page, 'A1');
    await page.keyboard.press('Control+p');
    await page.waitForSelector('[data-testid=print-panel]');
    const svgs = () =>
      page.evaluate(() =>
        [...(document.querySelector('.mv-print-sheet')?.shadowRoot?.querySelectorAll('svg.mv-chart image') ?? [])].map((e) => decodeURIComponent((e.getAttribute('href') ?? '').replace(/^data:image\/svg\+xml;charset=utf-8,/, ''))),
      );
    await until(async () => (await svgs()).join('').includes('Sub Type E'), 'the chart in the preview');
    const svg = (await svgs()).join('');
    for (const label of ['Sub Type A', 'Sub Type E', 'Type 1', 'Type 2']) assert.match(svg, new RegExp(`>${label}<`), label);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Every redraw wants the sheet's chart list: one the back end refuses is asked
// again once the workbook changed (or after a back-off), not at each frame of
// a scroll, and its failure is shown once.
test('a refused chart list is not asked again at every redraw, and shown once', async () => {
  const shell = new BridgeShell();
  const invoke = shell.invoke.bind(shell);
  let asked = 0;
  // The cells of a new sheet wait for its first listing, so that the sheet is drawn before it has a list.
  let hold = false;
  let listed = () => {};
  const firstListing = new Promise((done) => (listed = done));
  // The page's chart listings go to a sheet the workbook does not have, so that the back end refuses them.
  shell.invoke = async (cmd, args) => {
    const r = cmd === 'dispatch' && typeof args?.request === 'string' ? JSON.parse(args.request) : null;
    if (r?.type === 'snapshot' && hold) await firstListing;
    if (r?.type !== 'sheetCharts') return invoke(cmd, args);
    asked++;
    const reply = await invoke(cmd, { ...args, request: JSON.stringify({ ...r, sheet: 9999 }) });
    listed();
    return reply;
  };
  const { page } = await openWindow(env.browser.context, env.server.url, { shell });
  try {
    await page.waitForSelector('[data-calc-grid]');
    await until(() => shell.titles.length > 0, 'loaded');
    hold = true;
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Shift+F11');
    await until(() => asked >= 1, 'the new sheet asks for its list');
    const box = await page.$eval(grid, (e) => e.getBoundingClientRect().toJSON());
    await page.mouse.move(box.left + 200, box.top + 200);
    const frames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));
    for (let i = 0; i < 30; i++) {
      await page.mouse.wheel(0, i < 15 ? 120 : -120);
      await frames();
    }
    assert.ok(asked <= 3, `a scroll of thirty redraws asks at most a few times, not at each: ${asked}`);
    await until(async () => (await page.locator('[data-testid=toast]').count()) === 1, 'the failure shown');
    assert.equal(await page.locator('[data-testid=toast]').count(), 1, 'the failure shown once');
  } finally {
    await page.close();
    await shell.close();
  }
});
