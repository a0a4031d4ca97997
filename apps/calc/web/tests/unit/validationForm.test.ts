import { describe, expect, it } from 'vitest';
import { defaultValidationForm, displayValue, formToValidation, validationToForm, validationValue, type ValidationForm } from '../../src/condfmt/validation';

const sel = [{ r0: 0, c0: 0, r1: 4, c1: 0 }];
const form = (patch: Partial<ValidationForm>): ValidationForm => ({ ...defaultValidationForm(), ...patch });

describe('validation values', () => {
  it.each([
    ['date', '31.12.2024', '45657'],
    ['date', '2024-12-31', '45657'],
    ['date', '12/31/2024', '45657'],
    ['date', '1/1/1900', '2'],
    ['date', '=TODAY()', '=TODAY()'],
    ['date', '45000', '45000'],
    ['date', '31.02.2024', null],
    ['date', 'tomorrow', null],
    ['time', '13:30', '0.5625'],
    ['time', '6:00:30', '0.2503472222'],
    ['time', '24:00', null],
    ['whole', ' 7 ', '7'],
    ['whole', '=B1*2', 'B1*2'],
    ['whole', '=', null],
    ['decimal', 'abc', null],
    ['textLength', '', null],
  ] as const)('%s %j → %j', (allow, text, value) => {
    expect(validationValue(allow, text)).toBe(value);
  });

  it.each([
    ['date', '45657', '2024-12-31'],
    ['time', '0.5625', '13:30'],
    ['time', '0.2503472222', '06:00:30'],
    ['whole', '7', '7'],
    ['date', 'TODAY()', '=TODAY()'],
  ])('%s %s is shown as %s', (type, f, text) => {
    expect(displayValue(type, f)).toBe(text);
  });
});

describe('the dialog form as a rule', () => {
  it('a list of a and b among blanks', () => {
    const r = formToValidation(form({ allow: 'list', source: ' , a,, b , ' }), sel);
    expect(r).toEqual({
      validation: { ranges: sel, kind: { type: 'list', source: { type: 'literal', values: ['a', 'b'] } }, allowBlank: true, showDropdown: true, showInput: true, showError: true, errorStyle: 'stop' },
    });
  });

  it.each([
    [{ allow: 'list', source: ' , ,' }, 'source'],
    [{ allow: 'list', source: '= ' }, 'source'],
    [{ allow: 'custom', formula: '=' }, 'formula'],
    [{ allow: 'whole', op: 'between', f1: '1', f2: '' }, 'value'],
    [{ allow: 'date', op: 'greaterThan', f1: 'soon' }, 'value'],
  ] as const)('%j fails with %s', (patch, error) => {
    expect(formToValidation(form(patch), sel)).toEqual({ error });
  });

  it('"any" without an input message is a removal; with one it is a rule', () => {
    expect(formToValidation(form({ inputTitle: '  ' }), sel)).toEqual({ remove: true });
    const r = formToValidation(form({ inputMessage: 'Type <b>a</b>' }), sel) as { validation: { kind: unknown; inputMessage: string } };
    expect(r.validation.kind).toEqual({ type: 'any' });
    expect(r.validation.inputMessage).toBe('Type <b>a</b>');
  });

  it('a single operand leaves f2 out; the drop-down is only for lists; blank texts stay out', () => {
    const r = formToValidation(form({ allow: 'time', op: 'lessThan', f1: '13:30', f2: 'junk', errorTitle: 'Late', errorMessage: ' ' }), sel) as { validation: Record<string, unknown> };
    expect(r.validation.kind).toEqual({ type: 'time', op: 'lessThan', f1: '0.5625' });
    expect(r.validation.showDropdown).toBe(false);
    expect(r.validation.errorTitle).toBe('Late');
    expect('errorMessage' in r.validation).toBe(false);
  });

  it.each([
    form({ allow: 'list', source: 'a,b' }),
    form({ allow: 'list', source: '=$A$1:$A$5', showDropdown: false }),
    form({ allow: 'custom', formula: '=A1>0' }),
    form({ allow: 'date', op: 'between', f1: '2024-01-01', f2: '2024-12-31', errorStyle: 'warning', errorTitle: 'T', errorMessage: 'M' }),
    form({ allow: 'time', op: 'greaterThanOrEqual', f1: '08:15' }),
    form({ allow: 'whole', op: 'notBetween', f1: '1', f2: '=B1', inputTitle: 'i', inputMessage: 'm' }),
  ])('a stored rule opens as the form that made it (%#)', (f) => {
    const r = formToValidation(f, sel) as { validation: Parameters<typeof validationToForm>[0] };
    expect(validationToForm(r.validation)).toEqual(f);
  });
});
