// The pop-up menu's behaviour without the DOM: which item has focus on each
// open level, what a key, a hover or a click does to it, and where a submenu
// goes beside its item. PopupMenu renders this state; every menu shares it.

/** What the model needs of an entry; Menu.tsx's MenuEntry fits it. */
export type MenuNode = { separator: true } | { disabled?: boolean; run?: () => void; submenu?: MenuNode[] };

/**
 * `path` holds the index of the focused item on every open level, the root
 * first; its last element is the item with focus. `expanded` means that
 * item's own submenu is shown while focus stays on the item (after a hover or
 * a click on it).
 */
export interface MenuState {
  path: number[];
  expanded: boolean;
}

/** What the menu does after a key or a click besides taking the new state. */
export type MenuEffect = 'none' | 'close' | 'run';

export interface MenuStep {
  state: MenuState;
  effect: MenuEffect;
  /** The key belongs to the menu (the page should not see it). */
  handled: boolean;
}

function isSep(e: MenuNode): e is { separator: true } {
  return 'separator' in e;
}

/** An entry that can take focus: not a separator, not disabled, and either runs something or opens a submenu with such an entry. */
export function isFocusable(e: MenuNode): boolean {
  if (isSep(e) || e.disabled) return false;
  if (e.submenu) return e.submenu.some(isFocusable);
  return !!e.run;
}

/** The entries of the level at `depth` along `path` (depth 0 is the root). */
export function levelItems<T extends MenuNode>(root: T[], path: number[], depth: number): T[] {
  let items = root;
  for (let d = 0; d < depth; d++) {
    const e: MenuNode | undefined = items[path[d]];
    if (!e || isSep(e) || !e.submenu) return [];
    items = e.submenu as T[];
  }
  return items;
}

/** The entry at `path`, if any. */
export function entryAt<T extends MenuNode>(root: T[], path: number[]): T | undefined {
  if (path.length === 0) return undefined;
  return levelItems(root, path, path.length - 1)[path[path.length - 1]];
}

function submenuOf(e: MenuNode | undefined): MenuNode[] | undefined {
  return e && !isSep(e) && !e.disabled ? e.submenu : undefined;
}

/** How many levels are shown: every level on the path, and the focused item's submenu when expanded. */
export function shownLevels(root: MenuNode[], s: MenuState): number {
  return s.path.length + (s.expanded && submenuOf(entryAt(root, s.path)) ? 1 : 0);
}

/** The focusable entry after (step 1) or before (step -1) index `from`, wrapping; from -1 with step 1 gives the first. */
function cycle(items: MenuNode[], from: number, step: 1 | -1): number {
  const n = items.length;
  for (let k = 1; k <= n; k++) {
    const i = (((from + step * k) % n) + n) % n;
    if (isFocusable(items[i])) return i;
  }
  return -1;
}

function first(items: MenuNode[]): number {
  return items.findIndex(isFocusable);
}

function last(items: MenuNode[]): number {
  for (let i = items.length - 1; i >= 0; i--) if (isFocusable(items[i])) return i;
  return -1;
}

/** The state a menu opens in: focus on its first focusable entry (none when it has none). */
export function initialMenuState(root: MenuNode[]): MenuState {
  const i = first(root);
  return { path: i < 0 ? [] : [i], expanded: false };
}

/** Opens the focused item's submenu with focus on its first entry; null when the item has none. */
function enter(root: MenuNode[], s: MenuState): MenuState | null {
  const sub = submenuOf(entryAt(root, s.path));
  if (!sub) return null;
  const i = first(sub);
  return i < 0 ? null : { path: [...s.path, i], expanded: false };
}

/**
 * One key on the menu: ArrowDown/ArrowUp cycle through the focused level,
 * Home/End go to its first and last entry, ArrowRight/Enter/Space open a
 * submenu, Enter/Space choose an entry, ArrowLeft/Escape close the innermost
 * submenu (Escape closes the menu from its root), Tab closes the menu.
 */
export function menuKey(root: MenuNode[], s: MenuState, key: string): MenuStep {
  const same = (effect: MenuEffect = 'none'): MenuStep => ({ state: s, effect, handled: true });
  const to = (state: MenuState): MenuStep => ({ state, effect: 'none', handled: true });
  if (key === 'Tab') return same('close');
  if (s.path.length === 0) return key === 'Escape' ? same('close') : { state: s, effect: 'none', handled: false };
  const depth = s.path.length - 1;
  const items = levelItems(root, s.path, depth);
  const at = s.path[depth];
  const move = (i: number) => (i < 0 ? same() : to({ path: [...s.path.slice(0, depth), i], expanded: false }));
  switch (key) {
    case 'ArrowDown':
      return move(cycle(items, at, 1));
    case 'ArrowUp':
      return move(cycle(items, at, -1));
    case 'Home':
      return move(first(items));
    case 'End':
      return move(last(items));
    case 'ArrowRight':
      return to(enter(root, s) ?? s);
    case 'Enter':
    case ' ': {
      const inner = enter(root, s);
      if (inner) return to(inner);
      const e = entryAt(root, s.path);
      return e && isFocusable(e) ? same('run') : same();
    }
    case 'ArrowLeft':
    case 'Escape':
      if (s.expanded && submenuOf(entryAt(root, s.path))) return to({ path: s.path, expanded: false });
      if (depth > 0) return to({ path: s.path.slice(0, depth), expanded: false });
      return key === 'Escape' ? same('close') : same();
    default:
      return { state: s, effect: 'none', handled: false };
  }
}

/** The pointer over the entry at `path`: it takes focus, and its submenu (if any) opens; deeper levels close. */
export function menuHover(root: MenuNode[], s: MenuState, path: number[]): MenuState {
  const e = entryAt(root, path);
  if (!e || !isFocusable(e)) return s;
  const sameItem = path.length === s.path.length && path.every((v, i) => v === s.path[i]);
  if (sameItem) return s.expanded || !submenuOf(e) ? s : { path, expanded: true };
  // Moving back onto the item whose submenu holds focus keeps that submenu open.
  if (path.length < s.path.length && path.every((v, i) => v === s.path[i])) return s;
  return { path, expanded: !!submenuOf(e) };
}

/** A click on the entry at `path`: a submenu item opens its submenu, any other entry is chosen. */
export function menuClick(root: MenuNode[], s: MenuState, path: number[]): MenuStep {
  const e = entryAt(root, path);
  if (!e || !isFocusable(e)) return { state: s, effect: 'none', handled: true };
  if (submenuOf(e)) return { state: { path, expanded: true }, effect: 'none', handled: true };
  return { state: { path, expanded: false }, effect: 'run', handled: true };
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * Where a submenu of `size` goes beside its item's rectangle in a window of
 * `view`: to the right of the item, flipped to its left when it would leave
 * the window there, its first entry level with the item, moved up to stay in
 * the window; never above or left of the window's 4 px margin.
 */
export function placeSubmenu(item: Rect, size: { width: number; height: number }, view: { width: number; height: number }): { x: number; y: number } {
  const margin = 4;
  const overlap = 2;
  // The menu's border and top padding: its first entry then sits level with the item.
  const inset = 5;
  let x = item.right - overlap;
  if (x + size.width > view.width - margin) x = item.left - size.width + overlap;
  let y = item.top - inset;
  if (y + size.height > view.height - margin) y = view.height - margin - size.height;
  return { x: Math.max(margin, x), y: Math.max(margin, y) };
}
