// The Format Cells dialog: six pages over one state built from the active
// cell's style; OK sends only what changed, as one step.

import { useEffect, useMemo, useState } from 'preact/hooks';
import type { Color } from '../../protocol/types';
import type { DialogRecord } from '../../store/store';
import {
  buildCode,
  CATEGORIES,
  customCodeList,
  DATE_CODES,
  FRACTION_CODES,
  NEGATIVES,
  sampleValue,
  SYMBOLS,
  TIME_CODES,
  withNegative,
  type Category,
  type NumberState,
} from '../../format/codes';
import {
  AUTO,
  clickEdge,
  familyChoices,
  LINE_STYLES,
  originalState,
  PATTERNS,
  presetEdges,
  sameColor,
  sizeChoices,
  STANDARD_COLORS,
  swatchHex,
  THEME_SLOTS,
  type BorderSide,
  type Edge,
  type FormatState,
} from '../../format/style';
import type { Theme } from '../../grid/colors';
import { ColorPicker } from '../ribbon/FormatControls';
import { useCalcStore, useT } from '../useStore';
import { ChoiceList } from './ChoiceList';
import { Modal } from './kit';

type P = { d: DialogRecord; close: () => void };
type Tab = 'number' | 'alignment' | 'font' | 'border' | 'fill' | 'protection';
const TABS: Tab[] = ['number', 'alignment', 'font', 'border', 'fill', 'protection'];

function hexOf(c: Color | null | undefined, fallback: string, theme: Theme | undefined): string {
  return c && c.kind !== 'auto' ? `#${swatchHex(c, theme)}` : fallback;
}

/** A button that opens the colour pop-up under itself. */
function ColorField(props: { label: string; value: Color | null; mode: 'text' | 'fill'; onPick: (c: Color | null) => void; testId?: string }) {
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const theme = useCalcStore().theme();
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <button
        type="button"
        data-testid={props.testId}
        onClick={(e) => {
          const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
          setAt(at ? null : { x: r.left, y: r.bottom + 2 });
        }}
      >
        <span class="mv-swatch-inline" style={{ background: hexOf(props.value, props.mode === 'text' ? '#000000' : 'transparent', theme) }} /> ▾
      </button>
      {at && <ColorPicker x={at.x} y={at.y} mode={props.mode} onClose={() => setAt(null)} onPick={props.onPick} />}
    </label>
  );
}

function ListBox<T extends string>(props: { label: string; items: T[]; value: T | null; onChange: (v: T) => void; render?: (v: T) => string; testId?: string; size?: number }) {
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <ChoiceList<T>
        rows={props.size ?? 8}
        label={props.label}
        testId={props.testId}
        value={props.value}
        items={props.items.map((v) => ({ value: v, label: props.render ? props.render(v) : v }))}
        onChange={props.onChange}
      />
    </label>
  );
}

function Check(props: { label: string; checked: boolean; onChange: (v: boolean) => void; testId?: string; disabled?: boolean }) {
  return (
    <label class="mv-check">
      <input type="checkbox" data-testid={props.testId} checked={props.checked} disabled={props.disabled} onChange={(e) => props.onChange((e.target as HTMLInputElement).checked)} />{' '}
      {props.label}
    </label>
  );
}

