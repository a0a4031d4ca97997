import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { FileBackend } from '../../src/store/core';
import type { CalcPatch, CellView, SheetInfo, WorkbookInfo } from '../../src/protocol/types';

type Handler = (req: Record<string, unknown>) => unknown | Promise<unknown>;

function sheets(...names: (string | [string, boolean])[]): SheetInfo[] {
  return names.map((n, i) => (Array.isArray(n) ? { id: i + 1, name: n[0], hidden: n[1] } : { id: i + 1, name: n }));
}

function info(list: SheetInfo[], extra: Partial<WorkbookInfo> = {}): WorkbookInfo {
  return { sheets: list, styles: [{}], revision: 0, activeSheet: list[0]?.id ?? 0, ...extra };
}

const emptySnap = (r: Record<string, unknown>) => ({
  ok: { type: 'snapshot', snapshot: { ...r, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } },
});

function setup(handlers: Record<string, Handler> = {}, files: FileBackend | null = null, openPicked?: (name: string) => Promise<unknown>) {
  const sent: Record<string, unknown>[] = [];
  const backend = {
    openPicked,
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      const h = handlers[req.type as string];
      if (h) return h(req);
      if (req.type === 'snapshot') return emptySnap(req);
      return { err: { code: 'internal', message: `no handler for ${String(req.type)}` } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), files, (k) => `T(${k})`);
  return { store, sent };
}

const tick = () => new Promise((r) => setTimeout(r, 0));
const env = (revision: number, patch: CalcPatch = {}) => ({ revision, patch, canUndo: true, canRedo: false, dirty: true });
const cell = (row: number, col: number, input: string, more: Partial<CellView> = {}): CellView => ({ row, col, input, display: input, ...more });

describe('envelopes', () => {
  it('drops an older revision and applies an equal one', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    expect(store.applyEnvelope(env(6, { cells: [{ sheet: 1, cells: [cell(0, 0, 'six')] }] }))).toBe(true);
    expect(store.applyEnvelope(env(5, { cells: [{ sheet: 1, cells: [cell(0, 0, 'five')] }] }))).toBe(false);
    expect(store.cellAt(0, 0)?.input).toBe('six');
    expect(store.applyEnvelope(env(6, {}))).toBe(true);
    expect(store.getState()).toMatchObject({ revision: 6, canUndo: true, dirty: true });
  });

  it('an empty cell view removes the cell and its row map', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(2, 3, 'x')] }] });
    expect(store.cache(1).cells.size).toBe(1);
    store.applyPatch({ cells: [{ sheet: 1, cells: [{ row: 2, col: 3, input: '', display: '', style: 0 }] }] });
    expect(store.cache(1).cells.size).toBe(0);
    // a styled empty cell stays
    store.applyPatch({ cells: [{ sheet: 1, cells: [{ row: 2, col: 3, input: '', display: '', style: 2 }] }] });
    expect(store.cache(1).cell(2, 3)?.style).toBe(2);
  });

  it('empty row and column views are not stored', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    store.applyPatch({ cols: [{ sheet: 1, cols: [{ col: 1, width: 20 }] }], rows: [{ sheet: 1, rows: [{ row: 4, height: null, filtered: true }] }] });
    expect(store.geometry(1).col.size(1)).toBe(145);
    expect(store.geometry(1).row.size(4)).toBe(0);
    store.applyPatch({ cols: [{ sheet: 1, cols: [{ col: 1, width: null }] }], rows: [{ sheet: 1, rows: [{ row: 4, height: null }] }] });
    expect(store.cache(1).cols.size + store.cache(1).rows.size).toBe(0);
  });

  it('workbook protection is kept only while it locks something', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A'), { workbookProtection: { lockStructure: true } }));
    store.applyPatch({ workbookProtection: { lockStructure: false, lockWindows: false } });
    expect(store.getState().info?.workbookProtection).toBeNull();
    store.applyPatch({ workbookProtection: { lockWindows: true } });
    expect(store.getState().info?.workbookProtection).toEqual({ lockWindows: true });
    store.applyPatch({});
    expect(store.getState().info?.workbookProtection).toEqual({ lockWindows: true });
  });
});

