// The places of the window's frame where features show views of their own: a
// bar below the formula bar, panes beside the grid, status bar items, overlays
// and dialogs that stand apart from the one-at-a-time dialog router. A place
// shows its views in the order each names, whichever feature registered first.

import type { ComponentType } from 'preact';

export type Slot = 'bar' | 'pane' | 'statusStart' | 'status' | 'overlay' | 'dialog';

interface Entry {
  view: ComponentType;
  order: number;
}

const slots: Record<Slot, Entry[]> = { bar: [], pane: [], statusStart: [], status: [], overlay: [], dialog: [] };

/** Shows `view` at `slot`, among the slot's other views by `order` (the lower first). */
export function registerView(slot: Slot, view: ComponentType, order: number): void {
  const list = slots[slot];
  list.push({ view, order });
  list.sort((a, b) => a.order - b.order);
}

/** The views registered at `slot`, in their order. */
export function slotViews(slot: Slot): ComponentType[] {
  return slots[slot].map((e) => e.view);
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
