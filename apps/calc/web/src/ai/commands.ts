// The AI assistant's commands: its pane and its settings, where the window has an assistant.

import type { Command, FrameUi } from '../views/commands';

export function aiCommands(ui: FrameUi): Command[] {
  return [
    { id: 'aiAssistant', label: 'cmd.aiAssistant', title: 'ai.pane.tooltip', shortcut: 'Mod+Shift+A', run: () => ui.ai?.toggle(), enabled: () => !!ui.ai, pressed: () => ui.ai?.open() ?? false, testId: 'ai-assistant' },
    { id: 'options', label: 'cmd.options', run: () => ui.ai?.settings(), enabled: () => !!ui.ai },
  ];
}
