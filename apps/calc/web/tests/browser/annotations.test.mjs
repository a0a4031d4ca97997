import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, backendCell, cellBox, clickCell, colouredPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();
const grid = '[data-testid=grid]';
const PURPLE = [0x77, 0x19, 0xaa];
const LINK_BLUE = [0x05, 0x63, 0xc1];

const applied = (shell, type) => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === type).map((r) => r.command);
const forget = 'localStorage.removeItem("molvane.user")';
const known = 'localStorage.setItem("molvane.user", JSON.stringify({ name: "Ada Lovelace", initials: "AL" }))';

async function start(script) {
  const w = await openWindow(env.browser.context, env.server.url, { scripts: [script] });
  await w.page.waitForSelector('[data-calc-grid]');
  await until(() => w.shell.titles.length > 0, 'loaded');
  await w.page.focus('[data-calc-grid]');
  return w;
}

async function annotationsOf(shell) {
  return (await ask(shell, { type: 'cellAnnotations', sheet: 0, r0: 0, c0: 0, r1: 1048575, c1: 16383 })).annotations;
}

/** Purple pixels inside A1's comment bubble (its body, away from the outline). */
const bubbleInside = (page) => colouredPixels(page, { x: 46 + 64 - 11, y: 22 + 4, w: 5, h: 3 }, PURPLE, 60);
/** Purple pixels of A1's whole bubble, outline included. */
const bubbleAll = (page) => colouredPixels(page, { x: 46 + 64 - 15, y: 22 + 1, w: 14, h: 14 }, PURPLE, 60);

// With no user name New Comment asks for it first, then opens the composer;
// Post, a reply and Resolve reach the back end and the bubble goes from
// filled to outlined; undo takes each step back.
test('comments: the name first, then post, reply and resolve; undo of each', async () => {
  const { page, shell, errors } = await start(forget);
  await page.keyboard.press('Control+Shift+F2');
  await page.waitForSelector('[data-testid=user-dialog]');
  assert.equal(await page.$('[data-testid=comment-composer]'), null, 'no composer before the name');
  assert.equal(await page.isDisabled('[data-testid=user-ok]'), true, 'OK waits for a name');
  await page.fill('[data-testid=user-name]', '  Ada Lovelace ');
  assert.equal(await page.getAttribute('[data-testid=user-initials]', 'placeholder'), 'AL');
  await page.click('[data-testid=user-ok]');
  await page.waitForSelector('[data-testid=comment-composer]');
  assert.deepEqual(applied(shell, 'setUser'), [{ type: 'setUser', name: 'Ada Lovelace', initials: 'AL' }]);
  assert.equal(await page.isDisabled('[data-action=post]'), true, 'Post waits for text');
  await page.fill('[data-testid=comment-text]', '  Check this  ');
  await page.click('[data-action=post]');
  await until(async () => (await annotationsOf(shell)).threads.length === 1, 'the thread in the back end');
  const thread = (await annotationsOf(shell)).threads[0];
  assert.equal(thread.text, 'Check this');
  assert.equal(thread.author.name, 'Ada Lovelace');
  assert.match(thread.date, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.00$/);
  await page.waitForSelector('[data-testid=thread-card]');
  await until(async () => (await bubbleInside(page)) >= 12, 'the bubble filled');

  // @mentions: not after a letter; at the start, the people whose name starts with the letters
  await page.click('[data-testid=comment-reply-field]');
  await page.keyboard.type('x@');
  assert.equal(await page.$('[data-testid=mention-list]'), null, 'no list after a letter');
  await page.fill('[data-testid=comment-reply-field]', '');
  await page.keyboard.type('@lo');
  await page.waitForSelector('[data-testid=mention-list][aria-label="Mention someone"]');
  assert.deepEqual(await page.$$eval('[data-testid=mention-list] [role=option]', (els) => els.map((e) => e.textContent)), ['Ada Lovelace']);
  await page.keyboard.press('Enter');
  await until(async () => (await page.$('[data-testid=mention-list]')) === null, 'the list closed');
  await page.keyboard.type('done');
  assert.equal(await page.inputValue('[data-testid=comment-reply-field]'), '@Ada Lovelace done');
  await page.click('[data-action=reply]');
  await until(async () => (await annotationsOf(shell)).threads[0].replies?.length === 1, 'the reply stored');
  const reply = (await annotationsOf(shell)).threads[0].replies[0];
  assert.equal(reply.text, '@Ada Lovelace done');
  assert.deepEqual(reply.mentions?.map((m) => [m.start, m.length]), [[0, 13]], 'the back end finds the mention');
  await page.waitForSelector('[data-testid=comment-reply]');
  await page.click('[data-testid=thread-card] [data-action=resolve]');
  await until(async () => (await annotationsOf(shell)).threads[0].resolved === true, 'resolved');
  await until(async () => (await bubbleInside(page)) === 0, 'the bubble outlined');
  assert.ok((await bubbleAll(page)) > 16, 'the outline is drawn');
  await page.screenshot({ path: await artifact('annotations-thread.png') });

  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-testid=thread-card]')) === null, 'Escape closes the card');
  for (const [what, ok] of [
    ['resolve', (a) => a.threads[0]?.resolved !== true],
    ['reply', (a) => (a.threads[0]?.replies?.length ?? 0) === 0],
    ['post', (a) => a.threads.length === 0],
  ]) {
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+z');
    await until(async () => ok(await annotationsOf(shell)), `undo of ${what}`);
  }
  await until(async () => (await bubbleAll(page)) === 0, 'no bubble after the undo');
  assert.deepEqual(errors, []);
  await page.close();
});

