// PivotTable Options as data. "Show grand totals for rows" is the
// `grandTotalRows` option and "…for columns" `grandTotalCols`: the same
// mapping as the Design tab's Grand Totals menu ("On for Rows Only" sets
// `grandTotalRows`) and the file's rowGrandTotals/colGrandTotals, so every
// surface shows one setting the same way.

import type { PivotCommand, PivotInfo, PivotOptions } from './types';

export interface OptionsState {
  name: string;
  errorOn: boolean;
  errorText: string;
  emptyOn: boolean;
  emptyText: string;
  grandRows: boolean;
  grandCols: boolean;
  repeatLabels: boolean;
  fieldHeaders: boolean;
}

export function optionsInitial(info: PivotInfo): OptionsState {
  const o = info.table.options;
  return {
    name: info.table.name,
    errorOn: typeof o.errorAs === 'string',
    errorText: o.errorAs ?? '',
    emptyOn: true,
    emptyText: o.emptyAs ?? '',
    grandRows: o.grandTotalRows !== false,
    grandCols: o.grandTotalCols !== false,
    repeatLabels: o.repeatLabels === true,
    fieldHeaders: o.showFieldHeaders !== false,
  };
}

/** "updatePivot" with the stored options carrying the dialog's, and the name when it changed. */
export function optionsCommand(s: OptionsState, info: PivotInfo): PivotCommand {
  const options: PivotOptions = {
    ...info.table.options,
    emptyAs: s.emptyOn ? s.emptyText : '',
    grandTotalRows: s.grandRows,
    grandTotalCols: s.grandCols,
    repeatLabels: s.repeatLabels,
    showFieldHeaders: s.fieldHeaders,
  };
  if (s.errorOn) options.errorAs = s.errorText;
  else delete options.errorAs;
  const name = s.name.trim();
  return { type: 'updatePivot', id: info.table.id, patch: { ...(name !== '' && name !== info.table.name ? { name } : {}), options } };
}
