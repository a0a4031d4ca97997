import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { artifact, ask, cellBox, colouredPixels, openWindow, until, useBrowser } from './harness.mjs';

const env = useBrowser();

const rgb = (value) => ({ kind: 'rgb', value });

// A workbook loaded into the real back end with a colour scale over A1:A3
// and a data bar over B1:B3: once the page learns the sheet has rules, the
// evaluated results arrive with the region and are painted.
test('a colour scale and a data bar from a loaded snapshot are painted', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [];
  for (const [r, v] of [[0, 0], [1, 50], [2, 100]]) {
    cells.push({ row: r, col: 0, input: String(v) }, { row: r, col: 1, input: String(v) });
  }
  const scale = {
    ranges: [{ r0: 0, c0: 0, r1: 2, c1: 0 }],
    kind: { type: 'colorScale', points: [{ value: { type: 'min' }, color: rgb('FF0000') }, { value: { type: 'max' }, color: rgb('00FF00') }] },
  };
  const bar = {
    ranges: [{ r0: 0, c0: 1, r1: 2, c1: 1 }],
    kind: { type: 'dataBar', color: rgb('2050C0'), min: { type: 'min' }, max: { type: 'max' }, showValue: true, gradient: false },
  };
  const doc = { sheets: [{ name: 'Sheet1', cells, conditionalFormats: [scale, bar] }], styles: [{}] };
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }), 'the workbook loaded');
  const snap = (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 9, c1: 9 })).snapshot;
  assert.deepEqual(snap.cf.find((e) => e.row === 1 && e.col === 0).cf, { color: rgb('808000') });

  // An edit on the page: its patch names the sheet as one with rules.
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  await page.mouse.click(o.x + 46 + 3 * 64 + 30, o.y + 22 + 9 * 20 + 10);
  await page.keyboard.type('x');
  await page.keyboard.press('Enter');

  const box = (ref) => cellBox(ref);
  await until(async () => (await colouredPixels(page, box('A2'), [128, 128, 0], 12)) > 300, 'A2 filled (128, 128, 0)', 10000);
  assert.ok((await colouredPixels(page, box('A1'), [255, 0, 0], 12)) > 300, 'A1 red');
  assert.ok((await colouredPixels(page, box('A3'), [0, 255, 0], 12)) > 300, 'A3 green');
  // B3's bar reaches 90 % of the cell (2 px in from the left), B1's 10 %;
  // nothing at B3's right edge.
  const blue = [0x20, 0x50, 0xc0];
  const left = (ref, w) => ({ ...box(ref), w });
  await until(async () => (await colouredPixels(page, left('B3', 40), blue, 12)) > 200, 'B3 bar painted');
  const b1 = cellBox('B1');
  assert.ok((await colouredPixels(page, { x: b1.x, y: b1.y, w: 4, h: b1.h }, blue, 12)) > 20, 'B1 bar starts');
  assert.ok((await colouredPixels(page, { x: b1.x + 10, y: b1.y, w: 40, h: b1.h }, blue, 12)) === 0, 'B1 bar is short');
  const b3 = cellBox('B3');
  assert.equal(await colouredPixels(page, { x: b3.x + b3.w - 3, y: b3.y, w: 3, h: b3.h }, blue, 12), 0, 'B3 bar ends before the edge');
  await page.screenshot({ path: await artifact('condfmt.png') });
  assert.deepEqual(errors, []);
});

