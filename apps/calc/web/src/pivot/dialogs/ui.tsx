// Small controls the pivot dialogs share: check boxes, radio rows, the OK
// and Cancel footer, a virtualised list and a short single-choice list.
// Every caption is a text node.

import type { ComponentChildren, JSX } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useT } from '../../views/useStore';
import { choiceKey, type Typed } from './choiceKeys';
import { virtualWindow } from './virtual';

export function Check(props: { label: string; checked: boolean; onChange: (on: boolean) => void; disabled?: boolean; testId?: string }) {
  return (
    <label class="mv-check">
      <input type="checkbox" checked={props.checked} disabled={props.disabled} data-testid={props.testId} onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)} />
      <span>{props.label}</span>
    </label>
  );
}

export function Radio(props: { name: string; label: string; checked: boolean; onChange: () => void; disabled?: boolean; testId?: string }) {
  return (
    <label class="mv-check">
      <input type="radio" name={props.name} checked={props.checked} disabled={props.disabled} data-testid={props.testId} onChange={() => props.onChange()} />
      <span>{props.label}</span>
    </label>
  );
}

/** OK (disabled when `ok` is null) and Cancel; OK closes the dialog before it sends. */
export function Footer(props: { onOk: (() => void) | null; onClose: () => void; extra?: ComponentChildren; okLabel?: string }) {
  const t = useT();
  return (
    <>
      {props.extra}
      <button type="button" class="mv-primary" disabled={!props.onOk} data-testid="pivot-dialog-ok" onClick={() => props.onOk?.()}>
        {props.okLabel ?? t('common.ok')}
      </button>
      <button type="button" onClick={props.onClose}>
        {t('common.cancel')}
      </button>
    </>
  );
}

export const ROW_PX = 22;

/** A list that draws only the rows in view; `height` is its view in pixels. */
export function VirtualList(props: { count: number; height: number; row: (i: number) => JSX.Element; testId?: string; role?: 'listbox' | 'list'; label?: string; class?: string }) {
  const [scroll, setScroll] = useState(0);
  const { first, last } = virtualWindow(props.count, ROW_PX, scroll, props.height);
  const rows: JSX.Element[] = [];
  for (let i = first; i < last; i++) rows.push(props.row(i));
  return (
    <div
      class={`mv-pv-list ${props.class ?? ''}`}
      style={{ height: `${props.height}px` }}
      role={props.role}
      aria-label={props.label}
      data-testid={props.testId}
      onScroll={(e) => setScroll((e.target as HTMLElement).scrollTop)}
    >
      <div style={{ height: `${props.count * ROW_PX}px`, position: 'relative' }}>
        <div style={{ position: 'absolute', top: `${first * ROW_PX}px`, left: 0, right: 0 }}>{rows}</div>
      </div>
    </div>
  );
}

let choiceLists = 0;

/**
 * A single-choice list box as wide as its container, with rows of the
 * dialogs' own height: a `<select size>` is drawn by the engine itself in
 * WebKitGTK, with small rows and only as wide as its longest entry, whatever
 * its style. Clicks and the keys of a list box (arrows, Home, End, Page Up,
 * Page Down, typed letters) choose an entry; a disabled list takes neither
 * and leaves the tab order.
 */
export function ChoiceList<T extends string>(props: { items: readonly { value: T; label: string }[]; value: T; onChange: (v: T) => void; label: string; rows: number; testId?: string; disabled?: boolean }) {
  const [id] = useState(() => `mv-pv-choice-${++choiceLists}`);
  const typed = useRef<Typed | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const current = props.items.findIndex((e) => e.value === props.value);
  useEffect(() => {
    list.current?.querySelector<HTMLElement>('[aria-selected=true]')?.scrollIntoView?.({ block: 'nearest' });
  }, [current]);
  const onKey = (e: KeyboardEvent) => {
    if (props.disabled || e.ctrlKey || e.metaKey || e.altKey) return;
    const step = choiceKey(props.items.map((x) => x.label), current, e.key, props.rows - 1, typed.current, e.timeStamp);
    if (!step) return;
    e.preventDefault();
    typed.current = step.typed;
    const next = props.items[step.index];
    if (next && step.index !== current) props.onChange(next.value);
  };
  return (
    <div
      ref={list}
      class={`mv-pv-list mv-pv-choices${props.disabled ? ' mv-pv-muted' : ''}`}
      style={{ height: `${props.rows * ROW_PX + 2}px` }}
      role="listbox"
      tabIndex={props.disabled ? -1 : 0}
      aria-disabled={props.disabled || undefined}
      aria-label={props.label}
      aria-activedescendant={current >= 0 ? `${id}-${current}` : undefined}
      data-testid={props.testId}
      onKeyDown={onKey}
    >
      {props.items.map((e, i) => (
        <div key={e.value} id={`${id}-${i}`} class="mv-pv-row" role="option" aria-selected={i === current} data-value={e.value} onClick={() => !props.disabled && e.value !== props.value && props.onChange(e.value)}>
          <span class="mv-pv-text">{e.label}</span>
        </div>
      ))}
    </div>
  );
}