function NumberPage(props: { num: NumberState; setNum: (n: NumberState) => void; codes: string[] }) {
  const t = useT();
  const store = useCalcStore();
  const { num, setNum } = props;
  const code = buildCode(num);
  const cell = store.activeCell();
  const plain = cell && cell.kind && cell.kind !== 'number' && cell.kind !== 'empty';
  const [sample, setSample] = useState<{ text: string; color: string | null }>({ text: '', color: null });
  const [negatives, setNegatives] = useState<{ text: string; color: string | null }[]>([]);
  useEffect(() => {
    if (plain) return setSample({ text: cell!.display, color: null });
    let live = true;
    store.api.formatSample(sampleValue(cell), code).then(
      (s) => live && setSample(s),
      () => live && setSample({ text: '—', color: null }),
    );
    return () => {
      live = false;
    };
  }, [code]);
  const withNeg = num.category === 'number' || num.category === 'currency';
  useEffect(() => {
    if (!withNeg) return;
    let live = true;
    void Promise.all(
      NEGATIVES.map((n) => store.api.formatSample(-1234.1, buildCode({ ...num, negative: n })).catch(() => ({ text: '—', color: null }))),
    ).then((list) => live && setNegatives(list));
    return () => {
      live = false;
    };
  }, [num.category, num.decimals, num.thousands, num.symbol]);
  const decimals = ['number', 'currency', 'accounting', 'percentage', 'scientific'].includes(num.category);
  const symbolLabel = (s: string) => (s ? s : t('calc.fmt.noSymbol'));
  const set = (patch: Partial<NumberState>) => setNum({ ...num, ...patch });
  return (
    <div class="mv-fmt-page mv-fmt-number">
      <ListBox<Category>
        label={t('calc.fmt.category')}
        items={CATEGORIES}
        value={num.category}
        testId="fmt-category"
        size={11}
        render={(c) => t(`calc.cat.${c}`)}
        onChange={(c) => set(c === 'custom' ? { category: c, custom: code } : { category: c })}
      />
      <div class="mv-fmt-detail">
        <div class="mv-fmt-sample">
          <span>{t('calc.fmt.sample')}</span>
          <output data-testid="fmt-sample" style={sample.color ? { color: sample.color } : undefined}>
            {sample.text}
          </output>
        </div>
        {decimals && (
          <label class="mv-field">
            <span>{t('calc.fmt.decimals')}</span>
            <input type="number" min={0} max={30} data-testid="fmt-decimals" value={num.decimals} onInput={(e) => set({ decimals: Math.max(0, Math.min(30, Number((e.target as HTMLInputElement).value) || 0)) })} />
          </label>
        )}
        {num.category === 'number' && <Check label={t('calc.fmt.thousands')} checked={num.thousands} onChange={(v) => set({ thousands: v })} testId="fmt-thousands" />}
        {(num.category === 'currency' || num.category === 'accounting') && (
          <label class="mv-field">
            <span>{t('calc.fmt.symbol')}</span>
            <select data-testid="fmt-symbol" value={num.symbol} onChange={(e) => set({ symbol: (e.target as HTMLSelectElement).value })}>
              {SYMBOLS.map((s) => (
                <option key={s} value={s}>
                  {symbolLabel(s)}
                </option>
              ))}
            </select>
          </label>
        )}
        {withNeg && (
          <div class="mv-field" role="radiogroup" aria-label={t('calc.fmt.negative')}>
            <span>{t('calc.fmt.negative')}</span>
            {NEGATIVES.map((n, i) => (
              <label key={n} class="mv-check">
                <input type="radio" name="mv-negative" checked={num.negative === n} onChange={() => set({ negative: n })} />{' '}
                <span style={negatives[i]?.color ? { color: negatives[i].color! } : undefined}>{negatives[i]?.text ?? withNegative('-1234.1', n)}</span>
              </label>
            ))}
          </div>
        )}
        {num.category === 'date' && <ListBox label={t('calc.fmt.type')} items={DATE_CODES} value={num.date} onChange={(v) => set({ date: v })} testId="fmt-type" />}
        {num.category === 'time' && <ListBox label={t('calc.fmt.type')} items={TIME_CODES} value={num.time} onChange={(v) => set({ time: v })} testId="fmt-type" />}
        {num.category === 'fraction' && (
          <ListBox label={t('calc.fmt.type')} items={FRACTION_CODES} value={num.fraction} onChange={(v) => set({ fraction: v })} render={(v) => t(`calc.fmt.fraction.${FRACTION_CODES.indexOf(v)}`)} testId="fmt-type" />
        )}
        {num.category === 'custom' && (
          <>
            <label class="mv-field">
              <span>{t('calc.fmt.code')}</span>
              <input data-testid="fmt-code" value={num.custom} onInput={(e) => set({ custom: (e.target as HTMLInputElement).value })} />
            </label>
            <ListBox label={t('calc.fmt.type')} items={props.codes} value={props.codes.includes(num.custom) ? num.custom : null} onChange={(v) => set({ custom: v })} testId="fmt-custom-list" />
          </>
        )}
        {num.category === 'general' && <p>{t('calc.fmt.generalNote')}</p>}
        {num.category === 'text' && <p>{t('calc.fmt.textNote')}</p>}
        {num.category === 'accounting' && <p>{t('calc.fmt.accountingNote')}</p>}
      </div>
    </div>
  );
}

