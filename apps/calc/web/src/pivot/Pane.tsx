// The PivotTable Fields pane: the field list with its search, the four areas
// with their entry menus, pointer drag and drop between them, and Defer
// Layout Update. Field names and captions are text nodes only.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { PopupMenu, type MenuEntry } from '../views/Menu';
import { pivots } from './controller';
import { addField, areaEntries, dataCaption, fieldUsed, moveEntry, removeEntry, toggleField } from './layout';
import type { AreaEntry, AreaId, PivotInfo, PivotLayout } from './types';
import './pivot.css';

const AREAS: { id: AreaId; icon: string; label: string }[] = [
  { id: 'filters', icon: '▽', label: 'calc.pivot.areaFilters' },
  { id: 'cols', icon: '▥', label: 'calc.pivot.areaCols' },
  { id: 'rows', icon: '▤', label: 'calc.pivot.areaRows' },
  { id: 'values', icon: 'Σ', label: 'calc.pivot.areaValues' },
];

/** What a drag carries: a field of the list, or an area entry. */
type Dragged = { from: 'list'; field: number } | { from: AreaId; index: number; entry: AreaEntry };

interface DragState {
  item: Dragged;
  x0: number;
  y0: number;
  x: number;
  y: number;
  moving: boolean;
  label: string;
}

export const DRAG_THRESHOLD = 4;

function entryLabel(e: AreaEntry, l: PivotLayout, info: PivotInfo, t: (k: string) => string): string {
  if (e.kind === 'values') return t('calc.pivot.sigmaValues');
  if (e.kind === 'data') return dataCaption(l.values[e.index], info.fields);
  return info.fields[e.field]?.name ?? '';
}

/** The insertion index in an area: before the first entry whose vertical middle lies below the pointer, else the end. */
function dropIndex(area: HTMLElement, y: number): number {
  const items = [...area.querySelectorAll<HTMLElement>('[data-entry]')];
  for (let i = 0; i < items.length; i++) {
    const r = items[i].getBoundingClientRect();
    if (r.top + r.height / 2 > y) return i;
  }
  return items.length;
}

