import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import common from '../../src/i18n/common/locales/en.json';
import calc from '../../src/i18n/calc/locales/en.json';
import { LANGUAGES as languages } from '../../src/i18n/languages';

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((f) => {
    const p = join(dir, f);
    return statSync(p).isDirectory() ? files(p) : /\.tsx?$/.test(f) ? [p] : [];
  });
}

describe('the English catalog', () => {
  const en: Record<string, string> = { ...common, ...calc };
  const has = (k: string) => k in en || `${k}.other` in en;
  it('holds every key the page looks up', () => {
    const missing = new Set<string>();
    for (const f of files(join(__dirname, '../../src'))) {
      const src = readFileSync(f, 'utf8');
      for (const m of src.matchAll(/\bt\(\s*'([a-zA-Z][\w.]*)'/g)) if (!has(m[1])) missing.add(m[1]);
      for (const m of src.matchAll(/label: '([a-z]+\.[\w.]+)'/g)) if (!has(m[1])) missing.add(m[1]);
      for (const m of src.matchAll(/'((?:sc|calc|cmd)\.[a-z]+\.[\w]+|sc\.group\.\w+)'/g)) if (!has(m[1])) missing.add(m[1]);
    }
    expect([...missing]).toEqual([]);
  });

  it('common keys live in the common set and calc keys in the calc set', () => {
    expect(Object.keys(common).filter((k) => k.startsWith('calc.'))).toEqual([]);
    expect(Object.keys(calc).filter((k) => !k.startsWith('calc.'))).toEqual([]);
  });
});

// Every translated catalog beside English, found on disk: one row per
// language and set, so a language added later is checked without a new test.
const SETS = ['common', 'calc'] as const;
const localesDir = (set: string) => join(__dirname, `../../src/i18n/${set}/locales`);
const english: Record<string, Record<string, string>> = { common, calc };
const foreign = SETS.flatMap((set) =>
  readdirSync(localesDir(set))
    .filter((f) => f.endsWith('.json') && f !== 'en.json')
    .map((f) => ({ set, lang: f.replace(/\.json$/, '') })),
);
const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
const PLURAL = /\.(zero|one|two|few|many|other)$/;

describe.each(foreign)('the $lang $set catalog', ({ set, lang }) => {
  const cat: Record<string, string> = JSON.parse(readFileSync(join(localesDir(set), `${lang}.json`), 'utf8'));
  const en = english[set];
  const tag = (languages.find((l) => l.id === lang) ?? { tag: lang }).tag;
  const categories = new Intl.PluralRules(tag).resolvedOptions().pluralCategories;
  // A plural text is one English gives in both its forms ("….one", "….other");
  // a key that merely ends in ".other" (a choice named Other) is not.
  const englishPlurals = new Set(Object.keys(en).filter((k) => k.endsWith('.one') && `${k.slice(0, -4)}.other` in en).map((k) => k.slice(0, -4)));
  const pluralBases = (keys: string[]) => new Set(keys.filter((k) => PLURAL.test(k) && englishPlurals.has(k.replace(PLURAL, ''))).map((k) => k.replace(PLURAL, '')));

  it('is a language of the table, with only texts', () => {
    expect(languages.some((l) => l.id === lang)).toBe(true);
    expect(Object.values(cat).filter((v) => typeof v !== 'string')).toEqual([]);
  });
  it('has no key English lacks, beyond its own plural forms', () => {
    const bases = pluralBases(Object.keys(en));
    expect(Object.keys(cat).filter((k) => !(k in en) && !(PLURAL.test(k) && bases.has(k.replace(PLURAL, ''))))).toEqual([]);
  });
  it('has every English text, a plural one in its own forms', () => {
    // A text missing here shows in English: every one English gains needs its translation too.
    const own = pluralBases(Object.keys(cat));
    const missing = Object.keys(en).filter((k) => {
      if (k in cat) return false;
      const base = k.replace(PLURAL, '');
      return !(PLURAL.test(k) && englishPlurals.has(base) && own.has(base));
    });
    expect(missing).toEqual([]);
  });
  it("keeps English's placeholders in every text", () => {
    // A plural form may leave out {count} ("one file"); every other
    // placeholder is English's, compared with English's "other" form where
    // English has no form of that category.
    const wrong = Object.keys(cat).filter((k) => {
      const plural = PLURAL.test(k) && englishPlurals.has(k.replace(PLURAL, ''));
      const base = k in en ? k : plural ? `${k.replace(PLURAL, '')}.other` : k;
      if (!(base in en)) return false;
      const strip = (list: string[]) => (plural ? list.filter((p) => p !== 'count') : list).join();
      return strip(placeholders(cat[k])) !== strip(placeholders(en[base]));
    });
    expect(wrong).toEqual([]);
  });
  it("gives each plural text exactly the language's categories", () => {
    const wrong: string[] = [];
    for (const base of pluralBases(Object.keys(cat))) {
      const have = Object.keys(cat).filter((k) => k.startsWith(`${base}.`) && PLURAL.test(k)).map((k) => k.slice(base.length + 1));
      if ([...have].sort().join() !== [...categories].sort().join()) wrong.push(`${base}: ${have.join(',')}`);
    }
    expect(wrong).toEqual([]);
  });
  it('names the number in every plural form that stands for more than one number', () => {
    // Only a category that covers a single number ("one" in English) may leave
    // out {count}; Croatian "one" also covers 21 and 101, so its text must say which.
    const rules = new Intl.PluralRules(tag);
    const covered = new Map<string, Set<number>>();
    for (let n = 0; n <= 1000; n++) {
      const c = rules.select(n);
      covered.set(c, (covered.get(c) ?? new Set()).add(n));
    }
    const bases = pluralBases(Object.keys(cat));
    const wrong = Object.keys(cat).filter((k) => {
      const m = PLURAL.exec(k);
      return !!m && bases.has(k.replace(PLURAL, '')) && (covered.get(m[1])?.size ?? 0) > 1 && !cat[k].includes('{count}');
    });
    expect(wrong).toEqual([]);
  });
  it('holds no markup', () => {
    expect(Object.keys(cat).filter((k) => /<\/?[a-z][^>]*>/i.test(cat[k]))).toEqual([]);
  });
});
