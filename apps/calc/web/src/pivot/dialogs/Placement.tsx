// Move PivotTable, Change PivotTable Data Source and Show Report Filter
// Pages.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { ChoiceList } from '../../views/dialogs/ChoiceList';
import { useT } from '../../views/useStore';
import { filterPagesCommand, moveCommand, moveInitial, pageFields, sourceCommand, sourceInitial, type MoveState } from './placement';
import type { SheetName } from '../../formula/sheetRefs';
import { Footer, Radio } from './ui';
import type { ApplyCommand, PivotCommand, PivotInfo } from './types';
import './dialogs.css';

export interface PlacementProps {
  info: PivotInfo | null;
  /** The workbook's sheets by id and name, and the active sheet's id (a reference without a sheet means it). */
  sheets: SheetName[];
  activeSheet: number;
  onApply: ApplyCommand;
  onClose: () => void;
}

const okOf = (cmd: PivotCommand | null, props: { onApply: ApplyCommand; onClose: () => void }) =>
  cmd
    ? () => {
        props.onClose();
        void props.onApply(cmd);
      }
    : null;

export function MovePivotDialog(props: PlacementProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<MoveState | null>(() => (info ? moveInitial(info, props.sheets, props.activeSheet) : null));
  useEffect(() => {
    if (!s && info) setS(moveInitial(info, props.sheets, props.activeSheet));
  }, [info]);
  if (!info || !s) return null;
  const ok = okOf(moveCommand(s, info, props.sheets, props.activeSheet), props);
  return (
    <Modal title={t('calc.pivot.move.title')} onClose={props.onClose} testId="pivot-move" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <p>{t('calc.pivot.move.where')}</p>
      <Radio name="mv-pv-move" label={t('calc.pivot.move.newSheet')} checked={s.newSheet} onChange={() => setS({ ...s, newSheet: true })} testId="pivot-move-new" />
      <Radio name="mv-pv-move" label={t('calc.pivot.move.existing')} checked={!s.newSheet} onChange={() => setS({ ...s, newSheet: false })} testId="pivot-move-existing" />
      <label class="mv-pv-inline">
        <span>{t('calc.pivot.move.location')}</span>
        <input data-autofocus data-testid="pivot-move-location" disabled={s.newSheet} value={s.location} onInput={(e) => setS({ ...s, location: (e.target as HTMLInputElement).value })} />
      </label>
    </Modal>
  );
}

export function ChangeSourceDialog(props: PlacementProps) {
  const t = useT();
  const { info } = props;
  const [text, setText] = useState<string | null>(() => (info ? sourceInitial(info) : null));
  useEffect(() => {
    if (text === null && info) setText(sourceInitial(info));
  }, [info]);
  if (!info || text === null) return null;
  const ok = okOf(sourceCommand(text, info, props.sheets, props.activeSheet), props);
  return (
    <Modal title={t('calc.pivot.source.title')} onClose={props.onClose} testId="pivot-change-source" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <p>{t('calc.pivot.source.choose')}</p>
      <label class="mv-pv-inline">
        <span>{t('calc.pivot.source.range')}</span>
        <input data-autofocus data-testid="pivot-change-source-text" value={text} onInput={(e) => setText((e.target as HTMLInputElement).value)} />
      </label>
    </Modal>
  );
}

export interface FilterPagesProps {
  info: PivotInfo | null;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function FilterPagesDialog(props: FilterPagesProps) {
  const t = useT();
  const { info } = props;
  const [field, setField] = useState<number | null>(null);
  if (!info) return null;
  const pages = pageFields(info);
  const chosen = field ?? pages[0]?.field ?? null;
  const ok = okOf(filterPagesCommand(info, chosen), props);
  return (
    <Modal title={t('calc.pivot.pages.title')} onClose={props.onClose} testId="pivot-filter-pages" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <label class="mv-field">
        <span>{t('calc.pivot.pages.of')}</span>
        <ChoiceList
          rows={Math.max(2, Math.min(8, pages.length))}
          autofocus
          label={t('calc.pivot.pages.of')}
          testId="pivot-filter-pages-field"
          value={chosen === null ? null : String(chosen)}
          items={pages.map((p) => ({ value: String(p.field), label: p.name }))}
          onChange={(v) => setField(Number(v))}
        />
      </label>
    </Modal>
  );
}
