// Home › Styles › Conditional Formatting: the menu's entries and the quick
// rule dialog behind each of its Highlight Cells and Top/Bottom entries.

import { useState } from 'preact/hooks';
import type { CalcStore, DialogRecord } from '../store/store';
import { isSeparator, type MenuEntry } from '../views/Menu';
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
import { pivots } from '../pivot/controller';

/** Adds one rule over the selection: id 0, priority 1. */
export function addRuleOverSelection(store: CalcStore, kind: CfKind, dxf?: Dxf): Promise<boolean> {
  const sheet = store.getState().activeSheet;
  return store.applyChecked({ type: 'addCfRule', sheet, rule: newRule([store.selectionRect()], kind, dxf) });
}

/** The menu, built when it opens: five submenus of quick rules and presets,
 * New Rule…, the Clear Rules submenu and Manage Rules…. A choice that opens no
 * dialog gives focus back to the grid. */
export function cfMenu(store: CalcStore): MenuEntry[] {
  const t = translate;
  const sheet = () => store.getState().activeSheet;
  // The page leaves focus where a dialog put it; anything else returns to the grid.
  const chosen = (run: () => void) => () => {
    run();
    if (!store.getState().dialog) store.focusGrid();
  };
  const leaf = (id: string, label: string, run: () => void, picture?: string): MenuEntry => ({ id, label, run: chosen(run), picture });
  const quick = (q: QuickKind): MenuEntry => leaf(`cf-quick-${q}`, t(`calc.cf.quick.${q}`), () => store.openDialog({ kind: 'cfQuick', quick: q }));
  const add = (id: string, label: string, kind: () => CfKind, picture?: string): MenuEntry => leaf(id, label, () => void addRuleOverSelection(store, kind()), picture);
  // More Rules… and New Rule… open the rule editor, More Rules at the kind of
  // rule its group makes.
  const openEditor = (id: string, label: string, start?: Record<string, string>): MenuEntry =>
    leaf(id, label, () => store.openDialog(start ? { kind: 'cfRule', rule: null, start } : { kind: 'cfRule', rule: null }));
  const more = (id: string, start: Record<string, string>) => openEditor(id, t('calc.cf.moreRules'), start);
  const submenu = (id: string, label: string, entries: MenuEntry[]): MenuEntry => ({ id, label, submenu: entries });
  const a = store.activeAnchor();
  const table = tables(store).at(sheet(), a.row, a.col);
  const pivot = pivots(store).tableAt(sheet(), a.row, a.col);
  const area = (r: { r0: number; c0: number; r1: number; c1: number }) => ({ r0: r.r0, c0: r.c0, r1: r.r1, c1: r.c1 });
  const hex = (c: string) => `#${c}`;
  const bar = (gradient: boolean) =>
    DATA_BAR_COLORS.map(({ id, color }) =>
      add(
        `cf-bar-${gradient ? 'gradient' : 'solid'}-${id}`,
        t(gradient ? 'calc.cf.bar.gradient' : 'calc.cf.bar.solid', { color: t(`calc.cf.color.${id}`) }),
        () => dataBarKind(color, gradient),
        gradient ? `linear-gradient(to right, ${hex(color)}, #fff)` : hex(color),
      ),
    );
  return [
    submenu('cf-highlight', t('calc.cf.highlightRules'), [...HIGHLIGHT_QUICK.map(quick), { separator: true }, more('cf-more-highlight', { type: 'contains' })]),
    submenu('cf-topBottom', t('calc.cf.topBottomRules'), [...TOP_BOTTOM_QUICK.map(quick), { separator: true }, more('cf-more-topBottom', { type: 'topBottom' })]),
    submenu('cf-bars', t('calc.cf.dataBars'), [
      { separator: true, label: t('calc.cf.group.gradient') },
      ...bar(true),
      { separator: true, label: t('calc.cf.group.solid') },
      ...bar(false),
      { separator: true },
      more('cf-more-bars', { type: 'values', style: 'dataBar' }),
    ]),
    submenu('cf-scales', t('calc.cf.colorScales'), [
      // The picture lists the colours from the highest value down, as the names do.
      ...COLOR_SCALES.map(({ id, colors }) => add(`cf-scale-${id}`, t(`calc.cf.scale.${id}`), () => colorScaleKind(colors), `linear-gradient(to bottom, ${[...colors].reverse().map(hex).join(', ')})`)),
      { separator: true },
      more('cf-more-scales', { type: 'values', style: 'scale2' }),
    ]),
    submenu('cf-icons', t('calc.cf.iconSetsMenu'), [
      ...ICON_SET_GROUPS.flatMap(({ id, sets }) => [
        { separator: true as const, label: t(`calc.cf.iconGroup.${id}`) },
        ...sets.map((set) => add(`cf-icons-${set}`, t(`calc.cf.icons.${set}`), () => iconSetKind(set))),
      ]),
      { separator: true },
      more('cf-more-icons', { type: 'values', style: 'iconSet' }),
    ]),
    { separator: true },
    openEditor('cf-new-rule', t('calc.cf.newRule')),
    submenu('cf-clear', t('calc.cf.clearRules'), [
      leaf('cf-clear-selection', t('calc.cf.clearSelection'), () => void store.applyChecked(clearRulesCommand(sheet(), store.selectionRect()))),
      leaf('cf-clear-sheet', t('calc.cf.clearSheet'), () => void store.applyChecked(clearRulesCommand(sheet(), null))),
      // Under a table: its whole area, header and totals included; under a
      // pivot table: its whole output, report filters included.
      ...(table ? [leaf('cf-clear-table', t('calc.cf.clearTable'), () => void store.applyChecked(clearRulesCommand(sheet(), area(table))))] : []),
      ...(pivot ? [leaf('cf-clear-pivot', t('calc.cf.clearPivot'), () => void store.applyChecked(clearRulesCommand(sheet(), area(pivot.location))))] : []),
    ]),
    leaf('cf-manage', t('calc.cf.manageRules'), () => store.openDialog({ kind: 'cfManage' })),
  ];
}

/** Every entry of the menu that runs something, submenus opened, in menu order. */
export function cfMenuEntries(store: CalcStore): MenuEntry[] {
  const leaves = (list: MenuEntry[]): MenuEntry[] => list.flatMap((e) => (isSeparator(e) ? [] : e.submenu ? leaves(e.submenu) : [e]));
  return leaves(cfMenu(store));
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
