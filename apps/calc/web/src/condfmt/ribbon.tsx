// Home › Styles › Conditional Formatting.

import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { DropButton } from '../views/ribbon/Ribbon';
import { cfMenu } from './menu';

/** The Conditional Formatting menu button; disabled while no document is open. */
export function CfMenuButton() {
  const t = useT();
  const store = useCalcStore();
  const info = useStoreSlice((s) => s.info);
  return <DropButton id="cf-menu" testId="cf-menu" label={t('cmd.conditionalFormatting')} entries={() => cfMenu(store)} disabled={!info} />;
}
