// The sparklines the grid paints in their cells: what the painter asks of one
// sheet's sparklines in a frame, the drawing of one as rectangles, dots and
// lines, and the batch painter the sparklines feature installs.

/** One shape of a sparkline's drawing, relative to its cell's top-left corner. */
export type SparkItem =
  | { kind: 'rect'; x: number; y: number; w: number; h: number; color: string }
  | { kind: 'dot'; x: number; y: number; r: number; color: string }
  | { kind: 'line'; points: [number, number][]; color: string; width: number; axis?: boolean };

/** A cell that shows a sparkline: its group and its place in the group. */
export interface SparkCell {
  row: number;
  col: number;
  group: number;
  index: number;
}

/** What the grid painter asks of the sparklines of one sheet in one frame. */
export interface SparkFrame {
  /** the sparkline cells of a row, by column */
  row(r: number): readonly SparkCell[] | undefined;
  /** the drawing of one sparkline in a w × h cell, relative to the cell's top-left corner */
  draw(cell: SparkCell, w: number, h: number): readonly SparkItem[];
}

/** A sparkline drawn at a cell's top-left corner (its items relative to it). */
export interface PlacedSparkline {
  x: number;
  y: number;
  w: number;
  h: number;
  items: readonly SparkItem[];
}

type Painter = (ctx: CanvasRenderingContext2D, cells: readonly PlacedSparkline[]) => void;

let painter: Painter | null = null;

/** Installs the painter of a pane's sparklines, drawn as one batch. */
export function registerSparklinePainter(paint: Painter): void {
  painter = paint;
}

/** Paints a pane's sparklines with the installed painter; none draws nothing. */
export function paintSparklines(ctx: CanvasRenderingContext2D, cells: readonly PlacedSparkline[]): void {
  painter?.(ctx, cells);
}
