import { describe, expect, it } from 'vitest';
import { comboLabel, groupEntries, matchShortcut, normalizeCombo, normalizeEvent, type KeyLike, type ShortcutEntry } from '../../src/views/shortcuts';
import { cleanTabs, collapseOrder, collapsedWidth, zoomChoices } from '../../src/views/ribbon/tabs';
import { copySheetName, dropIndex, newSheetName, tabTextColor } from '../../src/store/sheets';
import { versionLabel } from '../../src/views/version';
import type { SheetInfo } from '../../src/protocol/types';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { makeCommands, type FrameUi } from '../../src/views/commands';

describe('key presses and combos', () => {
  const cases: [KeyLike, string][] = [
    [{ key: 'z', code: 'KeyZ', ctrlKey: true }, 'mod+z'],
    [{ key: 'z', code: 'KeyZ', metaKey: true }, 'mod+z'],
    // the digit comes from the physical key: Shift+1 on a German layout is "!"
    [{ key: '!', code: 'Digit1', ctrlKey: true, shiftKey: true }, 'mod+shift+1'],
    [{ key: '&', code: 'Digit6', ctrlKey: true, shiftKey: true }, 'mod+shift+6'],
    [{ key: '=', code: 'Equal', ctrlKey: true }, 'mod+plus'],
    [{ key: '+', code: 'Equal', ctrlKey: true, shiftKey: true }, 'mod+plus'],
    [{ key: '+', code: 'NumpadAdd', ctrlKey: true }, 'mod+plus'],
    [{ key: '-', code: 'NumpadSubtract', ctrlKey: true }, 'mod+minus'],
    [{ key: '_', code: 'Minus', ctrlKey: true, shiftKey: true }, 'mod+shift+minus'],
    [{ key: '?', code: 'Slash', ctrlKey: true, shiftKey: true }, 'mod+/'],
    [{ key: '~', code: 'Backquote', ctrlKey: true, shiftKey: true }, 'mod+shift+`'],
    [{ key: '≠', code: 'KeyE', altKey: true }, 'alt+e'],
    [{ key: '=', code: 'Equal', altKey: true }, 'alt+plus'],
    [{ key: ' ', code: 'Space', shiftKey: true }, 'shift+space'],
    [{ key: 'F12', code: 'F12' }, 'f12'],
    [{ key: 'PageDown', code: 'PageDown', ctrlKey: true }, 'mod+pagedown'],
    [{ key: ':', code: 'Semicolon', ctrlKey: true, shiftKey: true }, 'mod+shift+:'],
    [{ key: 'ArrowRight', code: 'ArrowRight', altKey: true, shiftKey: true }, 'alt+shift+arrowright'],
  ];
  it.each(cases)('%j is %s', (e, want) => expect(normalizeEvent(e)).toBe(want));

  it.each([
    ['Mod+Z', 'mod+z'],
    ['Ctrl+Shift+Z', 'mod+shift+z'],
    ['Cmd+Option+V', 'mod+alt+v'],
    ['Mod+Plus', 'mod+plus'],
    ['Mod+Shift+Plus', 'mod+plus'],
    ['Alt+=', 'alt+plus'],
    ['Mod+/', 'mod+/'],
    ['Shift+F11', 'shift+f11'],
    ['Mod+Shift+`', 'mod+shift+`'],
    ['Escape', 'escape'],
  ])('combo %s is %s', (c, want) => expect(normalizeCombo(c)).toBe(want));

  it.each([
    ['Mod+Shift+F3', 'en', 'Ctrl+Shift+F3'],
    ['Mod+Shift+1', 'de', 'Strg+Umschalt+1'],
    ['Mod+Plus', 'en', 'Ctrl++'],
    ['Alt+Shift+ArrowRight', 'en', 'Alt+Shift+→'],
    ['Delete', 'fr', 'Suppr'],
    ['Mod+k', 'en', 'Ctrl+K'],
  ])('label of %s in %s', (c, lang, want) => expect(comboLabel(c, lang)).toBe(want));
});

