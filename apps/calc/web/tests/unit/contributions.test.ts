// The features' contributions to the window: the commands (ids in the order the map holds them, with
// what each shows), the dialog kinds, the ribbon's tabs and groups, the context menus, the store's
// controllers and the frame's feature views (panes, status items, overlays). The features register
// these themselves; this record holds that registering them keeps the window as it was.

import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { COLUMN_MENU, ROW_MENU, SHEET_MENU, cellMenu } from '../../src/views/menus';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { makeCommands, type FrameUi } from '../../src/views/commands';
import { DIALOGS } from '../../src/views/dialogs/Router';
import { CONTEXTUAL_IDS, ribbonTabs, type RibbonItem } from '../../src/views/ribbon/tabs';
import { contextualTabIds, ribbonControl } from '../../src/views/ribbon/controls';
import { cellDropDowns, cellPresses, framePaint, panePaint, selectAllParts } from '../../src/views/grid/contributions';
import { slotViews, type Slot } from '../../src/views/slots';

const ui = { openHelp() {}, openBackstage() {}, closeBackstage() {}, toggleFormulaBar() {}, formulaBarShown: () => true, toggleRibbonCollapsed() {}, newWindow() {}, closeWindow() {}, openFile() {}, startRename() {} } as FrameUi;

function record() {
  const store = new CalcStore(new CalcApi({ dispatch: async () => ({ ok: { type: 'info' } }) }), null, (k) => k);
  const commands = [...makeCommands(store, ui).values()].map((c) => [c.id, c.label, c.shortcut ?? '', c.title ?? '', c.testId ?? '', !!c.run, !!c.enabled, !!c.pressed].join(' '));
  const dialogs = Object.keys(DIALOGS).sort();
  const ribbon = ribbonTabs().map((t) => [t.id, ...t.groups.map((g) => `${g.label}: ${JSON.stringify(g.items)}`)]);
  const menus = { cell: cellMenu(false), tableCell: cellMenu(true), column: COLUMN_MENU, row: ROW_MENU, sheet: SHEET_MENU };
  store.setInfo({ sheets: [{ id: 1, name: 'S' }], styles: [{}], revision: 0, activeSheet: 1 });
  const paint = { frame: Object.keys(framePaint(store, 1, (k) => k)).sort(), pane: Object.keys(panePaint(store, 1)).sort() };
  const grid = { paint, presses: cellPresses().map((f) => f.name), dropDowns: cellDropDowns().map((f) => f.name), selectAll: selectAllParts().map((f) => f.name) };
  const controllers = Object.entries(store.controllers).map(([key, c]) => `${key} ${typeof c === 'function' ? 'function' : c.constructor.name}`);
  const slots = Object.fromEntries((['bar', 'pane', 'statusStart', 'status', 'overlay', 'dialog', 'gridLayer', 'objectLayer', 'cellEditor'] as Slot[]).map((s) => [s, slotViews(s).map((v) => v.name)]));
  return { commands, dialogs, ribbon, menus, controllers, slots, grid };
}

describe('contributions', () => {
  it('the commands, dialogs, ribbon, menus, controllers and frame views are the window’s, in the same order', () => {
    const want = JSON.parse(readFileSync(new URL('./fixtures/contributions.json', import.meta.url), 'utf8'));
    const got = record();
    expect(got.commands).toEqual(want.commands);
    expect(got.dialogs).toEqual(want.dialogs);
    expect(got.ribbon).toEqual(want.ribbon);
    expect(got.menus).toEqual(want.menus);
    expect(got.controllers).toEqual(want.controllers);
    expect(got.slots).toEqual(want.slots);
    expect(got.grid).toEqual(want.grid);
  });

  it('every feature item of the ribbon has its control, every contextual tab its test of when it shows', () => {
    const own = ['menu', 'zoom', 'language', 'fnMenu'];
    const items = ribbonTabs().flatMap((t) => t.groups.flatMap((g) => g.items)).filter((i): i is Exclude<RibbonItem, string | null | false> => typeof i === 'object' && i !== null);
    const featureItems = items.filter((i) => !own.some((k) => k in i));
    expect(featureItems.length).toBeGreaterThan(10);
    for (const i of featureItems) expect(ribbonControl(i), JSON.stringify(i)).toBeDefined();
    expect([...contextualTabIds()].sort()).toEqual([...CONTEXTUAL_IDS].sort());
  });
});