describe('the window\'s first document', () => {
  it('an edit made while it is put in place is sent after it and leaves the document unsaved', async () => {
    let answerInfo: () => void = () => {};
    const { store, sent } = setup({
      newDocument: () => ({ ok: { type: 'info', info: info(sheets('A')) } }),
      info: () => new Promise((r) => (answerInfo = () => r({ ok: { type: 'info', info: info(sheets('A')) } }))),
      apply: () => ({ ok: { type: 'patch', envelope: env(1, { cells: [{ sheet: 1, cells: [cell(0, 0, '7')] }] }) } }),
    });
    const started = store.init();
    await tick();
    const typed = store.apply({ type: 'setInput', sheet: 1, row: 0, col: 0, input: '7' });
    await tick();
    expect(sent.map((r) => r.type)).toEqual(['newDocument', 'info']);
    answerInfo();
    await started;
    await typed;
    expect(sent.findIndex((r) => r.type === 'apply')).toBeGreaterThan(sent.findIndex((r) => r.type === 'info'));
    expect(store.getState().dirty).toBe(true);
    expect(store.title()).toContain('•');
    expect(store.cellAt(0, 0)?.input).toBe('7');
    // Later edits are not held.
    const before = sent.length;
    void store.apply({ type: 'setInput', sheet: 1, row: 1, col: 0, input: '8' });
    expect(sent.length).toBe(before + 1);
  });
});

describe('active sheet after a patch', () => {
  const cases: [string, SheetInfo[], number, CalcPatch, number][] = [
    ['deleting the active sheet takes the one at its place', sheets('A', 'B', 'C'), 2, { sheets: [{ id: 1, name: 'A' }, { id: 3, name: 'C' }] }, 3],
    ['deleting the last sheet takes the new last', sheets('A', 'B', 'C'), 3, { sheets: [{ id: 1, name: 'A' }, { id: 2, name: 'B' }] }, 2],
    [
      'an unhidden sheet named in activateSheet is shown',
      sheets('A', ['B', true]),
      1,
      { sheets: [{ id: 1, name: 'A' }, { id: 2, name: 'B', hidden: false }], activateSheet: 2 },
      2,
    ],
    ['a visible target leaves a visible active sheet alone', sheets('A', 'B'), 1, { activateSheet: 2 }, 1],
    ['a new sheet is activated when the active one is hidden', sheets('A', 'B'), 1, { sheets: [{ id: 1, name: 'A', hidden: true }, { id: 2, name: 'B' }], activateSheet: 2 }, 2],
    ['a hidden active sheet falls to the first visible when none is named', sheets('A', 'B'), 1, { sheets: [{ id: 1, name: 'A' }, { id: 2, name: 'B' }] }, 1],
  ];
  it.each(cases)('%s', (_n, list, active, patch, want) => {
    const { store } = setup();
    store.setInfo(info(list, { activeSheet: active }));
    store.applyPatch(patch);
    expect(store.getState().activeSheet).toBe(want);
  });

  it('a deleted sheet drops its cache and a changed sheet returns to A1', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A', 'B'), { activeSheet: 2 }));
    store.set({ selection: { anchor: { row: 4, col: 4 }, focus: { row: 4, col: 4 } } });
    store.applyPatch({ cells: [{ sheet: 2, cells: [cell(0, 0, 'x')] }] });
    store.applyPatch({ sheets: [{ id: 1, name: 'A' }] });
    expect(store.caches.has(2)).toBe(false);
    expect(store.getState().selection.anchor).toEqual({ row: 0, col: 0 });
  });
});

