// The page's face of the connections: the Backstage Open and Save As pages
// with the connection list and the remote file browser, the connection
// dialog, the password and conflict prompts, the notice, the busy line with
// Cancel and the status chip. Everything goes through the ConnectorManager.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useBackend } from '../views/backend';
import { Modal } from '../views/dialogs/kit';
import { i18n } from '../i18n';
import { useT } from '../views/useStore';
import { ConnectorManager, type ConnectionInput, type ManagerState } from './manager';
import {
  accepted,
  ancestors,
  checkServerUrl,
  formatSize as formatSizeLocal,
  joinPath,
  nameOf,
  normalizeError,
  originOf,
  sortEntries,
  withoutScheme,
  type Connection,
  type Entry,
} from './model';
import type { BackstagePageProps } from '../views/backstageParts';

function useManager(): [ConnectorManager | null, ManagerState | null] {
  const m = (useBackend()?.connections as ConnectorManager | undefined) ?? null;
  const [state, setState] = useState(() => (m ? m.getState() : null));
  useEffect(() => {
    if (!m) return;
    const check = () => setState(m.getState());
    check();
    return m.subscribe(check);
  }, [m]);
  return [m, state];
}

const isPlainHttp = (url: string) => /^http:/i.test(url);

// ---- the Backstage pages ----

