import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import calc from '../../src/i18n/calc/locales/en.json';
import { ERROR_KEYS, refusalText } from '../../src/store/refusals';

const en: Record<string, string> = calc;
const t = (key: string) => en[key] ?? `<missing ${key}>`;
const root = join(__dirname, '../../../../..');
const source = (path: string) => readFileSync(join(root, path), 'utf8');

// Every code the back end answers with, read from where it names them, so a
// code added there without a sentence here fails.
const codes = [
  ...source('model-sheet/src/workbook/errors.cpp').matchAll(/"([a-z]+(?:_[a-z]+)+)"/g),
  ...source('apps/calc/core/src/dispatch/error.cpp').matchAll(/return "([a-z_]+)"/g),
  ...source('apps/calc/core/include/calc_core/dispatch/error.h').matchAll(/\{"([a-z_]+)"/g),
].map((m) => m[1]);

describe('the sentence of a refusal', () => {
  it('reads the back end codes', () => {
    expect(codes).toEqual(expect.arrayContaining(['invalid_pivot', 'unknown_sheet', 'bad_request', 'internal', 'duplicate_name']));
  });

  it.each([...new Set(codes)])('%s has a catalog sentence of its own', (code) => {
    expect(ERROR_KEYS[code], code).toBeDefined();
    expect(en[ERROR_KEYS[code]], ERROR_KEYS[code]).toMatch(/^[A-Z].*[.!]$/);
  });

  it.each([
    ['invalid_pivot', 'invalid pivot table: the source needs a name in every header cell', en['calc.error.pivotHeaders']],
    ['invalid_pivot', 'invalid pivot table: the source range does not exist', en['calc.error.pivotSourceGone']],
    ['invalid_pivot', 'invalid pivot table: no such field', en['calc.error.invalidPivot']],
    ['duplicate_sheet', 'a sheet named Data already exists', en['calc.error.duplicateSheet']],
    ['some_new_code', 'a text of the back end', en['calc.error.generic']],
    ['', '', en['calc.error.generic']],
  ])('%s "%s" shows its sentence, never the code or the text', (code, message, shown) => {
    const text = refusalText(code, message, t);
    expect(text).toBe(shown);
    if (code) expect(text).not.toContain(code);
    expect(text).not.toContain(message || '\u0000');
  });
});
