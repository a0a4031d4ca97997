// The spreadsheet window's whole shortcut table: every combo, the command it
// runs and where it works, pressed as real key events through the matcher.
import { describe, expect, it } from 'vitest';
import { SHORTCUT_ROWS, shortcutTable } from '../../src/views/shortcutTable';
import { matchShortcut, type KeyLike } from '../../src/views/shortcuts';
import type { Command } from '../../src/views/commands';

type Where = 'grid' | 'page' | 'anywhere';

// The keyboard table of the spreadsheet window, row by row, with the command
// behind each action. Mod+F1 (collapse the ribbon) belongs to the frame.
const WANT: [combo: string, command: string, where: Where][] = [
  ['Mod+Shift+`', 'numberGeneral', 'grid'],
  ['Mod+Shift+1', 'numberNumber', 'grid'],
  ['Mod+Shift+2', 'numberTime', 'grid'],
  ['Mod+Shift+3', 'numberDate', 'grid'],
  ['Mod+Shift+4', 'numberCurrency', 'grid'],
  ['Mod+Shift+5', 'percentStyle', 'grid'],
  ['Mod+Shift+6', 'numberScientific', 'grid'],
  ['Mod+5', 'strike', 'grid'],
  ['Mod+;', 'insertDate', 'grid'],
  ['Mod+Shift+:', 'insertTime', 'grid'],
  ['Mod+PageDown', 'nextSheet', 'grid'],
  ['Mod+PageUp', 'prevSheet', 'grid'],
  ['Mod+N', 'newWorkbook', 'anywhere'],
  ['Mod+O', 'open', 'anywhere'],
  ['Mod+W', 'closeWindow', 'anywhere'],
  ['Mod+S', 'save', 'anywhere'],
  ['F12', 'saveAs', 'anywhere'],
  ['Mod+Shift+S', 'saveAs', 'anywhere'],
  ['Mod+P', 'print', 'anywhere'],
  ['Mod+/', 'shortcuts', 'anywhere'],
  ['Mod+Z', 'undo', 'page'],
  ['Mod+Y', 'redo', 'page'],
  ['Mod+Shift+Z', 'redo', 'page'],
  ['Mod+B', 'bold', 'grid'],
  ['Mod+I', 'italic', 'grid'],
  ['Mod+U', 'underline', 'grid'],
  ['Mod+1', 'formatCells', 'grid'],
  ['Mod+F', 'find', 'grid'],
  ['Mod+H', 'replace', 'grid'],
  ['Mod+Shift+V', 'pasteValues', 'grid'],
  ['Mod+D', 'fillDown', 'grid'],
  ['Mod+R', 'fillRight', 'grid'],
  ['Mod+E', 'flashFill', 'grid'],
  ['F2', 'editCell', 'grid'],
  ['Delete', 'clear', 'grid'],
  ['Backspace', 'clearAndEdit', 'grid'],
  ['Shift+F2', 'newNote', 'grid'],
  ['Mod+Shift+F2', 'newComment', 'grid'],
  ['Mod+K', 'link', 'grid'],
  ['Mod+Space', 'selectColumns', 'grid'],
  ['Shift+Space', 'selectRows', 'grid'],
  ['Mod+Shift+L', 'filter', 'grid'],
  ['Shift+F11', 'newSheet', 'grid'],
  ['Mod+Plus', 'insertMenuSmart', 'grid'],
  ['Mod+Minus', 'deleteMenuSmart', 'grid'],
  ['Mod+`', 'showFormulas', 'grid'],
  ['Mod+G', 'goTo', 'grid'],
  ['F5', 'goTo', 'grid'],
  ['Shift+F3', 'insertFunction', 'anywhere'],
  ['Mod+F3', 'nameManager', 'grid'],
  ['Mod+Shift+F3', 'createNames', 'grid'],
  ['F3', 'pasteNames', 'anywhere'],
  ['F9', 'calcNow', 'grid'],
  ['Shift+F9', 'calcSheet', 'grid'],
  ['Alt+=', 'autoSum', 'grid'],
  ['Mod+T', 'table', 'grid'],
  ['Mod+L', 'table', 'grid'],
  ['Mod+Alt+V', 'pasteSpecial', 'grid'],
  ['Alt+Shift+ArrowRight', 'groupOutline', 'grid'],
  ['Alt+Shift+ArrowLeft', 'ungroupOutline', 'grid'],
  ['Alt+F5', 'refreshPivot', 'grid'],
  ['Mod+Alt+F5', 'refreshAllPivots', 'grid'],
  ['Mod+F1', 'collapseRibbon', 'anywhere'],
];

