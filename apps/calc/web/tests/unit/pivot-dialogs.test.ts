import { describe, expect, it } from 'vitest';
import { pivotInfo } from './fixtures/pivotInfo';
import { chooseBaseField, chooseFormat, chooseFunc, valueFieldCommand, valueFieldInitial, valueFieldOk, type ValueFieldState } from '../../src/pivot/dialogs/valueField';
import { fieldSettingsCommand, fieldSettingsInitial, fieldSettingsOk, toggleCustom, type FieldSettingsState } from '../../src/pivot/dialogs/fieldSettings';
import { optionsCommand, optionsInitial } from '../../src/pivot/dialogs/options';
import type { PivotInfo } from '../../src/pivot/dialogs/types';
import { choiceKey, TYPE_PAUSE_MS, type Typed } from '../../src/views/dialogs/choiceKeys';

const values = (cmd: unknown) => (cmd as { patch: { values: unknown[] } }).patch.values;

describe('Value Field Settings', () => {
  const info = pivotInfo();
  const sales = () => valueFieldInitial(info, 0)!;
  const units = () => valueFieldInitial(info, 1)!;

  it('opens on the stored field: its caption, function, show-as, base item and format', () => {
    expect(sales()).toMatchObject({ func: 'sum', name: 'Sum of Sales', kind: 'normal', baseField: 0, baseItem: '', format: '' });
    expect(units()).toMatchObject({ func: 'average', name: 'Mean units', kind: 'percentOf', baseField: 0, baseItem: 1, format: 'custom', code: '0.0' });
    expect(valueFieldInitial(info, 5)).toBeNull();
  });

  it.each([
    { desc: 'default caption follows the function', start: 'Sum of Sales', funcs: ['average'], name: 'Average of Sales' },
    { desc: 'and follows again from the one chosen before', start: 'Sum of Sales', funcs: ['average', 'countNums'], name: 'Count of Sales' },
    { desc: 'the previous choice counts even when it was not stored', start: 'Max of Sales', funcs: ['max', 'min'], name: 'Min of Sales' },
    { desc: "a name of the user's own stays", start: 'Takings', funcs: ['average'], name: 'Takings' },
    { desc: 'surrounding spaces do not make a name the user\'s own', start: ' Sum of Sales ', funcs: ['stdDevP'], name: 'StdDevp of Sales' },
  ])('choosing a function: $desc', ({ start, funcs, name }) => {
    let s: ValueFieldState = { ...sales(), name: start };
    for (const f of funcs) s = chooseFunc(s, info, f as ValueFieldState['func']);
    expect(s.name).toBe(name);
  });

  // Each row: the show-as chosen, then whether OK is enabled and the record written.
  it.each([
    { kind: 'normal', base: null, item: '', ok: true, showAs: undefined },
    { kind: 'percentOfTotal', base: null, item: '', ok: true, showAs: { kind: 'percentOfTotal' } },
    { kind: 'runningTotal', base: 1, item: '', ok: true, showAs: { kind: 'runningTotal', baseField: 1 } },
    { kind: 'rank', base: null, item: '', ok: false, showAs: null },
    { kind: 'percentOf', base: 0, item: '', ok: false, showAs: null },
    { kind: 'percentOf', base: 0, item: 2, ok: true, showAs: { kind: 'percentOf', baseField: 0, baseItem: { kind: 'item', item: 2 } } },
    { kind: 'differenceFrom', base: 1, item: 'previous', ok: true, showAs: { kind: 'differenceFrom', baseField: 1, baseItem: { kind: 'previous' } } },
    { kind: 'percentDifferenceFrom', base: 1, item: 'next', ok: true, showAs: { kind: 'percentDifferenceFrom', baseField: 1, baseItem: { kind: 'next' } } },
  ] as const)('show values as $kind (base $base, item $item): OK $ok', ({ kind, base, item, ok, showAs }) => {
    const s: ValueFieldState = { ...sales(), kind, baseField: base, baseItem: item };
    expect(valueFieldOk(s)).toBe(ok);
    const cmd = valueFieldCommand(s, info, 0);
    if (!ok) return expect(cmd).toBeNull();
    expect(values(cmd)[0]).toEqual(showAs ? { field: 2, showAs } : { field: 2 });
  });

  it('a new base field drops an item of the old one but keeps (previous)', () => {
    expect(chooseBaseField({ ...units() }, 1).baseItem).toBe('');
    expect(chooseBaseField({ ...units(), baseItem: 'previous' }, 1).baseItem).toBe('previous');
    expect(chooseBaseField({ ...units() }, 0).baseItem).toBe(1);
  });

  it('writes defaults as absent, keeps the other data fields and the id', () => {
    const cmd = valueFieldCommand({ ...sales(), func: 'count', name: 'Count of Sales' }, info, 0);
    expect(cmd).toEqual({ type: 'updatePivot', id: 7, patch: { values: [{ field: 2, func: 'count' }, info.table.values[1]] } });
    // The stored "Mean units" goes back as it was: name, show-as and code.
    expect(values(valueFieldCommand(units(), info, 1))[1]).toEqual({ field: 3, func: 'average', name: 'Mean units', showAs: { kind: 'percentOf', baseField: 0, baseItem: { kind: 'item', item: 1 } }, numberFormat: '0.0' });
    // An emptied name is the default caption.
    expect(values(valueFieldCommand({ ...units(), name: '  ' }, info, 1))[1]).not.toHaveProperty('name');
  });

  it.each([
    { from: '', to: 'custom', code: '0', written: '0' },
    { from: '#,##0.00', to: 'custom', code: '#,##0.00', written: '#,##0.00' },
    { from: '0%', to: '', code: '', written: undefined },
    { from: '0%', to: 'yyyy-mm-dd', code: '', written: 'yyyy-mm-dd' },
  ] as const)('number format $from → $to', ({ from, to, code, written }) => {
    const s = chooseFormat({ ...sales(), format: from }, to);
    expect(s.code).toBe(code);
    expect((values(valueFieldCommand(s, info, 0))[0] as { numberFormat?: string }).numberFormat).toBe(written);
  });

  it('defaults the base field to the first row or column field, else none', () => {
    const bare: PivotInfo = { ...info, table: { ...info.table, rows: [], cols: [{ field: 1 }] } };
    expect(valueFieldInitial(bare, 0)!.baseField).toBe(1);
    const none: PivotInfo = { ...info, table: { ...info.table, rows: [], cols: [] } };
    const s = { ...valueFieldInitial(none, 0)!, kind: 'rank' as const };
    expect(valueFieldOk(s)).toBe(false);
  });
});

