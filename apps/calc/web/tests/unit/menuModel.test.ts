import { describe, expect, it } from 'vitest';
import { initialMenuState, menuClick, menuHover, menuKey, placeSubmenu, shownLevels, type MenuNode, type MenuState } from '../../src/views/menuModel';

const run = () => {};
// 0 A, 1 ---, 2 B ▸ [0 b1, 1 b2 (disabled), 2 ---, 3 b3], 3 C (disabled), 4 D ▸ [0 d1], 5 E ▸ [only disabled]
const MENU: MenuNode[] = [
  { run },
  { separator: true },
  { submenu: [{ run }, { run, disabled: true }, { separator: true }, { run }] },
  { run, disabled: true },
  { submenu: [{ run }] },
  { submenu: [{ run, disabled: true }] },
];

const at = (...path: number[]): MenuState => ({ path, expanded: false });
const open = (...path: number[]): MenuState => ({ path, expanded: true });

describe('the pop-up menu keyboard', () => {
  it('opens with focus on the first entry that can take it', () => {
    expect(initialMenuState(MENU)).toEqual(at(0));
    expect(initialMenuState([{ separator: true }, { run, disabled: true }, { run }])).toEqual(at(2));
    expect(initialMenuState([{ separator: true }])).toEqual(at());
  });

  const cases: [string, MenuState, string, MenuState, 'none' | 'close' | 'run'][] = [
    ['down skips separators', at(0), 'ArrowDown', at(2), 'none'],
    ['down skips disabled entries and submenus with nothing to choose', at(2), 'ArrowDown', at(4), 'none'],
    ['down wraps to the first', at(4), 'ArrowDown', at(0), 'none'],
    ['up wraps to the last', at(0), 'ArrowUp', at(4), 'none'],
    ['Home', at(4), 'Home', at(0), 'none'],
    ['End', at(0), 'End', at(4), 'none'],
    ['ArrowRight opens a submenu on its first entry', at(2), 'ArrowRight', at(2, 0), 'none'],
    ['Enter opens a submenu', at(2), 'Enter', at(2, 0), 'none'],
    ['Space opens a submenu', at(2), ' ', at(2, 0), 'none'],
    ['ArrowRight on a plain entry does nothing', at(0), 'ArrowRight', at(0), 'none'],
    ['down stays inside the submenu, skipping disabled and separators', at(2, 0), 'ArrowDown', at(2, 3), 'none'],
    ['down wraps inside the submenu', at(2, 3), 'ArrowDown', at(2, 0), 'none'],
    ['End inside the submenu', at(2, 0), 'End', at(2, 3), 'none'],
    ['ArrowLeft closes the submenu, focus back on its item', at(2, 3), 'ArrowLeft', at(2), 'none'],
    ['Escape closes the submenu, focus back on its item', at(2, 3), 'Escape', at(2), 'none'],
    ['ArrowLeft at the root does nothing', at(0), 'ArrowLeft', at(0), 'none'],
    ['Escape at the root closes the menu', at(4), 'Escape', at(4), 'close'],
    ['Tab closes the menu from any level', at(2, 0), 'Tab', at(2, 0), 'close'],
    ['Enter chooses a plain entry', at(0), 'Enter', at(0), 'run'],
    ['Space chooses an entry in a submenu', at(2, 3), ' ', at(2, 3), 'run'],
    ['a submenu opened by the pointer closes on Escape, focus staying on its item', open(2), 'Escape', at(2), 'none'],
    ['a submenu opened by the pointer closes on ArrowLeft', open(4), 'ArrowLeft', at(4), 'none'],
    ['ArrowRight moves into a submenu the pointer opened', open(4), 'ArrowRight', at(4, 0), 'none'],
    ['moving on closes a submenu the pointer opened', open(2), 'ArrowDown', at(4), 'none'],
  ];
  it.each(cases)('%s', (_, from, key, state, effect) => {
    expect(menuKey(MENU, from, key)).toEqual({ state, effect, handled: true });
  });

  it('leaves other keys to the page', () => {
    expect(menuKey(MENU, at(0), 'a').handled).toBe(false);
    expect(menuKey(MENU, at(), 'ArrowDown').handled).toBe(false);
    expect(menuKey(MENU, at(), 'Escape').effect).toBe('close');
  });

  it('shows one level per open submenu', () => {
    expect([at(2), open(2), at(2, 0), open(0)].map((s) => shownLevels(MENU, s))).toEqual([1, 2, 2, 1]);
  });
});

describe('the pop-up menu pointer', () => {
  const hovers: [string, MenuState, number[], MenuState][] = [
    ['a submenu item opens its submenu, focus on the item', at(0), [2], open(2)],
    ['an entry in the submenu takes focus', open(2), [2, 3], at(2, 3)],
    ['back onto the open submenu\'s item keeps it open and focused inside', at(2, 3), [2], at(2, 3)],
    ['another submenu item swaps the submenus', at(2, 3), [4], open(4)],
    ['a plain root entry closes the submenus', at(2, 3), [0], at(0)],
    ['a disabled entry changes nothing', at(2, 0), [3], at(2, 0)],
    ['a submenu with nothing to choose does not open', at(0), [5], at(0)],
  ];
  it.each(hovers)('hover: %s', (_, from, path, to) => {
    expect(menuHover(MENU, from, path)).toEqual(to);
  });

  it('a click opens a submenu, chooses an entry, and ignores disabled ones', () => {
    expect(menuClick(MENU, at(0), [2])).toEqual({ state: open(2), effect: 'none', handled: true });
    expect(menuClick(MENU, open(2), [2, 3])).toEqual({ state: at(2, 3), effect: 'run', handled: true });
    expect(menuClick(MENU, at(0), [3]).effect).toBe('none');
    expect(menuClick(MENU, at(0), [2, 1]).effect).toBe('none');
  });
});

describe('submenu placement', () => {
  const view = { width: 1000, height: 800 };
  const item = (left: number, top: number, right: number) => ({ left, top, right, bottom: top + 24 });
  const cases: [string, ReturnType<typeof item>, { width: number; height: number }, { x: number; y: number }][] = [
    ['right of its item, first entry level with it', item(100, 50, 300), { width: 200, height: 100 }, { x: 298, y: 45 }],
    ['flipped left when the window ends on the right', item(700, 50, 900), { width: 200, height: 100 }, { x: 502, y: 45 }],
    ['exactly fitting on the right stays right', item(500, 50, 700), { width: 298, height: 100 }, { x: 698, y: 45 }],
    ['moved up to end inside the window', item(100, 750, 300), { width: 200, height: 100 }, { x: 298, y: 696 }],
    ['taller than the window: from the top margin', item(100, 300, 300), { width: 200, height: 1000 }, { x: 298, y: 4 }],
    ['no room on either side: from the left margin', item(50, 50, 900), { width: 400, height: 100 }, { x: 4, y: 45 }],
  ];
  it.each(cases)('%s', (_, it, size, want) => {
    expect(placeSubmenu(it, size, view)).toEqual(want);
  });
});
