import { createContext } from 'preact';
import { useContext, useEffect, useState } from 'preact/hooks';
import type { AiAssistant, AiState } from './assistant';

export const AiContextHolder = createContext<AiAssistant | null>(null);

export function useAi(): AiAssistant | null {
  return useContext(AiContextHolder);
}

/** The assistant's state, re-read on every change. */
export function useAiState(ai: AiAssistant | null): AiState | null {
  const [, bump] = useState(0);
  useEffect(() => (ai ? ai.subscribe(() => bump((n) => n + 1)) : undefined), [ai]);
  return ai ? ai.getState() : null;
}
