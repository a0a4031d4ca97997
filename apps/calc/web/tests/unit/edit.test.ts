import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import { cycleRefText, rangeText, timeText, todayText, type EditState } from '../../src/store/edit';
import { findRefs } from '../../src/formula/tokenizer';
import type { Rect } from '../../src/protocol/types';

(globalThis as unknown as { requestAnimationFrame: (f: () => void) => number }).requestAnimationFrame = (f) => (setTimeout(f, 0) as unknown as number);

function setup(reply: (req: Record<string, unknown>) => unknown = () => ({ ok: { type: 'patch', envelope: { revision: 1, patch: {}, canUndo: true, canRedo: false, dirty: true } } })) {
  const sent: Record<string, unknown>[] = [];
  const store = new CalcStore(
    new CalcApi({
      dispatch: async (r) => {
        sent.push(r);
        return reply(r);
      },
    }),
    null,
    (k, p) => (p ? `${k}:${JSON.stringify(p)}` : k),
  );
  store.setInfo({ sheets: [{ id: 1, name: 'Sheet1' }, { id: 2, name: 'My Data' }], styles: [{}], revision: 0, activeSheet: 1 });
  return { store, sent, ops: store.editing };
}

const tick = () => new Promise((r) => setTimeout(r, 0));
const edit = (s: CalcStore) => s.getState().edit as EditState;

describe('pointing', () => {
  it.each([
    ['=', 1, true],
    ['=A1+', 4, true],
    ['=SUM(', 5, true],
    ['=A1', 3, true], // touching a reference: it is replaced
    ['=SUM', 4, false],
    ['=1', 2, false],
    ['="x', 3, false],
    ['plain', 5, false],
    ['=(', 1, false], // caret before the parenthesis, right after "="... the next char is "(": not allowed
  ])('%s with the caret at %d points: %s', (text, caret, want) => {
    const { store, ops } = setup();
    ops.beginEdit(text, 'cell');
    ops.setEditCaret(caret);
    expect(ops.canPoint()).toBe(want);
    void store;
  });

  it('clicking after =A1+ adds, clicking again replaces, typing and clicking adds another', () => {
    const { store, ops } = setup();
    ops.beginEdit('=A1+', 'cell');
    ops.pointRange({ row: 2, col: 2 }, { row: 2, col: 2 });
    expect(edit(store).text).toBe('=A1+C3');
    ops.pointRange({ row: 3, col: 3 }, { row: 3, col: 3 });
    expect(edit(store).text).toBe('=A1+D4');
    ops.setEditText('=A1+D4*', 7);
    ops.pointRange({ row: 0, col: 1 }, { row: 1, col: 2 });
    expect(edit(store).text).toBe('=A1+D4*B1:C2');
  });

  it('a reference on another sheet carries its quoted name', async () => {
    const { store, ops } = setup();
    ops.beginEdit('=', 'cell');
    store.set({ activeSheet: 2 });
    ops.pointRange({ row: 0, col: 0 }, { row: 0, col: 0 });
    expect(edit(store).text).toBe("='My Data'!A1");
  });

  it('arrows in enter mode move the point from the edited cell', () => {
    const { store, ops } = setup();
    store.select({ anchor: { row: 4, col: 4 }, focus: { row: 4, col: 4 } });
    ops.beginEdit('=', 'cell');
    ops.pointMove(0, -1, false);
    expect(edit(store).text).toBe('=D5');
    ops.pointMove(1, 0, true);
    expect(edit(store).text).toBe('=D5:D6');
  });

  it.each([
    [{ row: 0, col: 0 }, { row: 1048575, col: 2 }, 'A:C'],
    [{ row: 0, col: 0 }, { row: 2, col: 16383 }, '1:3'],
    [{ row: 1, col: 1 }, { row: 0, col: 0 }, 'A1:B2'],
  ])('range text %j %j', (a, f, want) => expect(rangeText(a, f)).toBe(want));
});

