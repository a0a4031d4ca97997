import { describe, expect, it } from 'vitest';
import { absoluteRange, appliesToText, managerCommands, moveRow, parseAppliesTo, ruleDescription, selectionAfterDelete, visibleRows } from '../../src/condfmt/manager';
import calc from '../../src/i18n/calc/locales/en.json';
import type { CfRule } from '../../src/condfmt/quick';

const R = (r0: number, c0: number, r1: number, c1: number) => ({ r0, c0, r1, c1 });

describe('applies-to texts', () => {
  it.each([
    [R(0, 0, 0, 0), '$A$1'],
    [R(0, 0, 2, 2), '$A$1:$C$3'],
    [R(0, 0, 1048575, 2), '$A:$C'],
    [R(0, 0, 2, 16383), '$1:$3'],
    [R(9, 26, 9, 16383), '$AA$10:$XFD$10'],
  ])('%j → %s', (r, text) => {
    expect(absoluteRange(r)).toBe(text);
  });

  it('ranges are joined by commas and parse back', () => {
    const ranges = [R(0, 0, 2, 2), R(0, 4, 1048575, 4), R(5, 0, 5, 16383), R(7, 7, 7, 7)];
    const text = appliesToText(ranges);
    expect(text).toBe('$A$1:$C$3,$E:$E,$6:$6,$H$8');
    expect(parseAppliesTo(text)).toEqual(ranges);
  });

  it.each([
    ['=a1:b2; $C$3', [R(0, 0, 1, 1), R(2, 2, 2, 2)]],
    ['B2:A1', [R(0, 0, 1, 1)]],
    ['XFD1048576', [R(1048575, 16383, 1048575, 16383)]],
    ['c:a', [R(0, 0, 1048575, 2)]],
    ['3:2', [R(1, 0, 2, 16383)]],
  ])('%s parses', (text, ranges) => {
    expect(parseAppliesTo(text)).toEqual(ranges);
  });

  it.each(['A0', '0:3', 'XFE1', 'A:XFE', 'A1048577', 'A1,,B2', '', 'A1:B2:C3', 'Sheet1!A1', 'A1 B2', '1A'])('%j is refused', (text) => {
    expect(parseAppliesTo(text)).toBeNull();
  });

  it('a text of 10,000 parts is parsed, and refused by one bad part', () => {
    const parts = Array.from({ length: 10000 }, (_, i) => `A${i + 1}`);
    expect(parseAppliesTo(parts.join(','))).toHaveLength(10000);
    expect(parseAppliesTo([...parts, 'A0'].join(','))).toBeNull();
  });
});

describe('the manager command difference', () => {
  const rule = (id: number, priority: number, patch: Partial<CfRule> = {}): CfRule => ({
    id,
    ranges: [R(0, 0, 9, 0)],
    priority,
    stopIfTrue: false,
    kind: { type: 'duplicateValues' },
    ...patch,
  });
  const loaded = [rule(1, 1), rule(2, 2), rule(3, 3)];

  it('unchanged rows send nothing', () => {
    expect(managerCommands(0, loaded, loaded.map((r) => ({ rule: r })))).toEqual([]);
  });

  it('a rule moved down is one reorder', () => {
    const rows = [loaded[1], loaded[0], loaded[2]].map((r) => ({ rule: r }));
    expect(managerCommands(0, loaded, rows)).toEqual([{ type: 'reorderCfRule', sheet: 0, id: 2, priority: 1 }]);
  });

  it('removals first, then add, update and reorder in row order', () => {
    const rows = [{ rule: rule(0, 9, { kind: { type: 'uniqueValues' } }) }, { rule: rule(3, 3) }, { rule: rule(1, 1, { stopIfTrue: true }) }];
    expect(managerCommands(4, loaded, rows)).toEqual([
      { type: 'removeCfRule', sheet: 4, id: 2 },
      { type: 'addCfRule', sheet: 4, rule: rule(0, 1, { kind: { type: 'uniqueValues' } }) },
      { type: 'reorderCfRule', sheet: 4, id: 3, priority: 2 },
      { type: 'updateCfRule', sheet: 4, rule: rule(1, 3, { stopIfTrue: true }) },
    ]);
  });

  it('a duplicate is an add at its place', () => {
    const rows = [loaded[0], { ...loaded[1], id: 0 }, loaded[1], loaded[2]].map((r) => ({ rule: r }));
    expect(managerCommands(0, loaded, rows)).toEqual([{ type: 'addCfRule', sheet: 0, rule: rule(0, 2) }]);
  });
});

