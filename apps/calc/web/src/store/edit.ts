// Cell editing: the edit state, pointing at cells, F4, completion, the
// argument tip and the commit that turns the text into a command.

import { CalcApiError } from '../protocol/api';
import type { CalcCommand, ErrorStyle, Rect } from '../protocol/types';
import { checkFormula } from '../formula/check';
import { lookupFunction, noteFunction, signatureArguments, withPrefix, type FunctionInfo } from '../formula/catalog';
import { cellName, colLetters, findRefs, tokenize, errorText, type FormulaRef, type FormulaToken } from '../formula/tokenizer';
import { fromR1C1, toR1C1 } from '../formula/r1c1';
import { sheetPrefix } from '../formula/sheetRefs';
import type { StoreCore } from './core';
import type { CellPos } from './selection';
import type { SheetOps } from './sheets';
import { BLOCK_COLS, BLOCK_ROWS, LAST_COL, LAST_ROW, blockKey } from './sheetCache';
import { numberRunStart } from './region';
import { needsVerdict, validationAt, type ValidationAlert } from './validation';

export interface EditPoint {
  anchor: CellPos;
  focus: CellPos;
  start: number;
  end: number;
}

export interface EditState {
  text: string;
  origin: 'cell' | 'bar';
  mode: 'enter' | 'edit';
  selStart: number;
  selEnd: number;
  sheet: number;
  cell: CellPos;
  point: EditPoint | null;
  error: string | null;
  menuIndex: number;
  menuForced: boolean;
  menuDismissed: boolean;
}

const BEFORE_POINT = new Set<FormulaToken['kind']>(['plus', 'minus', 'star', 'slash', 'caret', 'amp', 'eq', 'ne', 'lt', 'le', 'gt', 'ge', 'lparen', 'comma', 'semicolon', 'at']);
const AFTER_POINT = /^[\s)+\-*/^&=<>,;%:}]$/;


/** Relative A1 text of a range: whole columns, whole rows, a cell or an area. */
export function rangeText(a: CellPos, f: CellPos): string {
  const r0 = Math.min(a.row, f.row);
  const r1 = Math.max(a.row, f.row);
  const c0 = Math.min(a.col, f.col);
  const c1 = Math.max(a.col, f.col);
  if (r0 === 0 && r1 === LAST_ROW) return `${colLetters(c0)}:${colLetters(c1)}`;
  if (c0 === 0 && c1 === LAST_COL) return `${r0 + 1}:${r1 + 1}`;
  if (r0 === r1 && c0 === c1) return cellName(r0, c0);
  return `${cellName(r0, c0)}:${cellName(r1, c1)}`;
}

/** The next F4 state of a reference's text: relative → $A$1 → A$1 → $A1 → relative. */
export function cycleRefText(ref: FormulaRef, text: string): string {
  const body = text.slice(ref.start + ref.prefix.length, ref.end - (ref.spill ? 1 : 0));
  const ends = ref.second ? [ref.first, ref.second] : [ref.first];
  const f = ref.first;
  const write = (e: typeof f, colAbs: boolean, rowAbs: boolean) =>
    `${e.col !== undefined ? `${colAbs ? '$' : ''}${colLetters(e.col)}` : ''}${e.row !== undefined ? `${rowAbs ? '$' : ''}${e.row + 1}` : ''}`;
  let next: (e: typeof f) => string;
  if (ref.kind === 'cols') next = (e) => write(e, !f.colAbs, false);
  else if (ref.kind === 'rows') next = (e) => write(e, false, !f.rowAbs);
  else {
    const state = f.colAbs && f.rowAbs ? 1 : !f.colAbs && f.rowAbs ? 2 : f.colAbs && !f.rowAbs ? 3 : 0;
    const [ca, ra] = [[true, true], [false, true], [true, false], [false, false]][state];
    next = (e) => write(e, ca, ra);
  }
  void body;
  return `${ref.prefix}${ends.map(next).join(':')}${ref.spill ? '#' : ''}`;
}

export interface CompletionItem {
  name: string;
  description: string;
  kind: 'function' | 'name';
  /** what replaces the typed prefix (structured references) */
  insert?: string;
}

