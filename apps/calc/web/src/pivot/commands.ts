// The pivot commands of the ribbon: Insert › PivotTable, the PivotTable
// Analyze and Design tabs, and the refresh shortcuts. Option changes send the
// table's options with the change and give focus back to the grid.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { selectionOrRegion } from '../store/region';
import { DIALOGS } from '../views/dialogs/Router';
import { pivots } from './controller';
import { sourceSpecOf, sourceText } from './refs';
import type { AxisField, PivotInfo } from './types';
import { regionSource } from './dialogRoutes';
import { charts } from '../charts/controller';

/** Insert › PivotTable: the create dialog over the selection, or the active cell's region. */
export async function openCreate(store: CalcStore, chart = false): Promise<void> {
  if (!store.getState().info) return;
  const sel = store.selectionRect();
  const single = sel.r0 === sel.r1 && sel.c0 === sel.c1;
  const range = await selectionOrRegion(store);
  const st = store.getState();
  if (!range || !st.info) return;
  const name = st.info.sheets.find((s) => s.id === st.activeSheet)?.name ?? '';
  const empty = !store.cellAt(range.r0, range.c0)?.input;
  // inside a table the source is the table itself, by name: it grows with the table
  const table = single ? store.controllers.tables.active() : undefined;
  const source = table ? table.name : sourceText(name, range, single && empty);
  store.openDialog({ kind: 'pivotCreate', source, ...(chart ? { chart: true } : {}) });
}