// Home › Styles › Conditional Formatting › Greater Than over A1:A3 with the
// first preset: the cells above the value are filled light red, the others
// not, and the saved file carries the rule as openpyxl reads it.
test('a Greater Than rule from the menu paints its cells and is saved', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [5, 15, 25].map((v, row) => ({ row, col: 0, input: String(v) }));
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells }], styles: [{}] }) }), 'the workbook loaded');
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const click = async (ref) => {
    const b = cellBox(ref);
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
  };
  await click('A1');
  await page.keyboard.down('Shift');
  await click('A3');
  await page.keyboard.up('Shift');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-selection')) === 'A1:A3', 'A1:A3 selected');

  // A narrow window folds the Styles group into a button of its own.
  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-highlight]');
  await page.click('[data-id=cf-quick-greaterThan]');
  await page.waitForSelector('[data-testid=cf-quick]');
  await page.fill('[data-testid=cf-quick-value0]', '10');
  await page.click('[data-testid=cf-quick-ok]');
  const added = () => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'addCfRule');
  await until(() => added().length === 1, 'addCfRule sent');
  assert.deepEqual(added()[0].command.rule, {
    id: 0,
    ranges: [{ r0: 0, c0: 0, r1: 2, c1: 0 }],
    priority: 1,
    stopIfTrue: false,
    kind: { type: 'cellIs', op: 'greaterThan', formulas: ['10'] },
    dxf: { fill: rgb('FFC7CE'), fontColor: rgb('9C0006') },
  });

  const snap = (await ask(shell, { type: 'snapshot', sheet: 0, r0: 0, c0: 0, r1: 2, c1: 0 })).snapshot;
  assert.deepEqual(snap.cf.map((e) => e.row), [1, 2], 'the back end finds A2 and A3');
  // The selection's tint would change the fill's colour: move it away.
  await click('C6');
  const pink = [0xff, 0xc7, 0xce];
  await until(async () => (await colouredPixels(page, cellBox('A2'), pink, 6)) > 300, 'A2 filled light red', 10000);
  assert.ok((await colouredPixels(page, cellBox('A3'), pink, 6)) > 300, 'A3 filled light red');
  assert.equal(await colouredPixels(page, cellBox('A1'), pink, 6), 0, 'A1 (5) is not above 10');

  const dir = await mkdtemp(join(tmpdir(), 'mv-cf-'));
  try {
    const saved = await ask(shell, { type: 'saveXlsx' });
    const file = join(dir, 'rules.xlsx');
    await writeFile(file, Buffer.from(saved.bytesBase64, 'base64'));
    const script = [
      'import json, sys, openpyxl',
      'ws = openpyxl.load_workbook(sys.argv[1]).active',
      'out = []',
      'for cf in ws.conditional_formatting:',
      '    for r in cf.rules:',
      '        out.append({"sqref": str(cf.sqref), "type": r.type, "operator": r.operator, "formula": list(r.formula), "fill": [str(c.rgb)[-6:] for c in (r.dxf.fill.fgColor, r.dxf.fill.bgColor)] if r.dxf and r.dxf.fill else None})',
      'print(json.dumps(out))',
    ].join('\n');
    const facts = JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { timeout: 60000 }).toString());
    assert.equal(facts.length, 1);
    // A differential fill may name its colour as either of the pattern's two.
    assert.ok(facts[0].fill?.includes('FFC7CE'), `fill ${facts[0].fill}`);
    assert.deepEqual({ ...facts[0], fill: undefined }, { sqref: 'A1:A3', type: 'cellIs', operator: 'greaterThan', formula: ['10'], fill: undefined });
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  assert.deepEqual(errors, []);
});

