// The error tag: a small "!" button left of the active cell when the
// background error check flags it, with the rule's title and its actions.

import { useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { sortFilter } from '../sortfilter/controller';
import { audit } from './controller';

export function ErrorTag() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const sel = useStoreSlice((s) => s.selection.anchor);
  const edit = useStoreSlice((s) => s.edit);
  const sheet = useStoreSlice((s) => s.activeSheet);
  const [open, setOpen] = useState(false);
  const ctl = audit(store);
  const issue = ctl.settings.background && !edit ? ctl.issueAt(sheet, sel.row, sel.col) : null;
  if (!issue || store.cellAt(sel.row, sel.col)?.display === '#SPILL!') return null;
  const box = sortFilter(store).cellBox?.(sel.row, sel.col);
  if (!box) return null;
  const title = t(`calc.err.${issue.rule}.title`);
  const run = (fn: () => unknown) => () => {
    setOpen(false);
    void fn();
  };
  const action =
    issue.rule === 'numberAsText'
      ? { key: 'calc.err.convert', fn: () => ctl.convertToNumber() }
      : issue.rule === 'inconsistentFormula' && issue.suggestion
        ? { key: 'calc.err.copyNeighbours', fn: () => store.applyChecked({ type: 'setInput', sheet, row: issue.row, col: issue.col, input: issue.suggestion }) }
        : issue.rule === 'unlockedFormula'
          ? { key: 'calc.err.lock', fn: () => store.applyChecked({ type: 'applyStyle', sheet, r0: issue.row, c0: issue.col, r1: issue.row, c1: issue.col, style: { protection: { locked: true } } }) }
          : { key: 'calc.err.showSteps', fn: () => ctl.evaluate() };
  return (
    <div class="mv-error-tag" style={{ left: `${box.x - 20}px`, top: `${box.y}px` }}>
      <button type="button" data-testid="error-tag" aria-haspopup="menu" aria-expanded={open} title={open ? undefined : t('calc.err.tag', { title })} onClick={() => setOpen(!open)}>
        !
      </button>
      {open && (
        <div class="mv-menu" role="menu" data-testid="error-tag-menu">
          <div class="mv-menu-title">{title}</div>
          <button type="button" role="menuitem" onClick={run(action.fn)}>
            {t(action.key)}
          </button>
          <button type="button" role="menuitem" onClick={run(() => ctl.ignore(sheet, issue))}>
            {t('calc.err.ignore')}
          </button>
          <button type="button" role="menuitem" onClick={run(() => store.editing.beginEdit(null, 'bar'))}>
            {t('calc.err.editInBar')}
          </button>
          <button type="button" role="menuitem" onClick={run(() => store.openDialog({ kind: 'calcOptions' }))}>
            {t('calc.err.options')}
          </button>
        </div>
      )}
    </div>
  );
}