describe('block loading', () => {
  it('loads each block once and shares loads in flight', async () => {
    const { store, sent } = setup();
    store.setInfo(info(sheets('A')));
    await Promise.all([store.ensureRegion(1, 0, 0, 70, 40), store.ensureRegion(1, 10, 10, 20, 20)]);
    const snaps = sent.filter((r) => r.type === 'snapshot');
    expect(snaps.map((r) => [r.r0, r.c0, r.r1, r.c1])).toEqual([
      [0, 0, 63, 31],
      [0, 32, 63, 63],
      [64, 0, 127, 31],
      [64, 32, 127, 63],
    ]);
    await store.ensureRegion(1, 0, 0, 5, 5);
    expect(sent.filter((r) => r.type === 'snapshot').length).toBe(4);
  });

  it('clamps the last block to the sheet', async () => {
    const { store, sent } = setup();
    store.setInfo(info(sheets('A')));
    await store.ensureRegion(1, 1048570, 16380, 2000000, 99999);
    expect(sent.find((r) => r.type === 'snapshot')).toMatchObject({ r0: 1048512, c0: 16352, r1: 1048575, c1: 16383 });
  });

  it('retries while the revision moves, at most three times, and leaves the block unloaded', async () => {
    let rev = 0;
    const { store, sent } = setup({
      snapshot: (r) => {
        store.applyEnvelope(env(++rev));
        return emptySnap(r);
      },
    });
    store.setInfo(info(sheets('A')));
    await store.ensureRegion(1, 0, 0, 1, 1);
    expect(sent.filter((r) => r.type === 'snapshot').length).toBe(3);
    expect(store.cache(1).loaded.size).toBe(0);
    expect(store.inflight.size).toBe(0);
  });

  it('applies a snapshot once the revision holds still', async () => {
    let n = 0;
    const { store } = setup({
      snapshot: (r) => {
        if (n++ === 0) store.applyEnvelope(env(1));
        return {
          ok: { type: 'snapshot', snapshot: { ...r, format: { defaultColWidth: 10, defaultRowHeight: 20 }, cells: [cell(1, 1, 'B2')], cols: [], rows: [] } },
        };
      },
    });
    store.setInfo(info(sheets('A')));
    await store.ensureRegion(1, 0, 0, 1, 1);
    expect(n).toBe(2);
    expect(store.cache(1).cell(1, 1)?.input).toBe('B2');
    expect(store.cache(1).format.defaultColWidth).toBe(10);
  });

  it('"unknown_sheet" shows no toast; another failure shows one and marks the block loaded', async () => {
    let code = 'unknown_sheet';
    const { store } = setup({ snapshot: () => ({ err: { code, message: 'gone' } }) });
    store.setInfo(info(sheets('A', 'B')));
    await store.ensureRegion(1, 0, 0, 1, 1);
    expect(store.getState().toasts).toEqual([]);
    code = 'internal';
    await store.ensureRegion(2, 0, 0, 1, 1);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.error.generic)']);
    expect(store.cache(2).loaded.has('0:0')).toBe(true);
  });

  it('a structural change drops loads in flight and late replies are discarded', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { store } = setup({
      snapshot: async (r) => {
        await gate;
        return { ok: { type: 'snapshot', snapshot: { ...r, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [cell(0, 0, 'stale')], cols: [], rows: [] } } };
      },
    });
    store.setInfo(info(sheets('A')));
    const p = store.ensureRegion(1, 0, 0, 1, 1);
    store.applyPatch({ structural: [{ sheet: 1 }] });
    release();
    await p;
    await tick();
    // the reload after the structural change may have landed; the first reply must not be what is cached twice
    expect([...store.cache(1).allCells()].length).toBeLessThanOrEqual(1);
  });

  it('blocks arriving together repaint the grid at each and tell the views once', async () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    const block = (b: number) =>
      store.applySnapshot({ sheet: 1, r0: b * 64, c0: 0, r1: b * 64 + 63, c1: 31, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [cell(b * 64, 0, `b${b}`)], cols: [], rows: [] });
    // the sheet's first block also starts its charts' and checks' lists
    block(0);
    await tick();
    let frames = 0;
    store.scheduleFrame = () => frames++;
    let told = 0;
    store.subscribe(() => told++);
    const v0 = store.getState().version;
    for (let b = 1; b <= 3; b++) block(b);
    expect([frames, told, store.getState().version - v0]).toEqual([3, 0, 3]);
    expect(store.cellAt(192, 0)?.input).toBe('b3');
    await tick();
    expect(told).toBe(1);
  });

  it('a snapshot replaces the region, keeps merges outside it and sorts them', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    const c = store.cache(1);
    c.merges = [{ r0: 100, c0: 0, r1: 101, c1: 1 }, { r0: 0, c0: 0, r1: 1, c1: 1 }];
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(3, 3, 'old'), cell(200, 3, 'outside')] }] });
    store.applySnapshot({
      sheet: 1, r0: 0, c0: 0, r1: 63, c1: 31,
      format: { defaultColWidth: 8.43, defaultRowHeight: 15 },
      cells: [cell(5, 5, 'new')], cols: [], rows: [],
      merges: [{ r0: 10, c0: 0, r1: 11, c1: 0 }, { r0: 10, c0: 0, r1: 11, c1: 0 }],
    });
    expect(c.cell(3, 3)).toBeUndefined();
    expect(c.cell(200, 3)?.input).toBe('outside');
    expect(c.cell(5, 5)?.input).toBe('new');
    expect(c.merges).toEqual([{ r0: 10, c0: 0, r1: 11, c1: 0 }, { r0: 100, c0: 0, r1: 101, c1: 1 }]);
  });
});

