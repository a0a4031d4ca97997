import { useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ShellBackend } from '../protocol/shell';
import { Backstage } from './Backstage';
import { makeCommands, type FrameUi } from './commands';
import { Ribbon, RibbonItemView } from './ribbon/Ribbon';
import { ribbonTabs } from './ribbon/tabs';
import { SheetTabs } from './SheetTabs';
import { Shortcuts } from './Shortcuts';
import { StatusBar } from './StatusBar';
import { Toasts } from './Toasts';
import { BackendContext } from './backend';
import { RecoveryBanner, SaveQuestion, SessionContext } from './Session';
import { GridView } from './GridView';
import { FormulaBar } from './Editors';
import { useCalcStore, useStoreSlice, useT } from './useStore';
import { BottomSheet, CompactContext } from './dialogs/kit';
import { LanguageSelect } from './ribbon/Ribbon';
import { ReportDialog, ReportServiceContext, useReportAvailable } from './Report';
import { SlotViews } from './slots';

const COMPACT_MAX = 899;

function forcedCompact(): boolean | null {
  const f = (window as unknown as { __MOLVANE_FORCE_COMPACT__?: unknown }).__MOLVANE_FORCE_COMPACT__;
  return f === true || f === false ? f : null;
}

function useCompact(): boolean {
  const read = () => forcedCompact() ?? window.innerWidth <= COMPACT_MAX;
  const [compact, setCompact] = useState(read);
  useEffect(() => {
    const update = () => setCompact(read());
    window.addEventListener('resize', update);
    window.addEventListener('molvane:force-compact', update);
    return () => {
      window.removeEventListener('resize', update);
      window.removeEventListener('molvane:force-compact', update);
    };
  }, []);
  useEffect(() => {
    if (compact) document.documentElement.setAttribute('data-compact', '');
    else document.documentElement.removeAttribute('data-compact');
  }, [compact]);
  return compact;
}

/** Raises a keyboard command as though its keys were pressed, so it takes the shortcut's path. */
export function raiseCombo(combo: string): void {
  const parts = combo.split('+');
  const key = parts.pop()!;
  const has = (m: string) => parts.some((p) => p.toLowerCase() === m);
  window.dispatchEvent(
    new KeyboardEvent('keydown', { key: key.length === 1 ? key.toLowerCase() : key, ctrlKey: has('mod'), altKey: has('alt'), shiftKey: has('shift'), bubbles: true, cancelable: true }),
  );
}

function CompactBars(props: { commands: ReturnType<typeof makeCommands>; onFile: () => void; onHelp: () => void }) {
  const t = useT();
  const [more, setMore] = useState(false);
  const name = useStoreSlice((s) => s.name);
  const dirty = useStoreSlice((s) => s.dirty);
  const tabs = useMemo(() => ribbonTabs(), []);
  const [active, setActive] = useState('home');
  const tab = tabs.find((x) => x.id === active) ?? tabs[0];
  const report = useContext(ReportServiceContext);
  const canReport = useReportAvailable();
  const undo = props.commands.get('undo')!;
  const redo = props.commands.get('redo')!;
  return (
    <>
      <div class="mv-compact-top" data-testid="compact-topbar">
        <button type="button" class="mv-file-btn" aria-label={t('ribbon.file')} onClick={props.onFile}>
          ☰
        </button>
        <span class="mv-doctitle">{`${name ?? t('doc.untitled')}${dirty ? ' •' : ''}`}</span>
        <RibbonItemView item={undo.id} commands={props.commands} />
        <RibbonItemView item={redo.id} commands={props.commands} />
        <button type="button" data-testid="compact-more" onClick={() => setMore(true)}>
          {t('compact.more')}
        </button>
      </div>
      {more && (
        <BottomSheet title={t('compact.moreSheet')} onClose={() => setMore(false)} testId="more-sheet">
          <div class="mv-more-list">
            <button type="button" disabled>
              {t('backstage.options')}
            </button>
            <button
              type="button"
              onClick={() => {
                setMore(false);
                props.onHelp();
              }}
            >
              {t('cmd.shortcuts')}
            </button>
            {canReport && (
              <button
                type="button"
                data-testid="more-report"
                onClick={() => {
                  setMore(false);
                  report?.open();
                }}
              >
                {t('report.menu')}
              </button>
            )}
            <LanguageSelect />
          </div>
        </BottomSheet>
      )}
      <div class="mv-command-bar" data-testid="command-bar" aria-label={t('compact.commandBar')}>
        <div class="mv-cb-tabs">
          {tabs.map((x) => (
            <button key={x.id} type="button" aria-pressed={x.id === tab.id} onClick={() => setActive(x.id)}>
              {t(x.label)}
            </button>
          ))}
        </div>
        <div class="mv-cb-items">
          {tab.groups.flatMap((g, gi) => g.items.map((it, i) => <RibbonItemView key={`${gi}-${i}`} item={it} commands={props.commands} />))}
        </div>
      </div>
    </>
  );
}