function AlignmentPage({ s, set }: { s: FormatState; set: (p: Partial<FormatState>) => void }) {
  const t = useT();
  return (
    <div class="mv-fmt-page">
      <label class="mv-field">
        <span>{t('calc.fmt.horizontal')}</span>
        <select data-testid="fmt-horizontal" value={s.horizontal} onChange={(e) => set({ horizontal: (e.target as HTMLSelectElement).value as FormatState['horizontal'] })}>
          {(['general', 'left', 'center', 'right', 'fill', 'justify'] as const).map((h) => (
            <option key={h} value={h}>
              {t(`calc.fmt.h.${h}`)}
            </option>
          ))}
        </select>
      </label>
      <label class="mv-field">
        <span>{t('calc.fmt.indent')}</span>
        <input type="number" min={0} max={15} value={s.indent} onInput={(e) => set({ indent: Math.max(0, Math.min(15, Math.round(Number((e.target as HTMLInputElement).value) || 0))) })} />
      </label>
      <label class="mv-field">
        <span>{t('calc.fmt.vertical')}</span>
        <select value={s.vertical} onChange={(e) => set({ vertical: (e.target as HTMLSelectElement).value as FormatState['vertical'] })}>
          {(['top', 'center', 'bottom'] as const).map((v) => (
            <option key={v} value={v}>
              {t(`calc.fmt.v.${v}`)}
            </option>
          ))}
        </select>
      </label>
      <fieldset>
        <legend>{t('calc.fmt.textControl')}</legend>
        <Check label={t('calc.fmt.wrap')} checked={s.wrapText} onChange={(v) => set({ wrapText: v })} testId="fmt-wrap" />
        <Check label={t('calc.fmt.shrink')} checked={s.shrinkToFit} onChange={(v) => set({ shrinkToFit: v })} />
        <Check label={t('calc.fmt.merge')} checked={s.merge} onChange={(v) => set({ merge: v })} testId="fmt-merge" />
      </fieldset>
      <fieldset>
        <legend>{t('calc.fmt.orientation')}</legend>
        <input type="range" min={-90} max={90} step={1} value={s.rotation} aria-label={t('calc.fmt.orientation')} onInput={(e) => set({ rotation: Number((e.target as HTMLInputElement).value) })} />
        <label class="mv-field">
          <span>{t('calc.fmt.degrees')}</span>
          <input
            type="number"
            min={-90}
            max={90}
            data-testid="fmt-rotation"
            value={s.rotation}
            onInput={(e) => set({ rotation: Math.max(-90, Math.min(90, Math.round(Number((e.target as HTMLInputElement).value) || 0))) })}
          />
        </label>
        <div class="mv-fmt-rotated">
          <span style={{ display: 'inline-block', transform: `rotate(${-s.rotation}deg)` }}>Text</span>
        </div>
      </fieldset>
    </div>
  );
}

function FontPage({ s, set }: { s: FormatState; set: (p: Partial<FormatState>) => void }) {
  const theme = useCalcStore().theme();
  const t = useT();
  const styleOf = s.bold && s.italic ? 'boldItalic' : s.bold ? 'bold' : s.italic ? 'italic' : 'regular';
  return (
    <div class="mv-fmt-page mv-fmt-font">
      <ListBox label={t('calc.fmt.font')} items={familyChoices(s.fontFamily)} value={s.fontFamily} onChange={(v) => set({ fontFamily: v })} testId="fmt-family" />
      <ListBox
        label={t('calc.fmt.fontStyle')}
        items={['regular', 'italic', 'bold', 'boldItalic']}
        value={styleOf}
        render={(v) => t(`calc.fmt.style.${v}`)}
        testId="fmt-fontstyle"
        onChange={(v) => set({ bold: v === 'bold' || v === 'boldItalic', italic: v === 'italic' || v === 'boldItalic' })}
      />
      <ListBox label={t('calc.fmt.size')} items={sizeChoices(s.fontSize).map(String)} value={String(s.fontSize)} onChange={(v) => set({ fontSize: Number(v) })} testId="fmt-size" />
      <label class="mv-field">
        <span>{t('calc.fmt.underline')}</span>
        <select value={s.underline} onChange={(e) => set({ underline: (e.target as HTMLSelectElement).value as FormatState['underline'] })}>
          {(['none', 'single', 'double', 'singleAccounting', 'doubleAccounting'] as const).map((u) => (
            <option key={u} value={u}>
              {t(`calc.fmt.u.${u}`)}
            </option>
          ))}
        </select>
      </label>
      <ColorField label={t('calc.fmt.color')} value={s.color} mode="text" onPick={(c) => set({ color: c && c.kind === 'auto' ? null : c })} />
      <fieldset>
        <legend>{t('calc.fmt.effects')}</legend>
        <Check label={t('calc.fmt.strike')} checked={s.strike} onChange={(v) => set({ strike: v })} />
        <Check label={t('calc.fmt.superscript')} checked={s.script === 'superscript'} onChange={(v) => set({ script: v ? 'superscript' : 'baseline' })} />
        <Check label={t('calc.fmt.subscript')} checked={s.script === 'subscript'} onChange={(v) => set({ script: v ? 'subscript' : 'baseline' })} />
      </fieldset>
      <div class="mv-fmt-preview" aria-label={t('calc.fmt.preview')}>
        <span
          style={{
            fontFamily: s.fontFamily,
            fontSize: `${Math.min(28, s.fontSize)}pt`,
            fontWeight: s.bold ? 'bold' : 'normal',
            fontStyle: s.italic ? 'italic' : 'normal',
            textDecoration: `${s.underline !== 'none' ? 'underline' : ''} ${s.strike ? 'line-through' : ''}`.trim() || 'none',
            color: hexOf(s.color, '#000000', theme),
          }}
        >
          AaBbCcYyZz
        </span>
      </div>
    </div>
  );
}

