// The pivot dialogs on their own page (tests/browser/pivot-dialogs/, served by
// Vite's dev server), driven in Chromium: the commands they hand back for
// clicks and typing, the virtualised filter list, and file texts shown as
// text. The dialogs wired into the program are tested with the pivot pane.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { createServer } from 'vite';
import { choiceListLayout, launch, until, webRoot } from './harness.mjs';

let server;
let browser;
before(async () => {
  server = await createServer({ root: webRoot, configFile: join(webRoot, 'vite.config.ts'), server: { port: 0, host: '127.0.0.1' }, logLevel: 'error' });
  await server.listen();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function harness() {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${server.resolvedUrls.local[0]}tests/browser/pivot-dialogs/`);
  await page.waitForFunction(() => typeof window.__open === 'function', null, { timeout: 60000 });
  const open = (kind, n = 200) => page.evaluate(([k, c]) => window.__open(k, c), [kind, n]);
  const applied = () => page.evaluate(() => window.__applied.splice(0));
  return { page, errors, open, applied };
}

test('pivot dialogs: value field, filter list, grouping, calculated field, text nodes', async () => {
  const { page, errors, open, applied } = await harness();
  const ok = '[data-testid=pivot-dialog-ok]';
  try {
    // Value Field Settings: the default caption follows the function; "% Of" needs a base item.
    await open('value');
    await page.click('[data-testid=pivot-func] [data-value=average]');
    assert.equal(await page.inputValue('[data-testid=pivot-custom-name]'), 'Average of Sales');
    await page.click('text=Show Values As');
    await page.selectOption('[data-testid=pivot-show-as]', 'percentOf');
    await page.waitForSelector('[data-testid=pivot-base-items]');
    assert.equal(await page.isDisabled(ok), true);
    await page.click('[data-testid=pivot-base-items] >> text=(previous)');
    await page.click(ok);
    const [vfs] = await applied();
    assert.deepEqual(vfs.patch.values[0], { field: 2, func: 'average', showAs: { kind: 'percentOf', baseField: 0, baseItem: { kind: 'previous' } } });
    assert.equal(await page.$('[data-testid=pivot-value-field]'), null);

    // The filter list of 50,000 items draws a screenful, scrolls to the end, and OK hides the unmatched.
    await open('panel', 50000);
    await page.waitForSelector('[data-testid=pivot-filter-item]');
    assert.ok((await page.$$('[data-testid=pivot-filter-item]')).length < 40);
    await page.$eval('[data-testid=pivot-filter-list]', (el) => (el.scrollTop = el.scrollHeight));
    await page.waitForSelector('[data-testid=pivot-filter-item] >> text=Item 49999');
    await page.fill('[data-testid=pivot-filter-search]', 'item 1');
    await until(async () => (await page.textContent('[data-testid=pivot-filter-panel]')).includes('(Select All Search Results)'), 'search label');
    await page.click(ok);
    const [panel] = await applied();
    // "item 1" matches 11,111 of the items; Item 1 itself was unchecked.
    assert.equal(panel.patch.rows[0].hiddenItems.length, 50000 - 11110);
    assert.equal(panel.patch.rows[0].hiddenItems.includes(1), true);

    // Grouping a date field: a date that does not exist keeps OK disabled.
    await open('group');
    await page.click('[data-testid=pivot-group-auto-start]');
    await page.fill('[data-testid=pivot-group-start]', '2024-02-31');
    assert.equal(await page.isDisabled(ok), true);
    await page.fill('[data-testid=pivot-group-start]', '2024-02-29');
    await page.click('[data-testid=pivot-group-levels] >> text=Days');
    await page.click('[data-testid=pivot-group-levels] >> text=Months');
    await page.fill('[data-testid=pivot-group-days]', '7');
    await page.click(ok);
    const [group] = await applied();
    assert.deepEqual(group.group, { kind: 'date', by: ['days'], start: 45351, days: 7 });

    // Calculated field: Insert puts a name into the formula; Add sends and keeps the dialog open.
    await open('calc');
    await page.fill('[data-testid=pivot-calc-name]', 'Double');
    await page.click('[data-testid=pivot-calc-names] >> text=Sales');
    await page.click('[data-testid=pivot-calc-insert]');
    assert.equal(await page.inputValue('[data-testid=pivot-calc-formula]'), '=Sales');
    await page.fill('[data-testid=pivot-calc-formula]', '=Sales*2');
    await page.click('[data-testid=pivot-calc-add]');
    await until(async () => (await page.evaluate(() => window.__applied.length)) === 1, 'added');
    assert.deepEqual(await applied(), [{ type: 'setCalculatedField', id: 1, name: 'Double', formula: 'Sales*2' }]);
    assert.ok(await page.$('[data-testid=pivot-calc-field]'));

    // A field name from a file is shown as text, never as markup.
    await open('pages');
    assert.match(await page.textContent('[data-testid=pivot-filter-pages]'), /Region <b>x<\/b>/);
    assert.equal(await page.$('[data-testid=pivot-filter-pages] b'), null);
    await page.click(ok);
    assert.deepEqual(await applied(), [{ type: 'showReportFilterPages', id: 1, field: 3 }]);

    // A report filter: several items, every one checked, is "all".
    await open('page', 5);
    await page.click('[data-testid=pivot-filter-multiple]');
    await page.click('[data-testid=pivot-filter-select-all]');
    await page.click(ok);
    assert.deepEqual(await applied(), [{ type: 'setPageFilter', id: 1, field: 3, selected: null }]);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Value Field Settings' function list spans its panel with rows of the
// dialogs' height (not a box as narrow as its longest entry with small
// rows), and answers the keys of a list box: each choice moves the custom
// name with it. The base field list answers the same keys once the show-as
// needs a field, and OK sends the function and base field last chosen.
test('pivot dialogs: the value field function list reads well and answers the keys', async () => {
  const { page, errors, open, applied } = await harness();
  const list = '[data-testid=pivot-func]';
  try {
    await open('value');
    const layout = await page.$eval(list, (e) => {
      const box = e.getBoundingClientRect();
      const panel = e.closest('[role=tabpanel]').getBoundingClientRect();
      const rows = [...e.querySelectorAll('[role=option]')].map((o) => o.getBoundingClientRect().height);
      return { width: box.width, panel: panel.width, rows: rows.length, smallest: Math.min(...rows), tall: box.height };
    });
    assert.ok(layout.width >= layout.panel - 1, `as wide as its panel: ${JSON.stringify(layout)}`);
    assert.equal(layout.rows, 12, 'the twelve functions');
    assert.ok(layout.smallest >= 20 && layout.tall >= 8 * 20, `rows of normal height, eight in view: ${JSON.stringify(layout)}`);

    const chosen = async () => ({ func: await page.textContent(`${list} [aria-selected=true]`), name: await page.inputValue('[data-testid=pivot-custom-name]') });
    await page.focus(list);
    // Single letters only: what they choose does not hang on how fast they follow one another.
    for (const [key, func] of [
      ['ArrowDown', 'Count'],
      ['ArrowDown', 'Average'],
      ['ArrowUp', 'Count'],
      ['End', 'Distinct Count'],
      ['Home', 'Sum'],
      ['PageDown', 'StdDev'],
      ['m', 'Max'],
      ['m', 'Min'],
      ['s', 'StdDev'],
    ]) {
      await page.keyboard.press(key);
      assert.deepEqual(await chosen(), { func, name: `${func} of Sales` }, key);
    }
    await page.click(`${list} [data-value=product]`);
    assert.deepEqual(await chosen(), { func: 'Product', name: 'Product of Sales' }, 'a click');

    // The base field list is the same kind of list, disabled until the show-as needs a field.
    const fields = '[data-testid=pivot-base-field]';
    const base = () => page.textContent(`${fields} [aria-selected=true]`);
    await page.click('text=Show Values As');
    assert.equal(await page.getAttribute(fields, 'aria-disabled'), 'true');
    await page.click(`${fields} [data-value="1"]`, { force: true });
    assert.equal(await base(), 'Item', 'a disabled list keeps its choice');
    await page.selectOption('[data-testid=pivot-show-as]', 'differenceFrom');
    assert.equal(await page.getAttribute(fields, 'aria-disabled'), null);
    await page.focus(fields);
    await page.keyboard.press('End');
    assert.equal(await base(), 'Date');
    await page.keyboard.press('y');
    assert.equal(await base(), 'Year');
    await page.waitForSelector('[data-testid=pivot-base-items] >> text=(previous)');
    await page.click('[data-testid=pivot-base-items] >> text=(previous)');
    await page.click('[data-testid=pivot-dialog-ok]');
    const [vfs] = await applied();
    assert.deepEqual(vfs.patch.values[0], { field: 2, func: 'product', showAs: { kind: 'differenceFrom', baseField: 1, baseItem: { kind: 'previous' } } });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});

// Show Report Filter Pages lists the report filters in the same list box, its
// first field: the keys and a click choose, OK sends the field chosen.
test('pivot dialogs: the report filter pages list reads well and answers the keys', async () => {
  const { page, errors, open, applied } = await harness();
  const list = '[data-testid=pivot-filter-pages-field]';
  try {
    await open('twoPages');
    const layout = await choiceListLayout(page, list);
    assert.ok(layout.listbox && layout.width >= layout.holder - 1, `a list box as wide as its field: ${JSON.stringify(layout)}`);
    assert.ok(layout.rows === 2 && layout.smallest >= 20 && layout.tall >= 2 * 20, `two rows of normal height: ${JSON.stringify(layout)}`);
    assert.equal(layout.chosen, 'Region <b>x</b>', 'the first filter chosen');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-testid')), 'pivot-filter-pages-field', 'the list has the focus');
    await page.keyboard.press('ArrowDown');
    assert.equal((await choiceListLayout(page, list)).chosen, 'Date');
    await page.keyboard.press('Enter');
    assert.deepEqual(await applied(), [{ type: 'showReportFilterPages', id: 1, field: 4 }], 'Enter presses OK with the field the keys chose');
    await open('twoPages');
    await page.click(`${list} [data-value="4"]`);
    await page.click(`${list} [data-value="3"]`);
    await page.click('[data-testid=pivot-dialog-ok]');
    assert.deepEqual(await applied(), [{ type: 'showReportFilterPages', id: 1, field: 3 }], 'a click');
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
