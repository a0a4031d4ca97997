// The grid's mapping from sheet pixels to the grid element's pixels, as the
// grid sets it at every paint, for layers of floating objects.

import { useAnnotations } from '../annotations/Layer';
import type { GridScreen } from '../annotations/controller';

export type { GridScreen };

/** The current mapping (null before the first paint); redraws when it changes. */
export function useGridScreen(): GridScreen | null {
  return useAnnotations().screen;
}
