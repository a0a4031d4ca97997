// The page's one road to the desktop shell. The shell injects a frozen script
// interface object into every page before the page's own scripts run; its
// presence is how the page knows it runs inside the program.
//
//   window.__MOLVANE_IPC__ = {
//     invoke(cmd, args) -> Promise   resolves with the command's JSON answer,
//                                    rejects with its JSON error value
//     transformCallback(fn, once?) -> number   registers an event handler
//     unregisterCallback(id)
//     runCallback(id, payload)       the shell calls this to deliver an event
//     unregisterListener(event, id)  forgets a listener's handler
//     metadata: { currentWindow: { label } }
//   }
//
// Nothing else in the page touches that object.

import type { CalcCommand } from './types';

export interface ShellIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  runCallback?(id: number, payload: unknown): void;
  /** Forgets the interface's record of a listener (its handler with it). */
  unregisterListener?(event: string, eventId: number): void;
  metadata?: { currentWindow?: { label?: string } };
}

export const IPC_GLOBAL = '__MOLVANE_IPC__';

export function findIpc(win: unknown = globalThis): ShellIpc | null {
  const ipc = (win as Record<string, unknown>)[IPC_GLOBAL];
  if (ipc && typeof ipc === 'object' && typeof (ipc as ShellIpc).invoke === 'function') return ipc as ShellIpc;
  return null;
}

export class UnsupportedError extends Error {
  readonly code = 'unsupported';
  constructor(feature: string) {
    super(`${feature} is not supported on this platform`);
    this.name = 'UnsupportedError';
  }
}

export interface Capabilities {
  print: boolean;
  saveAs: boolean;
  share: boolean;
  pdf: boolean;
}

/** Reads flags from any backend: missing ones take the desktop defaults. */
export function capabilityFlags(c: Partial<Capabilities> | undefined): Capabilities {
  return {
    print: c?.print ?? true,
    saveAs: c?.saveAs ?? true,
    share: c?.share ?? false,
    pdf: c?.pdf ?? false,
  };
}

export interface OpenedFile {
  name: string;
  bytesBase64: string;
}

/** A file the shell holds for the window without handing over its bytes:
 * it opens the workbook itself, or reads the text for the import, when asked. */
export interface PickedFile {
  name: string;
  picked: true;
}

/** A file answer of the shell: with its bytes, or only picked. */
export function handedFile(f: Record<string, unknown>): OpenedFile | PickedFile {
  return typeof f.bytesBase64 === 'string' ? { name: String(f.name), bytesBase64: f.bytesBase64 } : { name: String(f.name), picked: true };
}

export interface Paper {
  widthMm: number;
  heightMm: number;
  landscape?: boolean;
}

/** The remote-connection hooks the shell backend consults before a local save. */
export interface ConnectionHooks {
  trySave(name: string, bytesBase64: string, opts: { saveAs?: boolean; format?: 'xlsx' | 'csv' }): Promise<{ name: string; path?: string } | false | null>;
  localSaved(): void;
  decorateTitle(text: string): string;
  subscribe(fn: () => void): () => void;
}

export const localConnections: ConnectionHooks = {
  trySave: async () => null,
  localSaved: () => {},
  decorateTitle: (t) => t,
  subscribe: () => () => {},
};

export const ACCEPT_LIST = '.xlsx,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet,.csv,text/csv,.txt,text/plain';

export function acceptExtensions(accept: string): string[] {
  return accept
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s.startsWith('.'))
    .map((s) => s.toLowerCase());
}

type Json = Record<string, unknown>;

/** Title holder: remembers what the page asked for and what was sent. */
export class TitleHolder {
  raw: string | null = null;
  shown: string | null = null;
  constructor(
    private readonly apply: (text: string) => Promise<unknown>,
    private conn: ConnectionHooks = localConnections,
  ) {}

  set(text: string): Promise<void> {
    this.raw = text;
    this.shown = this.conn.decorateTitle(text);
    return this.apply(this.shown).then(
      () => undefined,
      () => undefined,
    );
  }

  follow(conn: ConnectionHooks): () => void {
    this.conn = conn;
    return conn.subscribe(() => {
      if (this.raw !== null && conn.decorateTitle(this.raw) !== this.shown) void this.set(this.raw);
    });
  }
}

/** The shell's printing and PDF export, as the print feature uses them. */
export interface PrintBackend {
  capabilities: { pdf: boolean };
  print(): Promise<void>;
  /** `pages`: how many pages the export holds, so that what their print needs can start while they are drawn. */
  exportPdf(suggestedName: string, paper: { widthMm: number; heightMm: number; landscape?: boolean }, pages?: number): Promise<unknown>;
  /** The pages of the export whose dialog is open are laid out: the shell may print them before the dialog answers. */
  pdfPagesReady?(): void;
}