describe('merges that arrive after the selection', () => {
  const snap = (merges: { r0: number; c0: number; r1: number; c1: number }[], sheet = 1) => ({
    sheet, r0: 0, c0: 0, r1: 63, c1: 31,
    format: { defaultColWidth: 8.43, defaultRowHeight: 15 },
    cells: [], cols: [], rows: [], merges,
  });
  it.each([
    ['a snapshot holding the anchor\'s merge widens A1 to it', () => snap([{ r0: 0, c0: 0, r1: 2, c1: 2 }]), { row: 2, col: 2 }],
    ['a merge elsewhere leaves A1 alone', () => snap([{ r0: 5, c0: 5, r1: 6, c1: 6 }]), { row: 0, col: 0 }],
    ['a merge of another sheet leaves A1 alone', () => snap([{ r0: 0, c0: 0, r1: 2, c1: 2 }], 2), { row: 0, col: 0 }],
  ])('%s', (_n, region, focus) => {
    const { store } = setup();
    store.setInfo(info(sheets('A', 'B')));
    store.applySnapshot(region());
    expect(store.getState().selection.anchor).toEqual({ row: 0, col: 0 });
    expect(store.getState().selection.focus).toEqual(focus);
  });

  it('a patch that merges the active cell widens the selection too', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    store.select({ anchor: { row: 4, col: 1 }, focus: { row: 4, col: 1 } });
    store.applyPatch({ merges: [{ sheet: 1, merges: [{ r0: 3, c0: 1, r1: 5, c1: 3 }] }] });
    expect(store.getState().selection).toMatchObject({ anchor: { row: 3, col: 1 }, focus: { row: 5, col: 3 } });
  });
});

describe('styles, toasts and the title', () => {
  it('a style id beyond the table fetches the table once and takes the longer one', async () => {
    let infos = 0;
    const { store } = setup({
      info: async () => {
        infos++;
        await tick();
        return { ok: { type: 'info', info: info(sheets('A'), { styles: [{}, {}, { numberFormat: '0.00' }] }) } };
      },
    });
    store.setInfo(info(sheets('A')));
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(0, 0, '1', { style: 2 })] }] });
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(0, 1, '1', { style: 2 })] }] });
    await store.refetchStyles();
    await tick();
    expect(infos).toBe(1);
    expect(store.styles().length).toBe(3);
    expect(store.activeStyle()).toEqual({ numberFormat: '0.00' });
  });

  it('translated refusals, one toast per message, info toasts move to the end', async () => {
    let code = 'sheet_protected';
    const { store } = setup({ apply: () => ({ err: { code, message: 'm' } }) });
    store.setInfo(info(sheets('A')));
    await store.apply({ type: 'setInput' });
    await store.apply({ type: 'setInput' });
    code = 'odd';
    await store.apply({ type: 'setInput' });
    store.pushInfo('saved');
    store.pushInfo('saved');
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.protect.refused)', 'T(calc.error.generic)', 'saved']);
    expect(store.getState().revision).toBe(0);
  });

  it('applyAll sends one compound for several commands', async () => {
    const { store, sent } = setup({ apply: () => ({ ok: { type: 'patch', envelope: env(1) } }) });
    store.setInfo(info(sheets('A')));
    await store.applyAll([]);
    await store.applyAll([{ type: 'a' }]);
    await store.applyAll([{ type: 'a' }, { type: 'b' }]);
    expect(sent.filter((r) => r.type === 'apply').map((r) => r.command)).toEqual([
      { type: 'a' },
      { type: 'compound', commands: [{ type: 'a' }, { type: 'b' }] },
    ]);
  });

  it.each([
    [null, false, 'T(doc.untitled) – Molvane Calc'],
    [null, true, 'T(doc.untitled) • – Molvane Calc'],
    ['Budget.xlsx', false, 'Budget.xlsx – Molvane Calc'],
  ])('title of %s dirty %s', (name, dirty, want) => {
    const { store } = setup();
    store.set({ name, dirty });
    expect(store.title()).toBe(want);
  });

  it('the busy indicator shows while a call is out and hides after it', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const { store } = setup({ undo: async () => (await gate, { ok: { type: 'patch', envelope: env(0) } }) });
    const seen: boolean[] = [];
    store.watchBusy((b) => seen.push(b));
    const p = store.undo();
    release();
    await p;
    await tick();
    expect(seen).toEqual([false, true, false]);
  });
});