describe('F4', () => {
  it('cycles relative → $A$1 → A$1 → $A1 → relative on both ends', () => {
    const seq = ['=A1:B2'];
    for (let i = 0; i < 4; i++) {
      const t = seq[seq.length - 1];
      const r = findRefs(t)[0];
      seq.push(t.slice(0, r.start) + cycleRefText(r, t) + t.slice(r.end));
    }
    expect(seq).toEqual(['=A1:B2', '=$A$1:$B$2', '=A$1:B$2', '=$A1:$B2', '=A1:B2']);
    expect(cycleRefText(findRefs('=A:C')[0], '=A:C')).toBe('$A:$C');
    expect(cycleRefText(findRefs('=A1#')[0], '=A1#')).toBe('$A$1#');
  });
});

describe('completion and the argument tip', () => {
  it('lists functions by prefix and accepts with a parenthesis', () => {
    const { store, ops } = setup();
    ops.beginEdit('=su', 'cell');
    expect(ops.completion().map((c) => c.name).slice(0, 3)).toEqual(['SUBSTITUTE', 'SUBTOTAL', 'SUM']);
    ops.acceptCompletion(0);
    expect(edit(store).text).toBe('=SUBSTITUTE(');
    expect(edit(store).selStart).toBe(12);
    expect(ops.completion()).toEqual([]);
  });

  it('no list after a reference-like prefix or inside a call name followed by (', () => {
    const { ops } = setup();
    ops.beginEdit('=A1+B', 'cell');
    expect(ops.completion().length).toBeGreaterThan(0); // B… functions
    ops.setEditText('=SUM(1)', 4);
    expect(ops.completion()).toEqual([]);
    ops.setEditText('=1', 2);
    expect(ops.completion()).toEqual([]);
  });

  it.each([
    ['=SUM(', 0],
    ['=SUM(1,2,3', 2],
    ['=IF(A1,', 1],
    ['=IF(A1,2,3,4', -1],
    ['=ROUND(SUM(1,2),', 1],
  ])('tip for %s marks argument %d', (text, want) => {
    const { ops } = setup();
    ops.beginEdit(text, 'cell');
    expect(ops.signature()?.active).toBe(want);
  });
});

