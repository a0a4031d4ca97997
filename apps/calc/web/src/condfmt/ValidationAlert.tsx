// The alert a refused cell entry shows: Stop (Retry, Cancel), Warning (Yes,
// No, Cancel) or Information (OK, Cancel). Titles and messages come from the
// workbook and are shown as text, line breaks kept.

import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import type { ErrorStyle, ValidationAlert } from './validation';
import './condfmt.css';

const BADGES: Record<ErrorStyle, { glyph: string; color: string }> = {
  stop: { glyph: '✕', color: '#d13438' },
  warning: { glyph: '!', color: '#c19c00' },
  information: { glyph: 'i', color: '#0078d4' },
};

type Answer = 'accept' | 'retry' | 'cancel';

/** The buttons of each style, first the default one. */
const BUTTONS: Record<ErrorStyle, { label: string; answer: Answer }[]> = {
  stop: [
    { label: 'calc.dv.alert.retry', answer: 'retry' },
    { label: 'common.cancel', answer: 'cancel' },
  ],
  warning: [
    { label: 'calc.dv.alert.yes', answer: 'accept' },
    { label: 'calc.dv.alert.no', answer: 'retry' },
    { label: 'common.cancel', answer: 'cancel' },
  ],
  information: [
    { label: 'common.ok', answer: 'accept' },
    { label: 'common.cancel', answer: 'cancel' },
  ],
};

export function ValidationAlertView() {
  const t = useT();
  const store = useCalcStore();
  const alert = useStoreSlice((s) => s.validationAlert as ValidationAlert | null);
  if (!alert) return null;
  const style = BADGES[alert.style] ? alert.style : 'stop';
  const badge = BADGES[style];
  const answer = (a: Answer) => store.editing.answerValidation(a);
  return (
    <Modal
      title={alert.title ?? t('calc.dv.alert.title')}
      onClose={() => answer('cancel')}
      testId="validation-alert"
      attrs={{ 'data-style': style }}
      footer={BUTTONS[style].map((b, i) => (
        <button key={b.answer} type="button" class={i === 0 ? 'mv-primary' : undefined} data-autofocus={i === 0 ? true : undefined} data-answer={b.answer} onClick={() => answer(b.answer)}>
          {t(b.label)}
        </button>
      ))}
    >
      <div class="mv-dv-alert">
        <span class="mv-dv-badge" aria-hidden="true" style={{ background: badge.color }}>
          {badge.glyph}
        </span>
        <div>
          <p class="mv-dv-message">{alert.message}</p>
          {style === 'warning' && <p>{t('calc.dv.alert.continue')}</p>}
        </div>
      </div>
    </Modal>
  );
}