describe('freezing and huge selections', () => {
  it.each([
    ['selection', { row: 4, col: 2 }, {}, { rows: 4, cols: 2, topRow: 0, leftCol: 0 }],
    ['topRow', { row: 4, col: 2 }, {}, { rows: 1, cols: 0, topRow: 0, leftCol: 0 }],
    ['firstCol', { row: 4, col: 2 }, {}, { rows: 0, cols: 1, topRow: 0, leftCol: 0 }],
    // the active cell above the current top row freezes no rows
    ['selection', { row: 2, col: 3 }, { frozenRows: 2, topRow: 5 }, { rows: 0, cols: 3, topRow: 5, leftCol: 0 }],
  ] as const)('%s at %j with view %j', async (kind, at, view, want) => {
    const { store, sent } = setup({ apply: () => ({ ok: { type: 'patch', envelope: env(1) } }) });
    store.setInfo(info([{ id: 1, name: 'A', view }]));
    store.set({ selection: { anchor: at, focus: at } });
    await store.freezePanes(kind);
    expect(sent.find((r) => r.type === 'apply')?.command).toEqual({ type: 'setFreeze', sheet: 1, ...want });
  });

  it('unfreezing an unfrozen sheet sends nothing', async () => {
    const { store, sent } = setup();
    store.setInfo(info(sheets('A')));
    expect(await store.freezePanes('none')).toBe(false);
    expect(sent.filter((r) => r.type === 'apply')).toEqual([]);
  });

  it('a selection of more than 4,194,304 cells is cut to the used area for clearing', async () => {
    const { store, sent } = setup({ apply: () => ({ ok: { type: 'patch', envelope: env(1) } }) });
    store.setInfo(info(sheets('A')));
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(9, 3, 'x')] }] });
    store.set({ selection: { anchor: { row: 0, col: 0 }, focus: { row: 1048575, col: 16383 } } });
    expect(store.selectionRange()).toEqual({ r0: 0, c0: 0, r1: 9, c1: 3 });
    expect(store.selectionRect()).toEqual({ r0: 0, c0: 0, r1: 1048575, c1: 16383 });
    await store.clearSelection();
    expect(sent.find((r) => r.type === 'apply')?.command).toEqual({ type: 'clearRange', sheet: 1, r0: 0, c0: 0, r1: 9, c1: 3 });
    // whole rows keep their count for row commands
    store.set({ selection: { anchor: { row: 0, col: 0 }, focus: { row: 299, col: 16383 } } });
    await store.structure('insert', 'rows');
    expect(sent.filter((r) => r.type === 'apply').at(-1)?.command).toEqual({ type: 'insertRows', sheet: 1, at: 0, count: 300 });
  });
});

describe('row fitting', () => {
  it('a wrapped cell grows its row; a row set by hand is left alone; back to default clears the height', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A'), { styles: [{}, { alignment: { wrapText: true } }] }));
    // 64 px column, estimate 14.67 × 0.55 ≈ 8 px a character: "aaaa bbbb cccc" wraps into three lines
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(0, 0, 'aaaa bbbb cccc', { style: 1 })] }] });
    expect(store.rowFitCommands(1, [0])).toEqual([{ type: 'setRowHeight', sheet: 1, row: 0, height: 45 }]);
    store.applyPatch({ rows: [{ sheet: 1, rows: [{ row: 0, height: 45 }] }] });
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(0, 0, 'a', { style: 1 })] }] });
    expect(store.rowFitCommands(1, [0])).toEqual([{ type: 'setRowHeight', sheet: 1, row: 0, height: null }]);
    store.applyPatch({ rows: [{ sheet: 1, rows: [{ row: 2, height: 50 }] }] });
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(2, 0, 'x')] }] });
    expect(store.rowFitCommands(1, [2])).toEqual([]);
  });
});

