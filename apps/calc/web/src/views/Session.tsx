// The window's document session on screen: the recovery banner above the
// ribbon, the save question of the unsaved guard, the autosave status and
// the recent list of the File view.

import { createContext } from 'preact';
import { useContext, useEffect, useState } from 'preact/hooks';
import type { DocumentSession, RecentEntry, SessionState } from '../store/session';
import type { GuardState, UnsavedGuard } from '../store/guard';
import { i18n } from '../i18n';
import { useT } from './useStore';
import { Modal } from './dialogs/kit';

export interface SessionParts {
  session: DocumentSession;
  guard: UnsavedGuard;
}

export const SessionContext = createContext<SessionParts | null>(null);

const EMPTY: SessionState = { recent: [], recoveries: [], lastAutosave: null, keepAutosave: true };

function useExternal<T>(source: { getState(): T; subscribe(fn: () => void): () => void } | undefined, empty: T): T {
  const [value, setValue] = useState(() => (source ? source.getState() : empty));
  useEffect(() => {
    if (!source) return;
    const check = () => setValue(() => source.getState());
    check();
    return source.subscribe(check);
  }, [source]);
  return value;
}

export function useSession(): SessionState {
  return useExternal(useContext(SessionContext)?.session, EMPTY);
}

function useGuard(): GuardState {
  return useExternal<GuardState>(useContext(SessionContext)?.guard, { prompt: null });
}

/** Hours and minutes for today, else the day and short month before them. */
export function savedTimeText(ms: number, now: number, lang: string): string {
  const d = new Date(ms);
  const time = plainSpaces(d.toLocaleTimeString(lang, { hour: '2-digit', minute: '2-digit' }));
  if (new Date(now).toDateString() === d.toDateString()) return time;
  return `${plainSpaces(d.toLocaleDateString(lang, { day: 'numeric', month: 'short' }))} ${time}`;
}

// Newer locale data puts a narrow or thin space before "PM"; the interface
// fonts may lack it and draw a box, so it becomes a no-break space.
const plainSpaces = (text: string) => text.replace(/[\u2009\u202f]/g, '\u00a0');

export function RecoveryBanner() {
  const t = useT();
  const parts = useContext(SessionContext);
  const { recoveries } = useSession();
  const [busy, setBusy] = useState(false);
  if (!parts || recoveries.length === 0) return null;
  const act = (fn: () => Promise<unknown>) => async () => {
    setBusy(true);
    try {
      await fn();
    } finally {
      setBusy(false);
    }
  };
  const lang = i18n.language;
  return (
    <section class="mv-recovery" role="region" aria-label={t('recovery.region')} data-testid="recovery-banner">
      <strong>{t('recovery.title', { count: recoveries.length })}</strong>
      <ul>
        {recoveries.map((r) => {
          const name = r.name ?? t('doc.untitled');
          return (
            <li key={r.id}>
              <span class="mv-recovery-name">{name}</span>{' '}
              <span class="mv-muted">{t('recovery.autosaved', { time: savedTimeText(r.savedAt, Date.now(), lang) })}</span>
              <button type="button" disabled={busy} aria-label={t('recovery.restoreName', { name })} onClick={act(() => parts.session.restore(r.id))}>
                {t('recovery.restore')}
              </button>
              <button type="button" disabled={busy} aria-label={t('recovery.discardName', { name })} onClick={act(() => parts.session.discard(r.id))}>
                {t('recovery.discard')}
              </button>
            </li>
          );
        })}
      </ul>
      {recoveries.length > 1 && (
        <button type="button" disabled={busy} onClick={act(() => parts.session.discardAll())}>
          {t('recovery.discardAll')}
        </button>
      )}
    </section>
  );
}

/** "Save changes to {name}?" with Save, Don't save and Cancel. */
export function SaveQuestion() {
  const t = useT();
  const parts = useContext(SessionContext);
  const { prompt } = useGuard();
  if (!parts || !prompt) return null;
  const guard = parts.guard;
  return (
    <Modal
      title={t('unsaved.question', { name: prompt.name })}
      onClose={() => guard.choose('cancel')}
      testId="confirm-discard"
      footer={
        <>
          <button type="button" class="mv-primary" data-autofocus onClick={() => guard.choose('save')}>
            {t('unsaved.save')}
          </button>
          <button type="button" onClick={() => guard.choose('discard')}>
            {t('unsaved.dontSave')}
          </button>
          <button type="button" onClick={() => guard.choose('cancel')}>
            {t('common.cancel')}
          </button>
        </>
      }
    >
      <p>{t('unsaved.lost')}</p>
    </Modal>
  );
}

export function AutosaveStatus() {
  const t = useT();
  const { lastAutosave } = useSession();
  if (lastAutosave === null) return null;
  return (
    <span data-testid="status-autosave" title={t('status.autosavedHint')}>
      {t('status.autosaved', { time: savedTimeText(lastAutosave, Date.now(), i18n.language) })}
    </span>
  );
}

/** The File view's recent list; a pick opens through the shell's routing. */
export function RecentList(props: { onOpened: () => void }) {
  const t = useT();
  const parts = useContext(SessionContext);
  const { recent } = useSession();
  if (recent.length === 0) return <p class="mv-muted">{t('recent.empty')}</p>;
  const open = (e: RecentEntry) => {
    props.onOpened();
    void parts?.session.openRecent(e);
  };
  return (
    <ul class="mv-recent" data-testid="recent-list">
      {recent.map((e) => (
        <li key={`${e.path ?? ''}|${e.name}`}>
          <button type="button" title={e.path ?? e.name} onClick={() => open(e)}>
            {e.name}
          </button>
        </li>
      ))}
    </ul>
  );
}
