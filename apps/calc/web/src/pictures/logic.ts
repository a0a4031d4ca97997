// Pictures as the page reads them from the document: the record, the image
// types a picture may carry, how an image is shown (a blob: URL of its own
// bytes, never markup), the placement the Properties menu checks, and the
// record of a newly inserted picture. Pure but for the URL helpers.

import type { Color, LinkTarget } from '../protocol/types';
import { EMU_PER_PX, fitInsertSize, type Crop, type ObjectAnchor } from '../objects/frames';

export type Placement = 'moveAndSize' | 'move' | 'fixed';
export type ZOrder = 'forward' | 'front' | 'backward' | 'back';

export interface PictureLine {
  color: Color;
  width: number;
}

/** A picture as "sheetPictures" lists it: its image named by the id of a media entry. */
export interface PictureInfo {
  id: number;
  name?: string;
  descr?: string;
  anchor: ObjectAnchor;
  mediaId: string;
  editAs?: Placement;
  crop?: Crop;
  line?: PictureLine | null;
  transparency?: number;
  /** A drawing object kept from a file (a shape, a text box): the text its frame shows. */
  text?: string;
  /** The relationships it names: a picture's own links under "hlinkClick" and "hlinkHover". */
  links?: PictureLink[];
  /** The stacking position among the sheet's charts, pictures and slicers (bottom lowest). */
  zIndex?: number;
  /** Set by the page from the reply's media table: the picture is a drawing object kept from a file. */
  kept?: boolean;
}

export interface PictureLink {
  id: string;
  type?: string;
  target: string;
  external?: boolean;
}

/** What a click on the picture with Ctrl opens: its click link, a place in the workbook ("#Sheet1!A1") or an address. */
export function pictureLink(p: PictureInfo): LinkTarget | null {
  if (isKeptObject(p) || !Array.isArray(p.links)) return null;
  const link = p.links.find((l) => l && l.id === 'hlinkClick' && typeof l.target === 'string' && l.target !== '');
  if (!link) return null;
  if (!link.external) return link.target.startsWith('#') && link.target.length > 1 ? { kind: 'location', location: link.target.slice(1) } : null;
  return { kind: 'url', url: link.target };
}

/** The media type of a drawing object kept as the file had it: no image, its frame and text stand in. */
export const KEPT_OBJECT_TYPE = 'application/vnd.openxmlformats-officedocument.drawing+xml';

export function isKeptObject(p: PictureInfo | NewPicture): boolean {
  return 'media' in p ? p.media.contentType === KEPT_OBJECT_TYPE : p.kept === true;
}

/** One distinct image of a "sheetPictures" reply: the same id for equal
 * images in every reply; no data when it was too large to carry, the page
 * then fetching it apart ("pictureMedia"). */
export interface MediaInfo {
  id: string;
  contentType: string;
  size: number;
  data?: string;
}

/** A picture as "addPicture" sends it, its image carried. */
export type NewPicture = Omit<PictureInfo, 'mediaId'> & { media: { contentType: string; data: string } };

/** The pictures and media of a "sheetPictures" reply; members of another shape are dropped. */
export function readPicturesReply(raw: unknown): { pictures: PictureInfo[]; media: MediaInfo[] } {
  const r = (raw ?? {}) as { pictures?: unknown; media?: unknown };
  const pictures = Array.isArray(r.pictures) ? (r.pictures as PictureInfo[]).filter((p) => p && typeof p.mediaId === 'string') : [];
  const media = Array.isArray(r.media) ? (r.media as MediaInfo[]).filter((m) => m && typeof m.id === 'string' && typeof m.contentType === 'string') : [];
  // a kept drawing object's "image" is its element as the file had it: marked, never decoded
  const kept = new Set(media.filter((m) => m.contentType === KEPT_OBJECT_TYPE).map((m) => m.id));
  for (const p of pictures) p.kept = kept.has(p.mediaId);
  return { pictures, media };
}

export interface PictureFormat {
  transparency?: number;
  line?: PictureLine;
  noLine?: boolean;
  descr?: string;
  placement?: Placement;
  crop?: Crop;
}

/** The image types a picture may carry, spelled exactly. */
export const PICTURE_TYPES = ['image/png', 'image/jpeg', 'image/gif', 'image/bmp', 'image/svg+xml', 'image/webp'] as const;

export function isPictureType(t: string): boolean {
  return (PICTURE_TYPES as readonly string[]).includes(t);
}

export const NO_CROP: Crop = { left: 0, top: 0, right: 0, bottom: 0 };

export function hasCrop(p: PictureInfo): boolean {
  const c = p.crop;
  return !!c && (c.left !== 0 || c.top !== 0 || c.right !== 0 || c.bottom !== 0);
}

/** The Properties item a picture's anchor checks. */
export function placementOf(p: PictureInfo): Placement {
  if (p.anchor.type === 'oneCell') return 'move';
  if (p.anchor.type === 'absolute') return 'fixed';
  return p.editAs ?? 'moveAndSize';
}

/** The bytes of base64 text, or null when it is not base64. */
export function base64Bytes(data: string): Uint8Array | null {
  try {
    const bin = atob(data);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

/** The base64 part and type of a data: URL of an image. */
export function splitDataUrl(url: string): { contentType: string; data: string } | null {
  const m = /^data:([^;,]+)(?:;[^,]*)?;base64,(.*)$/s.exec(url);
  return m ? { contentType: m[1].toLowerCase(), data: m[2] } : null;
}

/** Outline thickness on screen (pixels), 0 without an outline. */
export function linePx(p: PictureInfo): number {
  const w = p.line?.width ?? 0;
  return w > 0 ? Math.max(1, w / EMU_PER_PX) : 0;
}

/** The "addPicture" record of an image inserted at a cell with its natural size. */
export function insertRecord(
  at: { row: number; col: number },
  natural: { width: number; height: number },
  media: { contentType: string; data: string },
  fileName: string,
): NewPicture {
  const size = fitInsertSize(natural.width, natural.height);
  return {
    id: 0,
    name: '',
    descr: fileName,
    anchor: { type: 'oneCell', from: { col: at.col, row: at.row, colOffset: 0, rowOffset: 0 }, width: Math.round(size.w * EMU_PER_PX), height: Math.round(size.h * EMU_PER_PX) },
    media,
  };
}

/** The weights of the Picture Border menu (points). */
export const LINE_WEIGHTS = [0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6];
/** The transparencies of the Transparency menu (percent). */
export const TRANSPARENCIES = [0, 15, 30, 50, 65, 80, 95];
/** The colours of the Picture Border menu. */
export const LINE_COLORS: { id: string; label: string; color: Color }[] = [
  { id: 'Black', label: 'calc.picture.colorBlack', color: { kind: 'theme', value: { slot: 'dark1', tint: 0 } } as Color },
  { id: 'Blue', label: 'calc.picture.colorBlue', color: { kind: 'theme', value: { slot: 'accent1', tint: 0 } } as Color },
  { id: 'Orange', label: 'calc.picture.colorOrange', color: { kind: 'theme', value: { slot: 'accent2', tint: 0 } } as Color },
  { id: 'Gray', label: 'calc.picture.colorGray', color: { kind: 'theme', value: { slot: 'accent3', tint: 0 } } as Color },
  { id: 'DarkRed', label: 'calc.picture.colorDarkRed', color: { kind: 'rgb', value: 'C00000' } as Color },
  { id: 'White', label: 'calc.picture.colorWhite', color: { kind: 'theme', value: { slot: 'light1', tint: 0 } } as Color },
];
