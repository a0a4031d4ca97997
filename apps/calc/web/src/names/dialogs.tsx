// The dialogs of names and the formula tools: Name Manager, New/Edit Name,
// Create Names from Selection, Apply Names, Paste Name, Evaluate Formula,
// Error Checking, Options › Formulas, Find and Replace, Go To and Go To
// Special. Names, formulas and sheet names come from files: they are shown
// as text nodes only.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useFocusReturn } from '../views/focusReturn';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { CommandIcon } from '../views/ribbon/Icon';
import { ChoiceList } from '../views/dialogs/ChoiceList';
import { resolvePlace } from '../views/Editors';
import { cellName } from '../formula/tokenizer';
import { absRefText, sheetPrefix } from '../formula/sheetRefs';
import { audit, calcTools, EDGE_GUESS_CELLS, findOps, names, type FindOptions, type NameDef } from './controller';
import {
  ERROR_RULES,
  evalNext,
  frameDone,
  frameText,
  nameProblem,
  proposedName,
  stepIssue,
  stepOut,
  type CalcMode,
  type ErrorIssue,
  type ErrorRule,
  type EvalFrame,
  type NameInfo,
  type NameRow,
} from './logic';

type P = { d: DialogRecord; close: () => void };

/** The OK and Cancel buttons of a dialog's footer. */
export function OkCancel(props: { onCancel: () => void; onOk: () => void; okDisabled?: boolean; testId: string }) {
  const t = useT();
  return (
    <>
      <button type="button" onClick={props.onCancel}>
        {t('common.cancel')}
      </button>
      <button type="button" class="mv-primary" data-testid={props.testId} disabled={props.okDisabled} onClick={props.onOk}>
        {t('common.ok')}
      </button>
    </>
  );
}

function Field(props: { label: string; value: string; onInput: (v: string) => void; testId: string; autofocus?: boolean }) {
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <input
        data-testid={props.testId}
        data-autofocus={props.autofocus ? '' : undefined}
        autoComplete="off"
        value={props.value}
        onInput={(e) => props.onInput((e.target as HTMLInputElement).value)}
      />
    </label>
  );
}

function Check(props: { label: string; checked: boolean; onChange: (v: boolean) => void; disabled?: boolean; testId?: string }) {
  return (
    <label class="mv-check">
      <input type="checkbox" data-testid={props.testId} checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)} />
      {props.label}
    </label>
  );
}

function Radio(props: { name: string; label: string; checked: boolean; onChange: () => void; disabled?: boolean; testId?: string }) {
  return (
    <label class="mv-check">
      <input type="radio" name={props.name} data-testid={props.testId} checked={props.checked} disabled={props.disabled} onChange={props.onChange} />
      {props.label}
    </label>
  );
}

// ---- the reference pick bar ----

/** A reference field's pick mode: the dialog gives way to a small bar at the
 * top of the window; every change of the grid's selection or sheet writes
 * the selection's absolute reference into the field; Enter, Escape or the
 * expand button bring the dialog back with the value kept. */
export function PickBar(props: { label: string; value: string; onInput: (v: string) => void; onDone: () => void; testId?: string }) {
  const t = useT();
  const store = useCalcStore();
  const sel = useStoreSlice((s) => s.selection);
  const sheet = useStoreSlice((s) => s.activeSheet);
  const [start] = useState(() => ({ sel, sheet }));
  useEffect(() => {
    if (sel === start.sel && sheet === start.sheet) return;
    props.onInput(names(store).selectionRefersTo());
  }, [sel, sheet]);
  return (
    <div class="mv-pick-bar" role="dialog" aria-label={props.label} data-testid={props.testId ?? 'pick-bar'}>
      <span>{props.label}</span>
      <input
        data-testid="pick-field"
        value={props.value}
        onInput={(e) => props.onInput((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            props.onDone();
          }
        }}
      />
      <button type="button" data-testid="pick-expand" aria-label={t('calc.names.expand')} title={t('calc.names.expand')} onClick={props.onDone}>
        ⤢
      </button>
    </div>
  );
}