export const DESKTOP_KIND = 'desktop-shell';

/** The window's connections to remote places, as the window's start and the title use them. */
export interface ConnectionService extends ConnectionHooks {
  /** A document replaced the open one; an opened workbook keeps the remote place it came from. */
  documentReplaced(openedWorkbook: boolean): void;
  attachSession(hooks: {
    openFile(file: { name: string; bytesBase64: string }, discard?: boolean): Promise<boolean>;
    saveAs(name: string): Promise<boolean>;
  }): void;
}

/** The window's AI assistant, as the window's frame and start use it. */
export interface AssistantService {
  documentReplaced(): void;
  togglePanel(): void;
  getState(): { panelOpen: boolean };
  openSettings(): void;
}

type Translate = (key: string, params?: Record<string, unknown>) => string;

interface ServiceMakers {
  connections?: (shell: ShellBackend, t: Translate, extensions: string[]) => ConnectionService;
  ai?: (shell: ShellBackend, t: Translate) => AssistantService;
}

const serviceMakers: ServiceMakers = {};

/** Makes a feature's service of the window (its connections, its assistant) for every shell made after. */
export function registerShellService<K extends keyof ServiceMakers>(key: K, make: NonNullable<ServiceMakers[K]>): void {
  serviceMakers[key] = make;
}

const noConnections: ConnectionService = { ...localConnections, documentReplaced: () => {}, attachSession: () => {} };

export class ShellBackend {
  readonly kind = DESKTOP_KIND;
  readonly mobile = false;
  readonly capabilities: Capabilities;
  readonly title: TitleHolder;
  readonly extensions: string[];
  readonly connectors: ConnectionHooks;
  /** The window's connections to WebDAV servers (the same object as `connectors`). */
  readonly connections: ConnectionService;
  /** The window's AI assistant, where the window has one; its keys go only to the shell's secret commands. */
  readonly ai: AssistantService | null;
  readonly label: string | null;

  constructor(
    private readonly ipc: ShellIpc,
    readonly fileTypeLabel: () => string,
    private readonly translate: (key: string, params?: Record<string, unknown>) => string,
    accept: string = ACCEPT_LIST,
    win: unknown = globalThis,
  ) {
    const pdf = (win as Json).__MOLVANE_PDF__ === true;
    this.capabilities = { print: true, saveAs: true, share: false, pdf };
    this.extensions = acceptExtensions(accept);
    this.connections = serviceMakers.connections?.(this, translate, this.extensions) ?? noConnections;
    this.connectors = this.connections;
    this.ai = serviceMakers.ai?.(this, translate) ?? null;
    const label = ipc.metadata?.currentWindow?.label;
    this.label = typeof label === 'string' ? label : null;
    this.title = new TitleHolder((text) => this.invoke('plugin:window|set_title', { label: this.label, value: text }));
    this.title.follow(this.connectors);
  }

  invoke(cmd: string, args?: Json): Promise<unknown> {
    return this.ipc.invoke(cmd, args ?? {});
  }

  ping(): Promise<string> {
    return this.invoke('ping') as Promise<string>;
  }

  /** One document request: JSON text in, JSON text out, parsed. */
  async dispatch(request: Json | CalcCommand): Promise<unknown> {
    const text = (await this.invoke('dispatch', { request: JSON.stringify(request) })) as unknown;
    if (typeof text !== 'string') throw new Error('dispatch answered no text');
    return JSON.parse(text);
  }

  dialogText(titleKey: string): { dialog: { title: string; filterName: string } } {
    return { dialog: { title: this.translate(titleKey), filterName: this.fileTypeLabel() } };
  }

  async openFile(): Promise<OpenedFile | null> {
    const r = (await this.invoke('open_file_dialog', this.dialogText('dialog.open.title'))) as Json | null;
    if (r === null || r === undefined) return null;
    return { name: String(r.name), bytesBase64: String(r.bytesBase64) };
  }

  async pickFile(): Promise<{ name: string } | null> {
    const r = (await this.invoke('open_file_dialog', { ...this.dialogText('dialog.open.title'), withBytes: false })) as Json | null;
    if (r === null || r === undefined) return null;
    return { name: String(r.name) };
  }

