// The Comments pane: every thread of the workbook grouped by sheet, with a
// filter. The list is fetched when the pane opens and again only after a
// patch that touches threads, persons or sheets; it grows as it is scrolled,
// so a workbook of thousands of threads opens at once.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useCalcStore, useT } from '../views/useStore';
import { useAnnotations } from './runs';
import { ThreadView } from './Threads';
import type { Thread } from './logic';

const PAGE = 40;

type Item = { kind: 'sheet'; sheet: number; name: string } | { kind: 'thread'; sheet: number; thread: Thread };

export function CommentsPane() {
  const t = useT();
  const store = useCalcStore();
  const ctl = useAnnotations();
  const list = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(PAGE);
  const sheets = ctl.paneThreads;
  const filter = ctl.paneFilter;
  const active = store.getState().activeSheet;
  const info = store.getState().info;
  const items = useMemo(() => {
    const out: Item[] = [];
    if (!sheets || !info) return out;
    const order = new Map(info.sheets.map((s, i) => [s.id, i]));
    const groups = sheets
      .filter((g) => order.has(g.sheet))
      .map((g) => ({
        sheet: g.sheet,
        threads: g.threads.filter((th) => filter === 'all' || (filter === 'resolved' ? !!th.resolved : !th.resolved)).sort((a, b) => a.row - b.row || a.col - b.col),
      }))
      .filter((g) => g.threads.length > 0)
      .sort((a, b) => order.get(a.sheet)! - order.get(b.sheet)!);
    const headings = groups.length > 1 || (groups.length === 1 && groups[0].sheet !== active);
    for (const g of groups) {
      if (headings) out.push({ kind: 'sheet', sheet: g.sheet, name: info.sheets.find((s) => s.id === g.sheet)?.name ?? '' });
      for (const th of g.threads) out.push({ kind: 'thread', sheet: g.sheet, thread: th });
    }
    return out;
  }, [sheets, filter, info, active]);
  useEffect(() => setShown(PAGE), [filter]);
  if (!ctl.pane) return null;
  const goTo = async (sheet: number, row: number, col: number) => {
    if (sheet !== store.getState().activeSheet) await store.sheets.setActiveSheet(sheet);
    store.select({ anchor: { row, col }, focus: { row, col } });
    store.revealCell(row, col);
  };
  return (
    <aside
      class="mv-comments-pane"
      data-testid="comments-pane"
      aria-label={t('cmd.showComments')}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && !(e.target as HTMLElement).closest('textarea')) {
          e.preventDefault();
          ctl.togglePane();
          store.focusGrid();
        }
      }}
    >
      <header class="mv-pane-head">
        <h2>{t('calc.comment.pane')}</h2>
        <button type="button" aria-label={t('common.close')} onClick={() => ctl.togglePane()}>
          ✕
        </button>
      </header>
      <div class="mv-pane-tools">
        <button type="button" data-action="pane-new" onClick={() => ctl.newComment()}>
          {t('cmd.newComment')}
        </button>
        <label>
          {t('calc.comment.show')}{' '}
          <select data-testid="comments-filter" value={filter} onChange={(e) => ctl.setPaneFilter((e.target as HTMLSelectElement).value as 'all' | 'open' | 'resolved')}>
            <option value="all">{t('calc.comment.filterAll')}</option>
            <option value="open">{t('calc.comment.filterOpen')}</option>
            <option value="resolved">{t('calc.comment.filterResolved')}</option>
          </select>
        </label>
      </div>
      <div
        ref={list}
        class="mv-pane-list"
        onScroll={() => {
          const el = list.current!;
          if (shown < items.length && el.scrollTop + el.clientHeight > el.scrollHeight - 400) setShown(shown + PAGE);
        }}
      >
        {sheets && items.length === 0 && <p class="mv-pane-empty">{t('calc.comment.none')}</p>}
        {items.slice(0, shown).map((it) =>
          it.kind === 'sheet' ? (
            <h3 key={`s${it.sheet}`} class="mv-pane-sheet">
              {it.name}
            </h3>
          ) : (
            <div
              key={`${it.sheet}:${it.thread.id}`}
              class="mv-pane-thread"
              data-testid="pane-thread"
              onClick={(e) => {
                if ((e.target as HTMLElement).closest('button, textarea, input, select, a')) return;
                void goTo(it.sheet, it.thread.row, it.thread.col);
              }}
            >
              <ThreadView ctl={ctl} cell={{ sheet: it.sheet, row: it.thread.row, col: it.thread.col }} thread={it.thread} />
            </div>
          ),
        )}
      </div>
    </aside>
  );
}
