import { describe, expect, it } from 'vitest';
import { tokenize, findRefs, errorText } from '../../src/formula/tokenizer';
import { checkFormula } from '../../src/formula/check';
import { CATALOG, lookupFunction, noteFunction, recentFunctions, searchFunctions, signatureArguments, withPrefix, DEFAULT_RECENT } from '../../src/formula/catalog';
import { fromR1C1, toR1C1 } from '../../src/formula/r1c1';

const kinds = (text: string) => tokenize(text).tokens.map((t) => `${t.kind}:${t.text}`);

describe('tokenizer', () => {
  it.each([
    ['=1+2.5e3', ['number:1', 'plus:+', 'number:2.5e3']],
    ['=A1<>B$2', ['ident:A1', 'ne:<>', 'ident:B', 'dollar:$', 'number:2']],
    ['=a<=b>=c<d>e=f', ['ident:a', 'le:<=', 'ident:b', 'ge:>=', 'ident:c', 'lt:<', 'ident:d', 'gt:>', 'ident:e', 'eq:=', 'ident:f']],
    ['="say ""hi"""', ['string:say "hi"']],
    ["='Bob''s'!A1", ["sheet:Bob's", 'bang:!', 'ident:A1']],
    ['=Sheet1:Sheet3!A1', ['sheet:Sheet1:Sheet3', 'bang:!', 'ident:A1']],
    ['=#n/a&#DIV/0!', ['error:#N/A', 'amp:&', 'error:#DIV/0!']],
    ['=A1#', ['ident:A1', 'hash:#']],
    ['=Table1[[#Data],[Amount]]', ['struct:Table1[[#Data],[Amount]]']],
    ["=[Col'[1']]", ["struct:[Col'[1']]"]],
    ['=[2]Codelist!C3+[1]Jan:Mar!A1*[1]!Total', ['sheet:[2]Codelist', 'bang:!', 'ident:C3', 'plus:+', 'sheet:[1]Jan:Mar', 'bang:!', 'ident:A1', 'star:*', 'sheet:[1]', 'bang:!', 'ident:Total']],
    ['=[1]', ['struct:[1]']],
    ['={1,2;3,4}', ['lbrace:{', 'number:1', 'comma:,', 'number:2', 'semicolon:;', 'number:3', 'comma:,', 'number:4', 'rbrace:}']],
    ['=1E', ['number:1', 'ident:E']],
    ['=.5%^@x', ['number:.5', 'percent:%', 'caret:^', 'at:@', 'ident:x']],
    ['=_x.y\\z?', ['ident:_x.y\\z?']],
  ])('%s', (text, want) => expect(kinds(text)).toEqual(want));

  it.each([
    ['="open', 'unterminated string literal'],
    ["='Sheet", 'unterminated quoted sheet name'],
    ["=''!A1", 'empty sheet name'],
    ["='Sheet'A1", 'expected `!` after quoted sheet name'],
    ['=T[a', 'unterminated structured reference'],
    ['=1E400', 'number out of range `1E400`'],
    ['=1 ~ 2', 'unexpected character `~`'],
  ])('%s fails with %s', (text, message) => expect(tokenize(text).error?.message).toBe(message));
});

describe('references', () => {
  it('finds cells, areas, columns, rows, sheets and spills with their spans', () => {
    const text = "=A1+$B$2:C3+Sheet2!D:F+'My Sheet'!4:5+E5#+SUM(x)";
    const refs = findRefs(text);
    expect(refs.map((r) => [text.slice(r.start, r.end), r.kind, r.sheet, r.range])).toEqual([
      ['A1', 'cell', null, { r0: 0, c0: 0, r1: 0, c1: 0 }],
      ['$B$2:C3', 'area', null, { r0: 1, c0: 1, r1: 2, c1: 2 }],
      ['Sheet2!D:F', 'cols', 'Sheet2', { r0: 0, c0: 3, r1: 1048575, c1: 5 }],
      ["'My Sheet'!4:5", 'rows', 'My Sheet', { r0: 3, c0: 0, r1: 4, c1: 16383 }],
      ['E5#', 'cell', null, { r0: 4, c0: 4, r1: 4, c1: 4 }],
    ]);
    expect(refs[1].first).toEqual({ col: 1, row: 1, colAbs: true, rowAbs: true });
    expect(refs[4].spill).toBe(true);
  });

  it('colours by distinct range in order of first appearance, cycling after eight', () => {
    const refs = findRefs('=A1+B1+a1+C1');
    expect(refs.map((r) => r.color)).toEqual(['#2a62d6', '#d8352a', '#2a62d6', '#8a3fbf']);
    const many = findRefs('=' + Array.from({ length: 9 }, (_, i) => `A${i + 1}`).join('+'));
    expect(many[8].color).toBe(many[0].color);
  });

  it('a function name that looks like a cell is not a reference', () => {
    expect(findRefs('=LOG10(2)+ATAN2(1,1)')).toEqual([]);
  });
});

