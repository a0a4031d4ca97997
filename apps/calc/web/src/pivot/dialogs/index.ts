// The pivot dialogs and the pivot filter panel. Each takes plain props: the
// pivot info it edits (null renders nothing until it is loaded), what it
// needs to fetch, `onApply(command)` with the back end's command, and
// `onClose`. Types of the records and commands are in ./types.

export type * from './types';
/** Value Field Settings: { info, index (data field position), items (loads a field's items), onApply, onClose }. */
export { ValueFieldSettingsDialog, type ValueFieldSettingsProps } from './ValueFieldSettings';
/** Field Settings: { info, field (cache field index), onApply, onClose }; a report filter field shows a note. */
export { FieldSettingsDialog, type FieldSettingsProps } from './FieldSettings';
/** PivotTable Options: { info, onApply, onClose }. */
export { PivotOptionsDialog, type PivotOptionsProps } from './PivotOptions';
/** Grouping: { info, field, items (its items give the automatic bounds), onApply, onClose }; dates for a date field. */
export { GroupingDialog, type GroupingProps } from './Grouping';
/** Insert Calculated Field ({ info, items, onApply, onClose }) or Calculated Item (also `field`); Add, Modify and Delete keep it open and await onApply (false keeps the text). */
export { CalcDialog, type CalcDialogProps } from './CalcDialog';
/** Label, date, value and Top 10 filters: { info, field, rule: "label" | "date" | "value" | "top", op (the menu's operator), onApply, onClose }. */
export { FilterRuleDialog, type FilterRuleProps } from './FilterRule';
/** The filter panel: { info, target ({kind:"field"|"page", field} or {kind:"axis", axis}), at {x, y}, items, onApply, onOpen (pivotFilterRule / pivotSort), onClose }. */
export { PivotFilterPanel, type FilterPanelProps, type FilterPanelOpen } from './FilterPanel';
export type { FilterTarget } from './filterPanel';
/** Sort: { info, field, onApply, onClose }. */
export { PivotSortDialog, type SortDialogProps } from './SortDialog';
/** Move PivotTable and Change Data Source: { info, sheets [{id, name}], activeSheet, onApply, onClose }; Show Report Filter Pages: { info, onApply, onClose }. */
export { MovePivotDialog, ChangeSourceDialog, FilterPagesDialog, type PlacementProps, type FilterPagesProps } from './Placement';
/** Recommended PivotTables: { source (the active cell's region, or null), recommend (sends "recommendPivots"), onApply (gets "createPivot"), onClose }. */
export { RecommendedDialog, type RecommendedProps } from './Recommended';
export type { SheetName } from '../../formula/sheetRefs';
