// Home › Styles › Conditional Formatting › Manage Rules…: the rules of a
// sheet in priority order with their applies-to texts, listed for the
// selection, the active sheet, the table under the active cell or another
// sheet; OK and Apply send each sheet's difference to the rules as loaded as
// one compound command. Rule texts come from files: text nodes only.

import { useEffect, useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import type { Color, Rect } from '../protocol/types';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { tables } from '../tables/controller';
import { appliesToText, managerCommands, moveRow, parseAppliesTo, ruleDescription, selectionAfterDelete, visibleRows } from './manager';
import type { CfRule } from './quick';
import { newRuleForm, ruleToForm } from './ruleForm';
import { RuleEditor, IconRow } from './RuleEditor';
import { DxfSample } from './FormatDialog';
import './condfmt.css';

interface Row {
  rule: CfRule;
  text: string;
}

interface Book {
  loaded: CfRule[];
  rows: Row[];
}

/** What the list shows: rules meeting the selection or the table, or all of a sheet's. */
type Scope = { kind: 'selection' | 'table' | 'sheet'; sheet: number };

async function loadRules(store: CalcStore, sheet: number): Promise<CfRule[]> {
  try {
    return (await store.api.sheetRules(sheet)).rules as CfRule[];
  } catch (e) {
    store.pushError(e);
    return [];
  }
}

const hex = (c: Color | undefined, fallback: string) => `#${c && c.kind === 'rgb' ? c.value : fallback}`;

/** The Format column: icons, a bar or scale gradient, or the format's sample. */
export function FormatCell({ rule }: { rule: CfRule }) {
  const k = rule.kind;
  if (k.type === 'iconSet') return <IconRow set={k.set} reverse={k.reverse} />;
  if (k.type === 'dataBar') return <span class="mv-cf-bar" style={{ background: `linear-gradient(to right, ${hex(k.color, '638EC6')}, #ffffff)` }} />;
  if (k.type === 'colorScale') return <span class="mv-cf-bar" style={{ background: `linear-gradient(to right, ${k.points.map((p) => hex(p.color, 'FFFFFF')).join(', ')})` }} />;
  return <DxfSample dxf={rule.dxf} />;
}

export function RulesManagerDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const active = store.getState().activeSheet;
  const anchor = store.activeAnchor();
  const table = tables(store).at(active, anchor.row, anchor.col);
  const sheets = (store.getState().info?.sheets ?? []).filter((s) => !s.hidden);
  const [scope, setScope] = useState<Scope>({ kind: 'selection', sheet: active });
  const [books, setBooks] = useState<Map<number, Book>>(new Map());
  const [sel, setSel] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const [editor, setEditor] = useState<{ row: number | null } | null>(null);

  const load = async (sheets: number[]) => {
    const lists = await Promise.all(sheets.map((s) => loadRules(store, s)));
    setBooks((old) => {
      const next = new Map(old);
      sheets.forEach((s, i) => next.set(s, { loaded: lists[i], rows: lists[i].map((rule) => ({ rule, text: appliesToText(rule.ranges) })) }));
      return next;
    });
    setSel(0);
  };
  useEffect(() => void load([active]), []);

  const book = books.get(scope.sheet);
  const rows = book?.rows ?? [];
  const scopeRect: Rect | null = scope.kind === 'selection' ? store.selectionRect() : scope.kind === 'table' && table ? { r0: table.r0, c0: table.c0, r1: table.r1, c1: table.c1 } : null;
  const visible = visibleRows(rows, scopeRect);
  // the selection stays on a listed row
  const current = visible.includes(sel) ? sel : (visible[0] ?? -1);
  const setRows = (next: Row[]) => {
    setBooks((old) => new Map(old).set(scope.sheet, { loaded: book?.loaded ?? [], rows: next }));
    setError(null);
  };
  const chooseScope = (value: string) => {
    const next: Scope = value === 'selection' || value === 'table' || value === 'sheet' ? { kind: value, sheet: active } : { kind: 'sheet', sheet: Number(value) };
    setScope(next);
    setSel(0);
    if (!books.has(next.sheet)) void load([next.sheet]);
  };
  const move = (by: -1 | 1) => {
    const r = moveRow(rows, visible, current, by);
    if (!r) return;
    setRows(r.rows);
    setSel(r.sel);
  };
  const remove = () => {
    if (current < 0) return;
    const after = selectionAfterDelete(visible, current);
    setRows(rows.filter((_, i) => i !== current));
    setSel(after);
  };
  const duplicate = () => {
    if (current < 0) return;
    const next = [...rows];
    next.splice(current, 0, { ...rows[current], rule: { ...rows[current].rule, id: 0 } });
    setRows(next);
    setSel(current);
  };
  const edited = (rule: CfRule) => {
    const at = editor?.row ?? null;
    setEditor(null);
    if (at === null) {
      setRows([{ rule: { ...rule, id: 0 }, text: appliesToText(rule.ranges) }, ...rows]);
      setSel(0);
      return;
    }
    // an edited rule keeps where it applies, as its row's text says
    const old = rows[at];
    setRows(rows.map((r, i) => (i === at ? { rule: { ...rule, id: old.rule.id, ranges: old.rule.ranges }, text: old.text } : r)));
  };
  const send = async (): Promise<boolean> => {
    const commands: object[] = [];
    for (const [sheet, b] of books) {
      const list: CfRule[] = [];
      for (const row of b.rows) {
        const ranges = parseAppliesTo(row.text);
        if (!ranges) {
          if (sheet !== scope.sheet) setScope({ kind: 'sheet', sheet });
          setError(t('calc.cf.err.range', { text: row.text }));
          return false;
        }
        list.push({ ...row.rule, ranges });
      }
      commands.push(...managerCommands(sheet, b.loaded, list.map((rule) => ({ rule }))));
    }
    if (commands.length === 0) return true;
    return store.applyChecked(commands.length === 1 ? (commands[0] as never) : { type: 'compound', commands: commands as never[] });
  };
  const setRow = (i: number, patch: Partial<Row>) => setRows(rows.map((r, j) => (j === i ? { ...r, ...patch } : r)));
  const scopeValue = scope.kind === 'sheet' && scope.sheet !== active ? String(scope.sheet) : scope.kind;
  return (
    <>
      <Modal
        title={t('calc.cf.manager')}
        onClose={close}
        testId="cf-manager"
        wide
        footer={
          <>
            <button type="button" class="mv-primary" data-testid="cf-manager-ok" onClick={() => void send().then((ok) => ok && close())}>
              {t('common.ok')}
            </button>
            <button type="button" data-testid="cf-manager-apply" onClick={() => void send().then((ok) => void (ok && load([...books.keys()])))}>
              {t('calc.cf.apply')}
            </button>
            <button type="button" onClick={close}>
              {t('common.cancel')}
            </button>
          </>
        }
      >
        <label class="mv-field">
          <span>{t('calc.cf.showRulesFor')}</span>
          <select data-testid="cf-manager-scope" value={scopeValue} onChange={(e) => chooseScope((e.target as HTMLSelectElement).value)}>
            <option value="selection">{t('calc.cf.scope.selection')}</option>
            <option value="sheet">{t('calc.cf.scope.sheet')}</option>
            {table && <option value="table">{t('calc.cf.scope.table')}</option>}
            {sheets
              .filter((s) => s.id !== active)
              .map((s) => (
                <option key={s.id} value={String(s.id)}>
                  {s.name}
                </option>
              ))}
          </select>
        </label>
        <div class="mv-cf-row">
          <button type="button" data-testid="cf-manager-new" onClick={() => setEditor({ row: null })}>
            {t('calc.cf.newRule')}
          </button>
          <button type="button" data-testid="cf-manager-edit" disabled={current < 0} onClick={() => setEditor({ row: current })}>
            {t('calc.cf.editRule')}
          </button>
          <button type="button" data-testid="cf-manager-duplicate" disabled={current < 0} onClick={duplicate}>
            {t('calc.cf.duplicateRule')}
          </button>
          <button type="button" data-testid="cf-manager-delete" disabled={current < 0} onClick={remove}>
            {t('calc.cf.deleteRule')}
          </button>
          <button type="button" data-testid="cf-manager-up" aria-label={t('calc.cf.moveUp')} disabled={visible.indexOf(current) <= 0} onClick={() => move(-1)}>
            ▲
          </button>
          <button type="button" data-testid="cf-manager-down" aria-label={t('calc.cf.moveDown')} disabled={current < 0 || visible.indexOf(current) >= visible.length - 1} onClick={() => move(1)}>
            ▼
          </button>
        </div>
        <table class="mv-cf-rules" role="grid" aria-label={t('calc.cf.manager')}>
          <thead>
            <tr>
              <th>{t('calc.cf.col.rule')}</th>
              <th>{t('calc.cf.col.format')}</th>
              <th>{t('calc.cf.col.appliesTo')}</th>
              <th>{t('calc.cf.col.stopIfTrue')}</th>
            </tr>
          </thead>
          <tbody>
            {visible.map((i) => {
              const row = rows[i];
              const desc = ruleDescription(row.rule);
              return (
                <tr key={`${row.rule.id}-${i}`} data-testid="cf-manager-row" aria-selected={i === current} onClick={() => setSel(i)} onDblClick={() => setEditor({ row: i })}>
                  <td>{t(desc.key, desc.params)}</td>
                  <td>
                    <FormatCell rule={row.rule} />
                  </td>
                  <td>
                    <input aria-label={t('calc.cf.col.appliesTo')} value={row.text} onInput={(e) => setRow(i, { text: (e.target as HTMLInputElement).value })} />
                  </td>
                  <td>
                    <input
                      type="checkbox"
                      aria-label={t('calc.cf.col.stopIfTrue')}
                      checked={row.rule.stopIfTrue}
                      onChange={(e) => setRow(i, { rule: { ...row.rule, stopIfTrue: (e.target as HTMLInputElement).checked } })}
                    />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        {error && (
          <p class="mv-error" role="alert">
            {error}
          </p>
        )}
      </Modal>
      {editor && (
        <RuleEditor
          initial={editor.row === null ? newRuleForm([store.selectionRect()]) : ruleToForm(rows[editor.row].rule)}
          editing={editor.row !== null}
          onCancel={() => setEditor(null)}
          onOk={edited}
        />
      )}
    </>
  );
}

registerDialog('cfManage', RulesManagerDialog);
