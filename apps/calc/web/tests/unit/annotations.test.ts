import { describe, expect, it } from 'vitest';
import {
  allHave,
  boundsOfBox,
  buildLinkTarget,
  defaultInitials,
  dragBox,
  followUrl,
  formOfTarget,
  formatRuns,
  isBlankNewNote,
  linkTipText,
  mentionCandidates,
  mentionQuery,
  newNoteRuns,
  normaliseRuns,
  noteBoxPx,
  parseUser,
  resolveLocation,
  showDate,
  stepCell,
  type LinkForm,
  type LinkTarget,
} from '../../src/annotations/logic';

describe('default initials', () => {
  it.each([
    ['', '?'],
    ['   ', '?'],
    ['ada', 'A'],
    ['Ada Lovelace', 'AL'],
    ['ada king lovelace', 'AL'],
    ['émile zola', 'ÉZ'],
  ])('%j → %s', (name, want) => expect(defaultInitials(name)).toBe(want));

  it('a stored user without a name is no user; initials fall back to the default', () => {
    expect(parseUser(null)).toBeNull();
    expect(parseUser('{"name":"  "}')).toBeNull();
    expect(parseUser('not json')).toBeNull();
    expect(parseUser('{"name":"Ada Lovelace"}')).toEqual({ name: 'Ada Lovelace', initials: 'AL' });
    expect(parseUser('{"name":"Ada","initials":"ABCDEF"}')).toEqual({ name: 'Ada', initials: 'ABCD' });
  });
});

describe('note runs', () => {
  it.each([
    ['empty runs dropped', [{ text: '' }, { text: 'a' }], [{ text: 'a' }]],
    ['equal fonts merged', [{ text: 'a', font: { bold: true } }, { text: 'b', font: { bold: true } }], [{ text: 'ab', font: { bold: true } }]],
    ['different fonts kept', [{ text: 'a', font: { bold: true } }, { text: 'b' }], [{ text: 'a', font: { bold: true } }, { text: 'b' }]],
    ['false members are no font', [{ text: 'a', font: { bold: false } }, { text: 'b' }], [{ text: 'ab' }]],
  ])('%s', (_d, runs, want) => expect(normaliseRuns(runs)).toEqual(want));

  it.each([
    ['only the author line', newNoteRuns('Ada'), 'Ada', true],
    ['the author line and blanks', [...newNoteRuns('Ada'), { text: '  \n' }], 'Ada', true],
    ['blank without a user', [{ text: ' ' }], '', true],
    ['typed text', [...newNoteRuns('Ada'), { text: 'hi' }], 'Ada', false],
    ['another author line', [{ text: 'Bob:' }], 'Ada', false],
  ])('new note blank: %s', (_d, runs, user, want) => expect(isBlankNewNote(runs, user)).toBe(want));

  it('formats the selected characters, or the whole text without a selection', () => {
    const runs = [{ text: 'abcdef' }];
    expect(formatRuns(runs, 2, 4, { bold: true })).toEqual([{ text: 'ab' }, { text: 'cd', font: { bold: true } }, { text: 'ef' }]);
    expect(formatRuns(runs, 3, 3, { italic: true })).toEqual([{ text: 'abcdef', font: { italic: true } }]);
    const mixed = formatRuns(runs, 0, 3, { bold: true });
    expect(allHave(mixed, 0, 3, 'bold')).toBe(true);
    expect(allHave(mixed, 2, 5, 'bold')).toBe(false);
    expect(formatRuns(mixed, 0, 3, { bold: false })).toEqual([{ text: 'abcdef' }]);
  });
});

describe('mentions', () => {
  it.each([
    ['@', 1, { start: 0, query: '' }],
    ['hi @al', 6, { start: 3, query: 'al' }],
    ['(@al', 4, { start: 1, query: 'al' }],
    ['mail@al', 7, null],
    ['x9@al', 5, null],
    ['@a b c', 6, { start: 0, query: 'a b c' }],
    ['@a b c d', 8, null],
    ['@a\nb', 4, null],
    ['@a @b', 5, { start: 3, query: 'b' }],
  ])('%j at %i', (text, caret, want) => expect(mentionQuery(text, caret)).toEqual(want));

  const people = ['Ada Lovelace', 'Alan Turing', 'Grace Hopper', 'ada lovelace', 'Ada Lovelace', '', 'Émile Zola'];
  it.each([
    ['', ['Ada Lovelace', 'Alan Turing', 'Grace Hopper', 'ada lovelace', 'Émile Zola']],
    ['al', ['Alan Turing']],
    ['lo', ['Ada Lovelace', 'ada lovelace']],
    ['HO', ['Grace Hopper']],
    ['émi', ['Émile Zola']],
    ['zz', []],
  ])('query %j', (q, want) => expect(mentionCandidates(people, q, 'en')).toEqual(want));

  it('lists at most eight', () => {
    const many = Array.from({ length: 20 }, (_, i) => `Person ${i}`);
    expect(mentionCandidates(many, 'p')).toHaveLength(8);
  });
});

