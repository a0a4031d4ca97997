import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellView, Rect } from '../../src/protocol/types';
import { buildTsv, MAX_PASTE_CELLS, MAX_PASTE_LINES, normaliseClipText, parseTsv } from '../../src/clipboard/tsv';
import { fillTarget, tiling } from '../../src/clipboard/ops';

function setup() {
  const sent: Record<string, unknown>[] = [];
  // the cells the document holds: those put, all on the page
  const held: CellView[] = [];
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      if (req.type === 'apply' || req.type === 'undo') return { ok: { type: 'patch', envelope: { revision: sent.length, patch: {}, canUndo: true, canRedo: false, dirty: true } } };
      if (req.type === 'snapshot') {
        const r = req as unknown as Rect;
        const cells = held.filter((c) => c.row >= r.r0 && c.row <= r.r1 && c.col >= r.c0 && c.col <= r.c1);
        return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells, cols: [], rows: [] } } };
      }
      if (req.type === 'goToSpecial' && req.kind === 'blanks') {
        // the blank runs of a one-column range, within the used rows
        const r = req.range as Rect;
        const rows = new Set(held.filter((c) => c.col === r.c0 && c.input).map((c) => c.row));
        const last = held.reduce((m, c) => Math.max(m, c.row), -1);
        const areas: Rect[] = [];
        for (let row = r.r0; row <= Math.min(r.r1, last); row++) {
          if (rows.has(row)) continue;
          const prev = areas.at(-1);
          if (prev && prev.r1 === row - 1) prev.r1 = row;
          else areas.push({ r0: row, c0: r.c0, r1: row, c1: r.c0 });
        }
        return { ok: { type: 'areas', areas } };
      }
      if (req.type === 'usedRange')
        return { ok: { type: 'usedRange', last: held.length ? [Math.max(...held.map((c) => c.row)), Math.max(...held.map((c) => c.col))] : null } };
      return { err: { code: 'internal', message: 'none' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => `T(${k})`);
  store.setInfo({ sheets: [{ id: 1, name: 'S' }], styles: [{}, { font: { bold: true } }], revision: 0, activeSheet: 1 });
  // the first block counts as loaded, so copies read the cache at once
  store.cache(1).loaded.add('0:0');
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  const put = (...cells: CellView[]) => (held.push(...cells), store.applyPatch({ cells: [{ sheet: 1, cells }] }));
  const select = (r0: number, c0: number, r1 = r0, c1 = c0) => store.select({ anchor: { row: r0, col: c0 }, focus: { row: r1, col: c1 } });
  return { store, sent, commands, put, select, held };
}

const cell = (row: number, col: number, input: string, more: Partial<CellView> = {}): CellView => ({ row, col, input, display: input, ...more });

