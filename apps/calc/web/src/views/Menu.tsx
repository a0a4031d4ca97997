import { useContext, useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { CommandIcon, iconName } from './ribbon/Icon';
import { useFocusReturn } from './focusReturn';
import { holdKeys } from './commands';
import { StoreContext } from './useStore';
import { entryAt, initialMenuState, isFocusable, levelItems, menuClick, menuHover, menuKey, placeSubmenu, shownLevels, type MenuState, type MenuStep } from './menuModel';

export type MenuEntry =
  | {
      id: string;
      label: string;
      shortcut?: string;
      disabled?: boolean;
      checked?: boolean;
      title?: string;
      /** The entry's command; a promise it answers holds the keys typed meanwhile until it is done. */
      run?: () => unknown;
      /** Entries of a submenu this item opens (it then runs nothing itself). */
      submenu?: MenuEntry[];
      /** A CSS background drawn as a small picture before the label (a preset's colours). */
      picture?: string;
    }
  | { separator: true; label?: string };

export function isSeparator(e: MenuEntry): e is { separator: true; label?: string } {
  return 'separator' in e;
}

/** Why a menu closed: an entry was chosen, a key (Escape at the root, Tab) dismissed it, or a press outside it. */
export type MenuCloseReason = 'chosen' | 'key' | 'outside';

let menuCount = 0;
const HOVER_DELAY_MS = 120;

/**
 * A pop-up menu at a point, with submenus: arrows move (wrapping) within a
 * level, Home and End jump, ArrowRight/Enter/Space or the pointer open a
 * submenu beside its item (to the left when the window ends on the right),
 * ArrowLeft/Escape close it again, Escape at the root closes the menu.
 */
export function PopupMenu(props: { x: number; y: number; label: string; items: MenuEntry[]; onClose: (reason?: MenuCloseReason) => void; testId?: string }) {
  const layer = useRef<HTMLDivElement>(null);
  const ref = useRef<HTMLDivElement>(null);
  const store = useContext(StoreContext);
  // the focus goes back where it was before the command runs: what the
  // command opens, and the keys typed after it, start from there
  const giveBack = useFocusReturn(layer);
  const [uid] = useState(() => `mv-menu-${++menuCount}`);
  const [pos, setPos] = useState({ x: props.x, y: props.y });
  const moved = useRef(false);
  const [state, setState] = useState<MenuState>(() => initialMenuState(props.items));
  const items = props.items;
  // The pointer opens a submenu only once it rests on an item, so that passing
  // over other items on the way into an open submenu does not swap it.
  const hoverTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const cancelHover = () => clearTimeout(hoverTimer.current);
  const hover = (path: number[]) => {
    cancelHover();
    hoverTimer.current = setTimeout(() => setState((s) => menuHover(items, s, path)), HOVER_DELAY_MS);
  };
  useEffect(() => cancelHover, []);
  useLayoutEffect(() => {
    const el = ref.current!;
    const r = el.getBoundingClientRect();
    const x = Math.max(4, Math.min(props.x, window.innerWidth - r.width - 4));
    const y = Math.max(4, Math.min(props.y, window.innerHeight - r.height - 4));
    setPos({ x, y });
    // Opened again at another point: start over from the first item.
    if (moved.current) setState(initialMenuState(props.items));
    moved.current = true;
  }, [props.x, props.y]);
  // Submenus sit beside their items, measured after every render.
  useLayoutEffect(() => {
    const root = layer.current;
    if (!root) return;
    for (const m of root.querySelectorAll<HTMLElement>('.mv-menu[data-owner]')) {
      const owner = root.querySelector<HTMLElement>(`.mv-menu-item[data-path="${m.dataset.owner}"]`);
      if (!owner) continue;
      const size = m.getBoundingClientRect();
      const p = placeSubmenu(owner.getBoundingClientRect(), { width: size.width, height: size.height }, { width: window.innerWidth, height: window.innerHeight });
      m.style.left = `${p.x}px`;
      m.style.top = `${p.y}px`;
      m.style.visibility = 'visible';
    }
  });
  useLayoutEffect(() => {
    if (state.path.length === 0) ref.current?.focus();
    else layer.current?.querySelector<HTMLElement>(`.mv-menu-item[data-path="${state.path.join('.')}"]`)?.focus();
  }, [state, pos]);
  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (!layer.current?.contains(e.target as Node)) props.onClose('outside');
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [props.onClose]);
  const apply = (step: MenuStep, reason: MenuCloseReason) => {
    if (step.effect === 'close') {
      giveBack();
      props.onClose(reason);
      return;
    }
    if (step.effect === 'run') {
      const e = entryAt(items, step.state.path) as Extract<MenuEntry, { id: string }>;
      giveBack();
      props.onClose('chosen');
      const work = e.run?.();
      if (store) holdKeys(store, work);
      return;
    }
    setState(step.state);
  };
  const onKey = (e: KeyboardEvent) => {
    const step = menuKey(items, state, e.key);
    if (!step.handled) return;
    cancelHover();
    e.preventDefault();
    e.stopPropagation();
    apply(step, 'key');
  };
  const levels = shownLevels(items, state);
  const subId = (path: number[]) => `${uid}-${path.join('-')}`;
  // A level whose entries have icons gives every entry the icon's place, so the labels line up.
  const withIcons = (list: MenuEntry[]) => list.some((e) => !isSeparator(e) && iconName(e.id) !== undefined);
  const entry = (item: MenuEntry, i: number, path: number[], depth: number, icons: boolean) => {
    if (isSeparator(item))
      return (
        <div key={`s${i}`} class="mv-menu-sep" role="separator">
          {item.label && <span>{item.label}</span>}
        </div>
      );
    const focusable = isFocusable(item);
    const open = !!item.submenu && depth + 1 < levels && state.path[depth] === i;
    return (
      <div
        key={item.id}
        role={item.checked !== undefined ? 'menuitemradio' : 'menuitem'}
        aria-checked={item.checked}
        aria-disabled={focusable ? undefined : true}
        aria-haspopup={item.submenu ? 'menu' : undefined}
        aria-expanded={item.submenu ? open : undefined}
        aria-controls={open ? subId(path) : undefined}
        tabIndex={-1}
        class="mv-menu-item"
        data-id={item.id}
        data-path={path.join('.')}
        title={item.title}
        onPointerEnter={() => hover(path)}
        onClick={() => {
          cancelHover();
          apply(menuClick(items, state, path), 'chosen');
        }}
      >
        <span class="mv-menu-check">{item.checked ? '✓' : ''}</span>
        {icons && (
          <span class="mv-menu-icon">
            <CommandIcon id={item.id} />
          </span>
        )}
        {item.picture && <span class="mv-menu-picture" aria-hidden="true" style={{ background: item.picture }} />}
        <span class="mv-menu-label">{item.label}</span>
        {item.shortcut && <span class="mv-menu-shortcut">{item.shortcut}</span>}
        {item.submenu && (
          <span class="mv-menu-arrow" aria-hidden="true">
            ▸
          </span>
        )}
      </div>
    );
  };
  const level = (depth: number) => {
    const owner = state.path.slice(0, depth);
    const list = levelItems(items, state.path, depth);
    const icons = withIcons(list);
    // Scrolling a level moves its items away from their open submenus: close those.
    const onScroll = () => setState((s) => (s.path.length > depth + 1 || s.expanded ? { path: s.path.slice(0, depth + 1), expanded: false } : s));
    if (depth === 0)
      return (
        <div key="root" ref={ref} tabIndex={-1} class="mv-menu" role="menu" aria-label={props.label} data-testid={props.testId} style={{ left: `${pos.x}px`, top: `${pos.y}px` }} onScroll={onScroll}>
          {list.map((item, i) => entry(item, i, [i], 0, icons))}
        </div>
      );
    const by = entryAt(items, owner) as Extract<MenuEntry, { id: string }>;
    return (
      <div key={`sub-${owner.join('.')}`} id={subId(owner)} class="mv-menu mv-submenu" role="menu" aria-label={by.label} data-owner={owner.join('.')} style={{ left: '0px', top: '0px', visibility: 'hidden' }} onScroll={onScroll}>
        {list.map((item, i) => entry(item, i, [...owner, i], depth, icons))}
      </div>
    );
  };
  return (
    <div ref={layer} class="mv-menu-layer" onKeyDown={onKey}>
      {Array.from({ length: levels }, (_, d) => level(d))}
    </div>
  );
}
