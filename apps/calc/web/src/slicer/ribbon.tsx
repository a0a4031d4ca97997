// The Slicer tab's own controls: the caption field, the style gallery, the
// button columns and height, and the box's size. Number fields commit on
// Enter or when left, only with a finite value within bounds that differs;
// otherwise they show the old value again.

import { CommandIcon } from '../views/ribbon/Icon';
import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useFollowed } from '../views/followed';
import { EMU_PER_PX } from '../objects/frames';
import { slicers } from './controller';
import { useSlicerSelection } from './Layer';
import {
  SLICER_STYLES,
  buttonHeight,
  columnsOf,
  fromCm,
  parseBounded,
  slicerColors,
  styleLabel,
  styleName,
  toCm,
  type SlicerStyleEntry,
} from './logic';

export type SlicerControlKind = 'caption' | 'gallery' | 'buttons' | 'size';

function useActive() {
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useSlicerSelection();
  return slicers(store).active();
}

function CaptionField() {
  const t = useT();
  const store = useCalcStore();
  const view = useActive();
  const caption = view?.slicer.caption ?? '';
  const [text, setText] = useFollowed(caption, view?.slicer.id);
  if (!view) return null;
  const commit = () => {
    if (text !== caption) void slicers(store).update(view.slicer.id, { caption: text }).then((ok) => !ok && setText(caption));
  };
  return (
    <label class="mv-slicer-rbfield">
      <span>{t('calc.slicer.captionField')}</span>
      <input
        data-testid="slicer-tab-caption"
        aria-label={t('calc.slicer.captionLabel')}
        autoComplete="off"
        value={text}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            // leaving the field commits it, once
            e.preventDefault();
            (e.currentTarget as HTMLInputElement).blur();
            store.focusGrid();
          }
        }}
        onBlur={commit}
      />
    </label>
  );
}

/** A 40 × 46 preview: frame and background, a caption bar of half the width, two "on" bars and one "off" bar. */
function Preview({ entry, current, onPick }: { entry: SlicerStyleEntry; current: boolean; onPick: () => void }) {
  const t = useT();
  const theme = useCalcStore().theme();
  const c = slicerColors(entry.name, theme);
  const { key, n } = styleLabel(entry);
  const label = t(key, { n });
  return (
    <button
      type="button"
      role="radio"
      class="mv-slicer-preview"
      data-style={entry.name}
      aria-checked={current}
      aria-label={label}
      title={label}
      style={{ background: c.background, borderColor: c.frame }}
      onClick={onPick}
    >
      <i style={{ top: '5px', right: '50%', height: '5px', background: c.caption }} />
      {[0, 1, 2].map((i) => (
        <i key={i} style={{ top: `${15 + i * 10}px`, background: i < 2 ? c.on : c.off, border: `1px solid ${c.border}` }} />
      ))}
    </button>
  );
}

function StyleGallery() {
  const t = useT();
  const store = useCalcStore();
  const view = useActive();
  const ref = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) setOpen(false);
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [open]);
  if (!view) return null;
  const current = styleName(view.slicer.style);
  const pick = (name: string) => {
    setOpen(false);
    void slicers(store).update(view.slicer.id, { style: name }).finally(() => store.focusGrid());
  };
  const groups: SlicerStyleEntry['group'][] = ['light', 'other', 'dark'];
  return (
    <div ref={ref} style={{ position: 'relative' }}>
      <button type="button" class="mv-rb-btn mv-rb-menu" data-cmd="slicerQuickStyles" aria-haspopup="true" aria-expanded={open} onClick={() => setOpen(!open)}>
        <CommandIcon id="slicerQuickStyles" />
        {t('calc.slicer.quickStyles')} ▾
      </button>
      {open && (
        <div
          data-testid="slicer-style-gallery"
          role="radiogroup"
          aria-label={t('calc.slicer.quickStyles')}
          style={{ position: 'absolute', left: 0, top: '100%', zIndex: 50, background: '#fff', border: '1px solid #c8cbd0', padding: '6px', boxShadow: '0 4px 12px rgb(0 0 0 / 0.15)' }}
        >
          <div class="mv-slicer-gallery">
            {groups.map((g) => [
              <div key={g} class="mv-slicer-gallery-group">
                {t(`calc.slicer.group${g[0].toUpperCase()}${g.slice(1)}`)}
              </div>,
              ...SLICER_STYLES.filter((s) => s.group === g).map((s) => <Preview key={s.name} entry={s} current={s.name === current} onPick={() => pick(s.name)} />),
            ])}
          </div>
        </div>
      )}
    </div>
  );
}