describe('rule descriptions', () => {
  // The English text with its {name} placeholders filled, as the page shows it.
  const d = (kind: Record<string, unknown>) => {
    const { key, params = {} } = ruleDescription({ id: 1, ranges: [], priority: 1, stopIfTrue: false, kind } as CfRule);
    return (calc as Record<string, string>)[key].replace(/\{(\w+)\}/g, (_, n: string) => String(params[n]));
  };
  it.each([
    [{ type: 'cellIs', op: 'between', formulas: ['1', 'A1'] }, 'Cell Value between 1 and A1'],
    [{ type: 'cellIs', op: 'notEqual', formulas: ['"say ""hi"""'] }, 'Cell Value <> say "hi"'],
    [{ type: 'expression', formula: 'A1>0' }, 'Formula: =A1>0'],
    [{ type: 'beginsWith', text: '<i>' }, 'Cell Value begins with “<i>”'],
    [{ type: 'top10', rank: 5, percent: true, bottom: true }, 'Bottom 5%'],
    [{ type: 'aboveAverage', above: false, equal: false, stdDev: 2 }, '2 std dev below average'],
    [{ type: 'aboveAverage', above: true, equal: true }, 'Equal to or Above Average'],
    [{ type: 'timePeriod', period: 'last7Days' }, 'Date occurring: in the last 7 days'],
    [{ type: 'notContainsErrors' }, 'No Errors'],
    [{ type: 'colorScale', points: [] }, 'Graded Color Scale'],
  ])('%j → %s', (kind, text) => {
    expect(d(kind)).toBe(text);
  });
});

describe('the manager\'s scope and row moves', () => {
  // rules a..e; the selection B2 meets a, c and e only
  const at = (id: string, r: ReturnType<typeof R>) => ({ rule: { id: id.charCodeAt(0), ranges: [r], priority: 1, stopIfTrue: false, kind: { type: 'duplicateValues' } } as CfRule, id });
  const rows = [at('a', R(0, 0, 5, 5)), at('b', R(9, 9, 9, 9)), at('c', R(1, 1, 1, 1)), at('d', R(20, 0, 30, 0)), at('e', R(0, 1, 1048575, 1))];
  const B2 = R(1, 1, 1, 1);
  const ids = (list: { id: string }[]) => list.map((r) => r.id).join('');

  it('a scope lists the rules with a range overlapping it; the sheet lists all', () => {
    expect(visibleRows(rows, B2)).toEqual([0, 2, 4]);
    expect(visibleRows(rows, null)).toEqual([0, 1, 2, 3, 4]);
    expect(visibleRows(rows, R(100, 100, 200, 200))).toEqual([]);
  });

  it.each([
    [2, -1, 'cbade', 0], // past the hidden b
    [2, 1, 'abedc', 4], // past the hidden d
    [0, -1, null, 0], // at the top of the list
    [4, 1, null, 0], // at its end
    [1, 1, null, 0], // a row the scope hides
  ] as const)('row %d moved by %d gives %s', (sel, by, order, to) => {
    const r = moveRow(rows, visibleRows(rows, B2), sel, by);
    if (order === null) expect(r).toBeNull();
    else expect([ids(r!.rows), r!.sel]).toEqual([order, to]);
  });

  it.each([
    [0, 1], // a deleted: c is next and stands at 1 once a is gone
    [2, 3], // c deleted: e, at 3 after it
    [4, 2], // e deleted: the previous listed, c
  ])('deleting row %d selects position %d', (sel, next) => {
    expect(selectionAfterDelete(visibleRows(rows, B2), sel)).toBe(next);
  });
});
