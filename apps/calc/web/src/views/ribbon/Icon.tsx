// The icon of a command, drawn as inline SVG from the one table that gives
// each command id its icon (icons.json; a family of generated ids such as
// "pictureTransparency30" shares the icon of its prefix).
import { h } from 'preact';
import shapes from 'virtual:command-icons';
import table from './icons.json';

const families = Object.entries(table.families as Record<string, string>);

/** The icon name of a command id, or undefined when the table gives it none. */
export function iconName(id: string): string | undefined {
  const own = (table.commands as Record<string, string>)[id];
  if (own !== undefined) return own;
  return families.find(([prefix]) => id.startsWith(prefix))?.[1];
}

/** The command's icon, hidden from assistive technology (the label names the button); nothing when it has none. */
export function CommandIcon({ id }: { id: string }) {
  const name = iconName(id);
  const nodes = name === undefined ? undefined : shapes[name];
  if (!nodes) return null;
  return (
    <svg class="mv-icon" data-icon={name} viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">
      {nodes.map(([tag, attrs], i) => h(tag, { key: i, ...attrs }))}
    </svg>
  );
}