export class EditOps {
  constructor(
    private readonly store: StoreCore,
    private readonly sheets: SheetOps,
  ) {
    store.commitEditNow = () => this.commitEdit(0, 0);
    store.cancelEditNow = () => this.cancelEdit(false);
    store.beginEditHook = (mode, text) => this.beginEdit(mode === 'enter' ? (text ?? '') : null, 'cell');
  }

  /** Focus functions of the two editors. */
  focusers: Partial<Record<'cell' | 'bar', () => void>> = {};

  /** Whether the workbook shows formulas in R1C1 notation. */
  r1c1(): boolean {
    const calc = this.store.getState().info?.calc as { options?: { r1c1?: boolean } } | undefined;
    return calc?.options?.r1c1 === true;
  }

  get edit(): EditState | null {
    return this.store.getState().edit as EditState | null;
  }

  private patch(p: Partial<EditState>): void {
    const e = this.edit;
    if (e) this.store.set({ edit: { ...e, ...p } });
  }

  focusEditor(): void {
    const e = this.edit;
    if (e) requestAnimationFrame(() => this.focusers[e.origin]?.());
  }

  beginEdit(text: string | null, origin: 'cell' | 'bar'): boolean {
    const st = this.store.getState();
    const a = this.store.activeAnchor();
    const sheetInfo = this.store.sheetInfo();
    if (sheetInfo?.protection?.sheet && this.store.activeStyle().protection?.locked !== false) {
      this.store.pushError(new Error(this.store.t('calc.protect.refused')));
      return false;
    }
    if (this.store.cellAt(a.row, a.col)?.pivot) {
      this.store.controllers.pivots.refuseEdit();
      return false;
    }
    const stored = this.store.cellAt(a.row, a.col)?.input ?? '';
    const current = this.r1c1() ? toR1C1(stored, a.row, a.col) : stored;
    const t = text ?? current;
    const mode = origin === 'cell' && text !== null ? 'enter' : 'edit';
    this.store.set({
      clipMark: null,
      edit: {
        text: t,
        origin,
        mode,
        selStart: t.length,
        selEnd: t.length,
        sheet: st.activeSheet,
        cell: a,
        point: null,
        error: null,
        menuIndex: 0,
        menuForced: false,
        menuDismissed: false,
      } satisfies EditState,
    });
    this.focusEditor();
    return true;
  }

  setEditText(text: string, caret: number = text.length): void {
    const e = this.edit;
    if (!e) return;
    const keepPoint = e.point && caret === e.point.end && text.slice(0, e.point.start) === e.text.slice(0, e.point.start) ? e.point : null;
    this.patch({ text, selStart: caret, selEnd: caret, point: keepPoint, error: null, menuDismissed: false, menuIndex: 0 });
  }

  setEditCaret(start: number, end: number = start): void {
    const e = this.edit;
    if (!e || (e.selStart === start && e.selEnd === end)) return;
    this.patch({ selStart: start, selEnd: end });
  }

  setOrigin(origin: 'cell' | 'bar'): void {
    if (this.edit && this.edit.origin !== origin) this.patch({ origin });
  }

  toggleMode(): void {
    const e = this.edit;
    if (e) this.patch({ mode: e.mode === 'enter' ? 'edit' : 'enter', point: null });
  }

  cancelEdit(refocus = true): void {
    if (!this.edit) return;
    const e = this.edit;
    this.store.set({ edit: null });
    if (e.sheet !== this.store.getState().activeSheet) void this.sheets.setActiveSheet(e.sheet);
    if (refocus) this.store.focusGrid();
  }

