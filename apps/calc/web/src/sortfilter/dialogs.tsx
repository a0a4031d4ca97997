// The sort and filter dialogs: the Sort Warning, the Sort dialog with its
// levels and the Custom Lists dialog, the filter panel of a column, and the
// Custom AutoFilter and Top 10 AutoFilter dialogs. Cell and header texts are
// rendered as text nodes only.

import type { JSX } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { i18n } from '../i18n';
import type { DialogRecord } from '../store/store';
import type { Color, Rect } from '../protocol/types';
import { Modal } from '../views/dialogs/kit';
import { DropPanel } from '../views/dialogs/DropPanel';
import { useCalcStore, useT } from '../views/useStore';
import { colLetters } from '../formula/tokenizer';
import { resolveColor, type Theme } from '../grid/colors';
import { sortFilter, type LineColorsReply, type SortOn } from './controller';
import { filterOps } from '../tables/filter';
import {
  BUILTIN_LISTS,
  CUSTOM_OPS,
  MAX_LEVELS,
  MAX_LEVEL_LINES,
  MAX_LIST,
  MAX_SUGGESTIONS,
  clamp,
  customFilter,
  customInitial,
  dateTree,
  duplicateLevels,
  filterFromChecks,
  initialChecks,
  matchesSearch,
  nextFreeLine,
  nodeState,
  numberColumn,
  splitListEntries,
  top10Value,
  type CustomState,
  type DateNode,
  type FilterEntry,
  type SortAs,
  type SortLevel,
} from './logic';
import './sortfilter.css';

type Props = { d: DialogRecord; close: () => void };

/** The header text of a column of the AutoFilter, else "Column {letters}". */
function columnLabel(t: ReturnType<typeof useT>, text: string | undefined, col: number): string {
  return text && text !== '' ? text : t('calc.filter.column', { col: colLetters(col) });
}

/** A cell or font colour as it is drawn: "#RRGGBB", theme colours in the workbook's scheme. */
function colorLabel(c: Color | null | undefined, theme: Theme | undefined): string {
  if (!c) return '';
  return resolveColor(c, '#000000', theme);
}

// ---- Sort Warning ---------------------------------------------------------------

