import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { CellStyle, CellView, Rect } from '../../src/protocol/types';
import { accountingCode, buildCode, quickCode, quickFor, readCode, sampleValue, stepDecimals } from '../../src/format/codes';
import { borderMenuEdits, clickEdge, formatChanges, formatState, hexEntry, sizeEntry, swatchHex, togglePatch, toolbarValue } from '../../src/format/style';
import { formatCommands } from '../../src/views/formatCommands';
import { MERGE_ACROSS_ROWS } from '../../src/format/ops';

function setup(styles: CellStyle[] = [{}]) {
  const sent: Record<string, unknown>[] = [];
  /** The document's cells with content, whether the page has loaded them or not. */
  const docCells: CellView[] = [];
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      if (req.type === 'goToSpecial' && (req.kind === 'constants' || req.kind === 'formulas')) {
        const r = req.range as Rect;
        const hit = docCells.filter((c) => c.row >= r.r0 && c.row <= r.r1 && c.col >= r.c0 && c.col <= r.c1 && c.input.startsWith('=') === (req.kind === 'formulas'));
        return { ok: { type: 'areas', areas: hit.map((c) => ({ r0: c.row, c0: c.col, r1: c.row, c1: c.col })) } };
      }
      if (req.type === 'apply') return { ok: { type: 'patch', envelope: { revision: sent.length, patch: {}, canUndo: true, canRedo: false, dirty: true } } };
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'none' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => `T(${k})`);
  store.setInfo({ sheets: [{ id: 1, name: 'S' }], styles, revision: 0, activeSheet: 1 });
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  return { store, sent, commands, docCells };
}

const cell = (row: number, col: number, input: string, more: Partial<CellView> = {}): CellView => ({ row, col, input, display: input, ...more });
const sel = (r0: number, c0: number, r1: number, c1: number) => ({ anchor: { row: r0, col: c0 }, focus: { row: r1, col: c1 } });

