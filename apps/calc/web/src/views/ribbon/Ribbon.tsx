import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { i18n, t as tr } from '../../i18n';
import { LANGUAGES, language } from '../../i18n/languages';
import { commandEnabled, type Command } from '../commands';
import { comboLabel } from '../shortcuts';
import { PopupMenu, type MenuEntry } from '../Menu';
import { useCalcStore, useStoreSlice, useT } from '../useStore';
import { collapseOrder, ribbonTabs, zoomChoices, type FunctionMenu, type RibbonGroup, type RibbonItem } from './tabs';
import { byCategory, lookupFunction, recentFunctions, type Category } from '../../formula/catalog';
import { FORMAT_CONTROLS } from './FormatControls';
import { HelpMenu } from '../Report';
import { CommandIcon } from './Icon';
import { RibbonTips } from './Tips';
import { ribbonControl, useContextualTabs } from './controls';

export function tooltip(c: Command): string {
  const label = c.title ? tr(c.title) : tr(c.label);
  return c.shortcut ? `${label} (${comboLabel(c.shortcut, i18n.language)})` : label;
}

function CommandButton({ c }: { c: Command }) {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const open = useStoreSlice((s) => s.dialog?.opener === c.id);
  const enabled = commandEnabled(c);
  const pressed = c.pressed?.();
  return (
    <button
      type="button"
      class="mv-rb-btn"
      data-cmd={c.id}
      data-testid={c.testId}
      disabled={!enabled}
      aria-pressed={pressed === undefined ? undefined : pressed}
      data-tip={open ? undefined : tooltip(c)}
      onClick={() => c.run && void store.pressButton(c.id, c.run)}
    >
      <CommandIcon id={c.id} />
      {t(c.label, c.labelParams)}
    </button>
  );
}

function MenuButton({ item, commands }: { item: { menu: string; label: string; items: (string | null)[] }; commands: Map<string, Command> }) {
  const t = useT();
  const ref = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const open = () => {
    const r = ref.current!.getBoundingClientRect();
    setAt({ x: r.left, y: r.bottom + 2 });
  };
  const entries: MenuEntry[] = item.items.map((id, i) => {
    if (id === null) return { separator: true, label: undefined, key: i } as MenuEntry;
    const c = commands.get(id);
    return { id, label: t(c?.label ?? id, c?.labelParams), shortcut: c?.shortcut ? comboLabel(c.shortcut, i18n.language) : undefined, disabled: !commandEnabled(c), checked: c?.pressed?.(), run: c?.run ? () => void c.run!() : undefined };
  });
  return (
    <>
      <button
        ref={ref}
        type="button"
        class="mv-rb-btn mv-rb-menu"
        data-cmd={item.menu}
        aria-haspopup="menu"
        aria-expanded={!!at}
        onClick={() => (at ? setAt(null) : open())}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown') {
            e.preventDefault();
            open();
          }
        }}
      >
        <CommandIcon id={item.menu} />
        {t(item.label)} ▾
      </button>
      {at && (
        <PopupMenu
          x={at.x}
          y={at.y}
          label={t(item.label)}
          items={entries}
          onClose={() => {
            setAt(null);
            ref.current?.focus();
          }}
        />
      )}
    </>
  );
}

function ZoomSelect() {
  const store = useCalcStore();
  const t = useT();
  useStoreSlice((s) => s.version);
  const zoom = store.sheetView().zoom;
  return (
    <select aria-label={t('cmd.zoom')} data-cmd="zoom" value={String(zoom)} onChange={(e) => void store.setSheetView({ zoom: Number((e.target as HTMLSelectElement).value) })}>
      {zoomChoices(zoom).map((z) => (
        <option key={z} value={String(z)}>
          {`${z} %`}
        </option>
      ))}
    </select>
  );
}

