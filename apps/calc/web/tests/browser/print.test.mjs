import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { existsSync } from 'node:fs';
import { artifact, ask, backendCell, cellBox, clickCell, colouredPixels, CORPUS, openBook, openFile, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const HOSTILE = '<img src=x onerror="window.__pwned=1">&amp;';
const previewText = (page) => page.evaluate(() => document.querySelector('.mv-print-sheet')?.shadowRoot?.querySelector('.mv-preview')?.textContent ?? '');
/** The fills drawn on the print preview's page, upper-case. */
const previewFills = (page) => page.evaluate(() => [...(document.querySelector('.mv-print-sheet')?.shadowRoot?.querySelectorAll('.mv-paint path[fill]') ?? [])].map((e) => e.getAttribute('fill').toUpperCase()));

// A sheet of 100 rows on three A4 pages: Ctrl+P shows the print page with
// its preview of one page at a time; workbook and header texts print as
// text, never as markup; a page range filters the pages and a range past the
// end is refused; Export PDF reports the back end's failure as a toast and
// leaves no print root behind.
test('the print panel previews pages, keeps texts as text and exports through the shell', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  await page.keyboard.type(HOSTILE);
  await page.keyboard.press('Enter');
  for (let i = 0; i < 98; i++) await page.keyboard.press('Enter');
  await page.keyboard.type('last');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 99, 0))?.display === 'last', 'A100 typed');

  await page.keyboard.press('Control+p');
  await page.waitForSelector('[data-testid=print-panel]');
  await until(async () => (await page.getAttribute('[data-testid=print-preview]', 'data-pages')) === '3', 'three pages');
  assert.equal(await page.textContent('[data-testid=print-counter]'), 'Page 1 of 3');
  await until(async () => (await previewText(page)).includes(HOSTILE), 'the hostile text in the preview');
  const markup = await page.evaluate(() => {
    const root = document.querySelector('.mv-print-sheet').shadowRoot;
    return { img: root.querySelectorAll('img').length, pages: root.querySelectorAll('.mv-print-page').length, pwned: window.__pwned ?? null };
  });
  assert.deepEqual(markup, { img: 0, pages: 1, pwned: null }, 'one page drawn, no markup from the cell');

  await page.fill('[data-testid=print-header-left]', '<b>&A</b> &P/&N');
  await until(async () => (await previewText(page)).includes('<b>Sheet1</b> 1/3'), 'the header codes expanded as text');

  await page.click('[data-testid=print-next]');
  await page.click('[data-testid=print-next]');
  assert.equal(await page.textContent('[data-testid=print-counter]'), 'Page 3 of 3');
  await until(async () => (await previewText(page)).includes('last'), 'the last page shows A100');
  await page.screenshot({ path: await artifact('print-panel.png') });

  await page.fill('[data-testid=print-range]', '9');
  await until(async () => (await page.textContent('[data-testid=print-error]')) === 'The document has 3 pages', 'a range past the end');
  assert.equal(await page.isDisabled('[data-testid=print-button]'), true);
  assert.equal(await page.isDisabled('[data-testid=print-export-pdf]'), true);
  await page.fill('[data-testid=print-range]', '2-');
  await until(async () => (await page.textContent('[data-testid=print-counter]')) === 'Page 1 of 2', 'pages 2 to 3');
  assert.equal(await page.textContent('[data-testid=print-error]'), '');

  // The bridge has no display to print on: the save dialog is answered, the
  // print fails, and the page says so.
  await shell.answerDialogs(['/tmp/molvane-print-test.pdf']);
  await page.click('[data-testid=print-export-pdf]');
  await page.waitForSelector('[data-testid=toast]');
  assert.match(await page.textContent('[data-testid=toast]'), /Could not create the PDF: printing needs a display/);
  assert.equal(await page.$('#molvane-print-root'), null, 'the print root is removed');
  assert.equal(await page.$('[data-testid=pdf-busy]'), null);
  assert.deepEqual(errors, []);
  await page.close();
});

