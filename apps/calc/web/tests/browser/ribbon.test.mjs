// Every command of every ribbon tab can be reached by mouse and by keyboard,
// whatever the window's width and the page's language: a group that folds
// into a "▾" button opens on all of its entries, each one really under the
// pointer (visible, inside the window, not covered by anything) and on the
// Tab key's way from the group's button.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { clickCell, openBook, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const ENTRIES = 'button, select, input';

/** The entries under `root` that are not clickable where they stand, each with the reason. */
function unreachable(page, root) {
  return page.$$eval(
    `${root} :is(${ENTRIES})`,
    (els) =>
      els
        .map((el) => {
          const r = el.getBoundingClientRect();
          const name = el.getAttribute('data-cmd') ?? el.getAttribute('aria-label') ?? el.textContent?.trim();
          if (r.width < 4 || r.height < 4) return `${name}: ${Math.round(r.width)}×${Math.round(r.height)} px`;
          const x = r.left + r.width / 2;
          const y = r.top + r.height / 2;
          if (x < 0 || y < 0 || x > window.innerWidth || y > window.innerHeight) return `${name}: centre at ${Math.round(x)},${Math.round(y)} outside the window`;
          const hit = document.elementFromPoint(x, y);
          if (!hit || !(hit === el || el.contains(hit))) return `${name}: covered by ${hit ? hit.outerHTML.slice(0, 80) : 'nothing'}`;
          return null;
        })
        .filter(Boolean),
  );
}

const frames = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

/**
 * Shows each tab of `tabs` in each language and window width, and lists what
 * cannot be reached there: entries of the panel not under the pointer, and of
 * each folded group, opened by mouse and by keyboard, the same and more.
 */
async function walkTabs(page, tabs, { langs, widths }) {
  const problems = [];
  let folds = 0;
  for (const lang of langs) {
    await page.setViewportSize({ width: 1600, height: 900 });
    await page.click('[data-tab=view]');
    await page.selectOption('[data-cmd=language]', lang);
    await until(async () => (await page.evaluate(() => document.documentElement.lang)) === lang, `the page in ${lang}`);
    for (const width of widths) {
      await page.setViewportSize({ width, height: 800 });
      for (const tab of tabs) {
        await page.click(`[data-tab=${tab}]`);
        await frames(page);
        const where = `${lang} ${width} px ${tab}`;
        for (const p of await unreachable(page, '.mv-rb-panel')) problems.push(`${where}: ${p}`);
        const folded = await page.$$eval('.mv-rb-collapsed', (els) => els.map((e) => e.getAttribute('aria-label')));
        for (const group of folded) {
          folds++;
          const button = `.mv-rb-collapsed[aria-label="${group}"] > button`;
          // by mouse: every entry of the opened group under the pointer
          await page.click(button);
          await page.waitForSelector('.mv-rb-pop');
          for (const p of await unreachable(page, '.mv-rb-pop')) problems.push(`${where} › ${group}: ${p}`);
          const count = await page.$$eval(`.mv-rb-pop :is(${ENTRIES})`, (els) => els.filter((e) => !e.disabled).length);
          await page.click(button);
          if (await page.$('.mv-rb-pop')) problems.push(`${where} › ${group}: stays open when its button is clicked again`);
          // by keyboard: Enter opens it on its first entry, Tab walks the rest, Escape goes back
          await page.focus(button);
          await page.keyboard.press('Enter');
          await page.waitForSelector('.mv-rb-pop');
          const walked = [];
          for (let i = 0; i < count; i++) {
            if (i > 0) await page.keyboard.press('Tab');
            walked.push(await page.evaluate(() => !!document.activeElement?.closest('.mv-rb-pop')));
          }
          if (walked.includes(false)) problems.push(`${where} › ${group}: the keyboard left the group after ${walked.indexOf(false)} of ${count} entries`);
          await page.keyboard.press('Escape');
          if (await page.$('.mv-rb-pop')) problems.push(`${where} › ${group}: stays open on Escape`);
          else if (!(await page.evaluate((b) => document.activeElement === document.querySelector(b), button))) problems.push(`${where} › ${group}: Escape leaves the focus off its button`);
        }
      }
    }
  }
  await page.setViewportSize({ width: 1600, height: 900 });
  await page.click('[data-tab=view]');
  await page.selectOption('[data-cmd=language]', 'en');
  return { problems, folds };
}

const report = (problems) => `${problems.length} entries out of reach:\n${problems.slice(0, 30).join('\n')}`;

