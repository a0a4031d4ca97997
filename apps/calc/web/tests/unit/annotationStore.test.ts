import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { SheetAnnotations, WorkbookInfo } from '../../src/protocol/types';
import { annotations } from '../../src/annotations/controller';

type Handler = (req: Record<string, unknown>) => unknown;

const info: WorkbookInfo = { sheets: [{ id: 1, name: 'A' }, { id: 2, name: 'B' }], styles: [{}], revision: 0, activeSheet: 1 };
const envelope = (revision: number, patch: Record<string, unknown> = {}) => ({ ok: { type: 'patch', envelope: { revision, patch, canUndo: true, canRedo: false, dirty: true } } });
const list = (sheet: number, more: Partial<SheetAnnotations> = {}): SheetAnnotations => ({ sheet, notes: [], threads: [], hyperlinks: [], ...more });
const note = (row: number, col: number, text: string, visible = false) => ({ row, col, text: [{ text }], visible });
const thread = (row: number, col: number, id: string) => ({ id, row, col, author: { name: 'Ada' }, date: 'd', text: 't' });
const tick = () => new Promise((r) => setTimeout(r, 0));

function setup(handlers: Record<string, Handler> = {}) {
  const sent: Record<string, unknown>[] = [];
  let revision = 0;
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      const h = handlers[req.type as string];
      if (h) return h(req);
      if (req.type === 'cellAnnotations') return { ok: { type: 'annotations', annotations: list(req.sheet as number) } };
      if (req.type === 'allComments') return { ok: { type: 'comments', sheets: [] } };
      if (req.type === 'apply') return envelope(++revision);
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo(info);
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  return { store, sent, commands, ctl: annotations(store) };
}

// The page keeps its user in local storage; the node environment has none.
const memory = new Map<string, string>();
(globalThis as { localStorage?: unknown }).localStorage = {
  getItem: (k: string) => memory.get(k) ?? null,
  setItem: (k: string, v: string) => void memory.set(k, String(v)),
  removeItem: (k: string) => void memory.delete(k),
  clear: () => memory.clear(),
};

beforeEach(() => localStorage.clear());

describe('lists', () => {
  it('one whole-grid fetch per sheet, replaced by patches; a vanished note edit, selection and pin are dropped', async () => {
    const { store, sent, ctl } = setup({
      cellAnnotations: (r) => ({ ok: { type: 'annotations', annotations: list(r.sheet as number, { notes: [note(0, 0, 'a')], threads: [thread(2, 2, 't1')] }) } }),
    });
    expect(ctl.of(1)).toBeNull();
    ctl.of(1);
    await tick();
    await tick();
    expect(ctl.note(1, 0, 0)?.text[0].text).toBe('a');
    ctl.of(1);
    expect(sent.filter((r) => r.type === 'cellAnnotations')).toEqual([{ type: 'cellAnnotations', sheet: 1, r0: 0, c0: 0, r1: 1048575, c1: 16383 }]);
    ctl.editing = { sheet: 1, row: 0, col: 0, runs: [], isNew: false };
    ctl.selectedNote = { sheet: 1, row: 0, col: 0 };
    ctl.pinned = { sheet: 1, row: 2, col: 2 };
    store.applyPatch({ annotations: [list(1, { notes: [note(5, 5, 'b')] })] });
    expect(ctl.note(1, 0, 0)).toBeUndefined();
    expect(ctl.note(1, 5, 5)?.text[0].text).toBe('b');
    expect([ctl.editing, ctl.selectedNote, ctl.pinned]).toEqual([null, null, null]);
    // a deleted sheet drops its list and the hover on it
    ctl.hover = { sheet: 1, row: 5, col: 5 };
    store.applyPatch({ sheets: [{ id: 2, name: 'B' }] });
    expect(ctl.notes(1)).toEqual([]);
    expect(ctl.hover).toBeNull();
  });

  it('shown notes: the visible ones (all with Show All Notes) plus the hovered one; rows near the viewport only', () => {
    const { store, ctl } = setup();
    const placedFar = { ...note(2000, 0, 'placed far', true), bounds: { x: 0, y: -30000, w: 50, h: 50 } };
    const notes = [note(0, 0, 'v', true), note(1, 0, 'h'), note(900, 0, 'far', true), placedFar];
    store.applyPatch({ annotations: [list(1, { notes })] });
    const cells = (rows?: [number, number]) => ctl.shownNotes(1, rows).map((n) => n.row);
    expect(cells()).toEqual([0, 900, 2000]);
    // a box placed far from its cell is looked at in every frame
    expect(cells([0, 50])).toEqual([0, 2000]);
    ctl.hover = { sheet: 1, row: 1, col: 0 };
    expect(cells([0, 50])).toEqual([0, 2000, 1]);
    ctl.toggleAllNotes();
    ctl.hover = null;
    expect(cells()).toEqual([0, 1, 900, 2000]);
    expect(ctl.isInteractive(1, notes[1])).toBe(true);
    ctl.toggleAllNotes();
    expect(ctl.isInteractive(1, notes[1])).toBe(false);
  });
});

