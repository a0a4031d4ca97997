// The format pane's numeric fields as typed text. Pure.

/** A typed number: decimal commas accepted; empty is null (remove); not a number is undefined (ignored); else clamped (rounded first when asked). */
export function parseField(text: string, min: number, max: number, round = false): number | null | undefined {
  const s = text.trim().replace(',', '.');
  if (s === '') return null;
  const v = Number(s);
  if (!Number.isFinite(v)) return undefined;
  const r = round ? Math.round(v) : v;
  return Math.max(min, Math.min(max, r));
}