describe('syntax check', () => {
  it.each([
    ['=SUM(A1:B', 'expected `,` or `)` in call to SUM, found end of formula'],
    ['=A1 B1', null],
    ['=A1 1', 'the intersection operator needs references on both sides'],
    ['=1 2', 'unexpected number `2` after expression'],
    ['=-2^2', null],
    ['=A1:Sheet2!B2', 'ranges spanning different sheets are not supported'],
    ['=', 'empty formula'],
    ['=1+', 'unexpected end of formula'],
    ['=(1', 'expected `)`, found end of formula'],
    ['=XFE1', 'column `XFE` out of range'],
    ['=A1048577', 'row `1048577` out of range'],
    ['=A1:XFE2', 'column `XFE` out of range'],
    ['={1,2;3}', 'array rows have different lengths'],
    ['={1,A1}', 'array elements must be numbers, strings, booleans or error literals'],
    ['={1,-2;TRUE,"x"}', null],
    ['=$', 'expected a reference after `$`'],
    ['=(A1,B2)', null],
    ['=(1,2)', 'the union operator needs references on both sides'],
    ['=IF(A1>0,,"x")', null],
    ['=LAMBDA(x,x+1)(2)', null],
    ['=A1##', 'unexpected `#`'],
    ['=Sheet1!', 'expected a cell, column or row reference'],
    ['=50%*2', null],
    ['=Table1[Amount]*2', null],
    ["=[2]Codelist!C3+'[2]Codelist'!C4", null],
    ['plain text', null],
  ])('%s', (text, want) => expect(checkFormula(text)?.message ?? null).toBe(want));

  it('shows a problem with the hint to fix or discard', () => {
    const t = (_k: string, p?: Record<string, unknown>) => `${p!.message} – fix or press Esc to discard`;
    expect(errorText('parse error:  unexpected end of formula at position 9', t)).toBe('Unexpected end of formula – fix or press Esc to discard');
  });
});

describe('function catalog', () => {
  it('holds the 247 functions sorted by name', () => {
    expect(CATALOG.length).toBe(247);
    const names = CATALOG.map((f) => f.name);
    expect([...names].sort()).toEqual(names);
    expect(new Set(names).size).toBe(247);
    expect(lookupFunction('vlookup')?.signature).toBe('VLOOKUP(value, table, col, [approx=TRUE])');
    expect(lookupFunction('PI')?.description).toBe('3.14159265358979');
  });

  it('completion by prefix', () => {
    expect(withPrefix('su').map((f) => f.name)).toEqual(['SUBSTITUTE', 'SUBTOTAL', 'SUM', 'SUMIF', 'SUMIFS', 'SUMPRODUCT', 'SUMSQ', 'SUMX2MY2', 'SUMX2PY2', 'SUMXMY2']);
  });

  it.each([
    ['sum', ['SUM', 'SUMIF', 'SUMIFS', 'SUMPRODUCT', 'SUMSQ', 'SUMX2MY2', 'SUMX2PY2', 'SUMXMY2', 'DEVSQ', 'SUBTOTAL', 'SYD']],
    ['standard deviation', ['STDEV', 'STDEV.P', 'STDEV.S', 'STDEVP']],
  ])('search %s', (q, want) => expect(searchFunctions(q).map((f) => f.name)).toEqual(want));

  it.each([
    ['SUM(number1, [number2], ...)', ['number1', '[number2]', '...']],
    ['PI()', []],
    ['AGGREGATE(function_num, options, ref1, [ref2], ...) / AGGREGATE(function_num, options, array, k)', ['function_num', 'options', 'ref1', '[ref2]', '...']],
  ])('arguments of %s', (sig, want) => expect(signatureArguments(sig)).toEqual(want));

  it('recently used: default, unknown names dropped, at most 10, newest first', () => {
    const mem = new Map<string, string>();
    const st = { getItem: (k: string) => mem.get(k) ?? null, setItem: (k: string, v: string) => void mem.set(k, v) };
    expect(recentFunctions(st)).toEqual(DEFAULT_RECENT);
    mem.set('molvane.calc.recentFunctions', JSON.stringify(['NOPE', ...'ABS ACOS ASIN ATAN COS SIN TAN EXP LN LOG INT'.split(' ')]));
    expect(recentFunctions(st)).toEqual('ABS ACOS ASIN ATAN COS SIN TAN EXP LN LOG'.split(' '));
    expect(noteFunction('sin', st).slice(0, 3)).toEqual(['SIN', 'ABS', 'ACOS']);
    mem.set('molvane.calc.recentFunctions', '{bad');
    expect(recentFunctions(st)).toEqual(DEFAULT_RECENT);
  });
});


describe('R1C1', () => {
  it.each([
    ['=A1', 1, 1, '=R[-1]C[-1]'],
    ['=$A$1+B2', 1, 1, '=R1C1+RC'],
    ['=A$1:$C3', 1, 1, '=R1C[-1]:R[1]C3'],
    ['=SUM(A:A)', 0, 1, '=SUM(C[-1])'],
    ['=SUM(2:4)', 2, 0, '=SUM(R[-1]:R[1])'],
    ['=Sheet2!B2#', 1, 1, '=Sheet2!RC#'],
    ['="A1"&A1', 0, 0, '="A1"&RC'],
  ])('%s from row %d col %d → %s', (a1, row, col, r1c1) => expect(toR1C1(a1, row, col)).toBe(r1c1));

  it.each([
    ['=R[-1]C[-1]', 1, 1, '=A1'],
    ['=R1C1+RC', 1, 1, '=$A$1+B2'],
    ['=SUM(R1:R3)', 5, 5, '=SUM($1:$3)'],
    ['=SUM(C2:C4)', 5, 5, '=SUM($B:$D)'],
    ['=ROUND(R[1]C,2)', 0, 0, '=ROUND(A2,2)'],
    ['=Rate+R0C1', 0, 0, '=Rate+R0C1'],
    ['="RC"&R2C2', 0, 0, '="RC"&$B$2'],
    ['=Table1[RC]', 0, 0, '=Table1[RC]'],
  ])('%s in row %d col %d → %s', (r1c1, row, col, a1) => expect(fromR1C1(r1c1, row, col)).toBe(a1));

  it('a reference that leaves the sheet fails the whole conversion', () => {
    expect(fromR1C1('=R[-5]C', 1, 0)).toBeNull();
    expect(fromR1C1('=RC[-1]', 0, 0)).toBeNull();
    expect(fromR1C1('=R1048577C1', 0, 0)).toBe('=R1048577C1');
  });
});
