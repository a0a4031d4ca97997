// The sparkline dialogs: Create Sparklines (also Edit Group Location &
// Data), Edit Single Sparkline's Data, Hidden and Empty Cell Settings, and
// the axis dialogs (a date range, a custom minimum or maximum). A refused
// text shows its message and keeps the dialog open.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { OkCancel, PickBar, PickButton } from '../names/dialogs';
import { sparklines } from './controller';
import { parseRange, refText } from '../formula/sheetRefs';
import { withMember, MESSAGES } from './logic';
import type { SparklineEmpty, SparklineGroup, SparklineKind } from './types';

type P = { d: DialogRecord; close: () => void };

function RefField(props: { label: string; value: string; onInput: (v: string) => void; onPick: () => void; testId: string; autofocus?: boolean }) {
  return (
    <div class="mv-row">
      <label class="mv-field">
        <span>{props.label}</span>
        <input data-testid={props.testId} data-autofocus={props.autofocus ? '' : undefined} autoComplete="off" value={props.value} onInput={(e) => props.onInput((e.target as HTMLInputElement).value)} />
      </label>
      <PickButton onPick={props.onPick} />
    </div>
  );
}

function Problem({ text }: { text: string | null }) {
  const t = useT();
  return text ? (
    <p class="mv-error" role="alert" data-testid="sparkline-error">
      {t(text)}
    </p>
  ) : null;
}

/** Create Sparklines ({sparkKind, data}) or, with `group`, Edit Group Location & Data. */
export function SparklinesDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = sparklines(store);
  const group = typeof d.group === 'number' ? d.group : undefined;
  // the group's texts are read once, as the dialog opens: they parse every sparkline's range
  const [start] = useState(() => (group !== undefined ? ctl.texts(group) : null));
  const [data, setData] = useState(start?.data ?? String(d.data ?? ''));
  const [location, setLocation] = useState(start?.location ?? String(d.location ?? ''));
  const [picking, setPicking] = useState<'data' | 'location' | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const kind = (d.sparkKind as SparklineKind | undefined) ?? 'line';
  if (picking === 'data') return <PickBar label={t('calc.spark.dataRange')} value={data} onInput={setData} onDone={() => setPicking(null)} testId="range-pick-bar" />;
  if (picking === 'location') return <PickBar label={t('calc.spark.locationRange')} value={location} onInput={setLocation} onDone={() => setPicking(null)} testId="range-pick-bar" />;
  const ok = async () => {
    const refused = await ctl.insert(kind, data, location, group);
    // a list the document refused keeps the dialog open under its toast
    if (refused === 'refused') return;
    if (refused) setProblem(refused);
    else close();
  };
  return (
    <Modal
      title={t(group !== undefined ? 'calc.spark.editTitle' : 'calc.spark.createTitle')}
      onClose={close}
      testId="sparkline-dialog"
      footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={data.trim() === '' || location.trim() === ''} testId="sparkline-ok" />}
    >
      <p class="mv-note">{t('calc.spark.chooseData')}</p>
      <RefField label={t('calc.spark.dataRange')} value={data} onInput={setData} onPick={() => setPicking('data')} testId="sparkline-data" autofocus />
      <p class="mv-note">{t('calc.spark.chooseLocation')}</p>
      <RefField label={t('calc.spark.locationRange')} value={location} onInput={setLocation} onPick={() => setPicking('location')} testId="sparkline-location" />
      <Problem text={problem} />
    </Modal>
  );
}

/** Edit Single Sparkline's Data at the active cell. */
export function SingleDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const ctl = sparklines(store);
  const cell = ctl.active();
  const current = cell ? ctl.groups()[cell.group]?.sparklines[cell.index]?.data ?? '' : '';
  const [data, setData] = useState(current);
  const [picking, setPicking] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  if (!cell) return null;
  if (picking) return <PickBar label={t('calc.spark.dataRange')} value={data} onInput={setData} onDone={() => setPicking(false)} testId="range-pick-bar" />;
  const ok = async () => {
    const refused = await ctl.editSingle(data);
    if (refused === 'refused') return;
    if (refused) setProblem(refused);
    else close();
  };
  return (
    <Modal title={t('calc.spark.singleTitle')} onClose={close} testId="sparkline-single" footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={data.trim() === ''} testId="sparkline-single-ok" />}>
      <RefField label={t('calc.spark.singleData')} value={data} onInput={setData} onPick={() => setPicking(true)} testId="sparkline-single-data" autofocus />
      <Problem text={problem} />
    </Modal>
  );
}

/** The group a dialog starts from: the one at the active cell, else the first touched. */
function leadGroup(store: ReturnType<typeof useCalcStore>): SparklineGroup | undefined {
  const ctl = sparklines(store);
  const at = ctl.active()?.group ?? ctl.touched()[0];
  return at === undefined ? undefined : ctl.groups()[at];
}

