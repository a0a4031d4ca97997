// The sparkline commands: Insert › Sparklines and the Sparkline tab. Each
// change applies to the group at the active cell, else to every group
// touching the selection, and goes out as one list.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { rangeText } from '../store/edit';
import { sparklines } from './controller';
import { withKind, withMember } from './logic';
import type { Flag, SparklineAxis, SparklineGroup, SparklineKind } from './types';

export function sparklineCommands(store: CalcStore): Command[] {
  const ctl = () => sparklines(store);
  /** the group whose state the buttons show: at the active cell, else the first touched */
  const lead = (): SparklineGroup | undefined => {
    const at = ctl().active()?.group ?? ctl().touched()[0];
    return at === undefined ? undefined : ctl().groups()[at];
  };
  const any = () => !!store.getState().info && ctl().selected();
  const isLine = () => (lead()?.kind ?? 'line') === 'line';
  const create = (id: string, kind: SparklineKind): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const s = store.getState().selection;
      store.openDialog({ kind: 'sparklines', sparkKind: kind, data: rangeText(s.anchor, s.focus) });
    },
    enabled: () => !!store.getState().info,
  });
  const type = (id: string, kind: SparklineKind): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => ctl().format((g) => withKind(g, kind)),
    enabled: any,
    pressed: () => any() && (lead()?.kind ?? 'line') === kind,
  });
  const flag = (id: string, key: Flag, lineOnly = false): Command => ({
    id,
    label: `cmd.${id}`,
    run: () => {
      const on = !lead()?.[key];
      return ctl().format((g) => withMember(g, key, on));
    },
    enabled: () => any() && (!lineOnly || isLine()),
    pressed: () => any() && !!lead()?.[key],
  });
  const axis = (id: string, end: 'minAxis' | 'maxAxis', value: SparklineAxis['type']): Command => ({
    id,
    label: `cmd.${id}`,
    run: () =>
      value === 'custom' ? store.openDialog({ kind: 'sparklineAxis', end: end === 'minAxis' ? 'min' : 'max' }) : ctl().format((g) => withMember(g, end, { type: value } as SparklineAxis)),
    enabled: any,
    pressed: () => any() && (lead()?.[end]?.type ?? 'individual') === value,
  });
  const touchedGroups = () => ctl().touched().map((i) => ctl().groups()[i]);
  return [
    create('sparkLine', 'line'),
    create('sparkColumn', 'column'),
    create('sparkWinLoss', 'winLoss'),
    {
      id: 'sparkEditGroup',
      label: 'cmd.sparkEditGroup',
      run: () => {
        const g = ctl().active()?.group ?? ctl().touched()[0];
        if (g !== undefined) store.openDialog({ kind: 'sparklines', group: g, sparkKind: ctl().groups()[g]?.kind ?? 'line' });
      },
      enabled: any,
    },
    { id: 'sparkEditSingle', label: 'cmd.sparkEditSingle', run: () => store.openDialog({ kind: 'sparklineSingle' }), enabled: () => !!ctl().active() },
    { id: 'sparkHidden', label: 'cmd.sparkHidden', run: () => store.openDialog({ kind: 'sparklineHidden' }), enabled: any },
    type('sparkTypeLine', 'line'),
    type('sparkTypeColumn', 'column'),
    type('sparkTypeWinLoss', 'winLoss'),
    flag('sparkHigh', 'high'),
    flag('sparkFirst', 'first'),
    flag('sparkLow', 'low'),
    flag('sparkLast', 'last'),
    flag('sparkNegative', 'negative'),
    flag('sparkMarkers', 'markers', true),
    {
      id: 'sparkAxisGeneral',
      label: 'cmd.sparkAxisGeneral',
      run: () => ctl().format((g) => withMember(g, 'dateRange', undefined)),
      enabled: any,
      pressed: () => any() && !lead()?.dateRange,
    },
    { id: 'sparkAxisDate', label: 'cmd.sparkAxisDate', run: () => store.openDialog({ kind: 'sparklineAxis', end: 'date' }), enabled: any, pressed: () => any() && !!lead()?.dateRange },
    flag('sparkShowAxis', 'showAxis'),
    flag('sparkRightToLeft', 'rightToLeft'),
    axis('sparkMinAuto', 'minAxis', 'individual'),
    axis('sparkMinSame', 'minAxis', 'group'),
    axis('sparkMinCustom', 'minAxis', 'custom'),
    axis('sparkMaxAuto', 'maxAxis', 'individual'),
    axis('sparkMaxSame', 'maxAxis', 'group'),
    axis('sparkMaxCustom', 'maxAxis', 'custom'),
    {
      id: 'sparkGroup',
      label: 'cmd.sparkGroup',
      run: () => ctl().group(),
      // grouping needs two groups in the selection, whatever the active cell holds
      enabled: () => {
        if (!any()) return false;
        const areas = store.selectionAreas();
        return ctl().groups().filter((g) => g.sparklines.some((s) => areas.some((a) => s.row >= a.r0 && s.row <= a.r1 && s.col >= a.c0 && s.col <= a.c1))).length >= 2;
      },
    },
    { id: 'sparkUngroup', label: 'cmd.sparkUngroup', run: () => ctl().ungroup(), enabled: () => any() && touchedGroups().some((g) => (g?.sparklines.length ?? 0) > 1) },
    { id: 'sparkClearSelected', label: 'cmd.sparkClearSelected', run: () => ctl().clearSelected(), enabled: any },
    { id: 'sparkClearGroups', label: 'cmd.sparkClearGroups', run: () => ctl().clearGroups(), enabled: any },
  ];
}