export function LanguageSelect() {
  const t = useT();
  const cur = i18n.language;
  const strip = (s: string) => s.normalize('NFD').replace(/\p{M}/gu, '');
  const coll = new Intl.Collator('en');
  const others = LANGUAGES.filter((l) => l.id !== cur).sort((a, b) => coll.compare(a.native, b.native));
  const byLetter = new Map<string, typeof others>();
  for (const l of others) {
    const k = strip(l.native)[0].toUpperCase();
    byLetter.set(k, [...(byLetter.get(k) ?? []), l]);
  }
  const name = (id: string) => (i18n.translatable(id) ? language(id).native : t('language.pending', { name: language(id).native }));
  return (
    <select aria-label={t('language.label')} data-cmd="language" value={cur} onChange={(e) => void i18n.choose((e.target as HTMLSelectElement).value)}>
      <optgroup label={t('language.current')}>
        <option value={cur}>{name(cur)}</option>
      </optgroup>
      {[...byLetter].map(([letter, list]) => (
        <optgroup key={letter} label={letter}>
          {list.map((l) => (
            <option key={l.id} value={l.id} data-lang={l.id}>
              {name(l.id)}
            </option>
          ))}
        </optgroup>
      ))}
    </select>
  );
}

const AUTOSUM: [string, string][] = [
  ['SUM', 'calc.fn.sum'],
  ['AVERAGE', 'calc.fn.average'],
  ['COUNT', 'calc.fn.countNumbers'],
  ['MAX', 'calc.fn.max'],
  ['MIN', 'calc.fn.min'],
];

/** A Function Library menu: the functions of a category, inserted as calls. */
function FunctionMenuButton({ menu }: { menu: FunctionMenu }) {
  const t = useT();
  const store = useCalcStore();
  const label = menu === 'autosum' ? t('cmd.autoSum') : menu === 'more' ? t('calc.fn.more') : t(`calc.fn.cat.${menu}`);
  const dialogCategory = menu === 'more' ? 'statistical' : menu === 'autosum' ? 'all' : menu;
  const entries = (): MenuEntry[] => {
    const fns =
      menu === 'autosum'
        ? []
        : menu === 'recent'
          ? recentFunctions().map((n) => lookupFunction(n)!).filter(Boolean)
          : menu === 'more'
            ? [...byCategory('statistical'), ...byCategory('info')]
            : byCategory(menu as Category);
    const items: MenuEntry[] =
      menu === 'autosum'
        ? AUTOSUM.map(([name, key]) => ({ id: `autosum-${name}`, label: t(key), run: () => store.editing.autoSum(name) }))
        : fns.map((f) => ({ id: `fn-${f.name}`, label: f.name, title: `${f.signature}\n${f.description}`, run: () => store.editing.insertIntoFormula(f.name, true) }));
    return [
      ...items,
      { separator: true },
      { id: 'fn-dialog', label: menu === 'autosum' ? t('calc.fn.moreFunctions') : t('calc.fn.insertEllipsis'), run: () => store.openDialog({ kind: 'insertFunction', category: dialogCategory }) },
    ];
  };
  return <DropButton id={`fnMenu-${menu}`} label={label} entries={entries} />;
}

/** A ribbon button that opens a menu built when it opens. */
export function DropButton({ id, label, entries, disabled, testId }: { id: string; label: string; entries: () => MenuEntry[]; disabled?: boolean; testId?: string }) {
  const ref = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        ref={ref}
        type="button"
        class="mv-rb-btn mv-rb-menu"
        data-cmd={id}
        aria-haspopup="menu"
        aria-expanded={!!at}
        disabled={disabled}
        onClick={() => {
          const r = ref.current!.getBoundingClientRect();
          setAt(at ? null : { x: r.left, y: r.bottom + 2 });
        }}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown' && !at) {
            e.preventDefault();
            const r = ref.current!.getBoundingClientRect();
            setAt({ x: r.left, y: r.bottom + 2 });
          }
        }}
      >
        <CommandIcon id={id} />
        {label} ▾
      </button>
      {at && !disabled && (
        <PopupMenu
          x={at.x}
          y={at.y}
          label={label}
          testId={testId}
          items={entries()}
          onClose={(why) => {
            setAt(null);
            // Dismissed from the keyboard: focus goes back to the button that opened it.
            if (why === 'key') ref.current?.focus();
          }}
        />
      )}
    </>
  );
}