export function PivotPane() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useStoreSlice((s) => s.selection);
  useStoreSlice((s) => s.activeSheet);
  const ctl = pivots(store);
  const [search, setSearch] = useState('');
  const [menu, setMenu] = useState<{ x: number; y: number; area: AreaId; index: number } | null>(null);
  const [drag, setDrag] = useState<DragState | null>(null);
  const [over, setOver] = useState<{ area: AreaId; index: number } | null>(null);
  const paneRef = useRef<HTMLElement>(null);
  const dragRef = useRef<DragState | null>(null);
  const p = ctl.active();
  const info = p ? ctl.info(p.id) : undefined;
  const layout = p ? ctl.layout(p.id) : null;

  const apply = (next: PivotLayout) => {
    if (p) void ctl.setLayout(p.id, next);
  };

  // the drag follows the pointer over the whole window
  useEffect(() => {
    if (!drag) return;
    const move = (e: PointerEvent) => {
      const d = dragRef.current;
      if (!d) return;
      const moving = d.moving || Math.hypot(e.clientX - d.x0, e.clientY - d.y0) >= DRAG_THRESHOLD;
      const next = { ...d, x: e.clientX, y: e.clientY, moving };
      dragRef.current = next;
      setDrag(next);
      if (moving) setOver(targetAt(e.clientX, e.clientY));
    };
    const up = (e: PointerEvent) => {
      const d = dragRef.current;
      dragRef.current = null;
      setDrag(null);
      setOver(null);
      if (d?.moving) drop(d.item, e.clientX, e.clientY);
    };
    window.addEventListener('pointermove', move, true);
    window.addEventListener('pointerup', up, true);
    return () => {
      window.removeEventListener('pointermove', move, true);
      window.removeEventListener('pointerup', up, true);
    };
  }, [!!drag, p?.id, layout]);

  if (!ctl.pane || !p) return null;
  const readOnly = !!info?.readOnly;

  const targetAt = (x: number, y: number): { area: AreaId; index: number } | null => {
    const el = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-area]');
    if (!el) return null;
    return { area: el.dataset.area as AreaId, index: dropIndex(el, y) };
  };

  const drop = (item: Dragged, x: number, y: number) => {
    if (!layout || !info || readOnly) return;
    const target = targetAt(x, y);
    const inPane = !!paneRef.current && paneRef.current.contains(document.elementFromPoint(x, y));
    if (!target) {
      if (item.from !== 'list' && !inPane) apply(removeEntry(layout, item.entry));
      return;
    }
    if (item.from === 'list') apply(addField(layout, item.field, target.area, info.fields, target.index));
    else apply(moveEntry(layout, item.from, item.index, target.area, target.index, info.fields));
  };

  const startDrag = (e: PointerEvent, item: Dragged, label: string) => {
    if (e.button !== 0 || readOnly) return;
    const el = e.target as HTMLElement;
    if (el.closest('input, button')) return;
    e.preventDefault();
    const d = { item, x0: e.clientX, y0: e.clientY, x: e.clientX, y: e.clientY, moving: false, label };
    dragRef.current = d;
    setDrag(d);
  };

  const entryMenu = (area: AreaId, index: number): MenuEntry[] => {
    if (!layout || !info) return [];
    const list = areaEntries(layout, area);
    const e = list[index];
    const move = (toArea: AreaId, to: number) => apply(moveEntry(layout, area, index, toArea, to, info.fields));
    const last = list.length - 1;
    const items: MenuEntry[] = [
      { id: 'pv-up', label: t('calc.pivot.moveUp'), disabled: index === 0, run: () => move(area, index - 1) },
      { id: 'pv-down', label: t('calc.pivot.moveDown'), disabled: index === last, run: () => move(area, index + 2) },
      { id: 'pv-first', label: t('calc.pivot.moveFirst'), disabled: index === 0, run: () => move(area, 0) },
      { id: 'pv-last', label: t('calc.pivot.moveLast'), disabled: index === last, run: () => move(area, last + 1) },
      { separator: true } as MenuEntry,
    ];
    const targets: [AreaId, string][] = [
      ['filters', 'calc.pivot.toFilters'],
      ['rows', 'calc.pivot.toRows'],
      ['cols', 'calc.pivot.toCols'],
      ['values', 'calc.pivot.toValues'],
    ];
    for (const [to, label] of targets) {
      if (to === area || (e.kind === 'values' && to !== 'rows' && to !== 'cols')) continue;
      items.push({ id: `pv-to-${to}`, label: t(label), run: () => move(to, areaEntries(layout, to).length) });
    }
    if (e.kind !== 'values') {
      items.push({ separator: true } as MenuEntry, { id: 'pv-remove', label: t('calc.pivot.removeField'), run: () => apply(removeEntry(layout, e)) });
      if (e.kind === 'data') items.push({ id: 'pv-value-settings', label: t('calc.pivot.valueSettings'), run: () => store.openDialog({ kind: 'pivotValueField', id: p.id, index: e.index }) });
      else items.push({ id: 'pv-field-settings', label: t('calc.pivot.fieldSettings'), run: () => store.openDialog({ kind: 'pivotFieldSettings', id: p.id, field: e.field }) });
    }
    return items;
  };

  const low = search.trim().toLowerCase();
  const fields = info ? info.fields.filter((f) => !low || f.name.toLowerCase().includes(low)) : [];
  return (
    <aside
      ref={paneRef}
      class="mv-pivot-pane"
      data-testid="pivot-pane"
      aria-label={t('calc.pivot.paneTitle')}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && !menu) {
          e.preventDefault();
          store.focusGrid();
        }
      }}
    >
      <header class="mv-pane-head">
        <h2>{t('calc.pivot.paneTitle')}</h2>
        <button type="button" aria-label={t('common.close')} title={t('common.close')} data-testid="pivot-pane-close" onClick={() => ctl.togglePane()}>
          ✕
        </button>
      </header>
      {readOnly && <p class="mv-pv-note" role="note">{t('calc.pivot.readOnly')}</p>}
      <div class="mv-pv-section">
        <div class="mv-pv-caption">{t('calc.pivot.chooseFields')}</div>
        <input type="search" class="mv-pv-search" placeholder={t('calc.pivot.search')} aria-label={t('calc.pivot.search')} value={search} onInput={(e) => setSearch((e.target as HTMLInputElement).value)} />
        <ul class="mv-pv-fields" data-testid="pivot-field-list">
          {fields.map((f) => (
            <li key={f.index} class="mv-pv-field" data-field={f.name} onPointerDown={(e) => startDrag(e as unknown as PointerEvent, { from: 'list', field: f.index }, f.name)}>
              <input
                type="checkbox"
                aria-label={f.name}
                disabled={readOnly || !layout}
                checked={!!layout && fieldUsed(layout, f.index)}
                onChange={() => layout && info && apply(toggleField(layout, f.index, info.fields))}
              />
              <span>{f.name}</span>
            </li>
          ))}
        </ul>
      </div>
      <div class="mv-pv-caption">{t('calc.pivot.dragBetween')}</div>
      <div class="mv-pv-areas">
        {AREAS.map((a) => {
          const entries = layout ? areaEntries(layout, a.id) : [];
          return (
            <section key={a.id} class="mv-pv-area" data-area={a.id} data-testid={`pivot-area-${a.id}`} aria-label={t(a.label)}>
              <div class="mv-pv-area-head">
                <span aria-hidden="true">{a.icon}</span> {t(a.label)}
              </div>
              <ul>
                {entries.map((e, i) => {
                  const label = layout && info ? entryLabel(e, layout, info, t) : '';
                  return (
                    <li key={`${e.kind}-${i}`} class={`mv-pv-entry${over && over.area === a.id && over.index === i ? ' mv-pv-before' : ''}`} data-entry="" onPointerDown={(ev) => startDrag(ev as unknown as PointerEvent, { from: a.id, index: i, entry: e }, label)}>
                      <span class="mv-pv-entry-label">{label}</span>
                      <button
                        type="button"
                        aria-haspopup="menu"
                        aria-label={label}
                        disabled={readOnly}
                        onClick={(ev) => {
                          const r = (ev.currentTarget as HTMLElement).getBoundingClientRect();
                          setMenu({ x: r.left, y: r.bottom, area: a.id, index: i });
                        }}
                      >
                        ▾
                      </button>
                    </li>
                  );
                })}
                {over && over.area === a.id && over.index === entries.length && <li class="mv-pv-end" aria-hidden="true" />}
              </ul>
            </section>
          );
        })}
      </div>
      <footer class="mv-pv-foot">
        <label class="mv-check">
          <input type="checkbox" data-testid="pivot-defer" checked={ctl.defer} disabled={readOnly} onChange={(e) => void ctl.setDefer((e.target as HTMLInputElement).checked)} />
          {t('calc.pivot.defer')}
        </label>
        <button type="button" data-testid="pivot-update" disabled={!ctl.defer || !ctl.draft || readOnly} onClick={() => void ctl.flush()}>
          {t('calc.pivot.update')}
        </button>
      </footer>
      {drag?.moving && (
        <div class="mv-pv-ghost" data-testid="pivot-drag-ghost" style={{ left: `${drag.x + 8}px`, top: `${drag.y + 8}px` }}>
          {drag.item.from !== 'list' && !over && !(paneRef.current?.contains(document.elementFromPoint(drag.x, drag.y)) ?? false) ? `✕ ${drag.label}` : drag.label}
        </div>
      )}
      {menu && <PopupMenu x={menu.x} y={menu.y} label={t('calc.pivot.paneTitle')} items={entryMenu(menu.area, menu.index)} onClose={() => setMenu(null)} />}
    </aside>
  );
}
