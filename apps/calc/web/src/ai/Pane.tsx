// The assistant pane at the right of the grid: the actions, the prompt, the
// streamed turns with their apply buttons, the usage line and the export row.

import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useAi, useAiState } from './hooks';
import { CalcAdapter } from './calc';
import { IMAGE_TYPES, MAX_ATTACHMENTS, type AiAction, type AiTurn } from './assistant';
import { errorText } from './errors';
import { pictureFromFile, pictureUrl } from './pictures';
import { DOCUMENT_LIMIT, DOCUMENT_WARNING, tokenEstimate } from './context';
import { Markdown } from './markdown';
import { parseRangeRef } from '../tables/logic';
import './ai.css';

export function AiPane() {
  const ai = useAi();
  const st = useAiState(ai);
  const store = useCalcStore();
  const t = useT();
  const adapter = useMemo(() => new CalcAdapter({ store, t }), [store, t]);
  const actions = useMemo(() => adapter.actions(), [adapter]);
  const ask = useMemo(() => adapter.askAction(), [adapter]);
  useStoreSlice((s) => `${s.selection.anchor.row},${s.selection.anchor.col},${s.selection.focus.row},${s.selection.focus.col},${s.version},${s.activeSheet}`);
  useEffect(() => ai?.setActions([...actions, ask]), [ai, actions, ask]);
  useEffect(() => {
    if (!ai) return;
    // Mod+Shift+A anywhere, before the grid's own keys.
    const onKey = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.shiftKey && !e.altKey && e.key.toLowerCase() === 'a') {
        e.preventDefault();
        e.stopPropagation();
        ai.togglePanel();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [ai]);
  if (!ai || !st?.panelOpen) return null;
  return <PaneBody adapter={adapter} actions={actions} ask={ask} />;
}

function PaneBody({ adapter, actions, ask }: { adapter: CalcAdapter; actions: AiAction[]; ask: AiAction }) {
  const ai = useAi()!;
  const st = ai.getState();
  const t = useT();
  const store = useCalcStore();
  const [pending, setPending] = useState<AiAction | null>(null);
  const [text, setText] = useState('');
  const [note, setNote] = useState('');
  const [copied, setCopied] = useState<number | null>(null);
  const [pictureError, setPictureError] = useState('');
  const promptRef = useRef<HTMLTextAreaElement>(null);
  const fileRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const provider = ai.providerName();
  const ready = ai.ready();
  useEffect(() => promptRef.current?.focus(), []);
  useEffect(() => setNote(''), [st.turns.length]);
  useEffect(() => {
    const el = listRef.current;
    if (el) el.scrollTop = el.scrollHeight;
  }, [st.turns]);
  const run = async (action: AiAction, input: string) => {
    const ctx = await adapter.context(ai.getState().includeDocument);
    await ai.run(action, input, ctx, adapter.anchor());
  };
  // Chosen or pasted pictures wait in the assistant for the next question.
  const addPictures = async (files: File[]) => {
    setPictureError('');
    for (const file of files) {
      try {
        ai.attach(await pictureFromFile(file));
      } catch (e) {
        setPictureError(errorText(e, t));
      }
    }
  };
  const send = () => {
    const action = pending ?? ask;
    const input = text.trim();
    if (action.input?.required && input === '') return;
    setPending(null);
    setText('');
    void run(action, input);
  };
  const reasonOf = (a: AiAction) => a.unavailable?.() || (a.needsSelection && !adapter.hasSelection() ? t('ai.action.noSelection') : null);
  const size = adapter.documentSize();
  const shown = Math.min(size, DOCUMENT_LIMIT);
  const docNote = size > DOCUMENT_LIMIT ? 'ai.pane.docHuge' : size > DOCUMENT_WARNING ? 'ai.pane.docLarge' : 'ai.pane.docNote';
  const sendDisabled = !ready || ((pending ?? ask).input?.required === true && text.trim() === '');
  const saveConversation = () => {
    const md = ai.exportMarkdown();
    const now = new Date();
    const day = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    const url = URL.createObjectURL(new Blob([md], { type: 'text/markdown;charset=utf-8' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = `ai-conversation-${day}.md`;
    a.style.display = 'none';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
    setNote(t('ai.export.saved'));
  };
  return (
    <aside
      class="mv-ai-pane"
      data-testid="ai-pane"
      aria-label={t('ai.pane.title')}
      onKeyDown={(e) => {
        if (e.key === 'Escape' && !st.running) {
          e.preventDefault();
          ai.closePanel();
          store.focusGrid();
        }
      }}
    >
      <header class="mv-pane-head">
        <h2>{`✦ ${t('ai.pane.title')}`}</h2>
        <button type="button" title={t('ai.pane.settings')} aria-label={t('ai.pane.settings')} onClick={() => ai.openSettings()}>
          ⚙
        </button>
        <button type="button" aria-label={t('ai.pane.close')} onClick={() => ai.closePanel()}>
          ✕
        </button>
      </header>
      {!st.settings.enabled ? (
        <div class="mv-ai-block" data-testid="ai-off">
          <p>{t('ai.pane.off')}</p>
          <button type="button" onClick={() => ai.openSettings()}>
            {t('ai.pane.settingsButton')}
          </button>
        </div>
      ) : !ready ? (
        <div class="mv-ai-block" data-testid="ai-no-key">
          {st.hasKey === null ? (
            <p>{t('ai.pane.loading')}</p>
          ) : (
            <>
              <p>{t('ai.pane.noKey', { provider })}</p>
              <button type="button" onClick={() => ai.openSettings()}>
                {t('ai.pane.settingsButton')}
              </button>
            </>
          )}
        </div>
      ) : null}
      <p class="mv-ai-notice" data-testid="ai-pane-notice">
        {t('ai.pane.notice', { provider })}
      </p>
      <p data-testid="ai-context">{t('ai.pane.context', { what: adapter.selectionLabel() })}</p>
      <label class="mv-check">
        <input type="checkbox" data-testid="ai-include-document" checked={st.includeDocument} onChange={(e) => ai.setIncludeDocument((e.target as HTMLInputElement).checked)} />{' '}
        {t('ai.pane.includeDocument')}
      </label>
      {st.includeDocument && (
        <p data-testid="ai-doc-warning" class={size > DOCUMENT_WARNING ? 'mv-ai-warn' : ''}>
          {t(docNote, { chars: size, tokens: tokenEstimate(shown), provider })}
        </p>
      )}
      <div class="mv-ai-actions" data-testid="ai-actions">
        {actions.map((a) => {
          const reason = reasonOf(a);
          return (
            <button
              type="button"
              data-action={a.id}
              aria-pressed={pending?.id === a.id}
              disabled={!ready || st.running || !!reason}
              title={reason ?? a.label}
              onClick={() => {
                if (a.input) {
                  setPending(pending?.id === a.id ? null : a);
                  promptRef.current?.focus();
                } else void run(a, '');
              }}
            >
              {a.label}
            </button>
          );
        })}
      </div>
      <div class="mv-ai-turns" data-testid="ai-turns" ref={listRef}>
        {st.turns.map((turn) => (
          <Turn turn={turn} selection={() => adapter.selectionRange()} action={[...actions, ask].find((a) => a.id === turn.action)} copied={copied === turn.id} onCopy={() => void navigator.clipboard?.writeText(turn.text).then(() => setCopied(turn.id), () => {})} />
        ))}
      </div>
      <form
        class="mv-ai-prompt"
        onSubmit={(e) => {
          e.preventDefault();
          send();
        }}
      >
        {pending && (
          <div class="mv-ai-pending">
            {pending.label}
            <button type="button" aria-label="×" onClick={() => setPending(null)}>
              ×
            </button>
          </div>
        )}
        {st.attachments.length > 0 && (
          <div class="mv-ai-pictures" data-testid="ai-attachments">
            <span>{t('ai.pane.attached', { max: MAX_ATTACHMENTS })}</span>
            <ul>
              {st.attachments.map((im, i) => (
                <li key={`${i}:${im.data.length}:${im.label}`}>
                  <img src={pictureUrl(im)} alt={im.label} title={im.label} />
                  <button type="button" data-testid="ai-detach" aria-label={t('ai.pane.detach', { name: im.label })} title={t('ai.pane.detach', { name: im.label })} disabled={st.running} onClick={() => ai.detach(i)}>
                    ×
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
        {pictureError && (
          <p class="mv-ai-error" role="alert" data-testid="ai-attach-error">
            {pictureError}
          </p>
        )}
        <textarea
          ref={promptRef}
          rows={3}
          data-testid="ai-prompt"
          disabled={!ready}
          placeholder={pending?.input?.placeholder ?? t('ai.prompt.placeholder')}
          value={text}
          onInput={(e) => setText((e.target as HTMLTextAreaElement).value)}
          onPaste={(e) => {
            // A pasted picture is attached; pasted text goes into the prompt as usual.
            const files = [...(e.clipboardData?.files ?? [])].filter((f) => f.type.startsWith('image/'));
            if (files.length === 0) return;
            e.preventDefault();
            void addPictures(files);
          }}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === 'Enter' && !e.shiftKey) {
              e.preventDefault();
              if (!st.running && !sendDisabled) send();
            }
          }}
        />
        <div class="mv-ai-row">
          <select
            data-testid="ai-model-pick"
            disabled={st.running}
            value={st.settings.models[st.settings.provider]}
            onChange={(e) => ai.saveSettings({ models: { ...st.settings.models, [st.settings.provider]: (e.target as HTMLSelectElement).value } })}
          >
            {!ai.models().some((m) => m.id === st.settings.models[st.settings.provider]) && <option value={st.settings.models[st.settings.provider]}>{st.settings.models[st.settings.provider]}</option>}
            {ai.models().map((m) => (
              <option value={m.id}>{m.name}</option>
            ))}
          </select>
          <input
            ref={fileRef}
            type="file"
            hidden
            multiple
            accept={IMAGE_TYPES.join(',')}
            data-testid="ai-attach-file"
            onChange={(e) => {
              const input = e.target as HTMLInputElement;
              const files = [...(input.files ?? [])];
              input.value = '';
              void addPictures(files);
            }}
          />
          <button type="button" data-testid="ai-attach" disabled={!ready || st.running} title={t('ai.pane.attach')} onClick={() => fileRef.current?.click()}>
            {t('ai.pane.attach')}
          </button>
          {st.running ? (
            <button type="button" data-testid="ai-stop" onClick={() => ai.stop()}>
              {t('ai.pane.stop')}
            </button>
          ) : (
            <button type="submit" data-testid="ai-send" disabled={sendDisabled}>
              {t('ai.pane.send')}
            </button>
          )}
        </div>
      </form>
      <div class="mv-ai-usage" data-testid="ai-usage">
        {t('ai.pane.usage', { input: st.usage.input, output: st.usage.output })}
        {st.usage.cacheRead > 0 && ` (${st.usage.cacheRead})`}
        {st.turns.length > 0 && !st.running && (
          <button type="button" onClick={() => ai.clearConversation()}>
            {t('ai.pane.clear')}
          </button>
        )}
      </div>
      {st.turns.length > 0 && !st.running && (
        <div class="mv-ai-export" data-testid="ai-export">
          <button type="button" onClick={saveConversation}>
            {t('ai.export.save')}
          </button>
          <button type="button" onClick={() => void navigator.clipboard?.writeText(ai.exportMarkdown()).then(() => setNote(t('ai.export.copied')), () => {})}>
            {t('ai.export.copy')}
          </button>
          {note && <span role="status">{note}</span>}
        </div>
      )}
    </aside>
  );
}

function Turn({ turn, action, copied, onCopy, selection }: { turn: AiTurn; action?: AiAction; copied: boolean; onCopy: () => void; selection: () => string }) {
  const ai = useAi()!;
  const t = useT();
  const done = turn.status === 'done';
  const value = turn.value as Record<string, unknown> | string | undefined;
  return (
    <div class="mv-ai-turn" data-testid="ai-turn" data-status={turn.status}>
      <p class="mv-ai-q">{turn.prompt}</p>
      <p class="mv-ai-ctx">{turn.contextLabel}</p>
      {turn.images?.length ? <p class="mv-ai-meta" data-testid="ai-images">{t('ai.pane.images', { list: turn.images.join(', ') })}</p> : null}
      {turn.thinking && (
        <details>
          <summary>{t('ai.pane.thinking')}</summary>
          <p>{turn.thinking}</p>
        </details>
      )}
      {done && action?.tool && value && typeof value === 'object' ? (
        <Preview value={value} turn={turn} selection={selection} />
      ) : action?.tool && turn.status === 'streaming' ? (
        <p>{t('ai.pane.working')}</p>
      ) : (
        <div data-testid="ai-answer">{turn.text ? <Markdown text={turn.text} /> : turn.status === 'streaming' ? '…' : ''}</div>
      )}
      {turn.status === 'stopped' && <p>{t('ai.pane.stopped')}</p>}
      {turn.error && (
        <div role="alert" class="mv-ai-error" data-testid="ai-error">
          {turn.error}
          {turn.errorDetail && (
            <details>
              <summary>{t('ai.pane.details')}</summary>
              {turn.errorDetail}
            </details>
          )}
        </div>
      )}
      {turn.applied && <p data-testid="ai-applied">{turn.applied}</p>}
      {done && (
        <div class="mv-ai-apply">
          {(action?.apply ?? []).map((b, i) => {
            const reason = b.disabled?.(turn.value) ?? null;
            return (
              <button type="button" class={i === 0 ? 'mv-primary' : ''} data-testid="ai-apply" disabled={!!reason} title={reason ?? b.label} onClick={() => void ai.apply(turn.id, i)}>
                {b.label}
              </button>
            );
          })}
          {!action?.tool && (
            <button type="button" onClick={onCopy}>
              {copied ? t('ai.pane.copied') : t('ai.pane.copy')}
            </button>
          )}
        </div>
      )}
      {turn.document && <p class="mv-ai-meta">{t(`ai.doc.${turn.document}`)}</p>}
      <p class="mv-ai-meta">
        {t('ai.pane.model', { model: turn.model })}
        {turn.effort ? ` · reasoning: ${turn.effort}` : ''}
      </p>
      {(turn.usage.input > 0 || turn.usage.output > 0) && <p class="mv-ai-meta">{t('ai.pane.tokens', { input: turn.usage.input, output: turn.usage.output })}</p>}
    </div>
  );
}

/** A structured answer shown as data: formula as code, cells as a small table. */
function Preview({ value, turn, selection }: { value: Record<string, unknown>; turn: AiTurn; selection: () => string }) {
  const ai = useAi()!;
  const t = useT();
  if (typeof value.formula === 'string')
    return (
      <div data-testid="ai-preview">
        <code>{value.formula}</code>
        {typeof value.explanation === 'string' && <p>{value.explanation}</p>}
        {typeof value.error === 'string' && <p class="mv-ai-error">{value.error}</p>}
      </div>
    );
  if (Array.isArray(value.values)) {
    const rows = value.values as string[][];
    const cols = Math.max(...rows.map((r) => r.length));
    return (
      <div data-testid="ai-preview">
        {typeof value.explanation === 'string' && <p>{value.explanation}</p>}
        <table class="mv-ai-table">
          <tbody>
            {rows.slice(0, 15).map((r) => (
              <tr>
                {r.slice(0, 10).map((c) => (
                  <td>{c}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
        <p>{`${rows.length} rows × ${cols} columns`}</p>
        <label>
          {t('ai.pane.writeTo')}{' '}
          <input
            type="text"
            data-testid="ai-write-to"
            value={String(value.destination ?? '')}
            aria-invalid={value.destination ? !parseRangeRef(String(value.destination)) : false}
            onInput={(e) => ai.editValue(turn.id, { destination: (e.target as HTMLInputElement).value })}
          />
        </label>
        <button type="button" onClick={() => ai.editValue(turn.id, { destination: selection() })}>
          {t('ai.pane.useSelection')}
        </button>
      </div>
    );
  }
  if (typeof value.preset === 'string')
    return (
      <div data-testid="ai-preview">
        <p>
          <strong>{String(value.summary ?? '')}</strong>
        </p>
        {typeof value.title === 'string' && value.title !== '' && <p>{value.title}</p>}
        {typeof value.reason === 'string' && value.reason !== '' && <p>{value.reason}</p>}
      </div>
    );
  return <pre>{JSON.stringify(value, null, 2)}</pre>;
}

/** The status bar's chip while the assistant is on: a click opens or closes the pane. */
export function AiStatus() {
  const ai = useAi();
  const st = useAiState(ai);
  const t = useT();
  if (!ai || !st?.settings.enabled) return null;
  const provider = ai.providerName();
  return (
    <button type="button" class="mv-ai-chip" data-testid="ai-status" title={t('ai.status.tooltip', { provider })} onClick={() => ai.togglePanel()}>
      {t(st.running ? 'ai.status.working' : 'ai.status.chip', { provider })}
    </button>
  );
}