describe('commit', () => {
  it('sends setInput, moves down and leaves the edit closed', async () => {
    const { store, ops, sent } = setup();
    ops.beginEdit('42', 'cell');
    expect(ops.commitEdit(1, 0)).toBe(true);
    await tick();
    expect(sent[0]).toEqual({ type: 'apply', command: { type: 'setInput', sheet: 1, row: 0, col: 0, input: '42' } });
    expect(store.getState().selection.anchor).toEqual({ row: 1, col: 0 });
    expect(store.getState().edit).toBeNull();
  });

  it('empty input clears; unchanged input sends nothing; a line break turns wrapping on and grows the row in one step', async () => {
    const { store, ops, sent } = setup();
    store.applyPatch({ cells: [{ sheet: 1, cells: [{ row: 0, col: 0, input: 'x', display: 'x' }] }] });
    ops.beginEdit(null, 'cell');
    ops.commitEdit(0, 0);
    ops.beginEdit('', 'cell');
    ops.commitEdit(0, 0);
    store.select({ anchor: { row: 3, col: 3 }, focus: { row: 3, col: 3 } });
    ops.beginEdit('a\nb', 'cell');
    ops.commitEdit(0, 0);
    await tick();
    expect(sent.map((r) => r.command)).toEqual([
      { type: 'clearRange', sheet: 1, r0: 0, c0: 0, r1: 0, c1: 0 },
      {
        type: 'compound',
        commands: [
          { type: 'setInput', sheet: 1, row: 3, col: 3, input: 'a\nb' },
          { type: 'applyStyle', sheet: 1, r0: 3, c0: 3, r1: 3, c1: 3, patch: { alignment: { wrapText: true } } },
          // two lines of 20 px: the row grows to 40 px = 30 points
          { type: 'setRowHeight', sheet: 1, row: 3, height: 30 },
        ],
      },
    ]);
  });

  it('a broken formula stays open with its message and sends nothing', () => {
    const { store, ops, sent } = setup();
    ops.beginEdit('=SUM(A1:B', 'cell');
    expect(ops.commitEdit(1, 0)).toBe(false);
    expect(edit(store).error).toContain('in call to SUM, found end of formula');
    expect(sent).toEqual([]);
  });

  it('"invalid_formula" from the back end reopens the edit with its message', async () => {
    const { store, ops } = setup(() => ({ err: { code: 'invalid_formula', message: 'parse error: unknown function `FOO` at position 1' } }));
    ops.beginEdit('=FOO(1)', 'cell');
    ops.commitEdit(1, 0);
    await tick();
    await tick();
    expect(edit(store)).toMatchObject({ text: '=FOO(1)', cell: { row: 0, col: 0 } });
    expect(edit(store).error).toBe('calc.formulaError:{"message":"Unknown function `FOO`"}');
  });

  it('R1C1: shows the relative form and stores A1; a reference leaving the sheet is refused', async () => {
    const { store, ops, sent } = setup();
    store.bump({ info: { ...store.getState().info!, calc: { options: { r1c1: true } } } });
    store.applyPatch({ cells: [{ sheet: 1, cells: [{ row: 1, col: 1, input: '=A1', display: '0' }] }] });
    store.select({ anchor: { row: 1, col: 1 }, focus: { row: 1, col: 1 } });
    ops.beginEdit(null, 'cell');
    expect(edit(store).text).toBe('=R[-1]C[-1]');
    ops.setEditText('=R[-5]C');
    expect(ops.commitEdit(0, 0)).toBe(false);
    ops.setEditText('=R[-1]C');
    expect(ops.commitEdit(0, 0)).toBe(true);
    await tick();
    expect(sent[0].command).toMatchObject({ input: '=B1' });
  });

  it('Ctrl+Enter fills the selection in one compound', async () => {
    const { store, ops, sent } = setup();
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: 1, col: 1 } });
    ops.beginEdit('5', 'cell');
    ops.commitInSelection();
    await tick();
    expect((sent[0].command as { commands: unknown[] }).commands.length).toBe(4);
  });

  it('AutoSum points at the numbers above', () => {
    const { store, ops } = setup();
    // the cells above are on the page: the edit begins at once
    store.cache(1).loaded.add('0:0');
    store.applyPatch({ cells: [{ sheet: 1, cells: [1, 2, 3].map((r) => ({ row: r, col: 0, input: String(r), display: String(r), kind: 'number' as const })) }] });
    store.select({ anchor: { row: 4, col: 0 }, focus: { row: 4, col: 0 } });
    ops.autoSum('SUM');
    expect(edit(store).text).toBe('=SUM(A2:A4)');
  });

  it.each([
    ['up a column', { row: 5000, col: 0 }, [1, 0, 4999, 0], '=SUM(A2:A5000)'],
    ['up a column to row 1', { row: 5000, col: 0 }, [0, 0, 4999, 0], '=SUM(A1:A5000)'],
    ['along a row', { row: 0, col: 100 }, [0, 3, 0, 99], '=SUM(D1:CV1)'],
  ])('AutoSum measures a run of numbers reaching past the loaded cells with the document: %s', async (_what, at, [r0, c0, r1, c1], want) => {
    const { store, ops, sent } = setup((req) => {
      if (req.type !== 'goToSpecial') return { err: { code: 'internal', message: 'none' } };
      // the document's numbers: constants in the run, nothing among the formulas
      const q = req.range as Rect;
      const cut = { r0: Math.max(q.r0, r0), c0: Math.max(q.c0, c0), r1: Math.min(q.r1, r1), c1: Math.min(q.c1, c1) };
      const areas = req.kind === 'constants' && cut.r0 <= cut.r1 && cut.c0 <= cut.c1 ? [cut] : [];
      return { ok: { type: 'areas', areas } };
    });
    // the page holds the last 64 cells of the run, in a block it has loaded
    const cells = [];
    for (let k = 0; k < 64; k++) cells.push(at.col === 0 ? { row: r1 - k, col: 0 } : { row: 0, col: c1 - k });
    store.applyPatch({ cells: [{ sheet: 1, cells: cells.map((p) => ({ ...p, input: '1', display: '1', kind: 'number' as const })) }] });
    store.cache(1).loaded.add(`${Math.floor(at.row / 64)}:${Math.floor(at.col / 32)}`);
    store.select({ anchor: at, focus: at });
    await ops.autoSum('SUM');
    expect(edit(store).text).toBe(want);
    expect(sent.filter((r) => r.type === 'goToSpecial').length).toBeGreaterThan(0);
  });

  it('date and time texts', () => {
    const d = new Date(2026, 0, 5, 0, 7);
    expect(todayText(d)).toBe('1/5/2026');
    expect(timeText(d)).toBe('12:07 AM');
    expect(timeText(new Date(2026, 0, 5, 13, 30))).toBe('1:30 PM');
  });
});

