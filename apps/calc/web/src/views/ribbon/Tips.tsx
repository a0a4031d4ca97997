// The ribbon buttons' tooltips, drawn by the page from each button's
// `data-tip`. A native tooltip (`title`) belongs to the window system, and
// WebKitGTK keeps it on screen until the pointer moves: over the dialog or
// pop-up the press just opened. These close as a button is pressed, a key is
// typed or a dialog opens, and stay inside the window.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useStoreSlice } from '../useStore';

// as long as a pointer rests on a button before its tooltip shows
const SHOW_MS = 600;

export function RibbonTips() {
  const dialog = useStoreSlice((s) => s.dialog);
  const [tip, setTip] = useState<{ text: string; x: number; y: number; above: number } | null>(null);
  const [pos, setPos] = useState<{ left: number; top: number } | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  const hide = useRef<() => void>(() => {});

  useEffect(() => {
    let over: Element | null = null;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const stop = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      setTip(null);
    };
    hide.current = () => {
      over = null;
      stop();
    };
    const enter = (e: PointerEvent) => {
      const el = (e.target as Element | null)?.closest?.('[data-tip]') ?? null;
      if (el === over) return;
      over = el;
      stop();
      if (!el || e.buttons !== 0) return;
      timer = setTimeout(() => {
        timer = null;
        const text = el.getAttribute('data-tip');
        if (!text || !el.isConnected || el !== over) return;
        const r = el.getBoundingClientRect();
        setTip({ text, x: r.left, y: r.bottom + 4, above: r.top - 4 });
      }, SHOW_MS);
    };
    const press = () => hide.current();
    // the pointer left the window
    const out = (e: PointerEvent) => e.relatedTarget === null && hide.current();
    window.addEventListener('pointerover', enter, true);
    window.addEventListener('pointerout', out, true);
    window.addEventListener('pointerdown', press, true);
    window.addEventListener('keydown', press, true);
    window.addEventListener('wheel', press, { capture: true, passive: true });
    window.addEventListener('blur', press);
    return () => {
      stop();
      window.removeEventListener('pointerover', enter, true);
      window.removeEventListener('pointerout', out, true);
      window.removeEventListener('pointerdown', press, true);
      window.removeEventListener('keydown', press, true);
      window.removeEventListener('wheel', press, true);
      window.removeEventListener('blur', press);
    };
  }, []);
  // a dialog or pop-up opened by a command, a shortcut or the press
  useEffect(() => hide.current(), [dialog]);

  // below the button, else above it; 4 px inside the window
  useLayoutEffect(() => {
    const el = ref.current;
    if (!tip || !el) return setPos(null);
    const r = el.getBoundingClientRect();
    const left = Math.max(4, Math.min(tip.x, window.innerWidth - r.width - 4));
    const top = tip.y + r.height <= window.innerHeight - 4 ? tip.y : Math.max(4, tip.above - r.height);
    setPos({ left, top });
  }, [tip]);

  if (!tip) return null;
  return (
    <div ref={ref} class="mv-tip" role="tooltip" data-testid="ribbon-tip" style={pos ? { left: `${pos.left}px`, top: `${pos.top}px` } : { left: '0px', top: '0px', visibility: 'hidden' }}>
      {tip.text}
    </div>
  );
}