/** The window's frame: ribbon, formula bar, grid, sheet tabs, status bar, toasts, dialogs. */
export function Frame({ backend }: { backend: ShellBackend | null }) {
  const store = useCalcStore();
  const compact = useCompact();
  const session = useContext(SessionContext);
  const [backstage, setBackstage] = useState<string | null>(null);
  const [help, setHelp] = useState(false);
  const [formulaBar, setFormulaBar] = useState(true);
  const [collapsed, setCollapsed] = useState(false);
  const [renaming, setRenaming] = useState<number | null>(null);
  const formulaBarRef = useRef(formulaBar);
  formulaBarRef.current = formulaBar;
  const ai = backend?.ai ?? null;
  const ui: FrameUi = useMemo(
    () => ({
      openBackstage: (page = 'home') => setBackstage(page),
      closeBackstage: () => setBackstage(null),
      openHelp: () => setHelp(true),
      toggleFormulaBar: () => setFormulaBar((v) => !v),
      formulaBarShown: () => formulaBarRef.current,
      toggleRibbonCollapsed: () => setCollapsed((v) => !v),
      newWindow: () => {
        const done = session ? session.guard.runNew(() => store.newFile()) : backend?.windows.newWindow();
        void done?.catch((e: unknown) => store.pushError(e));
      },
      closeWindow: () => {
        if (!session?.guard.closeWindow()) void backend?.windows.closeWindow().catch(() => {});
      },
      openFile: () => {
        const done = session ? session.guard.runOpen(() => store.openFile()) : store.openFile();
        void done.catch((e: unknown) => store.pushError(e));
      },
      startRename: (sheet) => (compact ? store.openDialog({ kind: 'renameSheet', sheet }) : setRenaming(sheet)),
      ...(ai ? { ai: { toggle: () => ai.togglePanel(), open: () => ai.getState().panelOpen, settings: () => ai.openSettings() } } : {}),
    }),
    [backend, compact, session],
  );
  const commands = useMemo(() => makeCommands(store, ui), [store, ui]);
  useEffect(() => {
    const open = (e: Event) => {
      e.preventDefault();
      setBackstage(String((e as CustomEvent).detail ?? 'home'));
    };
    window.addEventListener('molvane:open-backstage', open);
    return () => window.removeEventListener('molvane:open-backstage', open);
  }, []);
  return (
    <BackendContext.Provider value={backend}>
    <CompactContext.Provider value={compact}>
      <div class={`mv-app${compact ? ' mv-compact' : ''}`} data-mv-app="">
        <RecoveryBanner />
        {compact ? (
          <CompactBars commands={commands} onFile={() => setBackstage('home')} onHelp={() => setHelp(true)} />
        ) : (
          <Ribbon commands={commands} collapsed={collapsed} onToggleCollapsed={() => setCollapsed((v) => !v)} onFile={() => setBackstage('home')} onHelp={() => setHelp(true)} />
        )}
        {formulaBar && <FormulaBar />}
        <SlotViews slot="bar" />
        <div class="mv-main-row">
          <GridView commands={commands} />
          <SlotViews slot="pane" />
        </div>
        <SheetTabs commands={commands} renaming={renaming} setRenaming={setRenaming} />
        <StatusBar />
        <Toasts />
        <SlotViews slot="overlay" />
        <SaveQuestion />
        <Shortcuts commands={commands} help={help} closeHelp={() => setHelp(false)} />
        <ReportDialog />
        <SlotViews slot="dialog" />
        {backstage && <Backstage page={backstage} onClose={() => setBackstage(null)} raise={raiseCombo} backend={backend} />}
      </div>
    </CompactContext.Provider>
    </BackendContext.Provider>
  );
}
