import { describe, expect, it } from 'vitest';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { WorkbookInfo } from '../../src/protocol/types';
import { pictures } from '../../src/pictures/controller';
import { makeCommands, type FrameUi } from '../../src/views/commands';
import { KEPT_OBJECT_TYPE, pictureLink, placementOf, type PictureInfo } from '../../src/pictures/logic';

type Handler = (req: Record<string, unknown>) => unknown;

const info: WorkbookInfo = { sheets: [{ id: 1, name: 'A' }, { id: 2, name: 'B' }], styles: [{}], revision: 0, activeSheet: 1 };
const tick = async () => {
  for (let i = 0; i < 6; i++) await new Promise((r) => setTimeout(r, 0));
};
const EMU = 9525;
const pic = (id: number, more: Partial<PictureInfo> = {}): PictureInfo => ({
  id,
  name: `Picture ${id}`,
  anchor: { type: 'oneCell', from: { col: 1, row: 1, colOffset: 0, rowOffset: 0 }, width: 100 * EMU, height: 50 * EMU },
  mediaId: 'm1',
  ...more,
});
const M1 = { id: 'm1', contentType: 'image/png', size: 3, data: 'AAAA' };
const picturesReply = (list: PictureInfo[], media = [M1]) => ({ ok: { type: 'pictures', pictures: list, media } });

function setup(lists: Record<number, PictureInfo[]>, handlers: Record<string, Handler> = {}) {
  const sent: Record<string, unknown>[] = [];
  let revision = 0;
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      sent.push(req);
      const h = handlers[req.type as string];
      if (h) return h(req);
      if (req.type === 'sheetPictures') return picturesReply(lists[req.sheet as number] ?? []);
      if (req.type === 'apply') return { ok: { type: 'patch', envelope: { revision: ++revision, patch: { pictureSheets: [1] }, canUndo: true, canRedo: false, dirty: true } } };
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo(info);
  const commands = () => sent.filter((r) => r.type === 'apply').map((r) => r.command as Record<string, unknown>);
  const fetches = () => sent.filter((r) => r.type === 'sheetPictures').length;
  return { store, sent, commands, fetches, ctl: pictures(store) };
}

