import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Color, SheetInfo } from '../protocol/types';
import { dropIndex, tabTextColor, visibleSheets } from '../store/sheets';
import type { Command } from './commands';
import { PopupMenu } from './Menu';
import { SHEET_MENU, menuEntries } from './menus';
import { useCalcStore, useStoreSlice, useT } from './useStore';

export function colorHex(c: unknown): string | null {
  const col = c as Color | null | undefined;
  if (!col) return null;
  if (col.kind === 'rgb') return `#${col.value.slice(-6)}`;
  if (col.kind === 'theme') return THEME[col.value.slot] ?? null;
  return null;
}

const THEME: Record<string, string> = {
  light1: '#FFFFFF', dark1: '#000000', light2: '#E7E6E6', dark2: '#44546A',
  accent1: '#4472C4', accent2: '#ED7D31', accent3: '#A5A5A5', accent4: '#FFC000', accent5: '#5B9BD5', accent6: '#70AD47',
};

function Tab(props: {
  sheet: SheetInfo;
  active: boolean;
  renaming: boolean;
  onRenameDone: () => void;
  onMenu: (x: number, y: number) => void;
  onDrop: (before: boolean, e: DragEvent) => void;
  dropMark: 'before' | 'after' | null;
  setDropMark: (m: 'before' | 'after' | null) => void;
}) {
  const store = useCalcStore();
  const { sheet } = props;
  const input = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(sheet.name);
  // Enter and the blur that follows when the field goes away must rename once.
  const done = useRef(false);
  // Before the browser paints the field: a passive effect runs a frame
  // later and would put the old name back over what was typed meanwhile.
  useLayoutEffect(() => {
    if (props.renaming) {
      done.current = false;
      setText(sheet.name);
      requestAnimationFrame(() => input.current?.select());
    }
  }, [props.renaming]);
  const color = colorHex(sheet.tabColor);
  const style = color && !props.active ? { background: color, color: tabTextColor(color) } : color ? { boxShadow: `inset 0 -3px 0 ${color}` } : undefined;
  const finish = (keep: boolean) => {
    if (done.current) return;
    done.current = true;
    props.onRenameDone();
    if (keep) void store.sheets.renameSheet(sheet.id, text);
  };
  const half = (e: DragEvent) => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return e.clientX > r.left + r.width / 2 ? 'after' : 'before';
  };
  return (
    <div
      role="tab"
      aria-selected={props.active}
      class={`mv-sheet-tab${props.active ? ' mv-active' : ''}${props.dropMark ? ` mv-drop-${props.dropMark}` : ''}`}
      data-sheet-tab={sheet.name}
      style={style}
      draggable={!props.renaming}
      onClick={() => {
        void store.sheets.setActiveSheet(sheet.id);
        store.focusGrid();
      }}
      onDblClick={() => store.getState().activeSheet === sheet.id && !props.renaming && props.onMenu(-1, -1)}
      onContextMenu={(e) => {
        e.preventDefault();
        void store.sheets.setActiveSheet(sheet.id);
        props.onMenu(e.clientX, e.clientY);
      }}
      onDragStart={(e) => {
        e.dataTransfer?.setData('text/plain', sheet.name);
        e.dataTransfer?.setData('application/x-mv-sheet', String(sheet.id));
      }}
      onDragOver={(e) => {
        e.preventDefault();
        props.setDropMark(half(e));
      }}
      onDragLeave={() => props.setDropMark(null)}
      onDrop={(e) => {
        e.preventDefault();
        props.onDrop(half(e) === 'before', e);
      }}
    >
      {props.renaming ? (
        <input
          ref={input}
          class="mv-tab-rename"
          aria-label={sheet.name}
          value={text}
          onInput={(e) => setText((e.target as HTMLInputElement).value)}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Enter') finish(true);
            else if (e.key === 'Escape') finish(false);
          }}
          onBlur={() => finish(true)}
          onClick={(e) => e.stopPropagation()}
        />
      ) : (
        sheet.name
      )}
    </div>
  );
}

