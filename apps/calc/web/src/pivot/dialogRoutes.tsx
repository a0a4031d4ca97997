// The Create PivotTable and Delete PivotTable dialogs, and the Router's
// entries for the pivot dialogs built over pure models in ./dialogs.

import { useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import type { CalcCommand } from '../protocol/types';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { OkCancel, PickBar, PickButton } from '../names/dialogs';
import { pivots } from './controller';
import { parseLocation, parseSource } from './refs';
import { sheetRegion } from '../store/region';
import type { PivotFields, PivotSourceSpec, PivotTarget } from './types';
import {
  CalcDialog,
  ChangeSourceDialog,
  FieldSettingsDialog,
  FilterPagesDialog,
  MovePivotDialog,
  PivotSortDialog,
  RecommendedDialog,
  FilterRuleDialog,
  GroupingDialog,
  PivotFilterPanel,
  PivotOptionsDialog,
  ValueFieldSettingsDialog,
  type FilterRuleKind,
  type FilterTarget,
  type PivotCommand,
  type PivotInfo as DialogInfo,
  type PivotItem,
} from './dialogs/index';

type P = { d: DialogRecord; close: () => void };

export function CreatePivotDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const st = store.getState();
  const sheets = st.info?.sheets ?? [];
  const [source, setSource] = useState(String(d.source ?? ''));
  const [where, setWhere] = useState<'new' | 'existing'>('new');
  const [location, setLocation] = useState('');
  const [picking, setPicking] = useState<'source' | 'location' | null>(null);
  const src = parseSource(source, sheets, st.activeSheet);
  const loc = where === 'existing' ? parseLocation(location, sheets, st.activeSheet) : null;
  const badSource = source.trim() !== '' && !src;
  const badLocation = where === 'existing' && location.trim() !== '' && !loc;
  if (picking === 'source') return <PickBar label={t('calc.pivot.tableRange')} value={source} onInput={setSource} onDone={() => setPicking(null)} testId="range-pick-bar" />;
  if (picking === 'location') return <PickBar label={t('calc.pivot.location')} value={location} onInput={setLocation} onDone={() => setPicking(null)} testId="range-pick-bar" />;
  const ready = !!src && (where === 'new' || !!loc);
  const ok = () => {
    if (!src || !ready) return;
    close();
    void pivots(store).create(src, loc ?? { kind: 'newSheet' }, !!d.chart);
  };
  return (
    <Modal
      title={t(d.chart ? 'calc.pivot.createChartTitle' : 'calc.pivot.createTitle')}
      onClose={close}
      testId="pivot-create"
      footer={<OkCancel onCancel={close} onOk={ok} okDisabled={!ready} testId="pivot-create-ok" />}
    >
      <fieldset class="mv-fieldset">
        <legend>{t('calc.pivot.chooseData')}</legend>
        <div class="mv-row">
          <label class="mv-field">
            <span>{t('calc.pivot.tableRange')}</span>
            <input data-testid="pivot-source" data-autofocus="" autoComplete="off" value={source} aria-invalid={badSource || undefined} onInput={(e) => setSource((e.target as HTMLInputElement).value)} />
          </label>
          <PickButton onPick={() => setPicking('source')} />
        </div>
        {badSource && (
          <p class="mv-error" role="alert" data-testid="pivot-bad-source">
            {t('calc.pivot.badSource')}
          </p>
        )}
      </fieldset>
      <fieldset class="mv-fieldset">
        <legend>{t('calc.pivot.chooseWhere')}</legend>
        <label class="mv-check">
          <input type="radio" name="pivot-where" data-testid="pivot-new-sheet" checked={where === 'new'} onChange={() => setWhere('new')} />
          {t('calc.pivot.newSheet')}
        </label>
        <label class="mv-check">
          <input type="radio" name="pivot-where" data-testid="pivot-existing-sheet" checked={where === 'existing'} onChange={() => setWhere('existing')} />
          {t('calc.pivot.existingSheet')}
        </label>
        <div class="mv-row">
          <label class="mv-field">
            <span>{t('calc.pivot.location')}</span>
            <input data-testid="pivot-location" autoComplete="off" disabled={where !== 'existing'} value={location} aria-invalid={badLocation || undefined} onInput={(e) => setLocation((e.target as HTMLInputElement).value)} />
          </label>
          {where === 'existing' && <PickButton onPick={() => setPicking('location')} />}
        </div>
      </fieldset>
    </Modal>
  );
}

export function DeletePivotDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ids = (d.ids as number[] | undefined) ?? [];
  const rect = d.rect as { r0: number; c0: number; r1: number; c1: number };
  return (
    <Modal
      title={t('calc.pivot.deleteTitle')}
      onClose={close}
      testId="pivot-delete"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button
            type="button"
            class="mv-primary"
            data-testid="pivot-delete-ok"
            onClick={() => {
              close();
              void pivots(store).remove(ids, rect);
            }}
          >
            {t('calc.pivot.delete')}
          </button>
        </>
      }
    >
      <p>{t('calc.pivot.deleteConfirm', { count: ids.length })}</p>
    </Modal>
  );
}