/** Where the grid starts under each of `tabs`: one height for every tab, so switching never moves it. */
async function gridTops(page, tabs) {
  await page.setViewportSize({ width: 1600, height: 900 });
  const tops = {};
  for (const tab of tabs) {
    await page.click(`[role=tab][data-tab=${tab}]`);
    await frames(page);
    tops[tab] = await page.$eval('[data-testid=grid]', (e) => Math.round(e.getBoundingClientRect().top));
  }
  return tops;
}
const oneTop = (tops) => assert.equal(new Set(Object.values(tops)).size, 1, `the grid's top under each tab: ${JSON.stringify(tops)}`);

test('every entry of every tab is clickable, folded or not, at 1,024 to 2,560 px in English and French', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const tabs = await page.$$eval('[role=tab][data-tab]', (els) => els.map((e) => e.getAttribute('data-tab')));
  assert.ok(tabs.length >= 7, `the main tabs: ${tabs.join(' ')}`);
  const { problems, folds } = await walkTabs(page, tabs, { langs: ['en', 'fr'], widths: [1024, 1280, 1600, 2560] });
  assert.ok(folds > 10, `groups folded in narrow windows (${folds})`);
  assert.equal(problems.length, 0, report(problems));
  oneTop(await gridTops(page, tabs));
  assert.deepEqual(errors, []);
});

// At 1,600 px the Home tab folds only groups that do not fit: no folded group
// would fit open in the room left at the panel's end.
test('at 1,600 px the Home tab folds only what does not fit', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const groups = () =>
    page.$$eval('.mv-rb-panel > .mv-rb-group', (els) => els.map((e) => ({ label: e.getAttribute('aria-label') ?? e.querySelector('.mv-rb-label')?.textContent, width: e.getBoundingClientRect().width, folded: e.classList.contains('mv-rb-collapsed') })));
  await page.setViewportSize({ width: 2560, height: 900 });
  await page.click('[data-tab=home]');
  await frames(page);
  const open = await groups();
  assert.deepEqual(open.filter((g) => g.folded), [], 'nothing folded at 2,560 px');
  await page.setViewportSize({ width: 1600, height: 900 });
  await frames(page);
  await frames(page);
  const shown = await groups();
  const room = await page.$eval('.mv-rb-panel', (p) => {
    const last = [...p.querySelectorAll(':scope > .mv-rb-group')].at(-1).getBoundingClientRect().right;
    return p.getBoundingClientRect().right - parseFloat(getComputedStyle(p).paddingRight) - last;
  });
  const fits = shown.map((g, i) => ({ label: open[i].label, folded: g.folded, grows: open[i].width - g.width })).filter((g) => g.folded && g.grows <= room);
  assert.deepEqual(fits, [], `room of ${Math.round(room)} px left beside folded groups that fit open`);
  assert.deepEqual(errors, []);
});

// The tabs that show only while their object is at hand: a table's and a
// chart's, each walked while its object is selected.
test('the contextual tabs of a table and a chart are reachable the same way', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dir = await mkdtemp(join(tmpdir(), 'molvane-ribbon-'));
  try {
    const rows = [['Region', 'Qty', 'Sales'], ['north', '3', '30'], ['south', '4', '50'], ['east', '5', '70']];
    await openBook(page, shell, dir, rows.flatMap((r, row) => r.map((input, col) => ({ row, col, input }))), 'ctx.xlsx');
    const tabsShown = () => page.$$eval('[role=tab][data-tab]', (els) => els.map((e) => e.getAttribute('data-tab')));
    const all = [];

    await clickCell(page, 'B2');
    await page.keyboard.press('Control+t');
    await page.waitForSelector('[data-testid=create-table]');
    await page.click('[data-testid=create-table-ok]');
    await until(async () => (await tabsShown()).includes('tableDesign'), 'the Table Design tab');
    all.push(...(await walkTabs(page, ['tableDesign'], { langs: ['en', 'fr'], widths: [1024, 1280, 1600] })).problems);

    await clickCell(page, 'A1');
    await page.click('[role=tab][data-tab=insert]');
    await page.click('[data-cmd=chartColumn]');
    await page.waitForSelector('[data-testid=chart-gallery]');
    await page.click('[data-testid=chart-gallery] [data-preset=colClustered]');
    await until(async () => (await tabsShown()).includes('chartDesign'), 'the chart tabs');
    all.push(...(await walkTabs(page, ['chartDesign', 'chartFormat'], { langs: ['en', 'fr'], widths: [1024, 1280, 1600] })).problems);
    assert.ok((await tabsShown()).includes('chartFormat'), 'the chart stayed selected throughout');
    oneTop(await gridTops(page, ['home', 'chartDesign', 'chartFormat']));
    // the size fields show their whole text ("12.70 cm")
    for (const which of ['h', 'w']) {
      const f = await page.$eval(`[data-testid=chart-size-${which}]`, (e) => ({ value: e.value, scroll: e.scrollWidth, client: e.clientWidth }));
      assert.ok(/ cm$/.test(f.value) && f.scroll <= f.client, `the chart's size field ${which} shows its whole text: ${JSON.stringify(f)}`);
    }
    // back into the table through the Name Box: the chart may cover its cells
    await page.click('[data-testid=name-box]');
    await page.keyboard.type('B2');
    await page.keyboard.press('Enter');
    await until(async () => (await tabsShown()).includes('tableDesign'), 'the Table Design tab again');
    oneTop(await gridTops(page, ['home', 'tableDesign']));
    assert.equal(all.length, 0, report(all));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
});