describe('the keys of a single-choice list', () => {
  const labels = ['Sum', 'Count', 'Average', 'Max', 'Min', 'Product', 'Count Numbers', 'StdDev', 'StdDevp', 'Var', 'Varp', 'Distinct Count'];
  // Each step: the key, how long after the one before it came, and the label chosen after it (null: the key is not the list's).
  const cases: { desc: string; from: number; steps: [string, number, string | null][] }[] = [
    { desc: 'arrows stop at the ends', from: 0, steps: [['ArrowUp', 0, 'Sum'], ['ArrowDown', 0, 'Count'], ['ArrowDown', 0, 'Average'], ['End', 0, 'Distinct Count'], ['ArrowDown', 0, 'Distinct Count'], ['Home', 0, 'Sum']] },
    { desc: 'pages of seven entries', from: 0, steps: [['PageDown', 0, 'StdDev'], ['PageDown', 0, 'Distinct Count'], ['PageUp', 0, 'Min']] },
    { desc: 'one letter again and again steps through the entries it begins, wrapping', from: 0, steps: [['m', 0, 'Max'], ['m', 10, 'Min'], ['m', 10, 'Max'], ['M', 5000, 'Min']] },
    { desc: 'letters typed together find the entry they begin, case ignored', from: 0, steps: [['s', 0, 'StdDev'], ['t', 10, 'StdDev'], ['d', 10, 'StdDev'], ['d', 10, 'StdDev'], ['e', 10, 'StdDev'], ['v', 10, 'StdDev'], ['P', 10, 'StdDevp']] },
    { desc: 'after a pause a letter starts a new search', from: 0, steps: [['v', 0, 'Var'], ['a', TYPE_PAUSE_MS + 1, 'Average']] },
    { desc: 'text that begins no entry starts again from its last letter', from: 0, steps: [['c', 0, 'Count'], ['x', 10, 'Count'], ['p', 10, 'Product']] },
    { desc: 'no entry at all keeps the choice', from: 3, steps: [['z', 0, 'Max'], ['7', 10, 'Max']] },
    { desc: 'keys the list leaves alone', from: 2, steps: [[' ', 0, null], ['Enter', 0, null], ['Tab', 0, null], ['ArrowLeft', 0, null], ['F2', 0, null]] },
    { desc: 'no choice yet: Down takes the first entry', from: -1, steps: [['ArrowDown', 0, 'Sum']] },
    { desc: 'no choice yet: a letter takes the first entry it begins', from: -1, steps: [['d', 0, 'Distinct Count']] },
  ];
  it.each(cases)('$desc', ({ from, steps }) => {
    let at = from;
    let typed: Typed | null = null;
    let now = 1000;
    for (const [key, after, want] of steps) {
      now += after;
      const r = choiceKey(labels, at, key, 7, typed, now);
      if (want === null) {
        expect(r, key).toBeNull();
        continue;
      }
      expect(r, key).not.toBeNull();
      at = r!.index;
      typed = r!.typed;
      expect(labels[at], key).toBe(want);
    }
  });

  it('an empty list takes no key', () => {
    expect(choiceKey([], -1, 'ArrowDown', 7, null, 0)).toBeNull();
    expect(choiceKey([], -1, 'a', 7, null, 0)).toBeNull();
  });
});