export function ConnectionsPage(props: { mode: 'open' | 'save'; onLocal: () => void; onDone: () => void; suggestedName: string }) {
  const t = useT();
  const [m, st] = useManager();
  const [selected, setSelected] = useState<string | null>(null);
  const [editing, setEditing] = useState<Connection | 'new' | null>(null);
  useEffect(() => {
    if (!m) return;
    void m.load().then(() => {
      const loc = m.getState().location;
      setSelected((cur) => cur ?? loc?.connectionId ?? null);
    });
  }, [m]);
  if (!m || !st) return null;
  const current = selected ? st.connections.find((c) => c.id === selected) : undefined;
  return (
    <div class="mv-conn-page" data-testid={props.mode === 'open' ? 'open-page' : 'save-page'}>
      <div class="mv-conn-side">
        <h2>{t(props.mode === 'open' ? 'conn.page.open' : 'conn.page.save')}</h2>
        <button type="button" data-testid="this-device" onClick={props.onLocal}>
          <strong>{t('conn.page.device')}</strong>
          <small>{t(props.mode === 'open' ? 'conn.page.deviceOpenHint' : 'conn.page.deviceSaveHint')}</small>
        </button>
        <h3>{t('conn.page.connections')}</h3>
        {st.loaded && st.connections.length === 0 && <p>{t('conn.page.none')}</p>}
        {st.connections.map((c) => (
          <button type="button" key={c.id} data-connection={c.id} aria-current={c.id === selected} disabled={!!st.blocked[c.id]} onClick={() => setSelected(c.id)}>
            <strong>{c.name}</strong>
            <small>{withoutScheme(c.baseUrl)}</small>
          </button>
        ))}
        <button type="button" data-testid="add-connection" onClick={() => setEditing('new')}>
          {t('conn.page.add')}
        </button>
        {props.mode === 'open' && st.recent.length > 0 && (
          <>
            <h3>{t('conn.page.recent')}</h3>
            <ul class="mv-conn-recent" data-testid="remote-recent">
              {st.recent.map((r) => (
                <li key={`${r.connectionId} ${r.path}`}>
                  <button
                    type="button"
                    title={r.path}
                    onClick={() => void m.openRemote(r.connectionId, r.path).then((ok) => ok && props.onDone())}
                  >
                    {r.name} <small>{st.connections.find((c) => c.id === r.connectionId)?.name}</small>
                  </button>
                </li>
              ))}
            </ul>
          </>
        )}
        <p class="mv-conn-note">{t('conn.page.noCloud')}</p>
      </div>
      <div class="mv-conn-main">
        {current ? (
          <FileBrowser key={current.id} connection={current} mode={props.mode} suggestedName={props.suggestedName} onEdit={() => setEditing(current)} onRemoved={() => setSelected(null)} onDone={props.onDone} />
        ) : (
          <p>{t(props.mode === 'open' ? 'conn.page.chooseOpen' : 'conn.page.chooseSave')}</p>
        )}
      </div>
      {editing && (
        <ConnectionDialog
          connection={editing === 'new' ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={(c) => {
            setEditing(null);
            setSelected(c.id);
          }}
        />
      )}
    </div>
  );
}

// ---- the file browser ----

function FileBrowser(props: { connection: Connection; mode: 'open' | 'save'; suggestedName: string; onEdit: () => void; onRemoved: () => void; onDone: () => void }) {
  const t = useT();
  const [m] = useManager();
  const c = props.connection;
  const [folder, setFolder] = useState('/');
  const [entries, setEntries] = useState<Entry[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [sel, setSel] = useState(0);
  const [showAll, setShowAll] = useState(false);
  const [inline, setInline] = useState<{ kind: 'mkdir' | 'rename'; text: string; entry?: Entry } | null>(null);
  const [confirm, setConfirm] = useState<{ text: string; title: string; button: string; run: () => Promise<void> } | null>(null);
  const [fileName, setFileName] = useState(props.suggestedName);
  const [busy, setBusy] = useState(false);
  const seq = useRef(0);
  const exts = m?.extensions ?? [];
  // The folder tree: the subfolders of every folder listed so far, and the folders shown open.
  const [tree, setTree] = useState<Record<string, string[]>>({});
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(['/']));
  const remember = (path: string, got: Entry[]) => {
    setTree((t0) => ({ ...t0, [path]: sortEntries(got.filter((e) => e.kind === 'folder')).map((e) => e.path) }));
    setExpanded((x) => new Set([...x, ...ancestors(path)]));
  };
  const expand = async (path: string) => {
    if (expanded.has(path) && path in tree) {
      const next = new Set(expanded);
      next.delete(path);
      setExpanded(next);
      return;
    }
    setExpanded((x) => new Set([...x, path]));
    if (path in tree || !m) return;
    try {
      remember(path, await m.list(c.id, path));
    } catch (e) {
      setError(m.describe(e));
    }
  };

  const list = async (path: string, refresh = false) => {
    if (!m) return;
    const mine = ++seq.current;
    setError(null);
    try {
      const got = await m.list(c.id, path);
      if (mine !== seq.current) return;
      setFolder(path);
      setEntries(sortEntries(got));
      remember(path, got);
      if (!refresh) setSel(0);
    } catch (e) {
      if (mine !== seq.current) return;
      setError(m.describe(e));
    }
  };
  useEffect(() => void list('/'), [c.id]);

  const shown = (entries ?? []).filter((e) => e.kind === 'folder' || showAll || accepted(e.name, exts));
  const act = async (work: () => Promise<unknown>) => {
    if (!m) return;
    setBusy(true);
    try {
      await work();
      await list(folder, true);
    } catch (e) {
      setError(m.describe(e));
    } finally {
      setBusy(false);
    }
  };
  const open = async (e: Entry) => {
    if (e.kind === 'folder') return list(e.path);
    if (props.mode === 'save') return setFileName(e.name);
    if (m && (await m.openRemote(c.id, e.path))) props.onDone();
  };
  const save = async () => {
    if (!m || entries === null) return;
    let name = fileName.trim();
    if (!name || name.includes('/')) return;
    if (!name.includes('.') || name.lastIndexOf('.') === 0) name += exts[0] ?? '.xlsx';
    const same = entries.find((e) => e.name.toLowerCase() === name.toLowerCase());
    let path: string;
    try {
      path = joinPath(folder, name);
    } catch (err) {
      setError(m.describe(err));
      return;
    }
    if (same?.kind === 'folder') return setError(t('conn.browser.isFolder', { name }));
    const go = async () => {
      setBusy(true);
      try {
        if (await m.saveTo(c.id, path)) props.onDone();
      } finally {
        setBusy(false);
      }
    };
    if (same) setConfirm({ title: t('conn.browser.replaceTitle'), text: t('conn.browser.overwriteText', { name, connection: c.name }), button: t('conn.browser.replace'), run: go });
    else await go();
  };
  const onKey = (e: KeyboardEvent) => {
    if (inline) return;
    const n = shown.length;
    const move = (to: number) => {
      e.preventDefault();
      setSel(Math.max(0, Math.min(n - 1, to)));
    };
    if (e.key === 'ArrowDown') move(sel + 1);
    else if (e.key === 'ArrowUp') move(sel - 1);
    else if (e.key === 'PageDown') move(sel + 10);
    else if (e.key === 'PageUp') move(sel - 10);
    else if (e.key === 'Home') move(0);
    else if (e.key === 'End') move(n - 1);
    else if (e.key === 'Enter' && shown[sel]) {
      e.preventDefault();
      void open(shown[sel]);
    } else if (e.key === 'Backspace') {
      e.preventDefault();
      if (folder !== '/') void list(ancestors(folder).slice(-2)[0]);
    } else if (e.key === 'F2' && shown[sel]) startRename(shown[sel]);
    else if (e.key === 'Delete' && shown[sel]) askDelete(shown[sel]);
  };
  const startRename = (e: Entry) => setInline({ kind: 'rename', text: e.name, entry: e });
  const askDelete = (e: Entry) =>
    setConfirm({
      title: t('conn.browser.delete'),
      text: t(e.kind === 'folder' ? 'conn.browser.deleteFolderText' : 'conn.browser.deleteText', { name: e.name, connection: c.name }),
      button: t('conn.browser.delete'),
      run: () => act(() => m!.run(c.id, (p) => p.delete(e.path))),
    });
  const finishInline = () => {
    const cur = inline;
    setInline(null);
    if (!cur || !m) return;
    const text = cur.text.trim();
    if (!text) return;
    if (cur.kind === 'mkdir') void act(() => m.run(c.id, (p) => p.mkdir(joinPath(folder, text))));
    else if (cur.entry && text !== cur.entry.name) void act(() => m.run(c.id, (p) => p.rename(cur.entry!.path, joinPath(folder, text))));
  };
  // Sizes and dates in the page's own language: the system's may be no
  // language tag at all (the C locale reads "C"), which Intl refuses.
  const locale = i18n.language;
  const dateFmt = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' });
  const selected = shown[sel];
  return (
    <div class="mv-file-browser" data-testid="file-browser">
      <header>
        <strong>{c.name}</strong> <small>{c.baseUrl}</small>
        {isPlainHttp(c.baseUrl) && (
          <span class="mv-conn-warn" role="note" data-testid="http-warning">
            {t('conn.browser.unencrypted')}
          </span>
        )}
        <button type="button" onClick={props.onEdit}>
          {t('conn.browser.edit')}
        </button>
        <button
          type="button"
          onClick={() =>
            setConfirm({
              title: t('conn.browser.remove'),
              text: t('conn.browser.removeText', { name: c.name }),
              button: t('conn.browser.remove'),
              run: async () => {
                await m?.removeConnection(c.id);
                props.onRemoved();
              },
            })
          }
        >
          {t('conn.browser.remove')}
        </button>
      </header>
      <nav class="mv-crumbs" data-testid="breadcrumbs">
        {ancestors(folder).map((p) => (
          <button type="button" key={p} onClick={() => void list(p)}>
            {p === '/' ? c.name : nameOf(p)}
          </button>
        ))}
      </nav>
      <div class="mv-conn-tools">
        <button type="button" disabled={busy || entries === null} onClick={() => setInline({ kind: 'mkdir', text: t('conn.browser.newFolder') })}>
          {t('conn.browser.newFolder')}
        </button>
        <button type="button" disabled={busy || !selected} onClick={() => selected && startRename(selected)}>
          {t('conn.browser.rename')}
        </button>
        <button type="button" disabled={busy || !selected} onClick={() => selected && askDelete(selected)}>
          {t('conn.browser.delete')}
        </button>
        <button type="button" disabled={busy} onClick={() => void list(folder, true)}>
          {t('conn.browser.refresh')}
        </button>
        <label>
          <input type="checkbox" checked={showAll} onChange={(e) => setShowAll((e.target as HTMLInputElement).checked)} /> {t('conn.browser.showAll')}
        </label>
      </div>
      {inline && (
        <input
          class="mv-conn-inline"
          data-testid="inline-name"
          value={inline.text}
          ref={(el) => {
            if (el && document.activeElement !== el) {
              el.focus();
              const dot = inline.kind === 'rename' ? inline.text.lastIndexOf('.') : -1;
              el.setSelectionRange(0, dot > 0 ? dot : inline.text.length);
            }
          }}
          onInput={(e) => setInline({ ...inline, text: (e.target as HTMLInputElement).value })}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              finishInline();
            } else if (e.key === 'Escape') {
              e.stopPropagation();
              setInline(null);
            }
          }}
          onBlur={finishInline}
        />
      )}
      {error && (
        <p class="mv-conn-error" role="alert" data-testid="browser-error">
          {error}
        </p>
      )}
      <div class="mv-conn-panes">
      <ul class="mv-folder-tree" role="tree" data-testid="folder-tree">
        <FolderNode path="/" depth={0} label={c.name} tree={tree} expanded={expanded} current={folder} onOpen={(p) => void list(p)} onToggle={(p) => void expand(p)} />
      </ul>
      <div class="mv-file-list" role="listbox" tabIndex={0} data-testid="file-list" onKeyDown={onKey}>
        <div class="mv-file-row mv-file-head" role="presentation">
          <span>{t('conn.browser.name')}</span>
          <span>{t('conn.browser.size')}</span>
          <span>{t('conn.browser.modified')}</span>
        </div>
        {entries !== null && shown.length === 0 && <p>{t('conn.browser.empty')}</p>}
        {shown.map((e, i) => (
          <div
            key={e.path}
            role="option"
            class="mv-file-row"
            aria-selected={i === sel}
            data-entry={e.name}
            data-kind={e.kind}
            ref={(el) => {
              if (i === sel) el?.scrollIntoView?.({ block: 'nearest' });
            }}
            onClick={() => {
              setSel(i);
              if (e.kind === 'folder') void list(e.path);
              else if (props.mode === 'save') setFileName(e.name);
            }}
            onDblClick={() => void open(e)}
          >
            <span>{e.kind === 'folder' ? '📁 ' : ''}{e.name}</span>
            <span>{e.kind === 'file' && e.size !== null ? formatSizeLocal(e.size, locale) : ''}</span>
            <span>{e.modified !== null ? dateFmt.format(new Date(e.modified)) : ''}</span>
          </div>
        ))}
      </div>
      </div>
      {props.mode === 'open' ? (
        <footer>
          <span data-testid="selected-path">{selected?.kind === 'file' ? selected.path : ''}</span>
          <button type="button" data-testid="remote-open" disabled={busy || selected?.kind !== 'file'} onClick={() => selected && void open(selected)}>
            {t('conn.browser.open')}
          </button>
        </footer>
      ) : (
        <footer>
          <label>
            {t('conn.browser.fileName')} <input data-testid="remote-name" value={fileName} onInput={(e) => setFileName((e.target as HTMLInputElement).value)} />
          </label>
          <button type="button" data-testid="remote-save" disabled={busy || !fileName.trim() || entries === null} onClick={() => void save()}>
            {t('conn.browser.save')}
          </button>
        </footer>
      )}
      {confirm && (
        <Modal
          title={confirm.title}
          onClose={() => setConfirm(null)}
          testId="conn-confirm"
          footer={
            <>
              <button type="button" onClick={() => setConfirm(null)}>
                {t('common.cancel')}
              </button>
              <button
                type="button"
                data-autofocus
                onClick={() => {
                  const run = confirm.run;
                  setConfirm(null);
                  void run();
                }}
              >
                {confirm.button}
              </button>
            </>
          }
        >
          <p>{confirm.text}</p>
        </Modal>
      )}
    </div>
  );
}

