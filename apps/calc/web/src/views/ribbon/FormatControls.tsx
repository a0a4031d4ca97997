// The Home tab's formatting controls that are more than a button: the font
// family and size fields, the colour pickers, the Borders menu, the Merge &
// Center and Accounting split buttons and the number-format menu.

import type { FunctionComponent } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { i18n } from '../../i18n';
import { CommandIcon } from './Icon';
import type { Color } from '../../protocol/types';
import { accountingCode, QUICK_IDS, quickCode, quickFor, sampleValue } from '../../format/codes';
import {
  BORDER_MENU,
  familyChoices,
  familyOf,
  FONT_SIZES,
  hexEntry,
  sizeEntry,
  STANDARD_COLORS,
  swatchHex,
  THEME_SLOTS,
  THEME_TINTS,
  toolbarValue,
} from '../../format/style';
import { commandEnabled, type Command } from '../commands';
import { PopupMenu, type MenuEntry } from '../Menu';
import { useCalcStore, useStoreSlice, useT } from '../useStore';

type Props = { commands: Map<string, Command> };

function useToolbar() {
  const store = useCalcStore();
  useStoreSlice((s) => s.version);
  useStoreSlice((s) => s.selection);
  const info = useStoreSlice((s) => s.info);
  return { store, value: toolbarValue(store.activeStyle()), enabled: !!info };
}

function FontFamily() {
  const t = useT();
  const { store, value, enabled } = useToolbar();
  const family = familyOf(value.font);
  return (
    <select
      class="mv-rb-select"
      data-cmd="fontFamily"
      aria-label={t('cmd.fontFamily')}
      title={t('cmd.fontFamily')}
      disabled={!enabled}
      value={family}
      onChange={(e) => {
        const v = (e.target as HTMLSelectElement).value;
        void store.format.applyStyle({ font: { font: { kind: 'named', value: v } } }).finally(() => store.focusGrid());
      }}
    >
      {familyChoices(family).map((f) => (
        <option key={f} value={f}>
          {f}
        </option>
      ))}
    </select>
  );
}

function FontSize() {
  const t = useT();
  const { store, value, enabled } = useToolbar();
  const points = (value.font?.size ?? 1100) / 100;
  const [text, setTextState] = useState(String(points));
  // the field's text as typed, read by blur handlers that run before a redraw
  const typed = useRef(text);
  const setText = (v: string) => {
    typed.current = v;
    setTextState(v);
  };
  // follows the selection's size when it changes, never at the first frame (see views/followed.ts)
  const followed = useRef(points);
  useEffect(() => {
    if (followed.current === points) return;
    followed.current = points;
    setText(String(points));
  }, [points]);
  const commit = () => {
    const patch = sizeEntry(typed.current, points);
    setText(String(points));
    if (patch) void store.format.applyStyle(patch).finally(() => store.focusGrid());
  };
  return (
    <>
      <input
        class="mv-rb-size"
        data-cmd="fontSize"
        aria-label={t('cmd.fontSize')}
        title={t('cmd.fontSize')}
        list="molvane-font-sizes"
        disabled={!enabled}
        value={text}
        size={3}
        onInput={(e) => setText((e.target as HTMLInputElement).value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            commit();
            store.focusGrid();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            setText(String(points));
            store.focusGrid();
          }
        }}
        onBlur={() => typed.current !== String(points) && commit()}
        onChange={() => {
          // picking from the suggestion list
          if (FONT_SIZES.map(String).includes(typed.current)) commit();
        }}
      />
      <datalist id="molvane-font-sizes">
        {FONT_SIZES.map((s) => (
          <option key={s} value={String(s)} />
        ))}
      </datalist>
    </>
  );
}