// Data › Data Validation over A1:A3: a list of a and b among blanks is sent
// as a literal list, the back end refuses other entries, and the dialog
// opened again on A2 shows the stored list.
test('the Data Validation dialog sets a list validation and shows it again', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells: [] }], styles: [{}] }) }));
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const click = async (ref) => {
    const b = cellBox(ref);
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
  };
  await click('A1');
  await page.keyboard.down('Shift');
  await click('A3');
  await page.keyboard.up('Shift');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-selection')) === 'A1:A3', 'A1:A3 selected');
  await page.click('[role=tab][data-tab=data]');
  await page.click('[data-cmd=dataValidation]');
  await page.waitForSelector('[data-testid=data-validation]');
  await page.selectOption('[data-testid=dv-allow]', 'list');
  await page.fill('[data-testid=dv-source]', ' a, ,b ,');
  await page.click('[data-testid=dv-tab-input]');
  await page.fill('[data-testid=dv-input-title]', '<b>Pick</b>');
  await page.click('[data-testid=dv-ok]');
  const sent = () => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'setValidation');
  await until(() => sent().length === 1, 'setValidation sent');
  const v = sent()[0].command.validation;
  assert.deepEqual(v.kind, { type: 'list', source: { type: 'literal', values: ['a', 'b'] } });
  assert.deepEqual(v.ranges, [{ r0: 0, c0: 0, r1: 2, c1: 0 }]);
  assert.equal(v.inputTitle, '<b>Pick</b>');
  const verdict = async (input) => (await ask(shell, { type: 'validateInput', sheet: 0, row: 1, col: 0, input })).result;
  assert.deepEqual([(await verdict('c')).ok, (await verdict('c')).errorStyle, (await verdict('b')).ok], [false, 'stop', true], 'the back end holds the list');

  await click('A2');
  await page.click('[data-cmd=dataValidation]');
  await page.waitForSelector('[data-testid=data-validation]');
  await until(async () => (await page.inputValue('[data-testid=dv-source]').catch(() => '')) === 'a,b', 'the stored list shown');
  await page.click('[data-testid=dv-tab-input]');
  assert.equal(await page.inputValue('[data-testid=dv-input-title]'), '<b>Pick</b>', 'the title is text');
  assert.equal(await page.$('[data-testid=data-validation] b'), null, 'no markup made');
  assert.deepEqual(errors, []);
});

// Manage Rules…: two rules listed in priority order; Move Down on the first
// and OK send one reorder, and undo puts the order back.
test('the Rules Manager moves a rule down and undo puts it back', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const dup = { ranges: [{ r0: 0, c0: 0, r1: 9, c1: 0 }], kind: { type: 'duplicateValues' }, dxf: { bold: true } };
  const gt = { ranges: [{ r0: 0, c0: 1, r1: 1048575, c1: 1 }], kind: { type: 'cellIs', op: 'greaterThan', formulas: ['"<b>x</b>"'] }, dxf: { italic: true } };
  const doc = { sheets: [{ name: 'Sheet1', cells: [{ row: 0, col: 0, input: '1' }], conditionalFormats: [dup, gt] }], styles: [{}] };
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify(doc) }));
  const kinds = async () => (await ask(shell, { type: 'sheetRules', sheet: 0 })).rules.map((r) => r.kind.type);
  assert.deepEqual(await kinds(), ['duplicateValues', 'cellIs']);

  await page.click('[data-testid=grid]');
  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-manage]');
  await page.waitForSelector('[data-testid=cf-manager]');
  // The list starts at the rules meeting the selection; the sheet's lists both.
  await page.selectOption('[data-testid=cf-manager-scope]', 'sheet');
  await until(async () => (await page.$$('[data-testid=cf-manager-row]')).length === 2, 'two rows listed');
  const rowTexts = async () => page.$$eval('[data-testid=cf-manager-row]', (rs) => rs.map((r) => [r.cells[0].textContent, r.querySelector('input').value]));
  assert.deepEqual(await rowTexts(), [
    ['Duplicate Values', '$A$1:$A$10'],
    ['Cell Value > <b>x</b>', '$B:$B'],
  ]);
  await page.click('[data-testid=cf-manager-down]');
  assert.deepEqual((await rowTexts()).map((r) => r[1]), ['$B:$B', '$A$1:$A$10']);
  await page.click('[data-testid=cf-manager-ok]');
  await until(async () => (await kinds())[0] === 'cellIs', 'the rules reordered');
  const sent = shell.requests.filter((r) => r && r.type === 'apply' && /CfRule/.test(r.command?.type ?? ''));
  assert.deepEqual(sent.map((r) => r.command), [{ type: 'reorderCfRule', sheet: 0, id: sent[0].command.id, priority: 1 }]);

  await page.click('[data-testid=grid]');
  await page.keyboard.press('Control+z');
  await until(async () => (await kinds())[0] === 'duplicateValues', 'undo puts the order back');
  assert.deepEqual(errors, []);
});

