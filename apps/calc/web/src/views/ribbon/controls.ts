// The ribbon's feature parts: the controls a ribbon item of a feature's kind
// shows (a table's name field, the chart selection box, ...), and the
// contextual tabs with the hook that tells whether each shows now.

import type { ComponentType } from 'preact';

/** A control's view gets its ribbon item ({ chartControl: 'size' }, ...). */
export type RibbonControl = ComponentType<{ item: Record<string, unknown> }>;

const controls = new Map<string, RibbonControl>();

/** Shows `view` for every ribbon item that has the member `kind`. */
export function registerRibbonControl(kind: string, view: RibbonControl): void {
  controls.set(kind, view);
}

/** The control of an item, by the first of its members a feature registered. */
export function ribbonControl(item: object): RibbonControl | undefined {
  for (const kind of Object.keys(item)) {
    const view = controls.get(kind);
    if (view) return view;
  }
  return undefined;
}

interface Contextual {
  tabs: string[];
  useShown: () => boolean;
}

const contextual: Contextual[] = [];

/** A feature's contextual tabs, shown while `useShown` (a hook, called at every ribbon render) says so. */
export function registerContextualTabs(tabs: string[], useShown: () => boolean): void {
  contextual.push({ tabs, useShown });
}

/** The contextual tabs features registered, in their order. */
export function contextualTabIds(): string[] {
  return contextual.flatMap((c) => c.tabs);
}

/** Whether each contextual tab shows now; a tab no feature registers shows. Calls every feature's hook. */
export function useContextualTabs(): (tab: string) => boolean {
  const shown = new Map<string, boolean>();
  for (const c of contextual) {
    const on = c.useShown();
    for (const tab of c.tabs) shown.set(tab, on);
  }
  return (tab) => shown.get(tab) ?? true;
}