describe('number-format codes', () => {
  const reads: [string, Partial<ReturnType<typeof readCode>>][] = [
    ['General', { category: 'general' }],
    ['general', { category: 'general' }],
    ['', { category: 'general' }],
    ['@', { category: 'text' }],
    ['#,##0.00_);[Red](#,##0.00)', { category: 'number', decimals: 2, thousands: true, negative: 'redParen' }],
    ['0.000%', { category: 'percentage', decimals: 3 }],
    ['0E+00', { category: 'scientific', decimals: 0 }],
    ['[Blue]0', { category: 'custom', custom: '[Blue]0' }],
    ['0;[Red]0', { category: 'number', thousands: false, decimals: 0, negative: 'red' }],
    ['0;0;0', { category: 'custom' }],
    ['$#,##0.00_);($#,##0.00)', { category: 'currency', symbol: '$', decimals: 2, negative: 'paren' }],
    ['#,##0.0 "€"', { category: 'currency', symbol: '€', decimals: 1 }],
    ['"£"#,##0', { category: 'currency', symbol: '£', decimals: 0 }],
    [accountingCode('€', 2), { category: 'accounting', symbol: '€', decimals: 2 }],
    [accountingCode('', 0), { category: 'accounting', symbol: '', decimals: 0 }],
    ['dd.mm.yyyy', { category: 'date', date: 'dd.mm.yyyy' }],
    ['[h]:mm:ss', { category: 'time', time: '[h]:mm:ss' }],
    ['# ??/16', { category: 'fraction', fraction: '# ??/16' }],
  ];
  it.each(reads)('%s reads back', (code, want) => {
    expect(readCode(code)).toMatchObject(want);
  });

  it('the builder gives back every code the reader understood, and the accounting templates', () => {
    for (const [code, want] of reads) if (want.category !== 'general' && want.category !== 'custom') expect(buildCode(readCode(code))).toBe(code);
    expect(accountingCode('$', 2)).toBe('_("$"* #,##0.00_);_("$"* \\(#,##0.00\\);_("$"* "-"??_);_(@_)');
    expect(accountingCode('€', 0)).toBe('_-* #,##0 "€"_-;-* #,##0 "€"_-;_-* "-" "€"_-;_-@_-');
    expect(buildCode({ ...readCode('0'), category: 'custom', custom: '  ' })).toBe('General');
  });

  const steps: [string | undefined, string, 1 | -1, string][] = [
    ['General', '3.14', 1, '0.000'],
    [undefined, '3', 1, '0.0'],
    ['General', '3.14', -1, '0.0'],
    ['0.00E+00', '', 1, '0.000E+00'],
    ['m/d/yyyy', '', 1, 'm/d/yyyy'],
    ['0', '', -1, '0'],
    ['0.0', '', -1, '0'],
    ['0%', '', 1, '0.0%'],
    ['#,##0_);[Red](#,##0)', '', 1, '#,##0.0_);[Red](#,##0.0)'],
    ['"Total "0.0" kg"', '', 1, '"Total "0.00" kg"'],
    ['# ?/?', '', 1, '# ?/?'],
    ['@', '', 1, '@'],
    [accountingCode("$", 2), "", 1, accountingCode("$", 3)],
    ['0.' + '0'.repeat(30), '', 1, '0.' + '0'.repeat(30)],
  ];
  it.each(steps)('step %s (shown %s) by %d', (code, shown, d, want) => {
    expect(stepDecimals(code, shown, d)).toBe(want);
  });

  it('quick formats follow the page language', () => {
    expect(quickCode('currency', 'en')).toBe('$#,##0.00');
    expect(quickCode('currency', 'de')).toBe('#,##0.00 "€"');
    expect(quickCode('shortDate', 'de')).toBe('dd.mm.yyyy');
    expect(quickCode('longDate', 'de')).toBe('[$-407]dddd, d. mmmm yyyy');
    expect(quickCode('time', 'de')).toBe('hh:mm:ss');
    expect(quickFor('0%', 'en')).toBe('percentage');
    expect(quickFor('GENERAL', 'en')).toBe('general');
    expect(quickFor('0.000', 'en')).toBeNull();
    expect(sampleValue(undefined)).toBe(1234.5678);
    expect(sampleValue({ kind: 'number', input: '2.5', display: '2.50' })).toBe(2.5);
    expect(sampleValue({ kind: 'text', input: '7', display: '7' })).toBe(1234.5678);
  });

  // The editor's texts of numbers under date, time and percent codes give
  // the number itself, so a date cell's samples show its own date.
  it.each([
    ['5/18/2024', 45430],
    ['2/28/1900', 59],
    ['3/1/1900', 61],
    ['5/18/2024 12:00:00 PM', 45430.5],
    ['5/18/2024 6:00:00 AM', 45430.25],
    ['12:00:00 AM', 0],
    ['1:30:00 PM', 0.5625],
    ['12.5%', 0.125],
    ['-3%', -0.03],
    ['1,234.5', 1234.5],
  ])('the sample of a number cell with input %s is %d', (input, want) => {
    expect(sampleValue({ kind: 'number', input, display: 'x' })).toBeCloseTo(want, 10);
  });

  it.each(['13/45/2024', '5/18/2024 25:00', '%', '12:61', 'abc'])('an input %s that is no number falls back', (input) => {
    expect(sampleValue({ kind: 'number', input, display: 'x' })).toBe(1234.5678);
  });
});

describe('style patches of the controls', () => {
  const toggles: [string, CellStyle, Parameters<typeof togglePatch>[1], CellStyle][] = [
    ['bold on plain', {}, 'bold', { font: { bold: true } }],
    ['bold off', { font: { bold: true } }, 'bold', { font: { bold: false } }],
    ['strike', {}, 'strike', { font: { strike: true } }],
    ['underline on', {}, 'underline', { font: { underline: 'single' }, underlineAccounting: false }],
    ['underline off a double', { font: { underline: 'double' } }, 'underline', { font: { underline: 'none' }, underlineAccounting: false }],
    ['underline off an accounting one', { font: { underline: 'single' }, underlineAccounting: true }, 'underline', { font: { underline: 'none' }, underlineAccounting: false }],
  ];
  it.each(toggles)('%s', (_n, style, which, want) => expect(togglePatch(style, which)).toEqual(want));

  const sizes: [string, number, CellStyle | null][] = [
    ['0.5', 11, null],
    ['410', 11, null],
    ['', 11, null],
    ['abc', 11, null],
    ['11', 11, null],
    ['10.5', 11, { font: { size: 1050 } }],
    ['409', 11, { font: { size: 40900 } }],
  ];
  it.each(sizes)('size field %s', (text, cur, want) => expect(sizeEntry(text, cur)).toEqual(want));

  it('borders menu edits, hex entries and swatches', () => {
    const line = (style: string) => ({ kind: 'line', side: { style, color: { kind: 'auto' } } });
    expect(borderMenuEdits('thickOutside')).toEqual({ top: line('medium'), bottom: line('medium'), left: line('medium'), right: line('medium') });
    expect(borderMenuEdits('bottomDouble')).toEqual({ bottom: line('double') });
    expect(Object.keys(borderMenuEdits('all'))).toEqual(['top', 'bottom', 'left', 'right', 'insideHorizontal', 'insideVertical']);
    expect(Object.values(borderMenuEdits('none'))).toHaveLength(8);
    expect(hexEntry('#ff00aa')).toEqual({ kind: 'rgb', value: 'FF00AA' });
    expect(hexEntry('ff00a')).toBeNull();
    expect(swatchHex({ kind: 'theme', value: { slot: 'accent1', tint: 0 } })).toBe('4472C4');
    expect(swatchHex({ kind: 'theme', value: { slot: 'light1', tint: -0.5 } })).toBe('808080');
    expect(toolbarValue({ fill: { kind: 'pattern', color: { pattern: 'gray125' } } })).toEqual({ font: { font: { kind: 'named', value: 'Calibri' }, size: 1100 } });
  });
});

