// Data › Data Validation › Circle Invalid Data: red ellipses around the
// active sheet's cells that break their validation, read again after every
// envelope while shown; a reply for circles since cleared or moved is dropped.

import type { CalcStore } from '../store/store';

export async function circleInvalidData(store: CalcStore): Promise<void> {
  const sheet = store.getState().activeSheet;
  try {
    const cells = await store.api.invalidCells(sheet);
    if (store.getState().activeSheet === sheet) store.bump({ circles: { sheet, cells } });
  } catch (e) {
    store.pushError(e);
  }
}

export function clearValidationCircles(store: CalcStore): void {
  store.bump({ circles: null });
}

export async function refreshCircles(store: CalcStore): Promise<void> {
  const shown = store.getState().circles;
  if (!shown) return;
  const cells = await store.api.invalidCells(shown.sheet);
  // Cleared or replaced meanwhile: this answer is stale.
  if (store.getState().circles === shown) store.bump({ circles: { sheet: shown.sheet, cells } });
}
