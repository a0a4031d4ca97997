// The store's picture controller: a per-sheet copy of the pictures ("sheetPictures",
// fetched once per sheet and again after patches that name the sheet, the old
// list shown until the new one arrives), one decoded image per distinct image
// however many pictures show it (an image too large for the list fetched
// apart with "pictureMedia"), the selected
// picture, the drag preview and crop mode, and the picture commands. Every
// change goes to the document; a refused one is a toast and changes nothing.

import type { SheetId } from '../protocol/types';
import type { CalcStore } from '../store/store';
import type { StackedObject } from '../store/controllers';
import { FeatureController } from '../store/feature';
import { anchorRect, rectAnchor, topmostAt, type Crop, type PxRect } from '../objects/frames';
import {
  NO_CROP,
  base64Bytes,
  insertRecord,
  isKeptObject,
  isPictureType,
  placementOf,
  readPicturesReply,
  splitDataUrl,
  type MediaInfo,
  type PictureFormat,
  type PictureInfo,
  type Placement,
  type ZOrder,
} from './logic';

export const UNSUPPORTED = 'calc.picture.unsupported';
/** How long a sheet whose list could not be fetched waits before the next attempt (ms). */
const RETRY_MS = 5000;
export const CANNOT_READ = 'calc.picture.cannotRead';

export interface PictureImage {
  url: string | null;
  ready: boolean;
  failed: boolean;
}

export interface PictureFrame {
  picture: PictureInfo;
  rect: PxRect;
  crop?: Crop;
}

interface Entry {
  list: PictureInfo[];
  stale: boolean;
}

/** Decodes an image from a URL; resolves with its natural size or rejects. */
export type ImageProbe = (url: string) => Promise<{ width: number; height: number }>;

function browserProbe(url: string): Promise<{ width: number; height: number }> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve({ width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => reject(new Error('decode'));
    img.src = url;
  });
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const r = new FileReader();
    r.onload = () => resolve(String(r.result ?? ''));
    r.onerror = () => reject(r.error ?? new Error('read'));
    r.readAsDataURL(file);
  });
}

export class PictureController extends FeatureController {
  private readonly lists = new Map<SheetId, Entry>();
  private readonly fetching = new Map<SheetId, Promise<void>>();
  private readonly failedAt = new Map<SheetId, number>();
  /** Decoded images by media id. */
  private readonly images = new Map<string, PictureImage>();
  /** The media entries of the lists kept, by id, with a picture to fetch each by. */
  private readonly media = new Map<string, { info: MediaInfo; sheet: SheetId; picture: number }>();
  private readonly listeners = new Set<() => void>();
  private generation = 0;
  version = 0;

  selected: { sheet: SheetId; id: number } | null = null;
  preview: { id: number; rect: PxRect; crop?: Crop } | null = null;
  cropping = false;
  probe: ImageProbe = browserProbe;

  constructor(private readonly store: CalcStore) {
    super();
  }

