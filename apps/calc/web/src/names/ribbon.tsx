// Formulas › Defined Names › Use in Formula.

import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import type { MenuEntry } from '../views/Menu';
import { DropButton } from '../views/ribbon/Ribbon';
import { names } from './controller';

/** Use in Formula: the names the active sheet can use, each inserted into the
 * formula being edited (or a new one), then Paste Names…. */
export function NamesMenuButton() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.info);
  useStoreSlice((s) => s.activeSheet);
  const list = names(store).pastable();
  const entries = (): MenuEntry[] => [
    ...names(store)
      .pastable()
      .map((n): MenuEntry => ({ id: `name-${n}`, label: n, run: () => store.editing.insertIntoFormula(n, false) })),
    { separator: true },
    { id: 'pasteNamesDialog', label: t('cmd.pasteNamesEllipsis'), run: () => store.openDialog({ kind: 'pasteNames' }) },
  ];
  return <DropButton id="useInFormula" label={t('cmd.useInFormula')} entries={entries} disabled={list.length === 0} />;
}
