import { useEffect, useState } from 'preact/hooks';
import type { AiAssistant, AiState } from './assistant';
import { useBackend } from '../views/backend';

/** The window's assistant; null outside the desktop program. */
export function useAi(): AiAssistant | null {
  return (useBackend()?.ai as AiAssistant | null | undefined) ?? null;
}

/** The assistant's state, re-read on every change. */
export function useAiState(ai: AiAssistant | null): AiState | null {
  const [, bump] = useState(0);
  useEffect(() => (ai ? ai.subscribe(() => bump((n) => n + 1)) : undefined), [ai]);
  return ai ? ai.getState() : null;
}
