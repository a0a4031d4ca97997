// Small controls the pivot dialogs share: check boxes, radio rows, the OK
// and Cancel footer and a virtualised list (the short single-choice list is
// the dialogs' shared ChoiceList).
// Every caption is a text node.

import type { ComponentChildren, JSX } from 'preact';
import { useState } from 'preact/hooks';
import { useT } from '../../views/useStore';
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
