import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { EditState } from '../../src/store/edit';
import { validationAt, type Validation, type ValidationAlert } from '../../src/condfmt/validation';
import { hasDropdown, inputMessage, pickListValue, visibleLines } from '../../src/condfmt/ValidationOverlay';

(globalThis as unknown as { requestAnimationFrame: (f: () => void) => number }).requestAnimationFrame = (f) => (setTimeout(f, 0) as unknown as number);

const envelope = { ok: { type: 'patch', envelope: { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true } } };
const whole = (patch: Record<string, unknown> = {}) => ({
  ranges: [{ r0: 0, c0: 0, r1: 9, c1: 0 }],
  kind: { type: 'whole', op: 'between', f1: '1', f2: '10' },
  allowBlank: true,
  showDropdown: false,
  showInput: true,
  showError: true,
  errorStyle: 'stop',
  ...patch,
});

/** A store whose document answers validateInput with `verdict` (after `gate` resolves, when given). */
function setup(verdict: Record<string, unknown> | 'fail' = { ok: true }, gate?: Promise<void>) {
  const sent: Record<string, unknown>[] = [];
  const store = new CalcStore(
    new CalcApi({
      dispatch: async (r) => {
        sent.push(r);
        if (r.type === 'validateInput') {
          await gate;
          return verdict === 'fail' ? { err: { code: 'internal', message: 'no answer' } } : { ok: { type: 'validation', result: verdict } };
        }
        return envelope;
      },
    }),
    null,
    (k, p) => (p ? `${k}:${JSON.stringify(p)}` : k),
  );
  store.setInfo({ sheets: [{ id: 1, name: 'Sheet1' }], styles: [{}], revision: 0, activeSheet: 1 });
  const type = (text: string) => {
    store.select({ anchor: { row: 2, col: 0 }, focus: { row: 2, col: 0 } });
    store.editing.beginEdit(text, 'cell');
  };
  const kinds = () => sent.map((r) => (r.type === 'apply' ? (r.command as { type: string }).type : r.type));
  return { store, sent, ops: store.editing, type, kinds };
}

const settle = () => new Promise((r) => setTimeout(r, 5));
const alertOf = (s: CalcStore) => s.getState().validationAlert as ValidationAlert | null;
const editOf = (s: CalcStore) => s.getState().edit as EditState | null;