export function PickButton(props: { onPick: () => void }) {
  const t = useT();
  return (
    <button type="button" class="mv-pick" data-testid="pick-button" aria-label={t('calc.names.collapse')} title={t('calc.names.collapse')} onClick={props.onPick}>
      <CommandIcon id="pickRange" />
    </button>
  );
}

// ---- names ----

function scopeText(t: (k: string) => string, sheets: { id: number; name: string }[], sheet: number | null | undefined): string {
  return sheet == null ? t('calc.names.workbook') : (sheets.find((s) => s.id === sheet)?.name ?? '#REF!');
}

const FILTERS = ['all', 'workbook', 'sheet', 'errors', 'noErrors', 'defined'] as const;
type Filter = (typeof FILTERS)[number];

function passes(filter: Filter, row: NameRow): boolean {
  switch (filter) {
    case 'all':
      return true;
    case 'workbook':
      return row.sheet == null;
    case 'sheet':
      return row.sheet != null;
    case 'errors':
      return row.value.startsWith('#');
    case 'noErrors':
      return !row.value.startsWith('#');
    case 'defined':
      return !row.builtin;
  }
}

function defOf(row: NameInfo, refersTo: string): NameDef {
  return {
    name: row.name,
    refersTo,
    ...(row.sheet != null ? { sheet: row.sheet } : {}),
    ...(row.comment ? { comment: row.comment } : {}),
    ...(row.hidden ? { hidden: true } : {}),
    ...(row.builtin ? { builtin: row.builtin } : {}),
  };
}

