// Lists, per language and catalog set, the English keys a translation still
// lacks (they show in English until it has them). A report, not a check:
// `node scripts/i18n-coverage.mjs` (add --keys to list the keys themselves).
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '../src/i18n');
const listKeys = process.argv.includes('--keys');
const read = (p) => JSON.parse(readFileSync(p, 'utf8'));
const PLURAL = /\.(zero|one|two|few|many|other)$/;

for (const set of ['common', 'calc']) {
  const dir = join(root, set, 'locales');
  const en = read(join(dir, 'en.json'));
  // A plural text counts once, by its base key, whatever forms a language has.
  const base = (k) => (PLURAL.test(k) && `${k.replace(PLURAL, '')}.other` in en && `${k.replace(PLURAL, '')}.one` in en ? k.replace(PLURAL, '') : k);
  const wanted = [...new Set(Object.keys(en).map(base))];
  for (const f of readdirSync(dir).filter((f) => f.endsWith('.json') && f !== 'en.json').sort()) {
    const have = new Set(Object.keys(read(join(dir, f))).map(base));
    const missing = wanted.filter((k) => !have.has(k));
    const pct = ((100 * (wanted.length - missing.length)) / wanted.length).toFixed(1);
    console.log(`${f.replace('.json', '').padEnd(3)} ${set.padEnd(6)} ${String(wanted.length - missing.length).padStart(5)}/${wanted.length} (${pct} %)${missing.length ? `, ${missing.length} missing` : ''}`);
    if (listKeys) for (const k of missing) console.log(`    ${k}`);
  }
}
