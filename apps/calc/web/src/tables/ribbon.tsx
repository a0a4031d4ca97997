// The Table Design tab's own controls: the table name field and the style
// gallery with its previews, context menu and footer.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useFollowed } from '../views/followed';
import { PopupMenu, type MenuEntry } from '../views/Menu';
import { tables } from './controller';
import { nameProblem } from '../names/logic';
import { builtinStyleNames, DEFAULT_STYLE, findCustom, previewColors, withDefault, withoutStyle, type TableStylesInfo } from './logic';
import type { Theme } from '../grid/colors';

export function TableNameField() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const table = tables(store).active();
  const [text, setText] = useFollowed(table?.name ?? '', table?.id);
  if (!table) return null;
  // a name that does not parse is never sent: the field says so and keeps it
  const problem = text === table.name ? null : nameProblem(text);
  return (
    <label class="mv-field mv-rb-field">
      <span>{t('calc.table.name')}</span>
      <input
        data-testid="table-name"
        aria-invalid={problem ? true : undefined}
        title={problem ? t(problem) : undefined}
        autoComplete="off"
        value={text}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            if (problem) {
              store.pushError(new Error(t(problem)));
              return;
            }
            if (text !== table.name) void tables(store).rename(table.id, text).then((ok) => !ok && setText(table.name));
            store.focusGrid();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            setText(table.name);
            store.focusGrid();
          }
        }}
        onBlur={() => setText(table.name)}
      />
    </label>
  );
}

/** A 61 × 46 preview: five bands, the header in its colours, the others alternating. */
export function StyleThumb({ name, styles, theme }: { name: string; styles: TableStylesInfo; theme?: Theme }) {
  const p = previewColors(name, styles, theme);
  const bands = [0, 1, 2, 3, 4];
  return (
    <span class="mv-tstyle-thumb" style={{ display: 'inline-block', width: '61px', height: '46px', boxSizing: 'border-box', border: '1px solid #c8c8c8', background: '#fff' }}>
      {bands.map((i) => {
        const fill = i === 0 ? p.header : i % 2 === 1 ? p.band1 : p.band2;
        const bar = i === 0 ? p.headerText : '#7f7f7f';
        return (
          <span key={i} style={{ display: 'flex', gap: '6px', alignItems: 'center', padding: '0 5px', height: '8.8px', background: fill, borderBottom: i === 0 || i === 4 ? `1px solid ${p.line}` : 'none', boxSizing: 'border-box' }}>
            <span style={{ width: '14px', height: '2px', background: bar }} />
            <span style={{ width: '14px', height: '2px', background: bar }} />
          </span>
        );
      })}
    </span>
  );
}