/** The colour pop-up: Automatic or No fill, the theme grid, the standard colours and a hex field. */
export function ColorPicker(props: { x: number; y: number; mode: 'text' | 'fill'; onPick: (c: Color | null) => void; onClose: () => void }) {
  const t = useT();
  const theme = useCalcStore().theme();
  const ref = useRef<HTMLDivElement>(null);
  const [hex, setHex] = useState('');
  const [focus, setFocus] = useState(0);
  const swatches: Color[] = [];
  for (const tint of THEME_TINTS) for (const slot of THEME_SLOTS) swatches.push({ kind: 'theme', value: { slot, tint } });
  const standard: Color[] = STANDARD_COLORS.map((value) => ({ kind: 'rgb', value }));
  const all = [...swatches, ...standard];
  useLayoutEffect(() => {
    ref.current?.querySelector<HTMLElement>('[data-swatch][tabindex="0"]')?.focus();
  }, []);
  useEffect(() => {
    const outside = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) props.onClose();
    };
    window.addEventListener('pointerdown', outside, true);
    return () => window.removeEventListener('pointerdown', outside, true);
  }, []);
  const move = (e: KeyboardEvent) => {
    const d = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : e.key === 'ArrowDown' ? 10 : e.key === 'ArrowUp' ? -10 : 0;
    if (!d) return;
    e.preventDefault();
    const next = Math.max(0, Math.min(all.length - 1, focus + d));
    setFocus(next);
    ref.current?.querySelector<HTMLElement>(`[data-swatch="${next}"]`)?.focus();
  };
  const pick = (c: Color | null) => {
    props.onClose();
    props.onPick(c);
  };
  const picked = hexEntry(hex);
  const swatch = (c: Color, i: number) => (
    <button
      type="button"
      key={i}
      class="mv-swatch"
      data-swatch={i}
      data-color={swatchHex(c, theme)}
      tabIndex={i === focus ? 0 : -1}
      title={c.kind === 'theme' ? `${c.value.slot} ${c.value.tint ?? 0}` : swatchHex(c)}
      style={{ background: `#${swatchHex(c, theme)}` }}
      onClick={() => pick(c)}
      onKeyDown={move}
    />
  );
  return (
    <div
      ref={ref}
      class="mv-color-picker"
      role="dialog"
      aria-label={props.mode === 'text' ? t('cmd.fontColor') : t('cmd.fillColor')}
      data-testid={`picker-${props.mode}`}
      style={{ left: `${props.x}px`, top: `${props.y}px` }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.stopPropagation();
          props.onClose();
        }
      }}
    >
      <button type="button" class="mv-color-auto" tabIndex={-1} data-testid="color-auto" onClick={() => pick(props.mode === 'text' ? { kind: 'auto' } : null)}>
        {props.mode === 'text' ? t('color.automatic') : t('color.noFill')}
      </button>
      <div class="mv-color-head">{t('color.theme')}</div>
      <div class="mv-color-grid">{swatches.map((c, i) => swatch(c, i))}</div>
      <div class="mv-color-head">{t('color.standard')}</div>
      <div class="mv-color-grid">{standard.map((c, i) => swatch(c, swatches.length + i))}</div>
      <div class="mv-color-hex">
        <input
          placeholder="RRGGBB"
          aria-label={t('color.hex')}
          maxLength={7}
          value={hex}
          data-testid="color-hex"
          onInput={(e) => setHex((e.target as HTMLInputElement).value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && picked) {
              e.preventDefault();
              pick(picked);
            }
          }}
        />
        <button type="button" disabled={!picked} onClick={() => picked && pick(picked)}>
          {t('color.apply')}
        </button>
      </div>
    </div>
  );
}

function usePopup() {
  const ref = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const toggle = () => {
    if (at) return setAt(null);
    const r = ref.current!.getBoundingClientRect();
    setAt({ x: r.left, y: r.bottom + 2 });
  };
  return { ref, at, toggle, close: () => setAt(null) };
}

function ColorButton({ mode }: { mode: 'text' | 'fill' }) {
  const t = useT();
  const { store, value, enabled } = useToolbar();
  const p = usePopup();
  const id = mode === 'text' ? 'fontColor' : 'fillColor';
  const current = mode === 'text' ? value.font?.color : value.fill?.kind === 'solid' ? value.fill.color : undefined;
  const bar = current && current.kind !== 'auto' ? `#${swatchHex(current, store.theme())}` : mode === 'text' ? '#000000' : 'transparent';
  return (
    <>
      <button ref={p.ref} type="button" class="mv-rb-btn mv-rb-menu" data-cmd={id} aria-haspopup="dialog" disabled={!enabled} data-tip={p.at ? undefined : t(`cmd.${id}`)} onClick={p.toggle}>
        <CommandIcon id={id} />
        <span class="mv-color-label" style={{ borderBottom: `3px solid ${bar}` }}>
          {t(`cmd.${id}`)}
        </span>{' '}
        ▾
      </button>
      {p.at && (
        <ColorPicker
          x={p.at.x}
          y={p.at.y}
          mode={mode}
          onClose={p.close}
          onPick={(c) => {
            const patch = mode === 'text' ? { font: { color: c ?? { kind: 'auto' as const } } } : { fill: c ? { kind: 'solid' as const, color: c } : { kind: 'none' as const } };
            void store.format.applyStyle(patch).finally(() => store.focusGrid());
          }}
        />
      )}
    </>
  );
}