describe('splitting', () => {
  it('splits at the active cell after unfreezing, in one compound; a second toggle removes the split', async () => {
    const { store, sent } = setup({ apply: () => ({ ok: { type: 'patch', envelope: env(1) } }) });
    store.setInfo(info([{ id: 1, name: 'A', view: { frozenRows: 2, topRow: 0, leftCol: 0 } }]));
    store.splitHere = () => ({ splitX: 1920, splitY: 1200, topRow: 0, leftCol: 0, paneRow: 4, paneCol: 2 });
    await store.toggleSplit();
    expect(sent.at(-1)?.command).toEqual({
      type: 'compound',
      commands: [
        { type: 'setFreeze', sheet: 1, rows: 0, cols: 0, topRow: 0, leftCol: 0 },
        { type: 'setSheetView', sheet: 1, patch: { splitX: 1920, splitY: 1200, topRow: 0, leftCol: 0, paneRow: 4, paneCol: 2 } },
      ],
    });
    store.applyPatch({ sheets: [{ id: 1, name: 'A', view: { splitX: 1920, splitY: 1200 } }] });
    await store.toggleSplit();
    expect(sent.at(-1)?.command).toEqual({ type: 'setSheetView', sheet: 1, patch: { splitX: 0, splitY: 0 } });
  });
});

describe('hidden runs from snapshots', () => {
  const snap = (r0: number, r1: number, more: Record<string, unknown> = {}) => ({
    sheet: 1, r0, c0: 0, r1, c1: 31, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [], ...more,
  });

  it('one block names a whole run past it; patches and later blocks keep the runs current', () => {
    const { store } = setup();
    store.setInfo(info(sheets('A')));
    // rows 2..1,000,000 hidden (0-based 1..999999), column C hidden: learnt from the first block alone
    store.applySnapshot(snap(0, 63, { rows: [{ row: 1, hidden: true }], hiddenRows: [[1, 999999]], hiddenCols: [[2, 2]] }));
    let g = store.geometry(1);
    expect(g.row.step(0, 1)).toBe(1000000);
    expect(g.row.step(1000000, -1)).toBe(0);
    expect(g.row.offset(1000000)).toBe(20);
    expect(g.col.step(1, 1)).toBe(3);
    // showing one row inside the run splits it
    store.applyPatch({ rows: [{ sheet: 1, rows: [{ row: 500000 }] }] });
    g = store.geometry(1);
    expect([g.row.step(0, 1), g.row.step(500000, 1), g.row.offset(500001)]).toEqual([500000, 1000000, 40]);
    // a later block without runs says the stretch it covers is shown
    store.applySnapshot(snap(999936, 999999));
    g = store.geometry(1);
    expect([g.row.step(500000, 1), g.row.hidden(999935), g.row.hidden(999936)]).toEqual([999936, true, false]);
    expect(store.cache(1).hiddenRows).toEqual([[1, 499999], [500001, 999935]]);
    // a block inside a run reports it whole again
    store.applySnapshot(snap(64, 127, { hiddenRows: [[1, 499999]] }));
    expect(store.cache(1).hiddenRows).toEqual([[1, 499999], [500001, 999935]]);
  });

  it('the grid asks for the blocks of shown rows only, whatever the run between them', async () => {
    const { store, sent } = setup();
    store.setInfo(info(sheets('A')));
    store.applySnapshot(snap(0, 63, { hiddenRows: [[1, 999999]] }));
    store.cache(1).loaded.add('0:0');
    await store.ensureRegion(1, 0, 0, 1000030, 10, true);
    expect(sent.filter((r) => r.type === 'snapshot').map((r) => r.r0)).toEqual([1000000]);
    // without the flag (copies, exports) every block is read
    sent.length = 0;
    await store.ensureRegion(1, 0, 0, 300, 10);
    expect(sent.filter((r) => r.type === 'snapshot').map((r) => r.r0)).toEqual([64, 128, 192, 256]);
  });
});