export function RibbonItemView({ item, commands }: { item: RibbonItem; commands: Map<string, Command> }) {
  if (item === null || item === false) return null;
  if (typeof item === 'string') {
    const Control = FORMAT_CONTROLS[item];
    if (Control) return <Control commands={commands} />;
    const c = commands.get(item);
    return c ? <CommandButton c={c} /> : null;
  }
  if ('menu' in item) return <MenuButton item={item} commands={commands} />;
  if ('zoom' in item) return <ZoomSelect />;
  if ('fnMenu' in item) return <FunctionMenuButton menu={item.fnMenu} />;
  const Control = ribbonControl(item);
  if (Control) return <Control item={item} />;
  return <LanguageSelect />;
}

function Group({ group, commands, collapsed }: { group: RibbonGroup; commands: Map<string, Command>; collapsed: boolean }) {
  const t = useT();
  // Open, and whether the keyboard opened it (its first entry then takes the focus).
  const [open, setOpen] = useState<false | 'pointer' | 'key'>(false);
  const ref = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) button.current?.focus();
  };
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) setOpen(false);
    };
    // It stands where its button stood: a window that changes size moves the button away.
    const resized = () => setOpen(false);
    window.addEventListener('pointerdown', outside, true);
    window.addEventListener('resize', resized);
    return () => {
      window.removeEventListener('pointerdown', outside, true);
      window.removeEventListener('resize', resized);
    };
  }, [open]);
  // The pop-up is fixed to the window, not the panel, which clips what
  // overflows it: placed under its button and kept inside the window.
  useLayoutEffect(() => {
    const el = pop.current;
    const b = button.current;
    if (!open || !el || !b) return;
    const at = b.getBoundingClientRect();
    const size = el.getBoundingClientRect();
    el.style.left = `${Math.max(4, Math.min(at.left, window.innerWidth - size.width - 4))}px`;
    el.style.top = `${at.bottom + 2}px`;
    el.style.maxHeight = `${Math.max(48, window.innerHeight - at.bottom - 6)}px`;
    el.style.visibility = 'visible';
    if (open === 'key') el.querySelector<HTMLElement>(':is(button, select, input):not([disabled])')?.focus();
  }, [open]);
  const body = group.items.map((it, i) => <RibbonItemView key={i} item={it} commands={commands} />);
  if (collapsed) {
    return (
      <div
        class="mv-rb-group mv-rb-collapsed"
        ref={ref}
        role="group"
        aria-label={t(group.label)}
        onKeyDown={(e) => {
          if (e.key === 'Escape' && open) {
            e.stopPropagation();
            close(true);
          }
        }}
        onFocusOut={(e) => {
          // Tabbing out of the group closes it; a click on a bare part of it does not.
          const to = e.relatedTarget as Node | null;
          if (to && !ref.current?.contains(to)) setOpen(false);
        }}
      >
        <button
          ref={button}
          type="button"
          class="mv-rb-btn"
          aria-expanded={!!open}
          onClick={() => setOpen(open ? false : 'pointer')}
          onKeyDown={(e) => {
            if (e.key !== 'Enter' && e.key !== ' ' && e.key !== 'ArrowDown') return;
            e.preventDefault();
            setOpen(open && e.key !== 'ArrowDown' ? false : 'key');
          }}
        >
          {t(group.label)} ▾
        </button>
        {open && (
          <div ref={pop} class="mv-rb-pop" style={{ visibility: 'hidden' }} onClick={(e) => (e.target as HTMLElement).closest('button:not([aria-haspopup])') && setOpen(false)}>
            {body}
          </div>
        )}
      </div>
    );
  }
  return (
    <div class="mv-rb-group" role="group" aria-label={t(group.label)}>
      <div class="mv-rb-items">{body}</div>
      <div class="mv-rb-glabel">{t(group.label)}</div>
    </div>
  );
}

const groupsOf = (panel: HTMLElement) => [...panel.querySelectorAll<HTMLElement>(':scope > .mv-rb-group')];

