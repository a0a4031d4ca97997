// The slicer dialogs: Insert Slicers (one check box per column of a table or
// per field of a pivot table's cache),
// Slicer Settings (name, header, caption, item order) and Report Connections
// (the pivot tables a pivot slicer drives). Each sends its change on OK and
// gives focus back to the grid.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import type { Rect, TableInfo } from '../protocol/types';
import { placeNew } from '../objects/placement';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { slicers } from './controller';
import { NEW_HEIGHT, NEW_WIDTH, type SlicerSort, type SlicerSource, type SlicerView } from './logic';
import { pivots } from '../pivot/controller';

interface Props {
  d: DialogRecord;
  close: () => void;
}

function Footer({ close, ok, enabled, testId }: { close: () => void; ok: () => void; enabled: boolean; testId: string }) {
  const t = useT();
  return (
    <>
      <button type="button" onClick={close}>
        {t('common.cancel')}
      </button>
      <button type="button" class="mv-primary" data-testid={testId} disabled={!enabled} onClick={ok}>
        {t('common.ok')}
      </button>
    </>
  );
}

function findTable(store: ReturnType<typeof useCalcStore>, id: unknown): { table: TableInfo; sheet: number } | undefined {
  for (const s of store.getState().info?.sheets ?? []) {
    const table = (s.tables ?? []).find((x) => x.id === id);
    if (table) return { table, sheet: s.id };
  }
  return undefined;
}

/** What the dialog lists: a table's columns or a pivot table's cache fields,
 * each with the source a slicer of it has, and where new slicers go. */
function insertChoices(store: ReturnType<typeof useCalcStore>, d: DialogRecord): { sheet: number; near: Rect; list: { key: number; name: string; source: SlicerSource }[] } | null {
  if (d.table !== undefined) {
    const found = findTable(store, d.table);
    if (!found) return null;
    const { table } = found;
    return { sheet: found.sheet, near: { r0: table.r0, c0: table.c0, r1: table.r1, c1: table.c1 }, list: table.columns.map((c) => ({ key: c.id, name: c.name, source: { kind: 'table', table: table.id, column: c.id } })) };
  }
  const pv = pivots(store);
  const id = Number(d.pivot);
  const at = pv.get(id);
  const info = pv.info(id);
  if (!at || !info) return null;
  const loc = at.pivot.location;
  return {
    sheet: at.sheet,
    near: { r0: loc.r0, c0: loc.c0, r1: loc.r1, c1: loc.c1 },
    list: info.fields.map((f) => ({ key: f.index, name: f.name, source: { kind: 'pivot', cache: info.table.cacheId, field: f.index, pivots: [id] } })),
  };
}

function InsertSlicersDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const found = insertChoices(store, d);
  const columns = found?.list ?? [];
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const toggle = (id: number) => {
    const next = new Set(ticked);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setTicked(next);
  };
  const ok = () => {
    close();
    if (!found) return;
    const sources = columns.filter((c) => ticked.has(c.key)).map((c) => c.source);
    const { row, col } = placeNew(store, found.sheet, found.near, { w: NEW_WIDTH, h: NEW_HEIGHT });
    void slicers(store)
      .insert(sources, row, col, found.sheet)
      .finally(() => store.focusGrid());
  };
  return (
    <Modal title={t('calc.slicer.insertTitle')} onClose={close} testId="insert-slicers" footer={<Footer close={close} ok={ok} enabled={ticked.size > 0} testId="insert-slicers-ok" />}>
      <div class="mv-slicer-fields" data-testid="slicer-fields">
        {columns.map((c) => (
          <label class="mv-check" key={c.key}>
            <input type="checkbox" checked={ticked.has(c.key)} onChange={() => toggle(c.key)} />
            {c.name}
          </label>
        ))}
      </div>
    </Modal>
  );
}

function sourceName(store: ReturnType<typeof useCalcStore>, view: SlicerView): string {
  if (view.source.kind !== 'table') return view.slicer.caption;
  const src = view.source;
  return findTable(store, src.table)?.table.columns.find((c) => c.id === src.column)?.name ?? '';
}

function SettingsDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const ctl = slicers(store);
  const view = ctl.get(Number(d.id))?.view;
  const [name, setName] = useState(view?.slicer.name ?? '');
  const [caption, setCaption] = useState(view?.slicer.caption ?? '');
  const [show, setShow] = useState(view?.slicer.showCaption !== false);
  const [sort, setSort] = useState<SlicerSort>(view?.sort ?? 'ascending');
  const ok = () => {
    close();
    if (!view) return;
    void ctl.update(view.slicer.id, { name: name.trim(), caption, showCaption: show, sort }).finally(() => store.focusGrid());
  };
  const text = (e: Event) => (e.target as HTMLInputElement).value;
  return (
    <Modal title={t('calc.slicer.settingsTitle')} onClose={close} testId="slicer-settings" footer={<Footer close={close} ok={ok} enabled={!!view && name.trim() !== ''} testId="slicer-settings-ok" />}>
      <div class="mv-field">
        <span>{t('calc.slicer.sourceName')}</span>
        <span data-testid="slicer-source-name">{view ? sourceName(store, view) : ''}</span>
      </div>
      <div class="mv-field">
        <span>{t('calc.slicer.formulaName')}</span>
        <span data-testid="slicer-cache-name">{view?.slicer.cache ?? ''}</span>
      </div>
      <label class="mv-field">
        <span>{t('calc.slicer.name')}</span>
        <input data-autofocus data-testid="slicer-name" value={name} onInput={(e) => setName(text(e))} />
      </label>
      <fieldset>
        <legend>{t('calc.slicer.header')}</legend>
        <label class="mv-check">
          <input type="checkbox" data-testid="slicer-show-caption" checked={show} onChange={() => setShow(!show)} />
          {t('calc.slicer.displayHeader')}
        </label>
        <label class="mv-field">
          <span>{t('calc.slicer.captionField')}</span>
          <input data-testid="slicer-caption-input" value={caption} disabled={!show} onInput={(e) => setCaption(text(e))} />
        </label>
      </fieldset>
      <fieldset>
        <legend>{t('calc.slicer.sorting')}</legend>
        {(['ascending', 'descending'] as const).map((s) => (
          <label class="mv-check" key={s}>
            <input type="radio" name="slicer-sort" data-testid={`slicer-sort-${s}`} checked={sort === s} onChange={() => setSort(s)} />
            {t(`calc.slicer.${s}`)}
          </label>
        ))}
      </fieldset>
    </Modal>
  );
}

function ConnectionsDialog({ d, close }: Props) {
  const t = useT();
  const store = useCalcStore();
  const ctl = slicers(store);
  const view = ctl.get(Number(d.id))?.view;
  const source = view?.source.kind === 'pivot' ? view.source : null;
  const [ticked, setTicked] = useState<Set<number>>(new Set(source?.pivots ?? []));
  const sheetName = (id: number) => store.getState().info?.sheets.find((s) => s.id === id)?.name ?? '';
  const toggle = (id: number) => {
    const next = new Set(ticked);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    setTicked(next);
  };
  const ok = () => {
    close();
    if (!view || !source) return;
    void ctl.connections(view.slicer.cache, [...ticked]).finally(() => store.focusGrid());
  };
  return (
    <Modal title={t('calc.slicer.connectionsTitle', { name: view?.slicer.name ?? '' })} onClose={close} testId="slicer-connections" footer={<Footer close={close} ok={ok} enabled={!!source} testId="slicer-connections-ok" />}>
      <div class="mv-slicer-fields">
        {(view?.pivotTables ?? []).map((p) => (
          <label class="mv-check" key={p.id}>
            <input type="checkbox" checked={ticked.has(p.id)} onChange={() => toggle(p.id)} />
            {p.name}
            <span class="mv-muted"> {sheetName(p.sheet)}</span>
          </label>
        ))}
      </div>
    </Modal>
  );
}

registerDialog('insertSlicers', InsertSlicersDialog);
registerDialog('slicerSettings', SettingsDialog);
registerDialog('slicerConnections', ConnectionsDialog);