export function NameManagerDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const info = useStoreSlice((s) => s.info);
  const [rows, setRows] = useState<NameRow[]>([]);
  const [filter, setFilter] = useState<Filter>('all');
  const [picked, setPicked] = useState<number>(-1);
  const [refersTo, setRefersTo] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void names(store).loadRows().then((r) => live && setRows(r));
    return () => {
      live = false;
    };
  }, [info?.names]);
  const shown = rows.filter((r) => passes(filter, r));
  const row = shown[picked];
  const sheets = info?.sheets ?? [];
  const applyPending = async () => {
    if (row && refersTo !== null && refersTo.replace(/^=/, '') !== row.refersTo) {
      await names(store).update(row.name, row.sheet ?? null, defOf(row, refersTo.replace(/^=/, '')));
    }
    setRefersTo(null);
  };
  const edit = (r: NameRow | undefined) => r && store.openDialog({ kind: 'nameEdit', edit: r, back: true });
  const [picking, setPicking] = useState(false);
  if (picking && row) return <PickBar label={t('calc.names.refersTo')} value={refersTo ?? `=${row.refersTo}`} onInput={setRefersTo} onDone={() => setPicking(false)} />;
  return (
    <Modal
      title={t('calc.names.manager')}
      onClose={() => void applyPending().then(close)}
      testId="name-manager"
      wide
      footer={
        <button type="button" class="mv-primary" onClick={() => void applyPending().then(close)}>
          {t('common.close')}
        </button>
      }
    >
      <div class="mv-row">
        <button type="button" data-testid="name-new" onClick={() => store.openDialog({ kind: 'nameEdit', back: true })}>
          {t('calc.names.new')}
        </button>
        <button type="button" disabled={!row} onClick={() => edit(row)}>
          {t('calc.names.edit')}
        </button>
        <button type="button" data-testid="name-delete" disabled={!row} onClick={() => row && void names(store).remove(row.name, row.sheet ?? null)}>
          {t('calc.names.delete')}
        </button>
        <select aria-label={t('calc.names.filter')} value={filter} onChange={(e) => setFilter((e.target as HTMLSelectElement).value as Filter)}>
          {FILTERS.map((f) => (
            <option key={f} value={f}>
              {t(`calc.names.filter.${f}`)}
            </option>
          ))}
        </select>
      </div>
      {shown.length === 0 ? (
        <p class="mv-note">{t('calc.names.none')}</p>
      ) : (
        <table class="mv-table" data-testid="name-rows">
          <thead>
            <tr>
              <th>{t('calc.names.col.name')}</th>
              <th>{t('calc.names.col.value')}</th>
              <th>{t('calc.names.col.refersTo')}</th>
              <th>{t('calc.names.col.scope')}</th>
              <th>{t('calc.names.col.comment')}</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((r, i) => (
              <tr
                key={`${r.sheet ?? ''}:${r.name}`}
                class={i === picked ? 'mv-picked' : undefined}
                aria-selected={i === picked}
                onClick={() => {
                  setPicked(i);
                  setRefersTo(null);
                }}
                onDblClick={() => edit(r)}
              >
                <td>{r.name}</td>
                <td>{r.value}</td>
                <td>{`=${r.refersTo}`}</td>
                <td>{scopeText(t, sheets, r.sheet)}</td>
                <td>{r.comment ?? ''}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {row && (
        <div class="mv-row">
          <Field label={t('calc.names.refersTo')} value={refersTo ?? `=${row.refersTo}`} onInput={setRefersTo} testId="name-refers-inline" />
          <PickButton onPick={() => setPicking(true)} />
          <button type="button" aria-label={t('calc.names.apply')} onClick={() => void applyPending()}>
            ✓
          </button>
          <button type="button" aria-label={t('calc.names.discard')} onClick={() => setRefersTo(null)}>
            ✕
          </button>
        </div>
      )}
    </Modal>
  );
}

export function NameEditDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = names(store);
  const editing = d.edit as NameInfo | undefined;
  const sheets = store.getState().info?.sheets ?? [];
  const [name, setName] = useState(() => {
    if (editing) return editing.name;
    const a = store.activeAnchor();
    const text = (r: number, c: number) => (r >= 0 && c >= 0 ? store.cellAt(r, c)?.display : undefined);
    return proposedName([text(a.row, a.col), text(a.row, a.col - 1), text(a.row - 1, a.col)]);
  });
  const [scope, setScope] = useState<number | null>(editing?.sheet ?? null);
  const [comment, setComment] = useState(editing?.comment ?? '');
  const [refersTo, setRefersTo] = useState(editing ? `=${editing.refersTo}` : ctl.selectionRefersTo());
  const [picking, setPicking] = useState(false);
  const except = editing ? { name: editing.name, sheet: editing.sheet ?? null } : undefined;
  const problem = nameProblem(name, () => ctl.exists(name, scope, except));
  const back = () => (d.back ? store.openDialog({ kind: 'nameManager' }) : close());
  const ok = async () => {
    const body = refersTo.replace(/^=/, '').trim();
    if (problem || !body) return;
    const def: NameDef = {
      name,
      refersTo: body,
      ...(scope != null ? { sheet: scope } : {}),
      ...(comment ? { comment } : {}),
      ...(editing?.hidden ? { hidden: true } : {}),
      ...(editing?.builtin ? { builtin: editing.builtin } : {}),
    };
    const done = editing ? await ctl.update(editing.name, editing.sheet ?? null, def) : await ctl.define(def);
    if (done) back();
  };
  if (picking) return <PickBar label={t('calc.names.refersTo')} value={refersTo} onInput={setRefersTo} onDone={() => setPicking(false)} />;
  return (
    <Modal
      title={t(editing ? 'calc.names.editTitle' : 'calc.names.newTitle')}
      onClose={back}
      testId="name-edit"
      footer={<OkCancel onCancel={back} onOk={() => void ok()} okDisabled={!!problem} testId="name-ok" />}
    >
      <Field label={t('calc.names.name')} value={name} onInput={setName} testId="name-field" autofocus />
      {problem && name !== '' && (
        <p class="mv-error" role="alert" data-testid="name-problem">
          {t(problem)}
        </p>
      )}
      <label class="mv-field">
        <span>{t('calc.names.scope')}</span>
        <select value={scope == null ? '' : String(scope)} disabled={!!editing} onChange={(e) => setScope((e.target as HTMLSelectElement).value === '' ? null : Number((e.target as HTMLSelectElement).value))}>
          <option value="">{t('calc.names.workbook')}</option>
          {sheets.map((s) => (
            <option key={s.id} value={String(s.id)}>
              {s.name}
            </option>
          ))}
        </select>
      </label>
      <Field label={t('calc.names.comment')} value={comment} onInput={setComment} testId="name-comment" />
      <div class="mv-row">
        <Field label={t('calc.names.refersTo')} value={refersTo} onInput={setRefersTo} testId="name-refers" />
        <PickButton onPick={() => setPicking(true)} />
      </div>
    </Modal>
  );
}

export function CreateNamesDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const r = store.selectionRect();
  const isText = (row: number, col: number) => store.cellAt(row, col)?.kind === 'text';
  const allText = (cells: [number, number][]) => cells.length > 0 && cells.every(([a, b]) => isText(a, b));
  const [edges, setEdges] = useState(() => {
    const top: [number, number][] = [];
    for (let c = r.c0 + (r.c1 > r.c0 ? 1 : 0); c <= Math.min(r.c1, r.c0 + EDGE_GUESS_CELLS); c++) top.push([r.r0, c]);
    const left: [number, number][] = [];
    for (let row = r.r0 + (r.r1 > r.r0 ? 1 : 0); row <= Math.min(r.r1, r.r0 + EDGE_GUESS_CELLS); row++) left.push([row, r.c0]);
    return { top: r.r1 > r.r0 && allText(top), left: r.c1 > r.c0 && allText(left), bottom: false, right: false };
  });
  const any = edges.top || edges.left || edges.bottom || edges.right;
  return (
    <Modal
      title={t('calc.names.createTitle')}
      onClose={close}
      testId="create-names"
      footer={<OkCancel onCancel={close} okDisabled={!any} testId="create-names-ok" onOk={() => void names(store).createFromSelection(edges).then((ok) => ok && close())} />}
    >
      <p>{t('calc.names.createFrom')}</p>
      {(['top', 'left', 'bottom', 'right'] as const).map((k) => (
        <Check key={k} label={t(`calc.names.edge.${k}`)} checked={edges[k]} onChange={(v) => setEdges({ ...edges, [k]: v })} />
      ))}
    </Modal>
  );
}

export function ApplyNamesDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const list = names(store).pastable();
  const [picked, setPicked] = useState<string[]>([]);
  const [ignore, setIgnore] = useState(true);
  return (
    <Modal
      title={t('calc.names.applyTitle')}
      onClose={close}
      testId="apply-names"
      footer={<OkCancel onCancel={close} okDisabled={picked.length === 0} testId="apply-names-ok" onOk={() => void calcTools(store).applyNames(picked, ignore).then((ok) => ok && close())} />}
    >
      <div class="mv-list" role="group">
        {list.map((n) => (
          <Check key={n} label={n} checked={picked.includes(n)} onChange={(v) => setPicked(v ? [...picked, n] : picked.filter((x) => x !== n))} />
        ))}
      </div>
      <Check label={t('calc.names.ignoreRelative')} checked={ignore} onChange={setIgnore} />
    </Modal>
  );
}

