// The pivot filter panel under a drop-down button: sorting, the label (or
// date) and value filter menus, and the item list with its search, drawn
// only where it is in view. A report filter field picks one item or (All),
// or several items.

import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { DropPanel } from '../../views/dialogs/DropPanel';
import { useT } from '../../views/useStore';
import { fieldName } from './common';
import {
  clearAllCommand,
  clearRuleCommand,
  hasFilter,
  hiddenItemsCommand,
  isPageField,
  itemList,
  labelRuleOf,
  pageCommand,
  pageInitial,
  searchItems,
  selectAllState,
  setChecks,
  sortCommand,
  submenuSet,
  targetFields,
  type FilterTarget,
  type ItemList,
  type PageChoice,
  type TriState,
} from './filterPanel';
import { Footer, VirtualList } from './ui';
import { DATE_OPS, LABEL_OPS, VALUE_OPS, type ApplyCommand, type FilterRuleKind, type LoadItems, type PivotCommand, type PivotInfo } from './types';
import './dialogs.css';

/** Another pivot dialog the panel opens (it closes itself first). */
export type FilterPanelOpen = { kind: 'pivotFilterRule'; field: number; rule: FilterRuleKind; op: string } | { kind: 'pivotSort'; field: number };

export interface FilterPanelProps {
  info: PivotInfo | null;
  target: FilterTarget;
  /** The drop-down cell's bottom-left corner, in window pixels. */
  at: { x: number; y: number };
  items: LoadItems;
  onApply: ApplyCommand;
  onOpen: (d: FilterPanelOpen) => void;
  onClose: () => void;
}

const LIST_PX = 220;

function TriCheck(props: { state: TriState; label: string; onChange: (on: boolean) => void; testId?: string }) {
  const ref = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    if (ref.current) ref.current.indeterminate = props.state === 'mixed';
  });
  return (
    <label class="mv-pv-row">
      <input ref={ref} type="checkbox" checked={props.state === 'on'} aria-checked={props.state === 'mixed' ? 'mixed' : props.state === 'on'} data-testid={props.testId} onChange={() => props.onChange(props.state !== 'on')} />
      <span class="mv-pv-text">{props.label}</span>
    </label>
  );
}