  /** Where a pointed reference would go: the span to replace, or null. */
  pointTarget(): { start: number; end: number } | null {
    const e = this.edit;
    if (!e || !e.text.startsWith('=')) return null;
    if (e.point && e.selStart === e.point.end && e.selEnd === e.selStart) return { start: e.point.start, end: e.point.end };
    if (e.selStart !== e.selEnd) return null;
    const caret = e.selStart;
    if (caret < 1) return null;
    const { tokens, error } = tokenize(e.text);
    if (error && error.pos < caret) return null;
    const ref = findRefs(e.text).find((r) => r.start <= caret && caret <= r.end);
    if (ref) return { start: ref.start, end: ref.end };
    if (tokens.some((t) => t.start < caret && caret < t.end)) return null;
    const ch = e.text[caret];
    if (ch !== undefined && !AFTER_POINT.test(ch)) return null;
    const before = [...tokens].reverse().find((t) => t.end <= caret);
    if (before && !BEFORE_POINT.has(before.kind)) return null;
    return { start: caret, end: caret };
  }

  canPoint(): boolean {
    return this.pointTarget() !== null;
  }

  /** Writes the range at the point target and remembers the point. */
  pointRange(anchor: CellPos, focus: CellPos): boolean {
    const e = this.edit;
    const target = this.pointTarget();
    if (!e || !target) return false;
    const st = this.store.getState();
    const prefix = st.activeSheet !== e.sheet ? sheetPrefix(this.store.sheetInfo()?.name ?? '') : '';
    // a table data cell in the edited row is named by its column
    const one = anchor.row === focus.row && anchor.col === focus.col && st.activeSheet === e.sheet;
    // a pivot value is named by a GETPIVOTDATA call, from any sheet
    const single = anchor.row === focus.row && anchor.col === focus.col;
    const pivotRef = single ? this.store.controllers.pivots.getPivotDataAt(st.activeSheet, anchor.row, anchor.col, e.sheet) : null;
    const ref = pivotRef ?? (one ? this.store.controllers.tables.pointRef(anchor.row, anchor.col, e.cell) : null) ?? prefix + rangeText(anchor, focus);
    const text = e.text.slice(0, target.start) + ref + e.text.slice(target.end);
    const end = target.start + ref.length;
    this.store.set({ edit: { ...e, text, selStart: end, selEnd: end, point: { anchor, focus, start: target.start, end }, error: null } });
    this.focusEditor();
    return true;
  }

  /** Arrow keys in enter mode: move (or extend) the point. */
  pointMove(dRow: number, dCol: number, extend: boolean): boolean {
    const e = this.edit;
    if (!e || !this.canPoint()) return false;
    const onOwnSheet = this.store.getState().activeSheet === e.sheet;
    const from = e.point?.focus ?? (onOwnSheet ? e.cell : this.store.activeAnchor());
    const to = { row: Math.max(0, Math.min(LAST_ROW, from.row + dRow)), col: Math.max(0, Math.min(LAST_COL, from.col + dCol)) };
    const anchor = extend && e.point ? e.point.anchor : to;
    return this.pointRange(anchor, to);
  }

  cycleRefAnchor(): void {
    const e = this.edit;
    if (!e) return;
    const caret = e.selStart;
    const ref = findRefs(e.text).find((r) => r.start <= caret && caret <= r.end);
    if (!ref) return;
    const rewritten = cycleRefText(ref, e.text);
    const text = e.text.slice(0, ref.start) + rewritten + e.text.slice(ref.end);
    const end = ref.start + rewritten.length;
    this.patch({ text, selStart: end, selEnd: end, point: null });
  }

  /** The identifier being typed at the caret, when completion applies. */
  private prefixAtCaret(): { start: number; prefix: string } | null {
    const e = this.edit;
    if (!e || !e.text.startsWith('=') || e.selStart !== e.selEnd) return null;
    const caret = e.selStart;
    const m = /[A-Za-z_][A-Za-z0-9_.]*$/.exec(e.text.slice(0, caret));
    if (!m) return null;
    const start = caret - m[0].length;
    if (e.text[caret] === '(') return null;
    const { tokens } = tokenize(e.text.slice(0, start));
    const before = tokens[tokens.length - 1];
    if (start > 1 && before && !BEFORE_POINT.has(before.kind)) return null;
    if (start > 1 && /[A-Za-z0-9_.$]/.test(e.text[start - 1])) return null;
    return { start, prefix: m[0] };
  }