export function pivotCommands(store: CalcStore): Command[] {
  const ctl = () => pivots(store);
  const active = () => ctl().active();
  const info = (): PivotInfo | undefined => {
    const p = active();
    return p ? ctl().info(p.id) : undefined;
  };
  const writable = () => !!info() && !info()!.readOnly;
  const done = (p: Promise<unknown>) => void p.then(() => store.focusGrid());
  const hasDialog = (kind: string) => kind in DIALOGS;
  const option = (id: string, key: string, dflt: boolean): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const i = info();
      if (i) done(ctl().setOptions(i.table.id, { [key]: !((i.table.options[key] as boolean | undefined) ?? dflt) }));
    },
    enabled: writable,
    pressed: () => !!info() && ((info()!.table.options[key] as boolean | undefined) ?? dflt),
  });
  const axisFields = (i: PivotInfo) => [...i.table.rows, ...i.table.cols];
  const withAxes = (i: PivotInfo, f: (a: AxisField, isRow: boolean, index: number) => AxisField) => {
    const rows = i.table.rows.map((a, k) => f({ ...a }, true, k));
    const cols = i.table.cols.map((a, k) => f({ ...a }, false, k));
    const patch: Record<string, unknown> = {};
    if (JSON.stringify(rows) !== JSON.stringify(i.table.rows)) patch.rows = rows;
    if (JSON.stringify(cols) !== JSON.stringify(i.table.cols)) patch.cols = cols;
    if (Object.keys(patch).length) done(ctl().update(i.table.id, patch));
  };
  const subtotals = (id: string, mode: 'none' | 'bottom' | 'top'): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const i = info();
      if (!i) return;
      withAxes(i, (a) => {
        if (mode === 'none') return { ...a, subtotals: { kind: 'none' } };
        const { subtotals: _drop, ...rest } = a;
        return { ...rest, subtotalBottom: mode === 'bottom' };
      });
    },
    enabled: writable,
    pressed: () => {
      const i = info();
      if (!i) return false;
      const all = axisFields(i);
      const none = all.length > 0 && all.every((a) => a.subtotals?.kind === 'none');
      const bottom = !none && i.table.rows.length > 0 && i.table.rows.every((a) => a.subtotalBottom);
      return mode === 'none' ? none : mode === 'bottom' ? bottom : !none && !bottom;
    },
  });
  // "On for Rows Only" keeps the grand total of each row: grandTotalRows on, the column totals off
  const grand = (id: string, rows: boolean, cols: boolean): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const i = info();
      if (i) done(ctl().setOptions(i.table.id, { grandTotalRows: rows, grandTotalCols: cols }));
    },
    enabled: writable,
    pressed: () => !!info() && (info()!.table.options.grandTotalRows ?? true) === rows && (info()!.table.options.grandTotalCols ?? true) === cols,
  });
  const reportLayout = (id: string, layout: 'compact' | 'outline' | 'tabular'): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const i = info();
      if (i) done(ctl().update(i.table.id, { layout }));
    },
    enabled: writable,
    pressed: () => !!info() && (info()!.table.rows[0]?.layout ?? 'compact') === layout,
  });
  const blank = (id: string, on: boolean): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const i = info();
      if (!i) return;
      const last = i.table.rows.length - 1;
      withAxes(i, (a, isRow, k) => {
        if (!isRow) return a;
        const { insertBlankRow: _drop, ...rest } = a;
        return on && k < last ? { ...rest, insertBlankRow: true } : rest;
      });
    },
    enabled: () => writable() && info()!.table.rows.length >= 2,
  });
  const select = (id: string, part: 'labels' | 'values' | 'entire'): Command => ({ id, label: `cmd.${id}`, run: () => ctl().selectPart(part), enabled: () => !!active() });
  const dialog = (id: string, kind: string, extra: () => Record<string, unknown> | null, enabled: () => boolean = writable): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const p = active();
      const more = extra();
      if (p && more) store.openDialog({ kind, id: p.id, ...more });
    },
    enabled: () => hasDialog(kind) && enabled() && extra() !== null,
  });
  const activeFieldDialog = () => {
    const f = ctl().activeField();
    if (f) return { kind: 'pivotFieldSettings', field: f.field };
    const a = store.activeAnchor();
    const tag = ctl().tagAt(a.row, a.col);
    return tag && tag.kind === 'value' ? { kind: 'pivotValueField', index: 0 } : null;
  };
  const filtersActive = (i: PivotInfo) => axisFields(i).some((a) => (a.hiddenItems?.length ?? 0) > 0 || a.filter !== undefined) || i.table.filters.some((f) => f.selected !== undefined && (f.selected as { kind?: string }).kind !== 'all');
  /** The pivot tags of the selected cells inside the active pivot. */
  const selectedLabels = () => {
    const p = active();
    if (!p) return [];
    const sel = store.selectionRect();
    const l = p.location;
    const out = [];
    const cache = store.cache(store.getState().activeSheet);
    for (let r = Math.max(sel.r0, l.r0); r <= Math.min(sel.r1, l.r1); r++)
      for (const v of cache.cells.get(r)?.values() ?? []) {
        if (v.col < Math.max(sel.c0, l.c0) || v.col > Math.min(sel.c1, l.c1) || !v.pivot || v.pivot.id !== p.id) continue;
        out.push(v.pivot);
      }
    return out;
  };
  const groupSelection = () => {
    const p = active();
    const i = info();
    if (!p || !i) return;
    const tags = selectedLabels();
    const field = tags[0]?.field;
    const ok = tags.length > 0 && field !== undefined && tags.every((g) => (g.kind === 'rowLabel' || g.kind === 'colLabel') && g.field === field && g.item !== undefined);
    if (!ok) {
      store.pushError(new Error(store.t('calc.pivot.cantGroup')));
      return;
    }
    const f = i.fields[field];
    if (f && (f.kind === 'number' || f.kind === 'date' || f.group)) {
      if (hasDialog('pivotGroup')) store.openDialog({ kind: 'pivotGroup', id: p.id, field });
      return;
    }
    done(ctl().group(p.id, field, { kind: 'items', items: [...new Set(tags.map((g) => g.item!))] }));
  };
  const ungroup = () => {
    const p = active();
    const i = info();
    if (!p || !i) return;
    const field = selectedLabels().find((g) => g.field !== undefined)?.field ?? ctl().activeField()?.field;
    if (field === undefined || !i.fields[field]?.group) {
      store.pushError(new Error(store.t('calc.pivot.notGrouped')));
      return;
    }
    done(ctl().ungroup(p.id, field));
  };
  return [
    { id: 'pivotGroupSelection', label: 'cmd.pivotGroupSelection', run: groupSelection, enabled: writable },
    { id: 'pivotUngroup', label: 'cmd.pivotUngroup', run: ungroup, enabled: writable },
    { id: 'pivotTable', label: 'cmd.pivotTable', title: 'calc.pivot.insertTip', run: () => openCreate(store), enabled: () => !!store.getState().info, testId: 'insert-pivot' },
    { id: 'insertPivotChart', label: 'cmd.pivotChart', title: 'calc.pivot.createChartTitle', run: () => openCreate(store, true), enabled: () => !!store.getState().info },
    { id: 'summarizeWithPivot', label: 'cmd.summarizeWithPivot', run: () => openCreate(store), enabled: () => !!store.getState().info },
    { id: 'refreshPivot', label: 'cmd.refreshPivot', shortcut: 'Alt+F5', run: () => active() && done(ctl().refresh(active()!.id)), enabled: () => !!active() },
    { id: 'refreshAllPivots', label: 'cmd.refreshAllPivots', shortcut: 'Mod+Alt+F5', run: () => done(ctl().refresh(null)), enabled: () => !!store.getState().info },
    { id: 'pivotOptions', label: 'cmd.pivotOptions', run: () => active() && store.openDialog({ kind: 'pivotOptions', id: active()!.id }), enabled: () => hasDialog('pivotOptions') && writable() },
    dialog('pivotFilterPages', 'pivotFilterPages', () => ((info()?.table.filters.length ?? 0) > 0 ? {} : null)),
    { id: 'pivotGetPivotData', label: 'cmd.pivotGetPivotData', run: () => ((ctl().getPivotData = !ctl().getPivotData), store.bump()), pressed: () => ctl().getPivotData },
    {
      id: 'pivotFieldSettings',
      label: 'cmd.pivotFieldSettings',
      run: () => {
        const d = activeFieldDialog();
        const p = active();
        if (d && p) store.openDialog({ ...d, id: p.id });
      },
      enabled: () => writable() && !!activeFieldDialog() && hasDialog(activeFieldDialog()!.kind),
    },
    { id: 'pivotExpandField', label: 'cmd.pivotExpandField', run: () => { const f = ctl().activeField(); if (f) done(ctl().expandCollapse(f.id, f.field, null, false)); }, enabled: () => writable() && !!ctl().activeField() },
    { id: 'pivotCollapseField', label: 'cmd.pivotCollapseField', run: () => { const f = ctl().activeField(); if (f) done(ctl().expandCollapse(f.id, f.field, null, true)); }, enabled: () => writable() && !!ctl().activeField() },
    dialog('pivotGroupField', 'pivotGroup', () => { const f = ctl().activeField(); return f ? { field: f.field } : null; }),
    { id: 'pivotChangeSource', label: 'cmd.pivotChangeSource', run: () => active() && store.openDialog({ kind: 'pivotSource', id: active()!.id }), enabled: () => hasDialog('pivotSource') && writable() },
    dialog('pivotCalcField', 'pivotCalcField', () => ({})),
    dialog('pivotCalcItem', 'pivotCalcItem', () => {
      const f = ctl().activeField();
      const i = info();
      return f && i && axisFields(i).some((a) => a.field === f.field) ? { field: f.field } : null;
    }),
    { id: 'pivotChart', label: 'cmd.pivotChart', run: () => { const p = active(); if (p) void charts(store).insertPivotChart(p.id, p.location); }, enabled: () => writable() && !!active() },
    { id: 'pivotRecommended', label: 'cmd.pivotRecommended', run: async () => {
        // inside a pivot table the suggestions are for the data it summarizes
        const p = active();
        const own = p && (await ctl().ensureInfo(p.id))?.source;
        const sheets = store.getState().info?.sheets ?? [];
        const source = p ? (own ? sourceSpecOf(own, sheets) : null) : await regionSource(store);
        if (source !== undefined) store.openDialog({ kind: 'pivotRecommended', source });
      }, enabled: () => !!store.getState().info && hasDialog('pivotRecommended') },
    {
      id: 'pivotClearAll',
      label: 'cmd.pivotClearAll',
      run: () => { const i = info(); if (i) done(ctl().update(i.table.id, { rows: [], cols: [], values: [], filters: [] })); },
      enabled: writable,
    },
    {
      id: 'pivotClearFilters',
      label: 'cmd.pivotClearFilters',
      run: () => {
        const i = info();
        if (!i) return;
        const clean = (a: AxisField) => { const { hiddenItems: _h, filter: _f, ...rest } = a; return rest as AxisField; };
        const patch: Record<string, unknown> = {};
        const rows = i.table.rows.map(clean);
        const cols = i.table.cols.map(clean);
        const filters = i.table.filters.map((f) => ({ field: f.field }));
        if (JSON.stringify(rows) !== JSON.stringify(i.table.rows)) patch.rows = rows;
        if (JSON.stringify(cols) !== JSON.stringify(i.table.cols)) patch.cols = cols;
        if (JSON.stringify(filters) !== JSON.stringify(i.table.filters)) patch.filters = filters;
        if (Object.keys(patch).length) done(ctl().update(i.table.id, patch));
      },
      enabled: () => writable() && filtersActive(info()!),
    },
    select('pivotSelectLabels', 'labels'),
    select('pivotSelectValues', 'values'),
    select('pivotSelectEntire', 'entire'),
    { id: 'pivotMove', label: 'cmd.pivotMove', run: () => active() && store.openDialog({ kind: 'pivotMove', id: active()!.id }), enabled: () => hasDialog('pivotMove') && writable() },
    { id: 'pivotFieldList', label: 'cmd.pivotFieldList', run: () => ctl().togglePane(), pressed: () => ctl().pane, enabled: () => !!active(), testId: 'pivot-field-list-toggle' },
    { id: 'pivotButtons', label: 'cmd.pivotButtons', run: () => ctl().toggleButtons(), pressed: () => ctl().buttons, enabled: () => !!active() },
    option('pivotFieldHeaders', 'showFieldHeaders', true),
    subtotals('pivotSubtotalsNone', 'none'),
    subtotals('pivotSubtotalsBottom', 'bottom'),
    subtotals('pivotSubtotalsTop', 'top'),
    grand('pivotGrandOff', false, false),
    grand('pivotGrandOn', true, true),
    grand('pivotGrandRows', true, false),
    grand('pivotGrandCols', false, true),
    reportLayout('pivotCompact', 'compact'),
    reportLayout('pivotOutline', 'outline'),
    reportLayout('pivotTabular', 'tabular'),
    { id: 'pivotRepeatLabels', label: 'cmd.pivotRepeatLabels', run: () => { const i = info(); if (i) done(ctl().setOptions(i.table.id, { repeatLabels: true })); }, enabled: writable, pressed: () => !!info()?.table.options.repeatLabels },
    { id: 'pivotNoRepeatLabels', label: 'cmd.pivotNoRepeatLabels', run: () => { const i = info(); if (i) done(ctl().setOptions(i.table.id, { repeatLabels: false })); }, enabled: writable, pressed: () => !!info() && !info()!.table.options.repeatLabels },
    blank('pivotInsertBlank', true),
    blank('pivotRemoveBlank', false),
    option('pivotRowHeaders', 'rowHeadersBold', true),
    option('pivotColHeaders', 'colHeadersBold', true),
    option('pivotBandedRows', 'banded', false),
    option('pivotBandedCols', 'bandedCols', false),
  ];
}