describe('matching', () => {
  const calls: string[] = [];
  const table: ShortcutEntry[] = [
    { combo: 'Mod+B', label: 'bold', when: 'grid', run: () => void calls.push('bold') },
    { combo: 'Shift+F3', label: 'fn', inField: true, run: () => void calls.push('fn') },
    { combo: 'Mod+S', label: 'no run' },
    { combo: 'Mod+S', label: 'save', inField: true, run: () => void calls.push('save') },
    { combo: 'Mod+Y', label: 'declines', when: 'grid', run: () => false },
    { combo: 'Mod+Y', label: 'redo', when: 'grid', run: () => void calls.push('redo') },
  ];
  const ev = (key: string, code: string, mods: Partial<KeyLike> = {}): KeyLike => ({ key, code, ...mods });
  it.each([
    ['bold on the grid', ev('b', 'KeyB', { ctrlKey: true }), { inField: false, inGrid: true }, true, 'bold'],
    ['bold in the formula bar does nothing', ev('b', 'KeyB', { ctrlKey: true }), { inField: true, inGrid: false }, false, undefined],
    ['Shift+F3 works in a field', ev('F3', 'F3', { shiftKey: true }), { inField: true, inGrid: false }, true, 'fn'],
    ['the first entry with a run is tried', ev('s', 'KeyS', { ctrlKey: true }), { inField: false, inGrid: false }, true, 'save'],
    ['a run answering false passes on', ev('y', 'KeyY', { ctrlKey: true }), { inField: false, inGrid: true }, true, 'redo'],
    ['composition is ignored', ev('b', 'KeyB', { ctrlKey: true, isComposing: true }), { inField: false, inGrid: true }, false, undefined],
  ])('%s', (_n, e, ctx, handled, call) => {
    calls.length = 0;
    expect(matchShortcut(table, e, ctx)).toBe(handled);
    expect(calls[0]).toBe(call);
  });

  it('groups the help entries in table order, ungrouped under General', () => {
    expect(groupEntries([{ combo: 'a', label: 'A', group: 'X' }, { combo: 'b', label: 'B' }, { combo: 'c', label: 'C', group: 'X' }], 'General')).toEqual([
      { group: 'X', items: [{ combo: 'a', label: 'A' }, { combo: 'c', label: 'C' }] },
      { group: 'General', items: [{ combo: 'b', label: 'B' }] },
    ]);
  });
});

describe('ribbon', () => {
  it('drops empty groups and tabs, contextual tabs last', () => {
    const tabs = cleanTabs([
      { id: 'ctx', label: 'c', groups: [{ label: 'g', items: ['x'] }], contextual: { group: 'T', color: '#0f766e' } },
      { id: 'a', label: 'a', groups: [{ label: 'g', items: [null, false] }, { label: 'h', items: ['y'] }] },
      { id: 'empty', label: 'e', groups: [{ label: 'g', items: [] }] },
    ]);
    expect(tabs.map((t) => t.id)).toEqual(['a', 'ctx']);
    expect(tabs[0].groups.map((g) => g.label)).toEqual(['h']);
  });

  it.each([
    [100, [50, 75, 100, 125, 150, 200]],
    [33, [33, 50, 75, 100, 125, 150, 200]],
    [400, [50, 75, 100, 125, 150, 200, 400]],
  ])('zoom list for %d', (z, want) => expect(zoomChoices(z)).toEqual(want));

  it('collapses the rightmost groups of the highest priority first', () => {
    const groups = [
      { width: 200, label: 'Undo' },
      { width: 300, label: 'Font' },
      { width: 300, label: 'AI', priority: -1 },
      { width: 300, label: 'Cells' },
    ];
    expect([...collapseOrder(groups, 2000)]).toEqual([]);
    expect([...collapseOrder(groups, 900)]).toEqual([3]);
    expect([...collapseOrder(groups, 610)].sort()).toEqual([1, 3]);
    expect([...collapseOrder(groups, 600)].sort()).toEqual([0, 1, 3]);
    expect(collapsedWidth('Undo')).toBe(52);
    expect(collapsedWidth('Get & Transform Data')).toBe(Math.ceil(6.2 * 20) + 22);
  });

  it('opens again a group folded early when a wider one folded later made room for it', () => {
    const groups = [
      { width: 200, label: 'Undo' },
      { width: 300, label: 'Font' },
      { width: 100, label: 'Cells' },
      { width: 90, label: 'AI' },
    ];
    // AI, Cells and Font fold before it fits; with Font folded, Cells and then AI fit open again
    expect([...collapseOrder(groups, 520)]).toEqual([1]);
    // room for Cells only: AI, folded first, stays folded
    expect([...collapseOrder(groups, 420)].sort()).toEqual([1, 3]);
  });

  it('counts a measured collapsed width in place of the estimate', () => {
    // "Cells" is estimated at 53 px; measured at 150 it no longer makes room
    // enough alone, so "Font" collapses, and then "Cells" fits open.
    const groups = [
      { width: 200, label: 'Undo' },
      { width: 320, label: 'Font' },
      { width: 300, label: 'Cells' },
    ];
    expect([...collapseOrder(groups, 580)]).toEqual([2]);
    expect([...collapseOrder(groups.map((g, i) => (i === 2 ? { ...g, collapsedWidth: 150 } : g)), 580)].sort()).toEqual([1]);
    expect([...collapseOrder(groups.map((g, i) => (i === 2 ? { ...g, collapsedWidth: 150 } : g)), 540)].sort()).toEqual([1, 2]);
  });
});

