import { describe, expect, it } from 'vitest';
import { pivotInfo } from './fixtures/pivotInfo';
import {
  clearAllCommand,
  clearRuleCommand,
  hasFilter,
  hiddenItemsCommand,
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
} from '../../src/pivot/dialogs/filterPanel';
import { virtualWindow } from '../../src/pivot/dialogs/virtual';
import type { PivotInfo, PivotItem } from '../../src/pivot/dialogs/types';

const items = (labels: string[], checked: (i: number) => boolean = () => true): PivotItem[] =>
  labels.map((label, i) => ({ index: i, label, checked: checked(i), hasData: true }));
const REGIONS = ['East', 'West', 'North', 'South', 'Northeast'];
const patchOf = (cmd: unknown) => (cmd as { patch: Record<string, unknown> }).patch;

describe('the virtual window of a long list', () => {
  it.each([
    { count: 0, scroll: 0, first: 0, last: 0 },
    { count: 5, scroll: 0, first: 0, last: 5 },
    { count: 100_000, scroll: 0, first: 0, last: 15 },
    { count: 100_000, scroll: 22 * 5000, first: 4996, last: 5015 },
    { count: 100_000, scroll: 22 * 5000 + 11, first: 4996, last: 5015 },
    { count: 100_000, scroll: -50, first: 0, last: 15 },
    // Scrolled past the end of a list that shrank: the last screen.
    { count: 30, scroll: 22 * 5000, first: 16, last: 30 },
  ])('$count rows scrolled to $scroll px draw [$first, $last)', ({ count, scroll, first, last }) => {
    expect(virtualWindow(count, 22, scroll, 220)).toEqual({ first, last });
  });

  it('draws a bounded number of rows that always covers the view', () => {
    for (const count of [1, 9, 10, 11, 1000, 100_000]) {
      for (const scroll of [0, 7, 219, 220, 4321, count * 22 - 220, count * 22]) {
        const { first, last } = virtualWindow(count, 22, scroll, 220);
        expect(last - first).toBeLessThanOrEqual(10 + 1 + 2 * 4);
        const top = Math.max(0, Math.min(Math.floor(scroll / 22), count - 10));
        expect(first).toBeLessThanOrEqual(top);
        expect(last).toBeGreaterThanOrEqual(Math.min(count, top + 10));
      }
    }
  });
});

describe('the item list', () => {
  it('searches labels as case-insensitive substrings; no text shows all', () => {
    const list = itemList(items(REGIONS));
    expect([...searchItems(list, 'NORTH')]).toEqual([2, 4]);
    expect([...searchItems(list, 'st')]).toEqual([0, 1, 4]);
    expect([...searchItems(list, '')]).toEqual([0, 1, 2, 3, 4]);
    expect([...searchItems(list, 'zzz')]).toEqual([]);
  });

  it('Select All is tri-state over the items shown and checks only those', () => {
    let list = itemList(items(REGIONS, (i) => i !== 2));
    const north = searchItems(list, 'north');
    expect(selectAllState(list, searchItems(list, ''))).toBe('mixed');
    expect(selectAllState(list, north)).toBe('mixed');
    list = setChecks(list, north, false);
    expect(selectAllState(list, north)).toBe('off');
    expect([...list.checked]).toEqual([1, 1, 0, 1, 0]);
    list = setChecks(list, searchItems(list, ''), true);
    expect(selectAllState(list, searchItems(list, ''))).toBe('on');
  });

  it('a field of 100k items searches and toggles in flat arrays', () => {
    const big = itemList(Array.from({ length: 100_000 }, (_, i) => ({ index: i, label: `Item ${i}`, checked: true, hasData: i % 2 === 0 })));
    const hits = searchItems(big, 'item 9999');
    expect([...hits]).toEqual([9999, 99990, 99991, 99992, 99993, 99994, 99995, 99996, 99997, 99998, 99999]);
    const off = setChecks(big, hits, false);
    expect(selectAllState(off, searchItems(off, ''))).toBe('mixed');
    expect(big.checked[9999]).toBe(1);
  });
});