function MenuControl(props: { id: string; label: string; entries: () => MenuEntry[]; main?: Command; disabled?: boolean }) {
  const t = useT();
  const p = usePopup();
  return (
    <span class={props.main ? 'mv-rb-split' : undefined}>
      {props.main && (
        <button type="button" class="mv-rb-btn" data-cmd={props.main.id} disabled={!commandEnabled(props.main)} aria-pressed={props.main.pressed?.()} onClick={() => void props.main!.run?.()}>
          <CommandIcon id={props.main.id} />
          {t(props.main.label)}
        </button>
      )}
      <button
        ref={p.ref}
        type="button"
        class="mv-rb-btn mv-rb-menu"
        data-cmd={props.id}
        aria-haspopup="menu"
        aria-expanded={!!p.at}
        disabled={props.disabled}
        aria-label={props.main ? props.label : undefined}
        data-tip={p.at ? undefined : props.label}
        onClick={p.toggle}
      >
        {!props.main && <CommandIcon id={props.id} />}
        {props.main ? '▾' : `${props.label} ▾`}
      </button>
      {p.at && <PopupMenu x={p.at.x} y={p.at.y} label={props.label} items={props.entries()} onClose={p.close} />}
    </span>
  );
}

const entry = (commands: Map<string, Command>, id: string): MenuEntry => {
  const c = commands.get(id);
  return { id, label: i18n.t(c?.label ?? `cmd.${id}`), disabled: !commandEnabled(c), run: c?.run ? () => void c.run!() : undefined };
};

function Borders({ commands }: Props) {
  const t = useT();
  const { store, enabled } = useToolbar();
  return (
    <MenuControl
      id="borders"
      label={t('cmd.borders')}
      disabled={!enabled}
      entries={() => [
        ...BORDER_MENU.map((k): MenuEntry => ({ id: `border-${k}`, label: t(`calc.border.${k}`), run: () => void store.format.borders(k).finally(() => store.focusGrid()) })),
        { separator: true },
        entry(commands, 'moreBorders'),
      ]}
    />
  );
}

function MergeCenter({ commands }: Props) {
  const t = useT();
  useToolbar();
  return <MenuControl id="mergeMenu" label={t('cmd.mergeCenter')} main={commands.get('mergeCenter')} entries={() => ['mergeCenter', 'mergeAcross', 'mergeCells', 'unmergeCells'].map((id) => entry(commands, id))} />;
}

function Accounting({ commands }: Props) {
  const t = useT();
  const { store } = useToolbar();
  const symbols: [string, string][] = [
    ['€', 'calc.acct.euro'],
    ['$', 'calc.acct.dollar'],
    ['£', 'calc.acct.pound'],
    ['¥', 'calc.acct.yen'],
  ];
  return (
    <MenuControl
      id="accountingMenu"
      label={t('cmd.accountingFormat')}
      main={commands.get('accountingFormat')}
      entries={() => [
        ...symbols.map(([s, key]): MenuEntry => ({ id: `acct-${key}`, label: t(key), run: () => void store.format.setNumberFormat(accountingCode(s, 2)).finally(() => store.focusGrid()) })),
        { id: 'acct-more', label: t('calc.acct.more'), run: () => store.format.openFormatCells('number') },
      ]}
    />
  );
}