describe('link targets', () => {
  const form = (patch: Partial<LinkForm>): LinkForm => ({ kind: 'web', address: '', email: '', subject: '', sheet: 'Sheet1', cell: 'A1', name: '', ...patch });
  it.each<[string, Partial<LinkForm>, LinkTarget | null]>([
    ['empty web', { address: '  ' }, null],
    ['scheme kept', { address: ' https://x.org/a ' }, { kind: 'url', url: 'https://x.org/a' }],
    ['www. gets http://', { address: 'www.x.org' }, { kind: 'url', url: 'http://www.x.org' }],
    ['e-mail in the web field', { address: 'ada@x.org' }, { kind: 'email', address: 'ada@x.org' }],
    ['mailto: stripped', { kind: 'email', email: ' mailto:ada@x.org ', subject: ' Hi ' }, { kind: 'email', address: 'ada@x.org', subject: 'Hi' }],
    ['blank subject left out', { kind: 'email', email: 'ada@x.org', subject: ' ' }, { kind: 'email', address: 'ada@x.org' }],
    ['plain sheet', { kind: 'place', sheet: 'Data', cell: '$b$4' }, { kind: 'location', location: 'Data!B4' }],
    ['quoted sheet', { kind: 'place', sheet: "Bob's data", cell: 'a1:c3' }, { kind: 'location', location: "'Bob''s data'!A1:C3" }],
    ['sheet named like a cell', { kind: 'place', sheet: 'AB12', cell: 'A1' }, { kind: 'location', location: "'AB12'!A1" }],
    ['bad cell', { kind: 'place', cell: 'A0' }, null],
    ['defined name wins', { kind: 'place', name: 'Total', cell: 'A1' }, { kind: 'location', location: 'Total' }],
  ])('%s', (_d, patch, want) => expect(buildLinkTarget(form(patch))).toEqual(want));

  it.each<[LinkTarget, Partial<LinkForm>]>([
    [{ kind: 'location', location: "'Bob''s data'!B4" }, { kind: 'place', sheet: "Bob's data", cell: 'B4' }],
    [{ kind: 'location', location: 'Sheet2!A1:B2' }, { kind: 'place', sheet: 'Sheet2', cell: 'A1:B2' }],
    [{ kind: 'location', location: 'Total' }, { kind: 'place', name: 'Total' }],
    [{ kind: 'email', address: 'a@b.c', subject: 's' }, { kind: 'email', email: 'a@b.c', subject: 's' }],
  ])('an existing target fills the form: %j', (target, want) => expect(formOfTarget(target, 'Sheet1')).toMatchObject(want));
});

describe('places in the workbook', () => {
  const sheets = [{ id: 1, name: 'Data' }, { id: 2, name: "Bob's" }];
  const names = [
    { name: 'Total', refersTo: '=Data!$C$3' },
    { name: 'Total', sheet: 2, refersTo: "='Bob''s'!$A$1:$B$2" },
    { name: 'Secret', refersTo: '=Data!A1', hidden: true },
    { name: 'Formula', refersTo: '=SUM(Data!A1:A3)' },
  ];
  it.each<[string, number, ReturnType<typeof resolveLocation>]>([
    ['B4', 1, { sheet: 1, r0: 3, c0: 1, r1: 3, c1: 1 }],
    ['#B4', 2, { sheet: 2, r0: 3, c0: 1, r1: 3, c1: 1 }],
    ["'bob''s'!a1:b2", 1, { sheet: 2, r0: 0, c0: 0, r1: 1, c1: 1 }],
    ['DATA!$C$3', 2, { sheet: 1, r0: 2, c0: 2, r1: 2, c1: 2 }],
    ['total', 1, { sheet: 1, r0: 2, c0: 2, r1: 2, c1: 2 }],
    ['Total', 2, { sheet: 2, r0: 0, c0: 0, r1: 1, c1: 1 }],
    ['Secret', 1, null],
    ['Formula', 1, null],
    ['Nowhere!A1', 1, null],
    ['XFE1', 1, null],
    ['', 1, null],
  ])('%j from sheet %i', (loc, sheet, want) => expect(resolveLocation(loc, sheet, sheets, names)).toEqual(want));
});