  subscribe(fn: () => void): () => void {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  private changed(): void {
    this.version++;
    for (const fn of [...this.listeners]) fn();
  }

  /** A change the ribbon and the rest of the page show too. */
  private changedAll(): void {
    this.changed();
    this.store.notify();
  }

  private get sheet(): SheetId {
    return this.store.getState().activeSheet;
  }

  // ---- lists ----

  reset(): void {
    this.generation++;
    this.lists.clear();
    this.fetching.clear();
    this.failedAt.clear();
    for (const img of this.images.values()) if (img.url) URL.revokeObjectURL(img.url);
    this.images.clear();
    this.media.clear();
    this.selected = null;
    this.preview = null;
    this.cropping = false;
    this.changed();
  }

  invalidate(sheets: SheetId[]): void {
    for (const s of sheets) {
      const e = this.lists.get(s);
      if (e) e.stale = true;
      this.failedAt.delete(s);
      if (e || s === this.sheet) void this.load(s);
    }
  }

  dropSheet(sheet: SheetId): void {
    this.lists.delete(sheet);
    this.fetching.delete(sheet);
    if (this.selected?.sheet === sheet) this.deselect();
    this.changed();
  }

  ensure(sheet: SheetId): void {
    const e = this.lists.get(sheet);
    const failed = this.failedAt.get(sheet);
    if (failed !== undefined && Date.now() - failed < RETRY_MS) return;
    if (!e || e.stale) void this.load(sheet);
  }

  /** The sheet's pictures in drawing order (the old list while a new one is fetched). */
  of(sheet: SheetId = this.sheet): PictureInfo[] {
    const e = this.lists.get(sheet);
    if (!e && this.store.getState().info) this.ensure(sheet);
    return e?.list ?? [];
  }

  /** Fetches the sheet's list; a second call while one is under way shares it. */
  load(sheet: SheetId): Promise<void> {
    const running = this.fetching.get(sheet);
    if (running) return running;
    const gen = this.generation;
    let p: Promise<void> | null = null;
    p = (async () => {
      try {
        const { pictures: list, media } = readPicturesReply(await this.store.api.sheetPictures(sheet));
        if (gen !== this.generation) return;
        const byId = new Map(media.map((m) => [m.id, m]));
        for (const p of list) {
          const m = byId.get(p.mediaId);
          const known = this.media.get(p.mediaId);
          // an entry with its bytes wins over one without until it is decoded
          if (m && (!known || (m.data !== undefined && known.info.data === undefined && !this.images.has(p.mediaId))))
            this.media.set(p.mediaId, { info: m, sheet, picture: p.id });
        }
        this.lists.set(sheet, { list, stale: false });
        this.failedAt.delete(sheet);
        if (this.selected?.sheet === sheet && !this.lists.get(sheet)!.list.some((x) => x.id === this.selected!.id)) this.deselect();
        this.pruneImages();
      } catch {
        // the old list stays; the next look after a while asks again
        if (gen === this.generation) this.failedAt.set(sheet, Date.now());
      } finally {
        if (this.fetching.get(sheet) === p) this.fetching.delete(sheet);
        if (gen === this.generation) this.changed();
      }
    })();
    this.fetching.set(sheet, p);
    return p;
  }

  /** Forgets the decoded images and media entries no kept picture uses. */
  private pruneImages(): void {
    const used = new Set<string>();
    for (const e of this.lists.values()) for (const p of e.list) used.add(p.mediaId);
    for (const [k, img] of this.images) {
      if (used.has(k)) continue;
      if (img.url) URL.revokeObjectURL(img.url);
      this.images.delete(k);
    }
    for (const k of [...this.media.keys()]) if (!used.has(k)) this.media.delete(k);
  }

  // ---- images and frames ----

  /** The picture's image as a blob: URL of its own bytes, typed as it is; one
   * per distinct image. An image the list did not carry is fetched once. */
  image(p: PictureInfo): PictureImage {
    const key = p.mediaId;
    let img = this.images.get(key);
    if (img) return img;
    const entry = this.media.get(key);
    const type = entry?.info.contentType ?? '';
    if (!entry || !isPictureType(type)) {
      img = { url: null, ready: false, failed: true };
    } else if (entry.info.data !== undefined) {
      img = this.decoded(type, entry.info.data);
      // the blob holds the bytes now
      entry.info = { ...entry.info, data: undefined };
    } else {
      img = { url: null, ready: false, failed: false };
      void this.fetchImage(key, entry.sheet, entry.picture, type);
    }
    this.images.set(key, img);
    return img;
  }

  private decoded(type: string, data: string): PictureImage {
    const bytes = base64Bytes(data);
    return bytes ? { url: URL.createObjectURL(new Blob([bytes as BlobPart], { type })), ready: false, failed: false } : { url: null, ready: false, failed: true };
  }

  private async fetchImage(key: string, sheet: SheetId, picture: number, type: string): Promise<void> {
    const gen = this.generation;
    let next: PictureImage;
    try {
      const m = (await this.store.api.pictureMedia(sheet, picture)) as { data?: unknown } | null;
      next = typeof m?.data === 'string' ? this.decoded(type, m.data) : { url: null, ready: false, failed: true };
    } catch {
      next = { url: null, ready: false, failed: true };
    }
    const now = this.images.get(key);
    if (gen !== this.generation || !now || now.url || now.failed) {
      if (next.url) URL.revokeObjectURL(next.url);
      return;
    }
    this.images.set(key, next);
    this.changed();
  }

  /** The image finished loading or failed: redraw. */
  imageLoaded(p: PictureInfo, ok: boolean): void {
    const img = this.images.get(p.mediaId);
    if (!img || img.ready === ok && img.failed === !ok) return;
    img.ready = ok;
    img.failed = !ok;
    this.changed();
  }

  /** The sheet's pictures with their pixel rectangles; the dragged one at its preview. */
  /** The window rectangles of the sheet's pictures, for placing a new object clear of them. */
  objectRects(sheet: SheetId): PxRect[] {
    return this.frames(sheet).map((f) => f.rect);
  }

  frames(sheet: SheetId = this.sheet): PictureFrame[] {
    const geo = this.store.geometry(sheet);
    return this.of(sheet).map((picture) => {
      const pv = this.preview && this.selected?.sheet === sheet && this.preview.id === picture.id ? this.preview : null;
      return { picture, rect: pv ? pv.rect : anchorRect(picture.anchor, geo), crop: pv?.crop ?? picture.crop };
    });
  }

  /** The topmost picture holding a sheet point. */
  frameAt(x: number, y: number, sheet: SheetId = this.sheet): PictureFrame | undefined {
    return topmostAt(this.frames(sheet), x, y);
  }

  // ---- selection ----

  select(sheet: SheetId, id: number): void {
    if (this.selected?.sheet === sheet && this.selected.id === id) return;
    this.store.controllers.charts.dismiss();
    this.selected = { sheet, id };
    this.cropping = false;
    this.preview = null;
    this.changedAll();
  }

  deselect(): void {
    if (!this.selected && !this.cropping) return;
    this.selected = null;
    this.cropping = false;
    this.preview = null;
    this.changedAll();
  }

  dismiss(): void {
    this.deselect();
  }

  stacked(): StackedObject | null {
    const p = this.active();
    return p ? { kind: 'picture', sheet: this.sheet, id: p.id } : null;
  }

  /** The selected picture when it is on the active sheet. */
  active(): PictureInfo | undefined {
    const s = this.selected;
    if (!s || s.sheet !== this.sheet) return undefined;
    return this.lists.get(s.sheet)?.list.find((p) => p.id === s.id);
  }

  setPreview(preview: { id: number; rect: PxRect; crop?: Crop } | null): void {
    this.preview = preview;
    this.changed();
  }

  // ---- commands ----

  /** Runs a command on the selected picture, then waits for the sheet's new list. */
  private async run(sheet: SheetId, command: Parameters<CalcStore['applyChecked']>[0]): Promise<boolean> {
    const ok = await this.store.applyChecked(command);
    if (ok) await this.load(sheet);
    return ok;
  }

  format(format: PictureFormat, id?: number): Promise<boolean> {
    const p = id === undefined ? this.active() : this.of().find((x) => x.id === id);
    if (!p) return Promise.resolve(false);
    return this.run(this.sheet, { type: 'setPictureFormat', sheet: this.sheet, id: p.id, format });
  }

  reorder(to: ZOrder): Promise<boolean> {
    const p = this.active();
    if (!p) return Promise.resolve(false);
    return this.run(this.sheet, { type: 'reorderPicture', sheet: this.sheet, id: p.id, to });
  }

  /** The Properties item the selected picture checks. */
  placement(): Placement | null {
    const p = this.active();
    return p ? placementOf(p) : null;
  }

  toggleCrop(): void {
    const p = this.active();
    if (!p || isKeptObject(p)) return;
    this.cropping = !this.cropping;
    this.changedAll();
  }

  setCrop(crop: Crop): Promise<boolean> {
    return this.format({ crop });
  }

  resetCrop(): Promise<boolean> {
    return this.format({ crop: { ...NO_CROP } });
  }

  /** Moves or resizes a picture to a pixel rectangle (an anchor of its own kind);
   * with `crop`, the crop changes in the same step. The preview stays until the
   * sheet's new list is in. */
  async setRect(id: number, rect: PxRect, crop?: Crop): Promise<boolean> {
    const sheet = this.sheet;
    const p = this.of(sheet).find((x) => x.id === id);
    if (!p) return false;
    const anchor = rectAnchor(rect, p.anchor.type, this.store.geometry(sheet));
    const move = { type: 'setPictureAnchor', sheet, id, anchor };
    const command = crop ? { type: 'compound', commands: [move, { type: 'setPictureFormat', sheet, id, format: { crop } }] } : move;
    try {
      return await this.run(sheet, command);
    } finally {
      if (this.preview?.id === id) this.setPreview(null);
    }
  }

  remove(): Promise<boolean> {
    const p = this.active();
    if (!p) return Promise.resolve(false);
    const sheet = this.sheet;
    this.deselect();
    return this.run(sheet, { type: 'removePicture', sheet, id: p.id });
  }

  /** Inserts an image file at the selection's top-left cell. */
  async insertFile(file: File): Promise<boolean> {
    if (!isPictureType(file.type)) {
      this.store.pushError(new Error(this.store.t(UNSUPPORTED)));
      return false;
    }
    let url: string;
    try {
      url = await readAsDataUrl(file);
    } catch {
      this.store.pushError(new Error(this.store.t(CANNOT_READ)));
      return false;
    }
    return this.insert(url, file.name, file.type);
  }

  /** An image file pasted while the page holds no copied cells. */
  pasteImage(file: File): Promise<boolean> {
    return this.insertFile(file);
  }

  /** Inserts an image given as a data: URL with its natural size. */
  async insert(dataUrl: string, fileName: string, type?: string): Promise<boolean> {
    const parts = splitDataUrl(dataUrl);
    const contentType = type || parts?.contentType || '';
    if (!parts || !isPictureType(contentType)) {
      this.store.pushError(new Error(this.store.t(UNSUPPORTED)));
      return false;
    }
    let natural: { width: number; height: number };
    try {
      natural = await this.probe(dataUrl);
    } catch {
      this.store.pushError(new Error(this.store.t(UNSUPPORTED)));
      return false;
    }
    const sheet = this.sheet;
    await this.load(sheet);
    const before = new Set(this.of(sheet).map((p) => p.id));
    const r = this.store.selectionRect();
    const picture = insertRecord({ row: r.r0, col: r.c0 }, natural, { contentType, data: parts.data }, fileName);
    if (!(await this.run(sheet, { type: 'addPicture', sheet, picture }))) return false;
    const added = this.of(sheet).find((p) => !before.has(p.id));
    if (added) {
      this.select(sheet, added.id);
      this.store.requestRibbonTab('pictureFormat');
    }
    return true;
  }

  /** Opens the file chooser for an image and inserts the chosen file. */
  chooseFile(): void {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/png,image/jpeg,image/gif,image/bmp,image/svg+xml,image/webp';
    input.style.display = 'none';
    input.dataset.testid = 'picture-file';
    input.addEventListener('change', () => {
      const f = input.files?.[0];
      input.remove();
      if (f) void this.insertFile(f).finally(() => this.store.focusGrid());
    });
    document.body.appendChild(input);
    input.click();
  }

  /** Keys with a selected picture; true when taken. */
  onKey(e: KeyboardEvent): boolean {
    if (!this.active()) return false;
    if (e.key === 'Escape') {
      if (this.cropping) {
        this.cropping = false;
        this.changedAll();
      } else this.deselect();
      return true;
    }
    if (e.key === 'Delete' || e.key === 'Backspace') {
      void this.remove();
      return true;
    }
    return false;
  }
}

export function pictures(store: CalcStore): PictureController {
  return store.controllers.pictures as PictureController;
}