// Data › Validation Tools › Circle Invalid Data: the one value outside 1..10
// is circled; entering a valid value there takes the circle away.
test('circles appear on invalid cells and go after a fix', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [1, 20, 3].map((v, row) => ({ row, col: 0, input: String(v) }));
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells }], styles: [{}] }) }));
  const validation = { ranges: [{ r0: 0, c0: 0, r1: 2, c1: 0 }], kind: { type: 'whole', op: 'between', f1: '1', f2: '10' }, allowBlank: true, showDropdown: false, showInput: true, showError: true };
  assert.ok(await ask(shell, { type: 'apply', command: { type: 'setValidation', sheet: 0, validation } }), 'the validation set');

  await page.click('[role=tab][data-tab=data]');
  await page.click('[data-cmd=dataValidationMenu]');
  await page.click('[data-id=circleInvalid]');
  const red = [255, 0, 0];
  // The ellipse passes 3 px above and below the cell, 4 px right of it.
  const ring = (ref) => {
    const b = cellBox(ref);
    return { x: b.x + b.w, y: b.y - 6, w: 10, h: b.h + 12 };
  };
  await until(async () => (await colouredPixels(page, ring('A2'), red, 60)) > 4, 'A2 circled', 10000);
  assert.deepEqual(await ask(shell, { type: 'invalidCells', sheet: 0 }).then((r) => r.cells), [{ r0: 1, c0: 0, r1: 1, c1: 0 }]);

  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const a2 = cellBox('A2');
  await page.mouse.click(o.x + a2.x + 10, o.y + a2.y + 5);
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await until(async () => (await colouredPixels(page, ring('A2'), red, 60)) === 0, 'the circle went after the fix', 10000);
  assert.deepEqual(errors, []);
});