/** The key event a US keyboard sends for a combo. */
function press(combo: string, ctrlKey = true): KeyLike {
  const parts = combo.split('+');
  const name = parts.pop()!;
  const mods = new Set(parts);
  const shiftKey = mods.has('Shift');
  const e: KeyLike = { key: name, code: name, ctrlKey: mods.has('Mod') && ctrlKey, metaKey: mods.has('Mod') && !ctrlKey, altKey: mods.has('Alt'), shiftKey };
  const shifted: Record<string, string> = { '1': '!', '2': '@', '3': '#', '4': '$', '5': '%', '6': '^', '`': '~' };
  const codes: Record<string, string> = { '`': 'Backquote', ';': 'Semicolon', ':': 'Semicolon', '/': 'Slash', '=': 'Equal', Plus: 'Equal', Minus: 'Minus', Space: 'Space' };
  if (/^[A-Z]$/.test(name)) return { ...e, key: shiftKey ? name : name.toLowerCase(), code: `Key${name}` };
  if (/^\d$/.test(name)) return { ...e, key: shiftKey ? shifted[name] : name, code: `Digit${name}` };
  if (name === 'Plus') return { ...e, key: '=', code: 'Equal' };
  if (name === 'Minus') return { ...e, key: '-', code: 'Minus' };
  if (name === 'Space') return { ...e, key: ' ', code: 'Space' };
  if (name === '`') return { ...e, key: shiftKey ? '~' : '`', code: 'Backquote' };
  if (name in codes) return { ...e, key: name, code: codes[name] };
  return e;
}

describe('the shortcut table', () => {
  it('holds exactly these combos, commands and conditions, in this order', () => {
    expect(SHORTCUT_ROWS.map(([combo, command, where]) => [combo, command, where])).toEqual(WANT);
  });

  // Every command answers with its id; each combo pressed on the grid, on a
  // pane's button and in a text field must run its own command, or none
  // where it is grid-only (and, in a field, page-wide).
  const ran: string[] = [];
  const commands = new Map<string, Command>(WANT.map(([, id]) => [id, { id, label: `cmd.${id}`, run: () => void ran.push(id) }]));
  const table = shortcutTable(commands, (k) => k);
  it.each(WANT)('%s runs %s (%s)', (combo, command, where) => {
    for (const ctrl of [true, false]) {
      ran.length = 0;
      expect(matchShortcut(table, press(combo, ctrl), { inField: false, inGrid: true })).toBe(true);
      expect(ran).toEqual([command]);
      ran.length = 0;
      expect(matchShortcut(table, press(combo, ctrl), { inField: false, inGrid: false })).toBe(where !== 'grid');
      expect(ran).toEqual(where !== 'grid' ? [command] : []);
      ran.length = 0;
      expect(matchShortcut(table, press(combo, ctrl), { inField: true, inGrid: false })).toBe(where === 'anywhere');
      expect(ran).toEqual(where === 'anywhere' ? [command] : []);
    }
  });

  it('a press with a modifier more or less runs nothing', () => {
    ran.length = 0;
    for (const combo of ['Mod+Alt+Z', 'Y', 'Alt+Y', 'Mod+Alt+S', 'Shift+F12', 'Mod+Shift+B']) matchShortcut(table, press(combo), { inField: false, inGrid: true });
    expect(ran).toEqual([]);
  });

  it('the labels and groups come from the catalog keys', () => {
    const t = shortcutTable(commands, (k) => `<${k}>`);
    expect(t.find((e) => e.combo === 'Mod+Y')).toMatchObject({ label: '<cmd.redo>', group: '<sc.group.edit>', inField: false, when: undefined });
    expect(t.find((e) => e.combo === 'Mod+B')).toMatchObject({ inField: false, when: 'grid' });
    expect(t.find((e) => e.combo === 'F3')).toMatchObject({ inField: true, when: undefined });
  });
});
