// The table dialogs: Create Table, Resize Table, the total-row menu and the
// New/Modify Table Style dialog. Table names, column names and style names
// come from files: they are shown as text nodes only.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import type { Color, CustomStyle, DxfInfo, ElementType, StyleElement, TableInfo } from '../protocol/types';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { ChoiceList } from '../views/dialogs/ChoiceList';
import { PopupMenu, type MenuEntry } from '../views/Menu';
import { OkCancel, PickBar, PickButton } from '../names/dialogs';
import { resolveColor, type Theme } from '../grid/colors';
import { tables } from './controller';
import {
  absRef,
  builtinAsElements,
  cellLook,
  ELEMENT_TYPES,
  findCustom,
  firstFreeStyleName,
  parseRangeRef,
  savedStyles,
  styleNameProblem,
  TOTALS_FUNCTIONS,
} from './logic';

type P = { d: DialogRecord; close: () => void };

function RangeField(props: { label: string; value: string; onInput: (v: string) => void; onPick: () => void }) {
  return (
    <div class="mv-row">
      <label class="mv-field">
        <span>{props.label}</span>
        <input data-testid="table-range" data-autofocus="" autoComplete="off" value={props.value} onInput={(e) => props.onInput((e.target as HTMLInputElement).value)} />
      </label>
      <PickButton onPick={props.onPick} />
    </div>
  );
}

export function CreateTableDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [text, setText] = useState(String(d.range ?? ''));
  const [headers, setHeaders] = useState(!!d.hasHeaders);
  const [picking, setPicking] = useState(false);
  const range = parseRangeRef(text);
  if (picking) return <PickBar label={t('calc.table.where')} value={text} onInput={setText} onDone={() => setPicking(false)} testId="range-pick-bar" />;
  const ok = async () => {
    if (range && (await tables(store).create(headers, range))) close();
  };
  return (
    <Modal title={t('calc.table.createTitle')} onClose={close} testId="create-table" footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={!range} testId="create-table-ok" />}>
      <RangeField label={t('calc.table.where')} value={text} onInput={setText} onPick={() => setPicking(true)} />
      <label class="mv-check">
        <input type="checkbox" data-testid="table-has-headers" checked={headers} onChange={(e) => setHeaders((e.target as HTMLInputElement).checked)} />
        {t('calc.table.hasHeaders')}
      </label>
    </Modal>
  );
}

export function ResizeTableDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const table = tables(store).get(Number(d.id));
  const [text, setText] = useState(() => (table ? absRef(table) : ''));
  const [picking, setPicking] = useState(false);
  if (!table) return null;
  const range = parseRangeRef(text);
  const headerMoved = !!range && table.headerRow && range.r0 !== table.r0;
  if (picking) return <PickBar label={t('calc.table.newRange')} value={text} onInput={setText} onDone={() => setPicking(false)} testId="range-pick-bar" />;
  const ok = async () => {
    if (range && !headerMoved && (await tables(store).resize(table.id, range))) close();
  };
  return (
    <Modal title={t('calc.table.resizeTitle')} onClose={close} testId="resize-table" footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={!range || headerMoved} testId="resize-table-ok" />}>
      <RangeField label={t('calc.table.newRange')} value={text} onInput={setText} onPick={() => setPicking(true)} />
      {headerMoved && (
        <p class="mv-error" role="alert" data-testid="table-header-stays">
          {t('calc.table.headerStays')}
        </p>
      )}
      <p class="mv-note">{t('calc.table.resizeNote')}</p>
    </Modal>
  );
}

const FUNCTION_LABELS: Record<string, string> = {
  average: 'calc.table.fn.average',
  count: 'calc.table.fn.count',
  countNums: 'calc.table.fn.countNums',
  max: 'calc.table.fn.max',
  min: 'calc.table.fn.min',
  sum: 'calc.table.fn.sum',
  stdDev: 'calc.table.fn.stdDev',
  var: 'calc.table.fn.var',
};