// Set Print Area writes the selection as the sheet's Print_Area; Print Titles
// adds the rows to repeat; the print page then prints only the area, with
// the title row before it.
test('Set Print Area and Print Titles write the built-in names the print page honours', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.focus('[data-calc-grid]');
  for (const v of ['Head', 'one', 'two', 'three', 'four', 'five']) {
    await page.keyboard.type(v);
    await page.keyboard.press('Enter');
  }
  await until(async () => (await backendCell(shell, 5, 0))?.display === 'five', 'A6 typed');
  // A3:A5 selected
  await page.keyboard.press('Control+Home');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Shift+ArrowDown');
  await page.click('[data-tab=pageLayout]');
  await page.click('[data-cmd=printAreaMenu]');
  await page.click('.mv-menu [data-id=setPrintArea]');
  const names = async () => (await ask(shell, { type: 'info' })).info.names ?? [];
  await until(async () => (await names()).some((n) => n.builtin === 'printArea'), 'the print area written');
  assert.equal((await names()).find((n) => n.builtin === 'printArea').refersTo.replace(/^=/, ''), 'Sheet1!$A$3:$A$5');

  await page.click('[data-cmd=printTitles]');
  await page.waitForSelector('[data-testid=print-titles-dialog]');
  assert.equal(await page.inputValue('[data-testid=print-titles-area]'), '$A$3:$A$5');
  await page.fill('[data-testid=print-titles-rows]', 'x');
  assert.equal(await page.isDisabled('[data-testid=print-titles-ok]'), true, 'a row span is required');
  await page.fill('[data-testid=print-titles-rows]', '1:1');
  await page.click('[data-testid=print-titles-ok]');
  await until(async () => (await names()).some((n) => n.builtin === 'printTitles'), 'the titles written');
  assert.equal((await names()).find((n) => n.builtin === 'printTitles').refersTo.replace(/^=/, ''), 'Sheet1!$1:$1');

  await page.keyboard.press('Control+p');
  await page.waitForSelector('[data-testid=print-panel]');
  await until(async () => (await previewText(page)).includes('three'), 'the preview of the area');
  const shown = await previewText(page);
  assert.ok(shown.includes('Head') && shown.includes('two') && shown.includes('four'), shown);
  assert.ok(!shown.includes('one') && !shown.includes('five'), `only the area and its title row: ${shown}`);
  assert.deepEqual(errors, []);
  await page.close();
});

// Page Break Preview: the printed area framed and the rest shaded; Insert
// Page Break at A10 stores a row break that shows as a solid line; dragging
// the line to row 15 moves the break, and one Undo puts it back.
test('Page Break Preview draws the pages; breaks are inserted and dragged', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const BLUE = [0x1f, 0x4f, 0xd1];
  const goTo = async (ref) => {
    await page.click('[data-testid=name-box]');
    await page.keyboard.type(ref);
    await page.keyboard.press('Enter');
    await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-active-cell')) === ref, `at ${ref}`);
  };
  await goTo('A1');
  await page.focus('[data-calc-grid]');
  await page.keyboard.type('first');
  await page.keyboard.press('Enter');
  await goTo('B30');
  await page.focus('[data-calc-grid]');
  await page.keyboard.type('last');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 29, 1))?.display === 'last', 'B30 typed');

  await page.click('[data-tab=view]');
  await page.click('[data-cmd=pageBreakPreview]');
  // the frame's right edge at the end of column B, and no line yet at row 10
  const frameX = cellBox('C1').x - 3;
  await until(async () => (await colouredPixels(page, { x: frameX - 2, y: 60, w: 4, h: 40 }, BLUE)) > 20, 'the printed area framed');
  const line10 = { x: cellBox('A10').x + 5, y: cellBox('A10').y - 5, w: 40, h: 4 };
  assert.equal(await colouredPixels(page, line10, BLUE), 0);
  await page.screenshot({ path: await artifact('page-break-preview.png') });

  await goTo('A10');
  await page.click('[data-tab=pageLayout]');
  await page.click('[data-cmd=breaksMenu]');
  await page.click('.mv-menu [data-id=insertPageBreak]');
  const breaks = async () => (await ask(shell, { type: 'info' })).info.sheets[0].rowBreaks ?? [];
  await until(async () => JSON.stringify(await breaks()) === '[9]', 'a row break before row 10');
  await until(async () => (await colouredPixels(page, line10, BLUE)) > 20, 'the manual line drawn');

  // drag the line from the top of row 10 into row 15
  const at = await (await page.$('.mv-grid-canvas')).boundingBox();
  const a10 = cellBox('A10');
  const a15 = cellBox('A15');
  await page.mouse.move(at.x + a10.x + 20, at.y + a10.y - 3);
  await page.mouse.down();
  await page.mouse.move(at.x + a15.x + 20, at.y + a15.y + 5, { steps: 4 });
  await page.mouse.up();
  await until(async () => JSON.stringify(await breaks()) === '[14]', 'the break moved to row 15');
  await page.keyboard.press('Control+z');
  await until(async () => JSON.stringify(await breaks()) === '[9]', 'undo puts it back');

  await page.click('[data-tab=view]');
  await page.click('[data-cmd=normalView]');
  await until(async () => (await colouredPixels(page, line10, BLUE)) === 0, 'no lines in Normal view');
  assert.deepEqual(errors, []);
  await page.close();
});

