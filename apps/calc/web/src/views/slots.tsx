// The places of the window's frame where features show views of their own: a
// bar below the formula bar, panes beside the grid, status bar items, overlays,
// dialogs that stand apart from the one-at-a-time dialog router, the layers
// over the grid (the drawing objects' layers sharing one stacking context, so
// that their frames interleave by their stacking positions) and what shows
// beside the cell editor, and an editor standing in for the formula bar's
// cell field. A place
// shows its views in the order each names, whichever feature registered first.

import type { ComponentType, VNode } from 'preact';
import { Ordered } from './ordered';

export type Slot = 'bar' | 'pane' | 'statusStart' | 'status' | 'overlay' | 'dialog' | 'gridLayer' | 'objectLayer' | 'cellEditor';

const slots = {} as Record<Slot, Ordered<ComponentType>>;
for (const slot of ['bar', 'pane', 'statusStart', 'status', 'overlay', 'dialog', 'gridLayer', 'objectLayer', 'cellEditor'] as Slot[]) slots[slot] = new Ordered();

/** Shows `view` at `slot`, among the slot's other views by `order` (the lower first). */
export function registerView(slot: Slot, view: ComponentType, order: number): void {
  slots[slot].add(order, view);
}

/** The views registered at `slot`, in their order. */
export function slotViews(slot: Slot): ComponentType[] {
  return slots[slot].items();
}

/** Shows the views registered at `slot`, in their order. */
export function SlotViews({ slot }: { slot: Slot }) {
  return (
    <>
      {slotViews(slot).map((View, i) => (
        <View key={i} />
      ))}
    </>
  );
}

const formulaBarEditors: (() => VNode | null)[] = [];

/** A feature's own editor in the formula bar (a chart series' formula): `use`, a hook called at every
 * formula bar render, gives the editor while it stands in for the cell's field, else null. */
export function registerFormulaBarEditor(use: () => VNode | null): void {
  formulaBarEditors.push(use);
}

/** The editor that stands in for the formula bar's cell field now, if one does. Calls every hook. */
export function useFormulaBarEditor(): VNode | null {
  let shown: VNode | null = null;
  for (const use of formulaBarEditors) {
    const editor = use();
    if (shown === null) shown = editor;
  }
  return shown;
}
