// A page of its own for the pivot dialogs, served by Vite's dev server for
// their browser test and benchmark: `window.__open(kind, n)` shows one
// dialog over a made-up pivot whose fields have `n` items, and the commands
// it hands back gather in `window.__applied`.

import { render } from 'preact';
import { i18n } from '../../../src/i18n';
import {
  CalcDialog,
  FieldSettingsDialog,
  FilterRuleDialog,
  GroupingDialog,
  PivotFilterPanel,
  PivotOptionsDialog,
  ValueFieldSettingsDialog,
  PivotSortDialog,
  MovePivotDialog,
  ChangeSourceDialog,
  FilterPagesDialog,
  RecommendedDialog,
  type PivotCommand,
  type PivotInfo,
  type PivotItem,
} from '../../../src/pivot/dialogs';
import '../../../src/views/app.css';

type W = typeof window & { __open: (kind: string, n: number) => void; __applied: PivotCommand[]; __loaded: number };
const w = window as W;
w.__applied = [];

function info(): PivotInfo {
  return {
    table: {
      id: 1,
      name: 'PivotTable1',
      rows: [{ field: 0, hiddenItems: [1] }],
      cols: [{ field: 1 }],
      filters: [{ field: 3 }],
      values: [{ field: 2 }, { field: 2, func: 'average', name: 'Mean' }],
      options: {},
      location: { r0: 2, c0: 0, r1: 20, c1: 4 },
    },
    fields: [
      { index: 0, name: 'Item', kind: 'text' },
      { index: 1, name: 'Year', kind: 'number' },
      { index: 2, name: 'Sales', kind: 'number' },
      { index: 3, name: 'Region <b>x</b>', kind: 'text' },
      { index: 4, name: 'Date', kind: 'date' },
    ],
    source: { kind: 'range', sheet: 'Sales 2024', r0: 0, c0: 0, r1: 99, c1: 4 },
    captions: ['Sum of Sales', 'Mean'],
  };
}

function items(n: number): PivotItem[] {
  return Array.from({ length: n }, (_, i) => ({ index: i, label: `Item ${i}`, checked: i !== 1, hasData: i % 7 !== 0, value: { t: 'number', v: 45000 + i } }));
}

w.__open = (kind, n) => {
  const root = document.getElementById('root')!;
  const list = items(n);
  const load = async () => {
    w.__loaded = performance.now();
    return list;
  };
  const p = { info: info(), items: load, onApply: (c: PivotCommand) => void w.__applied.push(c), onClose: () => render(null, root) };
  const views: Record<string, () => preact.JSX.Element> = {
    panel: () => <PivotFilterPanel {...p} target={{ kind: 'axis', axis: 'rows' }} at={{ x: 40, y: 40 }} onOpen={() => undefined} />,
    page: () => <PivotFilterPanel {...p} target={{ kind: 'page', field: 3 }} at={{ x: 40, y: 40 }} onOpen={() => undefined} />,
    value: () => <ValueFieldSettingsDialog {...p} index={0} />,
    field: () => <FieldSettingsDialog {...p} field={0} />,
    options: () => <PivotOptionsDialog {...p} />,
    group: () => <GroupingDialog {...p} field={4} />,
    calc: () => <CalcDialog {...p} />,
    calcItem: () => <CalcDialog {...p} field={0} />,
    rule: () => <FilterRuleDialog {...p} field={0} rule="date" op="between" />,
    sort: () => <PivotSortDialog {...p} field={0} />,
    move: () => <MovePivotDialog {...p} sheets={[{ id: 0, name: 'Sales 2024' }]} activeSheet={0} />,
    source: () => <ChangeSourceDialog {...p} sheets={[{ id: 0, name: 'Sales 2024' }]} activeSheet={0} />,
    pages: () => <FilterPagesDialog {...p} />,
    twoPages: () => <FilterPagesDialog {...p} info={{ ...p.info, table: { ...p.info.table, filters: [{ field: 3 }, { field: 4 }] } }} />,
    recommended: () => (
      <RecommendedDialog
        source={{ kind: 'range', sheet: 0, r0: 0, c0: 0, r1: 9, c1: 2 }}
        recommend={async () => [
          { title: 'Sum of Sales by Region', fields: { rows: [{ field: 0 }], values: [{ field: 2 }] }, preview: [['Region', 'Sum of Sales'], ['East', '10'], ['West', '20']] },
          { title: 'Count of Item', fields: { rows: [{ field: 0 }] }, preview: [['Item', 'Count'], ['a', '1']] },
        ]}
        onApply={p.onApply}
        onClose={p.onClose}
      />
    ),
  };
  render(null, root);
  render(views[kind](), root);
};

void i18n.start();