// A button's tooltip would stand over the top entries of the menu it opened,
// or, in WebKitGTK, stay over the dialog it opened until the pointer moves:
// the page draws the ribbon's tooltips itself; the press closes the one shown,
// while its menu or dialog is open the button has none, and has it back once
// that closes.
test('a ribbon button drops its tooltip while its menu or dialog is open', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.setViewportSize({ width: 2560, height: 900 });
  /** The button has a tooltip, none while its pop-up is open, and it back once Escape closed that;
   * `hover`: the tooltip shows as the pointer rests on the button, and the press closes it. */
  const dropsTooltip = async (button, popup, hover = false) => {
    const before = await page.getAttribute(button, 'data-tip');
    assert.ok(before, `${button} has a tooltip`);
    assert.equal(await page.getAttribute(button, 'title'), null, `${button}: no tooltip of the window system's`);
    if (hover) {
      await page.hover(button);
      await until(async () => (await page.textContent('[data-testid=ribbon-tip]').catch(() => null)) === before, `${button}: its tooltip shown`, 3000);
    }
    await page.click(button);
    await page.waitForSelector(popup);
    assert.ok(!(await page.getAttribute(button, 'data-tip')), `${button}: no tooltip over its open pop-up`);
    assert.equal(await page.$('[data-testid=ribbon-tip]'), null, `${button}: the tooltip shown closed as it was pressed`);
    // Escape goes where the focus is: wait until the pop-up has taken it, as a
    // busy page moves it there a moment after drawing the pop-up
    await page.waitForFunction((sel) => !!document.activeElement?.closest(sel), popup, { timeout: 3000 }).catch(() => {});
    await page.keyboard.press('Escape');
    await until(async () => (await page.getAttribute(button, 'data-tip')) === before, `${button}: the tooltip back once closed`);
  };
  await page.click('[data-tab=home]');
  for (const [cmd, popup] of [
    ['fontColor', '.mv-rb-pop, [role=dialog]'],
    ['borders', '[role=menu]'],
    ['mergeMenu', '[role=menu]'],
    ['numberFormat', '[role=menu]'],
  ]) {
    await dropsTooltip(`[data-cmd=${cmd}].mv-rb-menu`, popup);
  }
  // the same for the buttons that open a gallery, on the Insert tab and on a chart's Design tab
  await page.fill('[data-testid=name-box]', 'A1');
  await page.press('[data-testid=name-box]', 'Enter');
  await page.keyboard.type('1\n2\n');
  for (const [tab, cmd, popup] of [
    ['insert', 'chartColumn', '[data-testid=chart-gallery]'],
    ['insert', 'chartPie', '[data-testid=chart-gallery]'],
    ['chartDesign', 'chartStyles', '[data-testid=chart-style]'],
    ['chartDesign', 'chartColors', '[data-testid=chart-colors]'],
  ]) {
    if (tab === 'chartDesign' && !(await page.$('[data-tab=chartDesign]'))) {
      await page.click('[data-cmd=chartColumn]');
      await page.click('[data-testid=chart-gallery] [data-preset=colClustered]');
      await page.waitForSelector('[data-tab=chartDesign]');
    }
    await page.click(`[data-tab=${tab}]`);
    await dropsTooltip(`[data-cmd=${cmd}]`, popup);
  }
  // and for the buttons that open a modal dialog, whose tooltip would stay over it
  for (const [tab, cmd, hover] of [
    ['insert', 'pivotTable', true],
    ['insert', 'table', false],
    ['insert', 'sparkColumn', false],
    ['formulas', 'insertFunction', true],
    ['formulas', 'nameManager', false],
    ['formulas', 'defineName', false],
    ['data', 'consolidate', false],
  ]) {
    await page.click(`[data-tab=${tab}]`);
    await dropsTooltip(`[data-cmd=${cmd}]`, '[role=dialog]', hover);
  }
  // the tooltip of the button at the window's right edge is drawn whole, inside the window
  await page.hover('[data-cmd=collapseRibbon]');
  const tip = await until(async () => (await page.$('[data-testid=ribbon-tip]')) && page.$eval('[data-testid=ribbon-tip]', (e) => e.getBoundingClientRect().toJSON()), "the collapse button's tooltip", 3000);
  const view = page.viewportSize();
  assert.ok(tip.left >= 4 && tip.right <= view.width - 4 && tip.bottom <= view.height - 4, `the tooltip inside the window: ${JSON.stringify(tip)}`);
  await page.mouse.move(5, view.height - 5);
  // a dialog the keys opened leaves the button its tooltip
  await page.click('[data-tab=formulas]');
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Shift+F3');
  await page.waitForSelector('[role=dialog]');
  assert.ok(await page.getAttribute('[data-cmd=insertFunction]', 'data-tip'), 'the button keeps its tooltip over a dialog it did not open');
  await page.keyboard.press('Escape');
  assert.deepEqual(errors, []);
  await page.close();
});

