// The dialogs' single-choice list box. A `<select size>` is drawn by the
// engine itself in WebKitGTK, with small rows and only as wide as its
// longest entry, whatever its style; this list has rows of the dialogs' own
// height and spans its field.

import { useEffect, useRef, useState } from 'preact/hooks';
import { choiceKey, type Typed } from './choiceKeys';
import './choices.css';

/** The height of one entry, in pixels. */
export const CHOICE_ROW_PX = 22;

let choiceLists = 0;

export interface ChoiceListProps<T extends string> {
  /** The entries; a strong one is drawn in bold (one that holds settings of its own). */
  items: readonly { value: T; label: string; strong?: boolean }[];
  /** The chosen entry's value; null (or a value not listed) for none. */
  value: T | null;
  onChange: (v: T) => void;
  /** A double click on an entry: the dialog's default action for it (Enter presses the dialog's default button). */
  onActivate?: (v: T) => void;
  label: string;
  /** Entries in view. */
  rows: number;
  testId?: string;
  disabled?: boolean;
  /** The dialog's first field: it takes the focus when the dialog opens. */
  autofocus?: boolean;
}

/**
 * Clicks and the keys of a list box (arrows, Home, End, Page Up, Page Down,
 * typed letters) choose an entry; a disabled list takes neither and leaves
 * the tab order.
 */
export function ChoiceList<T extends string>(props: ChoiceListProps<T>) {
  const [id] = useState(() => `mv-choice-${++choiceLists}`);
  const typed = useRef<Typed | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const current = props.value === null ? -1 : props.items.findIndex((e) => e.value === props.value);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>('[aria-selected=true]')?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);
  const onKey = (e: KeyboardEvent) => {
    if (props.disabled || e.ctrlKey || e.metaKey || e.altKey) return;
    const step = choiceKey(
      props.items.map((x) => x.label),
      current,
      e.key,
      props.rows - 1,
      typed.current,
      e.timeStamp,
    );
    if (!step) return;
    e.preventDefault();
    typed.current = step.typed;
    const next = props.items[step.index];
    if (next && step.index !== current) props.onChange(next.value);
  };
  return (
    <div
      ref={list}
      class="mv-choices"
      style={{ height: `${props.rows * CHOICE_ROW_PX + 2}px` }}
      role="listbox"
      tabIndex={props.disabled ? -1 : 0}
      aria-disabled={props.disabled || undefined}
      aria-label={props.label}
      aria-activedescendant={current >= 0 ? `${id}-${current}` : undefined}
      data-testid={props.testId}
      data-autofocus={props.autofocus || undefined}
      onKeyDown={onKey}
    >
      {props.items.map((e, i) => (
        <div
          key={e.value}
          id={`${id}-${i}`}
          class={e.strong ? 'mv-choice mv-choice-strong' : 'mv-choice'}
          role="option"
          aria-selected={i === current}
          data-value={e.value}
          onClick={() => !props.disabled && e.value !== props.value && props.onChange(e.value)}
          onDblClick={() => !props.disabled && props.onActivate?.(e.value)}
        >
          <span>{e.label}</span>
        </div>
      ))}
    </div>
  );
}