describe('lists and selection', () => {
  it('fetches a sheet once, keeps the old list while a patch refetches it, and deselects a picture that went', async () => {
    const lists: Record<number, PictureInfo[]> = { 1: [pic(1), pic(2)] };
    const { ctl, fetches } = setup(lists);
    expect(ctl.of(1)).toEqual([]);
    ctl.of(1);
    await tick();
    expect(ctl.of(1).map((p) => p.id)).toEqual([1, 2]);
    ctl.of(1);
    expect(fetches()).toBe(1);
    ctl.select(1, 2);
    expect(ctl.active()?.id).toBe(2);
    lists[1] = [pic(1)];
    ctl.invalidate([1]);
    expect(ctl.of(1).map((p) => p.id)).toEqual([1, 2]);
    await tick();
    expect(ctl.of(1).map((p) => p.id)).toEqual([1]);
    expect(ctl.selected).toBeNull();
    expect(fetches()).toBe(2);
  });

  it('a list the back end cannot give is no toast and is not asked for again at once; a patch asks again', async () => {
    let fail = true;
    const { store, ctl, fetches } = setup({ 1: [pic(1)] }, {
      sheetPictures: () => (fail ? { err: { code: 'bad_request', message: 'unknown variant' } } : picturesReply([pic(1)])),
    });
    ctl.of(1);
    await tick();
    ctl.of(1);
    await tick();
    expect(fetches()).toBe(1);
    expect(store.getState().toasts).toEqual([]);
    fail = false;
    ctl.invalidate([1]);
    await tick();
    expect(ctl.of(1).map((p) => p.id)).toEqual([1]);
  });

  it('gives the topmost frame under a point and the dragged one at its preview', async () => {
    const { ctl } = setup({ 1: [pic(1), pic(2, { anchor: { type: 'absolute', x: 80 * EMU, y: 30 * EMU, width: 50 * EMU, height: 50 * EMU } })] });
    ctl.of(1);
    await tick();
    // picture 1 covers x 64..164, y 20..70; picture 2 x 80..130, y 30..80
    expect(ctl.frameAt(100, 40)?.picture.id).toBe(2);
    expect(ctl.frameAt(70, 25)?.picture.id).toBe(1);
    expect(ctl.frameAt(500, 500)).toBeUndefined();
    ctl.select(1, 1);
    ctl.setPreview({ id: 1, rect: { x: 300, y: 300, w: 10, h: 10 } });
    expect(ctl.frames(1)[0].rect).toEqual({ x: 300, y: 300, w: 10, h: 10 });
  });

  it('follows a picture\'s own click link: an address, or a place in the workbook', () => {
    const HL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink';
    const link = (id: string, target: string, external?: boolean) => ({ id, type: HL, target, ...(external ? { external } : {}) });
    const cases: [string, Partial<PictureInfo>, unknown][] = [
      ['a web address', { links: [link('hlinkClick', 'https://example.com/a', true)] }, { kind: 'url', url: 'https://example.com/a' }],
      ['a place', { links: [link('hlinkHover', 'https://x.example', true), link('hlinkClick', "#'Sheet 1'!A1")] }, { kind: 'location', location: "'Sheet 1'!A1" }],
      ['a hover link alone', { links: [link('hlinkHover', 'https://x.example', true)] }, null],
      ['an internal target that is no place', { links: [link('hlinkClick', 'other.xlsx')] }, null],
      ['an empty place', { links: [link('hlinkClick', '#')] }, null],
      ['a kept shape\'s relationships', { kept: true, links: [link('rId1', 'https://x.example', true)] }, null],
      ['no links', {}, null],
    ];
    for (const [what, more, want] of cases) expect(pictureLink(pic(1, more)), what).toEqual(want);
  });

  it('checks the Properties item the anchor implies', () => {
    const from = { col: 0, row: 0, colOffset: 0, rowOffset: 0 };
    expect(placementOf(pic(1))).toBe('move');
    expect(placementOf(pic(1, { anchor: { type: 'absolute', x: 0, y: 0, width: 1, height: 1 } }))).toBe('fixed');
    expect(placementOf(pic(1, { anchor: { type: 'twoCell', from, to: from } }))).toBe('moveAndSize');
    expect(placementOf(pic(1, { anchor: { type: 'twoCell', from, to: from }, editAs: 'fixed' }))).toBe('fixed');
  });
});

describe('images', () => {
  it('decodes each distinct image once, however many pictures on however many sheets show it', async () => {
    const M2 = { id: 'm2', contentType: 'image/png', size: 3, data: 'BBBB' };
    const lists: Record<number, PictureInfo[]> = { 1: [pic(1), pic(2), pic(3, { mediaId: 'm2' })], 2: [pic(1)] };
    const { ctl } = setup(lists, { sheetPictures: (req) => picturesReply(lists[req.sheet as number], [M1, M2]) });
    await ctl.load(1);
    await ctl.load(2);
    const urls = [...ctl.of(1), ...ctl.of(2)].map((p) => ctl.image(p).url);
    expect(urls.every((u) => typeof u === 'string')).toBe(true);
    expect(new Set(urls).size).toBe(2);
    expect(urls[0]).toBe(urls[1]);
    expect(urls[0]).toBe(urls[3]);
    expect(urls[0]).not.toBe(urls[2]);
  });

  it('fetches an image the list left out once, shows it, and marks one that cannot be fetched as failed', async () => {
    const big = { id: 'big', contentType: 'image/png', size: 9e6 };
    const gone = { id: 'gone', contentType: 'image/png', size: 9e6 };
    const lists: Record<number, PictureInfo[]> = { 1: [pic(1, { mediaId: 'big' }), pic(2, { mediaId: 'big' }), pic(3, { mediaId: 'gone' })] };
    const { ctl, sent } = setup(lists, {
      sheetPictures: () => picturesReply(lists[1], [big, gone]),
      pictureMedia: (req) => (req.id === 1 ? { ok: { type: 'pictureMedia', media: { contentType: 'image/png', data: 'AAAA' } } } : { err: { code: 'invalid_range', message: 'invalid range' } }),
    });
    await ctl.load(1);
    const [a, b, c] = ctl.of(1);
    expect(ctl.image(a)).toEqual({ url: null, ready: false, failed: false });
    expect(ctl.image(b)).toBe(ctl.image(a));
    ctl.image(c);
    await tick();
    expect(sent.filter((r) => r.type === 'pictureMedia').map((r) => r.id)).toEqual([1, 3]);
    expect(typeof ctl.image(a).url).toBe('string');
    expect(ctl.image(b).url).toBe(ctl.image(a).url);
    expect(ctl.image(c)).toEqual({ url: null, ready: false, failed: true });
  });
});