describe('formulas across sheets', () => {
  it('switching sheets keeps a formula open for pointing; committing returns to its sheet', async () => {
    const { store, ops, sent } = setup();
    ops.beginEdit('=', 'cell');
    await store.sheets.setActiveSheet(2);
    expect(edit(store)).toMatchObject({ origin: 'bar', mode: 'edit', sheet: 1 });
    ops.setEditCaret(1);
    ops.pointRange({ row: 1, col: 1 }, { row: 1, col: 1 });
    expect(edit(store).text).toBe("='My Data'!B2");
    ops.commitEdit(1, 0);
    await tick();
    expect(store.getState().activeSheet).toBe(1);
    expect(sent.find((r) => r.type === 'apply')?.command).toEqual({ type: 'setInput', sheet: 1, row: 0, col: 0, input: "='My Data'!B2" });
  });

  it('other text is committed before the switch', async () => {
    const { store, ops, sent } = setup();
    ops.beginEdit('hello', 'cell');
    await store.sheets.setActiveSheet(2);
    await tick();
    expect(store.getState().edit).toBeNull();
    expect(sent.find((r) => r.type === 'apply')?.command).toMatchObject({ type: 'setInput', input: 'hello', sheet: 1 });
  });
});

describe('widening after a long number', () => {
  it('a committed number wider than its column widens it, as part of the entry\'s edit; text, set widths and wrapped cells do not', async () => {
    const patches: Record<number, unknown> = {
      1: { cells: [{ sheet: 1, cells: [{ row: 0, col: 0, input: '123456789012345', display: '123456789012345', kind: 'number' }] }] },
    };
    let rev = 0;
    const { store, ops, sent } = setup(() => {
      rev++;
      return { ok: { type: 'patch', envelope: { revision: rev, patch: patches[rev] ?? {}, canUndo: true, canRedo: false, dirty: true } } };
    });
    ops.beginEdit('123456789012345', 'cell');
    ops.commitEdit(1, 0);
    await tick();
    await tick();
    const widening = sent.find((r) => (r.command as { type: string } | undefined)?.type === 'setColWidth');
    // estimate 15 × 14.67 × 0.55 ≈ 121.03 px, + 9 → 131 px = 18 characters
    expect(widening?.command).toEqual({ type: "setColWidth", sheet: 1, col: 0, width: 18 });
    // it finishes the entry answered at revision 1: one undo takes both back
    expect(widening?.follows).toBe(1);
    expect(store.widenCommand(1, 5, 5, true)).toBeNull();
  });
});