/** The number-format menu button: the quick formats, each with a live sample. */
function NumberFormatMenu({ commands }: Props) {
  const t = useT();
  const { store, enabled } = useToolbar();
  const p = usePopup();
  const lang = i18n.language;
  const code = store.activeStyle().numberFormat;
  const quick = quickFor(code, lang);
  const [samples, setSamples] = useState<Record<string, string>>({});
  useEffect(() => {
    if (!p.at) return;
    let live = true;
    const value = sampleValue(store.activeCell());
    for (const id of QUICK_IDS)
      store.api.formatPreview(value, quickCode(id, lang)).then(
        (text) => live && setSamples((s) => ({ ...s, [id]: text })),
        () => live && setSamples((s) => ({ ...s, [id]: '' })),
      );
    return () => {
      live = false;
    };
  }, [p.at]);
  const entries = (): MenuEntry[] => [
    ...QUICK_IDS.map((id): MenuEntry => ({
      id: `quick-${id}`,
      label: t(`calc.quick.${id}`),
      shortcut: samples[id] ?? '',
      checked: id === quick,
      run: () => void store.format.setNumberFormat(quickCode(id, lang)).finally(() => store.focusGrid()),
    })),
    { separator: true },
    { id: 'quick-more', label: t('calc.quick.more'), run: () => void commands.get('numberFormat')?.run?.() },
  ];
  return (
    <>
      <button ref={p.ref} type="button" class="mv-rb-btn mv-rb-menu" data-cmd="numberFormat" aria-haspopup="menu" disabled={!enabled} data-tip={p.at ? undefined : t('calc.quick.box')} onClick={p.toggle}>
        <CommandIcon id="numberFormat" />
        {quick ? t(`calc.quick.${quick}`) : t('calc.cat.custom')} ▾
      </button>
      {p.at && <PopupMenu x={p.at.x} y={p.at.y} label={t('calc.quick.box')} items={entries()} onClose={p.close} />}
    </>
  );
}

/** The Paste split button: Paste, then the paste-special gallery, then the dialog. */
function PasteMenu({ commands }: Props) {
  const t = useT();
  const { store } = useToolbar();
  const special = (id: string, label: string, options: Parameters<typeof store.clip.pasteSpecial>[0]): MenuEntry => ({
    id,
    label: t(label),
    run: () => void store.clip.pasteSpecial(options).finally(() => store.focusGrid()),
  });
  return (
    <MenuControl
      id="pasteMenu"
      label={t('calc.pm.menu')}
      main={commands.get('paste')}
      entries={() => [
        entry(commands, 'paste'),
        special('pm-values', 'cmd.pasteValues', { parts: 'values' }),
        special('pm-formulas', 'calc.ps.formulas', { parts: 'formulas' }),
        special('pm-formulasFmt', 'calc.pm.formulasFmt', { parts: 'formulasAndNumberFormats' }),
        special('pm-keepSource', 'calc.pm.keepSource', { parts: 'all' }),
        special('pm-noBorders', 'calc.pm.noBorders', { parts: 'allExceptBorders' }),
        special('pm-widths', 'calc.ps.allAndColumnWidths', { parts: 'allAndColumnWidths' }),
        special('pm-transpose', 'calc.ps.transpose', { parts: 'all', transpose: true }),
        special('pm-valuesOnly', 'calc.ps.values', { parts: 'values' }),
        special('pm-valuesFmt', 'calc.pm.valuesFmt', { parts: 'valuesAndNumberFormats' }),
        special('pm-valuesSource', 'calc.pm.valuesSource', { parts: 'values' }),
        special('pm-formatting', 'calc.pm.formatting', { parts: 'formats' }),
        special('pm-link', 'calc.ps.link', { link: true }),
        { separator: true },
        entry(commands, 'pasteSpecial'),
      ]}
    />
  );
}

/** Format Painter: a click paints once, a double-click keeps it on until Escape or another click. */
function FormatPainter() {
  const t = useT();
  const { store, enabled } = useToolbar();
  const painter = useStoreSlice((s) => s.painter);
  return (
    <button
      type="button"
      class="mv-rb-btn"
      data-cmd="formatPainter"
      disabled={!enabled}
      aria-pressed={painter !== null}
      data-tip={t('cmd.formatPainter')}
      onClick={() => void Promise.resolve(painter ? store.clip.stopFormatPainter() : store.clip.startFormatPainter(false)).finally(() => store.focusGrid())}
      onDblClick={() => void store.clip.startFormatPainter(true).finally(() => store.focusGrid())}
    >
      <CommandIcon id="formatPainter" />
      {t('cmd.formatPainter')}
    </button>
  );
}

/** Ribbon items drawn by their own control instead of a command button. */
export const FORMAT_CONTROLS: Record<string, FunctionComponent<Props>> = {
  fontFamily: FontFamily,
  fontSize: FontSize,
  fontColor: () => <ColorButton mode="text" />,
  fillColor: () => <ColorButton mode="fill" />,
  borders: Borders,
  mergeCenter: MergeCenter,
  accountingFormat: Accounting,
  numberFormat: NumberFormatMenu,
  paste: PasteMenu,
  formatPainter: FormatPainter,
};
