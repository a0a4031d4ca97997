// The PivotTable Analyze and Design tabs' own controls: the pivot name field,
// the active field box and the style gallery. Names come from files: they
// are shown as text nodes and input values only.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useFollowed } from '../views/followed';
import { pivots } from './controller';
import { dataCaption } from './layout';
import { BUILTIN_PIVOT_STYLES, DEFAULT_PIVOT_STYLE, parseStyleName, pivotStyleColors } from './styles';
import type { Theme } from '../grid/colors';

function NameField() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const ctl = pivots(store);
  const p = ctl.active();
  const info = p ? ctl.info(p.id) : undefined;
  const name = info?.table.name ?? p?.name ?? '';
  const [text, setText] = useFollowed(name, p?.id);
  if (!p) return null;
  const send = () => {
    const v = text.trim();
    if (v && v !== name && info && !info.readOnly) void ctl.update(p.id, { name: v });
    else setText(name);
  };
  return (
    <label class="mv-field mv-rb-field">
      <span>{t('calc.pivot.name')}</span>
      <input
        data-testid="pivot-name"
        autoComplete="off"
        disabled={!info || info.readOnly}
        value={text}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            send();
            store.focusGrid();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            setText(name);
            store.focusGrid();
          }
        }}
        onBlur={send}
      />
    </label>
  );
}

function ActiveField() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useStoreSlice((s) => s.selection);
  const ctl = pivots(store);
  const p = ctl.active();
  const info = p ? ctl.info(p.id) : undefined;
  let text = '';
  const f = ctl.activeField();
  if (f && info) text = info.fields[f.field]?.name ?? '';
  else if (info) {
    const a = store.activeAnchor();
    const tag = ctl.tagAt(a.row, a.col);
    if (tag?.kind === 'value' && info.table.values[0]) text = dataCaption(info.table.values[0], info.fields);
  }
  return (
    <label class="mv-field mv-rb-field">
      <span>{t('calc.pivot.activeField')}</span>
      <input data-testid="pivot-active-field" readOnly value={text} />
    </label>
  );
}

/** A 61 × 46 preview in five bands: header, banding, subtotal and total fills, the lines in the line colour. */
export function PivotStyleThumb({ name, banded, bandedCols, theme }: { name: string; banded: boolean; bandedCols: boolean; theme?: Theme }) {
  const c = pivotStyleColors(name, theme);
  const bands = [0, 1, 2, 3, 4];
  const fill = (i: number): string => {
    if (i === 0) return c.headerFill ?? '#ffffff';
    if (i === 4) return c.totalFill ?? c.bodyFill ?? '#ffffff';
    if (i === 1 && c.subtotalFill) return c.subtotalFill;
    if ((banded || !bandedCols) && i % 2 === 0) return c.band;
    return c.bodyFill ?? '#ffffff';
  };
  return (
    <span style={{ display: 'inline-block', position: 'relative', width: '61px', height: '46px', boxSizing: 'border-box', border: '1px solid #c8c8c8', background: '#fff' }}>
      {bands.map((i) => (
        <span key={i} style={{ display: 'block', height: '8.8px', background: fill(i), borderBottom: i === 0 ? `1px solid ${c.line}` : 'none', borderTop: i === 4 ? `1px solid ${c.line}` : 'none', boxSizing: 'border-box' }} />
      ))}
      {bandedCols && [18, 38].map((x) => <span key={x} style={{ position: 'absolute', left: `${x}px`, top: '9px', width: '8px', height: '26px', background: c.band, opacity: 0.6 }} />)}
    </span>
  );
}

function StyleGallery() {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  const ref = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const ctl = pivots(store);
  const p = ctl.active();
  const info = p ? ctl.info(p.id) : undefined;
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => !ref.current?.contains(e.target as Node) && setOpen(false);
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, [open]);
  if (!p) return null;
  const current = info?.table.options.style ?? p.style ?? DEFAULT_PIVOT_STYLE;
  const banded = !!info?.table.options.banded;
  const bandedCols = !!info?.table.options.bandedCols;
  const theme = store.theme();
  const choose = (name: string) => {
    setOpen(false);
    if (info) void ctl.setOptions(p.id, { style: name }).then(() => store.focusGrid());
  };
  const label = (name: string) => {
    const s = parseStyleName(name);
    return t(`calc.pivot.style${s.family}`, { n: s.n });
  };
  return (
    <div class="mv-pv-gallery-wrap" ref={ref}>
      <button type="button" class="mv-rb-btn" data-testid="pivot-styles" aria-haspopup="true" aria-expanded={open} disabled={!info || info.readOnly} data-tip={open ? undefined : label(current)} onClick={() => setOpen(!open)}>
        <PivotStyleThumb name={current} banded={banded} bandedCols={bandedCols} theme={theme} /> ▾
      </button>
      {open && (
        <div class="mv-pv-gallery" data-testid="pivot-style-gallery" role="listbox" aria-label={t('calc.group.pivotStyles')}>
          {(['Light', 'Medium', 'Dark'] as const).map((family) => (
            <div key={family} role="group" aria-label={t(`calc.pivot.family${family}`)}>
              <div class="mv-pv-gallery-head">{t(`calc.pivot.family${family}`)}</div>
              <div class="mv-pv-gallery-grid">
                {BUILTIN_PIVOT_STYLES.filter((n) => n.startsWith(`PivotStyle${family}`)).map((name) => (
                  <button key={name} type="button" role="option" aria-selected={name === current} title={label(name)} aria-label={label(name)} data-style={name} onClick={() => choose(name)}>
                    <PivotStyleThumb name={name} banded={banded} bandedCols={bandedCols} theme={theme} />
                  </button>
                ))}
              </div>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

export function PivotRibbonControl({ control }: { control: 'name' | 'field' | 'gallery' }) {
  return control === 'name' ? <NameField /> : control === 'field' ? <ActiveField /> : <StyleGallery />;
}

/** The ribbon item of a pivot control. */
export function PivotRibbonItem({ item }: { item: Record<string, unknown> }) {
  return <PivotRibbonControl control={item.pivotControl as 'name' | 'field' | 'gallery'} />;
}

/** Whether PivotTable Analyze and Design show: while the active cell is in a pivot table. */
export function usePivotTabs(): boolean {
  const store = useCalcStore();
  return useStoreSlice(() => !!pivots(store).active());
}
