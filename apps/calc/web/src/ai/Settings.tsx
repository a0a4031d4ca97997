// The Options dialog with its AI page: a draft of the settings is edited and
// only Save stores it; the typed key goes to the keyring, never to storage.

import { useEffect, useState } from 'preact/hooks';
import { Modal } from '../views/dialogs/kit';
import { useT } from '../views/useStore';
import { i18n } from '../i18n';
import { LANGUAGES, language } from '../i18n/languages';
import { AnthropicProvider, OpenAiProvider } from './providers';
import { EFFORTS, keyInClear, normalizeSettings, type AiSettings, type Effort } from './settings';
import { useAi, useAiState } from './hooks';
import { errorText } from './errors';

function baseValid(s: AiSettings): boolean {
  try {
    if (s.provider === 'anthropic') new AnthropicProvider(s.baseUrls.anthropic, '', fetch);
    else new OpenAiProvider(s.baseUrls.openai, '', fetch);
    return true;
  } catch {
    return false;
  }
}

export function AiSettingsDialog() {
  const ai = useAi();
  const st = useAiState(ai);
  if (!ai || !st?.settingsOpen) return null;
  return <Dialog />;
}

function Dialog() {
  const t = useT();
  const ai = useAi()!;
  const st = ai.getState();
  const [draft, setDraft] = useState<AiSettings>(() => st.settings);
  const [key, setKey] = useState('');
  const [result, setResult] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [other, setOther] = useState(false);
  const [allowed, setAllowed] = useState(false);
  useEffect(() => {
    void ai.loadKey();
  }, []);
  const p = draft.provider;
  const put = (patch: Partial<AiSettings>) => setDraft((d) => normalizeSettings({ ...d, ...patch }, LANGUAGES.map((l) => l.id)));
  const model = draft.models[p];
  const builtIn = ai.modelsOf(p);
  const showOther = other || !builtIn.some((m) => m.id === model);
  const valid = baseValid(draft);
  const origin = valid ? ai.providerOrigin(draft) : null;
  const name = ai.providerName(draft);
  const keyStored = st.hasKey === true && p === st.settings.provider;
  const reasoningOn = p === 'anthropic' || draft.reasoningModels.includes(model);
  const anyReasoning = p === 'anthropic' || draft.reasoningModels.length > 0;
  const toggleList = (list: 'visionModels' | 'reasoningModels', on: boolean) => {
    const cur = draft[list].filter((m) => m !== model);
    put({ [list]: on ? [...cur, model] : cur } as Partial<AiSettings>);
  };
  // A key must not travel in clear text to another machine.
  const clearKey = () => {
    if (!keyInClear(draft, key.trim() !== '' || (keyStored && p === 'openai'))) return null;
    try {
      return t('ai.settings.clearKey', { host: new URL(draft.baseUrls.openai).host });
    } catch {
      return null;
    }
  };
  const test = async () => {
    const refused = clearKey();
    if (refused) return setResult(refused);
    setBusy(true);
    setResult(t('ai.settings.testing'));
    try {
      setResult(await ai.test(draft, key));
    } finally {
      setBusy(false);
    }
  };
  const save = async () => {
    const refused = clearKey();
    if (refused) return setResult(refused);
    setBusy(true);
    setAllowed(false);
    try {
      // The window's policy learns the servers first: a refusal stores nothing.
      let added: string[] | null;
      try {
        added = await ai.allowServers(draft, key);
      } catch (e) {
        setResult(t('ai.settings.serversRefused', { detail: e instanceof Error ? e.message : String(e) }));
        return;
      }
      ai.saveSettings(draft);
      if (key.trim() !== '') await ai.setKey(key);
      // This window's policy was fixed when it loaded: a newly named server is
      // reachable from windows opened (or reloaded) from now on.
      if (added && added.length > 0) {
        setAllowed(true);
        setResult(t('ai.settings.serversAllowed'));
      } else ai.closeSettings();
    } catch (e) {
      setResult(errorText(e, t));
    } finally {
      setBusy(false);
    }
  };
  const overrides = draft.actionOverrides[p];
  const setOverride = (action: string, patch: { model?: string; effort?: Effort }) => {
    const next = { ...(overrides[action] ?? {}), ...patch };
    if (!next.model) delete next.model;
    if (!next.effort) delete next.effort;
    put({ actionOverrides: { ...draft.actionOverrides, [p]: { ...overrides, [action]: next } } });
  };
  const effortNote = p === 'anthropic' ? 'ai.settings.effortNote.anthropic' : reasoningOn ? 'ai.settings.effortNote.marked' : 'ai.settings.effortNote.other';
  return (
    <Modal
      title={t('ai.settings.title')}
      onClose={() => ai.closeSettings()}
      testId="settings-dialog"
      wide
      footer={
        <>
          <button type="button" data-testid="ai-test" disabled={busy || !valid} onClick={() => void test()}>
            {t('ai.settings.test')}
          </button>
          <button type="button" onClick={() => ai.closeSettings()}>
            {t('ai.settings.cancel')}
          </button>
          <button type="button" data-testid="ai-save" disabled={busy || !valid} onClick={() => void save()}>
            {t('ai.settings.save')}
          </button>
        </>
      }
    >
      <div class="mv-ai-settings" data-testid="ai-settings">
        <div role="tablist" class="mv-ai-tabs">
          <button type="button" role="tab" aria-selected="true">
            {t('ai.settings.tab.ai')}
          </button>
        </div>
        <div class="mv-ai-form">
          <label class="mv-check">
            <input type="checkbox" data-testid="ai-enabled" checked={draft.enabled} onChange={(e) => put({ enabled: (e.target as HTMLInputElement).checked })} /> {t('ai.settings.enabled')}
          </label>
          <p data-testid="ai-data-notice">{`${t('ai.pane.notice', { provider: name })} ${t('ai.settings.dataNotice')}`}</p>
          <label>
            {t('ai.settings.provider')}
            <select
              data-testid="ai-provider"
              value={p}
              onChange={(e) => {
                setKey('');
                setOther(false);
                put({ provider: (e.target as HTMLSelectElement).value as AiSettings['provider'] });
              }}
            >
              <option value="anthropic">{t('ai.settings.provider.anthropic')}</option>
              <option value="openai">{t('ai.settings.provider.openai')}</option>
            </select>
          </label>
          <label>
            {t('ai.settings.key')}
            <input
              type="password"
              data-testid="ai-key"
              autocomplete="off"
              value={key}
              placeholder={keyStored ? t('ai.settings.keySaved') : p === 'openai' ? t('ai.settings.keyOptional') : ''}
              onInput={(e) => setKey((e.target as HTMLInputElement).value)}
            />
          </label>
          <button
            type="button"
            data-testid="ai-forget-key"
            disabled={!keyStored}
            onClick={() =>
              void ai.forgetKey().then(() => setResult(t('ai.settings.keyRemoved')))
            }
          >
            {t('ai.settings.forgetKey')}
          </button>
          <small>{t('ai.settings.keyNote')}</small>
          <label>
            {t(p === 'anthropic' ? 'ai.settings.baseUrlAdvanced' : 'ai.settings.baseUrl')}
            <input
              type="text"
              data-testid="ai-base-url"
              aria-invalid={!valid}
              value={draft.baseUrls[p]}
              onInput={(e) => setDraft((d) => ({ ...d, baseUrls: { ...d.baseUrls, [p]: (e.target as HTMLInputElement).value } }))}
            />
          </label>
          {p === 'openai' && <small>{t('ai.settings.baseUrlNote')}</small>}
          <label>
            {t('ai.settings.model')}
            <select
              data-testid="ai-model"
              value={showOther ? '' : model}
              onChange={(e) => {
                const v = (e.target as HTMLSelectElement).value;
                if (v === '') setOther(true);
                else {
                  setOther(false);
                  put({ models: { ...draft.models, [p]: v } });
                }
              }}
            >
              {builtIn.map((m) => (
                <option value={m.id}>{m.name}</option>
              ))}
              <option value="">{t('ai.settings.other')}</option>
            </select>
          </label>
          {showOther && (
            <label>
              {t('ai.settings.modelId')}
              <input type="text" data-testid="ai-model-id" value={model} onInput={(e) => setDraft((d) => ({ ...d, models: { ...d.models, [p]: (e.target as HTMLInputElement).value } }))} />
            </label>
          )}
          {p === 'openai' && (
            <>
              <label class="mv-check">
                <input type="checkbox" data-testid="ai-vision" checked={draft.visionModels.includes(model)} onChange={(e) => toggleList('visionModels', (e.target as HTMLInputElement).checked)} />{' '}
                {t('ai.settings.vision')}
              </label>
              <label class="mv-check">
                <input
                  type="checkbox"
                  data-testid="ai-reasoning-flag"
                  checked={draft.reasoningModels.includes(model)}
                  onChange={(e) => toggleList('reasoningModels', (e.target as HTMLInputElement).checked)}
                />{' '}
                {t('ai.settings.reasoningFlag')}
              </label>
            </>
          )}
          <label>
            {t('ai.settings.maxTokens')}
            <input type="number" min={1} max={128000} value={draft.maxTokens} onChange={(e) => put({ maxTokens: Number((e.target as HTMLInputElement).value) })} />
          </label>
          <label>
            {t('ai.settings.temperature')}
            <input type="number" min={0} max={2} step={0.1} value={draft.temperature} onChange={(e) => put({ temperature: Number((e.target as HTMLInputElement).value) })} />
          </label>
          <label>
            {t('ai.settings.effort')}
            <select data-testid="ai-effort" disabled={!reasoningOn} value={draft.effort} onChange={(e) => put({ effort: (e.target as HTMLSelectElement).value as Effort })}>
              {EFFORTS.map((x) => (
                <option value={x}>{t(`ai.settings.effort.${x}`)}</option>
              ))}
            </select>
          </label>
          <small>{t(effortNote)}</small>
          <label>
            {t('ai.settings.replyIn')}
            <select data-testid="ai-reply-language" value={draft.replyLanguage} onChange={(e) => put({ replyLanguage: (e.target as HTMLSelectElement).value })}>
              <option value="ui">{t('ai.settings.replyUi', { language: language(i18n.language).native })}</option>
              <option value="document">{t('ai.settings.replyDocument')}</option>
              {LANGUAGES.map((l) => (
                <option value={l.id}>{l.native}</option>
              ))}
            </select>
          </label>
          {ai.actions().length > 0 && (
            <table data-testid="ai-actions-table">
              <caption>{t('ai.settings.actions')}</caption>
              <tbody>
                {ai.actions().map((a) => (
                  <tr data-testid="ai-action-row" data-action={a.id}>
                    <td>{a.label}</td>
                    <td>
                      <select value={overrides[a.id]?.model ?? ''} onChange={(e) => setOverride(a.id, { model: (e.target as HTMLSelectElement).value || undefined })}>
                        <option value="">{t('ai.settings.default', { model })}</option>
                        {overrides[a.id]?.model && !builtIn.some((m) => m.id === overrides[a.id]?.model) && <option value={overrides[a.id]!.model}>{overrides[a.id]!.model}</option>}
                        {builtIn.map((m) => (
                          <option value={m.id}>{m.name}</option>
                        ))}
                      </select>
                    </td>
                    <td>
                      <select
                        disabled={!anyReasoning}
                        value={overrides[a.id]?.effort ?? ''}
                        onChange={(e) => setOverride(a.id, { effort: ((e.target as HTMLSelectElement).value || undefined) as Effort | undefined })}
                      >
                        <option value="">{t('ai.settings.defaultEffort')}</option>
                        {EFFORTS.map((x) => (
                          <option value={x}>{t(`ai.settings.effort.${x}`)}</option>
                        ))}
                      </select>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          <label class="mv-check">
            <input type="checkbox" checked={draft.includeDocument} onChange={(e) => put({ includeDocument: (e.target as HTMLInputElement).checked })} /> {t('ai.settings.includeDocument')}
          </label>
          <p data-testid="ai-contacts">{origin ? t('ai.settings.contacts', { origin }) : t('ai.settings.invalidBase')}</p>
        </div>
      </div>
      {/* under the scrolling form, so that a test's or a save's answer shows wherever the form is scrolled */}
      <p data-testid="ai-test-result" role="status">
        {result ?? ''}
      </p>
      {allowed && ai.canOpenWindow() && (
        <button type="button" data-testid="ai-open-window" onClick={() => void ai.openWindow().catch(() => {})}>
          {t('ai.settings.openWindow')}
        </button>
      )}
    </Modal>
  );
}