// Shift+F2, typing and Escape make a note whose first run is the author in
// bold; dragging its box sends bounds in quarter points; Show All Notes
// shows it without a hover.
test('notes: new note, drag its box, Show All Notes; undo', async () => {
  const { page, shell, errors } = await start(known);
  await clickCell(page, 'B2');
  await page.keyboard.press('Shift+F2');
  await page.waitForSelector('[data-testid=note-editor]');
  await page.waitForSelector('[data-testid=note-toolbar]');
  await page.keyboard.type('Remember');
  await page.keyboard.press('Enter');
  await page.keyboard.type('this');
  // the toolbar's Bold on the selected word, pressed while it is selected
  for (let i = 0; i < 4; i++) await page.keyboard.press('Shift+ArrowLeft');
  await page.click('[data-testid=note-toolbar] button[aria-pressed]');
  await until(async () => (await page.getAttribute('[data-testid=note-toolbar] button[aria-pressed]', 'aria-pressed')) === 'true', 'Bold pressed');
  await page.keyboard.press('Escape');
  await until(async () => (await annotationsOf(shell)).notes.length === 1, 'the note stored');
  const note = (await annotationsOf(shell)).notes[0];
  assert.deepEqual([note.row, note.col, note.author], [1, 1, 'Ada Lovelace']);
  assert.deepEqual(note.text, [
    { text: 'Ada Lovelace:', font: { bold: true } },
    { text: '\nRemember\n' },
    { text: 'this', font: { bold: true } },
  ]);
  await until(async () => (await page.$('[data-testid=note-editor]')) === null, 'the editor closed');
  assert.equal(await page.$('[data-testid=note-box]'), null, 'a hidden note is not drawn');

  // Show All Notes from the Review tab's Notes menu
  await page.click('[role=tab][data-tab=review]');
  await page.click('[data-cmd=notesMenu]');
  await page.click('[role=menu] [data-id=showAllNotes]');
  const box = await page.waitForSelector('[data-testid=note-box]');
  assert.equal(await box.getAttribute('aria-label'), 'Note B2 by Ada Lovelace');
  assert.match(await box.textContent(), /Remember\s*this/);

  // select, then drag by 30 × 15 px: bounds = default + 22.5 pt, 11.25 pt
  const r = await box.boundingBox();
  await page.mouse.move(r.x + 20, r.y + 20);
  await page.mouse.down();
  await page.mouse.move(r.x + 35, r.y + 28, { steps: 3 });
  await page.mouse.move(r.x + 50, r.y + 35, { steps: 3 });
  await page.mouse.up();
  await until(async () => applied(shell, 'setNote').some((c) => c.bounds), 'bounds sent');
  const moved = applied(shell, 'setNote').find((c) => c.bounds);
  assert.deepEqual(moved.bounds, { x: 33.75, y: 3.75, w: 96, h: 55.5 });
  assert.deepEqual(moved.text, note.text, 'the text goes with the bounds');
  await page.waitForSelector('[data-testid=note-handle-se]');
  await page.screenshot({ path: await artifact('annotations-note.png') });

  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await annotationsOf(shell)).notes[0]?.bounds === undefined, 'undo of the move');
  await page.keyboard.press('Control+z');
  await until(async () => (await annotationsOf(shell)).notes.length === 0, 'undo of the note');
  await until(async () => (await page.$('[data-testid=note-box]')) === null, 'the box gone');
  assert.deepEqual(errors, []);
  await page.close();
});