describe('the clipboard text form', () => {
  const cases: [string, string, string[][]][] = [
    ['plain cells', 'a\tb\nc\td', [['a', 'b'], ['c', 'd']]],
    ['a trailing line feed adds no row', 'a\tb\n', [['a', 'b']]],
    ['CR LF and CR endings', 'a\r\nb\rc\r\n', [['a'], ['b'], ['c']]],
    ['empty text is one empty cell', '', [['']]],
    ['empty fields are cells', '\t\n\tx', [['', ''], ['', 'x']]],
    ['a quoted field with a tab and a line feed', '"x\ty\nz"\tw', [['x\ty\nz', 'w']]],
    ['doubled quotes inside quotes', '"say ""hi"""\t1', [['say "hi"', '1']]],
    ['a quote inside a plain field stays', 'a"b\t"c', [['a"b', '"c']]],
    ['a quote closing before other text does not end the field', '"a"b\tc"', [['a"b\tc']]],
    ['rows of different lengths', 'a\nb\tc\td', [['a'], ['b', 'c', 'd']]],
  ];
  it.each(cases)('%s', (_n, text, rows) => {
    const p = parseTsv(text);
    expect('rows' in p && p.rows).toEqual(rows);
  });

  it('writes quotes where reading needs them and reads back what it wrote', () => {
    const rows = [
      ['1', 'two words', 'tab\there'],
      ['line\nbreak', '"quoted"', ''],
    ];
    const text = buildTsv(rows);
    expect(text).toBe('1\ttwo words\t"tab\there"\n"line\nbreak"\t"""quoted"""\t');
    expect(parseTsv(text)).toMatchObject({ rows, width: 3 });
    expect(normaliseClipText('a\r\nb\r\n')).toBe('a\nb');
  });

  it('refuses a text of more lines than the sheet has; a 10 MB cell reads whole', () => {
    expect(parseTsv('1\n'.repeat(MAX_PASTE_LINES + 1) + '1')).toHaveProperty('error');
    expect(parseTsv('\t\n'.repeat(MAX_PASTE_CELLS / 2 + 1))).toEqual({ error: 'tooManyCells' });
    expect(parseTsv('\t\n'.repeat(MAX_PASTE_CELLS / 2 - 1))).toHaveProperty('rows');
    const big = parseTsv('x'.repeat(10 * 1024 * 1024));
    expect('rows' in big && big.rows[0][0].length).toBe(10 * 1024 * 1024);
  });

  const targets: [string, { row: number; col: number }, ReturnType<typeof fillTarget>][] = [
    ['inside', { row: 2, col: 2 }, null],
    ['down', { row: 5, col: 2 }, { r0: 4, c0: 1, r1: 5, c1: 3 }],
    ['up', { row: 0, col: 2 }, { r0: 0, c0: 1, r1: 1, c1: 3 }],
    ['right', { row: 3, col: 6 }, { r0: 2, c0: 4, r1: 3, c1: 6 }],
    ['left', { row: 2, col: 0 }, { r0: 2, c0: 0, r1: 3, c1: 0 }],
    ['diagonal: the larger distance', { row: 5, col: 7 }, { r0: 2, c0: 4, r1: 3, c1: 7 }],
    ['diagonal tie: vertical', { row: 5, col: 5 }, { r0: 4, c0: 1, r1: 5, c1: 3 }],
  ];
  it.each(targets)('fill target %s', (_n, e, want) => expect(fillTarget({ r0: 2, c0: 1, r1: 3, c1: 3 }, e)).toEqual(want));

  it('tiles only over a larger whole multiple', () => {
    expect(tiling({ r0: 0, c0: 3, r1: 3, c1: 6 }, 2, 2)).toEqual({ repeatRows: 2, repeatCols: 2 });
    expect(tiling({ r0: 0, c0: 3, r1: 3, c1: 5 }, 2, 2)).toEqual({ repeatRows: 1, repeatCols: 1 });
    expect(tiling({ r0: 0, c0: 0, r1: 1, c1: 1 }, 2, 2)).toEqual({ repeatRows: 1, repeatCols: 1 });
  });
});

