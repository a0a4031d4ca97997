import { describe, expect, it } from 'vitest';
import { AVERAGES, enteredText, formToRule, newRuleForm, ruleToForm, type RuleForm } from '../../src/condfmt/ruleForm';
import type { CfRule } from '../../src/condfmt/quick';
import { newRule } from '../../src/condfmt/quick';
import { editDxf, fontStyleOf, outlineOf, sampleStyle } from '../../src/condfmt/dxf';
import { withIconSet, withValueType } from '../../src/condfmt/ruleForm';

const sel = [{ r0: 0, c0: 0, r1: 9, c1: 1 }];
const form = (patch: Partial<RuleForm>): RuleForm => ({ ...newRuleForm(sel), ...patch });
const kind = (patch: Partial<RuleForm>) => {
  const r = formToRule(form(patch));
  return 'rule' in r ? r.rule.kind : r;
};
const rgb = (value: string) => ({ kind: 'rgb', value });

describe('form → rule per type', () => {
  it('a new form is a two-colour scale of its first and last points, without a format', () => {
    const r = formToRule(form({ dxf: { bold: true } }));
    expect(r).toEqual({
      rule: { id: 0, ranges: sel, priority: 1, stopIfTrue: false, kind: { type: 'colorScale', points: [{ value: { type: 'min' }, color: rgb('F8696B') }, { value: { type: 'max' }, color: rgb('63BE7B') }] } },
    });
  });

  it('data bar: the default lengths 0 and 100 are sent, 10 and 90 left out; defaults stay out', () => {
    expect(kind({ style: 'dataBar' })).toEqual({ type: 'dataBar', color: rgb('638EC6'), min: { type: 'autoMin' }, max: { type: 'autoMax' }, showValue: true, minLength: 0, maxLength: 100 });
    expect(kind({ style: 'dataBar', barLengths: [10, 90], barGradient: false, barOnly: true, barNegColor: '00FF00', barAxis: 'none' })).toEqual({
      type: 'dataBar', color: rgb('638EC6'), min: { type: 'autoMin' }, max: { type: 'autoMax' }, showValue: false, gradient: false, negativeColor: rgb('00FF00'), axis: 'none',
    });
    expect(kind({ style: 'dataBar', barMin: { type: 'num', value: 'ten' } })).toEqual({ error: 'value' });
  });

  it('icon set: the first threshold defaults to 0, greater only when a later one uses ">"', () => {
    const icons = [
      { type: 'percent', value: '', gt: true },
      { type: 'num', value: '=5', gt: false },
      { type: 'percentile', value: '80', gt: true },
    ];
    expect(kind({ style: 'iconSet', iconSet: '3Arrows', icons })).toEqual({
      type: 'iconSet', set: '3Arrows', thresholds: [{ type: 'percent', value: '0' }, { type: 'num', value: '5' }, { type: 'percentile', value: '80' }], reverse: false, showValue: true, greater: [false, false, true],
    });
    const k = kind({ style: 'iconSet', icons: icons.map((i) => ({ ...i, gt: false })) }) as Record<string, unknown>;
    expect('greater' in k).toBe(false);
  });

  it.each([
    ['10', false, 10],
    ['2.6', false, 3],
    ['1000', false, 1000],
    ['100', true, 100],
  ] as const)('top/bottom rank %s (percent %s) → %s', (rank, percent, n) => {
    expect(kind({ type: 'topBottom', rank, percent, bottom: true })).toEqual({ type: 'top10', rank: n, percent, bottom: true });
  });

  it.each([['0', false], ['1001', false], ['101', true], ['', false], ['x', false]] as const)('rank %j (percent %s) is refused', (rank, percent) => {
    expect(kind({ type: 'topBottom', rank, percent })).toEqual({ error: 'rank' });
  });

  it('the ten average choices', () => {
    expect(AVERAGES.map((average) => kind({ type: 'average', average }))).toEqual([
      { type: 'aboveAverage', above: true, equal: false },
      { type: 'aboveAverage', above: false, equal: false },
      { type: 'aboveAverage', above: true, equal: true },
      { type: 'aboveAverage', above: false, equal: true },
      ...[1, 2, 3].flatMap((stdDev) => [
        { type: 'aboveAverage', above: true, equal: false, stdDev },
        { type: 'aboveAverage', above: false, equal: false, stdDev },
      ]),
    ]);
  });

  it.each([
    [{ type: 'contains', op: 'between', v1: 'a', v2: '=B1' }, { type: 'cellIs', op: 'between', formulas: ['"a"', 'B1'] }],
    [{ type: 'contains', op: 'between', v1: '1', v2: '' }, { error: 'value' }],
    [{ type: 'contains', op: 'equal', v1: 'true' }, { type: 'cellIs', op: 'equal', formulas: ['TRUE'] }],
    [{ type: 'contains', containsWhat: 'specificText', textOp: 'endsWith', text: 'z' }, { type: 'endsWith', text: 'z' }],
    [{ type: 'contains', containsWhat: 'specificText', text: '' }, { error: 'value' }],
    [{ type: 'contains', containsWhat: 'noErrors' }, { type: 'notContainsErrors' }],
    [{ type: 'contains', containsWhat: 'dates', period: 'thisMonth' }, { type: 'timePeriod', period: 'thisMonth' }],
    [{ type: 'uniqueDup', unique: true }, { type: 'uniqueValues' }],
    [{ type: 'formula', formula: ' =A1>B1 ' }, { type: 'expression', formula: 'A1>B1' }],
    [{ type: 'formula', formula: '=' }, { error: 'formula' }],
  ] as [Partial<RuleForm>, unknown][])('%j → %j', (patch, expected) => {
    expect(kind(patch)).toEqual(expected);
  });

  it('text rules carry the format when it has a member', () => {
    const r = formToRule(form({ type: 'uniqueDup', dxf: { fill: rgb('FFC7CE') } as RuleForm['dxf'] })) as { rule: CfRule };
    expect(r.rule.dxf).toEqual({ fill: rgb('FFC7CE') });
    expect('dxf' in (formToRule(form({ type: 'uniqueDup' })) as { rule: CfRule }).rule).toBe(false);
  });
});