/** Hidden and Empty Cell Settings: gaps, zero or (lines only) connected points; hidden data shown or not. */
export function HiddenDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const lead = leadGroup(store);
  const [empty, setEmpty] = useState<SparklineEmpty>(lead?.emptyCells ?? 'gap');
  const [hidden, setHidden] = useState(!!lead?.displayHidden);
  if (!lead) return null;
  const line = (lead.kind ?? 'line') === 'line';
  const choices: [SparklineEmpty, string][] = [
    ['gap', 'calc.spark.empty.gap'],
    ['zero', 'calc.spark.empty.zero'],
    ...(line ? [['span', 'calc.spark.empty.span'] as [SparklineEmpty, string]] : []),
  ];
  const ok = async () => {
    await sparklines(store).format((g) => withMember(withMember(g, 'emptyCells', empty === 'span' && (g.kind ?? 'line') !== 'line' ? 'gap' : empty), 'displayHidden', hidden));
    close();
  };
  return (
    <Modal title={t('calc.spark.hiddenTitle')} onClose={close} testId="sparkline-hidden" footer={<OkCancel onCancel={close} onOk={() => void ok()} testId="sparkline-hidden-ok" />}>
      <fieldset class="mv-fieldset">
        <legend>{t('calc.spark.emptyAs')}</legend>
        {choices.map(([value, label]) => (
          <label key={value} class="mv-check">
            <input type="radio" name="mv-spark-empty" data-testid={`sparkline-empty-${value}`} checked={empty === value} onChange={() => setEmpty(value)} />
            {t(label)}
          </label>
        ))}
      </fieldset>
      <label class="mv-check">
        <input type="checkbox" data-testid="sparkline-show-hidden" checked={hidden} onChange={(e) => setHidden((e.target as HTMLInputElement).checked)} />
        {t('calc.spark.showHidden')}
      </label>
    </Modal>
  );
}

/** Decimal commas accepted; null for anything that is not a finite number. */
export function readNumber(text: string): number | null {
  const s = text.trim().replace(',', '.');
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(s)) return null;
  const v = Number(s);
  return Number.isFinite(v) ? v : null;
}

/** The axis dialogs: {end: 'min' | 'max'} asks for a custom value, {end: 'date'} for the date range. */
export function AxisDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const end = d.end as 'min' | 'max' | 'date';
  const lead = leadGroup(store);
  const axis = end === 'min' ? lead?.minAxis : end === 'max' ? lead?.maxAxis : undefined;
  const [text, setText] = useState(end === 'date' ? (lead?.dateRange ?? '') : axis?.type === 'custom' ? String(axis.value) : '0.0');
  const [picking, setPicking] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  if (!lead) return null;
  const label = t(end === 'date' ? 'calc.spark.dateRange' : end === 'min' ? 'calc.spark.minValue' : 'calc.spark.maxValue');
  if (picking) return <PickBar label={label} value={text} onInput={setText} onDone={() => setPicking(false)} testId="range-pick-bar" />;
  const ok = async () => {
    const ctl = sparklines(store);
    if (end === 'date') {
      const sheets = (store.getState().info?.sheets ?? []).map((s) => ({ id: s.id, name: s.name }));
      const range = parseRange(text, sheets, store.getState().activeSheet);
      if (!range) return setProblem(MESSAGES.data);
      // written with its sheet, as the sparklines' data is
      await ctl.format((g) => withMember(g, 'dateRange', refText(range.name, range)));
    } else {
      const value = readNumber(text);
      if (value === null) return setProblem('calc.spark.err.number');
      await ctl.format((g) => withMember(g, end === 'min' ? 'minAxis' : 'maxAxis', { type: 'custom', value }));
    }
    close();
  };
  return (
    <Modal title={t(end === 'date' ? 'calc.spark.dateTitle' : 'calc.spark.axisTitle')} onClose={close} testId="sparkline-axis" footer={<OkCancel onCancel={close} onOk={() => void ok()} okDisabled={text.trim() === ''} testId="sparkline-axis-ok" />}>
      {end === 'date' ? (
        <RefField label={label} value={text} onInput={setText} onPick={() => setPicking(true)} testId="sparkline-axis-value" autofocus />
      ) : (
        <label class="mv-field">
          <span>{label}</span>
          <input data-testid="sparkline-axis-value" data-autofocus="" value={text} onInput={(e) => setText((e.target as HTMLInputElement).value)} />
        </label>
      )}
      <Problem text={problem} />
    </Modal>
  );
}

registerDialog('sparklines', SparklinesDialog);
registerDialog('sparklineSingle', SingleDialog);
registerDialog('sparklineHidden', HiddenDialog);
registerDialog('sparklineAxis', AxisDialog);