describe('validation on entry', () => {
  it.each([
    ['no validation', null, 'abc'],
    ['errors not shown', whole({ showError: false }), 'abc'],
    ['any value', whole({ kind: { type: 'any' } }), 'abc'],
  ])('%s: the entry is committed without a verdict', async (_, rule, text) => {
    const { store, ops, type, kinds } = setup({ ok: false });
    if (rule) store.cache(1).validations = [rule];
    type(text);
    expect(ops.commitEdit(1, 0)).toBe(true);
    await settle();
    expect(kinds()).toEqual(['setInput']);
  });

  it('an unchanged input is never validated', async () => {
    const { store, ops, type, kinds } = setup({ ok: false });
    store.cache(1).validations = [whole()];
    store.cache(1).putCell({ row: 2, col: 0, input: 'abc', display: 'abc', kind: 'text' } as never);
    type('abc');
    expect(ops.commitEdit(1, 0)).toBe(true);
    await settle();
    expect(kinds()).toEqual([]);
  });

  it('a refused entry under a stop rule opens the alert and keeps the cell as it was; Retry selects the text', async () => {
    const { store, ops, type, kinds, sent } = setup({ ok: false, errorStyle: 'stop', title: 'Whole', message: 'One to ten\nonly' });
    store.cache(1).validations = [whole({ errorStyle: 'warning' })];
    type('abc');
    expect(ops.commitEdit(1, 0)).toBe(false);
    expect(store.busy()).toBe(true);
    await settle();
    expect(sent.find((r) => r.type === 'validateInput')).toMatchObject({ sheet: 1, row: 2, col: 0, input: 'abc' });
    expect(alertOf(store)).toEqual({ style: 'stop', title: 'Whole', message: 'One to ten\nonly', dRow: 1, dCol: 0 });
    expect(kinds()).toEqual(['validateInput']);
    // while the alert is open every commit is refused
    expect(ops.commitEdit(1, 0)).toBe(false);
    // a stop alert never accepts
    ops.answerValidation('retry');
    expect(alertOf(store)).toBeNull();
    expect(editOf(store)).toMatchObject({ text: 'abc', mode: 'edit', selStart: 0, selEnd: 3 });
    expect(kinds()).toEqual(['validateInput']);
  });

  it.each([
    ['warning', 'accept', true],
    ['information', 'accept', true],
    ['warning', 'cancel', false],
    ['stop', 'accept', false],
  ] as const)('a %s alert answered %s commits: %s', async (style, answer, commits) => {
    const { store, ops, type, kinds } = setup({ ok: false });
    store.cache(1).validations = [whole({ errorStyle: style })];
    type('42');
    ops.commitEdit(1, 0);
    await settle();
    expect(alertOf(store)).toEqual({ style, title: null, message: '', dRow: 1, dCol: 0 });
    ops.answerValidation(answer);
    await settle();
    expect(alertOf(store)).toBeNull();
    expect(editOf(store)).toBeNull();
    expect(kinds()).toEqual(commits ? ['validateInput', 'setInput'] : ['validateInput']);
    // the commit's move is kept for the accepted entry
    expect(store.activeAnchor()).toEqual(commits ? { row: 3, col: 0 } : { row: 2, col: 0 });
  });

  it('an accepted verdict commits once with the move; a second Enter while waiting does nothing', async () => {
    let open!: () => void;
    const gate = new Promise<void>((r) => (open = r));
    const { store, ops, type, kinds, sent } = setup({ ok: true }, gate);
    store.cache(1).validations = [whole()];
    type('5');
    expect(ops.commitEdit(0, 1)).toBe(false);
    await settle();
    expect(ops.commitEdit(0, 1)).toBe(false);
    open();
    await settle();
    expect(kinds()).toEqual(['validateInput', 'setInput']);
    expect(sent[1].command).toEqual({ type: 'setInput', sheet: 1, row: 2, col: 0, input: '5' });
    expect(store.activeAnchor()).toEqual({ row: 2, col: 1 });
    expect(store.busy()).toBe(false);
  });

  it('a verdict for an edit typed on meanwhile is dropped', async () => {
    let open!: () => void;
    const gate = new Promise<void>((r) => (open = r));
    const { store, ops, type, kinds } = setup({ ok: false }, gate);
    store.cache(1).validations = [whole()];
    type('abc');
    ops.commitEdit(1, 0);
    await settle();
    ops.setEditText('abcd');
    open();
    await settle();
    expect(alertOf(store)).toBeNull();
    expect(editOf(store)?.text).toBe('abcd');
    expect(kinds()).toEqual(['validateInput']);
  });

  it('a failed request is a toast and the edit stays open', async () => {
    const { store, ops, type, kinds } = setup('fail');
    store.cache(1).validations = [whole()];
    type('abc');
    ops.commitEdit(1, 0);
    await settle();
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.error.generic']);
    expect(editOf(store)?.text).toBe('abc');
    expect(alertOf(store)).toBeNull();
    expect(kinds()).toEqual(['validateInput']);
  });

  it('a commit during a rule change waits for it and checks the rule it leaves', async () => {
    let done!: () => void;
    const { store, ops, type, kinds } = setup({ ok: false });
    store.rulesSettling = new Promise<void>((r) => (done = r)).then(() => {
      store.cache(1).validations = [whole()];
      store.rulesSettling = null;
    });
    type('abc');
    expect(ops.commitEdit(1, 0)).toBe(false);
    await settle();
    expect(kinds()).toEqual([]);
    done();
    await settle();
    expect(kinds()).toEqual(['validateInput']);
    expect(alertOf(store)?.style).toBe('stop');
  });

  it('forced commits are never validated', async () => {
    const { store, ops, type, kinds } = setup({ ok: false });
    store.cache(1).validations = [whole()];
    type('abc');
    expect(ops.commitEdit(1, 0, true)).toBe(true);
    await settle();
    expect(kinds()).toEqual(['setInput']);
  });
});

