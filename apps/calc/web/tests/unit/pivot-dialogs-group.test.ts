import { describe, expect, it } from 'vitest';
import { pivotInfo } from './fixtures/pivotInfo';
import { formatDialogDate, parseDialogDate, parseDialogNumber } from '../../src/pivot/dialogs/common';
import { groupingCommand, groupingInitial, groupSpec, toggleLevel, withItemBounds, type GroupingState } from '../../src/pivot/dialogs/grouping';
import type { PivotInfo, PivotItem } from '../../src/pivot/dialogs/types';

describe('dates typed in the pivot dialogs', () => {
  it.each([
    ['2024-03-01', 45352],
    ['2024-2-29', 45351],
    ['3/1/2024', 45352],
    ['  12/31/9999 ', 2958465],
    ['1900-03-01', 61],
    ['1900-02-28', 59],
    // the system's own leap day, shown for serial 60, is typed back as it
    ['1900-02-29', 60],
    ['2/29/1900', 60],
    ['1900-01-01', 1],
    ['1970-01-01', 25569],
  ])('%s is serial %d', (text, serial) => {
    expect(parseDialogDate(text)).toBe(serial);
  });

  // Dates that do not exist are refused, not rolled into the next month.
  it.each(['2024-02-31', '2023-02-29', '2100-02-29', '1901-02-29', '2024-04-31', '2/30/2024', '2024-13-01', '2024-00-10', '2024-01-00', '2024-01-32', '1899-12-31', '24-01-01', '2024/01/01', '01-01-2024', '2024-01-01x', '', 'today'])(
    '%j is refused',
    (text) => {
      expect(parseDialogDate(text)).toBeNull();
    },
  );

  it.each([
    [45352, '2024-03-01'],
    [45352.75, '2024-03-01'],
    [61, '1900-03-01'],
    [60, '1900-02-29'],
    [59, '1900-02-28'],
    [1, '1900-01-01'],
    [2958465, '9999-12-31'],
  ])('serial %d shows as %s', (serial, text) => {
    expect(formatDialogDate(serial)).toBe(text);
  });

  it('every day of 1900 … 2030 reads back what it shows', () => {
    for (let s = 1; s < 47500; s++) expect(parseDialogDate(formatDialogDate(s))).toBe(s);
  });

  it.each([
    ['10', 10],
    [' -2.5 ', -2.5],
    ['1e3', 1000],
    ['.5', 0.5],
    ['1e400', null],
    ['1,000', null],
    ['', null],
    ['NaN', null],
    ['Infinity', null],
  ])('number %j reads as %j', (text, n) => {
    expect(parseDialogNumber(text)).toBe(n);
  });
});

const item = (index: number, v: number | string, hasData = true): PivotItem => ({ index, label: String(v), checked: true, hasData, value: typeof v === 'number' ? { t: 'number', v } : { t: 'text', v } });