  /** The structured reference being typed at the caret: where its prefix starts and the table's items. */
  private structuredAtCaret(): { start: number; items: CompletionItem[] } | null {
    const e = this.edit;
    if (!e || e.selStart !== e.selEnd) return null;
    return this.store.controllers.tables.completionAt(e.text, e.selStart, e.sheet, e.cell);
  }

  completion(): CompletionItem[] {
    const e = this.edit;
    if (!e || e.menuDismissed) return [];
    const asItem = (f: FunctionInfo): CompletionItem => ({ name: f.name, description: f.description, kind: 'function' });
    if (e.menuForced) return withPrefix('').map(asItem);
    const structured = this.structuredAtCaret();
    if (structured) return structured.items;
    const p = this.prefixAtCaret();
    if (!p) return [];
    const fns = withPrefix(p.prefix).map(asItem);
    const names = ((this.store.getState().info?.names ?? []) as { name: string; hidden?: boolean; sheet?: number | null }[])
      .filter((n) => !n.hidden && (n.sheet == null || n.sheet === e.sheet) && n.name.toLowerCase().startsWith(p.prefix.toLowerCase()))
      .map((n): CompletionItem => ({ name: n.name, description: '', kind: 'name' }));
    const all = [...fns, ...names].sort((a, b) => a.name.toLowerCase().localeCompare(b.name.toLowerCase()));
    if (all.length === 1 && all[0].kind === 'name' && all[0].name.toLowerCase() === p.prefix.toLowerCase()) return [];
    return all;
  }

  moveCompletion(step: number): void {
    const n = this.completion().length;
    const e = this.edit;
    if (!e || n === 0) return;
    this.patch({ menuIndex: (((e.menuIndex + step) % n) + n) % n });
  }

  acceptCompletion(index?: number): boolean {
    const e = this.edit;
    const list = this.completion();
    if (!e || list.length === 0) return false;
    const item = list[Math.min(index ?? e.menuIndex, list.length - 1)];
    if (item.insert !== undefined) {
      const start = this.structuredAtCaret()?.start ?? e.selStart;
      const text = e.text.slice(0, start) + item.insert + e.text.slice(e.selStart);
      const caret = start + item.insert.length;
      this.patch({ text, selStart: caret, selEnd: caret, menuForced: false, menuIndex: 0, point: null });
      return true;
    }
    const p = this.prefixAtCaret() ?? { start: e.selStart, prefix: '' };
    const hasParen = e.text[e.selStart] === '(';
    const insert = item.kind === 'function' && !hasParen ? `${item.name}(` : item.name;
    const text = e.text.slice(0, p.start) + insert + e.text.slice(e.selStart);
    const caret = p.start + insert.length + (item.kind === 'function' && hasParen ? 1 : 0);
    if (item.kind === 'function') noteFunction(item.name);
    this.patch({ text, selStart: caret, selEnd: caret, menuForced: false, menuIndex: 0, point: null });
    return true;
  }

  dismissCompletion(): void {
    this.patch({ menuDismissed: true, menuForced: false });
  }

  openFunctionList(): void {
    if (!this.edit) {
      const a = this.store.activeAnchor();
      const input = this.store.cellAt(a.row, a.col)?.input ?? '';
      this.beginEdit(input.startsWith('=') ? input : '=', 'bar');
    }
    this.patch({ menuForced: true, menuDismissed: false, menuIndex: 0 });
  }

  /** The argument tip at the caret: the function and its arguments with the active one. */
  signature(): { name: string; args: string[]; active: number } | null {
    const e = this.edit;
    if (!e || !e.text.startsWith('=')) return null;
    const { tokens } = tokenize(e.text.slice(0, e.selStart));
    const frames: { name: string | null; index: number }[] = [];
    tokens.forEach((t, i) => {
      if (t.kind === 'lparen') frames.push({ name: tokens[i - 1]?.kind === 'ident' ? tokens[i - 1].text : null, index: 0 });
      else if (t.kind === 'lbrace') frames.push({ name: null, index: 0 });
      else if (t.kind === 'rparen' || t.kind === 'rbrace') frames.pop();
      else if (t.kind === 'comma' && frames.length) frames[frames.length - 1].index++;
    });
    for (let i = frames.length - 1; i >= 0; i--) {
      const f = frames[i];
      const info = f.name ? lookupFunction(f.name) : undefined;
      if (!info) continue;
      const args = signatureArguments(info.signature);
      let active = f.index < args.length && args[f.index] !== '...' ? f.index : args[args.length - 1] === '...' ? args.length - 1 : -1;
      if (active >= args.length) active = -1;
      return { name: info.name, args, active };
    }
    return null;
  }