export function SortWarningDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const [expand, setExpand] = useState(true);
  const rec = d as unknown as { sel: Rect; expandTo: Rect; next: { ascending: boolean } | 'custom' };
  return (
    <Modal
      title={t('calc.sort.warningTitle')}
      onClose={close}
      testId="sort-warning"
      footer={
        <>
          <button type="button" class="mv-primary" data-testid="sort-warning-sort" onClick={() => (close(), void sortFilter(store).continueSort(rec, expand))}>
            {t('calc.sort.sort')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <p>{t('calc.sort.warningText')}</p>
      <label class="mv-check">
        <input type="radio" name="sort-expand" checked={expand} onChange={() => setExpand(true)} data-autofocus />
        {t('calc.sort.expand')}
      </label>
      <label class="mv-check">
        <input type="radio" name="sort-expand" checked={!expand} onChange={() => setExpand(false)} />
        {t('calc.sort.continueCurrent')}
      </label>
    </Modal>
  );
}

// ---- Sort dialog and Custom Lists ----------------------------------------------------

const SORT_AS: SortAs[] = ['auto', 'numbers', 'text', 'cellColor', 'fontColor', 'icon'];

export function SortDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const theme = store.theme();
  const ops = sortFilter(store);
  const range = d.range as Rect;
  const [headers, setHeaders] = useState(!!d.hasHeader);
  const [caseSensitive, setCase] = useState(false);
  const [leftToRight, setLeftToRight] = useState(false);
  const [showOptions, setShowOptions] = useState(false);
  const first = (ltr: boolean): SortLevel => ({ col: ltr ? range.r0 : clamp(store.activeAnchor().col, range.c0, range.c1), ascending: true, kind: 'auto' });
  const [levels, setLevels] = useState<SortLevel[]>([first(false)]);
  const [selected, setSelected] = useState(0);
  const [listsFor, setListsFor] = useState<number | null>(null);
  const colors = useRef(new Map<number, LineColorsReply>());
  const [, bump] = useState(0);

  const lineFirst = leftToRight ? range.r0 : range.c0;
  const lineLast = leftToRight ? range.r1 : range.c1;
  const lines: number[] = [];
  for (let c = lineFirst; c <= Math.min(lineLast, lineFirst + MAX_LEVEL_LINES - 1); c++) lines.push(c);
  const dups = duplicateLevels(levels);
  const lineName = (c: number) => {
    if (leftToRight) return t('calc.sort.rowN', { row: c + 1 });
    const text = headers ? store.cellAt(range.r0, c)?.display : undefined;
    return text ? text : t('calc.filter.column', { col: colLetters(c) });
  };
  const update = (i: number, patch: Partial<SortLevel>) => setLevels(levels.map((l, j) => (j === i ? { ...l, ...patch } : l)));

  // The colours of a column for its colour and icon levels, asked once per column.
  const lineColors = async (col: number): Promise<LineColorsReply> => {
    const hit = colors.current.get(col);
    if (hit) return hit;
    const r = leftToRight ? { ...range, c0: range.c0 } : { ...range, r0: headers && range.r1 > range.r0 ? range.r0 + 1 : range.r0 };
    const got = await ops.lineColors(r, col, leftToRight);
    colors.current.set(col, got);
    bump((n) => n + 1);
    return got;
  };
  const setKind = async (i: number, kind: SortAs) => {
    if (kind === 'cellColor' || kind === 'fontColor' || kind === 'icon') {
      const col = levels[i].col;
      update(i, { kind, customList: undefined });
      const lc = await lineColors(col);
      const list = kind === 'cellColor' ? lc.fills : lc.fonts;
      setLevels((ls) =>
        ls.map((l, j) =>
          j !== i ? l : kind === 'icon' ? { ...l, kind, icon: lc.icons[0] ? { set: lc.icons[0][0], icon: lc.icons[0][1] } : { set: '3TrafficLights1', icon: 0 } } : { ...l, kind, color: list.find((c) => c) ?? undefined },
        ),
      );
    } else update(i, { kind, color: undefined, icon: undefined });
  };

  const add = () => {
    const col = leftToRight ? range.r0 : nextFreeLine(levels, range.c0, range.c1);
    if (col === null || levels.length >= MAX_LEVELS) return;
    setLevels([...levels, { col, ascending: true, kind: 'auto' }]);
    setSelected(levels.length);
  };
  const canAdd = levels.length < MAX_LEVELS && (leftToRight || nextFreeLine(levels, range.c0, range.c1) !== null);
  const move = (by: number) => {
    const j = selected + by;
    if (j < 0 || j >= levels.length) return;
    const next = [...levels];
    [next[selected], next[j]] = [next[j], next[selected]];
    setLevels(next);
    setSelected(j);
  };
  const ok = () => {
    if (dups.size > 0 || levels.length === 0) return;
    close();
    void ops.customSort(range, levels, headers, caseSensitive, leftToRight);
  };

  if (listsFor !== null) {
    const level = levels[listsFor];
    return (
      <CustomListsDialog
        initial={level?.customList}
        added={ops.addedLists}
        onClose={() => setListsFor(null)}
        onChoose={(list) => {
          update(listsFor, { customList: list, ascending: true, kind: 'auto' });
          setListsFor(null);
        }}
      />
    );
  }

  const orderOptions = (l: SortLevel, i: number) => {
    if (l.kind === 'cellColor' || l.kind === 'fontColor' || l.kind === 'icon') {
      const lc = colors.current.get(l.col);
      const list = l.kind === 'cellColor' ? (lc?.fills ?? []) : l.kind === 'fontColor' ? (lc?.fonts ?? []) : [];
      return (
        <>
          {l.kind === 'icon' ? (
            <select
              aria-label={t('calc.sort.icon')}
              value={l.icon ? `${l.icon.set}:${l.icon.icon}` : ''}
              onChange={(e) => {
                const [set, icon] = (e.target as HTMLSelectElement).value.split(':');
                update(i, { icon: { set, icon: Number(icon) } });
              }}
            >
              {(lc?.icons.length ? lc.icons : [['3TrafficLights1', 0] as [string, number]]).map(([set, icon]) => (
                <option key={`${set}:${icon}`} value={`${set}:${icon}`}>
                  {t('calc.sort.iconN', { set, n: icon + 1 })}
                </option>
              ))}
            </select>
          ) : (
            <select
              aria-label={t('calc.sort.color')}
              value={list.findIndex((c) => JSON.stringify(c) === JSON.stringify(l.color ?? null))}
              onChange={(e) => update(i, { color: list[Number((e.target as HTMLSelectElement).value)] ?? undefined })}
            >
              {list.map((c, k) => (
                <option key={k} value={k} style={c ? { color: resolveColor(c, '#000000', theme) } : undefined}>
                  {c ? colorLabel(c, theme) : t(l.kind === 'cellColor' ? 'calc.sort.noCellColor' : 'calc.sort.automatic')}
                </option>
              ))}
            </select>
          )}
          <select aria-label={t('calc.sort.order')} value={l.ascending ? 'top' : 'bottom'} onChange={(e) => update(i, { ascending: (e.target as HTMLSelectElement).value === 'top' })}>
            <option value="top">{t('calc.sort.onTop')}</option>
            <option value="bottom">{t('calc.sort.onBottom')}</option>
          </select>
        </>
      );
    }
    const num = l.kind === 'numbers';
    const value = l.customList ? (l.ascending ? 'list' : 'listRev') : l.ascending ? 'asc' : 'desc';
    return (
      <select
        aria-label={t('calc.sort.order')}
        value={value}
        onChange={(e) => {
          const v = (e.target as HTMLSelectElement).value;
          if (v === 'asc' || v === 'desc') update(i, { ascending: v === 'asc', customList: undefined });
          else if (v === 'list' || v === 'listRev') update(i, { ascending: v === 'list' });
          else setListsFor(i);
        }}
      >
        <option value="asc">{t(num ? 'calc.sort.smallest' : 'calc.sort.aToZ')}</option>
        <option value="desc">{t(num ? 'calc.sort.largest' : 'calc.sort.zToA')}</option>
        {l.customList && <option value="list">{l.customList.join(', ')}</option>}
        {l.customList && <option value="listRev">{[...l.customList].reverse().join(', ')}</option>}
        <option value="custom">{t('calc.sort.customList')}</option>
      </select>
    );
  };

  return (
    <Modal
      title={t('calc.sort.title')}
      onClose={close}
      testId="sort-dialog"
      wide
      footer={
        <>
          <button type="button" class="mv-primary" disabled={dups.size > 0 || levels.length === 0} onClick={ok}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <div class="mv-sort-toolbar">
        <button type="button" disabled={!canAdd} onClick={add}>
          {t('calc.sort.addLevel')}
        </button>
        <button type="button" disabled={levels.length <= 1} onClick={() => (setLevels(levels.filter((_, j) => j !== selected)), setSelected(Math.max(0, selected - 1)))}>
          {t('calc.sort.deleteLevel')}
        </button>
        <button
          type="button"
          disabled={levels.length >= MAX_LEVELS}
          onClick={() => {
            const next = [...levels];
            next.splice(selected + 1, 0, { ...levels[selected] });
            setLevels(next);
            setSelected(selected + 1);
          }}
        >
          {t('calc.sort.copyLevel')}
        </button>
        <button type="button" aria-label={t('calc.sort.moveUp')} disabled={selected === 0} onClick={() => move(-1)}>
          ▲
        </button>
        <button type="button" aria-label={t('calc.sort.moveDown')} disabled={selected >= levels.length - 1} onClick={() => move(1)}>
          ▼
        </button>
        <button type="button" onClick={() => setShowOptions(!showOptions)} aria-expanded={showOptions}>
          {t('calc.sort.options')}
        </button>
        <label class="mv-check">
          <input type="checkbox" checked={headers && !leftToRight} disabled={leftToRight} onChange={(e) => setHeaders((e.target as HTMLInputElement).checked)} />
          {t('calc.sort.headers')}
        </label>
      </div>
      {showOptions && (
        <fieldset class="mv-sort-options" data-testid="sort-options">
          <legend>{t('calc.sort.optionsTitle')}</legend>
          <label class="mv-check">
            <input type="checkbox" checked={caseSensitive} onChange={(e) => setCase((e.target as HTMLInputElement).checked)} />
            {t('calc.sort.caseSensitive')}
          </label>
          {[false, true].map((ltr) => (
            <label class="mv-check" key={String(ltr)}>
              <input
                type="radio"
                name="sort-orientation"
                checked={leftToRight === ltr}
                onChange={() => {
                  setLeftToRight(ltr);
                  setLevels([first(ltr)]);
                  setSelected(0);
                }}
              />
              {t(ltr ? 'calc.sort.leftToRight' : 'calc.sort.topToBottom')}
            </label>
          ))}
        </fieldset>
      )}
      <div class="mv-sort-levels" role="list">
        {levels.map((l, i) => (
          <div key={i} role="listitem" class={`mv-sort-level${i === selected ? ' mv-selected' : ''}`} onClick={() => setSelected(i)} data-testid="sort-level">
            <span class="mv-sort-by">{t(i === 0 ? 'calc.sort.sortBy' : 'calc.sort.thenBy')}</span>
            <select
              aria-label={t('calc.sort.column')}
              class={dups.has(i) ? 'mv-dup' : ''}
              aria-invalid={dups.has(i)}
              value={l.col}
              onChange={(e) => {
                const col = Number((e.target as HTMLSelectElement).value);
                update(i, { col, ...(l.kind === 'cellColor' || l.kind === 'fontColor' || l.kind === 'icon' ? { kind: 'auto' as const, color: undefined, icon: undefined } : {}) });
              }}
            >
              {lines.map((c) => (
                <option key={c} value={c}>
                  {lineName(c)}
                </option>
              ))}
            </select>
            <select aria-label={t('calc.sort.sortOn')} value={l.kind} onChange={(e) => void setKind(i, (e.target as HTMLSelectElement).value as SortAs)}>
              {SORT_AS.map((k) => (
                <option key={k} value={k}>
                  {t(`calc.sort.as.${k}`)}
                </option>
              ))}
            </select>
            {orderOptions(l, i)}
          </div>
        ))}
      </div>
      {dups.size > 0 && (
        <p role="alert" class="mv-sort-alert">
          {t('calc.sort.duplicate')}
        </p>
      )}
    </Modal>
  );
}

function CustomListsDialog(props: { initial?: string[]; added: string[][]; onClose: () => void; onChoose: (list: string[]) => void }) {
  const t = useT();
  const all = [...BUILTIN_LISTS, ...props.added];
  const start = props.initial ? all.findIndex((l) => l.join('\u0000') === props.initial!.join('\u0000')) : 0;
  const [chosen, setChosen] = useState(start >= 0 ? start : 0);
  const [text, setText] = useState('');
  const isNew = chosen === -1;
  const entries = isNew ? splitListEntries(text) : all[chosen];
  return (
    <Modal
      title={t('calc.sort.customListsTitle')}
      onClose={props.onClose}
      testId="custom-lists"
      footer={
        <>
          <button
            type="button"
            class="mv-primary"
            disabled={entries.length === 0}
            onClick={() => {
              if (isNew) props.added.push(entries);
              props.onChoose([...entries]);
            }}
          >
            {t('common.ok')}
          </button>
          <button type="button" onClick={props.onClose}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <div class="mv-lists">
        <ul class="mv-list" role="listbox" aria-label={t('calc.sort.customLists')}>
          <li role="option" aria-selected={isNew} onClick={() => setChosen(-1)}>
            {t('calc.sort.newList')}
          </li>
          {all.map((l, i) => (
            <li key={i} role="option" aria-selected={chosen === i} onClick={() => setChosen(i)}>
              {l.join(', ')}
            </li>
          ))}
        </ul>
        <label class="mv-field">
          <span>{t('calc.sort.listEntries')}</span>
          <textarea rows={8} readOnly={!isNew} value={isNew ? text : entries.join('\n')} onInput={(e) => setText((e.target as HTMLTextAreaElement).value)} />
        </label>
      </div>
    </Modal>
  );
}

// ---- the filter panel --------------------------------------------------------------------

const NUMBER_PRESETS = ['eq', 'ne', 'gt', 'ge', 'lt', 'le', 'between', 'custom'] as const;
const TEXT_PRESETS = ['eq', 'ne', 'beginsWith', 'endsWith', 'contains', 'notContains', 'custom'] as const;
const ROW_PX = 22;

function TriCheck(props: { state: 'all' | 'none' | 'some'; label: string; onChange: (on: boolean) => void; testId?: string }) {
  const ref = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    if (ref.current) ref.current.indeterminate = props.state === 'some';
  });
  return <input ref={ref} type="checkbox" aria-label={props.label} checked={props.state === 'all'} onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)} data-testid={props.testId} />;
}