export function PasteNameDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const list = names(store).pastable();
  const [picked, setPicked] = useState(list[0] ?? '');
  const editing = !!store.getState().edit;
  const paste = (name: string) => {
    if (!name) return;
    close();
    if (editing) store.editing.insertIntoFormula(name, false);
    else store.editing.beginEdit(`=${name}`, 'cell');
  };
  return (
    <Modal
      title={t('calc.names.pasteTitle')}
      onClose={close}
      testId="paste-name"
      footer={
        <>
          <button type="button" disabled={editing || list.length === 0} onClick={() => void calcTools(store).pasteList().then((ok) => ok && close())}>
            {t('calc.names.pasteList')}
          </button>
          <OkCancel onCancel={close} okDisabled={!picked} testId="paste-name-ok" onOk={() => paste(picked)} />
        </>
      }
    >
      <ChoiceList rows={8} label={t('calc.names.pasteTitle')} testId="paste-name-list" value={picked} items={list.map((n) => ({ value: n, label: n }))} onChange={setPicked} onActivate={paste} />
    </Modal>
  );
}

// ---- Evaluate Formula ----

/** The step's text with the span [start, end) (UTF-16 units) underlined. */
function Underlined(props: { text: string; start: number; end: number }) {
  const { text, start, end } = props;
  if (end <= start) return <span data-testid="eval-text">{text}</span>;
  return (
    <span data-testid="eval-text">
      {text.slice(0, start)}
      <u data-testid="eval-part">{text.slice(start, end)}</u>
      {text.slice(end)}
    </span>
  );
}