  /** Inserts text (or a call) at the caret, starting a formula edit when none runs. */
  insertIntoFormula(text: string, asCall: boolean): void {
    if (!this.edit) {
      const a = this.store.activeAnchor();
      const input = this.store.cellAt(a.row, a.col)?.input ?? '';
      this.beginEdit(input.startsWith('=') ? input : '=', 'bar');
    }
    let e = this.edit!;
    if (!e.text.startsWith('=')) {
      this.patch({ text: '=', selStart: 1, selEnd: 1 });
      e = this.edit!;
    }
    const ins = asCall ? `${text}()` : text;
    const next = e.text.slice(0, e.selStart) + ins + e.text.slice(e.selEnd);
    const caret = e.selStart + ins.length - (asCall ? 1 : 0);
    if (asCall) noteFunction(text);
    this.patch({ text: next, selStart: caret, selEnd: caret, point: null });
    this.focusEditor();
  }

  /** The edit a verdict is awaited for; every commit waits while it is set. */
  private verdictFor: EditState | null = null;

  /** Commits the edit; answers whether it is closed. A commit that is not
   * forced first asks the document whether the cell's validation accepts the
   * input (when it has one that shows errors and the input changed); the edit
   * stays open until the verdict, and a refusal opens the validation alert. */
  commitEdit(dRow: number, dCol: number, forced = false): boolean {
    const e = this.edit;
    if (!e) return true;
    if (this.store.getState().validationAlert || this.verdictFor) return false;
    let text = e.text;
    if (this.r1c1()) {
      const a1 = fromR1C1(text, e.cell.row, e.cell.col);
      if (a1 === null) {
        this.patch({ error: errorText('reference leaves the sheet', this.store.t), point: null });
        this.focusEditor();
        return false;
      }
      text = a1;
    }
    if (text.startsWith('=')) {
      const problem = checkFormula(text);
      if (problem) {
        this.patch({ error: errorText(problem.message, this.store.t), point: null, menuForced: false });
        this.focusEditor();
        return false;
      }
    }
    const sheet = e.sheet;
    const { row, col } = e.cell;
    const current = this.store.cache(sheet).cell(row, col)?.input ?? '';
    // The sheet's validations are read when its first block is; a commit in
    // the moment before that answer finds none and is not held up.
    if (!forced && text !== current && (this.store.rulesSettling || needsVerdict(validationAt(this.store.cache(sheet).validations, row, col)))) {
      void this.validateThenCommit(e, text, current, dRow, dCol);
      return false;
    }
    this.store.set({ edit: null });
    if (this.store.getState().activeSheet !== sheet) void this.sheets.setActiveSheet(sheet);
    const merge = this.store.mergeAt(row, col, sheet);
    const from = { row: dRow > 0 && merge ? merge.r1 : row, col: dCol > 0 && merge ? merge.c1 : col };
    const to = { row: Math.max(0, Math.min(LAST_ROW, from.row + dRow)), col: Math.max(0, Math.min(LAST_COL, from.col + dCol)) };
    const target = dRow || dCol ? to : { row, col };
    this.store.select({ anchor: target, focus: target });
    this.store.revealCell(target.row, target.col);
    this.store.focusGrid();
    if (text === current) return true;
    const cmds: CalcCommand[] = [text === '' ? { type: 'clearRange', sheet, r0: row, c0: col, r1: row, c1: col } : { type: 'setInput', sheet, row, col, input: text }];
    const wraps = !!this.store.style(this.store.effectiveStyleId(sheet, row, col)).alignment?.wrapText;
    if (/\n/.test(text) && !wraps) cmds.push({ type: 'applyStyle', sheet, r0: row, c0: col, r1: row, c1: col, patch: { alignment: { wrapText: true } } });
    cmds.push(...this.store.rowFitCommands(sheet, [row], { row, col, text, wrap: wraps || /\n/.test(text) }));
    const command = cmds.length === 1 ? cmds[0] : { type: 'compound', commands: cmds };
    void this.store.api.apply(command).then(
      (env) => {
        this.store.applyEnvelope(env);
        const widen = this.store.widenCommand(sheet, row, col, text !== '' && !text.startsWith('='));
        // the widening finishes the entry: one undo takes both back
        if (widen) void this.store.applyChecked(widen, env.revision);
        else if (text !== '' && !text.startsWith('=')) void this.store.controllers.flash.maybePreview(sheet, row, col);
      },
      (err) => {
        if (err instanceof CalcApiError && err.code === 'invalid_formula') {
          if (this.store.getState().activeSheet !== sheet) void this.sheets.setActiveSheet(sheet);
          this.store.select({ anchor: { row, col }, focus: { row, col } });
          this.store.set({
            edit: { text, origin: 'cell', mode: 'edit', selStart: text.length, selEnd: text.length, sheet, cell: { row, col }, point: null, error: errorText(err.message, this.store.t), menuIndex: 0, menuForced: false, menuDismissed: false },
          });
          this.focusEditor();
        } else this.store.pushError(err);
      },
    );
    return true;
  }