describe('the filter panel of a row or column field', () => {
  const info = pivotInfo();

  it('an axis drop-down offers every field of that axis', () => {
    const two: PivotInfo = structuredClone(info);
    two.table.rows.push({ field: 5 });
    expect(targetFields(two, { kind: 'axis', axis: 'rows' })).toEqual([0, 5]);
    expect(targetFields(two, { kind: 'field', field: 1 })).toEqual([1]);
  });

  it('offers Date Filters for a date field that is not grouped', () => {
    expect(labelRuleOf(info, 0)).toBe('label');
    expect(labelRuleOf(info, 5)).toBe('date');
    const grouped: PivotInfo = structuredClone(info);
    grouped.fields[5].group = { kind: 'date', base: 5, by: 'months', start: 0, end: 1 };
    expect(labelRuleOf(grouped, 5)).toBe('label');
  });

  it('sorts, and clears hidden items and rules together', () => {
    expect(patchOf(sortCommand(info, 1, false))).toEqual({ cols: [{ ...info.table.cols[0], sort: { kind: 'ascending' } }] });
    expect(hasFilter(info, 0)).toBe(true);
    expect(hasFilter(info, 1)).toBe(false);
    const ruled: PivotInfo = structuredClone(info);
    ruled.table.rows[0].filter = { kind: 'value', op: 'greater', data: 0, value: 5, value2: 0 };
    expect(submenuSet(ruled, 0, 'value')).toBe(true);
    expect(submenuSet(ruled, 0, 'label')).toBe(false);
    const { hiddenItems: _h, filter: _f, ...bare } = ruled.table.rows[0];
    expect(patchOf(clearAllCommand(ruled, 0))).toEqual({ rows: [bare] });
    expect(patchOf(clearRuleCommand(ruled, 0))).toEqual({ rows: [{ ...bare, hiddenItems: [2] }] });
    // The stored info is left as it was.
    expect(ruled.table.rows[0].filter).toBeDefined();
  });

  // Each row: the checks, the search, and the hidden items OK writes (null: OK disabled).
  it.each([
    { desc: 'all checked: the member goes', checked: [1, 1, 1, 1, 1], search: '', hidden: undefined },
    { desc: 'two unchecked', checked: [1, 0, 1, 0, 1], search: '', hidden: [1, 3] },
    { desc: 'a search keeps only the checked matches', checked: [1, 1, 1, 1, 1], search: 'north', hidden: [0, 1, 3] },
    { desc: 'a search whose matches are unchecked', checked: [1, 1, 0, 1, 0], search: 'north', hidden: null },
    { desc: 'nothing checked', checked: [0, 0, 0, 0, 0], search: '', hidden: null },
  ])('OK: $desc', ({ checked, search, hidden }) => {
    const list = itemList(items(REGIONS, (i) => checked[i] === 1));
    const cmd = hiddenItemsCommand(info, 0, list, searchItems(list, search));
    if (hidden === null) return expect(cmd).toBeNull();
    const row = (patchOf(cmd).rows as Record<string, unknown>[])[0];
    expect(row.hiddenItems).toEqual(hidden);
    expect(row.sort).toEqual({ kind: 'ascending' });
  });

  it('writes hidden items by item index, whatever the display order', () => {
    const shuffled: PivotItem[] = [
      { index: 3, label: 'c', checked: false, hasData: true },
      { index: 0, label: 'a', checked: true, hasData: true },
      { index: 1, label: 'b', checked: false, hasData: true },
    ];
    const list = itemList(shuffled);
    expect((patchOf(hiddenItemsCommand(info, 0, list, searchItems(list, ''))).rows as { hiddenItems: number[] }[])[0].hiddenItems).toEqual([1, 3]);
  });
});

describe('the filter panel of a report filter', () => {
  const months = items(['Jan', 'Feb', 'Mar']);
  const withSelection = (sel: unknown): PivotInfo => {
    const i = pivotInfo();
    i.table.filters[0].selected = sel as never;
    return i;
  };

  it.each([
    { sel: { kind: 'all' }, choice: { multiple: false, single: null } },
    { sel: undefined, choice: { multiple: false, single: null } },
    { sel: { kind: 'items', items: [2] }, choice: { multiple: false, single: 2 } },
    { sel: { kind: 'items', items: [0, 2] }, choice: { multiple: true, single: null } },
  ])('opens on $sel', ({ sel, choice }) => {
    expect(pageInitial(withSelection(sel), 4)).toEqual(choice);
  });

  it.each([
    { desc: 'single: All', choice: { multiple: false, single: null }, checks: [1, 1, 1], selected: null },
    { desc: 'single: one item', choice: { multiple: false, single: 1 }, checks: [1, 1, 1], selected: [1] },
    { desc: 'multiple, every item checked: all', choice: { multiple: true, single: null }, checks: [1, 1, 1], selected: null },
    { desc: 'multiple, two checked', choice: { multiple: true, single: null }, checks: [1, 0, 1], selected: [0, 2] },
    { desc: 'multiple, none checked: OK disabled', choice: { multiple: true, single: null }, checks: [0, 0, 0], selected: 'disabled' },
  ])('OK: $desc', ({ choice, checks, selected }) => {
    const list = itemList(months.map((m, i) => ({ ...m, checked: checks[i] === 1 })));
    const cmd = pageCommand(pivotInfo(), 4, choice, list);
    if (selected === 'disabled') return expect(cmd).toBeNull();
    expect(cmd).toEqual({ type: 'setPageFilter', id: 7, field: 4, selected });
  });
});