describe('sheet names and tabs', () => {
  const s = (...names: string[]): SheetInfo[] => names.map((name, i) => ({ id: i + 1, name }));
  it.each([
    [s('Sheet1', 'Sheet2', 'sheet3'), 'Sheet4'],
    [s('Sheet1'), 'Sheet2'],
    [s('A', 'Sheet3'), 'Sheet4'],
  ])('new sheet in %j', (list, want) => expect(newSheetName(list)).toBe(want));

  it.each([
    ['Data', s('Data', 'Data (2)'), 'Data (3)'],
    ['Data (2)', s('Data', 'Data (2)'), 'Data (3)'],
    ['Report', s('Report'), 'Report (2)'],
  ])('copy of %s', (name, list, want) => expect(copySheetName(name, list)).toBe(want));

  it('drop positions count hidden sheets and shift when moving right', () => {
    const list = s('A', 'B', 'C');
    expect(dropIndex(list, 1, 3)).toBe(2); // first tab onto the right half of the last: the end
    expect(dropIndex(list, 3, 0)).toBe(0);
    const withHidden: SheetInfo[] = [{ id: 1, name: 'A' }, { id: 2, name: 'H', hidden: true }, { id: 3, name: 'C' }];
    expect(dropIndex(withHidden, 3, 0)).toBe(0);
    expect(dropIndex(withHidden, 1, 1)).toBe(1); // before C, which sits at 2, less one
  });

  it.each([
    ['#FFFFFF', '#000000'],
    ['#000000', '#ffffff'],
    ['#FFC000', '#000000'],
    ['#0070C0', '#ffffff'],
    ['#7030A0', '#ffffff'],
  ])('text over %s', (c, want) => expect(tabTextColor(c)).toBe(want));

  it.each([
    ['3.14159.0', '3.14159'],
    ['v1.2.3', '1.2.3'],
    ['2.0.1', '2.0.1'],
  ])('version %s', (v, want) => expect(versionLabel(v)).toBe(want));
});



describe('selection commands', () => {
  const ui = { openHelp() {}, openBackstage() {}, closeBackstage() {}, toggleFormulaBar() {}, formulaBarShown: () => true, toggleRibbonCollapsed() {}, newWindow() {}, startRename() {} } as FrameUi;
  const make = () => {
    const sent: Record<string, unknown>[] = [];
    const store = new CalcStore(new CalcApi({ dispatch: async (r) => (sent.push(r), { ok: { type: 'patch', envelope: { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true } } }) }), null, (k) => k);
    store.setInfo({ sheets: [{ id: 1, name: 'S' }], styles: [{}], revision: 0, activeSheet: 1 });
    return { store, sent, cmds: makeCommands(store, ui) };
  };
  it('Mod+Space and Shift+Space widen to whole columns and rows', () => {
    const { store, cmds } = make();
    store.select({ anchor: { row: 2, col: 1 }, focus: { row: 4, col: 3 } });
    cmds.get('selectColumns')!.run!();
    expect(store.selectionRect()).toEqual({ r0: 0, c0: 1, r1: 1048575, c1: 3 });
    cmds.get('selectRows')!.run!();
    expect(store.selectionRect()).toEqual({ r0: 0, c0: 0, r1: 1048575, c1: 16383 });
  });
  it('Mod+Plus inserts whole rows, whole columns, or opens the cells dialog', async () => {
    const { store, cmds, sent } = make();
    store.select({ anchor: { row: 2, col: 0 }, focus: { row: 3, col: 16383 } });
    await cmds.get('insertMenuSmart')!.run!();
    store.select({ anchor: { row: 0, col: 4 }, focus: { row: 1048575, col: 4 } });
    await cmds.get('deleteMenuSmart')!.run!();
    expect(sent.map((r) => r.command)).toEqual([
      { type: 'insertRows', sheet: 1, at: 2, count: 2 },
      { type: 'deleteCols', sheet: 1, at: 4, count: 1 },
    ]);
    store.select({ anchor: { row: 1, col: 1 }, focus: { row: 1, col: 1 } });
    await cmds.get('insertMenuSmart')!.run!();
    expect(store.getState().dialog).toEqual({ kind: 'cells', mode: 'insert' });
  });
});