/** What every pivot dialog gets from the store: the info (loaded on demand), an item loader and the command road. */
function useDialogHooks(store: CalcStore, id: number) {
  useStoreSlice((s) => s.version);
  const ctl = pivots(store);
  const info = (ctl.info(id) ?? null) as DialogInfo | null;
  const items = async (field: number): Promise<PivotItem[]> => ((await ctl.items(id, field)) ?? []) as PivotItem[];
  const onApply = async (command: PivotCommand): Promise<boolean> => {
    const c = { ...command } as CalcCommand;
    // all items pass: the command leaves the selection out
    if (c.type === 'setPageFilter' && c.selected === null) delete c.selected;
    // a moved table takes the cursor along
    const ok = c.type === 'movePivot' ? await ctl.move(Number(c.id), c.target as PivotTarget) : !!(await ctl.run(c));
    store.focusGrid();
    return ok;
  };
  return { info, items, onApply };
}

function ValueFieldView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <ValueFieldSettingsDialog info={h.info} index={Number(d.index ?? 0)} items={h.items} onApply={h.onApply} onClose={close} />;
}

function FieldSettingsView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <FieldSettingsDialog info={h.info} field={Number(d.field)} onApply={h.onApply} onClose={close} />;
}

function OptionsView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <PivotOptionsDialog info={h.info} onApply={h.onApply} onClose={close} />;
}

function GroupView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <GroupingDialog info={h.info} field={Number(d.field)} items={h.items} onApply={h.onApply} onClose={close} />;
}

function CalcFieldView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <CalcDialog info={h.info} items={h.items} onApply={h.onApply} onClose={close} />;
}

function CalcItemView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <CalcDialog info={h.info} field={Number(d.field)} items={h.items} onApply={h.onApply} onClose={close} />;
}

function FilterRuleView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <FilterRuleDialog info={h.info} field={Number(d.field)} rule={d.rule as FilterRuleKind} op={String(d.op ?? '')} onApply={h.onApply} onClose={close} />;
}

function FilterPanelView({ d, close }: P) {
  const store = useCalcStore();
  const h = useDialogHooks(store, Number(d.id));
  return (
    <PivotFilterPanel
      info={h.info}
      target={d.target as FilterTarget}
      at={(d.at as { x: number; y: number }) ?? { x: 0, y: 0 }}
      items={h.items}
      onApply={h.onApply}
      onOpen={(next) => store.openDialog({ ...next, id: d.id })}
      onClose={close}
    />
  );
}

function SortView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <PivotSortDialog info={h.info} field={Number(d.field)} onApply={h.onApply} onClose={close} />;
}

function placement(store: CalcStore) {
  const st = store.getState();
  return { sheets: (st.info?.sheets ?? []).map((s) => ({ id: s.id, name: s.name })), activeSheet: st.activeSheet };
}

function MoveView({ d, close }: P) {
  const store = useCalcStore();
  const h = useDialogHooks(store, Number(d.id));
  return <MovePivotDialog info={h.info} {...placement(store)} onApply={h.onApply} onClose={close} />;
}

function SourceView({ d, close }: P) {
  const store = useCalcStore();
  const h = useDialogHooks(store, Number(d.id));
  return <ChangeSourceDialog info={h.info} {...placement(store)} onApply={h.onApply} onClose={close} />;
}

function FilterPagesView({ d, close }: P) {
  const h = useDialogHooks(useCalcStore(), Number(d.id));
  return <FilterPagesDialog info={h.info} onApply={h.onApply} onClose={close} />;
}

/** The active cell's region as the document finds it, as a source; null for
 * a lone empty cell; undefined when the document refused. */
export async function regionSource(store: CalcStore): Promise<PivotSourceSpec | null | undefined> {
  const a = store.activeAnchor();
  const sheet = store.getState().activeSheet;
  const r = await sheetRegion(store, sheet, a.row, a.col);
  if (!r) return undefined;
  if (r.r0 === r.r1 && r.c0 === r.c1) {
    await store.ensureRegion(sheet, r.r0, r.c0, r.r0, r.c0);
    if (!store.cache(sheet).cell(r.r0, r.c0)?.input) return null;
  }
  return { kind: 'range', sheet, ...r };
}

function RecommendedView({ d, close }: P) {
  const store = useCalcStore();
  const source = (d.source as PivotSourceSpec | null | undefined) ?? null;
  return (
    <RecommendedDialog
      source={source}
      recommend={async (src) => {
        try {
          return (await store.api.recommendPivots(src)) as never;
        } catch (e) {
          store.pushError(e);
          throw e;
        }
      }}
      onApply={async (command) => {
        const c = command as unknown as { type: string; source: PivotSourceSpec; target: PivotTarget; fields: PivotFields };
        if (c.type !== 'createPivot') return false;
        return pivots(store).create(c.source, c.target, false, c.fields);
      }}
      onClose={close}
    />
  );
}

registerDialog('pivotSort', SortView);
registerDialog('pivotMove', MoveView);
registerDialog('pivotSource', SourceView);
registerDialog('pivotFilterPages', FilterPagesView);
registerDialog('pivotRecommended', RecommendedView);
registerDialog('pivotCreate', CreatePivotDialog);
registerDialog('pivotDelete', DeletePivotDialog);
registerDialog('pivotValueField', ValueFieldView);
registerDialog('pivotFieldSettings', FieldSettingsView);
registerDialog('pivotOptions', OptionsView);
registerDialog('pivotGroup', GroupView);
registerDialog('pivotCalcField', CalcFieldView);
registerDialog('pivotCalcItem', CalcItemView);
registerDialog('pivotFilterRule', FilterRuleView);
registerDialog('pivotFilter', FilterPanelView);