// A sheet with a clustered column chart: the print preview draws the chart
// over its cells as a picture of the renderer's SVG (an <image>, never
// markup), and the pages mounted for the PDF export hold the same picture.
test('printed pages draw the sheet\'s chart, in the preview and in the pages of the PDF export', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-print-chart-'));
  try {
    const cells = [
      ['Region', 'Sales'],
      ['north', '30'],
      ['south', '50'],
    ].flatMap((r, row) => r.map((input, col) => ({ row, col, input })));
    await openBook(page, shell, dir, cells, 'chart.xlsx');
    await clickCell(page, 'A1');
    const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const b = cellBox('B3');
    await page.keyboard.down('Shift');
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
    await page.keyboard.up('Shift');
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=chartColumn]');
    await page.waitForSelector('[data-testid=chart-gallery]');
    await page.click('[data-testid=chart-gallery] [data-preset=colClustered]');
    await page.waitForSelector('[data-testid=chart-frame][data-selected]');
    await clickCell(page, 'A5');

    await page.keyboard.press('Control+p');
    await page.waitForSelector('[data-testid=print-panel]');
    const pictures = () =>
      page.evaluate(() =>
        [...(document.querySelector('.mv-print-sheet')?.shadowRoot?.querySelectorAll('svg.mv-chart image') ?? [])].map((e) => decodeURIComponent((e.getAttribute('href') ?? '').replace(/^data:image\/svg\+xml;charset=utf-8,/, ''))),
      );
    await until(async () => (await pictures()).length === 1, 'the chart in the preview');
    assert.equal(await page.textContent('[data-testid=print-counter]'), 'Page 1 of 2');
    const [svg] = await pictures();
    assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
    assert.match(svg, /fill="#4472C4"/, 'the bars in accent 1');
    assert.match(svg, />north</, 'the category labels');
    await page.screenshot({ path: await artifact('print-chart.png') });

    // The pages mounted for the export hold the chart (the bridge then fails: no display), and
    // each page's content lies where the page puts it: its box the page's own, the cells at the
    // page's margins (0.7 in left, 0.75 in top).
    await page.evaluate(() => {
      window.__printCharts = -1;
      window.__pageGeometry = null;
      new MutationObserver(() => {
        const root = document.getElementById('molvane-print-root');
        if (!root) return;
        window.__printCharts = root.querySelectorAll('.mv-print-page svg.mv-chart image').length;
        window.__pageGeometry = [...root.querySelectorAll('.mv-print-page')].map((p) => {
          const at = p.getBoundingClientRect();
          const box = p.querySelector('.mv-page-box')?.getBoundingClientRect();
          const sheet = p.querySelector('.mv-sheet')?.getBoundingClientRect();
          const round = (n) => Math.round(n * 10) / 10;
          return box && sheet ? [box.left - at.left, box.top - at.top, box.width - at.width, box.height - at.height, sheet.left - at.left, sheet.top - at.top].map(round) : null;
        });
      }).observe(document.body, { childList: true });
    });
    await shell.answerDialogs(['/tmp/molvane-print-chart-test.pdf']);
    await page.click('[data-testid=print-export-pdf]');
    await page.waitForSelector('[data-testid=toast]');
    // The chart reaches past the first page's columns: each of the two pages holds its piece.
    assert.equal(await page.evaluate(() => window.__printCharts), 2, 'the exported pages hold the chart');
    assert.deepEqual(await page.evaluate(() => window.__pageGeometry), [[0, 0, 0, 0, 67.2, 72], [0, 0, 0, 0, 67.2, 72]], 'each page\'s content at its margins');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
    await rm(dir, { recursive: true, force: true });
  }
});