// Every command button draws its icon as inline SVG beside its label, in
// every main tab and in the menus it opens, and the page's security policy
// (no external fetch, no font) sees nothing it refuses.
test('every command button of the main tabs and of a menu draws its icon beside its label, with no policy violation', async () => {
  const record = () => document.addEventListener('securitypolicyviolation', (e) => ((window.__violations ??= []).push(`${e.violatedDirective} ${e.blockedURI}`)));
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url, { scripts: [record] });
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.setViewportSize({ width: 2560, height: 900 });
  const tabs = await page.$$eval('[role=tab][data-tab]', (els) => els.map((e) => e.getAttribute('data-tab')));
  // A button's own icon, its label text, and the split arrows that carry only "▾".
  const buttons = (root) =>
    page.$$eval(`${root} button[data-cmd]`, (els) =>
      els.map((b) => ({ cmd: b.getAttribute('data-cmd'), icon: !!b.querySelector(':scope > svg.mv-icon path, :scope > svg.mv-icon circle, :scope > svg.mv-icon rect, :scope > svg.mv-icon line, :scope > svg.mv-icon polyline'), text: b.textContent.replace('▾', '').trim() })),
    );
  const missing = [];
  let seen = 0;
  for (const tab of tabs) {
    await page.click(`[role=tab][data-tab=${tab}]`);
    await frames(page);
    const groups = await page.$$eval('.mv-rb-collapsed', (els) => els.map((e) => e.getAttribute('aria-label')));
    const found = [...(await buttons('.mv-rb-panel'))];
    for (const group of groups) {
      await page.click(`.mv-rb-collapsed[aria-label="${group}"] > button`);
      await page.waitForSelector('.mv-rb-pop');
      found.push(...(await buttons('.mv-rb-pop')));
      await page.keyboard.press('Escape');
    }
    for (const b of found) {
      if (b.text === '') continue; // the arrow half of a split button
      seen++;
      if (!b.icon) missing.push(`${tab}: ${b.cmd} ("${b.text}")`);
    }
  }
  assert.ok(seen > 100, `command buttons seen: ${seen}`);
  assert.deepEqual(missing, []);
  // The Insert menu's entries each have theirs, in one column before the labels.
  await page.click('[role=tab][data-tab=home]');
  await page.click('[data-cmd=insertMenu]');
  await page.waitForSelector('[role=menu]');
  const entries = await page.$$eval('[role=menu] .mv-menu-item', (els) => els.map((e) => ({ icon: !!e.querySelector('.mv-menu-icon svg.mv-icon'), left: Math.round(e.querySelector('.mv-menu-label').getBoundingClientRect().left) })));
  assert.ok(entries.length >= 4 && entries.every((e) => e.icon), JSON.stringify(entries));
  assert.equal(new Set(entries.map((e) => e.left)).size, 1, 'the labels line up');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => window.__violations ?? []), []);
  assert.deepEqual(errors, []);
  await page.close();
});