describe('the validation overlay', () => {
  it.each([
    [0, 0, 192, [0, -1]],
    [3, 0, 74, [0, 2]],
    [100000, 0, 192, [0, 8]],
    [100000, 24 * 50000, 192, [49999, 50008]],
    [100000, 24 * 99992, 192, [99991, 99999]],
  ])('%d entries scrolled to %d px in %d px show lines %j', (count, top, height, lines) => {
    expect(visibleLines(count, top, height)).toEqual(lines);
  });

  const list = (patch: Record<string, unknown> = {}) =>
    ({ ...whole(), kind: { type: 'list', source: { type: 'literal', values: ['a'] } }, showDropdown: true, ...patch }) as unknown as Validation;
  it.each([
    ['a list with the drop-down', list(), true, null],
    ['a list without it', list({ showDropdown: false }), false, null],
    ['a whole-number rule with a title', { ...whole(), inputTitle: 'Tip' } as unknown as Validation, false, { title: 'Tip', message: '' }],
    ['a message not shown', list({ showInput: false, inputMessage: 'x' }), true, null],
    ['a message', list({ inputMessage: 'One\nTwo' }), true, { title: '', message: 'One\nTwo' }],
    ['no validation', null, false, null],
  ])('%s: drop-down %s, message %j', (_, v, dropdown, message) => {
    expect(hasDropdown(v)).toBe(dropdown);
    expect(inputMessage(v)).toEqual(message);
  });

  it('the cell\'s validation is the last listed one that holds it', () => {
    const a = { ranges: [{ r0: 0, c0: 0, r1: 5, c1: 5 }], id: 'a' };
    const b = { ranges: [{ r0: 9, c0: 9, r1: 9, c1: 9 }, { r0: 2, c0: 2, r1: 3, c1: 3 }], id: 'b' };
    expect([validationAt([a, b], 2, 3), validationAt([a, b], 4, 4), validationAt([a, b], 9, 9), validationAt([a, b], 7, 0)].map((v) => (v as unknown as { id: string } | null)?.id ?? null)).toEqual(['b', 'a', 'b', null]);
  });

  it('a pick is one plain entry at the active cell; an empty entry clears it', async () => {
    const { store, sent } = setup();
    store.select({ anchor: { row: 4, col: 2 }, focus: { row: 4, col: 2 } });
    await pickListValue(store, 'b');
    await pickListValue(store, '');
    expect(sent.map((r) => r.command)).toEqual([
      { type: 'setInput', sheet: 1, row: 4, col: 2, input: 'b' },
      { type: 'clearRange', sheet: 1, r0: 4, c0: 2, r1: 4, c1: 2 },
    ]);
  });
});

describe('the sheet\'s validations on the page', () => {
  it('are read after its first block, kept while a change is read again, and read once for a burst of changes', async () => {
    const sent: Record<string, unknown>[] = [];
    let list: unknown[] = [whole()];
    const store = new CalcStore(
      new CalcApi({
        dispatch: async (r) => {
          sent.push(r);
          if (r.type === 'snapshot') {
            const { sheet, r0, c0, r1, c1 } = r as Record<string, number>;
            return { ok: { type: 'snapshot', snapshot: { sheet, r0, c0, r1, c1, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
          }
          if (r.type === 'sheetRules') return { ok: { type: 'sheetRules', rules: [], validations: list } };
          return envelope;
        },
      }),
      null,
      (k) => k,
    );
    store.setInfo({ sheets: [{ id: 1, name: 'Sheet1' }, { id: 2, name: 'Sheet2' }], styles: [{}], revision: 0, activeSheet: 1 });
    store.cfRefreshDelay = 0;
    const types = () => sent.map((r) => r.type).filter((t) => t === 'snapshot' || t === 'sheetRules');
    await store.ensureRegion(1, 0, 0, 10, 10);
    await store.ensureRegion(2, 0, 0, 10, 10);
    await settle();
    expect(types()).toEqual(['snapshot', 'sheetRules', 'snapshot', 'sheetRules']);
    expect([store.cache(1).validations, store.cache(2).validationsKnown]).toEqual([[whole()], true]);

    list = [];
    sent.length = 0;
    store.applyPatch({ cfSheets: [1, 2] } as never);
    store.applyPatch({ cfSheets: [1] } as never);
    expect(store.cache(1).validations).toEqual([whole()]);
    expect(store.cache(2).validationsKnown).toBe(false);
    await settle();
    await settle();
    expect(types().filter((t) => t === 'sheetRules').length).toBe(1);
    expect(store.cache(1).validations).toEqual([]);
  });
});
