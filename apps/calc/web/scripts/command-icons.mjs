// The page's command icons at build time: the module "virtual:command-icons"
// holds the outline shapes of exactly the icons the command table names,
// taken from the icon set's node list, so the page carries no others and
// draws them as inline SVG (nothing fetched, no icon font).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const ID = 'virtual:command-icons';
const RESOLVED = `\0${ID}`;
const require = createRequire(import.meta.url);

/** The table's icon names, each once, sorted. */
function iconNames(table) {
  return [...new Set([...Object.values(table.commands), ...Object.values(table.families)])].sort();
}

/** `tablePath`: the JSON table {commands: {id: icon}, families: {idPrefix: icon}}. */
export function commandIcons(tablePath) {
  return {
    name: 'command-icons',
    resolveId: (id) => (id === ID ? RESOLVED : null),
    load(id) {
      if (id !== RESOLVED) return null;
      this.addWatchFile(tablePath);
      const table = JSON.parse(readFileSync(tablePath, 'utf8'));
      const all = JSON.parse(readFileSync(require.resolve('@tabler/icons/tabler-nodes-outline.json'), 'utf8'));
      const names = iconNames(table);
      const missing = names.filter((n) => !Object.hasOwn(all, n));
      if (missing.length > 0) this.error(`the icon set has no icon named ${missing.join(', ')}`);
      return `export default ${JSON.stringify(Object.fromEntries(names.map((n) => [n, all[n]])))};\n`;
    },
  };
}
