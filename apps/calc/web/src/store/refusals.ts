// The sentence a refusal of the document shows: every code the back end
// answers with has one in the catalogs, a few refusals a user often causes
// have a closer one picked by what their text says, and a code this page does
// not know shows a general sentence, never the code or the back end's own
// English.

type Translate = (key: string, params?: Record<string, unknown>) => string;

/** Refusal codes with a text of their own. */
export const ERROR_KEYS: Record<string, string> = {
  pivot_cell: 'calc.pivot.cantChange',
  shift_merged: 'calc.shiftMerged',
  shift_table: 'calc.shiftTable',
  spill_part: 'calc.spillPart',
  sheet_protected: 'calc.protect.refused',
  workbook_protected: 'calc.protect.bookRefused',
  wrong_password: 'calc.protect.wrongPassword',
  bad_request: 'calc.error.badRequest',
  unknown_sheet: 'calc.error.unknownSheet',
  invalid_range: 'calc.error.invalidRange',
  range_too_large: 'calc.error.rangeTooLarge',
  unknown_style: 'calc.error.unknownStyle',
  invalid_dimension: 'calc.error.invalidDimension',
  last_visible_sheet: 'calc.error.lastVisibleSheet',
  last_sheet: 'calc.error.lastVisibleSheet',
  invalid_merge: 'calc.error.invalidMerge',
  merge_overlap: 'calc.error.mergeOverlap',
  invalid_view: 'calc.error.invalidView',
  invalid_snapshot: 'calc.error.badRequest',
  cannot_sort_merged: 'calc.error.sortMerged',
  no_auto_filter: 'calc.error.noAutoFilter',
  invalid_rule: 'calc.error.invalidRule',
  unknown_rule: 'calc.error.unknownObject',
  invalid_chart: 'calc.error.invalidChart',
  unknown_chart: 'calc.error.unknownObject',
  invalid_annotation: 'calc.error.invalidAnnotation',
  unknown_pivot: 'calc.error.unknownObject',
  invalid_pivot: 'calc.error.invalidPivot',
  pivot_overlap: 'calc.error.pivotOverlap',
  invalid_table: 'calc.error.invalidTable',
  unknown_table: 'calc.error.unknownObject',
  invalid_slicer: 'calc.error.invalidSlicer',
  invalid_formula: 'calc.error.invalidFormula',
  duplicate_sheet: 'calc.error.duplicateSheet',
  invalid_coord: 'calc.error.invalidRange',
  invalid_sheet_index: 'calc.error.badRequest',
  invalid_name: 'calc.error.invalidName',
  duplicate_name: 'calc.error.duplicateName',
  unknown_name: 'calc.error.unknownName',
  no_names: 'calc.error.noNames',
  goal_seek: 'calc.error.goalSeek',
  invalid_file: 'calc.error.invalidFile',
  not_implemented: 'calc.error.notAvailable',
  internal: 'calc.error.generic',
};

/** Closer sentences for refusals told apart by their text: [code, words the text holds, key]. */
const BY_TEXT: readonly (readonly [string, string, string])[] = [
  ['invalid_pivot', 'name in every header cell', 'calc.error.pivotHeaders'],
  ['invalid_pivot', 'source range does not exist', 'calc.error.pivotSourceGone'],
  ['invalid_pivot', 'source range is too large', 'calc.error.rangeTooLarge'],
];

/** The sentence shown for a refusal with this code and back-end text. */
export function refusalText(code: string, message: string, t: Translate): string {
  const closer = BY_TEXT.find(([c, words]) => c === code && message.includes(words));
  return t(closer?.[2] ?? ERROR_KEYS[code] ?? 'calc.error.generic');
}