describe('Field Settings', () => {
  const info = pivotInfo();
  const region = () => fieldSettingsInitial(info, 0) as FieldSettingsState;

  it('knows where the field is', () => {
    expect(region()).toMatchObject({ area: 'rows', index: 0, subtotals: 'automatic', layout: 'compact', repeatLabels: false });
    expect(fieldSettingsInitial(info, 1)).toMatchObject({ area: 'cols', subtotals: 'none', layout: 'tabular' });
    expect(fieldSettingsInitial(info, 4)).toBe('page');
    expect(fieldSettingsInitial(info, 5)).toBeNull();
  });

  it('keeps custom functions in canonical order; OK needs one', () => {
    let s: FieldSettingsState = { ...region(), subtotals: 'custom' };
    expect(fieldSettingsOk(s)).toBe(false);
    for (const f of ['max', 'sum', 'varP', 'count'] as const) s = toggleCustom(s, f, true);
    s = toggleCustom(s, 'max', false);
    expect(s.custom).toEqual(['sum', 'count', 'varP']);
    expect(fieldSettingsOk(s)).toBe(true);
  });

  it.each([
    { desc: 'nothing changed sends nothing (stored defaults spelt out)', patch: {}, expected: null },
    { desc: 'none', patch: { subtotals: 'none' }, expected: { rows: [{ field: 0, sort: { kind: 'ascending' }, hiddenItems: [2], subtotals: { kind: 'none' } }] } },
    {
      desc: 'custom, outline, show items without data',
      patch: { subtotals: 'custom', custom: ['sum', 'average'], layout: 'outline', showAllItems: true },
      expected: { rows: [{ field: 0, sort: { kind: 'ascending' }, hiddenItems: [2], subtotals: { kind: 'custom', functions: ['sum', 'average'] }, layout: 'outline', showAllItems: true }] },
    },
    { desc: 'repeat labels only adds the options', patch: { repeatLabels: true }, expected: { options: { ...pivotInfo().table.options, repeatLabels: true } } },
  ])('OK: $desc', ({ patch, expected }) => {
    const cmd = fieldSettingsCommand({ ...region(), ...(patch as Partial<FieldSettingsState>) }, info);
    expect(cmd).toEqual(expected && { type: 'updatePivot', id: 7, patch: expected });
  });

  it('a column field goes back in cols, the other columns kept', () => {
    const s = { ...(fieldSettingsInitial(info, 1) as FieldSettingsState), subtotals: 'automatic' as const, layout: 'compact' as const };
    expect(fieldSettingsCommand(s, info)).toEqual({ type: 'updatePivot', id: 7, patch: { cols: [{ field: 1, sort: { kind: 'descending' } }] } });
  });
});

describe('PivotTable Options', () => {
  const info = pivotInfo();

  it('opens on the options: absent grand totals are on, errorAs checks its box', () => {
    expect(optionsInitial(info)).toEqual({ name: 'PivotTable1', errorOn: true, errorText: 'n/a', emptyOn: true, emptyText: '', grandRows: true, grandCols: false, repeatLabels: false, fieldHeaders: true });
  });

  // "Show grand totals for rows" is grandTotalRows, as the Design tab's "On for Rows Only".
  it.each([
    { rows: true, cols: false, expected: { grandTotalRows: true, grandTotalCols: false } },
    { rows: false, cols: true, expected: { grandTotalRows: false, grandTotalCols: true } },
    { rows: false, cols: false, expected: { grandTotalRows: false, grandTotalCols: false } },
  ])('grand totals for rows $rows, for columns $cols', ({ rows, cols, expected }) => {
    const cmd = optionsCommand({ ...optionsInitial(info), grandRows: rows, grandCols: cols }, info);
    expect(cmd.type === 'updatePivot' && cmd.patch.options).toMatchObject(expected);
  });

  it.each([
    { desc: 'unchanged: the stored options with the dialog members, no name', change: {}, patch: { options: { style: 'PivotStyleLight16', valuesIn: 'columns', compactRowsIndent: 1, grandTotalCols: false, errorAs: 'n/a', emptyAs: '', grandTotalRows: true, repeatLabels: false, showFieldHeaders: true } } },
    { desc: 'error box off removes errorAs; empty box off empties emptyAs', change: { errorOn: false, emptyOn: false, emptyText: '-' }, patch: { options: { style: 'PivotStyleLight16', valuesIn: 'columns', compactRowsIndent: 1, grandTotalCols: false, emptyAs: '', grandTotalRows: true, repeatLabels: false, showFieldHeaders: true } } },
    { desc: 'a new trimmed name', change: { name: '  Sales by region ' }, name: 'Sales by region' },
    { desc: 'a blank name is not sent', change: { name: '   ' }, name: undefined },
  ])('OK: $desc', ({ change, patch, name }) => {
    const cmd = optionsCommand({ ...optionsInitial(info), ...change }, info);
    if (cmd.type !== 'updatePivot') throw new Error('not an update');
    if (patch) expect(cmd.patch).toEqual(patch);
    expect(cmd.patch.name).toBe(name);
  });
});