describe('store clipboard operations', () => {
  it('copy builds the record and text; a paste over D1:G4 repeats, over D1:F4 it does not', async () => {
    const { store, commands, put, select } = setup();
    put(cell(0, 0, '1'), cell(0, 1, '=A1*2', { display: '2', kind: 'number' }), cell(1, 0, 'a\tb', { style: 1 }));
    select(0, 0, 1, 1);
    expect(store.clip.copyNow(false)).toBe('1\t2\n"a\tb"\t');
    expect(store.getState().clipMark).toEqual({ sheet: 1, range: { r0: 0, c0: 0, r1: 1, c1: 1 }, cut: false });
    select(0, 3, 3, 6);
    await store.clip.paste(null);
    select(0, 3, 3, 5);
    await store.clip.paste('1\t2\r\n"a\tb"\t\r\n');
    const [a, b] = commands();
    expect(a).toMatchObject({ type: 'pasteRange', r0: 0, c0: 3, repeatRows: 2, repeatCols: 2, mode: 'all', cut: false, annotations: true });
    expect(a.cells).toEqual([
      { dr: 0, dc: 0, input: '1' },
      { dr: 0, dc: 1, input: '=A1*2' },
      { dr: 1, dc: 0, input: 'a\tb', style: 1 },
    ]);
    // the same text with CR LF endings is still the clip: formulas, not values
    expect(b).toMatchObject({ repeatRows: 1, repeatCols: 1, src: { sheet: 1, r0: 0, c0: 0, r1: 1, c1: 1 } });
    expect(store.getState().selection.focus).toEqual({ row: 1, col: 4 });
  });

  it('a whole column copies to the last used row; a cut pastes once', async () => {
    const { store, commands, put, select } = setup();
    put(cell(9, 0, 'last'), cell(0, 0, 'first'));
    select(0, 0, 1048575, 0);
    await store.clip.copy(true);
    expect(store.clip.record?.range).toEqual({ r0: 0, c0: 0, r1: 9, c1: 0 });
    select(0, 2);
    await store.clip.paste(null);
    expect(store.clip.hasClip()).toBe(false);
    expect(await store.clip.paste(null)).toBe(false);
    expect(commands()).toHaveLength(1);
    expect(commands()[0]).toMatchObject({ cut: true, mode: 'all' });
  });

  it('a whole column copies down to the document\'s last row, past the rows the page holds', async () => {
    const { store, put, select, held } = setup();
    put(cell(0, 0, 'first'));
    held.push(cell(700, 0, 'far'));
    select(0, 0, 1048575, 0);
    expect(await store.clip.copy(false)).toBe(`first${'\n'.repeat(700)}far`);
    expect(store.clip.record?.range).toEqual({ r0: 0, c0: 0, r1: 700, c1: 0 });
  });

  it('refusals send nothing: off the sheet, through a merge, into part of an array, paste special after a cut', async () => {
    const { store, commands, put, select } = setup();
    select(1048575, 0);
    expect(await store.clip.paste('1\n2')).toBe(false);
    store.applyPatch({ merges: [{ sheet: 1, merges: [{ r0: 5, c0: 5, r1: 6, c1: 6 }] }] });
    select(4, 4);
    expect(await store.clip.paste('1\t2\n3\t4')).toBe(false);
    put(cell(10, 0, '=SEQUENCE(3)', { display: '1', spill: { r0: 10, c0: 0, r1: 12, c1: 0 } }), cell(11, 0, '', { display: '2', spilled: [10, 0] }));
    select(11, 0);
    expect(await store.clip.paste('x')).toBe(false);
    put(cell(0, 0, 'v'));
    select(0, 0);
    await store.clip.copy(true);
    expect(await store.clip.pasteSpecial({ parts: 'values' })).toBe(false);
    // one copied cell over a whole column: a million cells is more than one paste may change
    await store.clip.copy(false);
    select(0, 3, 1048575, 3);
    expect(await store.clip.paste(null)).toBe(false);
    expect(commands()).toEqual([]);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.pasteTooBig)', 'T(calc.mergeSplit)', 'T(calc.arrayPart)', 'T(calc.paste.needCopy)', 'T(calc.pasteTooLarge)']);
  });

  it('spilled cells copy as their value unless their anchor comes along', () => {
    const { store, put, select } = setup();
    put(cell(0, 0, '=SEQUENCE(2)', { display: '1', spill: { r0: 0, c0: 0, r1: 1, c1: 0 } }), cell(1, 0, '', { display: '2', spilled: [0, 0] }));
    select(0, 0, 1, 0);
    store.clip.copyNow(false);
    expect(store.clip.record?.cells).toEqual([{ dr: 0, dc: 0, input: '=SEQUENCE(2)' }]);
    expect(store.clip.record?.values).toEqual([
      { dr: 0, dc: 0, input: '=SEQUENCE(2)' },
      { dr: 1, dc: 0, input: '2' },
    ]);
    select(1, 0);
    store.clip.copyNow(false);
    expect(store.clip.record?.cells).toEqual([{ dr: 0, dc: 0, input: '2' }]);
  });

  it('fills: Ctrl+D on row 1 does nothing; a double-click fills down beside the data', async () => {
    const { store, commands, put, select } = setup();
    select(0, 0);
    expect(await store.clip.fillCopy('down')).toBe(false);
    select(0, 0, 3, 1);
    await store.clip.fillCopy('down');
    put(...Array.from({ length: 50 }, (_, r) => cell(r, 0, String(r))), cell(0, 1, 'x'));
    select(0, 1);
    await store.clip.fillToData();
    expect(commands()).toEqual([
      { type: 'fillRange', sheet: 1, src: { r0: 0, c0: 0, r1: 0, c1: 1 }, dst: { r0: 1, c0: 0, r1: 3, c1: 1 }, mode: 'copy' },
      { type: 'fillRange', sheet: 1, src: { r0: 0, c0: 1, r1: 0, c1: 1 }, dst: { r0: 1, c0: 1, r1: 49, c1: 1 }, mode: 'auto' },
    ]);
    expect(store.getState().selection).toMatchObject({ anchor: { row: 0, col: 1 }, focus: { row: 49, col: 1 } });
  });

  it.each([
    ['ends at a blank past the loaded rows', 700, [], true, 699],
    ['runs on through several slices to a blank', 20000, [], true, 19999],
    ['ends at a blank in a later slice', 20000, [12345], true, 12344],
    ['ends at the document\'s last row', 20000, [], false, 19999],
  ])('a double-click on the fill handle fills down as far as the document\'s column reaches: %s', async (_what, rows, gaps, more, end) => {
    const { store, commands, put, select, held } = setup();
    put(...Array.from({ length: 50 }, (_, r) => cell(r, 0, String(r))), cell(0, 1, 'x'));
    for (let r = 50; r < rows; r++) if (!gaps.includes(r)) held.push(cell(r, 0, String(r)));
    if (more) held.push(cell(rows + 5, 0, 'after a gap'));
    select(0, 1);
    await store.clip.fillToData();
    expect(commands()).toEqual([{ type: 'fillRange', sheet: 1, src: { r0: 0, c0: 1, r1: 0, c1: 1 }, dst: { r0: 1, c0: 1, r1: end, c1: 1 }, mode: 'auto' }]);
  });

  it('the format painter sends formats and validation as one compound, once', async () => {
    const { store, commands, put, select } = setup();
    put(cell(0, 0, 'x', { style: 1 }));
    select(0, 0);
    await store.clip.startFormatPainter(false);
    expect(store.getState().painter).toEqual({ sticky: false });
    select(2, 2, 3, 3);
    await store.clip.selectionDone();
    expect(store.getState().painter).toBeNull();
    await store.clip.selectionDone();
    const cmds = commands();
    expect(cmds).toHaveLength(1);
    expect(cmds[0].type).toBe('compound');
    expect((cmds[0].commands as Record<string, unknown>[]).map((c) => [c.mode, c.special, c.repeatRows])).toEqual([
      ['formatsOnly', undefined, 2],
      ['all', { parts: 'validation' }, 2],
    ]);
  });

  it('Auto Fill Options: formats only lays the source formats tile by tile in place of the fill', async () => {
    const { store, sent, commands, put, select } = setup();
    put(cell(0, 0, '1', { style: 1 }), cell(1, 0, '2'));
    select(0, 0, 1, 0);
    await store.clip.fill({ r0: 2, c0: 0, r1: 4, c1: 0 }, 'auto');
    expect(store.clip.fillOptions()).not.toBeNull();
    await store.clip.refill('formats');
    expect(sent.map((r) => r.type).filter((t) => t !== 'snapshot')).toEqual(['apply', 'undo', 'apply']);
    expect(commands().map((c) => c.type)).toEqual(['fillRange', 'compound']);
    expect(store.getState().toasts).toEqual([]);
    const tiles = commands()[1].commands as Record<string, unknown>[];
    expect(tiles.map((x) => [x.r0, x.src, x.cells])).toEqual([
      [2, { sheet: 1, r0: 0, c0: 0, r1: 1, c1: 0 }, [{ dr: 0, dc: 0, input: '', style: 1 }, { dr: 1, dc: 0, input: '', style: 0 }]],
      [4, { sheet: 1, r0: 0, c0: 0, r1: 0, c1: 0 }, [{ dr: 0, dc: 0, input: '', style: 1 }]],
    ]);
  });
});
