// The problem report's dialog and the Help menu that opens it. The dialog
// reads the page's ReportService and calls its methods; it is left out of a
// capture of the window (data-report-exclude), so the picture shows what lies
// behind it.

import { createContext } from 'preact';
import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { LIMITS, codePoints, minutesLeft, outcomeText, shownPayload, type ReportKind, type Screenshot, type ShotMime } from '../report/model';
import type { ReportService, ReportState } from '../report/service';
import { Modal } from './dialogs/kit';
import { PopupMenu, type MenuEntry } from './Menu';
import { useT } from './useStore';

export const ReportServiceContext = createContext<ReportService | null>(null);

/** The service's state; redraws when it changes. */
function useReport(service: ReportService): ReportState {
  const [state, setState] = useState(service.getState());
  useEffect(() => {
    setState(service.getState());
    return service.subscribe(() => setState(service.getState()));
  }, [service]);
  return state;
}

/** Whether reports can be sent: only when the program's configuration names an address. */
export function useReportAvailable(): boolean {
  const service = useContext(ReportServiceContext);
  const [, redraw] = useState(0);
  useEffect(() => service?.subscribe(() => redraw((n) => n + 1)), [service]);
  return !!service?.available();
}

/** Re-renders every 30 s while `on`, so the waiting note counts down. */
function useTicker(on: boolean): number {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!on) return;
    const id = setInterval(() => setTick((n) => n + 1), 30_000);
    return () => clearInterval(id);
  }, [on]);
  return Date.now();
}

function readFile(file: File): Promise<string | null> {
  return new Promise((resolve) => {
    const r = new FileReader();
    r.onload = () => {
      const m = /^data:[^,]*;base64,(.*)$/s.exec(String(r.result));
      resolve(m ? m[1] : null);
    };
    r.onerror = () => resolve(null);
    r.readAsDataURL(file);
  });
}

function hostOf(address: string): string {
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}

const KINDS: [ReportKind, string][] = [
  ['bug', 'report.kind.bug'],
  ['feature', 'report.kind.feature'],
  ['question', 'report.kind.question'],
];

/** The dialog, when the service has it open. */
export function ReportDialog() {
  const service = useContext(ReportServiceContext);
  return service ? <ReportDialogFor service={service} /> : null;
}