describe('commands', () => {
  it('inserts at the selection with the size fitted to 640 px, then selects the new picture and asks for its tab', async () => {
    const lists: Record<number, PictureInfo[]> = { 1: [pic(3)] };
    const { store, ctl, commands } = setup(lists, {
      apply: (req) => {
        const { media: _, ...c } = (req.command as { picture: PictureInfo & { media: unknown } }).picture;
        lists[1] = [...lists[1], { ...c, id: 4, mediaId: 'm1' }];
        return { ok: { type: 'patch', envelope: { revision: 1, patch: { pictureSheets: [1] }, canUndo: true, canRedo: false, dirty: true } } };
      },
    });
    ctl.probe = async () => ({ width: 1280, height: 960 });
    store.select({ anchor: { row: 2, col: 3 }, focus: { row: 5, col: 6 } } as never);
    expect(await ctl.insert('data:image/png;base64,iVBORw0K', 'photo.png')).toBe(true);
    expect(commands()).toEqual([
      {
        type: 'addPicture',
        sheet: 1,
        picture: { id: 0, name: '', descr: 'photo.png', anchor: { type: 'oneCell', from: { col: 3, row: 2, colOffset: 0, rowOffset: 0 }, width: 640 * EMU, height: 480 * EMU }, media: { contentType: 'image/png', data: 'iVBORw0K' } },
      },
    ]);
    expect(ctl.active()?.id).toBe(4);
    expect(store.getState().ribbonRequest?.tab).toBe('pictureFormat');
  });

  it('refuses a type outside the list and an image that does not decode, sending nothing', async () => {
    const { store, ctl, commands } = setup({ 1: [] });
    ctl.probe = async () => {
      throw new Error('decode');
    };
    expect(await ctl.insert('data:image/tiff;base64,AAAA', 'a.tif')).toBe(false);
    expect(await ctl.insert('data:image/png;base64,AAAA', 'a.png')).toBe(false);
    expect(commands()).toEqual([]);
    expect(store.getState().toasts.map((t) => t.message)).toEqual(['calc.picture.unsupported']);
  });

  it('sends a crop drag as one compound of the anchor, in its own kind, and the crop', async () => {
    const { ctl, commands } = setup({ 1: [pic(1)] });
    ctl.of(1);
    await tick();
    ctl.select(1, 1);
    await ctl.setRect(1, { x: 128, y: 20, w: 36, h: 50 }, { left: 25000, top: 0, right: 0, bottom: 0 });
    expect(commands()).toEqual([
      {
        type: 'compound',
        commands: [
          { type: 'setPictureAnchor', sheet: 1, id: 1, anchor: { type: 'oneCell', from: { col: 2, row: 1, colOffset: 0, rowOffset: 0 }, width: 36 * EMU, height: 50 * EMU } },
          { type: 'setPictureFormat', sheet: 1, id: 1, format: { crop: { left: 25000, top: 0, right: 0, bottom: 0 } } },
        ],
      },
    ]);
    expect(ctl.preview).toBeNull();
  });

  it('runs the Picture Format items on the selected picture', async () => {
    const black = { kind: 'theme', value: { slot: 'dark1', tint: 0 } };
    const { store, ctl, commands } = setup({ 1: [pic(1), pic(2, { line: { color: { kind: 'rgb', value: 'C00000' }, width: 3 * 12700 } })] });
    ctl.of(1);
    await tick();
    const byId = makeCommands(store, {} as FrameUi);
    expect(byId.get('pictureWeight1_5')!.enabled!()).toBe(false);
    ctl.select(1, 1);
    const run = async (id: string) => {
      byId.get(id)!.run!();
      await tick();
    };
    await run('pictureWeight1_5');
    await run('pictureLineBlue');
    await run('pictureTransparency30');
    await run('sendToBack');
    await run('fixedPlace');
    ctl.select(1, 2);
    await run('pictureWeight0_25');
    await run('pictureLineWhite');
    await run('pictureNoOutline');
    expect(commands().map((c) => [c.id, c.type === 'reorderPicture' ? c.to : c.format])).toEqual([
      [1, { line: { color: black, width: 19050 } }],
      [1, { line: { color: { kind: 'theme', value: { slot: 'accent1', tint: 0 } }, width: 9525 } }],
      [1, { transparency: 30 }],
      [1, 'back'],
      [1, { placement: 'fixed' }],
      [2, { line: { color: { kind: 'rgb', value: 'C00000' }, width: 3175 } }],
      [2, { line: { color: { kind: 'theme', value: { slot: 'light1', tint: 0 } }, width: 38100 } }],
      [2, { noLine: true }],
    ]);
  });

  it('offers only place, order and removal for a drawing object kept from a file', async () => {
    const box = pic(1, { name: 'TextBox 1', mediaId: 'k1', text: 'Hello' });
    const kept = { id: 'k1', contentType: KEPT_OBJECT_TYPE, size: 5, data: 'PHNwLz4=' };
    const { store, ctl, commands } = setup({}, { sheetPictures: () => picturesReply([box, pic(2)], [kept, M1]) });
    ctl.of(1);
    await tick();
    const byId = makeCommands(store, {} as FrameUi);
    ctl.select(1, 1);
    const enabled = (ids: string[]) => ids.map((id) => byId.get(id)!.enabled!());
    expect(enabled(['pictureTransparency30', 'pictureNoOutline', 'pictureLineBlue', 'pictureWeight1_5', 'pictureAltText', 'pictureCrop'])).toEqual([
      false, false, false, false, false, false,
    ]);
    expect(enabled(['bringToFront', 'fixedPlace'])).toEqual([true, true]);
    ctl.toggleCrop();
    expect(ctl.cropping).toBe(false);
    expect(ctl.onKey({ key: 'Delete' } as KeyboardEvent)).toBe(true);
    await tick();
    expect(commands()).toEqual([{ type: 'removePicture', sheet: 1, id: 1 }]);
    ctl.select(1, 2);
    expect(enabled(['pictureTransparency30', 'pictureCrop'])).toEqual([true, true]);
  });

  it('takes Escape (crop mode first) and Delete while a picture is selected', async () => {
    const { ctl, commands } = setup({ 1: [pic(1)] });
    ctl.of(1);
    await tick();
    const key = (k: string) => ctl.onKey({ key: k } as KeyboardEvent);
    expect(key('Escape')).toBe(false);
    ctl.select(1, 1);
    ctl.toggleCrop();
    expect(key('Escape')).toBe(true);
    expect([ctl.cropping, ctl.active()?.id]).toEqual([false, 1]);
    expect(key('a')).toBe(false);
    expect(key('Delete')).toBe(true);
    await tick();
    expect(commands()).toEqual([{ type: 'removePicture', sheet: 1, id: 1 }]);
    expect(ctl.active()).toBeUndefined();
  });
});