describe('store formatting operations', () => {
  it('the Home tab commands send the style commands', async () => {
    const { store, commands } = setup([{}, { font: { bold: true } }]);
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(0, 0, 'x', { style: 1 })] }] });
    store.select(sel(0, 0, 1, 1));
    const cmds = new Map(formatCommands(store).map((c) => [c.id, c]));
    expect(cmds.get('bold')!.pressed!()).toBe(true);
    await cmds.get('bold')!.run!();
    await cmds.get('alignCenter')!.run!();
    await cmds.get('percentStyle')!.run!();
    await cmds.get('numberCurrency')!.run!();
    const rect = { sheet: 1, r0: 0, c0: 0, r1: 1, c1: 1 };
    expect(commands()).toEqual([
      { type: 'applyStyle', ...rect, patch: { font: { bold: false } } },
      { type: 'applyStyle', ...rect, patch: { alignment: { horizontal: 'center' } } },
      { type: 'applyStyle', ...rect, patch: { numberFormat: '0%' } },
      { type: 'applyStyle', ...rect, patch: { numberFormat: '"$"#,##0.00_);\\("$"#,##0.00\\)' } },
    ]);
  });

  it('several areas go as one compound; wrap over 600 rows sends only applyStyle', async () => {
    const { store, commands } = setup();
    store.set({ selection: { ...sel(0, 0, 0, 0), areas: [{ r0: 5, c0: 5, r1: 6, c1: 6 }] } });
    await store.format.applyStyle({ font: { italic: true } });
    store.select(sel(0, 0, 599, 0));
    await store.format.toggleWrap();
    const [a, b] = commands();
    expect(a.type).toBe('compound');
    expect((a.commands as unknown[]).length).toBe(2);
    expect(b).toEqual({ type: 'applyStyle', sheet: 1, r0: 0, c0: 0, r1: 599, c1: 0, patch: { alignment: { wrapText: true } } });
  });

  it('wrap on three rows adds the row heights its text needs in the same compound', async () => {
    const { store, commands } = setup();
    store.measure = (t) => t.length * 7;
    store.applyPatch({ cells: [{ sheet: 1, cells: [cell(1, 0, 'a long text that wraps over several lines')] }] });
    store.select(sel(0, 0, 2, 0));
    await store.format.toggleWrap();
    const [c] = commands();
    expect(c.type).toBe('compound');
    expect((c.commands as Record<string, unknown>[]).map((x) => x.type)).toEqual(['applyStyle', 'setRowHeight']);
    expect((c.commands as Record<string, unknown>[])[1]).toMatchObject({ row: 1 });
  });

  it('merging: across sends one merge per row; two values ask first', async () => {
    const { store, commands, docCells } = setup();
    store.select(sel(0, 0, 2, 2));
    await store.format.mergeSelection('across');
    expect((commands()[0].commands as Record<string, unknown>[]).map((x) => [x.type, x.r0, x.r1])).toEqual([
      ['mergeCells', 0, 0],
      ['mergeCells', 1, 1],
      ['mergeCells', 2, 2],
    ]);
    docCells.push(cell(0, 0, '1'), cell(1, 1, '2'));
    store.applyPatch({ cells: [{ sheet: 1, cells: docCells }] });
    await store.format.mergeSelection('center');
    expect(store.getState().dialog).toEqual({ kind: 'mergeConfirm', merge: 'center' });
    expect(commands()).toHaveLength(1);
    await store.format.mergeSelection('center', true);
    expect((commands()[1].commands as Record<string, unknown>[]).map((x) => x.type)).toEqual(['mergeCells', 'applyStyle']);
  });

  // The values a merge would discard are the document's, also in rows the page never loaded.
  it.each([
    ['center', 'A1 and C300', [cell(0, 0, 'a'), cell(299, 2, 'b')], 'ask'],
    ['cells', 'B151 (a formula) and C300', [cell(150, 1, '=1+1'), cell(299, 2, 'b')], 'ask'],
    ['cells', 'C300 alone', [cell(299, 2, 'b')], 'merge'],
    ['across', 'A1 and C300', [cell(0, 0, 'a'), cell(299, 2, 'b')], 'merge'], // one value a row
    ['across', 'A300 and C300', [cell(299, 0, 'a'), cell(299, 2, 'b')], 'ask'],
  ] as const)('merging %s over A1:C300 with values at %s the page has not loaded: %s', async (kind, _where, values, want) => {
    const { store, commands, docCells } = setup();
    docCells.push(...values);
    store.select(sel(0, 0, 299, 2));
    await store.format.mergeSelection(kind);
    expect(store.getState().dialog).toEqual(want === 'ask' ? { kind: 'mergeConfirm', merge: kind } : null);
    expect(commands()).toHaveLength(want === 'ask' ? 0 : 1);
  });

  it('Merge Across over more rows than it merges at once is refused, merging none', async () => {
    const { store, commands } = setup();
    store.select(sel(0, 0, MERGE_ACROSS_ROWS, 1));
    expect(await store.format.mergeSelection('across')).toBe(false);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['T(calc.mergeAcrossTooLong)']);
    expect(commands()).toEqual([]);
  });

  it('Format Cells: only what changed is sent; an edge clicked twice sends nothing', () => {
    const orig = formatState({ font: { underline: 'single' }, underlineAccounting: true, borders: { top: { style: 'thin', color: { kind: 'auto' } } } }, false);
    expect(orig.underline).toBe('singleAccounting');
    const line = { style: 'thin', color: { kind: 'auto' as const } };
    const twice = clickEdge(clickEdge(orig.edges, 'left', line), 'left', line);
    expect(formatChanges(orig, { ...orig, edges: twice })).toEqual({ patch: null, borders: null, merge: null, refit: false });
    const edited = { ...orig, edges: clickEdge(orig.edges, 'top', line), underline: 'double' as const, fill: null, pattern: 'gray125', patternColor: { kind: 'rgb' as const, value: 'FF0000' }, rotation: 120 };
    expect(formatChanges(orig, edited)).toEqual({
      patch: {
        alignment: { textRotation: 90 },
        font: { underline: 'double' },
        underlineAccounting: false,
        fill: { kind: 'pattern', color: { pattern: 'gray125', fg: { kind: 'rgb', value: 'FF0000' } } },
      },
      borders: { top: { kind: 'none' } },
      merge: null,
      refit: true,
    });
  });

  it('Format Cells OK sends merge, style and borders in that order as one step', async () => {
    const { store, commands } = setup();
    store.select(sel(0, 0, 1, 1));
    const orig = formatState({}, false);
    const edited = { ...orig, merge: true, bold: true, numberFormat: '0.00', edges: { bottom: { style: 'double', color: { kind: 'auto' as const } } } };
    await store.format.formatCells(orig, edited);
    const [c] = commands();
    expect(c.type).toBe('compound');
    expect(c.commands).toEqual([
      { type: 'mergeCells', sheet: 1, r0: 0, c0: 0, r1: 1, c1: 1 },
      { type: 'applyStyle', sheet: 1, r0: 0, c0: 0, r1: 1, c1: 1, patch: { numberFormat: '0.00', font: { bold: true } } },
      { type: 'setBorders', sheet: 1, r0: 0, c0: 0, r1: 1, c1: 1, edits: { bottom: { kind: 'line', side: { style: 'double', color: { kind: 'auto' } } } } },
    ]);
    // nothing changed: nothing sent
    expect(await store.format.formatCells(orig, { ...orig })).toBe(false);
    expect(commands()).toHaveLength(1);
  });
});
