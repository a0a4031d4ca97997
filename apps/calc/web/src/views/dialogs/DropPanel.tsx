// The panel that drops from a button in the grid (a column's AutoFilter, a
// pivot field's filter): placed at the button, kept 4 px inside the window as
// its contents fill in, the focus on its first control and back where it was
// as it closes; Escape and a press outside close it.

import type { ComponentChildren } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useFocusReturn } from '../focusReturn';
import './dropPanel.css';

export function DropPanel(props: {
  /** The button's bottom-left corner, in window pixels. */
  at: { x: number; y: number };
  label: string;
  testId: string;
  /** Changes as the contents fill in (a list read from the document), which may change the panel's size. */
  filled: unknown;
  onClose: () => void;
  children: ComponentChildren;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useFocusReturn(ref);
  const [pos, setPos] = useState(props.at);
  const close = useRef(props.onClose);
  close.current = props.onClose;

  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) close.current();
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, []);
  useLayoutEffect(() => {
    ref.current?.querySelector<HTMLElement>('button, input, select')?.focus();
  }, []);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const r = el.getBoundingClientRect();
    const x = Math.max(4, Math.min(props.at.x, window.innerWidth - r.width - 4));
    const y = Math.max(4, Math.min(props.at.y, window.innerHeight - r.height - 4));
    if (x !== pos.x || y !== pos.y) setPos({ x, y });
  }, [props.filled]);

  return (
    <div
      ref={ref}
      class="mv-filter-panel"
      role="dialog"
      aria-label={props.label}
      data-testid={props.testId}
      style={{ left: `${pos.x}px`, top: `${pos.y}px` }}
      onContextMenu={(e) => e.preventDefault()}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          e.preventDefault();
          close.current();
        }
      }}
    >
      {props.children}
    </div>
  );
}
