import { useEffect, useMemo } from 'preact/hooks';
import { CalcApi } from '../protocol/api';
import type { ShellBackend } from '../protocol/shell';
import { CalcStore } from '../store/store';
import { DocumentSession, desktopStorage, type Locks } from '../store/session';
import { UnsavedGuard, withXlsx } from '../store/guard';
import { i18n, t } from '../i18n';
import { ReportService, reportAddress } from '../report/service';
import { ReportServiceContext } from './Report';
import { StoreContext } from './useStore';
import { SessionContext } from './Session';
import { Frame } from './Frame';

function localStore(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The window's root: the document session wraps the shell backend before the store talks through it. */
export function App({ backend }: { backend: ShellBackend }) {
  const parts = useMemo(() => {
    const session = new DocumentSession(backend, {
      t,
      storage: desktopStorage(backend, t),
      target: document,
      doc: document,
      locks: ((navigator as unknown as { locks?: Locks }).locks ?? null) as Locks | null,
      local: localStore(),
      // Only an opened workbook keeps the remote place it came from: a text
      // import, a new document or a recovery copy drops it, so a plain Save
      // never overwrites another document's remote file.
      onReplaced: (type) => {
        backend.connections.documentReplaced(type === 'openXlsx');
        backend.ai?.documentReplaced();
      },
    });
    const store = new CalcStore(new CalcApi(session.backend), backend, t);
    const guard = new UnsavedGuard(
      backend,
      {
        dirty: () => store.getState().dirty,
        name: () => store.getState().name,
        save: async (name) => (await store.saveFile(name === undefined ? undefined : withXlsx(name))) && !store.getState().dirty,
        discard: () => session.discardChanges(),
      },
      () => t('doc.untitled'),
    );
    session.attach({
      openFile: (file) => store.openBytes(file),
      restore: (json, name) => store.restoreRecovery(json, name),
      confirmReplace: async () => (await guard.ensureSaved()) === 'proceed',
      saveAs: async (name) => (await store.saveFile(withXlsx(name))) && !store.getState().dirty,
      onError: (e) => store.pushError(e),
    });
    backend.connections.attachSession({
      openFile: async (file, discard) => (discard === true || (await guard.ensureSaved()) === 'proceed') && store.openBytes(file),
      saveAs: async (name) => (await store.saveFile(name, true)) && !store.getState().dirty,
    });
    const report = new ReportService({
      storage: localStore(),
      fetch: (input, init) => fetch(input, init),
      now: () => Date.now(),
      online: () => navigator.onLine !== false,
      locale: () => i18n.language,
      userAgent: navigator.userAgent,
      platform: navigator.platform,
      viewport: () => ({ width: window.innerWidth, height: window.innerHeight }),
    });
    report.attach(backend);
    // The page's statistics: counts only, never content.
    report.setDocStats(() => {
      let cells = 0;
      for (const row of store.caches.get(store.getState().activeSheet)?.cells.values() ?? []) cells += row.size;
      return { cells };
    });
    report.setAddress(reportAddress());
    return { store, session, guard, report };
  }, [backend]);
  const { store, session, guard, report } = parts;
  useEffect(() => {
    let stopped = false;
    const unwatch = guard.watchWindow();
    let last = '';
    const sync = () => {
      const title = store.title();
      if (title !== last) {
        last = title;
        void backend.setTitle(title);
      }
      guard.syncDirty();
    };
    let unsubscribe = () => {};
    // The title names the window's document, so it is first set once the
    // window's own empty document is in place (commands that need a
    // document are off until then); launch documents open only after it.
    void store.init().then(() => {
      if (stopped) return;
      sync();
      unsubscribe = store.subscribe(sync);
      session.start();
    });
    return () => {
      stopped = true;
      unsubscribe();
      unwatch();
      session.stop();
    };
  }, [parts]);
  return (
    <StoreContext.Provider value={store}>
      <SessionContext.Provider value={{ session, guard }}>
        <ReportServiceContext.Provider value={report}>
          <Frame backend={backend} />
        </ReportServiceContext.Provider>
      </SessionContext.Provider>
    </StoreContext.Provider>
  );
}
