// The chart record as the back end writes it (the workbook's chart JSON) and
// the resolved data of a "chartData" reply. Every member is optional here:
// the renderer reads what it understands and falls back on defaults, so a
// record from a newer file or a hand-made request never breaks a drawing.

/** {kind:"auto"}, {kind:"rgb", value:"4472C4"} or {kind:"theme", value:{slot, tint}}. */
export type ColorJson =
  | { kind: 'auto' }
  | { kind: 'rgb'; value: string }
  | { kind: 'theme'; value: { slot: string; tint?: number | null } };

export type DashName =
  | 'solid'
  | 'dot'
  | 'dash'
  | 'lgDash'
  | 'dashDot'
  | 'lgDashDot'
  | 'lgDashDotDot'
  | 'sysDash'
  | 'sysDot'
  | 'sysDashDot'
  | 'sysDashDotDot';

/** Width in EMU (9,525 per pixel). */
export interface LineFormatJson {
  none?: boolean;
  color?: ColorJson;
  width?: number;
  dash?: DashName;
}

export interface MediaJson {
  contentType?: string;
  data?: string;
}

export type FillJson =
  | { type: 'none' }
  | { type: 'solid'; color: ColorJson }
  | { type: 'gradient'; stops: { pos: number; color: ColorJson }[]; angle?: number; radial?: boolean }
  | { type: 'picture'; media: MediaJson; tile?: boolean };

export interface ShapeFormatJson {
  fill?: FillJson;
  line?: LineFormatJson;
  shadow?: boolean;
}

/** Size in points, rotation in degrees (−90..90). */
export interface TextFormatJson {
  size?: number;
  bold?: boolean;
  italic?: boolean;
  color?: ColorJson;
  font?: string;
  rotation?: number;
}

export type TextSourceJson = { type: 'literal'; text: string } | { type: 'ref'; formula: string; cache?: unknown };

/** Fractions of the chart's width and height. */
export interface ManualLayoutJson {
  x: number;
  y: number;
  w?: number;
  h?: number;
}

export interface ChartTitleJson {
  text?: TextSourceJson;
  overlay?: boolean;
  layout?: ManualLayoutJson;
  textFormat?: TextFormatJson;
}

export type DataRefJson =
  | { type: 'ref'; formula: string; cache?: unknown }
  | { type: 'literal'; values: (number | string | null)[] };

export type LabelPosition =
  | 'outsideEnd'
  | 'insideEnd'
  | 'insideBase'
  | 'center'
  | 'bestFit'
  | 'left'
  | 'right'
  | 'top'
  | 'bottom';

export interface LabelFlagsJson {
  showValue?: boolean;
  showPercent?: boolean;
  showCategory?: boolean;
  showSeries?: boolean;
  showRange?: boolean;
}

export interface PointLabelJson extends LabelFlagsJson {
  idx: number;
  delete?: boolean;
  position?: LabelPosition;
  numberFormat?: string;
  textFormat?: TextFormatJson;
  layout?: ManualLayoutJson;
}

export interface DataLabelsJson extends LabelFlagsJson {
  range?: DataRefJson;
  position?: LabelPosition;
  numberFormat?: string;
  textFormat?: TextFormatJson;
  leaderLines?: boolean;
  layout?: ManualLayoutJson;
  points?: PointLabelJson[];
}

export type Grouping = 'clustered' | 'stacked' | 'percentStacked' | 'standard';
export type ScatterStyle = 'marker' | 'line' | 'lineMarker' | 'smooth' | 'smoothMarker';

export type ChartKindJson =
  | { type: 'bar'; direction?: 'column' | 'bar'; grouping?: Grouping }
  | { type: 'line'; grouping?: Grouping; markers?: boolean }
  | { type: 'area'; grouping?: Grouping }
  | { type: 'pie' }
  | { type: 'doughnut' }
  | { type: 'scatter'; style?: ScatterStyle }
  | { type: 'combo' }
  | { type: 'unsupported'; kind?: string; xml?: string };

export type CrossesJson = { type: 'autoZero' } | { type: 'min' } | { type: 'max' } | { type: 'at'; value: number };

export interface AxisJson {
  delete?: boolean;
  title?: ChartTitleJson;
  majorGridlines?: boolean;
  minorGridlines?: boolean;
  min?: number;
  max?: number;
  majorUnit?: number;
  minorUnit?: number;
  logBase?: number;
  crosses?: CrossesJson;
  reverse?: boolean;
  tickLabels?: 'high' | 'low' | 'none' | 'nextTo';
  numberFormat?: string;
  textFormat?: TextFormatJson;
  line?: LineFormatJson;
  /** A category axis of dates: the unit its categories group by and the units its major and
   * minor units count in (each absent one chosen from the data). Kept as it came. */
  date?: { base?: TimeUnitJson; major?: TimeUnitJson; minor?: TimeUnitJson };
}