export function EvaluateDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [frames, setFrames] = useState<EvalFrame[]>(() => (d.frames as EvalFrame[]) ?? []);
  const top = frames[frames.length - 1];
  if (!top) return null;
  const sheets = store.getState().info?.sheets ?? [];
  const sheetName = sheets.find((s) => s.id === top.sheet)?.name ?? '';
  const reference = absRefText(sheetName, { r0: top.row, c0: top.col, r1: top.row, c1: top.col });
  const shown = frameText(top);
  const done = frameDone(top);
  const step = top.evaluation.steps[top.index];
  const stepIn = async () => {
    if (!step?.stepIn) return;
    const f = await audit(store).evaluation(step.stepIn.sheet, step.stepIn.r0, step.stepIn.c0);
    if (f) setFrames([...frames, f]);
  };
  return (
    <Modal
      title={t('calc.eval.title')}
      onClose={close}
      testId="evaluate-formula"
      wide
      footer={
        <>
          <button type="button" class="mv-primary" data-testid="eval-next" disabled={!top.evaluation.formula} onClick={() => setFrames(evalNext(frames))}>
            {t(done && top.evaluation.steps.length > 0 ? 'calc.eval.restart' : 'calc.eval.evaluate')}
          </button>
          <button type="button" data-testid="eval-step-in" disabled={!step?.stepIn} onClick={() => void stepIn()}>
            {t('calc.eval.stepIn')}
          </button>
          <button type="button" data-testid="eval-step-out" disabled={frames.length <= 1} onClick={() => setFrames(stepOut(frames))}>
            {t('calc.eval.stepOut')}
          </button>
          <button type="button" onClick={close}>
            {t('common.close')}
          </button>
        </>
      }
    >
      <p>
        {t('calc.eval.reference')} <span data-testid="eval-reference">{reference}</span>
      </p>
      <p>{t('calc.eval.evaluation')}</p>
      <div class="mv-eval-box">
        {top.evaluation.formula ? <Underlined {...shown} /> : <span data-testid="eval-text">{top.evaluation.result}</span>}
      </div>
      {top.evaluation.formula && <p class="mv-note">{t(done ? 'calc.eval.doneHint' : 'calc.eval.hint')}</p>}
    </Modal>
  );
}

// ---- error checking and the formula options ----

