import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ask, backendCell, backendSheets, openWindow, until, useBrowser } from './harness.mjs';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const env = useBrowser();

// A Windows-1252 file with semicolons and decimal commas goes through the
// wizard into the real back end: the encoding, separator and decimal mark
// are found, a date column is found to be day first, a formula-like text stays
// text; the sheet then goes out through Save As CSV.
test('a CSV file through the Text Import Wizard and back out through Save As CSV', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-text-'));
  try {
    const text = 'Name;Preis;Datum\r\nKäse;3,5;31/12/2020\r\nWein €;=1+1;1/2/2021\r\n';
    const bytes = Buffer.from(text.replace('€', '\x80'), 'latin1');
    const file = join(dir, 'preise.csv');
    await writeFile(file, bytes);
    await shell.answerDialogs([file]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+o');
    await page.waitForSelector('[data-testid=text-wizard]');
    assert.match(await page.textContent('[data-testid=text-wizard] h2'), /Text Import Wizard – preise\.csv – Step 1 of 3/);
    assert.equal(await page.$eval('[data-testid=wizard-origin]', (e) => e.value), 'windows1252');
    await until(async () => (await page.textContent('[data-testid=wizard-preview]'))?.includes('Wein €'), 'the preview');
    // the two kinds of data stand one under the other, each with its label
    const [delimited, fixed] = await Promise.all(['delimited', 'fixed'].map((k) => page.$eval(`[data-testid=wizard-${k}]`, (e) => e.closest('label').getBoundingClientRect().toJSON())));
    assert.ok(fixed.top >= delimited.bottom, `Fixed width under Delimited (${delimited.bottom}, ${fixed.top})`);

    // Fixed width: a ruler over the lines, a click adds a break; back to
    // Delimited leaves only the semicolon ticked.
    await page.click('[data-testid=wizard-fixed]');
    await page.click('[data-testid=wizard-next]');
    await page.waitForSelector('[data-testid=wizard-ruler]');
    const breaks = await page.$$('[data-testid=wizard-break]');
    const box = await page.$eval('[data-testid=wizard-ruler]', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await page.mouse.click(box.x + 8 * 6 + 2, box.y + 4);
    await until(async () => (await page.$$('[data-testid=wizard-break]')).length === breaks.length + 1, 'a break added');
    await until(async () => (await page.$$('[data-testid=wizard-preview] tr:first-child td')).length === breaks.length + 2, 'the preview cut there');
    await page.click('text=< Back');
    await page.click('[data-testid=wizard-delimited]');
    await page.click('[data-testid=wizard-next]');
    assert.equal(await page.isChecked('[data-testid=wizard-semicolon]'), true);
    assert.equal(await page.isChecked('[data-testid=wizard-comma]'), false);
    // Switching the comma on re-splits the preview; switching it off again brings the columns back.
    await page.click('[data-testid=wizard-comma]');
    await until(async () => (await page.$$('[data-testid=wizard-preview] tr:first-child td')).length === 4, 'split at the comma too');
    await page.click('[data-testid=wizard-comma]');
    await until(async () => (await page.$$('[data-testid=wizard-preview] tr:first-child td')).length === 3, 'three columns');

    await page.click('[data-testid=wizard-next]');
    assert.equal(await page.$eval('[data-testid=wizard-decimal]', (e) => e.value), ',');
    assert.equal(await page.$eval('[data-testid=wizard-thousands]', (e) => e.value), '.');
    // 31/12/2020 makes the date column day-first: the header and the
    // column's format say so, and another order chosen there is kept.
    await until(async () => (await page.textContent('[data-testid=wizard-preview] th[data-col="2"]')) === 'Date (DMY)', 'the header names the order chosen');
    await page.click('[data-testid=wizard-preview] th[data-col="2"]');
    assert.equal(await page.isChecked('[data-testid=wizard-format-date]'), true);
    assert.equal(await page.$eval('[data-testid=wizard-date-order]', (e) => e.value), 'dmy');
    await page.selectOption('[data-testid=wizard-date-order]', 'ymd');
    await until(async () => (await page.textContent('[data-testid=wizard-preview] th[data-col="2"]')) === 'Date (YMD)', 'the order changed');
    await page.selectOption('[data-testid=wizard-date-order]', 'dmy');
    await until(async () => (await page.textContent('[data-testid=wizard-preview] th[data-col="2"]')) === 'Date (DMY)', 'the order chosen again');
    await page.click('[data-testid=wizard-finish]');
    await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('preise.csv'), 'the text opened');
    assert.equal(await page.$('[data-testid=text-wizard]'), null);

    assert.deepEqual(await backendSheets(shell), ['preise']);
    assert.equal((await backendCell(shell, 1, 0)).display, 'Käse');
    assert.equal((await backendCell(shell, 1, 1)).display, '3.5');
    assert.equal((await backendCell(shell, 1, 2)).display, '12/31/2020');
    assert.equal((await backendCell(shell, 2, 0)).display, 'Wein €');
    assert.equal((await backendCell(shell, 2, 1)).display, '=1+1');

    // Save As CSV from the File view: a UTF-8 file with its mark.
    const out = join(dir, 'export.csv');
    await shell.answerDialogs([out]);
    await page.click('[data-testid=file-button]');
    await page.click('[data-bs=saveCsv]');
    await page.waitForSelector('[data-testid=csv-warning]');
    await page.selectOption('[data-testid=csv-separator]', ';');
    await page.click('[data-testid=csv-save]');
    await until(async () => (await page.$('[data-testid=save-csv-dialog]')) === null, 'the dialog closed', 10000);
    await until(async () => (await readFile(out).catch(() => null)) !== null, 'the file written', 10000);
    const written = await readFile(out);
    assert.equal(written.toString('utf8'), '\ufeffName;Preis;Datum\r\nKäse;3.5;12/31/2020\r\nWein €;=1+1;2/1/2021\r\n');
    const direct = await ask(shell, { type: 'saveCsv', sheet: 0, options: { separator: ';', bom: true } });
    assert.equal(Buffer.from(direct.bytesBase64, 'base64').toString('utf8'), written.toString('utf8'));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// The name chosen in a save dialog and what is written agree: Save As with a
// ".csv" name writes nothing and says why; Save As CSV under that name writes
// the text; a workbook name for Save As CSV is refused the same way.
test('Save As refuses a CSV name for a workbook and Save As CSV a workbook name; each writes under its own', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-saveas-'));
  try {
    await page.focus('[data-calc-grid]');
    await page.keyboard.type('Ada');
    await page.keyboard.press('Enter');
    await until(async () => (await backendCell(shell, 0, 0))?.display === 'Ada', 'A1 written');
    const csv = join(dir, 'people-out.csv');
    const book = join(dir, 'people-out.xlsx');

    // Save As (Ctrl+Shift+S) answered with a CSV name: refused, nothing on disk, still unsaved.
    await shell.answerDialogs([csv]);
    await page.keyboard.press('Control+Shift+S');
    await page.waitForSelector('[data-testid=toast]');
    assert.match(await page.textContent('[data-testid=toast]'), /“people-out\.csv” is the name of another type of file.*nothing was written.*Save As CSV/);
    assert.equal(await readFile(csv).catch(() => null), null, 'no file under the CSV name');
    assert.match(await page.textContent('[data-testid=doc-title]'), /•/);

    // Save As CSV answered with a workbook name: refused as well.
    await shell.answerDialogs([book]);
    await page.click('[data-testid=file-button]');
    await page.click('[data-bs=saveCsv]');
    await page.click('[data-testid=csv-save]');
    await until(async () => /“people-out\.xlsx” is the name of another type of file/.test((await page.$$eval('[data-testid=toast]', (ts) => ts.map((t) => t.textContent).join(' '))) ?? ''), 'the CSV save refused');
    assert.equal(await readFile(book).catch(() => null), null, 'no file under the workbook name');

    // Save As CSV under the CSV name writes the text, not a zip.
    await page.keyboard.press('Escape');
    await shell.answerDialogs([csv]);
    if (!(await page.$('[data-testid=save-csv-dialog]'))) {
      await page.click('[data-testid=file-button]');
      await page.click('[data-bs=saveCsv]');
    }
    await page.click('[data-testid=csv-save]');
    await until(async () => (await readFile(csv).catch(() => null)) !== null, 'the CSV written', 10000);
    assert.equal((await readFile(csv)).toString('utf8').replace(/^\ufeff/, ''), 'Ada\r\n');
    assert.equal((await readFile(book).catch(() => null)), null);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});
