// Sparkline groups as the document sends and takes them: one group per set
// of cells sharing a kind, colours, highlights and axis settings. Members the
// writer leaves out stand for their defaults (line, gap, 0.75 pt, …).

import type { Color, SheetId } from '../protocol/types';

export type SparklineKind = 'line' | 'column' | 'winLoss';
export type SparklineEmpty = 'gap' | 'zero' | 'span';

export type SparklineAxis = { type: 'individual' } | { type: 'group' } | { type: 'custom'; value: number };

export interface SparklineColors {
  series: Color;
  negative: Color;
  axis: Color;
  markers: Color;
  first: Color;
  last: Color;
  high: Color;
  low: Color;
}

export const COLOR_KEYS = ['series', 'negative', 'axis', 'markers', 'first', 'last', 'high', 'low'] as const;
export type ColorKey = (typeof COLOR_KEYS)[number];

export interface Sparkline {
  row: number;
  col: number;
  /** the source range as reference text, with its sheet */
  data: string;
}

export interface SparklineGroup {
  kind?: SparklineKind;
  sparklines: Sparkline[];
  colors?: SparklineColors;
  high?: boolean;
  low?: boolean;
  first?: boolean;
  last?: boolean;
  negative?: boolean;
  markers?: boolean;
  showAxis?: boolean;
  rightToLeft?: boolean;
  minAxis?: SparklineAxis;
  maxAxis?: SparklineAxis;
  dateRange?: string | null;
  lineWeight?: number;
  emptyCells?: SparklineEmpty;
  displayHidden?: boolean;
}

export type Flag = 'high' | 'low' | 'first' | 'last' | 'negative' | 'markers' | 'showAxis' | 'rightToLeft' | 'displayHidden';

/** The resolved numbers of one sparkline: null where a cell gives no number. */
export interface SparklineData {
  values: (number | null)[];
  dates?: (number | null)[];
}

/** One group with the data of each of its sparklines, in the group's order. */
export interface SparklineView {
  group: SparklineGroup;
  data: SparklineData[];
}

/** Where a sparkline sits in a sheet's list of groups. */
export interface SparklineAt {
  sheet: SheetId;
  group: number;
  index: number;
}
