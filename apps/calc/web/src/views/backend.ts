// The window's shell, for the views and the features' views that use its services.

import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ShellBackend } from '../protocol/shell';

export const BackendContext = createContext<ShellBackend | null>(null);

/** The window's shell; null outside the desktop program. */
export function useBackend(): ShellBackend | null {
  return useContext(BackendContext);
}