  /** The picked workbook opened in the window's document: the document's reply. */
  async openPicked(_name: string): Promise<unknown> {
    const text = (await this.invoke('open_picked', { as: 'workbook' })) as unknown;
    if (typeof text !== 'string') throw new Error('open_picked answered no text');
    return JSON.parse(text);
  }

  async readPicked(): Promise<OpenedFile> {
    const r = (await this.invoke('open_picked', { as: 'text' })) as Json;
    return { name: String(r.name), bytesBase64: String(r.bytesBase64) };
  }

  async saveFile(name: string, bytesBase64: string, opts: { saveAs?: unknown; format?: 'xlsx' | 'csv' } = {}): Promise<{ name: string; path?: string } | false> {
    const saveAs = opts.saveAs === true;
    const csv = opts.format === 'csv';
    const remote = await this.connectors.trySave(name, bytesBase64, { saveAs, format: csv ? 'csv' : 'xlsx' });
    // A remote save that wrote nothing (refused, failed or cancelled) ends here: no local dialog follows.
    if (remote !== null) return remote;
    const { dialog } = this.dialogText(csv ? 'backstage.saveCsv' : 'dialog.saveAs.title');
    const r = (await this.invoke('save_file', {
      suggestedName: name,
      bytesBase64,
      saveAs,
      format: csv ? 'csv' : 'xlsx',
      // the shell's refusal of a chosen name of another type, with {name} for the name
      dialog: { ...dialog, wrongType: this.translate(csv ? 'dialog.saveCsv.wrongType' : 'dialog.saveAs.wrongType') },
    })) as Json | null;
    if (r === null || r === undefined) return false;
    this.connectors.localSaved();
    return typeof r.path === 'string' ? { name: String(r.name), path: r.path } : { name: String(r.name) };
  }

  share(): Promise<never> {
    return Promise.reject(new UnsupportedError('share'));
  }

  sharePdf(): Promise<never> {
    return Promise.reject(new UnsupportedError('share'));
  }

  exportPdf(suggestedName: string, paper: Paper, pages?: number): Promise<unknown> {
    if (!this.capabilities.pdf) return Promise.reject(new UnsupportedError('pdf'));
    return this.invoke('export_pdf', {
      suggestedName,
      paper: { widthMm: paper.widthMm, heightMm: paper.heightMm, landscape: paper.landscape },
      dialog: { title: this.translate('dialog.exportPdf.title') },
      ...(pages !== undefined && Number.isInteger(pages) && pages >= 0 ? { pages } : {}),
    });
  }

  pdfPagesReady(): void {
    // Only a head start for the print: the export answers without it too.
    this.invoke('export_pdf_ready').catch(() => {});
  }

  takeLaunchDocument(): Promise<null> {
    return Promise.resolve(null);
  }

  setTitle(text: string): Promise<void> {
    return this.title.set(text);
  }

  async print(): Promise<void> {
    try {
      await this.invoke('print_webview');
    } catch {
      (globalThis as unknown as { print?: () => void }).print?.();
    }
  }

  readonly launchDocuments = {
    pending: async (): Promise<boolean> => (await this.invoke('launch_pending')) === true,
    take: async (open: boolean) => {
      const r = ((await this.invoke('take_launch_documents', { open, withBytes: false })) ?? {}) as Json;
      const f = r.file as Json | null | undefined;
      return {
        file: f ? handedFile(f) : null,
        notOpened: r.notOpened,
        unsupported: r.unsupported,
      };
    },
    subscribe: (fn: () => void): (() => void) => this.listen('molvane://open-document', fn),
  };

  readonly windows = {
    newWindow: () => this.invoke('window_new'),
    closeWindow: () => this.invoke('plugin:window|close', { label: this.label }),
  };

  /** Listens for one shell event addressed to this window; answers the unsubscribe. */
  listen(event: string, fn: () => void): () => void {
    const handler = this.ipc.transformCallback(() => fn());
    const target = this.label !== null ? { kind: 'AnyLabel', label: this.label } : { kind: 'Any' };
    let eventId: number | null = null;
    let stopped = false;
    const unlisten = () => {
      if (eventId !== null) this.ipc.unregisterListener?.(event, eventId);
      this.ipc.unregisterCallback(handler);
      if (eventId !== null) void this.invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
    };
    this.invoke('plugin:event|listen', { event, target, handler }).then(
      (id) => {
        eventId = typeof id === 'number' ? id : null;
        if (stopped) unlisten();
      },
      () => {
        // a listener that cannot be registered simply never fires
      },
    );
    return () => {
      if (stopped) return;
      stopped = true;
      if (eventId !== null) unlisten();
    };
  }
}