export function ErrorCheckingDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = audit(store);
  const sheet = store.getState().activeSheet;
  const [issues, setIssues] = useState<ErrorIssue[]>((d.issues as ErrorIssue[]) ?? []);
  const sel = useStoreSlice((s) => s.selection.anchor);
  const at = issues.find((i) => i.row === sel.row && i.col === sel.col) ?? null;
  const go = (issue: ErrorIssue | null) => {
    if (!issue) return;
    store.select({ anchor: { row: issue.row, col: issue.col }, focus: { row: issue.row, col: issue.col } });
    store.revealCell(issue.row, issue.col);
  };
  const reload = async () => setIssues(await ctl.refresh(sheet));
  const afterAction = () =>
    setTimeout(() => {
      void reload().then(() => go(stepIssue(ctl.issuesOn(sheet), store.activeAnchor(), 1)));
    }, 150);
  const action = async (issue: ErrorIssue) => {
    if (issue.rule === 'numberAsText') await ctl.convertToNumber();
    else if (issue.rule === 'inconsistentFormula' && issue.suggestion) await store.applyChecked({ type: 'setInput', sheet, row: issue.row, col: issue.col, input: issue.suggestion });
    else if (issue.rule === 'unlockedFormula') await store.applyChecked({ type: 'applyStyle', sheet, r0: issue.row, c0: issue.col, r1: issue.row, c1: issue.col, style: { protection: { locked: true } } });
    else {
      close();
      await ctl.evaluate();
      return;
    }
    afterAction();
  };
  const actionKey = (i: ErrorIssue) =>
    i.rule === 'numberAsText' ? 'calc.err.convert' : i.rule === 'inconsistentFormula' && i.suggestion ? 'calc.err.copyNeighbours' : i.rule === 'unlockedFormula' ? 'calc.err.lock' : 'calc.err.showSteps';
  const sheetName = store.sheetInfo()?.name ?? '';
  return (
    <Modal title={t('calc.err.dialog')} onClose={close} testId="error-checking" wide>
      {at ? (
        <>
          <p data-testid="err-cell">{t('calc.err.inCell', { cell: `${sheetPrefix(sheetName)}${cellName(at.row, at.col)}` })}</p>
          <p class="mv-mono">{store.cellAt(at.row, at.col)?.input ?? ''}</p>
          <p>
            <strong>{t(`calc.err.${at.rule}.title`)}</strong>
          </p>
          <p>{t(`calc.err.${at.rule}.text`)}</p>
        </>
      ) : (
        <p data-testid="err-none">{t(issues.length ? 'calc.err.useNext' : 'calc.err.complete')}</p>
      )}
      <div class="mv-row">
        {at && (
          <button type="button" onClick={() => void action(at)}>
            {t(actionKey(at))}
          </button>
        )}
        {at && (
          <button
            type="button"
            onClick={() => {
              ctl.ignore(sheet, at);
              afterAction();
            }}
          >
            {t('calc.err.ignore')}
          </button>
        )}
        <button
          type="button"
          onClick={() => {
            close();
            store.editing.beginEdit(null, 'bar');
          }}
        >
          {t('calc.err.editInBar')}
        </button>
        <button type="button" onClick={() => store.openDialog({ kind: 'calcOptions' })}>
          {t('calc.err.options')}
        </button>
        <button type="button" data-testid="err-prev" disabled={issues.length === 0} onClick={() => go(stepIssue(issues, store.activeAnchor(), -1))}>
          {t('calc.err.previous')}
        </button>
        <button type="button" data-testid="err-next" disabled={issues.length === 0} onClick={() => go(stepIssue(issues, store.activeAnchor(), 1))}>
          {t('calc.err.next')}
        </button>
      </div>
    </Modal>
  );
}

/** Opens Error Checking: the active sheet's issues asked at once, the first at or after the active cell selected. */
export async function openErrorChecking(store: ReturnType<typeof useCalcStore>): Promise<void> {
  const ctl = audit(store);
  ctl.cancelSchedule();
  const issues = await ctl.refresh(store.getState().activeSheet);
  const first = stepIssue(issues, store.activeAnchor(), 1, true);
  if (first) {
    store.select({ anchor: { row: first.row, col: first.col }, focus: { row: first.row, col: first.col } });
    store.revealCell(first.row, first.col);
  }
  store.openDialog({ kind: 'errorChecking', issues });
}

export function CalcOptionsDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const tools = calcTools(store);
  const ctl = audit(store);
  const start = tools.options();
  const [mode, setMode] = useState<CalcMode>(start.mode);
  const [r1c1, setR1c1] = useState(start.r1c1);
  const [background, setBackground] = useState(ctl.settings.background);
  const [rules, setRules] = useState<ErrorRule[]>(ctl.settings.rules);
  const ok = async () => {
    ctl.setSettings({ background, rules: ERROR_RULES.filter((r) => rules.includes(r)) });
    if (mode !== start.mode || r1c1 !== start.r1c1) {
      if (!(await tools.setOptions({ ...start, mode, r1c1 }))) return;
    }
    close();
  };
  return (
    <Modal title={t('calc.options.title')} onClose={close} testId="calc-options" footer={<OkCancel onCancel={close} onOk={() => void ok()} testId="calc-options-ok" />}>
      <fieldset>
        <legend>{t('calc.options.calculation')}</legend>
        {(['automatic', 'automaticNoTables', 'manual'] as const).map((m) => (
          <Radio key={m} name="calc-mode" label={t(`calc.mode.${m}`)} checked={mode === m} onChange={() => setMode(m)} testId={`calc-mode-${m}`} />
        ))}
      </fieldset>
      <fieldset>
        <legend>{t('calc.options.working')}</legend>
        <Check label={t('calc.options.r1c1')} checked={r1c1} onChange={setR1c1} />
      </fieldset>
      <fieldset>
        <legend>{t('calc.options.errorChecking')}</legend>
        <Check label={t('calc.options.background')} checked={background} onChange={setBackground} />
        <p>{t('calc.options.rules')}</p>
        {ERROR_RULES.map((r) => (
          <Check key={r} label={t(`calc.err.rule.${r}`)} checked={rules.includes(r)} disabled={!background} onChange={(v) => setRules(v ? [...rules, r] : rules.filter((x) => x !== r))} />
        ))}
      </fieldset>
    </Modal>
  );
}

