// Grouping of a number or date field: the bounds with their "automatic"
// boxes, and the interval or the date levels with a day count.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { daysApply, DATE_LEVELS, groupingCommand, groupingInitial, toggleLevel, withItemBounds, type GroupingState } from './grouping';
import { Check, Footer } from './ui';
import type { ApplyCommand, LoadItems, PivotInfo } from './types';
import './dialogs.css';

export interface GroupingProps {
  info: PivotInfo | null;
  /** The cache field grouped. */
  field: number;
  items: LoadItems;
  onApply: ApplyCommand;
  onClose: () => void;
}

export function GroupingDialog(props: GroupingProps) {
  const t = useT();
  const { info } = props;
  const [s, setS] = useState<GroupingState | null>(() => (info ? groupingInitial(info, props.field) : null));
  const ready = !!s;
  useEffect(() => {
    if (!s && info) setS(groupingInitial(info, props.field));
  }, [info]);
  useEffect(() => {
    if (!ready) return;
    let alive = true;
    props.items(props.field).then(
      (list) => alive && setS((cur) => cur && withItemBounds(cur, list)),
      () => undefined,
    );
    return () => {
      alive = false;
    };
  }, [ready]);
  if (!info || !s) return null;
  const set = (patch: Partial<GroupingState>) => setS({ ...s, ...patch });
  const cmd = groupingCommand(s, info, props.field);
  const ok = cmd
    ? () => {
        props.onClose();
        void props.onApply(cmd);
      }
    : null;
  const placeholder = s.date ? 'yyyy-mm-dd' : undefined;
  return (
    <Modal title={t('calc.pivot.group.title')} onClose={props.onClose} testId="pivot-group-dialog" footer={<Footer onOk={ok} onClose={props.onClose} />}>
      <fieldset class="mv-pv-section">
        <legend>{t('calc.pivot.group.auto')}</legend>
        <div class="mv-pv-grid">
          <label for="mv-pv-group-start">{t('calc.pivot.group.start')}</label>
          <div class="mv-pv-inline">
            <input id="mv-pv-group-start" data-testid="pivot-group-start" placeholder={placeholder} disabled={s.autoStart} value={s.start} onInput={(e) => set({ start: (e.target as HTMLInputElement).value })} />
            <Check label={t('calc.pivot.group.autoStart')} checked={s.autoStart} onChange={(v) => set({ autoStart: v })} testId="pivot-group-auto-start" />
          </div>
          <label for="mv-pv-group-end">{t('calc.pivot.group.end')}</label>
          <div class="mv-pv-inline">
            <input id="mv-pv-group-end" data-testid="pivot-group-end" placeholder={placeholder} disabled={s.autoEnd} value={s.end} onInput={(e) => set({ end: (e.target as HTMLInputElement).value })} />
            <Check label={t('calc.pivot.group.autoEnd')} checked={s.autoEnd} onChange={(v) => set({ autoEnd: v })} testId="pivot-group-auto-end" />
          </div>
        </div>
      </fieldset>
      {s.date ? (
        <>
          <div class="mv-field">
            <span id="mv-pv-group-by">{t('calc.pivot.group.by')}</span>
            <div class="mv-pv-list" role="listbox" aria-multiselectable="true" aria-labelledby="mv-pv-group-by" data-testid="pivot-group-levels">
              {DATE_LEVELS.map((l) => (
                <div key={l} class="mv-pv-row" role="option" aria-selected={s.by.includes(l)} tabIndex={0} onClick={() => setS(toggleLevel(s, l))} onKeyDown={(e) => (e.key === ' ' || e.key === 'Enter') && (e.preventDefault(), setS(toggleLevel(s, l)))}>
                  <span class="mv-pv-text">{t(`calc.pivot.group.level.${l}`)}</span>
                </div>
              ))}
            </div>
          </div>
          <label class="mv-pv-inline">
            <span>{t('calc.pivot.group.days')}</span>
            <input type="number" min={1} data-testid="pivot-group-days" disabled={!daysApply(s)} value={s.days} onInput={(e) => set({ days: (e.target as HTMLInputElement).value })} />
          </label>
        </>
      ) : (
        <label class="mv-pv-inline">
          <span>{t('calc.pivot.group.interval')}</span>
          <input data-testid="pivot-group-interval" value={s.interval} onInput={(e) => set({ interval: (e.target as HTMLInputElement).value })} />
        </label>
      )}
    </Modal>
  );
}
