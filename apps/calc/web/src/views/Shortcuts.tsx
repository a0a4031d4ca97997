import { useEffect, useMemo } from 'preact/hooks';
import { i18n } from '../i18n';
import { holdKeys, type Command } from './commands';
import { Modal } from './dialogs/kit';
import { DialogRouter } from './dialogs/Router';
import { EXTRA_HELP, shortcutTable } from './shortcutTable';
import { comboLabel, groupEntries, matchShortcut, normalizeEvent, targetContext } from './shortcuts';
import { isTextField } from '../store/keyGate';
import { keepFocusHome } from './focusReturn';
import { useCalcStore, useT } from './useStore';

/** Installs the window's shortcut table; mounts the help dialog and the dialog router. */
export function Shortcuts(props: { commands: Map<string, Command>; help: boolean; closeHelp: () => void }) {
  const t = useT();
  const store = useCalcStore();
  // Keys typed while a command is still under way wait for it, or for the dialog it opens.
  const hold = (work: Promise<unknown>) => holdKeys(store, work);
  const table = useMemo(() => shortcutTable(props.commands, t, hold), [props.commands, i18n.language]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (matchShortcut(table, e, targetContext(e.target))) e.preventDefault();
      // Select All belongs to text fields and the grid; elsewhere (a ribbon
      // button, a tab) it would select the page's own words.
      else if (!e.defaultPrevented && normalizeEvent(e) === 'mod+a' && !isTextField(e.target)) e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [table]);
  // Keys never fall to the page's body, where no shortcut of the grid's takes them.
  useEffect(() => keepFocusHome(document.body), []);
  const groups = props.help
    ? groupEntries(
        [...table.map((e) => ({ combo: e.combo, label: e.label, group: e.group })), ...EXTRA_HELP.map(([combo, label, group]) => ({ combo, label: t(label), group: t(group) }))],
        t('sc.group.general'),
      )
    : [];
  return (
    <>
      {props.help && (
        <Modal title={t('shortcuts.title')} onClose={props.closeHelp} testId="shortcut-help" wide>
          <div class="mv-help-groups">
            {groups.map((g) => (
              <section key={g.group}>
                <h3>{g.group}</h3>
                <dl>
                  {g.items.map((i) => (
                    <div key={i.combo + i.label} class="mv-help-row">
                      <dt>
                        <kbd>{comboLabel(i.combo, i18n.language)}</kbd>
                      </dt>
                      <dd>{i.label}</dd>
                    </div>
                  ))}
                </dl>
              </section>
            ))}
          </div>
        </Modal>
      )}
      <DialogRouter />
    </>
  );
}
