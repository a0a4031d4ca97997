// The data-tool commands of the ribbon, the menus and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { guessHeader } from '../sortfilter/logic';
import { selectionOrRegion, sheetExtent } from '../store/region';
import { autoOutline, flashFill, groupSelection } from './controller';
import { PREVIEW_ROWS } from '../store/textImport';
import { summaryRowFor } from './outline';
import { LAST_ROW } from '../store/sheetCache';
import type { RowView } from '../protocol/types';

/** Rows one read of the outline levels covers. */
const OUTLINE_SLICE = 8192;

export function dataToolCommands(store: CalcStore): Command[] {
  const sheet = () => store.getState().activeSheet;
  /** Collapses (or expands) the row group of the active cell. The group's
   * summary row is found over the document's rows, a slice at a time, since
   * the page holds only the rows it has shown. */
  const detail = async (collapse: boolean) => {
    const s = sheet();
    const row = store.activeAnchor().row;
    const below = (store.sheetInfo()?.outline as { summaryBelow?: boolean } | undefined)?.summaryBelow ?? true;
    const step = below ? 1 : -1;
    const rows = new Map<number, RowView>();
    const levelOf = (r: number) => rows.get(r)?.outlineLevel ?? 0;
    const collapsedAt = (r: number) => !collapse && !!rows.get(r)?.collapsed;
    // rows from `row` to `far` (going `step`) are read
    for (let far = row - step; ; ) {
      const from = far + step;
      const to = Math.max(0, Math.min(LAST_ROW, from + step * (OUTLINE_SLICE - 1)));
      const snap = await store.guard(() => store.api.snapshot(s, Math.min(from, to), 0, Math.max(from, to), 0));
      if (!snap) return false;
      for (const v of snap.rows) rows.set(v.row, v);
      far = to;
      const at = summaryRowFor(levelOf, collapsedAt, row, below, Math.abs(far - row));
      if (at !== null) return store.applyChecked({ type: 'setOutlineCollapsed', sheet: s, axis: 'rows', index: at, collapsed: collapse });
      if ((levelOf(row) === 0 && !collapsedAt(row)) || far === 0 || far === LAST_ROW) return false;
    }
  };
  return [
    { id: 'flashFill', label: 'cmd.flashFill', shortcut: 'Mod+E', run: () => flashFill(store).run() },
    { id: 'groupOutline', label: 'cmd.groupOutline', shortcut: 'Alt+Shift+ArrowRight', run: () => groupSelection(store, false) },
    { id: 'ungroupOutline', label: 'cmd.ungroupOutline', shortcut: 'Alt+Shift+ArrowLeft', run: () => groupSelection(store, true) },
    {
      id: 'removeDuplicates',
      label: 'cmd.removeDuplicates',
      run: async () => {
        const range = await selectionOrRegion(store);
        if (!range) return false;
        const hasHeader = guessHeader((row, col) => store.cellAt(row, col), (row, col) => store.effectiveStyleId(sheet(), row, col), range, range.c0);
        store.openDialog({ kind: 'removeDuplicates', range, hasHeader });
        return true;
      },
    },
    {
      id: 'textToColumns',
      label: 'cmd.textToColumns',
      enabled: () => {
        const r = store.selectionRect();
        return r.c0 === r.c1;
      },
      run: async () => {
        const r = store.selectionRect();
        const s = sheet();
        const ext = await sheetExtent(store, s);
        if (!ext) return false;
        const r1 = Math.max(r.r0, Math.min(r.r1, ext.lastRow));
        // The wizard previews the first lines only; the document splits
        // every cell of r0..r1 from its own cells when the command comes.
        const shown = Math.min(r1, r.r0 + PREVIEW_ROWS - 1);
        await store.ensureRegion(s, r.r0, r.c0, shown, r.c0);
        const lines: string[] = [];
        for (let row = r.r0; row <= shown; row++) lines.push(store.cellAt(row, r.c0)?.display ?? '');
        store.openDialog({ kind: 'textImport', name: '', textToColumns: { sheet: s, r0: r.r0, c0: r.c0, r1, text: lines.join('\n') } });
      },
    },
    {
      id: 'subtotal',
      label: 'cmd.subtotal',
      run: async () => {
        const range = await selectionOrRegion(store);
        if (range) store.openDialog({ kind: 'subtotal', range });
        return !!range;
      },
    },
    { id: 'consolidate', label: 'calc.consolidate.title', run: () => store.openDialog({ kind: 'consolidate' }) },
    { id: 'showDetail', label: 'cmd.showDetail', run: () => detail(false) },
    { id: 'hideDetail', label: 'cmd.hideDetail', run: () => detail(true) },
    { id: 'clearOutline', label: 'cmd.clearOutline', run: () => store.applyChecked({ type: 'clearOutline', sheet: sheet() }) },
    { id: 'autoOutline', label: 'cmd.autoOutline', run: () => autoOutline(store) },
    { id: 'outlineSettings', label: 'cmd.outlineSettings', run: () => store.openDialog({ kind: 'outlineSettings' }) },
    { id: 'goalSeek', label: 'cmd.goalSeek', run: () => store.openDialog({ kind: 'goalSeek' }) },
  ];
}