describe('stored rule → form', () => {
  it.each([
    ['"say ""hi"""', 'say "hi"'],
    ['12', '12'],
    ['TRUE', 'TRUE'],
    ['', ''],
    ['A1*2', '=A1*2'],
  ])('operand %s is shown as %s', (f, text) => {
    expect(enteredText(f)).toBe(text);
  });

  it.each<Partial<RuleForm>>([
    { style: 'scale3' },
    { style: 'dataBar', barGradient: false, barBorder: '112233', barLengths: [5, 95], barDirection: 'rightToLeft' },
    { style: 'iconSet', iconSet: '3Flags', icons: [{ type: 'min', value: '', gt: false }, { type: 'num', value: '5', gt: true }, { type: 'percent', value: '70', gt: false }] },
    { type: 'contains', op: 'notBetween', v1: 'x', v2: '=C1' },
    { type: 'contains', containsWhat: 'specificText', textOp: 'notContaining', text: 'q' },
    { type: 'topBottom', rank: '7', percent: true, bottom: true },
    ...AVERAGES.map((average) => ({ type: 'average' as const, average })),
    { type: 'uniqueDup', unique: true },
    { type: 'formula', formula: '=ISODD(A1)', stopIfTrue: true },
  ])('the form that made a rule comes back (%#)', (patch) => {
    const f = form({ id: 4, priority: 3, ...patch });
    const r = formToRule(f) as { rule: CfRule };
    expect(formToRule(ruleToForm(r.rule))).toEqual(r);
  });

  it('a two-point scale keeps the default midpoint; a bar without lengths shows 10 and 90; non-RGB colours fall back', () => {
    const scale = ruleToForm({ id: 1, ranges: sel, priority: 1, stopIfTrue: false, kind: { type: 'colorScale', points: [{ value: { type: 'min' }, color: { kind: 'theme', index: 4 } as never }, { value: { type: 'max' }, color: rgb('000000') as never }] } });
    expect(scale.points.map((p) => p.color)).toEqual(['FFFFFF', 'FFEB84', '000000']);
    const bar = ruleToForm({ id: 1, ranges: sel, priority: 1, stopIfTrue: false, kind: { type: 'dataBar', color: rgb('123456') as never, min: { type: 'min' }, max: { type: 'max' }, showValue: true } });
    expect([bar.barLengths, bar.barNegColor, bar.barAxisColor]).toEqual([[10, 90], 'FF0000', '000000']);
  });
});

describe('the format dialog\'s format', () => {
  it.each([
    [{}, { fontStyle: 'boldItalic' }, { bold: true, italic: true }],
    [{ bold: true, italic: true }, { fontStyle: 'regular' }, {}],
    [{ bold: true }, { fontStyle: 'italic' }, { italic: true }],
    [{ underline: true }, { underline: false }, {}],
    [{}, { fill: rgb('00B050') }, { fill: rgb('00B050') }],
    [{ fill: rgb('00B050') }, { fill: null }, {}],
    [{}, { numberFormat: '' }, {}],
    [{}, { outline: rgb('112233') }, { borders: { left: { style: 'thin', color: rgb('112233') }, right: { style: 'thin', color: rgb('112233') }, top: { style: 'thin', color: rgb('112233') }, bottom: { style: 'thin', color: rgb('112233') } } }],
  ] as const)('%j changed by %j is %j: unset members left out', (start, change, want) => {
    expect(editDxf(start as never, change as never)).toEqual(want);
  });

  it('reads back its font style and outline, and draws its sample', () => {
    const d = editDxf({}, { fontStyle: 'bold', strike: true, underline: true, outline: rgb('FF0000'), fontColor: rgb('0000FF') });
    expect([fontStyleOf(d), outlineOf(d), outlineOf({})]).toEqual(['bold', rgb('FF0000'), null]);
    expect(sampleStyle(d)).toEqual({ fontWeight: 'bold', textDecoration: 'underline line-through', color: '#0000FF', borderTop: '1px solid #FF0000', borderBottom: '1px solid #FF0000', borderLeft: '1px solid #FF0000', borderRight: '1px solid #FF0000' });
  });

  it('a rule whose format was cleared carries no format at all', () => {
    expect('dxf' in newRule(sel, { type: 'duplicateValues' }, {})).toBe(false);
    expect('dxf' in newRule(sel, { type: 'duplicateValues' }, { bold: false })).toBe(false);
  });
});

describe('the editor\'s field changes', () => {
  it('another icon set keeps the thresholds when it has as many icons, else takes its defaults', () => {
    const f = { ...newRuleForm(sel), icons: [{ type: 'num', value: '1', gt: true }, { type: 'num', value: '5', gt: false }, { type: 'num', value: '9', gt: false }] };
    expect(withIconSet(f, '3Arrows').icons).toBe(f.icons);
    expect(withIconSet(f, '5Rating').icons.map((i) => i.value)).toEqual(['0', '20', '40', '60', '80']);
  });

  it.each([
    [{ type: 'num', value: '7' }, 'percent', { type: 'percent', value: '7' }],
    [{ type: 'num', value: '7' }, 'min', { type: 'min', value: '' }],
    [{ type: 'max', value: '' }, 'formula', { type: 'formula', value: '' }],
  ])('%j as %s is %j', (v, type, want) => {
    expect(withValueType(v, type)).toEqual(want);
  });
});
