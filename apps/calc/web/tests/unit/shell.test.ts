import { describe, expect, it } from 'vitest';
import { ShellBackend, UnsupportedError, capabilityFlags, type ShellIpc } from '../../src/protocol/shell';

function backend(answers: Record<string, unknown> = {}, win: Record<string, unknown> = {}, label: string | undefined = 'doc-2') {
  const calls: [string, Record<string, unknown> | undefined][] = [];
  const ipc: ShellIpc = {
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      const a = answers[cmd];
      if (a instanceof Error) throw a;
      return typeof a === 'function' ? (a as (x: unknown) => unknown)(args) : a;
    },
    transformCallback: () => 7,
    unregisterCallback: () => {},
    metadata: { currentWindow: { label } },
  };
  const b = new ShellBackend(ipc, () => 'Excel workbook', (k) => `T(${k})`, undefined, win);
  return { b, calls };
}

describe('ShellBackend', () => {
  it('pdf follows the plug-in global exactly', async () => {
    expect(backend({}, { __MOLVANE_PDF__: true }).b.capabilities.pdf).toBe(true);
    const off = backend({}, { __MOLVANE_PDF__: 'yes' }).b;
    expect(off.capabilities.pdf).toBe(false);
    await expect(off.exportPdf('a.pdf', { widthMm: 210, heightMm: 297 })).rejects.toMatchObject({
      name: 'UnsupportedError',
      code: 'unsupported',
      message: 'pdf is not supported on this platform',
    });
    await expect(off.share()).rejects.toBeInstanceOf(UnsupportedError);
  });

  it.each([
    ['answered', null],
    ['refused by an older shell', new Error('Command export_pdf_ready not found')],
  ])('the word that the PDF pages are ready is export_pdf_ready without arguments, %s without a trace', async (_what, answer) => {
    const { b, calls } = backend({ export_pdf_ready: answer }, { __MOLVANE_PDF__: true });
    expect(b.pdfPagesReady()).toBeUndefined();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(calls).toEqual([['export_pdf_ready', {}]]);
  });

  it('missing capability flags take the desktop defaults', () => {
    expect(capabilityFlags({ pdf: true })).toEqual({ print: true, saveAs: true, share: false, pdf: true });
    expect(capabilityFlags(undefined)).toEqual({ print: true, saveAs: true, share: false, pdf: false });
  });

  it.each([
    [true, true],
    ['true', false],
    [1, false],
    [undefined, false],
  ])('saveFile with saveAs %j sends %j', async (saveAs, sent) => {
    const { b, calls } = backend({ save_file: { name: 'x.xlsx', path: '/tmp/x.xlsx' } });
    expect(await b.saveFile('x.xlsx', 'AA==', { saveAs })).toEqual({ name: 'x.xlsx', path: '/tmp/x.xlsx' });
    expect(calls[0]).toEqual([
      'save_file',
      {
        suggestedName: 'x.xlsx',
        bytesBase64: 'AA==',
        saveAs: sent,
        format: 'xlsx',
        dialog: { title: 'T(dialog.saveAs.title)', filterName: 'Excel workbook', wrongType: 'T(dialog.saveAs.wrongType)' },
      },
    ]);
  });

  it('a CSV save says so, with its own title and refusal text', async () => {
    const { b, calls } = backend({ save_file: { name: 'p.csv', path: '/tmp/p.csv' } });
    expect(await b.saveFile('p.csv', 'AA==', { saveAs: true, format: 'csv' })).toEqual({ name: 'p.csv', path: '/tmp/p.csv' });
    expect(calls[0][1]).toMatchObject({ format: 'csv', dialog: { title: 'T(backstage.saveCsv)', wrongType: 'T(dialog.saveCsv.wrongType)' } });
  });

  it('cancelled dialogs answer null and false', async () => {
    const { b } = backend({ open_file_dialog: null, save_file: null });
    expect(await b.openFile()).toBeNull();
    expect(await b.saveFile('a', '', {})).toBe(false);
  });

  it('openFile keeps only the name and bytes', async () => {
    const { b } = backend({ open_file_dialog: { name: 'a.xlsx', path: '/p/a.xlsx', bytesBase64: 'AA==' } });
    expect(await b.openFile()).toEqual({ name: 'a.xlsx', bytesBase64: 'AA==' });
  });

  it('a file picked without its bytes: the dialog asked so, then the shell opens or reads the picked file', async () => {
    const { b, calls } = backend({
      open_file_dialog: { name: 'a.xlsx', path: '/p/a.xlsx' },
      open_picked: (a: unknown) => ((a as { as: string }).as === 'workbook' ? '{"ok":{"type":"opened"}}' : { name: 'a.csv', path: '/p/a.csv', bytesBase64: 'YQ==' }),
    });
    expect(await b.pickFile()).toEqual({ name: 'a.xlsx' });
    expect(calls[0]).toEqual(['open_file_dialog', { dialog: { title: 'T(dialog.open.title)', filterName: 'Excel workbook' }, withBytes: false }]);
    expect(await b.openPicked('a.xlsx')).toEqual({ ok: { type: 'opened' } });
    expect(await b.readPicked()).toEqual({ name: 'a.csv', bytesBase64: 'YQ==' });
    expect(calls.slice(1)).toEqual([
      ['open_picked', { as: 'workbook' }],
      ['open_picked', { as: 'text' }],
    ]);
  });

  it.each([
    ['picked, its bytes kept by the shell', { path: '/p/a.xlsx', name: 'a.xlsx' }, { name: 'a.xlsx', picked: true }],
    ['with its bytes', { path: '/p/a.xlsx', name: 'a.xlsx', bytesBase64: 'AA==' }, { name: 'a.xlsx', bytesBase64: 'AA==' }],
    ['none', null, null],
  ])('launch documents are taken without their bytes: a file %s', async (_what, f, file) => {
    const { b, calls } = backend({ take_launch_documents: { file: f, notOpened: [], unsupported: [] } });
    expect((await b.launchDocuments.take(true)).file).toEqual(file);
    expect(calls[0]).toEqual(['take_launch_documents', { open: true, withBytes: false }]);
  });

  it('dispatch sends the request as text and parses the reply; bad text rejects', async () => {
    const { b, calls } = backend({ dispatch: (a: unknown) => ((a as { request: string }).request.includes('info') ? '{"ok":{"type":"info","info":{}}}' : 'not json') });
    expect(await b.dispatch({ type: 'info' })).toEqual({ ok: { type: 'info', info: {} } });
    expect(calls[0]).toEqual(['dispatch', { request: '{"type":"info"}' }]);
    await expect(b.dispatch({ type: 'undo' })).rejects.toThrow();
  });

  it('print falls back to the web view when the shell refuses', async () => {
    let printed = 0;
    const g = globalThis as unknown as { print?: () => void };
    const old = g.print;
    g.print = () => printed++;
    try {
      await backend({ print_webview: new Error('no') }).b.print();
    } finally {
      g.print = old;
    }
    expect(printed).toBe(1);
  });

  it('titles go to the own window; events listen on its label and unlisten once registered', async () => {
    const { b, calls } = backend({ 'plugin:event|listen': 11 });
    await b.setTitle('Book – Molvane Calc');
    expect(calls[0]).toEqual(['plugin:window|set_title', { label: 'doc-2', value: 'Book – Molvane Calc' }]);
    expect(b.title.raw).toBe('Book – Molvane Calc');
    const stop = b.launchDocuments.subscribe(() => {});
    stop(); // before the listener is in place: removed as soon as it is
    await new Promise((r) => setTimeout(r, 0));
    expect(calls.slice(1)).toEqual([
      ['plugin:event|listen', { event: 'molvane://open-document', target: { kind: 'AnyLabel', label: 'doc-2' }, handler: 7 }],
      ['plugin:event|unlisten', { event: 'molvane://open-document', eventId: 11 }],
    ]);
  });
});