function FolderNode(props: {
  path: string;
  depth: number;
  label: string;
  tree: Record<string, string[]>;
  expanded: Set<string>;
  current: string;
  onOpen: (path: string) => void;
  onToggle: (path: string) => void;
}) {
  const open = props.expanded.has(props.path);
  const children = props.tree[props.path];
  return (
    <li role="treeitem" aria-expanded={open} aria-selected={props.current === props.path} data-folder={props.path}>
      <div class="mv-tree-row" style={{ paddingLeft: `${props.depth * 12}px` }}>
        <button type="button" class="mv-tree-twisty" aria-label={props.label} onClick={() => props.onToggle(props.path)}>
          {open ? '▾' : '▸'}
        </button>
        <button type="button" class="mv-tree-name" onClick={() => props.onOpen(props.path)}>
          {props.label}
        </button>
      </div>
      {open && children && children.length > 0 && (
        <ul role="group">
          {children.map((p) => (
            <FolderNode key={p} {...props} path={p} depth={props.depth + 1} label={nameOf(p)} />
          ))}
        </ul>
      )}
    </li>
  );
}

// ---- the connection dialog ----

export function ConnectionDialog(props: { connection: Connection | null; onClose: () => void; onSaved: (c: Connection) => void }) {
  const t = useT();
  const [m] = useManager();
  const c = props.connection;
  const [name, setName] = useState(c?.name ?? '');
  const [url, setUrl] = useState(c?.baseUrl ?? '');
  const [user, setUser] = useState(c?.auth.kind === 'basic' ? c.auth.username : '');
  const [password, setPassword] = useState('');
  const [folder, setFolder] = useState(c?.rootPath ?? '/');
  const [remember, setRemember] = useState(c?.rememberPassword ?? false);
  const [allowHttp, setAllowHttp] = useState(c?.allowHttp ?? false);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<string | null>(null);
  let urlError: string | null = null;
  let valid = false;
  try {
    checkServerUrl(url, allowHttp);
    valid = true;
  } catch (e) {
    if (url.trim()) urlError = normalizeError(e).kind === 'insecure' ? t('conn.dialog.httpOff', { allow: t('conn.dialog.allowHttp') }) : t('conn.dialog.badUrl');
  }
  const input = (): ConnectionInput => ({
    name,
    baseUrl: url,
    auth: { kind: 'basic', username: user.trim(), password },
    rootPath: folder,
    allowHttp,
    rememberPassword: remember,
  });
  const test = async () => {
    if (!m) return;
    setRunning(true);
    try {
      setResult(t('conn.dialog.testOk', { count: await m.test(input()) }));
    } catch (e) {
      setResult(m.describe(e));
    } finally {
      setRunning(false);
    }
  };
  const save = async () => {
    if (!m) return;
    setRunning(true);
    try {
      props.onSaved(await m.saveConnection(input(), c?.id));
    } catch (e) {
      setResult(m.describe(e));
    } finally {
      setRunning(false);
    }
  };
  const field = (label: string, value: string, set: (v: string) => void, extra: Record<string, unknown> = {}) => (
    <label class="mv-field">
      <span>{label}</span>
      <input value={value} onInput={(e) => set((e.target as HTMLInputElement).value)} {...extra} />
    </label>
  );
  return (
    <Modal
      title={t(c ? 'conn.dialog.editTitle' : 'conn.dialog.addTitle')}
      onClose={props.onClose}
      testId="connection-dialog"
      wide
      footer={
        <>
          <button type="button" onClick={props.onClose}>
            {t('common.cancel')}
          </button>
          <button type="button" data-testid="conn-test" disabled={!valid || running} onClick={() => void test()}>
            {t('conn.dialog.test')}
          </button>
          <button type="button" data-testid="conn-save" disabled={!valid || running} onClick={() => void save()}>
            {t('conn.dialog.save')}
          </button>
        </>
      }
    >
      <p>{t('conn.dialog.intro')}</p>
      {field(t('conn.dialog.name'), name, setName, { placeholder: 'Nextcloud', 'data-testid': 'conn-name', 'data-autofocus': true })}
      {field(t('conn.dialog.url'), url, setUrl, { placeholder: 'https://cloud.example.org/remote.php/dav/files/alex/', 'data-testid': 'conn-url' })}
      {urlError && (
        <p class="mv-conn-error" role="alert" data-testid="conn-url-error">
          {urlError}
        </p>
      )}
      {field(t('conn.dialog.user'), user, setUser, { 'data-testid': 'conn-user', autocomplete: 'off' })}
      {field(t('conn.dialog.password'), password, setPassword, {
        type: 'password',
        'data-testid': 'conn-password',
        autocomplete: 'new-password',
        placeholder: c ? t('conn.dialog.keepPassword') : '',
      })}
      {field(t('conn.dialog.folder'), folder, setFolder, { 'data-testid': 'conn-folder' })}
      <label class="mv-check">
        <input type="checkbox" data-testid="conn-remember" checked={remember} onChange={(e) => setRemember((e.target as HTMLInputElement).checked)} /> {t('conn.dialog.remember')}
      </label>
      <small>{t('conn.dialog.rememberNote')}</small>
      <label class="mv-check">
        <input type="checkbox" data-testid="conn-allow-http" checked={allowHttp} onChange={(e) => setAllowHttp((e.target as HTMLInputElement).checked)} /> {t('conn.dialog.allowHttp')}
      </label>
      <small>{t('conn.dialog.allowHttpNote')}</small>
      {allowHttp && isPlainHttp(url.trim()) && (
        <p class="mv-conn-warn" role="note" data-testid="http-warning">
          {t('conn.dialog.httpWarning')}
        </p>
      )}
      <p data-testid="conn-contacts">{valid ? t('conn.dialog.contacts', { origin: originOf(url.trim()) }) : t('conn.dialog.contactsNone')}</p>
      {result !== null && (
        <p data-testid="conn-test-result" role="status">
          {result}
        </p>
      )}
    </Modal>
  );
}

