import { describe, expect, it } from 'vitest';
import { pivotInfo } from './fixtures/pivotInfo';
import { calcDeleteCommand, calcEntries, calcInitial, calcSaveCommand, canAdd, formulaBody, insertable, insertName, quoteName, typeName, type CalcTarget } from '../../src/pivot/dialogs/calc';
import { ruleCommand, ruleFilter, ruleInitial, type RuleState } from '../../src/pivot/dialogs/filterRule';
import type { PivotInfo, PivotItem } from '../../src/pivot/dialogs/types';

function withCalcs(): PivotInfo {
  const info = pivotInfo();
  info.fields.push({ index: 6, name: 'Unit Price', kind: 'number', formula: 'Sales/Units' });
  info.fields.push({ index: 7, name: 'Date2', kind: 'text', group: { kind: 'date', base: 5, by: 'years', start: 0, end: 1 } });
  info.calculatedItems = [
    { field: 0, item: 3, name: 'East+West', formula: "East+'West'" },
    { field: 1, item: 2, name: 'Both', formula: '2023+2024' },
  ];
  return info;
}
const FIELDS: CalcTarget = { kind: 'field' };
const REGION: CalcTarget = { kind: 'item', field: 0 };

describe('Calculated Field and Calculated Item', () => {
  const info = withCalcs();
  const fields = calcEntries(info, FIELDS);
  const regions = calcEntries(info, REGION);

  it('lists the existing ones of the dialog', () => {
    expect(fields).toEqual([{ name: 'Unit Price', formula: 'Sales/Units', at: 6 }]);
    expect(regions).toEqual([{ name: 'East+West', formula: "East+'West'", at: 3 }]);
  });

  it('starts as Field1 when there is none, else with an empty name; formula "= 0"', () => {
    expect(calcInitial([], 'Field')).toEqual({ name: 'Field1', formula: '= 0' });
    expect(calcInitial(fields, 'Field')).toEqual({ name: '', formula: '= 0' });
  });

  it('typing an existing name (any case) loads its formula', () => {
    const s = typeName(calcInitial(fields, 'Field'), fields, 'unit price');
    expect(s).toEqual({ name: 'unit price', formula: '= Sales/Units' });
    expect(typeName({ name: '', formula: '=Units*2' }, fields, 'Margin').formula).toBe('=Units*2');
  });

  it.each([
    ['Sales', 'Sales'],
    ['_x1.2', '_x1.2'],
    ['Größe', 'Größe'],
    ['Unit Price', "'Unit Price'"],
    ["O'Neil", "'O''Neil'"],
    ['2024', "'2024'"],
    ['a-b', "'a-b'"],
  ])('%s goes into a formula as %s', (name, quoted) => {
    expect(quoteName(name)).toBe(quoted);
  });

  it('Insert replaces an untouched "= 0" and appends otherwise', () => {
    let s = insertName({ name: 'x', formula: ' = 0 ' }, 'Unit Price');
    expect(s.formula).toBe("='Unit Price'");
    s = insertName({ ...s, formula: s.formula + '*' }, 'Units');
    expect(s.formula).toBe("='Unit Price'*Units");
    expect(insertName({ name: 'x', formula: '= 0+' }, 'Sales').formula).toBe('= 0+Sales');
  });

  it('offers the cache fields but derived group fields, and the items but calculated ones', () => {
    expect(insertable(info, FIELDS, [])).toEqual(['Region', 'Year', 'Sales', 'Units', 'Month', 'Date', 'Unit Price']);
    const items: PivotItem[] = [
      { index: 0, label: 'East', checked: true, hasData: true },
      { index: 3, label: 'East+West', checked: true, hasData: true, calculated: true },
    ];
    expect(insertable(info, REGION, items)).toEqual(['East']);
  });

  it.each([
    ['= 0', '0', true],
    ['=  Sales * 2 ', 'Sales * 2', true],
    ['=', '', false],
    ['  =   ', '', false],
    ['Sales', 'Sales', true],
  ])('formula %j carries %j (Add enabled: %s)', (formula, body, ok) => {
    expect(formulaBody(formula)).toBe(body);
    expect(canAdd({ name: 'N', formula })).toBe(ok);
  });

  // Each row: the dialog, what was typed, the Add/Modify and the Delete commands.
  it.each([
    { desc: 'a new field', target: FIELDS, s: { name: ' Margin ', formula: '= Sales - Units' }, save: { type: 'setCalculatedField', id: 7, name: 'Margin', formula: 'Sales - Units' }, del: null },
    { desc: 'modify a field', target: FIELDS, s: { name: 'UNIT PRICE', formula: '=Sales/Units/2' }, save: { type: 'setCalculatedField', id: 7, field: 6, name: 'UNIT PRICE', formula: 'Sales/Units/2' }, del: { type: 'setCalculatedField', id: 7, field: 6, name: '' } },
    { desc: 'a new item', target: REGION, s: { name: 'North+South', formula: '= North+South' }, save: { type: 'setCalculatedItem', id: 7, field: 0, name: 'North+South', formula: 'North+South' }, del: null },
    { desc: 'modify an item', target: REGION, s: { name: 'east+west', formula: '= East' }, save: { type: 'setCalculatedItem', id: 7, field: 0, item: 3, name: 'east+west', formula: 'East' }, del: { type: 'setCalculatedItem', id: 7, field: 0, item: 3, name: '' } },
    { desc: "another field's item is not a match", target: REGION, s: { name: 'Both', formula: '= 1' }, save: { type: 'setCalculatedItem', id: 7, field: 0, name: 'Both', formula: '1' }, del: null },
    { desc: 'no name', target: FIELDS, s: { name: '  ', formula: '= 1' }, save: null, del: null },
    { desc: 'no formula', target: FIELDS, s: { name: 'Unit Price', formula: '= ' }, save: null, del: { type: 'setCalculatedField', id: 7, field: 6, name: '' } },
  ] as const)('$desc', ({ target, s, save, del }) => {
    const entries = calcEntries(info, target);
    expect(calcSaveCommand(s, info, target, entries)).toEqual(save);
    expect(calcDeleteCommand(s, info, target, entries)).toEqual(del);
  });
});

