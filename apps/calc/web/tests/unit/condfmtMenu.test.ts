import { describe, expect, it } from 'vitest';
import '../../src/views/commands';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { cfMenuEntries } from '../../src/condfmt/menu';
import type { MenuEntry } from '../../src/views/Menu';

const envelope = { ok: { type: 'patch', envelope: { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true } } };

function setup() {
  const sent: Record<string, unknown>[] = [];
  const store = new CalcStore(new CalcApi({ dispatch: async (r) => (sent.push(r), envelope) }), null, (k) => k);
  const table = { id: 3, name: 'Sales', r0: 1, c0: 1, r1: 6, c1: 3, headerRow: true, totalsRow: true, columns: [] };
  store.setInfo({ sheets: [{ id: 1, name: 'Sheet1', tables: [table] } as never], styles: [{}], revision: 0, activeSheet: 1 });
  const entry = (id: string) => cfMenuEntries(store).find((e): e is Extract<MenuEntry, { id: string }> => 'id' in e && e.id === id);
  const at = (row: number, col: number) => store.select({ anchor: { row, col }, focus: { row, col } });
  return { store, sent, entry, at };
}

describe('Clear Rules under a table or a pivot table', () => {
  it('inside a table the menu clears the table\'s whole area', async () => {
    const { sent, entry, at } = setup();
    at(4, 2);
    expect(entry('cf-clear-pivot')).toBeUndefined();
    entry('cf-clear-table')!.run!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent.map((r) => r.command)).toEqual([{ type: 'clearCf', sheet: 1, range: { r0: 1, c0: 1, r1: 6, c1: 3 } }]);
  });

  it('inside a pivot table the menu clears its whole output, report filters included', async () => {
    const { store, sent, entry, at } = setup();
    const location = { r0: 10, c0: 0, r1: 20, c1: 2 };
    store.controllers.pivots.fromSnapshot(1, [{ id: 4, name: 'PivotTable1', location, table: { r0: 12, c0: 0, r1: 20, c1: 2 }, style: 'PivotStyleLight16', banded: false, rowHeaders: true, colHeaders: true }]);
    at(15, 1);
    expect(entry('cf-clear-table')).toBeUndefined();
    entry('cf-clear-pivot')!.run!();
    await new Promise((r) => setTimeout(r, 0));
    expect(sent.map((r) => r.command)).toEqual([{ type: 'clearCf', sheet: 1, range: location }]);
  });

  it('outside a table neither entry is offered', () => {
    const { entry, at } = setup();
    at(8, 2);
    expect([entry('cf-clear-table'), entry('cf-clear-pivot')]).toEqual([undefined, undefined]);
    expect(entry('cf-clear-sheet')).toBeDefined();
  });

  it('New Rule and every More Rules entry open the rule editor, More Rules at its group\'s kind', () => {
    const { store, entry } = setup();
    const opened: unknown[] = [];
    for (const id of ['cf-new-rule', 'cf-more-highlight', 'cf-more-topBottom', 'cf-more-bars', 'cf-more-scales', 'cf-more-icons']) {
      entry(id)!.run!();
      opened.push(store.getState().dialog);
    }
    expect(opened).toEqual([
      { kind: 'cfRule', rule: null },
      { kind: 'cfRule', rule: null, start: { type: 'contains' } },
      { kind: 'cfRule', rule: null, start: { type: 'topBottom' } },
      { kind: 'cfRule', rule: null, start: { type: 'values', style: 'dataBar' } },
      { kind: 'cfRule', rule: null, start: { type: 'values', style: 'scale2' } },
      { kind: 'cfRule', rule: null, start: { type: 'values', style: 'iconSet' } },
    ]);
  });
});