// ---- prompts, notice, busy line, status chip ----

function PasswordPrompt({ m, prompt }: { m: ConnectorManager; prompt: Extract<ManagerState['prompt'], { kind: 'password' }> }) {
  const t = useT();
  // Each prompt is its own instance (keyed by its number where it is shown), so its field starts
  // empty without an effect: an effect that cleared it ran after the first paint and could wipe
  // what had been typed in the meantime, sending an empty password.
  const [secret, setSecret] = useState('');
  const [remember, setRemember] = useState(false);
  const c = prompt.connection;
  const user = c.auth.kind === 'basic' ? c.auth.username : '';
  const submit = (e?: Event) => {
    e?.preventDefault();
    m.answer({ secret, remember });
  };
  return (
    <Modal
      title={t('conn.prompt.title', { name: c.name })}
      onClose={() => m.answer()}
      testId="password-prompt"
      footer={
        <>
          <button type="button" onClick={() => m.answer()}>
            {t('common.cancel')}
          </button>
          <button type="button" data-testid="password-ok" onClick={() => submit()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={submit}>
        <p>{t('conn.prompt.text', { user, host: originOf(c.baseUrl) })}</p>
        {prompt.error && (
          <p class="mv-conn-error" role="alert" data-testid="password-error">
            {prompt.error}
          </p>
        )}
        <input type="password" data-autofocus data-testid="password-field" autocomplete="off" value={secret} onInput={(e) => setSecret((e.target as HTMLInputElement).value)} />
        <label class="mv-check">
          <input type="checkbox" checked={remember} onChange={(e) => setRemember((e.target as HTMLInputElement).checked)} /> {t('conn.dialog.remember')}
        </label>
      </form>
    </Modal>
  );
}

function ConflictPrompt({ m, prompt }: { m: ConnectorManager; prompt: Extract<ManagerState['prompt'], { kind: 'conflict' }> }) {
  const t = useT();
  return (
    <Modal
      title={t('conn.conflict.title', { name: prompt.name })}
      onClose={() => m.answer('cancel')}
      testId="conflict-dialog"
      footer={
        <>
          <button type="button" onClick={() => m.answer('cancel')}>
            {t('common.cancel')}
          </button>
          <button type="button" onClick={() => m.answer('reload')}>
            {t('conn.conflict.reload')}
          </button>
          <button type="button" onClick={() => m.answer('copy')}>
            {t('conn.conflict.copy')}
          </button>
          <button type="button" onClick={() => m.answer('overwrite')}>
            {t('conn.conflict.overwrite')}
          </button>
        </>
      }
    >
      <p>{t('conn.conflict.text', { name: prompt.name, connection: prompt.connection.name })}</p>
      <ul>
        <li>{t('conn.conflict.tipOverwrite')}</li>
        <li>{t('conn.conflict.tipCopy')}</li>
        <li>{t('conn.conflict.tipReload')}</li>
      </ul>
    </Modal>
  );
}

/** Everything of the connections that floats over the window. */
export function ConnectorOverlays() {
  const t = useT();
  const [m, st] = useManager();
  useEffect(() => {
    if (!m) return;
    const offline = () => {
      const loc = m.getState().location;
      const c = loc ? m.connection(loc.connectionId) : undefined;
      if (c) m.notify('info', t('conn.offline', { connection: c.name }));
    };
    window.addEventListener('offline', offline);
    return () => window.removeEventListener('offline', offline);
  }, [m]);
  if (!m || !st) return null;
  return (
    <>
      {st.prompt?.kind === 'password' && <PasswordPrompt key={st.prompt.seq} m={m} prompt={st.prompt} />}
      {st.prompt?.kind === 'conflict' && <ConflictPrompt key={st.prompt.seq} m={m} prompt={st.prompt} />}
      {st.busy && (
        <div class="mv-conn-busy" role="status" data-testid="connector-busy">
          <span class="mv-spinner" aria-hidden="true" /> {st.busy.text}
          <button type="button" data-testid="connector-cancel" onClick={st.busy.cancel}>
            {t('common.cancel')}
          </button>
        </div>
      )}
      {st.notice && (
        <div class={`mv-conn-notice mv-conn-${st.notice.tone}`} role={st.notice.tone === 'error' ? 'alert' : 'status'} data-testid="connector-notice">
          <span>{st.notice.text}</span>
          <button type="button" onClick={() => m.dismissNotice()}>
            {t('cmd.dismiss')}
          </button>
        </div>
      )}
    </>
  );
}

export function RemoteStatus() {
  const t = useT();
  const [m, st] = useManager();
  const loc = st?.location;
  const c = loc && m ? m.connection(loc.connectionId) : undefined;
  if (!loc || !c) return null;
  return (
    <span class="mv-remote-status" data-testid="remote-status" title={t('conn.status.tip', { connection: c.name, path: loc.path })}>
      ☁ {c.name}
      {isPlainHttp(c.baseUrl) && <span class="mv-conn-warn"> {t('conn.browser.unencrypted')}</span>}
    </span>
  );
}

export function PrivacyConnections() {
  const t = useT();
  const [m, st] = useManager();
  const [done, setDone] = useState(false);
  useEffect(() => void m?.load(), [m]);
  if (!m || !st) return null;
  return (
    <div data-testid="privacy-connections">
      <p>{t('conn.privacy.text', { count: st.connections.length })}</p>
      <button
        type="button"
        onClick={() =>
          void m.forgetAll().then(
            () => setDone(true),
            (e) => m.notify('error', m.describe(e)),
          )
        }
      >
        {t('conn.privacy.forget')}
      </button>
      {done && <p role="status">{t('conn.privacy.done')}</p>}
    </div>
  );
}

/** The remote places as the File view's Open or Save As page. */
export function ConnectionsBackstagePage(props: BackstagePageProps) {
  return <ConnectionsPage mode={props.page as 'open' | 'save'} suggestedName={props.suggestedName} onLocal={props.onLocal} onDone={props.onDone} />;
}