describe('the follow policy', () => {
  const url = (u: string): LinkTarget => ({ kind: 'url', url: u });
  it.each<[LinkTarget, string | null]>([
    [url('https://x.org/a?b=1'), 'https://x.org/a?b=1'],
    [url('HTTP://x.org'), 'HTTP://x.org'],
    [url('x.org/page'), 'http://x.org/page'],
    [url('www.x.org'), 'http://www.x.org'],
    [url('x.org:8080/a'), 'http://x.org:8080/a'],
    [url('mailto:ada@x.org'), 'mailto:ada@x.org'],
    [{ kind: 'email', address: 'ada@x.org', subject: 'a b&c' }, 'mailto:ada@x.org?subject=a%20b%26c'],
    [url('javascript:alert(1)'), null],
    [url('JavaScript:alert(1)'), null],
    [url('data:text/html,<b>x</b>'), null],
    [url('file:///etc/passwd'), null],
    [url('ftp://x.org/f'), null],
    [url('tel:+123'), null],
    [url('http://'), null],
    [url('http://x.org/a b'), null],
    [url('  '), null],
    [{ kind: 'location', location: 'A1' }, null],
  ])('%j → %j', (t, want) => expect(followUrl(t)).toBe(want));
});

describe('previous and next', () => {
  const cells = [
    { row: 5, col: 0 },
    { row: 0, col: 3 },
    { row: 0, col: 1 },
  ];
  it.each<[{ row: number; col: number }, 1 | -1, { row: number; col: number } | null]>([
    [{ row: 0, col: 0 }, 1, { row: 0, col: 1 }],
    [{ row: 0, col: 1 }, 1, { row: 0, col: 3 }],
    [{ row: 0, col: 3 }, 1, { row: 5, col: 0 }],
    [{ row: 5, col: 0 }, 1, { row: 0, col: 1 }],
    [{ row: 9, col: 9 }, 1, { row: 0, col: 1 }],
    [{ row: 0, col: 1 }, -1, { row: 5, col: 0 }],
    [{ row: 3, col: 0 }, -1, { row: 0, col: 3 }],
  ])('from %j by %i', (from, dir, want) => expect(stepCell(cells, from, dir)).toEqual(want));
  it('none without cells', () => expect(stepCell([], { row: 0, col: 0 }, 1)).toBeNull());
});

describe('note boxes', () => {
  it('default bounds sit right of and above the cell corner; boxes never start off the sheet', () => {
    expect(noteBoxPx(undefined, 64, 20)).toEqual({ x: 79, y: 10, w: 128, h: 74 });
    expect(noteBoxPx({ x: -500, y: -500, w: 1, h: 1 }, 64, 20)).toEqual({ x: 0, y: 0, w: 8, h: 8 });
  });
  it.each([
    ['quarter points', { x: 80, y: 30, w: 100, h: 50 }, { x: 12, y: 7.5, w: 75, h: 37.5 }],
    ['rounded to quarters', { x: 65.1, y: 20.2, w: 101, h: 51 }, { x: 0.75, y: 0.25, w: 75.75, h: 38.25 }],
    ['at least 6 points', { x: 64, y: 20, w: 2, h: 3 }, { x: 0, y: 0, w: 6, h: 6 }],
    ['left of the sheet stops at its edge', { x: -30, y: 20, w: 100, h: 50 }, { x: -48, y: 0, w: 75, h: 37.5 }],
  ])('%s', (_d, box, want) => expect(boundsOfBox(box, 64, 20)).toEqual(want));
  it('handles keep the minimum size and grow back from the dragged side', () => {
    const b = { x: 100, y: 100, w: 100, h: 60 };
    expect(dragBox(b, 'se', 10, 5)).toEqual({ x: 100, y: 100, w: 110, h: 65 });
    expect(dragBox(b, 'w', 200, 0)).toEqual({ x: 180, y: 100, w: 20, h: 60 });
    expect(dragBox(b, 'n', 0, 100)).toEqual({ x: 100, y: 144, w: 100, h: 16 });
    expect(dragBox(b, 'move', -500, -10)).toEqual({ x: 0, y: 90, w: 100, h: 60 });
  });
});

describe('texts', () => {
  it.each([
    [{ r0: 0, c0: 0, r1: 0, c1: 0, target: { kind: 'url', url: 'https://x.org' }, tooltip: 'Tip' }, 'Tip'],
    [{ r0: 0, c0: 0, r1: 0, c1: 0, target: { kind: 'url', url: 'https://x.org' } }, 'https://x.org'],
    [{ r0: 0, c0: 0, r1: 0, c1: 0, target: { kind: 'email', address: 'a@b.c' } }, 'mailto:a@b.c'],
    [{ r0: 0, c0: 0, r1: 0, c1: 0, target: { kind: 'location', location: 'Sheet2!B4' } }, 'Sheet2!B4'],
    [null, null],
  ] as const)('link tip %#', (link, want) => expect(linkTipText(link as never)).toBe(want));

  it('dates show in the locale; a date that does not parse shows as written', () => {
    expect(showDate('2024-03-05T14:07:09.00', 'en-US')).toMatch(/Mar 5, 2024.*2:07/);
    expect(showDate('yesterday', 'en-US')).toBe('yesterday');
    expect(showDate('2024-13-05T14:07:09.00', 'en-US')).toBe('2024-13-05T14:07:09.00');
  });
});