/** A number field that sends `commit(value)` for an accepted value and otherwise reverts. */
function NumberField(props: { label: string; testId: string; value: number; min: number; max: number; step: number; onCommit: (v: number) => Promise<boolean> }) {
  const store = useCalcStore();
  const shown = String(props.value);
  const [text, setText] = useFollowed(shown);
  const escaped = useRef(false);
  const commit = () => {
    if (escaped.current) {
      escaped.current = false;
      setText(shown);
      return;
    }
    const v = parseBounded(text, props.min, props.max);
    if (v === null || v === props.value) {
      setText(shown);
      return;
    }
    void props.onCommit(v).then((ok) => !ok && setText(shown));
  };
  return (
    <label class="mv-slicer-rbfield">
      <span>{props.label}</span>
      <input
        data-testid={props.testId}
        inputMode="decimal"
        size={6}
        value={text}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            // leaving the field commits it, once
            e.preventDefault();
            (e.currentTarget as HTMLInputElement).blur();
            store.focusGrid();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            escaped.current = true;
            (e.currentTarget as HTMLInputElement).blur();
            store.focusGrid();
          }
        }}
        onBlur={commit}
      />
    </label>
  );
}

function ButtonsFields() {
  const t = useT();
  const store = useCalcStore();
  const view = useActive();
  if (!view) return null;
  const s = view.slicer;
  const ctl = slicers(store);
  return (
    <>
      <NumberField label={t('calc.slicer.columns')} testId="slicer-columns" value={columnsOf(s)} min={1} max={20000} step={1} onCommit={(v) => ctl.update(s.id, { columns: Math.round(v) })} />
      <NumberField
        label={t('calc.slicer.heightCm')}
        testId="slicer-button-height"
        value={toCm(buttonHeight(s.rowHeight))}
        min={0.1}
        max={50}
        step={0.1}
        onCommit={(v) => ctl.update(s.id, { rowHeight: Math.round(fromCm(v) * EMU_PER_PX) })}
      />
    </>
  );
}

function SizeFields() {
  const t = useT();
  const store = useCalcStore();
  const view = useActive();
  if (!view) return null;
  const ctl = slicers(store);
  const r = ctl.rect(view);
  const id = view.slicer.id;
  return (
    <>
      <NumberField label={t('calc.slicer.heightCm')} testId="slicer-height" value={toCm(r.h)} min={0.5} max={500} step={0.1} onCommit={(v) => ctl.setRect(id, { ...r, h: fromCm(v) })} />
      <NumberField label={t('calc.slicer.widthCm')} testId="slicer-width" value={toCm(r.w)} min={0.5} max={500} step={0.1} onCommit={(v) => ctl.setRect(id, { ...r, w: fromCm(v) })} />
    </>
  );
}

export function SlicerRibbonControl({ control }: { control: SlicerControlKind }) {
  if (control === 'caption') return <CaptionField />;
  if (control === 'gallery') return <StyleGallery />;
  if (control === 'buttons') return <ButtonsFields />;
  return <SizeFields />;
}

/** The ribbon item of a slicer control. */
export function SlicerRibbonItem({ item }: { item: Record<string, unknown> }) {
  return <SlicerRibbonControl control={item.slicerControl as SlicerControlKind} />;
}

/** Whether the Slicer tab shows: while a slicer is selected. */
export function useSlicerTabs(): boolean {
  useSlicerSelection();
  return !!slicers(useCalcStore()).active();
}
