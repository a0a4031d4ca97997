import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ask, backendCell, cellBox, clickCell, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const here = dirname(fileURLToPath(import.meta.url));
const grid = '[data-testid=grid]';

const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type);

async function column(shell, col, rows) {
  const out = [];
  for (let r = 0; r < rows; r++) out.push((await backendCell(shell, r, col))?.display ?? '');
  return out.join(',');
}

// Name and Score in A1:B6 (a block two columns wide), then the commands
// through the ribbon, the Sort Warning, the filter button and its panel, the
// status bar, and the saved file read by openpyxl and LibreOffice.
test('sorting and filtering: one-cell sort, the Sort Warning, the filter panel, records found and the saved file', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-sortfilter-'));
  try {
    const names = ['dan', 'ann', 'cid', 'bob', 'eve'];
    const scores = ['4', '1', '3', '2', '5'];
    const cells = [{ row: 0, col: 0, input: 'Name' }, { row: 0, col: 1, input: 'Score' }];
    names.forEach((n, i) => cells.push({ row: i + 1, col: 0, input: n }, { row: i + 1, col: 1, input: scores[i] }));
    await openBook(page, shell, dir, cells, 'people.xlsx');
    await page.click('[role=tab][data-tab=data]');

    // A single cell inside the data: one sortSheetByColumn, the document picks the range.
    await clickCell(page, 'B3');
    await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'B3', 'B3 active');
    await page.click('[data-cmd=sortAsc]');
    await until(async () => (await column(shell, 0, 6)) === 'Name,ann,bob,cid,dan,eve', 'rows sorted by Score with the header kept');
    assert.equal(applied(shell, 'sortSheetByColumn').length, 1);
    assert.deepEqual(applied(shell, 'sortSheetByColumn')[0].command, { type: 'sortSheetByColumn', sheet: 0, row: 2, col: 1, ascending: true });
    assert.equal(applied(shell, 'sortRange').length, 0, 'no range was sent');

    // A1:A6 selected beside B: the Sort Warning, expanded to A1:B6.
    await clickCell(page, 'A1');
    await page.keyboard.down('Shift');
    await clickCell(page, 'A6');
    await page.keyboard.up('Shift');
    await page.click('[data-cmd=sortDesc]');
    await page.waitForSelector('[data-testid=sort-warning]');
    await page.click('[data-testid=sort-warning-sort]');
    await until(async () => (await column(shell, 0, 6)) === 'Name,eve,dan,cid,bob,ann', 'sorted descending by name');
    assert.equal(await column(shell, 1, 6), 'Score,5,4,3,2,1', 'the Score column moved with its rows');
    const range = applied(shell, 'sortRange').at(-1).command;
    assert.deepEqual([range.r0, range.c0, range.r1, range.c1, range.hasHeader], [0, 0, 5, 1, true]);

    // Filter on, then the button of A1 opens the panel; unchecking "cid" hides its row.
    await clickCell(page, 'A1');
    await page.keyboard.press('Control+Shift+L');
    await until(() => applied(shell, 'setAutoFilter').length === 1, 'setAutoFilter sent');
    const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
    const a1 = cellBox('A1');
    await until(async () => {
      await page.mouse.click(o.x + a1.x - 3 + 64 - 9, o.y + a1.y - 3 + 20 - 9);
      return page.$('[data-testid=filter-panel]');
    }, 'the filter panel opened from the button');
    assert.equal(await page.getAttribute('[data-testid=filter-panel]', 'aria-label'), 'Filter: Name');
    await until(async () => (await page.$$('[data-testid=filter-entry]')).length === 5, 'five entries listed');
    const entry = await page.$('[data-testid=filter-entry]:has-text("cid") input');
    await entry.click();
    await page.click('[data-testid=filter-ok]');
    await until(() => applied(shell, 'setFilterColumn').length === 1, 'setFilterColumn sent');
    assert.deepEqual(applied(shell, 'setFilterColumn')[0].command.filter, { kind: 'values', values: ['ann', 'bob', 'dan', 'eve'] });
    await until(async () => (await page.textContent('[data-testid=status-records]')) === '4 of 5 records found', 'records found in the status bar');

    // The saved file as openpyxl and LibreOffice read it.
    const saved = await ask(shell, { type: 'saveXlsx' });
    const file = join(dir, 'filtered.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    const facts = JSON.parse(execFileSync('/usr/bin/python3', [join(here, 'peers', 'sortfilter_facts.py'), file, '8'], { timeout: 90000 }).toString());
    // After the descending sort, cid is in row 4.
    assert.equal(facts.openpyxl.ref, 'A1:B6');
    assert.deepEqual(facts.openpyxl.columns, [{ colId: 0, values: ['ann', 'bob', 'dan', 'eve'], blank: false }]);
    assert.deepEqual(facts.openpyxl.sortState, { ref: 'A2:B6', conditions: [{ ref: 'A2:A6', descending: true }] });
    assert.deepEqual(facts.openpyxl.hidden, [4]);
    assert.deepEqual(facts.libreoffice.invisible, [4]);
    assert.deepEqual(facts.libreoffice.fields, [{ field: 0, values: ['ann', 'bob', 'dan', 'eve'] }]);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
});
