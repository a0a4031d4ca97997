// The slicer commands: Insert › Slicer, Table Design › Insert Slicer and
// PivotTable Analyze › Insert Slicer (the Insert Slicers dialog for the table
// or pivot table under the active cell), and the Slicer
// tab's Report Connections and Slicer Settings for the selected slicer.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { slicers } from './controller';
import { tables } from '../tables/controller';
import { pivots } from '../pivot/controller';

export function slicerCommands(store: CalcStore): Command[] {
  const ctl = () => slicers(store);
  const sel = () => ctl().active();
  const open = () => !!store.getState().info;
  return [
    { id: 'slicer', label: 'cmd.slicer', title: 'calc.slicer.insertTip', run: () => ctl().openInsert(), enabled: open },
    {
      id: 'insertSlicer',
      label: 'cmd.insertSlicer',
      title: 'calc.slicer.insertTip',
      run: () => ctl().openInsert(),
      enabled: () => !!tables(store).active() || !!pivots(store).active(),
    },
    {
      id: 'slicerConnections',
      label: 'calc.slicer.connections',
      run: () => sel() && store.openDialog({ kind: 'slicerConnections', id: sel()!.slicer.id }),
      enabled: () => sel()?.source.kind === 'pivot',
    },
    { id: 'slicerSettings', label: 'calc.slicer.settings', testId: 'slicer-settings-cmd', run: () => sel() && store.openDialog({ kind: 'slicerSettings', id: sel()!.slicer.id }), enabled: () => !!sel() },
  ];
}