describe('a refused fetch', () => {
  it('is tried again after a pause, not at every frame', async () => {
    let fail = true;
    const { sent, ctl } = setup({
      cellAnnotations: (r) => (fail ? { err: { code: 'internal', message: 'busy' } } : { ok: { type: 'annotations', annotations: list(r.sheet as number, { notes: [note(0, 0, 'a')] }) } }),
    });
    const fetches = () => sent.filter((r) => r.type === 'cellAnnotations').length;
    const now = vi.spyOn(Date, 'now').mockReturnValue(1000);
    ctl.of(1);
    await tick();
    await tick();
    for (let i = 0; i < 5; i++) ctl.of(1);
    expect(fetches()).toBe(1);
    fail = false;
    now.mockReturnValue(7000);
    ctl.of(1);
    await tick();
    await tick();
    expect(fetches()).toBe(2);
    expect(ctl.note(1, 0, 0)).toBeDefined();
    now.mockRestore();
  });
});

describe('the pane', () => {
  it('fetches when opened and again only after a patch with annotations, persons or sheets', async () => {
    const { store, sent, ctl } = setup();
    const fetches = () => sent.filter((r) => r.type === 'allComments').length;
    ctl.togglePane();
    await tick();
    expect(fetches()).toBe(1);
    for (const patch of [{}, { cells: [{ sheet: 1, cells: [] }] }, { styles: [{}] }]) store.applyPatch(patch);
    store.bump();
    await tick();
    expect(fetches()).toBe(1);
    store.applyPatch({ annotations: [list(1)] });
    store.applyPatch({ persons: [{ name: 'Ada' }] });
    store.applyPatch({ sheets: info.sheets });
    await tick();
    expect(fetches()).toBe(4);
    ctl.togglePane();
    store.applyPatch({ annotations: [list(1)] });
    await tick();
    expect(fetches()).toBe(4);
  });
});

