// The Data Validation dialog's model: its form, the rule it builds (or the
// removal it asks for), and a stored rule shown back in the form. Dates are
// serial numbers (days after 30 December 1899), times fractions of a day.

import type { ErrorStyle, Rect, Validation, ValidationKind } from '../protocol/types';

export type { ErrorStyle, Validation, ValidationKind } from '../protocol/types';
export { needsVerdict, validationAt, type ValidationAlert } from '../store/validation';

export type Allow = 'any' | 'whole' | 'decimal' | 'list' | 'date' | 'time' | 'textLength' | 'custom';

export interface ValidationForm {
  allow: Allow;
  op: string;
  allowBlank: boolean;
  showDropdown: boolean;
  showInput: boolean;
  showError: boolean;
  errorStyle: ErrorStyle;
  f1: string;
  f2: string;
  source: string;
  formula: string;
  inputTitle: string;
  inputMessage: string;
  errorTitle: string;
  errorMessage: string;
}

export function defaultValidationForm(): ValidationForm {
  return {
    allow: 'any',
    op: 'between',
    allowBlank: true,
    showDropdown: true,
    showInput: true,
    showError: true,
    errorStyle: 'stop',
    f1: '',
    f2: '',
    source: '',
    formula: '',
    inputTitle: '',
    inputMessage: '',
    errorTitle: '',
    errorMessage: '',
  };
}

const EPOCH = Date.UTC(1899, 11, 30);
const DAY = 86400000;

function serial(y: number, m: number, d: number): number | null {
  const t = Date.UTC(y, m - 1, d);
  const back = new Date(t);
  if (back.getUTCFullYear() !== y || back.getUTCMonth() !== m - 1 || back.getUTCDate() !== d) return null;
  return Math.round((t - EPOCH) / DAY);
}

/** A date typed as yyyy-mm-dd, d.m.yyyy or m/d/yyyy as its serial number. */
export function parseDate(text: string): number | null {
  let m = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(text);
  if (m) return serial(+m[1], +m[2], +m[3]);
  m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
  if (m) return serial(+m[3], +m[2], +m[1]);
  m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(text);
  if (m) return serial(+m[3], +m[1], +m[2]);
  return null;
}

/** A time typed as h:mm or h:mm:ss as the fraction of a day (10 decimals). */
export function parseTime(text: string): number | null {
  const m = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/.exec(text);
  if (!m) return null;
  const [h, min, s] = [+m[1], +m[2], +(m[3] ?? 0)];
  if (h > 23 || min > 59 || s > 59) return null;
  return Math.round(((h * 3600 + min * 60 + s) / 86400) * 1e10) / 1e10;
}

const isNumber = (s: string) => s !== '' && Number.isFinite(Number(s));

/** One typed value as the formula text the rule stores, or null. */
export function validationValue(allow: Allow, text: string): string | null {
  const s = text.trim();
  if (s === '') return null;
  if (allow === 'date' || allow === 'time') {
    if (s.startsWith('=') || isNumber(s)) return s;
    const t = parseTime(s);
    if (t !== null) return String(t);
    const d = parseDate(s);
    return d === null ? null : String(d);
  }
  if (s.startsWith('=')) return s.slice(1).trim() || null;
  return isNumber(s) ? s : null;
}

export type FormResult = { validation: Validation } | { remove: true } | { error: 'source' | 'formula' | 'value' };

/** OK: the rule over the selection, a removal for "any" without a message, or the failed check. */
export function formToValidation(form: ValidationForm, ranges: Rect[]): FormResult {
  let kind: ValidationKind;
  switch (form.allow) {
    case 'any':
      if (form.inputTitle.trim() === '' && form.inputMessage.trim() === '') return { remove: true };
      kind = { type: 'any' };
      break;
    case 'list': {
      const src = form.source.trim();
      if (src === '') return { error: 'source' };
      if (src.startsWith('=')) {
        const formula = src.slice(1).trim();
        if (formula === '') return { error: 'source' };
        kind = { type: 'list', source: { type: 'formula', formula } };
      } else {
        const values = src
          .split(',')
          .map((v) => v.trim())
          .filter((v) => v !== '');
        if (values.length === 0) return { error: 'source' };
        kind = { type: 'list', source: { type: 'literal', values } };
      }
      break;
    }
    case 'custom': {
      const formula = form.formula.trim().replace(/^=/, '');
      if (formula === '') return { error: 'formula' };
      kind = { type: 'custom', formula };
      break;
    }
    default: {
      const two = form.op === 'between' || form.op === 'notBetween';
      const f1 = validationValue(form.allow, form.f1);
      const f2 = two ? validationValue(form.allow, form.f2) : undefined;
      if (f1 === null || f2 === null) return { error: 'value' };
      kind = two ? { type: form.allow, op: form.op, f1, f2: f2! } : { type: form.allow, op: form.op, f1 };
    }
  }
  const v: Validation = {
    ranges,
    kind,
    allowBlank: form.allowBlank,
    showDropdown: form.allow === 'list' ? form.showDropdown : false,
    showInput: form.showInput,
    showError: form.showError,
    errorStyle: form.errorStyle,
  };
  for (const k of ['inputTitle', 'inputMessage', 'errorTitle', 'errorMessage'] as const) if (form[k].trim() !== '') v[k] = form[k];
  return { validation: v };
}

const pad = (n: number) => String(n).padStart(2, '0');

/** A stored value as the form shows it: dates as yyyy-mm-dd, times as hh:mm(:ss). */
export function displayValue(type: string, f: string): string {
  if (!isNumber(f)) return `=${f}`;
  const n = Number(f);
  if (type === 'date') {
    const d = new Date(EPOCH + Math.floor(n) * DAY);
    return `${d.getUTCFullYear()}-${pad(d.getUTCMonth() + 1)}-${pad(d.getUTCDate())}`;
  }
  if (type === 'time') {
    const secs = Math.round((n - Math.floor(n)) * 86400);
    const [h, m, s] = [Math.floor(secs / 3600) % 24, Math.floor(secs / 60) % 60, secs % 60];
    return s === 0 ? `${pad(h)}:${pad(m)}` : `${pad(h)}:${pad(m)}:${pad(s)}`;
  }
  return f;
}

/** A stored rule in the form. */
export function validationToForm(v: Validation): ValidationForm {
  const form: ValidationForm = {
    ...defaultValidationForm(),
    allow: v.kind.type,
    allowBlank: v.allowBlank,
    // The drop-down box belongs to lists; other kinds store false and show the default.
    showDropdown: v.kind.type === 'list' ? v.showDropdown : true,
    showInput: v.showInput,
    showError: v.showError,
    errorStyle: v.errorStyle ?? 'stop',
    inputTitle: v.inputTitle ?? '',
    inputMessage: v.inputMessage ?? '',
    errorTitle: v.errorTitle ?? '',
    errorMessage: v.errorMessage ?? '',
  };
  const k = v.kind;
  if (k.type === 'list') form.source = k.source.type === 'literal' ? k.source.values.join(',') : `=${k.source.formula}`;
  else if (k.type === 'custom') form.formula = `=${k.formula}`;
  else if (k.type !== 'any') {
    form.op = k.op;
    form.f1 = displayValue(k.type, k.f1);
    form.f2 = k.f2 === undefined ? '' : displayValue(k.type, k.f2);
  }
  return form;
}