function BorderPage({ s, set }: { s: FormatState; set: (p: Partial<FormatState>) => void }) {
  const theme = useCalcStore().theme();
  const t = useT();
  const [line, setLine] = useState<BorderSide>({ style: 'thin', color: AUTO });
  const click = (e: Edge) => set({ edges: clickEdge(s.edges, e, line) });
  const css = (e: Edge) => {
    const side = s.edges[e];
    return side ? `${side.style === 'double' ? 3 : side.style === 'medium' ? 2 : side.style === 'thick' ? 3 : 1}px ${side.style === 'double' ? 'double' : side.style === 'dotted' || side.style === 'hair' ? 'dotted' : side.style === 'dashed' ? 'dashed' : 'solid'} ${hexOf(side.color, '#000000', theme)}` : '1px dotted #ccc';
  };
  const order: Edge[] = ['top', 'insideHorizontal', 'bottom', 'diagonalUp', 'left', 'insideVertical', 'right', 'diagonalDown'];
  return (
    <div class="mv-fmt-page mv-fmt-border">
      <ListBox label={t('calc.fmt.line')} items={LINE_STYLES} value={line.style} render={(v) => t(`calc.fmt.ls.${v}`)} onChange={(v) => setLine({ ...line, style: v })} testId="fmt-line" />
      <ColorField label={t('calc.fmt.lineColor')} value={line.color ?? AUTO} mode="text" onPick={(c) => setLine({ ...line, color: c ?? AUTO })} />
      <div class="mv-field">
        <span>{t('calc.fmt.presets')}</span>
        <div class="mv-fmt-buttons">
          {(['none', 'outline', 'inside'] as const).map((p) => (
            <button type="button" key={p} data-testid={`fmt-preset-${p}`} onClick={() => set({ edges: presetEdges(s.edges, p, line) })}>
              {t(`calc.fmt.preset.${p}`)}
            </button>
          ))}
        </div>
      </div>
      <div class="mv-fmt-buttons">
        {order.map((e) => (
          <button type="button" key={e} data-testid={`fmt-edge-${e}`} aria-pressed={!!s.edges[e]} onClick={() => click(e)}>
            {t(`calc.fmt.edge.${e}`)}
          </button>
        ))}
      </div>
      <div class="mv-fmt-border-preview" style={{ borderTop: css('top'), borderBottom: css('bottom'), borderLeft: css('left'), borderRight: css('right') }}>
        <div class="mv-bp-grid" style={{ borderTop: 'none' }}>
          {[0, 1, 2, 3].map((i) => (
            <span
              key={i}
              style={{ borderRight: i % 2 === 0 ? css('insideVertical') : undefined, borderBottom: i < 2 ? css('insideHorizontal') : undefined }}
              onClick={(ev) => {
                const r = (ev.currentTarget as HTMLElement).getBoundingClientRect();
                const x = (ev.clientX - r.left) / r.width;
                const y = (ev.clientY - r.top) / r.height;
                if (y < 0.15) click(i < 2 ? 'top' : 'insideHorizontal');
                else if (y > 0.85) click(i < 2 ? 'insideHorizontal' : 'bottom');
                else if (x < 0.15) click(i % 2 === 0 ? 'left' : 'insideVertical');
                else if (x > 0.85) click(i % 2 === 0 ? 'insideVertical' : 'right');
              }}
            >
              Text
            </span>
          ))}
        </div>
      </div>
      <p>{t('calc.fmt.borderHint')}</p>
    </div>
  );
}