export function TableStyleGallery() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const ref = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [menu, setMenu] = useState<{ x: number; y: number; name: string } | null>(null);
  const ctl = tables(store);
  const table = ctl.active();
  const styles = ctl.styles();
  const theme = store.theme();
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node) && !(e.target as HTMLElement).closest?.('.mv-menu')) setOpen(false);
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [open]);
  if (!table) return null;
  const current = table.style || DEFAULT_STYLE;
  const custom = styles.custom ?? [];
  const choose = (name: string) => {
    setOpen(false);
    void ctl.setStyle(table.id, name);
  };
  const menuItems = (name: string): MenuEntry[] => {
    const isCustom = !!findCustom(styles, name);
    const def = styles.defaultStyle ?? DEFAULT_STYLE;
    return [
      { id: 'style-apply', label: t('calc.tableStyle.apply'), run: () => choose(name) },
      { id: 'style-modify', label: t('calc.tableStyle.modify'), disabled: !isCustom, run: () => (setOpen(false), store.openDialog({ kind: 'tableStyle', mode: 'modify', name, tableId: table.id })) },
      { id: 'style-duplicate', label: t('calc.tableStyle.duplicate'), run: () => (setOpen(false), store.openDialog({ kind: 'tableStyle', mode: 'duplicate', name, tableId: table.id })) },
      {
        id: 'style-delete',
        label: t('calc.tableStyle.delete'),
        disabled: !isCustom,
        run: () => void ctl.setStyles(withoutStyle(styles, name)),
      },
      {
        id: 'style-default',
        label: t('calc.tableStyle.setAsDefault'),
        disabled: def.toLowerCase() === name.toLowerCase(),
        run: () => void ctl.setStyles(withDefault(styles, name)),
      },
    ];
  };
  const thumb = (name: string, label: string, showLabel: boolean) => (
    <button
      key={name}
      type="button"
      class="mv-tstyle"
      data-style={name}
      aria-pressed={name.toLowerCase() === current.toLowerCase()}
      aria-label={label}
      title={label}
      style={{ padding: '1px', border: name.toLowerCase() === current.toLowerCase() ? '2px solid #217346' : '2px solid transparent', background: 'none' }}
      onClick={() => choose(name)}
      onContextMenu={(e) => {
        e.preventDefault();
        setMenu({ x: e.clientX, y: e.clientY, name });
      }}
    >
      <StyleThumb name={name} styles={styles} theme={theme} />
      {showLabel && <span style={{ display: 'block', fontSize: '11px' }}>{label}</span>}
    </button>
  );
  const grid = (children: preact.ComponentChildren) => <div style={{ display: 'grid', gridTemplateColumns: 'repeat(7, auto)', gap: '2px' }}>{children}</div>;
  return (
    <div class="mv-tstyle-gallery" ref={ref} style={{ position: 'relative' }}>
      <button type="button" class="mv-rb-btn mv-rb-menu" data-cmd="tableQuickStyles" aria-haspopup="true" aria-expanded={open} data-tip={open ? undefined : t('calc.tableStyle.quickStyles')} onClick={() => setOpen(!open)}>
        <StyleThumb name={current} styles={styles} theme={theme} /> {t('calc.tableStyle.quickStyles')} ▾
      </button>
      {open && (
        <div data-testid="table-style-gallery" role="dialog" aria-label={t('calc.tableStyle.quickStyles')} style={{ position: 'absolute', right: 0, top: '100%', zIndex: 50, background: '#fff', border: '1px solid #c8cbd0', padding: '6px', maxHeight: '70vh', overflow: 'auto', boxShadow: '0 4px 12px rgb(0 0 0 / 0.15)' }}>
          {custom.length > 0 && (
            <>
              <div class="mv-tstyle-group">{t('calc.tableStyle.custom')}</div>
              {grid(custom.map((s) => thumb(s.name, s.name, true)))}
            </>
          )}
          {(['Light', 'Medium', 'Dark'] as const).map((family) => (
            <div key={family}>
              <div class="mv-tstyle-group">{t(`calc.tableStyle.family.${family.toLowerCase()}`)}</div>
              {grid(builtinStyleNames(family).map((n, i) => thumb(n, t(`calc.tableStyle.family.${family.toLowerCase()}N`, { n: i + 1 }), false)))}
            </div>
          ))}
          <div class="mv-row" style={{ marginTop: '6px', gap: '6px' }}>
            <button type="button" data-testid="table-style-new" onClick={() => (setOpen(false), store.openDialog({ kind: 'tableStyle', mode: 'new', tableId: table.id }))}>
              {t('calc.tableStyle.new')}
            </button>
            <button type="button" data-testid="table-style-clear" onClick={() => choose('')}>
              {t('calc.tableStyle.clear')}
            </button>
          </div>
        </div>
      )}
      {menu && <PopupMenu x={menu.x} y={menu.y} label={menu.name} items={menuItems(menu.name)} onClose={() => setMenu(null)} />}
    </div>
  );
}

/** The ribbon item of a table control: the name field or the style gallery. */
export function TableRibbonControl({ item }: { item: Record<string, unknown> }) {
  return item.tableControl === 'name' ? <TableNameField /> : <TableStyleGallery />;
}

/** Whether Table Design shows: while the active cell is in a table. */
export function useTableTabs(): boolean {
  return !!tables(useCalcStore()).active();
}