  /** Whether the edit is still the one a verdict was asked for: same cell, same text. */
  private unchanged(e: EditState): boolean {
    const now = this.edit;
    return !!now && now.sheet === e.sheet && now.cell.row === e.cell.row && now.cell.col === e.cell.col && now.text === e.text;
  }

  private async validateThenCommit(e: EditState, text: string, current: string, dRow: number, dCol: number): Promise<void> {
    const { sheet } = e;
    const { row, col } = e.cell;
    this.verdictFor = e;
    this.store.validating++;
    this.store.updateBusy();
    let verdict: Record<string, unknown> | null = null;
    let rule = null;
    let asked = false;
    try {
      // A rule change in flight decides which validation the cell has.
      if (this.store.rulesSettling) await this.store.rulesSettling.catch(() => {});
      rule = validationAt(this.store.cache(sheet).validations, row, col);
      if (needsVerdict(rule) && text !== current) {
        asked = true;
        verdict = await this.store.api.validateInput(sheet, row, col, text);
      }
    } catch (err) {
      this.store.pushError(err);
      return;
    } finally {
      this.verdictFor = null;
      this.store.validating--;
      this.store.updateBusy();
    }
    // Typed on, moved or cancelled meanwhile: the verdict is for another edit.
    if (!this.unchanged(e)) return;
    if (!asked || verdict?.ok === true) {
      this.commitEdit(dRow, dCol, true);
      return;
    }
    const style = (typeof verdict?.errorStyle === 'string' ? verdict.errorStyle : rule?.errorStyle ?? 'stop') as ErrorStyle;
    const alert: ValidationAlert = {
      style,
      title: typeof verdict?.title === 'string' && verdict.title !== '' ? verdict.title : null,
      message: typeof verdict?.message === 'string' ? verdict.message : '',
      dRow,
      dCol,
    };
    this.store.set({ validationAlert: alert });
  }

  /** The validation alert's answer: accept commits the edit as it stands
   * (never for a stop), retry reopens it with its whole text selected, cancel
   * drops it. With no edit left every answer only closes the alert. */
  answerValidation(answer: 'accept' | 'retry' | 'cancel'): void {
    const alert = this.store.getState().validationAlert as ValidationAlert | null;
    if (!alert) return;
    this.store.set({ validationAlert: null });
    const e = this.edit;
    if (!e) {
      this.store.focusGrid();
      return;
    }
    if (answer === 'cancel' || (answer === 'accept' && alert.style === 'stop')) {
      this.cancelEdit();
      return;
    }
    if (answer === 'accept') {
      this.commitEdit(alert.dRow, alert.dCol, true);
      return;
    }
    this.patch({ mode: 'edit', selStart: 0, selEnd: e.text.length, point: null, menuDismissed: true });
    this.focusEditor();
  }

