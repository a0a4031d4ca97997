import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import shapes from 'virtual:command-icons';
import table from '../../src/views/ribbon/icons.json';
import { CommandIcon, iconName } from '../../src/views/ribbon/Icon';
import { ribbonTabs, type FunctionMenu } from '../../src/views/ribbon/tabs';

// The ribbon's items that are fields rather than buttons: they carry no icon.
const FIELDS = new Set(['fontFamily', 'fontSize', 'zoom', 'language', 'chartCurrentSelection']);
const FUNCTION_MENUS: FunctionMenu[] = ['autosum', 'recent', 'financial', 'logical', 'text', 'datetime', 'lookup', 'math', 'more'];

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((f) => {
    const p = join(dir, f);
    return statSync(p).isDirectory() ? files(p) : /\.tsx$/.test(f) ? [p] : [];
  });
}

/** Every command id a ribbon button or ribbon menu entry stands for. */
function ribbonIds(): string[] {
  const ids = new Set<string>(['cf-menu', 'useInFormula', ...FUNCTION_MENUS.map((m) => `fnMenu-${m}`)]);
  for (const tab of ribbonTabs())
    for (const group of tab.groups)
      for (const item of group.items) {
        if (typeof item === 'string') ids.add(item);
        else if (item && 'menu' in item) [item.menu, ...item.items].forEach((id) => id !== null && ids.add(id));
      }
  // Buttons that controls of their own draw, named in their markup.
  for (const f of files(join(__dirname, '../../src')))
    for (const m of readFileSync(f, 'utf8').matchAll(/data-cmd="([\w-]+)"/g)) ids.add(m[1]);
  return [...ids].filter((id) => !FIELDS.has(id)).sort();
}

describe('command icons', () => {
  it('give every ribbon button and ribbon menu entry an icon', () => {
    const ids = ribbonIds();
    expect(ids.length).toBeGreaterThan(250);
    expect(ids.filter((id) => iconName(id) === undefined)).toEqual([]);
  });

  it('name only icons the build carries, and the build carries no others', () => {
    const named = new Set([...Object.values(table.commands), ...Object.values(table.families)]);
    expect([...named].filter((n) => !(n in shapes) || shapes[n].length === 0)).toEqual([]);
    expect(Object.keys(shapes).filter((n) => !named.has(n))).toEqual([]);
  });

  it('find a generated id by its family and nothing for an unknown one', () => {
    expect([iconName('bold'), iconName('pictureTransparency30'), iconName('pictureWeight0_25'), iconName('no-such-command')]).toEqual(['bold', table.families.pictureTransparency, table.families.pictureWeight, undefined]);
  });

  it('draw as an SVG of the icon shapes, hidden from assistive technology', () => {
    const svg = CommandIcon({ id: 'bold' }) as { type: string; props: Record<string, unknown> & { children: { type: string; props: Record<string, string> }[] } };
    expect(svg.type).toBe('svg');
    expect(svg.props['aria-hidden']).toBe('true');
    expect(svg.props.children.map((c) => [c.type, c.props.d])).toEqual(shapes.bold.map(([tag, attrs]) => [tag, attrs.d]));
    expect(CommandIcon({ id: 'no-such-command' })).toBeNull();
  });
});