// A file saved with an older colour scheme fills A1:A6 with its dark 2
// (1F497D) at six tints; with a word in A1 and A6 the printed page fills
// those cells in that scheme's colours, in the preview and in the pages
// mounted for the PDF export, never in the default scheme's dark 2 (44546A).
test('printed cells take the workbook\'s own theme colours', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openFile(page, shell, join(CORPUS, 'excel-reference', 'theme_color04.xlsx'));
    for (const ref of ['A1', 'A6']) {
      await clickCell(page, ref);
      await page.keyboard.type('word');
      await page.keyboard.press('Enter');
    }
    await until(async () => (await backendCell(shell, 5, 0))?.display === 'word', 'A6 typed');
    await page.keyboard.press('Control+p');
    await page.waitForSelector('[data-testid=print-panel]');
    const preview = () => previewFills(page);
    await until(async () => (await preview()).includes('#1F497D'), 'A1 printed in the workbook\'s dark 2').catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await preview())}`);
    });
    assert.equal((await preview()).includes('#44546A'), false, 'no default dark 2 in the preview');

    await page.evaluate(() => {
      window.__printFills = null;
      new MutationObserver(() => {
        const root = document.getElementById('molvane-print-root');
        if (root) window.__printFills = [...root.querySelectorAll('.mv-print-page .mv-paint path[fill]')].map((e) => e.getAttribute('fill').toUpperCase());
      }).observe(document.body, { childList: true });
    });
    await shell.answerDialogs(['/tmp/molvane-print-theme-test.pdf']);
    await page.click('[data-testid=print-export-pdf]');
    await page.waitForSelector('[data-testid=toast]');
    const exported = await page.evaluate(() => window.__printFills);
    assert.ok(exported?.includes('#1F497D') && !exported.includes('#44546A'), `the exported page's fills: ${JSON.stringify(exported)}`);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// A file saved by another program holds a table of a built-in style with its
// header row in C3:F3: the print preview draws its cells with the table's
// look as the grid draws them (the header's fill).
test('printed cells take the look of their table style, as the grid draws them', { skip: !existsSync(CORPUS) && 'no corpus' }, async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  try {
    await openFile(page, shell, join(CORPUS, 'excel-reference', 'table01.xlsx'));
    // the header's fill as the grid draws it: the colour most of C3's box is drawn in (its text and filter button aside)
    const headerFill = () => page.evaluate(({ x, y, w, h }) => {
      const canvas = document.querySelector('.mv-grid-canvas');
      const ratio = canvas.width / canvas.getBoundingClientRect().width;
      const data = canvas.getContext('2d').getImageData(Math.round(x * ratio), Math.round(y * ratio), Math.round(w * ratio), Math.round(h * ratio)).data;
      const count = new Map();
      for (let i = 0; i < data.length; i += 4) {
        const hex = `#${[data[i], data[i + 1], data[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('')}`.toUpperCase();
        count.set(hex, (count.get(hex) ?? 0) + 1);
      }
      return [...count].sort((a, b) => b[1] - a[1])[0][0];
    }, cellBox('C3'));
    let header = null;
    await until(async () => (header = await headerFill()) !== '#FFFFFF', 'the grid fills the table header');
    await page.keyboard.press('Control+p');
    await page.waitForSelector('[data-testid=print-panel]');
    const preview = () => previewFills(page);
    await until(async () => (await preview()).includes(header), `the header printed in ${header}`).catch(async (e) => {
      throw new Error(`${e.message}: ${JSON.stringify(await preview())}`);
    });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
