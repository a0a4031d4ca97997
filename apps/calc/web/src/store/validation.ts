// The data validation of a cell as the editor checks an entry against it, and
// the alert a refused entry shows.

import type { ErrorStyle, Rect, Validation } from '../protocol/types';
import { inRect } from './sheetCache';

/** The validation of a cell: the last listed one whose ranges hold it. */
export function validationAt(list: readonly { ranges: Rect[] }[], row: number, col: number): Validation | null {
  for (let i = list.length - 1; i >= 0; i--) if (list[i].ranges.some((r) => inRect(r, row, col))) return list[i] as Validation;
  return null;
}

/** Whether an entry under this validation needs the document's verdict: it
 * shows an error alert and restricts something. */
export function needsVerdict(v: Validation | null): v is Validation {
  return !!v && v.showError && v.kind.type !== 'any';
}

/** The alert a refused entry shows, with the move its commit asked for. */
export interface ValidationAlert {
  style: ErrorStyle;
  title: string | null;
  message: string;
  dRow: number;
  dCol: number;
}
