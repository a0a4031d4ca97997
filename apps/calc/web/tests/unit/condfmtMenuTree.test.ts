import { describe, expect, it } from 'vitest';
import '../../src/views/commands';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { cfMenu, cfMenuEntries } from '../../src/condfmt/menu';
import { isSeparator, type MenuEntry } from '../../src/views/Menu';

const envelope = { ok: { type: 'patch', envelope: { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true } } };

function setup() {
  const sent: Record<string, unknown>[] = [];
  const store = new CalcStore(new CalcApi({ dispatch: async (r) => (sent.push(r), envelope) }), null, (k) => k);
  const table = { id: 3, name: 'Sales', r0: 1, c0: 1, r1: 6, c1: 3, headerRow: true, totalsRow: true, columns: [] };
  store.setInfo({ sheets: [{ id: 1, name: 'Sheet1', tables: [table] } as never], styles: [{}], revision: 0, activeSheet: 1 });
  const select = (row: number, col: number) => store.select({ anchor: { row, col }, focus: { row, col } });
  return { store, sent, select };
}

/** A level as ids, '-' for a separator and '-Label' for a labelled one. */
const ids = (list: MenuEntry[]) => list.map((e) => (isSeparator(e) ? `-${e.label ?? ''}` : e.id));
const sub = (list: MenuEntry[], id: string) => (list.find((e) => !isSeparator(e) && e.id === id) as Extract<MenuEntry, { id: string }>).submenu!;

describe('the Conditional Formatting menu', () => {
  it('holds its five rule submenus, New Rule…, Clear Rules and Manage Rules… in order', () => {
    const { store, select } = setup();
    select(9, 9);
    const menu = cfMenu(store);
    expect(ids(menu)).toEqual(['cf-highlight', 'cf-topBottom', 'cf-bars', 'cf-scales', 'cf-icons', '-', 'cf-new-rule', 'cf-clear', 'cf-manage']);
    expect(ids(sub(menu, 'cf-highlight'))).toEqual([
      ...['greaterThan', 'lessThan', 'between', 'equalTo', 'textContains', 'dateOccurring', 'duplicateValues'].map((q) => `cf-quick-${q}`),
      '-',
      'cf-more-highlight',
    ]);
    expect(ids(sub(menu, 'cf-topBottom'))).toEqual([...['top10', 'top10Percent', 'bottom10', 'bottom10Percent', 'aboveAverage', 'belowAverage'].map((q) => `cf-quick-${q}`), '-', 'cf-more-topBottom']);
    const colors = ['blue', 'green', 'red', 'orange', 'lightBlue', 'purple'];
    expect(ids(sub(menu, 'cf-bars'))).toEqual([
      '-Gradient Fill',
      ...colors.map((c) => `cf-bar-gradient-${c}`),
      '-Solid Fill',
      ...colors.map((c) => `cf-bar-solid-${c}`),
      '-',
      'cf-more-bars',
    ]);
    expect(ids(sub(menu, 'cf-scales'))).toHaveLength(14);
    expect(ids(sub(menu, 'cf-icons')).filter((x) => x.startsWith('-'))).toEqual(['-Directional', '-Shapes', '-Indicators', '-Ratings', '-']);
    expect(ids(sub(menu, 'cf-clear'))).toEqual(['cf-clear-selection', 'cf-clear-sheet']);
  });

  it('offers the table entry of Clear Rules only under a table', () => {
    const { store, select } = setup();
    select(4, 2);
    const clear = sub(cfMenu(store), 'cf-clear');
    expect(ids(clear)).toEqual(['cf-clear-selection', 'cf-clear-sheet', 'cf-clear-table']);
    expect(clear.map((e) => !isSeparator(e) && !!e.disabled)).toEqual([false, false, false]);
  });

  it('draws the presets: a gradient and a solid bar, a scale from the highest value down', () => {
    const { store } = setup();
    const pic = (id: string) => (cfMenuEntries(store).find((e) => !isSeparator(e) && e.id === id) as { picture?: string }).picture;
    expect([pic('cf-bar-gradient-blue'), pic('cf-bar-solid-red'), pic('cf-scale-gyr')]).toEqual([
      'linear-gradient(to right, #638EC6, #fff)',
      '#FF555A',
      'linear-gradient(to bottom, #63BE7B, #FFEB84, #F8696B)',
    ]);
  });

  it('gives focus back to the grid after a choice unless a dialog opened', async () => {
    const { store, sent } = setup();
    let focused = 0;
    store.focusGrid = () => void focused++;
    const run = (id: string) => (cfMenuEntries(store).find((e) => !isSeparator(e) && e.id === id) as { run: () => void }).run();
    run('cf-bar-solid-blue');
    expect(focused).toBe(1);
    await new Promise((r) => setTimeout(r, 0));
    expect((sent[0].command as { type: string }).type).toBe('addCfRule');
    run('cf-quick-greaterThan');
    expect([focused, store.getState().dialog]).toEqual([1, { kind: 'cfQuick', quick: 'greaterThan' }]);
  });
});