// New Rule… with "Use a formula": =MOD(A1,2)=1 over A1:A4 with a green fill
// from the Format dialog paints the odd values only; the rule reaches the
// back end with the formula without its "=" and the fill alone.
test('New Rule with a formula rule paints the cells it holds for', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  const cells = [1, 2, 3, 4].map((v, row) => ({ row, col: 0, input: String(v) }));
  assert.ok(await ask(shell, { type: 'loadSnapshotJson', json: JSON.stringify({ sheets: [{ name: 'Sheet1', cells }], styles: [{}] }) }), 'the workbook loaded');
  const o = await page.$eval('[data-testid=grid]', (e) => ({ x: e.getBoundingClientRect().left, y: e.getBoundingClientRect().top }));
  const click = async (ref) => {
    const b = cellBox(ref);
    await page.mouse.click(o.x + b.x + 10, o.y + b.y + 5);
  };
  await click('A1');
  await page.keyboard.down('Shift');
  await click('A4');
  await page.keyboard.up('Shift');
  await until(async () => (await page.getAttribute('[data-testid=grid]', 'data-selection')) === 'A1:A4', 'A1:A4 selected');

  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-new-rule]');
  await page.waitForSelector('[data-testid=cf-rule]');
  await page.click('[data-testid=cf-rule-type-formula]');
  // OK without a formula is refused with the error line
  await page.click('[data-testid=cf-rule-ok]');
  assert.equal(await page.textContent('[data-testid=cf-rule-error]'), 'Enter a formula.');
  await page.fill('[data-testid=cf-rule-formula]', '=MOD(A1,2)=1');
  assert.equal(await page.$('[data-testid=cf-rule-error]'), null, 'editing clears the error');
  assert.equal(await page.textContent('[data-testid=cf-rule-sample]'), 'No Format Set');
  await page.click('[data-testid=cf-rule-format]');
  await page.waitForSelector('[data-testid=cf-format]');
  await page.screenshot({ path: await artifact('cf-format.png') });
  await page.$eval('[data-testid=cf-format-fill]', (e) => {
    e.value = '#00b050';
    e.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.click('[data-testid=cf-format-ok]');
  await until(async () => (await page.$eval('[data-testid=cf-rule-sample]', (e) => getComputedStyle(e).backgroundColor)) === 'rgb(0, 176, 80)', 'the sample shows the fill');
  await page.click('[data-testid=cf-rule-ok]');
  const added = () => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'addCfRule');
  await until(() => added().length === 1, 'addCfRule sent');
  assert.deepEqual(added()[0].command.rule, {
    id: 0,
    ranges: [{ r0: 0, c0: 0, r1: 3, c1: 0 }],
    priority: 1,
    stopIfTrue: false,
    kind: { type: 'expression', formula: 'MOD(A1,2)=1' },
    dxf: { fill: rgb('00B050') },
  });
  await click('C6');
  const green = [0x00, 0xb0, 0x50];
  await until(async () => (await colouredPixels(page, cellBox('A1'), green, 12)) > 300, 'A1 (1) filled green', 10000);
  assert.ok((await colouredPixels(page, cellBox('A3'), green, 12)) > 300, 'A3 (3) filled green');
  assert.equal(await colouredPixels(page, cellBox('A2'), green, 12), 0, 'A2 (2) is even');
  assert.equal(await colouredPixels(page, cellBox('A4'), green, 12), 0, 'A4 (4) is even');

  // The manager lists it for the selection with its sample; Edit opens it again.
  await click('A2');
  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-manage]');
  await until(async () => (await page.$$('[data-testid=cf-manager-row]')).length === 1, 'the rule listed for the selection');
  assert.equal(await page.$eval('[data-testid=cf-manager-row]', (r) => r.cells[0].textContent), 'Formula: =MOD(A1,2)=1');
  assert.equal(await page.$eval('[data-testid=cf-manager-row] .mv-cf-sample', (e) => getComputedStyle(e).backgroundColor), 'rgb(0, 176, 80)');
  await page.screenshot({ path: await artifact('cf-manager.png') });
  await page.dblclick('[data-testid=cf-manager-row] td');
  await page.waitForSelector('[data-testid=cf-rule]');
  assert.equal(await page.inputValue('[data-testid=cf-rule-formula]'), '=MOD(A1,2)=1');
  assert.equal(await page.textContent('[data-testid=cf-rule] .mv-dialog-title'), 'Edit Formatting Rule');
  await page.click('[data-testid=cf-rule-type-values]');
  await page.selectOption('[data-testid=cf-rule-style]', 'iconSet');
  await page.screenshot({ path: await artifact('cf-rule-editor.png') });
  assert.deepEqual(errors, []);
});

// Custom Format… in a quick dialog: cancelling the format dialog before any
// custom format returns the list to the first preset; a bold italic format
// chosen there is the rule's whole format.
test('a quick rule takes a custom format from the Format Cells dialog', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-testid=grid]');
  if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
  await page.click('[data-cmd=cf-menu]');
  await page.click('[data-id=cf-highlight]');
  await page.click('[data-id=cf-quick-lessThan]');
  await page.waitForSelector('[data-testid=cf-quick]');
  await page.fill('[data-testid=cf-quick-value0]', '3');
  await page.selectOption('[data-testid=cf-quick-preset]', 'custom');
  await page.waitForSelector('[data-testid=cf-format]');
  assert.equal(await page.$('[data-testid=cf-quick]'), null, 'the quick dialog is hidden meanwhile');
  // Escape at once, the moment the dialog shows: it must already hold the focus.
  await page.keyboard.press('Escape');
  await page.waitForSelector('[data-testid=cf-quick]');
  assert.equal(await page.inputValue('[data-testid=cf-quick-preset]'), 'lightRedDarkRed');
  assert.equal(await page.inputValue('[data-testid=cf-quick-value0]'), '3', 'the value is kept');

  await page.selectOption('[data-testid=cf-quick-preset]', 'custom');
  await page.waitForSelector('[data-testid=cf-format]');
  await page.selectOption('[data-testid=cf-format-style]', 'boldItalic');
  assert.equal(await page.$eval('[data-testid=cf-format-sample]', (e) => getComputedStyle(e).fontWeight), '700');
  await page.click('[data-testid=cf-format-ok]');
  await page.waitForSelector('[data-testid=cf-quick]');
  assert.equal(await page.inputValue('[data-testid=cf-quick-preset]'), 'custom');
  await page.click('[data-testid=cf-quick-ok]');
  const added = () => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'addCfRule');
  await until(() => added().length === 1, 'addCfRule sent');
  const rule = added()[0].command.rule;
  assert.deepEqual([rule.kind, rule.dxf], [{ type: 'cellIs', op: 'lessThan', formulas: ['3'] }, { bold: true, italic: true }]);
  assert.deepEqual(errors, []);
});