/** The width a panel gives its groups: inside its padding. */
function innerWidth(el: HTMLElement): number {
  const style = getComputedStyle(el);
  return el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
}

export function Ribbon(props: { commands: Map<string, Command>; collapsed: boolean; onToggleCollapsed: () => void; onFile: () => void; onHelp?: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const name = useStoreSlice((s) => s.name);
  const dirty = useStoreSlice((s) => s.dirty);
  const request = useStoreSlice((s) => s.ribbonRequest);
  const allTabs = useMemo(() => ribbonTabs(), []);
  useStoreSlice((s) => s.selection);
  useStoreSlice((s) => s.info);
  useStoreSlice((s) => s.activeSheet);
  // a contextual tab shows only while its object is under the active cell
  const shown = useContextualTabs();
  const tabs = allTabs.filter((x) => !x.contextual || shown(x.id));
  const [active, setActive] = useState('home');
  const [floating, setFloating] = useState(false);
  // natural and folded group widths by tab, language and floating mode
  const fits = useRef(new Map<string, { natural: number[]; folded: Map<number, number> }>());
  const [available, setAvailable] = useState(0);
  const [remeasured, setRemeasured] = useState(0);
  const panel = useRef<HTMLDivElement>(null);
  const tablist = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (request && tabs.some((x) => x.id === request.tab)) setActive(request.tab);
  }, [request]);
  const tab = tabs.find((x) => x.id === active) ?? tabs[0];
  const showPanel = !props.collapsed || floating;

  // Narrow panels: a tab's groups are measured once with every group
  // expanded, and from then on which groups fold is worked out while
  // rendering, from those widths and the panel's width. Switching to a tab or
  // resizing the window so shows the folded groups from the first frame: a
  // click aimed at a group never lands while the panel is laid out expanded
  // for measuring and about to fold. A folded group's width is only estimated
  // from its label until it has been measured folded. Every group is watched:
  // when one changes its width (its content, a font arriving late) the widths
  // are measured again and the folding follows; a new language measures anew.
  const lang = i18n.language;
  const fitKey = `${tab.id}|${lang}|${props.collapsed}`;
  const known = fits.current.get(fitKey);
  const collapsedGroups = useMemo(
    () => (known && available > 0 ? collapseOrder(tab.groups.map((g, i) => ({ width: known.natural[i] ?? 0, label: t(g.label), priority: g.priority, collapsedWidth: known.folded.get(i) })), available) : new Set<number>()),
    [known, available, remeasured, tab],
  );
  // What the page shows now, as this render laid it out.
  const measure = useRef(() => {});
  measure.current = () => {
    const el = panel.current;
    if (!el) return;
    setAvailable(innerWidth(el));
    const widths = groupsOf(el).map((g) => g.getBoundingClientRect().width + 4);
    if (!known) {
      // this render has every group expanded
      fits.current.set(fitKey, { natural: widths, folded: new Map() });
      return setRemeasured((n) => n + 1);
    }
    let changed = false;
    widths.forEach((w, i) => {
      const folded = collapsedGroups.has(i);
      if ((folded ? known.folded.get(i) : known.natural[i]) === w) return;
      if (folded) known.folded.set(i, w);
      else known.natural[i] = w;
      changed = true;
    });
    if (changed) setRemeasured((n) => n + 1);
  };
  // A resize observer calls back once as soon as it observes, and before the
  // page is painted.
  useLayoutEffect(() => {
    const el = panel.current;
    if (!el) return;
    const ro = new ResizeObserver(() => measure.current());
    [el, ...groupsOf(el)].forEach((x) => ro.observe(x));
    return () => ro.disconnect();
  }, [fitKey, collapsedGroups, showPanel]);

  // Alt pressed and released alone moves focus into the tab list and back.
  useEffect(() => {
    let alone = false;
    let back: HTMLElement | null = null;
    const down = (e: KeyboardEvent) => (alone = e.key === 'Alt' && !e.ctrlKey && !e.shiftKey && !e.metaKey);
    const up = (e: KeyboardEvent) => {
      if (e.key !== 'Alt' || !alone || store.getState().dialog) return;
      alone = false;
      const list = tablist.current;
      if (!list) return;
      if (list.contains(document.activeElement)) back?.focus();
      else {
        back = document.activeElement as HTMLElement;
        list.querySelector<HTMLElement>('[aria-selected=true]')?.focus();
      }
    };
    const other = (e: KeyboardEvent) => {
      if (e.key !== 'Alt') alone = false;
    };
    window.addEventListener('keydown', down, true);
    window.addEventListener('keydown', other);
    window.addEventListener('keyup', up, true);
    return () => {
      window.removeEventListener('keydown', down, true);
      window.removeEventListener('keydown', other);
      window.removeEventListener('keyup', up, true);
    };
  }, []);

  const onTabKey = (e: KeyboardEvent) => {
    const buttons = [...tablist.current!.querySelectorAll<HTMLElement>('[role=tab]')];
    const i = buttons.indexOf(document.activeElement as HTMLElement);
    let next = -1;
    if (e.key === 'ArrowRight') next = (i + 1) % buttons.length;
    else if (e.key === 'ArrowLeft') next = (i - 1 + buttons.length) % buttons.length;
    else if (e.key === 'Home') next = 0;
    else if (e.key === 'End') next = buttons.length - 1;
    else if (e.key === 'ArrowDown') {
      e.preventDefault();
      panel.current?.querySelector<HTMLElement>('button:not([disabled]), select')?.focus();
      return;
    } else if (e.key === 'Escape') {
      e.preventDefault();
      store.focusGrid();
      return;
    } else return;
    e.preventDefault();
    buttons[next]?.focus();
  };

  return (
    <header class="mv-ribbon" data-testid="ribbon">
      <div class="mv-rb-top">
        <span class="mv-appname">Molvane Calc</span>
        <span class="mv-doctitle" data-testid="doc-title">
          {`${name ?? t('doc.untitled')}${dirty ? ' •' : ''}`}
        </span>
        <div class="mv-tabs" role="tablist" ref={tablist} onKeyDown={onTabKey}>
          <button type="button" class="mv-file-btn" data-testid="file-button" onClick={props.onFile}>
            {t('ribbon.file')}
          </button>
          {tabs.map((x) => (
            <button
              key={x.id}
              type="button"
              role="tab"
              data-tab={x.id}
              aria-selected={x.id === tab.id}
              tabIndex={x.id === tab.id ? 0 : -1}
              class="mv-tab"
              title={x.contextual ? t(x.contextual.group) : undefined}
              style={x.contextual ? { borderTop: `3px solid ${x.contextual.color}` } : undefined}
              onClick={() => {
                if (props.collapsed) setFloating(!(floating && x.id === tab.id));
                setActive(x.id);
              }}
              onDblClick={props.onToggleCollapsed}
            >
              {t(x.label)}
            </button>
          ))}
        </div>
        <span class="mv-rb-slot" />
        <button type="button" class="mv-rb-btn" data-cmd="collapseRibbon" data-tip={tooltip(props.commands.get('collapseRibbon')!)} onClick={props.onToggleCollapsed}>
          <CommandIcon id="collapseRibbon" />
          {props.collapsed ? t('ribbon.expand') : t('ribbon.collapse')}
        </button>
        <HelpMenu onShortcuts={() => props.onHelp?.()} />
      </div>
      <RibbonTips />
      {showPanel && (
        <div
          class={`mv-rb-panel${props.collapsed ? ' mv-rb-floating' : ''}`}
          ref={panel}
          role="tabpanel"
          data-testid="ribbon-panel"
          onClick={(e) => props.collapsed && (e.target as HTMLElement).closest('button:not([aria-haspopup])') && setFloating(false)}
          onKeyDown={(e) => props.collapsed && e.key === 'Escape' && setFloating(false)}
        >
          {tab.groups.map((g, i) => (
            <Group key={`${tab.id}-${i}`} group={g} commands={props.commands} collapsed={collapsedGroups.has(i)} />
          ))}
        </div>
      )}
    </header>
  );
}
