// Home › Styles › Conditional Formatting: the menu's entries and the quick
// rule dialog behind each of its Highlight Cells and Top/Bottom entries.

import { useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import type { MenuEntry } from '../views/Menu';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import './ManagerDialog';
import './RuleEditor';
import { DxfDialog } from './FormatDialog';
import { tables } from '../tables/controller';
import { t as translate } from '../i18n';
import {
  clearRulesCommand,
  COLOR_SCALES,
  colorScaleKind,
  DATA_BAR_COLORS,
  dataBarKind,
  FORMAT_PRESETS,
  HIGHLIGHT_QUICK,
  ICON_SET_GROUPS,
  iconSetKind,
  newRule,
  quickDefaults,
  quickKind,
  TIME_PERIODS,
  TOP_BOTTOM_QUICK,
  type CfKind,
  type Dxf,
  type QuickKind,
} from './quick';

/** Adds one rule over the selection: id 0, priority 1. */
export function addRuleOverSelection(store: CalcStore, kind: CfKind, dxf?: Dxf): Promise<boolean> {
  const sheet = store.getState().activeSheet;
  return store.applyChecked({ type: 'addCfRule', sheet, rule: newRule([store.selectionRect()], kind, dxf) });
}

/** The menu's entries, built when it opens. */
export function cfMenuEntries(store: CalcStore): MenuEntry[] {
  const t = translate;
  const sheet = () => store.getState().activeSheet;
  const quick = (q: QuickKind): MenuEntry => ({ id: `cf-quick-${q}`, label: t(`calc.cf.quick.${q}`), run: () => store.openDialog({ kind: 'cfQuick', quick: q }) });
  const add = (id: string, label: string, kind: () => CfKind): MenuEntry => ({ id, label, run: () => void addRuleOverSelection(store, kind()) });
  // More Rules… opens the rule editor at the kind of rule its group makes.
  const more = (id: string, start: Record<string, string>): MenuEntry => ({ id, label: t('calc.cf.moreRules'), run: () => store.openDialog({ kind: 'cfRule', rule: null, start }) });
  const a = store.activeAnchor();
  const table = tables(store).at(sheet(), a.row, a.col);
  return [
    { separator: true, label: t('calc.cf.highlightRules') },
    ...HIGHLIGHT_QUICK.map(quick),
    more('cf-more-highlight', { type: 'contains' }),
    { separator: true, label: t('calc.cf.topBottomRules') },
    ...TOP_BOTTOM_QUICK.map(quick),
    more('cf-more-topBottom', { type: 'topBottom' }),
    { separator: true, label: t('calc.cf.dataBars') },
    ...DATA_BAR_COLORS.flatMap(({ id, color }) => [
      add(`cf-bar-gradient-${id}`, t('calc.cf.bar.gradient', { color: t(`calc.cf.color.${id}`) }), () => dataBarKind(color, true)),
      add(`cf-bar-solid-${id}`, t('calc.cf.bar.solid', { color: t(`calc.cf.color.${id}`) }), () => dataBarKind(color, false)),
    ]),
    more('cf-more-bars', { type: 'values', style: 'dataBar' }),
    { separator: true, label: t('calc.cf.colorScales') },
    ...COLOR_SCALES.map(({ id, colors }) => add(`cf-scale-${id}`, t(`calc.cf.scale.${id}`), () => colorScaleKind(colors))),
    more('cf-more-scales', { type: 'values', style: 'scale2' }),
    ...ICON_SET_GROUPS.flatMap(({ id, sets }) => [
      { separator: true as const, label: t('calc.cf.iconSets', { group: t(`calc.cf.iconGroup.${id}`) }) },
      ...sets.map((set) => add(`cf-icons-${set}`, t(`calc.cf.icons.${set}`), () => iconSetKind(set))),
    ]),
    more('cf-more-icons', { type: 'values', style: 'iconSet' }),
    { separator: true },
    { id: 'cf-new-rule', label: t('calc.cf.newRule'), run: () => store.openDialog({ kind: 'cfRule', rule: null }) },
    { separator: true, label: t('calc.cf.clearRules') },
    { id: 'cf-clear-selection', label: t('calc.cf.clearSelection'), run: () => void store.applyChecked(clearRulesCommand(sheet(), store.selectionRect())) },
    { id: 'cf-clear-sheet', label: t('calc.cf.clearSheet'), run: () => void store.applyChecked(clearRulesCommand(sheet(), null)) },
    // Only under a table: its whole area, header and totals included.
    // Only under a table: its whole area, header and totals included. The
    // page shows no pivot tables yet, so their entry stays disabled.
    ...(table
      ? [
          { id: 'cf-clear-table', label: t('calc.cf.clearTable'), run: () => void store.applyChecked(clearRulesCommand(sheet(), { r0: table.r0, c0: table.c0, r1: table.r1, c1: table.c1 })) },
          { id: 'cf-clear-pivot', label: t('calc.cf.clearPivot'), disabled: true },
        ]
      : []),
    { separator: true },
    { id: 'cf-manage', label: t('calc.cf.manageRules'), run: () => store.openDialog({ kind: 'cfManage' }) },
  ];
}

/** One quick rule: its values, then a format preset. */
export function QuickRuleDialog({ d, close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const q = d.quick as QuickKind;
  const [values, setValues] = useState<string[]>(quickDefaults(q));
  const [preset, setPreset] = useState(FORMAT_PRESETS[0].id);
  const [custom, setCustom] = useState<Dxf | null>(null);
  const [formatting, setFormatting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = (i: number, v: string) => setValues((old) => old.map((x, j) => (j === i ? v : x)));
  const ok = () => {
    const r = quickKind(q, values);
    if ('error' in r) {
      setError(t(`calc.cf.error.${r.error}`));
      return;
    }
    close();
    void addRuleOverSelection(store, r.kind, preset === 'custom' && custom ? custom : FORMAT_PRESETS.find((p) => p.id === preset)!.dxf);
  };
  const choosePreset = (id: string) => {
    setPreset(id);
    if (id === 'custom') setFormatting(true);
  };
  if (formatting) {
    return (
      <DxfDialog
        dxf={custom ?? {}}
        onCancel={() => {
          setFormatting(false);
          // no custom format chosen before: back to the first preset
          if (!custom) setPreset(FORMAT_PRESETS[0].id);
        }}
        onOk={(dxf) => {
          setFormatting(false);
          setCustom(dxf);
        }}
      />
    );
  }
  const input = (i: number) => (
    <input
      key={i}
      data-autofocus={i === 0 ? true : undefined}
      data-testid={`cf-quick-value${i}`}
      aria-label={t('calc.cf.value')}
      value={values[i]}
      inputMode={q.startsWith('top') || q.startsWith('bottom') ? 'numeric' : undefined}
      onInput={(e) => set(i, (e.target as HTMLInputElement).value)}
      onKeyDown={(e) => e.key === 'Enter' && (e.preventDefault(), ok())}
    />
  );
  const choice = (options: string[], label: (o: string) => string) => (
    <select data-autofocus data-testid="cf-quick-value0" aria-label={t('calc.cf.value')} value={values[0]} onChange={(e) => set(0, (e.target as HTMLSelectElement).value)}>
      {options.map((o) => (
        <option key={o} value={o}>
          {label(o)}
        </option>
      ))}
    </select>
  );
  const fields =
    q === 'dateOccurring'
      ? choice(TIME_PERIODS, (o) => t(`calc.cf.period.${o}`))
      : q === 'duplicateValues'
        ? choice(['duplicate', 'unique'], (o) => t(`calc.cf.dup.${o}`))
        : values.map((_, i) => input(i));
  return (
    <Modal
      title={t(`calc.cf.title.${q}`)}
      onClose={close}
      testId="cf-quick"
      footer={
        <>
          <button type="button" class="mv-primary" data-testid="cf-quick-ok" onClick={ok}>
            {t('common.ok')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <p>{t(`calc.cf.prompt.${q}`)}</p>
      <div class="mv-cf-row">
        {fields}
        <label>
          {t(q === 'duplicateValues' ? 'calc.cf.withValues' : q === 'aboveAverage' || q === 'belowAverage' ? 'calc.cf.withRange' : 'calc.cf.with')}{' '}
          <select data-testid="cf-quick-preset" value={preset} onChange={(e) => choosePreset((e.target as HTMLSelectElement).value)}>
            {FORMAT_PRESETS.map((p) => (
              <option key={p.id} value={p.id}>
                {t(`calc.cf.preset.${p.id}`)}
              </option>
            ))}
            <option value="custom">{t('calc.cf.preset.custom')}</option>
          </select>
        </label>
      </div>
      {error && (
        <p class="mv-error" role="alert">
          {error}
        </p>
      )}
    </Modal>
  );
}

registerDialog('cfQuick', QuickRuleDialog);