/** The total-row menu: None, the eight functions (the current one checked) and More Functions…. */
export function TotalsMenu({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const table = tables(store).get(Number(d.id));
  if (!table) return null;
  const col = Number(d.col);
  const at = (d.at as { x: number; y: number }) ?? { x: 100, y: 100 };
  const current = table.columns[col - table.c0]?.totals;
  const fn = current?.kind === 'function' ? current.function : null;
  const items: MenuEntry[] = [
    { id: 'totals-none', label: t('calc.table.fn.none'), checked: !current, run: () => void tables(store).setTotals(table.id, col, null) },
    ...TOTALS_FUNCTIONS.map(
      (f): MenuEntry => ({ id: `totals-${f}`, label: t(FUNCTION_LABELS[f]), checked: fn === f, run: () => void tables(store).setTotals(table.id, col, { kind: 'function', function: f }) }),
    ),
    { separator: true },
    { id: 'totals-more', label: t('calc.table.fn.more'), run: () => store.openDialog({ kind: 'insertFunction' }) },
  ];
  return (
    <div data-testid="totals-menu">
      <PopupMenu x={at.x} y={at.y} label={t('calc.table.totalsMenu')} items={items} onClose={() => store.getState().dialog?.kind === 'totalsMenu' && close()} />
    </div>
  );
}

// ---- New / Modify Table Style ----

const ELEMENT_LABELS: Record<ElementType, string> = {
  wholeTable: 'calc.tableStyle.el.wholeTable',
  firstColumnStripe: 'calc.tableStyle.el.firstColumnStripe',
  secondColumnStripe: 'calc.tableStyle.el.secondColumnStripe',
  firstRowStripe: 'calc.tableStyle.el.firstRowStripe',
  secondRowStripe: 'calc.tableStyle.el.secondRowStripe',
  lastColumn: 'calc.tableStyle.el.lastColumn',
  firstColumn: 'calc.tableStyle.el.firstColumn',
  headerRow: 'calc.tableStyle.el.headerRow',
  totalRow: 'calc.tableStyle.el.totalRow',
};

const BORDERS = ['none', 'thin', 'medium', 'thick', 'double', 'dashed', 'dotted'];
const isStripe = (type: ElementType) => type.endsWith('Stripe');
const hex = (c: Color | undefined, fallback: string, theme: Theme | undefined) => resolveColor(c, fallback, theme).toLowerCase();
const rgb = (css: string): Color => ({ kind: 'rgb', value: css.replace('#', '').toUpperCase() });

function emptyDxf(d: DxfInfo): boolean {
  return !d.fill && !d.fontColor && d.bold === undefined && d.italic === undefined && !Object.keys(d.borders ?? {}).length;
}

/** The table preview of the style dialog: 4 × 6 cells with every part shown. */
function StylePreview({ style, theme }: { style: CustomStyle; theme?: Theme }) {
  const table: TableInfo = { id: 0, name: 'Preview', r0: 0, c0: 0, r1: 5, c1: 3, headerRow: true, totalsRow: true, style: style.name || ' ', columns: [], look: { firstColumn: true, lastColumn: true, bandedRows: true, bandedColumns: true } };
  const probe = { custom: [{ ...style, name: table.style }] };
  const rows = [];
  for (let r = 0; r <= 5; r++) {
    const cells = [];
    for (let c = 0; c <= 3; c++) {
      const l = cellLook(table, probe, r, c, theme) ?? {};
      const line = (v?: string) => (v ? `1px solid ${v}` : '1px solid transparent');
      cells.push(
        <div
          key={c}
          style={{ width: '36px', height: '14px', boxSizing: 'border-box', background: l.fill ?? '#ffffff', borderTop: line(l.top), borderBottom: line(l.bottom), borderLeft: line(l.left), borderRight: line(l.right), color: l.color ?? '#000', fontWeight: l.bold ? 'bold' : 'normal', fontSize: '8px', lineHeight: '12px', textAlign: 'center' }}
        >
          {r === 0 || r === 5 ? '—' : '·'}
        </div>,
      );
    }
    rows.push(
      <div key={r} style={{ display: 'flex' }}>
        {cells}
      </div>,
    );
  }
  return (
    <div data-testid="table-style-preview" style={{ border: '1px solid #c8c8c8', display: 'inline-block', padding: '4px' }}>
      {rows}
    </div>
  );
}

export function TableStyleDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  useStoreSlice((s) => s.info);
  const ctl = tables(store);
  const styles = ctl.styles();
  const theme = store.theme();
  const custom = styles.custom ?? [];
  const mode = (d.mode as 'new' | 'modify' | 'duplicate') ?? 'new';
  const source = typeof d.name === 'string' ? d.name : '';
  const [start] = useState(() => {
    if (mode === 'modify') {
      const s = findCustom(styles, source);
      return { name: s?.name ?? source, elements: structuredClone(s?.elements ?? []) as StyleElement[] };
    }
    if (mode === 'duplicate') {
      const s = findCustom(styles, source);
      const elements = s ? (structuredClone(s.elements) as StyleElement[]) : builtinAsElements(source, theme);
      const base = s?.name ?? source;
      return { name: `${base} 2`, elements };
    }
    return { name: firstFreeStyleName(t('calc.tableStyle.baseName'), custom), elements: [] as StyleElement[] };
  });
  const own = mode === 'modify' ? start.name : undefined;
  const [name, setName] = useState(start.name);
  const [elements, setElements] = useState<StyleElement[]>(start.elements);
  const [picked, setPicked] = useState<ElementType>('wholeTable');
  const currentDefault = styles.defaultStyle;
  const [asDefault, setAsDefault] = useState(mode === 'modify' && !!currentDefault && currentDefault.toLowerCase() === start.name.toLowerCase());
  const problem = styleNameProblem(name, custom, own);
  const el = elements.find((e) => e.type === picked);
  const dxf: DxfInfo = el?.dxf ?? {};
  const size = el?.size ?? 1;
  const update = (next: DxfInfo, nextSize = size) => {
    const rest = elements.filter((e) => e.type !== picked);
    if (emptyDxf(next) && nextSize === 1) setElements(rest);
    else setElements([...rest, { type: picked, dxf: next, ...(nextSize !== 1 ? { size: nextSize } : {}) }]);
  };
  const border = dxf.borders?.top ?? dxf.borders?.bottom;
  const setBorder = (style: string, color?: Color) => {
    const { borders: _old, ...rest } = dxf;
    if (style === 'none') return update(rest);
    const side = { style, color: color ?? border?.color ?? rgb('#000000') };
    update({ ...rest, borders: { top: side, bottom: side, left: side, right: side } });
  };
  const ok = async () => {
    if (problem !== null) return;
    const finalName = name.trim();
    const style: CustomStyle = { name: finalName, elements: ELEMENT_TYPES.flatMap((type) => elements.filter((e) => e.type === type)) };
    const next = savedStyles(styles, style, own, asDefault);
    const done = await ctl.setStyles(next.styles, next.renamed);
    if (!done) return;
    if (mode === 'new' && typeof d.tableId === 'number') await ctl.setStyle(d.tableId, finalName);
    close();
  };
  const shown: CustomStyle = { name, elements };
  return (
    <Modal
      title={t(mode === 'modify' ? 'calc.tableStyle.modifyTitle' : 'calc.tableStyle.newTitle')}
      onClose={close}
      testId="table-style-dialog"
      wide
      footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={problem !== null} testId="table-style-ok" />}
    >
      <label class="mv-field">
        <span>{t('calc.tableStyle.name')}</span>
        <input data-testid="table-style-name" data-autofocus="" autoComplete="off" value={name} onInput={(e) => setName((e.target as HTMLInputElement).value)} />
      </label>
      {problem && (
        <p class="mv-error" role="alert" data-testid="table-style-problem">
          {t(problem)}
        </p>
      )}
      <div class="mv-row" style={{ alignItems: 'flex-start', gap: '12px' }}>
        <div style={{ width: '14em', flex: 'none' }}>
          <div>{t('calc.tableStyle.element')}</div>
          <ChoiceList<ElementType>
            rows={ELEMENT_TYPES.length}
            label={t('calc.tableStyle.element')}
            testId="table-style-elements"
            value={picked}
            items={ELEMENT_TYPES.map((type) => ({ value: type, label: t(ELEMENT_LABELS[type]), strong: elements.some((e) => e.type === type) }))}
            onChange={setPicked}
          />
        </div>
        <fieldset>
          <legend>{t('calc.tableStyle.formatOf', { element: t(ELEMENT_LABELS[picked]) })}</legend>
          <label class="mv-field">
            <span>{t('calc.tableStyle.fill')}</span>
            <input type="color" data-testid="table-style-fill" value={dxf.fill ? hex(dxf.fill, '#ffffff', theme) : '#ffffff'} onInput={(e) => update({ ...dxf, fill: rgb((e.target as HTMLInputElement).value) })} />
            <button type="button" data-testid="table-style-no-fill" onClick={() => update({ ...dxf, fill: undefined })}>
              {t('calc.tableStyle.noColor')}
            </button>
          </label>
          <label class="mv-field">
            <span>{t('calc.tableStyle.fontColor')}</span>
            <input type="color" data-testid="table-style-font-color" value={dxf.fontColor ? hex(dxf.fontColor, '#000000', theme) : '#000000'} onInput={(e) => update({ ...dxf, fontColor: rgb((e.target as HTMLInputElement).value) })} />
            <button type="button" onClick={() => update({ ...dxf, fontColor: undefined })}>
              {t('calc.tableStyle.automatic')}
            </button>
          </label>
          <label class="mv-check">
            <input type="checkbox" data-testid="table-style-bold" checked={!!dxf.bold} onChange={(e) => update({ ...dxf, bold: (e.target as HTMLInputElement).checked || undefined })} />
            {t('calc.tableStyle.bold')}
          </label>
          <label class="mv-check">
            <input type="checkbox" checked={!!dxf.italic} onChange={(e) => update({ ...dxf, italic: (e.target as HTMLInputElement).checked || undefined })} />
            {t('calc.tableStyle.italic')}
          </label>
          <label class="mv-field">
            <span>{t('calc.tableStyle.border')}</span>
            <select value={border?.style ?? 'none'} onChange={(e) => setBorder((e.target as HTMLSelectElement).value)}>
              {BORDERS.map((b) => (
                <option key={b} value={b}>
                  {t(`calc.tableStyle.border.${b}`)}
                </option>
              ))}
            </select>
            <input type="color" disabled={!border} value={border ? hex(border.color, '#000000', theme) : '#000000'} onInput={(e) => border && setBorder(border.style, rgb((e.target as HTMLInputElement).value))} />
          </label>
          {isStripe(picked) && (
            <label class="mv-field">
              <span>{t('calc.tableStyle.stripeSize')}</span>
              <select value={String(size)} onChange={(e) => update(dxf, Number((e.target as HTMLSelectElement).value))}>
                {[1, 2, 3, 4, 5, 6, 7, 8, 9].map((n) => (
                  <option key={n} value={String(n)}>
                    {String(n)}
                  </option>
                ))}
              </select>
            </label>
          )}
          <button type="button" onClick={() => setElements(elements.filter((e) => e.type !== picked))}>
            {t('calc.tableStyle.clear')}
          </button>
        </fieldset>
        <StylePreview style={shown} theme={theme} />
      </div>
      <label class="mv-check">
        <input type="checkbox" data-testid="table-style-default" checked={asDefault} onChange={(e) => setAsDefault((e.target as HTMLInputElement).checked)} />
        {t('calc.tableStyle.setDefault')}
      </label>
    </Modal>
  );
}