export type TimeUnitJson = 'days' | 'months' | 'years';

export interface AxesJson {
  cat?: AxisJson;
  val?: AxisJson;
  secondVal?: AxisJson;
}

export type MarkerSymbol =
  | 'auto'
  | 'none'
  | 'circle'
  | 'square'
  | 'diamond'
  | 'triangle'
  | 'x'
  | 'star'
  | 'plus'
  | 'dash'
  | 'dot';

export interface MarkerJson {
  symbol?: MarkerSymbol;
  size?: number;
  fill?: FillJson;
  line?: LineFormatJson;
}

export interface DataPointJson {
  idx: number;
  fill?: FillJson;
  line?: LineFormatJson;
  marker?: MarkerJson;
}

export type TrendlineKindJson =
  | { type: 'linear' }
  | { type: 'exponential' }
  | { type: 'logarithmic' }
  | { type: 'power' }
  | { type: 'polynomial'; order: number }
  | { type: 'movingAverage'; period: number };

export interface TrendlineJson {
  kind: TrendlineKindJson;
  name?: string;
  line?: LineFormatJson;
  displayEquation?: boolean;
  displayRSquared?: boolean;
}

export type ErrorAmountJson =
  | { type: 'fixed'; value: number }
  | { type: 'percentage'; value: number }
  | { type: 'stdDev'; value: number }
  | { type: 'stdErr' }
  | { type: 'custom'; plus?: DataRefJson; minus?: DataRefJson };

export interface ErrorBarsJson {
  direction?: 'x' | 'y';
  amount: ErrorAmountJson;
  barType?: 'plus' | 'minus' | 'both';
  noEndCap?: boolean;
  line?: LineFormatJson;
}

export interface SeriesJson {
  name?: TextSourceJson;
  categories?: DataRefJson;
  values?: DataRefJson;
  kind?: ChartKindJson;
  axis?: 'primary' | 'secondary';
  fill?: FillJson;
  line?: LineFormatJson;
  marker?: MarkerJson;
  smooth?: boolean;
  dataLabels?: DataLabelsJson;
  dataPoints?: DataPointJson[];
  trendline?: TrendlineJson;
  errorBars?: ErrorBarsJson[];
}

export type LegendPosition = 'right' | 'left' | 'top' | 'bottom' | 'topRight';

export interface UpDownBarsJson {
  gapWidth?: number;
  up?: ShapeFormatJson;
  down?: ShapeFormatJson;
}

export interface DataTableJson {
  keys?: boolean;
  horizontal?: boolean;
  vertical?: boolean;
  outline?: boolean;
  textFormat?: TextFormatJson;
}

export interface ChartJson {
  kind?: ChartKindJson;
  series?: SeriesJson[];
  categories?: DataRefJson;
  axes?: AxesJson;
  title?: ChartTitleJson;
  legend?: { position?: LegendPosition; overlay?: boolean };
  legendLayout?: ManualLayoutJson;
  plotLayout?: ManualLayoutJson;
  plotArea?: ShapeFormatJson;
  chartArea?: ShapeFormatJson;
  dataLabels?: DataLabelsJson;
  dataTable?: DataTableJson;
  style?: number;
  varyColors?: boolean;
  gapWidth?: number;
  overlap?: number;
  holeSize?: number;
  firstSliceAngle?: number;
  displayBlanksAs?: 'gap' | 'zero' | 'span';
  plotVisibleOnly?: boolean;
  roundedCorners?: boolean;
  highLowLines?: LineFormatJson;
  upDownBars?: UpDownBarsJson;
  textFormat?: TextFormatJson;
  legendTextFormat?: TextFormatJson;
}

/** One series of a "chartData" reply (after `mergeChartData`). */
export interface SeriesDataJson {
  name?: string;
  categories?: (string | null)[];
  /** categories in levels: the groups of each level around the labels, nearest first */
  categoryLevels?: { label?: string; first?: number; count?: number }[][];
  values?: (number | null)[];
  xValues?: (number | null)[];
  formatCode?: string;
  categoryFormatCode?: string;
  labelTexts?: (string | null)[];
  errorBars?: { plus?: (number | null)[]; minus?: (number | null)[] }[];
}

export interface ChartDataJson {
  title?: string;
  series?: SeriesDataJson[];
}