export function PivotFilterPanel(props: FilterPanelProps) {
  const t = useT();
  const { info } = props;
  const fields = info ? targetFields(info, props.target) : [];
  const [field, setField] = useState<number | null>(fields[0] ?? null);
  const [list, setList] = useState<ItemList | null>(null);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState<PageChoice | null>(null);
  const [open, setOpen] = useState<'label' | 'value' | null>(null);

  useEffect(() => {
    if (field === null && fields.length) setField(fields[0]);
  }, [info]);
  useEffect(() => {
    if (field === null || !info) return;
    let alive = true;
    setList(null);
    setSearch('');
    setPage(isPageField(info, field) ? pageInitial(info, field) : null);
    props.items(field).then(
      (items) => alive && setList(itemList(items)),
      () => alive && setList(itemList([])),
    );
    return () => {
      alive = false;
    };
  }, [field, !!info]);
  const shown = useMemo(() => (list ? searchItems(list, search) : new Int32Array(0)), [list, search]);

  if (!info || field === null) return null;
  const name = fieldName(info, field);
  const isPage = page !== null;
  const send = (cmd: PivotCommand | null) => {
    props.onClose();
    if (cmd) void props.onApply(cmd);
  };
  const openRule = (rule: FilterRuleKind, op: string) => (props.onClose(), props.onOpen({ kind: 'pivotFilterRule', field, rule, op }));
  const labelRule = labelRuleOf(info, field);
  const noData = info.table.values.length === 0;

  const submenu = (sub: 'label' | 'value') => {
    const set = submenuSet(info, field, sub);
    const ops: readonly string[] = sub === 'value' ? VALUE_OPS : labelRule === 'date' ? DATE_OPS : LABEL_OPS;
    const rule: FilterRuleKind = sub === 'value' ? 'value' : labelRule;
    const title = t(sub === 'value' ? 'calc.pivot.filter.valueFilters' : labelRule === 'date' ? 'calc.pivot.filter.dateFilters' : 'calc.pivot.filter.labelFilters');
    return (
      <>
        <button type="button" class="mv-fp-item" aria-expanded={open === sub} disabled={sub === 'value' && noData} data-testid={`pivot-filter-${sub}-menu`} onClick={() => setOpen(open === sub ? null : sub)}>
          <span class="mv-pv-mark">{set ? '✓' : ''}</span>
          {title}
        </button>
        {open === sub && (
          <div class="mv-fp-sub" role="group" aria-label={title}>
            {set && (
              <button type="button" class="mv-fp-item" onClick={() => send(clearRuleCommand(info, field))}>
                {t('calc.pivot.filter.clearRule')}
              </button>
            )}
            {ops.map((op) => (
              <button key={op} type="button" class="mv-fp-item" onClick={() => openRule(rule, op)}>
                {t(`calc.pivot.op.${op}`)}
              </button>
            ))}
            {sub === 'value' && (
              <button type="button" class="mv-fp-item" onClick={() => openRule('top', 'top')}>
                {t('calc.pivot.op.top')}
              </button>
            )}
          </div>
        )}
      </>
    );
  };

  const itemText = (i: number) => list!.items[i].label;
  const checkRow = (k: number): JSX.Element => {
    const i = shown[k];
    const it = list!.items[i];
    return (
      <label key={it.index} class={`mv-pv-row${it.hasData ? '' : ' mv-pv-muted'}`} data-testid="pivot-filter-item">
        <input type="checkbox" checked={list!.checked[i] === 1} onChange={(e) => setList(setChecks(list!, [i], (e.target as HTMLInputElement).checked))} />
        <span class="mv-pv-text">{itemText(i)}</span>
      </label>
    );
  };
  const radioRow = (k: number): JSX.Element => {
    const all = k === 0;
    const it = all ? null : list!.items[shown[k - 1]];
    const value = it ? it.index : null;
    return (
      <label key={all ? 'all' : it!.index} class={`mv-pv-row${it && !it.hasData ? ' mv-pv-muted' : ''}`} data-testid="pivot-filter-item">
        <input type="radio" name="mv-pv-page" checked={page!.single === value} onChange={() => setPage({ ...page!, single: value })} />
        <span class="mv-pv-text">{it ? it.label : t('calc.pivot.filter.all')}</span>
      </label>
    );
  };

  const cmd = !list ? null : isPage ? pageCommand(info, field, page!, list) : hiddenItemsCommand(info, field, list, shown);
  const state = list ? selectAllState(list, shown) : 'off';
  const label = t(search ? 'calc.pivot.filter.selectAllResults' : 'calc.pivot.filter.selectAll');
  return (
    <DropPanel at={props.at} label={t('calc.pivot.filter.label', { field: name })} testId="pivot-filter-panel" filled={list} onClose={props.onClose}>
      {fields.length > 1 && (
        <label class="mv-pv-inline">
          <span>{t('calc.pivot.filter.selectField')}</span>
          <select data-testid="pivot-filter-field" value={String(field)} onChange={(e) => setField(Number((e.target as HTMLSelectElement).value))}>
            {fields.map((f) => (
              <option key={f} value={String(f)}>
                {fieldName(info, f)}
              </option>
            ))}
          </select>
        </label>
      )}
      {!isPage && (
        <>
          <button type="button" class="mv-fp-item" data-testid="pivot-sort-asc" onClick={() => send(sortCommand(info, field, false))}>
            {t('calc.pivot.filter.sortAsc')}
          </button>
          <button type="button" class="mv-fp-item" data-testid="pivot-sort-desc" onClick={() => send(sortCommand(info, field, true))}>
            {t('calc.pivot.filter.sortDesc')}
          </button>
          <button type="button" class="mv-fp-item" onClick={() => (props.onClose(), props.onOpen({ kind: 'pivotSort', field }))}>
            {t('calc.pivot.filter.moreSort')}
          </button>
          <hr />
          <button type="button" class="mv-fp-item" disabled={!hasFilter(info, field)} data-testid="pivot-filter-clear" onClick={() => send(clearAllCommand(info, field))}>
            {t('calc.pivot.filter.clearFrom', { col: name })}
          </button>
          {submenu('label')}
          {submenu('value')}
          <hr />
        </>
      )}
      <input type="search" class="mv-fp-search" placeholder={t('calc.pivot.filter.search')} aria-label={t('calc.pivot.filter.search')} value={search} data-testid="pivot-filter-search" onInput={(e) => setSearch((e.target as HTMLInputElement).value)} />
      {!list ? (
        <div class="mv-fp-list">{t('calc.pivot.loading')}</div>
      ) : isPage && !page!.multiple ? (
        <VirtualList key={`r${search}`} count={shown.length + 1} height={LIST_PX} role="list" testId="pivot-filter-list" row={radioRow} />
      ) : (
        <>
          <TriCheck state={state} label={label} testId="pivot-filter-select-all" onChange={(on) => setList(setChecks(list, shown, on))} />
          <VirtualList key={`c${search}`} count={shown.length} height={LIST_PX} role="list" testId="pivot-filter-list" row={checkRow} />
        </>
      )}
      {isPage && (
        <label class="mv-check">
          <input type="checkbox" checked={page!.multiple} data-testid="pivot-filter-multiple" onChange={(e) => setPage({ ...page!, multiple: (e.target as HTMLInputElement).checked })} />
          <span>{t('calc.pivot.filter.multiple')}</span>
        </label>
      )}
      <div class="mv-fp-buttons">
        <Footer onOk={cmd ? () => send(cmd) : null} onClose={props.onClose} />
      </div>
    </DropPanel>
  );
}