export function SheetTabs(props: { commands: Map<string, Command>; renaming: number | null; setRenaming: (id: number | null) => void }) {
  const t = useT();
  const store = useCalcStore();
  const info = useStoreSlice((s) => s.info);
  const active = useStoreSlice((s) => s.activeSheet);
  const [menu, setMenu] = useState<{ x: number; y: number } | null>(null);
  const [mark, setMark] = useState<{ id: number; side: 'before' | 'after' } | null>(null);
  const all = info?.sheets ?? [];
  const visible = visibleSheets(all);
  // the "+" says the refusal when pressed while the structure is protected
  const locked = store.sheets.structureLocked;
  const drop = (targetSlot: number, e?: DragEvent) => {
    setMark(null);
    const id = Number(e?.dataTransfer?.getData('application/x-mv-sheet'));
    if (!Number.isFinite(id) || !all.some((s) => s.id === id)) return;
    void store.sheets.moveSheet(id, dropIndex(all, id, targetSlot));
  };
  // The active tab is always in view, whichever way it became active (Ctrl+PgDn, a new sheet, Go To).
  const strip = useRef<HTMLDivElement>(null);
  const names = visible.map((s) => s.name).join('\n');
  useLayoutEffect(() => {
    const list = strip.current;
    const tab = list?.querySelector<HTMLElement>('.mv-sheet-tab.mv-active');
    if (!list || !tab) return;
    const left = tab.offsetLeft - list.offsetLeft;
    if (left < list.scrollLeft) list.scrollLeft = left;
    else if (left + tab.offsetWidth > list.scrollLeft + list.clientWidth) list.scrollLeft = left + tab.offsetWidth - list.clientWidth;
  }, [active, names, props.renaming]);
  const scrollBy = (dir: 1 | -1) => strip.current?.scrollBy({ left: dir * Math.max(60, strip.current.clientWidth * 0.6) });
  return (
    <div class="mv-sheet-bar" data-testid="sheet-tabs">
      <button type="button" class="mv-sheet-scroll" data-testid="tabs-left" tabIndex={-1} aria-label={t('calc.sheets.scrollLeft')} title={t('calc.sheets.scrollLeft')} onClick={() => scrollBy(-1)}>
        ◀
      </button>
      <button type="button" class="mv-sheet-scroll" data-testid="tabs-right" tabIndex={-1} aria-label={t('calc.sheets.scrollRight')} title={t('calc.sheets.scrollRight')} onClick={() => scrollBy(1)}>
        ▶
      </button>
      <div
        ref={strip}
        class="mv-sheet-tabs"
        role="tablist"
        aria-label={t('calc.sheets')}
        onWheel={(e) => {
          // the strip has no scroll bar of its own: the wheel moves it sideways
          const d = Math.abs(e.deltaX) > Math.abs(e.deltaY) ? e.deltaX : e.deltaY;
          if (d === 0 || !strip.current) return;
          e.preventDefault();
          strip.current.scrollLeft += d;
        }}
      >
        {visible.map((s, slot) => (
          <Tab
            key={s.id}
            sheet={s}
            active={s.id === active}
            renaming={props.renaming === s.id}
            onRenameDone={() => props.setRenaming(null)}
            onMenu={(x, y) => (x >= 0 ? setMenu({ x, y }) : !store.sheets.refuseLocked() && props.setRenaming(s.id))}
            dropMark={mark?.id === s.id ? mark.side : null}
            setDropMark={(m) => setMark(m ? { id: s.id, side: m } : null)}
            onDrop={(before, e) => drop(before ? slot : slot + 1, e)}
          />
        ))}
      </div>
      <button
        type="button"
        class="mv-sheet-add"
        data-testid="add-sheet"
        aria-label={t('cmd.addSheet')}
        aria-disabled={locked || undefined}
        title={locked ? t('calc.protect.bookRefused') : t('cmd.addSheet')}
        onClick={() => void store.sheets.addSheet()}
      >
        +
      </button>
      {menu && <PopupMenu x={menu.x} y={menu.y} label={t('calc.sheetMenu')} items={menuEntries(SHEET_MENU, props.commands)} onClose={() => setMenu(null)} />}
    </div>
  );
}