// The pane lists the threads; its filter shows the open or the resolved ones.
test('the Comments pane and its filter', async () => {
  const { page, shell, errors } = await start(known);
  const author = { name: 'Grace Hopper', initials: 'GH' };
  const sheet = 0;
  for (const [row, text] of [[0, 'first'], [3, 'second']])
    assert.ok(await ask(shell, { type: 'apply', command: { type: 'addComment', sheet, row, col: 0, text, author, date: '2024-01-02T03:04:05.00' } }));
  assert.ok(await ask(shell, { type: 'apply', command: { type: 'resolveThread', sheet, row: 3, col: 0, resolved: true } }));
  await page.click('[role=tab][data-tab=review]');
  await page.click('[data-cmd=showComments]');
  await page.waitForSelector('[data-testid=comments-pane]');
  const texts = async () => page.$$eval('[data-testid=pane-thread] [data-testid=comment-first] .mv-comment-text', (els) => els.map((e) => e.textContent));
  await until(async () => (await texts()).length === 2, 'both threads listed');
  assert.deepEqual(await texts(), ['first', 'second']);
  const fetches = () => shell.requests.filter((r) => r?.type === 'allComments').length;
  const before = fetches();
  await page.selectOption('[data-testid=comments-filter]', 'open');
  await until(async () => (await texts()).join() === 'first', 'open only');
  await page.selectOption('[data-testid=comments-filter]', 'resolved');
  await until(async () => (await texts()).join() === 'second', 'resolved only');
  // a selection change is no reason to fetch again
  await clickCell(page, 'D5');
  await new Promise((r) => setTimeout(r, 200));
  assert.equal(fetches(), before, 'no refetch without an annotation patch');
  assert.match(await page.textContent('[data-testid=comment-first] .mv-comment-date'), /2024/);
  await page.screenshot({ path: await artifact('annotations-pane.png') });
  await page.click('[data-testid=comments-pane] [aria-label=Close]');
  await until(async () => (await page.$('[data-testid=comments-pane]')) === null, 'closed');
  assert.deepEqual(errors, []);
  await page.close();
});

