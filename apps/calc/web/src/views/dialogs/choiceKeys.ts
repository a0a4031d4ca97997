// The keys of a single-choice list box: arrows, Home and End, Page Up and
// Page Down move the choice; typed letters jump to the entry they begin, as
// a native list does. Pure, so the list's keys are tested without a page.

/** Letters typed so far and when the last one came (ms). */
export interface Typed {
  text: string;
  at: number;
}

/** Letters typed further apart than this start a new search. */
export const TYPE_PAUSE_MS = 1000;

/**
 * The entry `key` moves the choice to among `labels` from `current` (−1 for
 * none), with `page` entries to a page, and the letters typed so far; null
 * for a key the list leaves alone. A letter extends the typed text when it
 * comes within the pause, and the choice moves to the first entry from the
 * current one (wrapping) that begins with it, case ignored; the same letter
 * again steps to the next entry that begins with it; typed text that
 * begins no entry starts again from its last letter; nothing found keeps
 * the choice.
 */
export function choiceKey(labels: readonly string[], current: number, key: string, page: number, typed: Typed | null, now: number): { index: number; typed: Typed | null } | null {
  const n = labels.length;
  if (n === 0) return null;
  const at = current >= 0 && current < n ? current : -1;
  const step = Math.max(1, page);
  const move = (i: number) => ({ index: Math.max(0, Math.min(n - 1, i)), typed: null });
  switch (key) {
    case 'ArrowDown':
      return move(at + 1);
    case 'ArrowUp':
      return move(at < 0 ? 0 : at - 1);
    case 'Home':
      return move(0);
    case 'End':
      return move(n - 1);
    case 'PageDown':
      return move(at + step);
    case 'PageUp':
      return move(at - step);
  }
  if ([...key].length !== 1 || key === ' ' || /\p{C}/u.test(key)) return null;
  const letter = key.toLocaleLowerCase();
  const before = typed && now - typed.at >= 0 && now - typed.at < TYPE_PAUSE_MS ? typed.text : '';
  const text = before + letter;
  const lower = labels.map((l) => l.toLocaleLowerCase());
  // One letter repeated steps through the entries it begins, from the one after the choice.
  const repeated = [...text].every((c) => c === letter);
  const find = (prefix: string, from: number) => {
    for (let k = 0; k < n; k++) {
      const i = (from + k) % n;
      if (lower[i].startsWith(prefix)) return i;
    }
    return -1;
  };
  let i = repeated ? find(letter, at + 1) : find(text, Math.max(0, at));
  let kept = text;
  if (i < 0 && !repeated) {
    i = find(letter, at + 1);
    kept = letter;
  }
  return { index: i < 0 ? at : i, typed: { text: kept, at: now } };
}