// ---- find, replace and go to ----

export function FindDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ops = findOps(store);
  const [replace, setReplace] = useState(!!d.replace);
  const [query, setQuery] = useState('');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCase] = useState(false);
  const [wholeCell, setWholeCell] = useState(false);
  const [allSheets, setAllSheets] = useState(false);
  const [status, setStatus] = useState('');
  const options: FindOptions = { query, matchCase, wholeCell, allSheets };
  const panel = useRef<HTMLDivElement>(null);
  useFocusReturn(panel);
  // at once, not a frame later: the keys typed right after Ctrl+F belong to the field
  useLayoutEffect(() => {
    panel.current?.querySelector<HTMLInputElement>('[data-testid=find-what]')?.focus();
  }, []);
  const change = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setStatus('');
  };
  const found = (c: unknown) => setStatus(c ? '' : t('calc.find.none'));
  const empty = query === '';
  return (
    <div
      ref={panel}
      class="mv-find-panel"
      role="dialog"
      aria-label={t(replace ? 'calc.find.replaceTitle' : 'calc.find.title')}
      data-testid="find-panel"
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          close();
        }
      }}
    >
      <h2 class="mv-dialog-title">{t(replace ? 'calc.find.replaceTitle' : 'calc.find.title')}</h2>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (!empty) void ops.findNext(options).then(found);
        }}
      >
        <Field label={t('calc.find.what')} value={query} onInput={change(setQuery)} testId="find-what" autofocus />
        {replace && <Field label={t('calc.find.with')} value={replacement} onInput={change(setReplacement)} testId="find-with" />}
      </form>
      <button type="button" class="mv-link" onClick={() => setReplace(!replace)}>
        {t(replace ? 'calc.find.hideReplace' : 'calc.find.showReplace')}
      </button>
      <label class="mv-field">
        <span>{t('calc.find.within')}</span>
        <select value={allSheets ? 'workbook' : 'sheet'} onChange={(e) => change(setAllSheets)((e.target as HTMLSelectElement).value === 'workbook')}>
          <option value="sheet">{t('calc.find.sheet')}</option>
          <option value="workbook">{t('calc.find.workbook')}</option>
        </select>
      </label>
      <Check label={t('calc.find.matchCase')} checked={matchCase} onChange={change(setMatchCase)} />
      <Check label={t('calc.find.wholeCell')} checked={wholeCell} onChange={change(setWholeCell)} />
      <p class="mv-note" role="status" data-testid="find-status">
        {status}
      </p>
      <div class="mv-row">
        {replace && (
          <button
            type="button"
            data-testid="replace-all"
            disabled={empty}
            onClick={() =>
              void ops.replaceAll(options, replacement).then((n) => setStatus(n === 0 ? t('calc.find.none') : t('calc.find.replaced', { count: n })))
            }
          >
            {t('calc.find.replaceAll')}
          </button>
        )}
        {replace && (
          <button type="button" disabled={empty} onClick={() => void ops.replaceNext(options, replacement).then(found)}>
            {t('calc.find.replace')}
          </button>
        )}
        <button type="button" disabled={empty} onClick={() => void ops.findNext(options, true).then(found)}>
          {t('calc.find.previous')}
        </button>
        <button type="button" class="mv-primary" data-testid="find-next" disabled={empty} onClick={() => void ops.findNext(options).then(found)}>
          {t('calc.find.next')}
        </button>
        <button type="button" onClick={close}>
          {t('common.close')}
        </button>
      </div>
    </div>
  );
}