// Ctrl+K and OK make a link with its display text and the link look; a
// stored "javascript:" link is never activated: Ctrl+click shows the toast.
test('links: Ctrl+K writes the text and the look; a script link opens nothing', async () => {
  const { page, shell, errors } = await start(known);
  await page.keyboard.press('Control+k');
  await page.waitForSelector('[data-testid=link-dialog]');
  assert.equal(await page.isDisabled('[data-testid=link-ok]'), true, 'no target yet');
  await page.fill('[data-testid=link-address]', 'www.example.org');
  await page.click('[data-testid=link-ok]');
  await until(async () => (await backendCell(shell, 0, 0))?.display === 'http://www.example.org', 'the display text');
  const links = (await annotationsOf(shell)).hyperlinks;
  assert.deepEqual(links[0].target, { kind: 'url', url: 'http://www.example.org' });
  // blue text and its underline along the bottom of A1's text (the active cell's frame moved away)
  await clickCell(page, 'D5');
  await until(async () => (await colouredPixels(page, cellBox('A1'), LINK_BLUE, 60)) > 30, 'blue link text');
  const a1 = cellBox('A1');
  const rows = [];
  for (let y = a1.y; y < a1.y + a1.h + 3; y++) rows.push(await colouredPixels(page, { x: a1.x, y, w: 50, h: 1 }, LINK_BLUE, 60));
  assert.ok(Math.max(...rows) >= 35, `an underline row (${rows.join(',')})`);
  await page.screenshot({ path: await artifact('annotations-link.png') });
  await page.focus('[data-calc-grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await annotationsOf(shell)).hyperlinks.length === 0, 'undo of the link');

  // a HYPERLINK formula: the tip has only the hint, Ctrl+click goes to its place
  await clickCell(page, 'A3');
  await page.keyboard.type('=HYPERLINK("#Sheet1!C7","go")');
  await page.keyboard.press('Enter');
  await until(async () => (await backendCell(shell, 2, 0))?.link === true, 'A3 is a link');
  const o = await page.$eval(grid, (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const a3 = cellBox('A3');
  await until(async () => {
    await page.mouse.move(o.x + a3.x + 12, o.y + a3.y + 6);
    return (await page.$('[data-testid=link-tip]')) !== null;
  }, 'the link tip');
  assert.equal((await page.textContent('[data-testid=link-tip]')).trim(), 'Ctrl+click to follow the link');
  await page.keyboard.down('Control');
  await clickCell(page, 'A3');
  await page.keyboard.up('Control');
  await until(async () => (await page.getAttribute(grid, 'data-active-cell')) === 'C7', 'the formula link followed');
  await page.keyboard.press('Control+z');
  await until(async () => (await backendCell(shell, 2, 0)) === null, 'undo of the formula');

  // a script link stored in a file
  const dir = await mkdtemp(join(tmpdir(), 'molvane-links-'));
  try {
    assert.ok(await ask(shell, { type: 'newDocument' }));
    assert.ok(await ask(shell, { type: 'apply', command: { type: 'setInput', sheet: 0, row: 1, col: 1, input: 'click me' } }));
    assert.ok(await ask(shell, { type: 'apply', command: { type: 'setHyperlink', sheet: 0, r0: 1, c0: 1, r1: 1, c1: 1, target: { kind: 'url', url: 'javascript:document.title="owned"' } } }));
    const saved = await ask(shell, { type: 'saveXlsx' });
    const file = join(dir, 'links.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    assert.ok(await ask(shell, { type: 'newDocument' }));
    await shell.answerDialogs([file]);
    await page.focus('[data-calc-grid]');
    await page.keyboard.press('Control+o');
    await until(async () => (await page.textContent('[data-testid=doc-title]'))?.includes('links.xlsx'), 'the file opened', 20000);
    await until(async () => (await annotationsOf(shell)).hyperlinks.length === 1, 'the stored link');
    let popups = 0;
    page.context().on('page', () => popups++);
    await until(async () => (await backendCell(shell, 1, 1))?.link === true, 'B2 flagged');
    await page.keyboard.down('Control');
    await clickCell(page, 'B2');
    await page.keyboard.up('Control');
    await page.waitForSelector('[data-testid=toast]');
    assert.match(await page.textContent('[data-testid=toast]'), /cannot be opened/);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(popups, 0, 'no popup');
    assert.notEqual(await page.title(), 'owned');
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
  await page.close();
});