function ReportDialogFor({ service }: { service: ReportService }) {
  const t = useT();
  const s = useReport(service);
  const [shotError, setShotError] = useState('');
  const [capturing, setCapturing] = useState(false);
  const fileRef = useRef<HTMLInputElement>(null);
  const now = useTicker(s.open && s.nextAllowedAt > Date.now());
  if (!s.open) return null;
  const d = s.draft;
  const sending = s.phase === 'sending';
  const wait = minutesLeft(s.nextAllowedAt, now);
  const close = () => service.close();
  const waitNote = wait > 0 && (
    <p class="mv-report-wait" data-testid="report-wait">
      {t('report.wait', { minutes: wait })}
    </p>
  );

  if (s.phase === 'done' && s.outcome?.kind === 'ok') {
    const o = s.outcome;
    return (
      <div data-report-exclude="">
        <Modal
          title={t('report.title')}
          onClose={close}
          testId="report-dialog"
          footer={
            <button type="button" class="mv-primary" data-autofocus onClick={close}>
              {t('common.close')}
            </button>
          }
        >
          <div data-testid="report-success">
            <p>{t('report.thanks', { number: o.number })}</p>
            <p>
              <a href={o.url} target="_blank" rel="noopener noreferrer">
                {t('report.openIssue')}
              </a>
            </p>
            {o.warnings.includes('screenshots not attached') && <p>{t('report.notAttached')}</p>}
            {waitNote}
          </div>
        </Modal>
      </div>
    );
  }

  const add = (shots: Screenshot[]) => {
    const problem = service.addScreenshots(shots);
    setShotError(problem ? t(problem[0] === 'report.v.size' ? 'report.v.sizeOf' : problem[0], problem[1]) : '');
  };
  const onFiles = async (input: HTMLInputElement) => {
    const files = [...(input.files ?? [])];
    input.value = '';
    const shots: Screenshot[] = [];
    let error = '';
    for (const f of files) {
      if (f.type !== 'image/png' && f.type !== 'image/jpeg') {
        error ||= t('report.v.type', { name: f.name });
        continue;
      }
      if (f.size > LIMITS.screenshotBytesMax) {
        error ||= t('report.v.sizeOf', { name: f.name });
        continue;
      }
      const data = await readFile(f);
      if (data !== null) shots.push({ name: f.name, mime: f.type as ShotMime, dataBase64: data });
    }
    add(shots);
    if (error) setShotError(error);
  };
  const capture = async () => {
    setCapturing(true);
    try {
      const { captureWindow } = await import('../report/capture');
      const shot = await captureWindow();
      if (shot) add([shot]);
      else setShotError(t('report.captureFailed'));
    } catch {
      setShotError(t('report.captureFailed'));
    } finally {
      setCapturing(false);
    }
  };
  const full = d.screenshots.length >= LIMITS.screenshotsMax;
  const fail = (k: keyof ReportState['failures']) =>
    s.failures[k] && (
      <span class="mv-report-fail" data-testid={`report-fail-${k}`}>
        {t(s.failures[k]!)}
      </span>
    );
  const error = s.outcome ? outcomeText(s.outcome, now, s.nextAllowedAt) : null;
  const preview = service.preview();
  const placeholder = d.kind === 'bug' ? 'report.ph.bug' : d.kind === 'feature' ? 'report.ph.feature' : 'report.ph.question';
  return (
    <div data-report-exclude="">
      <Modal
        title={t('report.title')}
        onClose={close}
        testId="report-dialog"
        wide
        footer={
          <>
            {sending && <span>{t('report.sending')}</span>}
            <button type="button" disabled={sending} onClick={close}>
              {t('common.cancel')}
            </button>
            <button type="button" class="mv-primary" data-testid="report-submit" disabled={sending || !d.understood || wait > 0} onClick={() => void service.submit()}>
              {t('report.submit')}
            </button>
          </>
        }
      >
        <fieldset class="mv-report-form" data-testid="report-form" disabled={sending}>
          <div class="mv-field" role="radiogroup" aria-label={t('report.type')}>
            <span>{t('report.type')}</span>
            <div class="mv-report-kinds">
              {KINDS.map(([k, label]) => (
                <label key={k} class="mv-check">
                  <input type="radio" name="mv-report-kind" checked={d.kind === k} onChange={() => service.update({ kind: k })} />
                  {t(label)}
                </label>
              ))}
            </div>
          </div>
          <label class="mv-field">
            <span>
              {t('report.titleLabel')} <small>{`${codePoints(d.title)}/${LIMITS.titleMax}`}</small>
            </span>
            <input
              data-testid="report-title"
              data-autofocus
              maxLength={LIMITS.titleMax}
              placeholder={t('report.ph.title')}
              value={d.title}
              onInput={(e) => service.update({ title: (e.target as HTMLInputElement).value })}
            />
            {fail('title')}
          </label>
          <label class="mv-field">
            <span>
              {t('report.description')} <small>{`${codePoints(d.description.trim())}/${LIMITS.descriptionMax}`}</small>
            </span>
            <textarea
              data-testid="report-description"
              rows={5}
              maxLength={4200}
              placeholder={t(placeholder)}
              value={d.description}
              onInput={(e) => service.update({ description: (e.target as HTMLTextAreaElement).value })}
            />
            {fail('description')}
          </label>
          {d.kind === 'bug' && (
            <label class="mv-field">
              <span>{t('report.steps')}</span>
              <textarea
                data-testid="report-steps"
                rows={3}
                placeholder={t('report.ph.steps')}
                value={d.steps}
                onInput={(e) => service.update({ steps: (e.target as HTMLTextAreaElement).value })}
              />
              {fail('steps')}
            </label>
          )}
          <label class="mv-field">
            <span>{t('report.email')}</span>
            <input
              data-testid="report-email"
              type="email"
              autoComplete="email"
              value={d.email}
              onInput={(e) => service.update({ email: (e.target as HTMLInputElement).value })}
            />
            <small>{t('report.emailHint')}</small>
            {fail('email')}
          </label>
          <div class="mv-field">
            <span>{t('report.screenshots')}</span>
            <div class="mv-report-shotbar">
              <button type="button" disabled={full} onClick={() => fileRef.current?.click()}>
                {t('report.addShot')}
              </button>
              <input ref={fileRef} type="file" hidden multiple accept="image/png,image/jpeg" data-testid="report-files" onChange={(e) => void onFiles(e.target as HTMLInputElement)} />
              <button type="button" data-testid="report-capture" disabled={full || capturing} onClick={() => void capture()}>
                {capturing ? t('report.capturing') : t('report.capture')}
              </button>
            </div>
            <small>{t('report.shotNote')}</small>
            <ul class="mv-report-shots" data-testid="report-shots">
              {d.screenshots.map((shot, i) => (
                <li key={`${i}-${shot.name}`}>
                  <img alt="" src={`data:${shot.mime};base64,${shot.dataBase64}`} />
                  <span>{shot.name}</span>
                  <button type="button" onClick={() => service.removeScreenshot(i)}>
                    {t('report.remove')}
                  </button>
                </li>
              ))}
            </ul>
            <span class="mv-report-fail" data-testid="report-shot-error">
              {shotError || (s.failures.screenshots ? t(s.failures.screenshots) : '')}
            </span>
          </div>
          <label class="mv-check">
            <input type="checkbox" data-testid="report-diagnostics" checked={d.includeDiagnostics} onChange={(e) => service.update({ includeDiagnostics: (e.target as HTMLInputElement).checked })} />
            {t('report.diagnostics')}
          </label>
          <small>{t('report.diagnosticsHint')}</small>
          <details class="mv-report-exact" data-testid="report-exact">
            <summary>{t('report.exact')}</summary>
            <pre data-testid="report-exact-json">{preview ? shownPayload(preview) : ''}</pre>
          </details>
          <p data-testid="report-public">{t('report.public', { host: hostOf(service.getAddress()) })}</p>
          <label class="mv-check">
            <input type="checkbox" data-testid="report-understood" checked={d.understood} onChange={(e) => service.update({ understood: (e.target as HTMLInputElement).checked })} />
            {t('report.understood')}
          </label>
          {fail('understood')}
          {waitNote}
          {error && (
            <p role="alert" class="mv-report-fail" data-testid="report-error">
              {t(error[0], error[1])}
            </p>
          )}
        </fieldset>
      </Modal>
    </div>
  );
}

/** The round "?" button at the ribbon's right end: report a problem (when configured) and the shortcuts. */
export function HelpMenu(props: { onShortcuts: () => void }) {
  const t = useT();
  const service = useContext(ReportServiceContext);
  const available = useReportAvailable();
  const ref = useRef<HTMLButtonElement>(null);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  const items: MenuEntry[] = [
    ...(available && service ? [{ id: 'reportProblem', label: t('report.menu'), run: () => service.open() }] : []),
    { id: 'shortcuts', label: t('cmd.shortcuts'), run: props.onShortcuts },
  ];
  return (
    <>
      <button
        ref={ref}
        type="button"
        class="mv-rb-btn mv-help-btn"
        data-testid="help-menu"
        aria-haspopup="menu"
        aria-expanded={!!at}
        aria-label={t('help.menu')}
        title={t('help.menu')}
        onClick={() => {
          if (at) return setAt(null);
          const r = ref.current!.getBoundingClientRect();
          setAt({ x: r.right - 200, y: r.bottom + 2 });
        }}
      >
        ?
      </button>
      {at && <PopupMenu x={at.x} y={at.y} label={t('help.menu')} items={items} onClose={() => setAt(null)} />}
    </>
  );
}