  /** Ctrl+Enter: the input into every cell of the selection, as one step. */
  commitInSelection(): boolean {
    const e = this.edit;
    if (!e) return true;
    if (e.text.startsWith('=')) {
      const problem = checkFormula(e.text);
      if (problem) {
        this.patch({ error: errorText(problem.message, this.store.t) });
        return false;
      }
    }
    const sheet = e.sheet;
    const cmds: CalcCommand[] = [];
    for (const r of this.store.selectionAreas()) {
      const rect: Rect = { r0: r.r0, c0: r.c0, r1: Math.min(r.r1, r.r0 + 999), c1: Math.min(r.c1, r.c0 + 99) };
      for (let row = rect.r0; row <= rect.r1; row++)
        for (let col = rect.c0; col <= rect.c1; col++)
          cmds.push(e.text === '' ? { type: 'clearRange', sheet, r0: row, c0: col, r1: row, c1: col } : { type: 'setInput', sheet, row, col, input: e.text });
    }
    this.store.set({ edit: null });
    this.store.focusGrid();
    void this.store.applyAll(cmds);
    return true;
  }

  /** AutoSum: =NAME() over the run of numbers above (else to the left) of
   * the active cell; a run that reaches cells the page has not loaded is
   * measured by the document before the edit begins. */
  autoSum(name: string): void | Promise<void> {
    if (this.edit) {
      this.insertIntoFormula(name, true);
      return;
    }
    const a = this.store.activeAnchor();
    const sheet = this.store.getState().activeSheet;
    const cache = this.store.cache(sheet);
    const isNum = (r: number, c: number) => cache.cell(r, c)?.kind === 'number';
    const unloaded = (r: number, c: number) => !cache.loaded.has(blockKey(Math.floor(r / BLOCK_ROWS), Math.floor(c / BLOCK_COLS)));
    let run: { anchor: CellPos; focus: CellPos } | null = null;
    let across = false;
    if (a.row > 0 && isNum(a.row - 1, a.col)) {
      let r = a.row - 1;
      while (r > 0 && isNum(r - 1, a.col)) r--;
      run = { anchor: { row: r, col: a.col }, focus: { row: a.row - 1, col: a.col } };
    } else if (a.col > 0 && isNum(a.row, a.col - 1)) {
      let c = a.col - 1;
      while (c > 0 && isNum(a.row, c - 1)) c--;
      run = { anchor: { row: a.row, col: c }, focus: { row: a.row, col: a.col - 1 } };
      across = true;
    }
    const top = run && (across ? run.anchor.col : run.anchor.row);
    if (!run || !top || !(across ? unloaded(a.row, top - 1) : unloaded(top - 1, a.col))) return this.beginAutoSum(name, run);
    const found = run;
    return numberRunStart(this.store, sheet, found.focus.row, found.focus.col, across).then((first) => {
      // nothing begins when the document refused or the user moved on meanwhile
      const now = this.store.activeAnchor();
      if (first === undefined || this.edit || now.row !== a.row || now.col !== a.col || this.store.getState().activeSheet !== sheet) return;
      this.beginAutoSum(name, { ...found, anchor: across ? { row: a.row, col: first } : { row: first, col: a.col } });
    });
  }

  private beginAutoSum(name: string, run: { anchor: CellPos; focus: CellPos } | null): void {
    const text = `=${name}()`;
    this.beginEdit(text, 'cell');
    this.patch({ selStart: text.length - 1, selEnd: text.length - 1, mode: 'edit' });
    if (run) this.pointRange(run.anchor, run.focus);
    noteFunction(name);
  }
}

/** Today as month/day/year and the time as h:mm AM/PM, for the date and time shortcuts. */
export function todayText(d = new Date()): string {
  return `${d.getMonth() + 1}/${d.getDate()}/${d.getFullYear()}`;
}

export function timeText(d = new Date()): string {
  const h = d.getHours() % 12 === 0 ? 12 : d.getHours() % 12;
  return `${h}:${String(d.getMinutes()).padStart(2, '0')} ${d.getHours() < 12 ? 'AM' : 'PM'}`;
}