describe('commands', () => {
  it('a new note holding only its author line sends nothing; a typed one sends setNote with the author', async () => {
    localStorage.setItem('molvane.user', JSON.stringify({ name: 'Ada', initials: 'A' }));
    const { ctl: fresh, commands: sentFresh } = setup();
    fresh.editNote({ sheet: 1, row: 0, col: 0 });
    expect(fresh.editing?.runs).toEqual([{ text: 'Ada:', font: { bold: true } }, { text: '\n', font: undefined }]);
    await fresh.commitNote(fresh.editing!.runs);
    expect(sentFresh()).toEqual([]);
    fresh.editNote({ sheet: 1, row: 0, col: 0 });
    await fresh.commitNote([{ text: 'Ada:', font: { bold: true } }, { text: '\nhi' }]);
    expect(sentFresh()).toEqual([{ type: 'setNote', sheet: 1, row: 0, col: 0, text: [{ text: 'Ada:', font: { bold: true } }, { text: '\nhi' }], author: 'Ada' }]);
  });

  it('without a user the action waits for the name dialog; Cancel drops it', async () => {
    const { store, ctl, commands } = setup();
    ctl.newComment({ sheet: 1, row: 0, col: 0 });
    expect(store.getState().dialog).toEqual({ kind: 'userName', next: 'comment' });
    expect(ctl.composing).toBeNull();
    ctl.userCancelled();
    store.closeDialog();
    ctl.newComment({ sheet: 1, row: 0, col: 0 });
    store.closeDialog();
    expect(await ctl.userGiven('  Grace Hopper ', '')).toBe(true);
    expect(commands()).toEqual([{ type: 'setUser', name: 'Grace Hopper', initials: 'GH' }]);
    expect(ctl.composing).toEqual({ sheet: 1, row: 0, col: 0 });
    expect(JSON.parse(localStorage.getItem('molvane.user')!)).toEqual({ name: 'Grace Hopper', initials: 'GH' });
  });

  it('blank texts are never sent; a refused command is a toast and changes nothing', async () => {
    localStorage.setItem('molvane.user', JSON.stringify({ name: 'Ada', initials: 'A' }));
    const { store, ctl, commands } = setup({ apply: () => ({ err: { code: 'invalid_annotation', message: 'nope' } }) });
    ctl.newComment({ sheet: 1, row: 0, col: 0 });
    expect(await ctl.postComment('   ')).toBe(false);
    expect(await ctl.reply({ sheet: 1, row: 0, col: 0 }, ' \n ')).toBe(false);
    expect(await ctl.editComment({ sheet: 1, row: 0, col: 0 }, 'x', '')).toBe(false);
    expect(commands()).toEqual([]);
    expect(await ctl.postComment(' hi ')).toBe(false);
    expect(commands()).toMatchObject([{ type: 'addComment', text: 'hi', author: { name: 'Ada', initials: 'A' } }]);
    expect(ctl.composing).toEqual({ sheet: 1, row: 0, col: 0 });
    expect(ctl.pinned).toBeNull();
    expect(store.getState().toasts).toHaveLength(1);
    // a refused note comes back into its editor with the typed text
    ctl.editNote({ sheet: 1, row: 4, col: 4 });
    await ctl.commitNote([{ text: 'Ada:', font: { bold: true } }, { text: '\nkeep me' }]);
    expect(ctl.editing).toMatchObject({ row: 4, col: 4, isNew: true, runs: [{ text: 'Ada:', font: { bold: true } }, { text: '\nkeep me' }] });
    // a refused setUser leaves the stored user alone
    expect(await ctl.setUser('Bob', 'B')).toBe(false);
    expect(ctl.currentUser()).toEqual({ name: 'Ada', initials: 'A' });
  });

  it('following: a script link is refused with the toast and opens nothing; a schemeless one opens as http', async () => {
    const { store, ctl } = setup();
    const opened: string[] = [];
    ctl.opener = (u) => opened.push(u);
    store.applyPatch({
      annotations: [list(1, { hyperlinks: [
        { r0: 0, c0: 0, r1: 0, c1: 0, target: { kind: 'url', url: 'javascript:alert(1)' } },
        { r0: 1, c0: 0, r1: 1, c1: 0, target: { kind: 'url', url: 'example.org/x' } },
        { r0: 2, c0: 0, r1: 2, c1: 0, target: { kind: 'location', location: "'B'!C3" } },
      ] })],
    });
    expect(await ctl.follow({ sheet: 1, row: 0, col: 0 })).toBe(false);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.link.invalid']);
    expect(await ctl.follow({ sheet: 1, row: 1, col: 0 })).toBe(true);
    expect(opened).toEqual(['http://example.org/x']);
    expect(ctl.isFollowed(1, 1, 0)).toBe(true);
    expect(ctl.isFollowed(1, 0, 0)).toBe(false);
    expect(await ctl.follow({ sheet: 1, row: 2, col: 0 })).toBe(true);
    expect(store.getState().activeSheet).toBe(2);
    expect(store.activeAnchor()).toEqual({ row: 2, col: 2 });
  });
});

describe('hover', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());
  it('shows at once, clears 350 ms after leaving, stays while held', () => {
    const { store, ctl } = setup();
    store.applyPatch({ annotations: [list(1, { notes: [note(0, 0, 'a')] })] });
    ctl.hoverAt({ sheet: 1, row: 0, col: 0 });
    expect(ctl.hover).toEqual({ sheet: 1, row: 0, col: 0 });
    ctl.hoverAt({ sheet: 1, row: 5, col: 5 });
    vi.advanceTimersByTime(349);
    expect(ctl.hover).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(ctl.hover).toBeNull();
    ctl.hoverAt({ sheet: 1, row: 0, col: 0 });
    ctl.hoverAt(null);
    ctl.holdHover(true);
    vi.advanceTimersByTime(1000);
    expect(ctl.hover).not.toBeNull();
    ctl.holdHover(false);
    vi.advanceTimersByTime(350);
    expect(ctl.hover).toBeNull();
  });
});
