// The shared pieces of the annotation views: the hook that redraws on the
// controller's changes, note runs as styled text nodes, and where a note's
// cell corner lies.

import { useEffect, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice } from '../views/useStore';
import { resolveColor, type Theme } from '../grid/colors';
import { annotations, type AnnotationController } from './controller';
import type { NoteRun, RunFont } from './logic';

export const NOTE_FONT = 'Tahoma, Verdana, "Segoe UI", sans-serif';

/** Redraws on the controller's own changes and on the store's. */
export function useAnnotations(): AnnotationController {
  const store = useCalcStore();
  const ctl = annotations(store);
  useStoreSlice((s) => s.version);
  const [, setV] = useState(0);
  useEffect(() => ctl.subscribe(() => setV(ctl.version)), [ctl]);
  return ctl;
}

/** A run's font as CSS; theme colours in the workbook's `theme` (the default theme without one). */
export function runStyle(font: RunFont | undefined, theme?: Theme): Record<string, string> {
  const st: Record<string, string> = {};
  if (!font) return st;
  if (font.bold) st.fontWeight = 'bold';
  if (font.italic) st.fontStyle = 'italic';
  const deco = [font.underline && font.underline !== 'none' ? 'underline' : '', font.strike ? 'line-through' : ''].filter(Boolean).join(' ');
  if (deco) st.textDecoration = deco;
  if (typeof font.size === 'number' && Number.isFinite(font.size) && font.size > 0) st.fontSize = `${Math.min(409, font.size / 100)}pt`;
  if (font.color) st.color = resolveColor(font.color, '#000000', theme);
  // a font name from a file goes into a quoted family only when it cannot break out of it
  if (font.font?.kind === 'named' && /^[^"';{}<>\\]{1,64}$/.test(font.font.value)) st.fontFamily = `"${font.font.value}", ${NOTE_FONT}`;
  return st;
}

/** The runs as spans of text nodes. */
export function Runs({ runs }: { runs: readonly NoteRun[] }) {
  const theme = useCalcStore().theme();
  return (
    <>
      {runs.map((r, i) => (
        <span key={i} data-run={i} style={runStyle(r.font, theme)}>
          {r.text}
        </span>
      ))}
    </>
  );
}

/** The note cell's top-right corner in sheet pixels (a merge's, for a merged cell). */
export function anchorOf(store: ReturnType<typeof useCalcStore>, row: number, col: number): { x: number; y: number } {
  const geo = store.geometry();
  const m = store.mergeAt(row, col);
  return { x: geo.col.offset((m ? m.c1 : col) + 1), y: geo.row.offset(m ? m.r0 : row) };
}