// The menu from the keyboard: Enter on the ribbon button opens it on its
// first item; ArrowRight enters Highlight Cells Rules, Escape leaves it with
// focus back on its item, End and ArrowUp move within a level, and Enter on
// Greater Than… opens its dialog. A data bar chosen from the keyboard adds its
// rule and gives focus back to the grid.
test('the Conditional Formatting menu works from the keyboard and the pointer', async () => {
  const { page, shell, errors } = await openWindow(env.browser.context, env.server.url);
  await page.waitForSelector('[data-calc-grid]');
  await until(() => shell.titles.length > 0, 'loaded');
  await page.click('[data-testid=grid]');
  const focused = () => page.evaluate(() => document.activeElement?.getAttribute('data-id') ?? document.activeElement?.tagName);
  const openMenu = async () => {
    if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
    await page.focus('[data-cmd=cf-menu]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-testid=cf-menu][role=menu]');
    await until(async () => (await focused()) === 'cf-highlight', 'focus on the first item');
  };
  await openMenu();
  assert.equal(await page.getAttribute('[data-id=cf-highlight]', 'aria-haspopup'), 'menu');
  assert.equal(await page.getAttribute('[data-id=cf-highlight]', 'aria-expanded'), 'false');

  await page.keyboard.press('ArrowRight');
  await until(async () => (await focused()) === 'cf-quick-greaterThan', 'ArrowRight: focus on Greater Than…');
  assert.equal(await page.getAttribute('[data-id=cf-highlight]', 'aria-expanded'), 'true');
  const sub = await page.getAttribute('[data-id=cf-highlight]', 'aria-controls');
  assert.equal(await page.getAttribute(`[id="${sub}"]`, 'role'), 'menu');
  await page.keyboard.press('ArrowUp');
  await until(async () => (await focused()) === 'cf-more-highlight', 'ArrowUp wraps to More Rules…');
  await page.keyboard.press('Home');
  await until(async () => (await focused()) === 'cf-quick-greaterThan', 'Home: the first entry');
  await page.keyboard.press('Escape');
  await until(async () => (await focused()) === 'cf-highlight', 'Escape: focus back on Highlight Cells Rules');
  assert.equal(await page.$(`[id="${sub}"]`), null, 'the submenu is closed');
  assert.ok(await page.isVisible('[data-testid=cf-menu]'), 'the menu stays open');
  await page.keyboard.press('End');
  await until(async () => (await focused()) === 'cf-manage', 'End: Manage Rules…');
  await page.keyboard.press('ArrowDown');
  await until(async () => (await focused()) === 'cf-highlight', 'ArrowDown wraps to the first item');

  await page.keyboard.press('ArrowRight');
  await until(async () => (await focused()) === 'cf-quick-greaterThan', 'back in the submenu');
  await page.keyboard.press('Enter');
  await page.waitForSelector('[data-testid=cf-quick]');
  assert.equal(await page.$('[data-testid=cf-menu]'), null, 'the menu closed');
  await until(() => page.evaluate(() => !!document.activeElement?.closest('[data-testid=cf-quick]')), 'focus in the dialog');
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-testid=cf-quick]')) === null, 'the dialog closed');

  // Data Bars ▸ Solid Fill ▸ Blue from the keyboard: Space opens the submenu.
  await openMenu();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await until(async () => (await focused()) === 'cf-bars', 'Data Bars');
  await page.keyboard.press(' ');
  await until(async () => (await focused()) === 'cf-bar-gradient-blue', 'the first gradient bar');
  for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowDown');
  await until(async () => (await focused()) === 'cf-bar-solid-blue', 'the first solid bar');
  await page.keyboard.press('Enter');
  const added = () => shell.requests.filter((r) => r && r.type === 'apply' && r.command?.type === 'addCfRule');
  await until(() => added().length === 1, 'addCfRule sent');
  assert.equal(added()[0].command.rule.kind.gradient, false);
  await until(() => page.evaluate(() => !!document.activeElement?.closest('[data-testid=grid]')), 'focus back in the grid');

  // The pointer: hovering an item opens its submenu beside the menu, inside
  // the window, to the right where there is room and else to the left;
  // hovering another item swaps it; Escape closes the submenu, then the menu.
  const hoverOpen = async (item, inside) => {
    if (!(await page.isVisible('[data-cmd=cf-menu]'))) await page.click('.mv-rb-collapsed[aria-label=Styles] > button');
    if (!(await page.$('[data-testid=cf-menu]'))) await page.click('[data-cmd=cf-menu]');
    await page.hover(`[data-id=${item}]`);
    await page.waitForSelector(`[data-id=${inside}]`);
    return page.evaluate((item) => {
      const root = document.querySelector('[data-testid=cf-menu]').getBoundingClientRect();
      const sub = document.getElementById(document.querySelector(`[data-id=${item}]`).getAttribute('aria-controls')).getBoundingClientRect();
      return { root: [root.left, root.right], sub: [sub.left, sub.right, sub.top, sub.bottom], view: [innerWidth, innerHeight] };
    }, item);
  };
  const size = page.viewportSize();
  const inWindow = (g) => g.sub[0] >= 0 && g.sub[1] <= g.view[0] && g.sub[2] >= 0 && g.sub[3] <= g.view[1];
  const rightOf = (g) => g.sub[0] >= g.root[1] - 4;
  const leftOf = (g) => g.sub[1] <= g.root[0] + 4;
  // To the right of the menu when it fits there, else to its left.
  const placedRight = (g) => g.root[1] - 2 + (g.sub[1] - g.sub[0]) <= g.view[0] - 4;
  const closeMenu = async () => {
    for (let i = 0; i < 3 && (await page.$('[data-testid=cf-menu]')); i++) await page.keyboard.press('Escape');
    await until(async () => (await page.$('[data-testid=cf-menu]')) === null, 'the menu closed');
  };
  await hoverOpen('cf-icons', 'cf-icons-3Arrows');
  await page.hover('[data-id=cf-scales]');
  await page.waitForSelector('[data-id=cf-scale-gyr]');
  assert.equal(await page.$('[data-id=cf-icons-3Arrows]'), null, 'the icon sets closed');
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-id=cf-scale-gyr]')) === null, 'Escape closes the submenu');
  assert.equal(await focused(), 'cf-scales');
  await page.keyboard.press('Escape');
  await until(async () => (await page.$('[data-testid=cf-menu]')) === null, 'Escape closes the menu');
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-cmd')), 'cf-menu', 'focus back on the ribbon button');
  let g = await hoverOpen('cf-icons', 'cf-icons-3Arrows');
  assert.ok(inWindow(g) && (placedRight(g) ? rightOf(g) : leftOf(g) || g.root[0] < g.sub[1] - g.sub[0]), `the submenu is beside the menu inside the window: ${JSON.stringify(g)}`);
  // A wider window leaves room on the right; the ribbon lays out afresh (collapsed groups open
  // and move the button right), so the window is wide enough for the whole tab.
  await closeMenu();
  await page.setViewportSize({ width: Math.max(2600, Math.ceil(g.root[1]) + 400), height: size.height });
  g = await hoverOpen('cf-icons', 'cf-icons-3Arrows');
  assert.ok(inWindow(g) && rightOf(g), `room on the right: ${JSON.stringify(g)}`);
  assert.deepEqual(errors, []);
});
