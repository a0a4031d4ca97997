// The page's core (the store, the views, the grid, the protocol) and the libraries it builds on import
// no feature folder, types included: the features plug into the core through its registries, and
// one list beside the page's start names them.

import { describe, expect, it } from 'vitest';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const SRC = fileURLToPath(new URL('../../src', import.meta.url));
// The problem report is the window's own service (the Help menu and the File view offer it) and builds
// on nothing of the page; the formulas, number formats, clipboard and languages are libraries.
const CORE = ['store', 'views', 'grid', 'protocol', 'formula', 'format', 'clipboard', 'i18n', 'report'];
const FEATURES = readdirSync(SRC).filter((f) => statSync(join(SRC, f)).isDirectory() && !CORE.includes(f));

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((f) => {
    const path = join(dir, f);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(f) ? [path] : [];
  });
}

/** The modules a source names: static imports and re-exports, imports for effect, dynamic imports. */
function specifiers(text: string): string[] {
  const code = text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/^\s*\/\/.*$/gm, '');
  const out: string[] = [];
  for (const re of [/^\s*(?:import|export)\b[^;'"]*?\bfrom\s*['"]([^'"]+)['"]/gm, /^\s*import\s*['"]([^'"]+)['"]/gm, /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g]) {
    for (const m of code.matchAll(re)) out.push(m[1]);
  }
  return out;
}

/** The top folder of src a relative specifier of `file` lands in, or null outside src's folders. */
function folderOf(file: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const rel = relative(SRC, resolve(dirname(file), specifier)).split(/[\\/]/);
  return rel.length > 1 && !rel[0].startsWith('..') ? rel[0] : null;
}

describe('layers', () => {
  it('the reader finds every kind of import and the feature folders are the page’s features', () => {
    const text = [
      "import type { A } from '../pivot/types';",
      "import {\n  B,\n  C,\n} from '../../charts/controller';",
      "export { D } from './local';",
      "import '../print/PrintTitles';",
      'const e = () => import("../ai/Pane");',
      "// import { F } from '../tables/logic';",
      "const s = 'x'; import { G } from '../names/dialogs';",
    ].join('\n');
    expect(specifiers(text)).toEqual(['../pivot/types', '../../charts/controller', './local', '../print/PrintTitles', '../ai/Pane']);
    for (const f of ['sortfilter', 'pivot', 'charts', 'names', 'datatools', 'annotations', 'tables', 'pictures', 'slicer', 'sparkline', 'condfmt', 'print', 'protection', 'ai', 'connections'])
      expect(FEATURES).toContain(f);
  });

  it('no file of the core imports a feature folder', () => {
    const found: Record<string, string[]> = {};
    for (const dir of CORE) {
      for (const file of sources(join(SRC, dir))) {
        const reached = specifiers(readFileSync(file, 'utf8'))
          .map((s) => folderOf(file, s))
          .filter((f): f is string => !!f && FEATURES.includes(f));
        if (reached.length) found[relative(SRC, file)] = [...new Set(reached)].sort();
      }
    }
    expect(found).toEqual({});
  });
});