describe('Grouping', () => {
  const info = pivotInfo();
  const dates = () => groupingInitial(info, 5);
  const numbers = () => groupingInitial(info, 2);

  it('a date field opens on Months with automatic bounds; a number field on 10', () => {
    expect(dates()).toMatchObject({ date: true, by: ['months'], autoStart: true, autoEnd: true, days: '1' });
    expect(numbers()).toMatchObject({ date: false, interval: '10' });
  });

  it('bounds come from the items with data, shown as dates for dates', () => {
    const items = [item(0, 45352), item(1, 45000, false), item(2, 45400), item(3, 'x')];
    expect(withItemBounds(dates(), items)).toMatchObject({ start: '2024-03-01', end: '2024-04-18' });
    expect(withItemBounds(numbers(), [item(0, 5), item(1, -3)])).toMatchObject({ start: '-3', end: '5' });
    expect(withItemBounds(numbers(), [item(0, 'a')])).toMatchObject({ start: '', end: '' });
  });

  it("a grouped field opens on its grouping, whose bounds the items don't replace", () => {
    const g: PivotInfo = structuredClone(info);
    g.fields[5].group = { kind: 'date', base: 5, by: 'days', start: 45292, end: 45657, interval: 7 };
    g.fields[2].group = { kind: 'number', base: 2, start: 0, end: 100, interval: 25 };
    const d = groupingInitial(g, 5);
    expect(d).toMatchObject({ by: ['days'], days: '7', start: '2024-01-01', end: '2024-12-31' });
    expect(withItemBounds(d, [item(0, 1)])).toBe(d);
    expect(groupingInitial(g, 2)).toMatchObject({ date: false, interval: '25', start: '0', end: '100' });
  });

  it('levels keep the order they were chosen in', () => {
    let s = dates();
    s = toggleLevel(s, 'years');
    s = toggleLevel(s, 'quarters');
    s = toggleLevel(s, 'months');
    s = toggleLevel(s, 'days');
    expect(s.by).toEqual(['years', 'quarters', 'days']);
  });

  // What OK sends for a state, or null while OK is disabled.
  it.each([
    { desc: 'months, automatic bounds', s: {}, group: { kind: 'date', by: ['months'] } },
    { desc: 'days by 7', s: { by: ['days'], days: '7' }, group: { kind: 'date', by: ['days'], days: 7 } },
    { desc: 'days by 1 sends no count', s: { by: ['days'], days: '1' }, group: { kind: 'date', by: ['days'] } },
    { desc: 'days and months send no count', s: { by: ['days', 'months'], days: '7' }, group: { kind: 'date', by: ['days', 'months'] } },
    { desc: 'a day count of 0', s: { by: ['days'], days: '0' }, group: null },
    { desc: 'a fractional day count', s: { by: ['days'], days: '1.5' }, group: null },
    { desc: 'a day count not applying is not checked', s: { by: ['months'], days: 'x' }, group: { kind: 'date', by: ['months'] } },
    { desc: 'no level', s: { by: [] }, group: null },
    { desc: 'a typed start', s: { autoStart: false, start: '2024-01-01' }, group: { kind: 'date', by: ['months'], start: 45292 } },
    { desc: 'a typed end as m/d/y', s: { autoEnd: false, end: '12/31/2024' }, group: { kind: 'date', by: ['months'], end: 45657 } },
    { desc: 'a date that does not exist', s: { autoStart: false, start: '2024-02-31' }, group: null },
    { desc: 'a bad bound under its automatic box is ignored', s: { autoStart: true, start: '2024-02-31' }, group: { kind: 'date', by: ['months'] } },
    { desc: 'start after end', s: { autoStart: false, start: '2024-02-01', autoEnd: false, end: '2024-01-01' }, group: null },
  ])('dates: $desc', ({ s, group }) => {
    const state = { ...dates(), ...s } as GroupingState;
    expect(groupSpec(state)).toEqual(group);
  });

  it.each([
    { desc: 'interval 10', s: {}, group: { kind: 'number', interval: 10 } },
    { desc: 'bounds and interval', s: { autoStart: false, start: '-5', autoEnd: false, end: '95.5', interval: '2.5' }, group: { kind: 'number', interval: 2.5, start: -5, end: 95.5 } },
    { desc: 'interval 0', s: { interval: '0' }, group: null },
    { desc: 'negative interval', s: { interval: '-1' }, group: null },
    { desc: 'a date is not a number bound', s: { autoStart: false, start: '2024-01-01' }, group: null },
    { desc: 'an empty typed bound', s: { autoEnd: false, end: '' }, group: null },
  ])('numbers: $desc', ({ s, group }) => {
    expect(groupSpec({ ...numbers(), ...s } as GroupingState)).toEqual(group);
  });

  it('sends groupPivotField for the table and field', () => {
    expect(groupingCommand({ ...dates(), by: ['days'], days: '7' }, info, 5)).toEqual({ type: 'groupPivotField', id: 7, field: 5, group: { kind: 'date', by: ['days'], days: 7 } });
  });
});
