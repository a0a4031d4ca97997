// Recommended PivotTables: the suggestions for the data around the active
// cell, each with a preview; OK or a double click makes the chosen one on a
// new sheet.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../../views/dialogs/kit';
import { useT } from '../../views/useStore';
import { Footer } from './ui';
import type { ApplyCommand, PivotCommand, PivotSourceSpec, Recommendation } from './types';
import './dialogs.css';

export interface RecommendedProps {
  /** The current region of the active cell; null when there is none (the list is then empty). */
  source: PivotSourceSpec | null;
  /** Sends "recommendPivots"; a rejection (the caller's toast) shows an empty list. */
  recommend: (source: PivotSourceSpec) => Promise<Recommendation[]>;
  onApply: ApplyCommand;
  onClose: () => void;
}

export const createCommand = (source: PivotSourceSpec, r: Recommendation): PivotCommand => ({ type: 'createPivot', source, target: { kind: 'newSheet' }, fields: r.fields });

export function RecommendedDialog(props: RecommendedProps) {
  const t = useT();
  const [list, setList] = useState<Recommendation[] | null>(props.source ? null : []);
  const [picked, setPicked] = useState(0);
  useEffect(() => {
    if (!props.source) return;
    let alive = true;
    props.recommend(props.source).then(
      (l) => alive && setList(l),
      () => alive && setList([]),
    );
    return () => {
      alive = false;
    };
  }, []);
  const chosen = list?.[picked];
  const create = props.source && chosen ? () => (props.onClose(), void props.onApply(createCommand(props.source!, chosen))) : null;
  return (
    <Modal title={t('calc.pivot.recommended.title')} onClose={props.onClose} testId="pivot-recommended" wide footer={<Footer onOk={create} onClose={props.onClose} />}>
      {list === null ? (
        <p>{t('calc.pivot.loading')}</p>
      ) : list.length === 0 ? (
        <p>{t('calc.pivot.recommendedNone')}</p>
      ) : (
        <div class="mv-pv-recommended">
          <div class="mv-pv-list" role="listbox" aria-label={t('calc.pivot.recommended.title')} style={{ height: '320px' }}>
            {list.map((r, i) => (
              <div key={i} class={`mv-pv-rec${i === picked ? ' mv-pv-rec-on' : ''}`} role="option" aria-selected={i === picked} tabIndex={0} onClick={() => setPicked(i)} onDblClick={() => (setPicked(i), props.source && (props.onClose(), void props.onApply(createCommand(props.source, r))))}>
                {r.title}
              </div>
            ))}
          </div>
          <table class="mv-pv-preview" data-testid="pivot-recommended-preview">
            <tbody>
              {(chosen?.preview ?? []).map((row, ri) => (
                <tr key={ri}>
                  {row.map((cell, ci) => (
                    <td key={ci} style={{ fontWeight: ri === 0 ? 'bold' : undefined, textAlign: ci === 0 ? 'left' : 'right' }}>
                      {cell}
                    </td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </Modal>
  );
}
