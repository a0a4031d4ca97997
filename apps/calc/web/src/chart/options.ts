// What the caller tells the renderer: number formatting, text measuring,
// the localised fixed texts, theme colours and the preview switches.

export interface ChartLabels {
  /** "This chart type ({kind}) cannot be displayed" */
  unsupported: string;
  /** "Axis Title" */
  axisTitle: string;
  /** "Series" (missing series names become "Series1", "Series2", …) */
  series: string;
  linear: string;
  exponential: string;
  logarithmic: string;
  power: string;
  polynomial: string;
  /** "{period} per. Mov. Avg. ({name})" */
  movingAverage: string;
}

export const DEFAULT_LABELS: ChartLabels = {
  unsupported: 'This chart type ({kind}) cannot be displayed',
  axisTitle: 'Axis Title',
  series: 'Series',
  linear: 'Linear ({name})',
  exponential: 'Expon. ({name})',
  logarithmic: 'Log. ({name})',
  power: 'Power ({name})',
  polynomial: 'Poly. ({name})',
  movingAverage: '{period} per. Mov. Avg. ({name})',
};

export interface RenderOptions {
  /** The display text of a value under a number format code; the fallback formatter when absent or when it gives nothing. */
  format?: (value: number, code: string) => string | undefined | null;
  /** The width in px of a text at a size in px; the fallback measure when absent or when it gives nothing. */
  measure?: (text: string, sizePx: number, bold: boolean) => number | undefined | null;
  labels?: Partial<ChartLabels>;
  /** Theme slot name → RRGGBB, over the default theme. */
  theme?: Record<string, string>;
  /** A small preview: no titles, legend, axis labels or data labels. */
  thumbnail?: boolean;
  /** The spreadsheet's axis-scaling rules (sheet charts); the preview rules when off. */
  excelScale?: boolean;
  /** Rotate crowded category labels (sheet charts). */
  autoRotateLabels?: boolean;
  /** Background and border of the chart area when the chart sets none; `stroke: null` draws no border. */
  area?: { fill?: string; stroke?: string | null };
  /** The default text colour. */
  textColor?: string;
}