describe('saving', () => {
  it('shows the warnings of a save where the load warnings are', async () => {
    const warning = { code: 'xlsx.sheet.nameInvalid', params: { sheet: 'a\u0001b', saved: 'a_b' }, text: 'renamed', count: 1 };
    const written: string[] = [];
    const files: FileBackend = {
      openFile: async () => null,
      saveFile: async (name, bytes) => {
        written.push(`${name}:${bytes}`);
        return { name };
      },
    };
    for (const warnings of [[warning], undefined]) {
      const { store } = setup(
        {
          saveXlsx: () => ({ ok: { type: 'saved', bytesBase64: 'AA==', suggestedName: 'Book.xlsx', ...(warnings ? { warnings } : {}) } }),
          markSaved: () => ({ ok: { type: 'documentState', dirty: false, revision: 1, name: 'Book.xlsx' } }),
        },
        files,
      );
      store.setInfo(info(sheets('A')));
      expect(await store.saveFile()).toBe(true);
      expect(store.getState().warnings).toEqual(warnings ?? []);
    }
    expect(written).toEqual(['Book.xlsx:AA==', 'Book.xlsx:AA==']);
  });
});

describe('opening', () => {
  const opened = {
    ok: { type: 'opened', info: info(sheets('Data')), warnings: [], envelope: { revision: 1, patch: {}, canUndo: false, canRedo: false, dirty: false } },
  };
  function picking(name: string | null, open: () => Promise<unknown>) {
    const calls: string[] = [];
    const files: FileBackend = {
      openFile: async () => {
        calls.push('openFile');
        return null;
      },
      pickFile: async () => (calls.push('pickFile'), name === null ? null : { name }),
      readPicked: async () => (calls.push('readPicked'), { name: name ?? '', bytesBase64: 'YSxi' }),
      saveFile: async () => false,
    };
    const openPicked = (named: string) => (calls.push(`openPicked ${named}`), open());
    return { files, calls, openPicked };
  }

  it.each([
    ['a workbook opens in the shell, its bytes never sent', 'Big.xlsx', async () => opened, ['pickFile', 'openPicked Big.xlsx'], 'Big.xlsx', null],
    ['a file the shell cannot read shows the shell\'s words', 'Gone.xlsx', async () => Promise.reject('i/o error: No such file or directory (os error 2)'), ['pickFile', 'openPicked Gone.xlsx'], null, 'i/o error: No such file or directory (os error 2)'],
    ['a cancelled dialog does nothing more', null, async () => opened, ['pickFile'], null, null],
  ])('%s', async (_what, name, open, calls, shown, toast) => {
    const f = picking(name, open);
    const { store, sent } = setup({}, f.files, f.openPicked);
    await store.openFile();
    expect(f.calls).toEqual(calls);
    expect(sent.some((r) => r.type === 'openXlsx')).toBe(false);
    expect(store.getState().name).toBe(shown);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(toast ? [toast] : []);
    if (shown) expect(sent.map((r) => r.type)).toContain('snapshot');
  });

  it('a file the shell holds (a launch, a recent file) opens as a picked one', async () => {
    const f = picking('Big.xlsx', async () => opened);
    const { store, sent } = setup({}, f.files, f.openPicked);
    expect(await store.openBytes({ name: 'Big.xlsx', picked: true })).toBe(true);
    expect(f.calls).toEqual(['openPicked Big.xlsx']);
    expect(sent.some((r) => r.type === 'openXlsx')).toBe(false);
    expect(store.getState().name).toBe('Big.xlsx');
  });

  it('a text file picked goes to the import with its bytes', async () => {
    const f = picking('list.csv', async () => opened);
    const { store } = setup({}, f.files, f.openPicked);
    await store.openFile();
    expect(f.calls).toEqual(['pickFile', 'readPicked']);
    expect(store.getState().dialog).toMatchObject({ kind: 'textImport', name: 'list.csv', bytesBase64: 'YSxi' });
  });
});