function FillPage({ s, set }: { s: FormatState; set: (p: Partial<FormatState>) => void }) {
  const theme = useCalcStore().theme();
  const t = useT();
  const swatches: Color[] = [...THEME_SLOTS.map((slot): Color => ({ kind: 'theme', value: { slot, tint: 0 } })), ...STANDARD_COLORS.map((value): Color => ({ kind: 'rgb', value }))];
  return (
    <div class="mv-fmt-page mv-fmt-fill">
      <div class="mv-field">
        <span>{t('calc.fmt.background')}</span>
        <button type="button" data-testid="fmt-nofill" aria-pressed={!s.fill} onClick={() => set({ fill: null })}>
          {t('calc.fmt.noColor')}
        </button>
        <div class="mv-color-grid">
          {swatches.map((c, i) => (
            <button
              type="button"
              key={i}
              class="mv-swatch"
              data-testid={`fmt-fill-${swatchHex(c, theme)}`}
              aria-pressed={sameColor(c, s.fill)}
              style={{ background: `#${swatchHex(c, theme)}` }}
              title={swatchHex(c, theme)}
              onClick={() => set({ fill: c })}
            />
          ))}
        </div>
      </div>
      <ColorField label={t('calc.fmt.patternColor')} value={s.patternColor} mode="fill" onPick={(c) => set({ patternColor: c })} />
      <label class="mv-field">
        <span>{t('calc.fmt.patternStyle')}</span>
        <select value={s.pattern ?? ''} onChange={(e) => set({ pattern: (e.target as HTMLSelectElement).value || null })}>
          <option value="">{t('calc.fmt.none')}</option>
          {PATTERNS.map((p) => (
            <option key={p} value={p}>
              {t(`calc.fmt.pattern.${p}`)}
            </option>
          ))}
        </select>
      </label>
      <div class="mv-fmt-fill-sample" data-testid="fmt-fill-sample" style={{ background: hexOf(s.fill, '#ffffff', theme) }} />
    </div>
  );
}

function ProtectionPage({ s, set }: { s: FormatState; set: (p: Partial<FormatState>) => void }) {
  const t = useT();
  return (
    <div class="mv-fmt-page">
      <Check label={t('calc.fmt.locked')} checked={s.locked} onChange={(v) => set({ locked: v })} testId="fmt-locked" />
      <Check label={t('calc.fmt.hidden')} checked={s.hidden} onChange={(v) => set({ hidden: v })} />
      <p>{t('calc.fmt.protectNote')}</p>
    </div>
  );
}

export function FormatCellsDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const initial = useMemo(() => originalState(store.activeStyle(), store.format.selectionHasMerge()), []);
  const [tab, setTab] = useState<Tab>(TABS.includes(d.tab as Tab) ? (d.tab as Tab) : 'number');
  const [state, setState] = useState<FormatState>(initial.state);
  const [num, setNum] = useState<NumberState>(initial.number);
  const codes = useMemo(() => customCodeList(store.styles().map((x) => x.numberFormat ?? '')), []);
  const set = (p: Partial<FormatState>) => setState((cur) => ({ ...cur, ...p }));
  const ok = () => {
    close();
    void store.format.formatCells(initial.state, { ...state, numberFormat: buildCode(num) });
  };
  return (
    <Modal
      title={t('calc.fmt.title')}
      onClose={close}
      testId="format-cells"
      wide
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="fmt-ok" onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <div class="mv-fmt-tabs" role="tablist">
        {TABS.map((x) => (
          <button type="button" key={x} role="tab" data-fmt-tab={x} aria-selected={x === tab} onClick={() => setTab(x)}>
            {t(`calc.fmt.tab.${x}`)}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        {tab === 'number' && <NumberPage num={num} setNum={setNum} codes={codes} />}
        {tab === 'alignment' && <AlignmentPage s={state} set={set} />}
        {tab === 'font' && <FontPage s={state} set={set} />}
        {tab === 'border' && <BorderPage s={state} set={set} />}
        {tab === 'fill' && <FillPage s={state} set={set} />}
        {tab === 'protection' && <ProtectionPage s={state} set={set} />}
      </div>
    </Modal>
  );
}

export function MergeConfirmDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  return (
    <Modal
      title={t('calc.mergeCells')}
      onClose={close}
      testId="merge-confirm"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button
            type="button"
            class="mv-primary"
            onClick={() => {
              close();
              void store.format.mergeSelection(d.merge as 'center' | 'across' | 'cells', true);
            }}
          >
            {t('common.ok')}
          </button>
        </>
      }
    >
      <p>{t('calc.mergeConfirm')}</p>
    </Modal>
  );
}