export function GoToDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const list = names(store).boxNames();
  const [text, setText] = useState('');
  const [bad, setBad] = useState(false);
  const go = async (value: string) => {
    const v = value.replace(/^=/, '').trim();
    if (!v) return;
    const active = store.getState().activeSheet;
    const named = list.find((n) => n.name.toLowerCase() === v.toLowerCase() && n.sheet === active) ?? list.find((n) => n.name.toLowerCase() === v.toLowerCase());
    const target = named?.range ?? resolvePlace(store, v);
    if (!target) {
      setBad(true);
      return;
    }
    close();
    if (target.sheet !== active) await store.sheets.setActiveSheet(target.sheet);
    store.select({ anchor: { row: target.r0, col: target.c0 }, focus: { row: target.r1, col: target.c1 } });
    store.revealCell(target.r0, target.c0);
  };
  return (
    <Modal
      title={t('calc.goTo.title')}
      onClose={close}
      testId="go-to"
      footer={
        <>
          <button type="button" onClick={() => store.openDialog({ kind: 'goToSpecial' })}>
            {t('calc.goTo.special')}
          </button>
          <OkCancel onCancel={close} okDisabled={text.trim() === ''} onOk={() => void go(text)} testId="go-to-ok" />
        </>
      }
    >
      <ChoiceList
        rows={6}
        label={t('calc.goTo.list')}
        testId="go-to-list"
        value={text}
        items={[...new Set(list.map((n) => n.name))].map((n) => ({ value: n, label: n }))}
        onChange={setText}
        onActivate={(n) => void go(n)}
      />
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void go(text);
        }}
      >
        <Field
          label={t('calc.goTo.reference')}
          value={text}
          onInput={(v) => {
            setText(v);
            setBad(false);
          }}
          testId="go-to-ref"
          autofocus
        />
      </form>
      {bad && (
        <p class="mv-error" role="alert" data-testid="go-to-bad">
          {t('calc.goTo.invalid')}
        </p>
      )}
    </Modal>
  );
}

const SPECIAL_KINDS = [
  ['notes', 'constants', 'formulas', 'blanks', 'currentRegion', 'currentArray'],
  ['rowDifferences', 'columnDifferences', 'precedents', 'dependents', 'lastCell', 'visibleCellsOnly', 'conditionalFormats', 'dataValidation'],
] as const;

export function GoToSpecialDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [kind, setKind] = useState<string>('constants');
  const [types, setTypes] = useState({ numbers: true, text: true, logicals: true, errors: true });
  const [allLevels, setAllLevels] = useState(false);
  const typed = kind === 'constants' || kind === 'formulas';
  const leveled = kind === 'precedents' || kind === 'dependents';
  return (
    <Modal
      title={t('calc.goToSpecial.title')}
      onClose={close}
      testId="go-to-special"
      wide
      footer={<OkCancel onCancel={close} testId="go-to-special-ok" onOk={() => void findOps(store).goToSpecial(kind, types, allLevels).then((ok) => ok && close())} />}
    >
      <div class="mv-columns">
        {SPECIAL_KINDS.map((col, i) => (
          <div key={i}>
            {col.map((k) => (
              <Radio key={k} name="go-special" label={t(`calc.goToSpecial.${k}`)} checked={kind === k} onChange={() => setKind(k)} testId={`special-${k}`} />
            ))}
          </div>
        ))}
      </div>
      <div class="mv-row">
        {(['numbers', 'text', 'logicals', 'errors'] as const).map((k) => (
          <Check key={k} label={t(`calc.goToSpecial.type.${k}`)} checked={types[k]} disabled={!typed} onChange={(v) => setTypes({ ...types, [k]: v })} />
        ))}
      </div>
      <div class="mv-row">
        <Radio name="go-levels" label={t('calc.goToSpecial.direct')} checked={!allLevels} disabled={!leveled} onChange={() => setAllLevels(false)} />
        <Radio name="go-levels" label={t('calc.goToSpecial.allLevels')} checked={allLevels} disabled={!leveled} onChange={() => setAllLevels(true)} />
      </div>
    </Modal>
  );
}