export function FilterPanel({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const theme = store.theme();
  const ops = filterOps(store, d);
  const col = d.col as number;
  const at = d.at as { x: number; y: number };
  const af = ops.autoFilter();
  const filter = ops.columnFilter(col);
  const header = columnLabel(t, af ? store.cellAt(af.r0, col)?.display : undefined, col);
  const [entries, setEntries] = useState<FilterEntry[] | null>(null);
  const [checked, setChecked] = useState<boolean[]>([]);
  const [search, setSearch] = useState('');
  const [colors, setColors] = useState<LineColorsReply | null>(null);
  const [open, setOpen] = useState<'sortColor' | 'filterColor' | 'presets' | null>(null);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [scroll, setScroll] = useState(0);

  useEffect(() => {
    // A reply to a panel that has closed is dropped.
    let alive = true;
    void ops.filterValues(col).then((list) => {
      if (!alive) return;
      setEntries(list);
      setChecked(initialChecks(list, filter));
    });
    if (af && af.r1 > af.r0) {
      void ops.lineColors({ r0: af.r0 + 1, c0: af.c0, r1: af.r1, c1: af.c1 }, col).then((lc) => alive && setColors(lc));
    }
    return () => {
      alive = false;
    };
  }, []);

  const list = entries ?? [];
  const tree = search === '' && list.some((e) => e.date);
  const shownIdx = useMemo(() => {
    const out: number[] = [];
    list.forEach((e, i) => {
      if (tree && e.date) return;
      if (matchesSearch(e, search)) out.push(i);
    });
    return out;
  }, [entries, search, tree]);
  const dates = useMemo(() => (tree ? dateTree(list, (m) => t(`calc.filter.month.${m}`)) : []), [entries, tree]);
  // Worked out once per change of the checks or the search, not per scroll.
  const result = useMemo(() => (entries ? filterFromChecks(list, checked, search, tree) : undefined), [entries, checked, search, tree]);
  const limited = shownIdx.slice(0, MAX_LIST);
  const allShown = tree ? list.map((_, i) => i) : limited;
  const selectAll = useMemo(() => nodeState({ entries: allShown }, checked), [checked, shownIdx, tree]);
  const setMany = (idx: number[], on: boolean) => {
    const next = [...checked];
    for (const i of idx) next[i] = on;
    setChecked(next);
  };
  const ok = () => {
    if (result === undefined) return;
    close();
    if (result === null && !filter) return;
    void ops.setColumnFilter(col, result);
  };
  const sortBy = (sortOn: SortOn) => (close(), void ops.sortFilterColumnBy(col, sortOn));
  const filterBy = (f: Parameters<typeof ops.setColumnFilter>[1]) => (close(), void ops.setColumnFilter(col, f));
  const showColors = !!colors && (colors.fills.length > 1 || colors.fonts.length > 1 || colors.icons.length > 0);
  // The loaded rows guess at once; the document's count of every row decides.
  const [numbers, setNumbers] = useState(() => numberColumn(ops.filterColumnKinds(col)));
  useEffect(() => {
    let live = true;
    void ops.numberColumn(col).then((n) => live && n !== undefined && setNumbers(n));
    return () => void (live = false);
  }, [col]);
  const presets = numbers ? NUMBER_PRESETS : TEXT_PRESETS;

  const colorGroups = (sort: boolean) => (
    <div class="mv-fp-sub" role="group">
      {colors && colors.fills.length > 1 && (
        <>
          <div class="mv-fp-head">{t('calc.filter.cellColor')}</div>
          {colors.fills.map((c, k) => (
            <button key={`f${k}`} type="button" class="mv-fp-item" onClick={() => (sort ? sortBy(c ? { type: 'cellColor', color: c } : { type: 'cellColor' }) : filterBy(c ? { kind: 'color', color: c } : { kind: 'color' }))}>
              <span class="mv-fp-swatch" style={{ background: c ? resolveColor(c, '#ffffff', theme) : 'transparent' }} />
              {c ? colorLabel(c, theme) : t('calc.sort.noCellColor')}
            </button>
          ))}
        </>
      )}
      {colors && colors.fonts.length > 1 && (
        <>
          <div class="mv-fp-head">{t('calc.filter.fontColor')}</div>
          {colors.fonts.map((c, k) => (
            <button key={`t${k}`} type="button" class="mv-fp-item" onClick={() => (sort ? sortBy(c ? { type: 'fontColor', color: c } : { type: 'fontColor' }) : filterBy(c ? { kind: 'color', color: c, font: true } : { kind: 'color', font: true }))}>
              <span class="mv-fp-swatch" style={{ background: c ? resolveColor(c, '#000000', theme) : '#000000' }} />
              {c ? colorLabel(c, theme) : t('calc.sort.automatic')}
            </button>
          ))}
        </>
      )}
      {colors && colors.icons.length > 0 && (
        <>
          <div class="mv-fp-head">{t('calc.filter.cellIcon')}</div>
          {colors.icons.map(([set, icon]) => (
            <button key={`${set}${icon}`} type="button" class="mv-fp-item" onClick={() => (sort ? sortBy({ type: 'icon', set, icon }) : filterBy({ kind: 'icon', set, icon }))}>
              {t('calc.sort.iconN', { set, n: icon + 1 })}
            </button>
          ))}
        </>
      )}
    </div>
  );

  const entryRow = (i: number, indent = 0) => {
    const e = list[i];
    return (
      <label key={i} class="mv-fp-entry" style={{ paddingLeft: `${indent * 14 + 4}px` }} data-testid="filter-entry">
        <input type="checkbox" checked={!!checked[i]} onChange={(ev) => setMany([i], (ev.target as HTMLInputElement).checked)} />
        <span class="mv-fp-text">{e.display === '' ? t('calc.filter.blanks') : e.display}</span>
        <span class="mv-fp-count">{e.count}</span>
      </label>
    );
  };
  const dateRows = (nodes: DateNode[]): JSX.Element[] =>
    nodes.flatMap((n) => {
      const open = expanded.has(n.key);
      const row = (
        <div key={n.key} class="mv-fp-entry" style={{ paddingLeft: `${n.level * 14 + 4}px` }} data-testid="filter-date-node">
          {n.level < 2 ? (
            <button
              type="button"
              class="mv-fp-expand"
              aria-label={t('calc.filter.expand', { item: n.label })}
              aria-expanded={open}
              onClick={() => {
                const next = new Set(expanded);
                if (open) next.delete(n.key);
                else next.add(n.key);
                setExpanded(next);
              }}
            >
              {open ? '−' : '+'}
            </button>
          ) : (
            <span class="mv-fp-expand" />
          )}
          <TriCheck state={nodeState(n, checked)} label={n.label} onChange={(on) => setMany(n.entries, on)} />
          <span class="mv-fp-text">{n.label}</span>
        </div>
      );
      return [row, ...(open ? dateRows(n.children) : [])];
    });

  // Long lists draw only the rows in view.
  const rows = tree ? [...dateRows(dates), ...limited.map((i) => entryRow(i))] : null;
  const total = rows ? rows.length : limited.length;
  const first = Math.max(0, Math.floor(scroll / ROW_PX) - 5);
  const last = Math.min(total, first + 30);
  const slice = rows ? rows.slice(first, last) : limited.slice(first, last).map((i) => entryRow(i));

  return (
    <DropPanel at={at} label={t('calc.filter.panelLabel', { col: header })} testId="filter-panel" filled={entries} onClose={close}>
      <button type="button" class="mv-fp-item" onClick={() => (close(), void ops.sortFilterColumn(col, true))}>
        {t('cmd.sortAsc')}
      </button>
      <button type="button" class="mv-fp-item" onClick={() => (close(), void ops.sortFilterColumn(col, false))}>
        {t('cmd.sortDesc')}
      </button>
      <hr />
      <button type="button" class="mv-fp-item" disabled={!filter} onClick={() => filterBy(null)} data-testid="filter-clear">
        {t('calc.filter.clearFrom', { col: header })}
      </button>
      {showColors && (
        <>
          <button type="button" class="mv-fp-item" aria-expanded={open === 'sortColor'} onClick={() => setOpen(open === 'sortColor' ? null : 'sortColor')}>
            {t('calc.filter.sortByColor')}
          </button>
          {open === 'sortColor' && colorGroups(true)}
          <button type="button" class="mv-fp-item" aria-expanded={open === 'filterColor'} onClick={() => setOpen(open === 'filterColor' ? null : 'filterColor')}>
            {t('calc.filter.filterByColor')}
          </button>
          {open === 'filterColor' && colorGroups(false)}
        </>
      )}
      <button type="button" class="mv-fp-item" aria-expanded={open === 'presets'} onClick={() => setOpen(open === 'presets' ? null : 'presets')} data-testid="filter-presets">
        {t(numbers ? 'calc.filter.numberFilters' : 'calc.filter.textFilters')}
      </button>
      {open === 'presets' && (
        <div class="mv-fp-sub" role="group">
          {presets.map((p) => (
            <button key={p} type="button" class="mv-fp-item" onClick={() => (close(), store.openDialog({ kind: 'customFilter', col, preset: p, ...(d.table !== undefined ? { table: d.table } : {}) }))}>
              {t(`calc.filter.preset.${p}`)}
            </button>
          ))}
          {numbers && (
            <>
              <button type="button" class="mv-fp-item" onClick={() => (close(), store.openDialog({ kind: 'top10', col, ...(d.table !== undefined ? { table: d.table } : {}) }))}>
                {t('calc.filter.preset.top10')}
              </button>
              <button type="button" class="mv-fp-item" onClick={() => filterBy({ kind: 'dynamic', filter: 'aboveAverage' })}>
                {t('calc.filter.preset.aboveAverage')}
              </button>
              <button type="button" class="mv-fp-item" onClick={() => filterBy({ kind: 'dynamic', filter: 'belowAverage' })}>
                {t('calc.filter.preset.belowAverage')}
              </button>
            </>
          )}
        </div>
      )}
      <hr />
      <input type="search" class="mv-fp-search" placeholder={t('calc.filter.search')} aria-label={t('calc.filter.search')} value={search} onInput={(e) => (setSearch((e.target as HTMLInputElement).value), setScroll(0))} data-testid="filter-search" />
      {entries === null ? (
        <div class="mv-fp-list">{t('calc.filter.loading')}</div>
      ) : (
        <>
          <label class="mv-fp-entry mv-fp-all">
            <TriCheck state={selectAll} label={t(search ? 'calc.filter.selectAllResults' : 'calc.filter.selectAll')} onChange={(on) => setMany(allShown, on)} testId="filter-select-all" />
            <span class="mv-fp-text">{t(search ? 'calc.filter.selectAllResults' : 'calc.filter.selectAll')}</span>
          </label>
          <div class="mv-fp-list" data-testid="filter-list" onScroll={(e) => setScroll((e.target as HTMLElement).scrollTop)}>
            <div style={{ height: `${first * ROW_PX}px` }} />
            {slice}
            <div style={{ height: `${Math.max(0, total - last) * ROW_PX}px` }} />
          </div>
          {shownIdx.length > MAX_LIST && <div class="mv-fp-note">{t('calc.filter.notAll')}</div>}
        </>
      )}
      <div class="mv-fp-buttons">
        <button type="button" class="mv-primary" disabled={result === undefined} onClick={ok} data-testid="filter-ok">
          {t('common.ok')}
        </button>
        <button type="button" onClick={close}>
          {t('common.cancel')}
        </button>
      </div>
    </DropPanel>
  );
}

// ---- Custom AutoFilter and Top 10 -------------------------------------------------------------

export function CustomFilterDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const ops = filterOps(store, d);
  const col = d.col as number;
  const af = ops.autoFilter();
  const header = columnLabel(t, af ? store.cellAt(af.r0, col)?.display : undefined, col);
  const [s, setS] = useState<CustomState>(() => customInitial(ops.columnFilter(col), String(d.preset ?? 'eq')));
  const [suggestions, setSuggestions] = useState<string[]>([]);
  useEffect(() => {
    let alive = true;
    void ops.filterValues(col).then((list) => alive && setSuggestions(list.filter((e) => e.display !== '').slice(0, MAX_SUGGESTIONS).map((e) => e.display)));
    return () => {
      alive = false;
    };
  }, []);
  const opSelect = (value: string, onChange: (v: string) => void, none: boolean, label: string) => (
    <select aria-label={label} value={value} onChange={(e) => onChange((e.target as HTMLSelectElement).value)}>
      {none && <option value="">{t('calc.filter.op.none')}</option>}
      {CUSTOM_OPS.map((op) => (
        <option key={op} value={op}>
          {t(`calc.filter.op.${op}`)}
        </option>
      ))}
    </select>
  );
  return (
    <Modal
      title={t('calc.filter.customTitle')}
      onClose={close}
      testId="custom-filter"
      footer={
        <>
          <button type="button" class="mv-primary" onClick={() => (close(), void ops.setColumnFilter(col, customFilter(s)))}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <p>{t('calc.filter.showRows', { col: header })}</p>
      <datalist id="mv-cf-suggest">
        {suggestions.map((v) => (
          <option key={v} value={v} />
        ))}
      </datalist>
      <div class="mv-cf-row">
        {opSelect(s.op1, (op1) => setS({ ...s, op1 }), false, t('calc.filter.first'))}
        <input data-autofocus list="mv-cf-suggest" aria-label={t('calc.filter.value')} value={s.value1} onInput={(e) => setS({ ...s, value1: (e.target as HTMLInputElement).value })} />
      </div>
      <div class="mv-cf-row">
        <label class="mv-check">
          <input type="radio" name="cf-join" checked={s.and} onChange={() => setS({ ...s, and: true })} />
          {t('calc.filter.and')}
        </label>
        <label class="mv-check">
          <input type="radio" name="cf-join" checked={!s.and} onChange={() => setS({ ...s, and: false })} />
          {t('calc.filter.or')}
        </label>
      </div>
      <div class="mv-cf-row">
        {opSelect(s.op2, (op2) => setS({ ...s, op2 }), true, t('calc.filter.second'))}
        <input list="mv-cf-suggest" aria-label={t('calc.filter.value')} disabled={!s.op2} value={s.value2} onInput={(e) => setS({ ...s, value2: (e.target as HTMLInputElement).value })} />
      </div>
      <p class="mv-note">{t('calc.filter.wildcards')}</p>
    </Modal>
  );
}

export function Top10Dialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const ops = filterOps(store, d);
  const col = d.col as number;
  const [top, setTop] = useState(true);
  const [count, setCount] = useState('10');
  const [percent, setPercent] = useState(false);
  const ok = () => {
    const value = top10Value(count, percent);
    if (value === null) {
      store.pushError(new Error(t('calc.filter.top10Range')));
      return;
    }
    close();
    void ops.setColumnFilter(col, { kind: 'top10', top, percent, value });
  };
  return (
    <Modal
      title={t('calc.filter.top10Title')}
      onClose={close}
      testId="top10"
      footer={
        <>
          <button type="button" class="mv-primary" onClick={ok}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <div class="mv-cf-row">
        <select aria-label={t('calc.filter.top10Which')} value={top ? 'top' : 'bottom'} onChange={(e) => setTop((e.target as HTMLSelectElement).value === 'top')}>
          <option value="top">{t('calc.filter.top')}</option>
          <option value="bottom">{t('calc.filter.bottom')}</option>
        </select>
        <input data-autofocus aria-label={t('calc.filter.top10Count')} inputMode="numeric" value={count} onInput={(e) => setCount((e.target as HTMLInputElement).value)} />
        <select aria-label={t('calc.filter.top10Unit')} value={percent ? 'percent' : 'items'} onChange={(e) => setPercent((e.target as HTMLSelectElement).value === 'percent')}>
          <option value="items">{t('calc.filter.items')}</option>
          <option value="percent">{t('calc.filter.percent')}</option>
        </select>
      </div>
    </Modal>
  );
}

/** "{shown} of {total} records found" in the status bar while a column is filtered. */
export function RecordsFound() {
  const t = useT();
  const store = useCalcStore();
  const found = sortFilter(store).recordsFound();
  if (!found) return null;
  return <span data-testid="status-records">{t('calc.filter.recordsFound', { shown: i18n.formatNumber(found.shown), total: i18n.formatNumber(found.total) })}</span>;
}
