// Home › Styles › Conditional Formatting › Manage Rules…: the active sheet's
// rules in priority order with their applies-to texts; OK and Apply send the
// difference to the rules as loaded as one compound command.

import { useEffect, useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { appliesToText, managerCommands, parseAppliesTo, ruleDescription } from './manager';
import type { CfRule } from './quick';

interface Row {
  rule: CfRule;
  text: string;
}

async function loadRows(store: CalcStore): Promise<CfRule[]> {
  try {
    return (await store.api.sheetRules(store.getState().activeSheet)).rules as CfRule[];
  } catch (e) {
    store.pushError(e);
    return [];
  }
}

export function RulesManagerDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const [loaded, setLoaded] = useState<CfRule[]>([]);
  const [rows, setRows] = useState<Row[]>([]);
  const [sel, setSel] = useState(0);
  const [error, setError] = useState<string | null>(null);
  const reload = async () => {
    const rules = await loadRows(store);
    setLoaded(rules);
    setRows(rules.map((rule) => ({ rule, text: appliesToText(rule.ranges) })));
    setSel(0);
  };
  useEffect(() => void reload(), []);
  const move = (by: number) => {
    const to = sel + by;
    if (to < 0 || to >= rows.length) return;
    const next = [...rows];
    [next[sel], next[to]] = [next[to], next[sel]];
    setRows(next);
    setSel(to);
  };
  const remove = () => {
    if (rows.length === 0) return;
    setRows(rows.filter((_, i) => i !== sel));
    setSel(Math.max(0, Math.min(sel, rows.length - 2)));
  };
  const duplicate = () => {
    if (rows.length === 0) return;
    const next = [...rows];
    next.splice(sel, 0, { ...rows[sel], rule: { ...rows[sel].rule, id: 0 } });
    setRows(next);
  };
  const send = async (): Promise<boolean> => {
    const edited: CfRule[] = [];
    for (const row of rows) {
      const ranges = parseAppliesTo(row.text);
      if (!ranges) {
        setError(t('calc.cf.err.range', { text: row.text }));
        return false;
      }
      edited.push({ ...row.rule, ranges });
    }
    const commands = managerCommands(store.getState().activeSheet, loaded, edited.map((rule) => ({ rule })));
    if (commands.length === 0) return true;
    return store.applyChecked(commands.length === 1 ? (commands[0] as never) : { type: 'compound', commands: commands as never[] });
  };
  const setRow = (i: number, patch: Partial<Row>) => (setRows(rows.map((r, j) => (j === i ? { ...r, ...patch } : r))), setError(null));
  return (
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
          <button type="button" data-testid="cf-manager-apply" onClick={() => void send().then((ok) => void (ok && reload()))}>
            {t('calc.cf.apply')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <div class="mv-cf-row">
        <button type="button" data-testid="cf-manager-duplicate" disabled={rows.length === 0} onClick={duplicate}>
          {t('calc.cf.duplicateRule')}
        </button>
        <button type="button" data-testid="cf-manager-delete" disabled={rows.length === 0} onClick={remove}>
          {t('calc.cf.deleteRule')}
        </button>
        <button type="button" data-testid="cf-manager-up" aria-label={t('calc.cf.moveUp')} disabled={sel <= 0} onClick={() => move(-1)}>
          ▲
        </button>
        <button type="button" data-testid="cf-manager-down" aria-label={t('calc.cf.moveDown')} disabled={sel >= rows.length - 1} onClick={() => move(1)}>
          ▼
        </button>
      </div>
      <table role="grid" aria-label={t('calc.cf.manager')}>
        <thead>
          <tr>
            <th>{t('calc.cf.col.rule')}</th>
            <th>{t('calc.cf.col.appliesTo')}</th>
            <th>{t('calc.cf.col.stopIfTrue')}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row, i) => (
            <tr key={`${row.rule.id}-${i}`} data-testid="cf-manager-row" aria-selected={i === sel} onClick={() => setSel(i)}>
              <td>{t(ruleDescription(row.rule).key, ruleDescription(row.rule).params)}</td>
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
          ))}
        </tbody>
      </table>
      {error && (
        <p class="mv-error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}

registerDialog('cfManage', RulesManagerDialog);