describe('filter rules', () => {
  const info = pivotInfo();
  const filtered = (filter: unknown): PivotInfo => {
    const i = pivotInfo();
    i.table.rows[0].filter = filter as never;
    return i;
  };

  it.each([
    { desc: 'no filter: the menu operator and empty values', info: info, rule: 'label', op: 'between', expected: { op: 'between', value: '', value2: '', count: '10' } },
    { desc: 'a label filter fills a label rule', info: filtered({ kind: 'label', op: 'between', value: 'A', value2: 'M' }), rule: 'label', op: 'contains', expected: { op: 'contains', value: 'A', value2: 'M' } },
    { desc: 'a label filter does not fill a value rule', info: filtered({ kind: 'label', op: 'equal', value: 'A' }), rule: 'value', op: 'greater', expected: { op: 'greater', value: '', data: 0 } },
    { desc: 'dates show as yyyy-mm-dd', info: filtered({ kind: 'date', op: 'between', value: 45292, value2: 45657 }), rule: 'date', op: 'between', expected: { value: '2024-01-01', value2: '2024-12-31' } },
    { desc: 'a value filter keeps its data field', info: filtered({ kind: 'value', op: 'less', data: 1, value: 2.5, value2: 0 }), rule: 'value', op: 'less', expected: { data: 1, value: '2.5', value2: '' } },
    { desc: 'top 10', info: filtered({ kind: 'top', data: 1, bottom: true, count: 5, by: 'percent' }), rule: 'top', op: 'top', expected: { data: 1, bottom: true, count: '5', by: 'percent' } },
    { desc: 'an operator of another rule falls back to the first', info: info, rule: 'date', op: 'contains', expected: { op: 'equal' } },
  ] as const)('opens: $desc', ({ info: i, rule, op, expected }) => {
    expect(ruleInitial(i, 0, rule, op)).toMatchObject(expected);
  });

  const base = (rule: RuleState['rule'], op: string): RuleState => ruleInitial(info, 0, rule, op);
  it.each([
    { s: { ...base('label', 'beginsWith'), value: 'E*' }, filter: { kind: 'label', op: 'beginsWith', value: 'E*' } },
    { s: { ...base('label', 'equal'), value: '' }, filter: null },
    { s: { ...base('label', 'between'), value: 'A', value2: 'M' }, filter: { kind: 'label', op: 'between', value: 'A', value2: 'M' } },
    { s: { ...base('label', 'notBetween'), value: 'A' }, filter: null },
    { s: { ...base('date', 'after'), value: '2024-03-01', value2: 'junk' }, filter: { kind: 'date', op: 'after', value: 45352, value2: 0 } },
    { s: { ...base('date', 'between'), value: '1/1/2024', value2: '2024-02-31' }, filter: null },
    { s: { ...base('date', 'between'), value: '1/1/2024', value2: '2024-02-29' }, filter: { kind: 'date', op: 'between', value: 45292, value2: 45351 } },
    { s: { ...base('value', 'greaterOrEqual'), value: '-1e3', data: 1 }, filter: { kind: 'value', op: 'greaterOrEqual', data: 1, value: -1000, value2: 0 } },
    { s: { ...base('value', 'equal'), value: '1e999' }, filter: null },
    { s: { ...base('value', 'equal'), value: '1', data: 2 }, filter: null },
    { s: { ...base('top', 'top'), count: '3', by: 'sum' as const }, filter: { kind: 'top', data: 0, bottom: false, count: 3, by: 'sum' } },
    { s: { ...base('top', 'top'), count: '0' }, filter: null },
    { s: { ...base('top', 'top'), count: '-2' }, filter: null },
  ])('$s.rule $s.op $s.value $s.value2 $s.count → $filter', ({ s, filter }) => {
    expect(ruleFilter(s, info)).toEqual(filter);
  });

  it("OK replaces the field's filter in its axis and keeps the rest of its record", () => {
    const cmd = ruleCommand({ ...base('label', 'contains'), value: 'st' }, info, 0);
    expect(cmd).toEqual({ type: 'updatePivot', id: 7, patch: { rows: [{ ...info.table.rows[0], filter: { kind: 'label', op: 'contains', value: 'st' } }] } });
    const col = ruleCommand({ ...ruleInitial(info, 1, 'value', 'less'), value: '5' }, info, 1);
    expect(col).toEqual({ type: 'updatePivot', id: 7, patch: { cols: [{ ...info.table.cols[0], filter: { kind: 'value', op: 'less', data: 0, value: 5, value2: 0 } }] } });
    // A report filter field has no rules.
    expect(ruleCommand({ ...base('label', 'equal'), value: 'x' }, info, 4)).toBeNull();
  });
});
