// Pictures the user adds to the next question: a chosen or pasted file becomes
// base64 data of one of the sendable types, scaled down when it is larger than
// a provider takes. Pictures are only ever shown again as data: URLs of those
// types, never as markup.

import { AiError } from './errors';
import { base64Size, IMAGE_LIMIT, IMAGE_TYPES, type AiImage } from './assistant';

/** Encodes bytes as base64 in slices, so large pictures do not overflow the call stack. */
export function toBase64(bytes: Uint8Array): string {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

/** The largest file that is scaled down rather than refused at once. */
export const SOURCE_LIMIT = 64 * 1024 * 1024;

/** Redraws a picture smaller; answers {mediaType, data} within the limit, or null when no step fits. */
export type Shrink = (file: Blob, limit: number) => Promise<{ mediaType: string; data: string } | null>;

/** Each step draws the picture at a smaller scale, as JPEG (no transparency is needed by a model). */
const STEPS: readonly (readonly [number, number])[] = [[1, 0.9], [1, 0.75], [0.75, 0.75], [0.5, 0.75], [0.35, 0.7], [0.25, 0.7]];

export const canvasShrink: Shrink = async (file, limit) => {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new AiError('imageUnsupported', 'The picture cannot be read');
  }
  try {
    for (const [scale, quality] of STEPS) {
      const canvas = document.createElement('canvas');
      canvas.width = Math.max(1, Math.round(bitmap.width * scale));
      canvas.height = Math.max(1, Math.round(bitmap.height * scale));
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new AiError('imageUnsupported', 'The picture cannot be drawn');
      ctx.fillStyle = '#FFFFFF';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
      const url = canvas.toDataURL('image/jpeg', quality);
      const data = url.slice(url.indexOf(',') + 1);
      if (url.startsWith('data:image/jpeg;base64,') && base64Size(data) <= limit) return { mediaType: 'image/jpeg', data };
    }
    return null;
  } finally {
    bitmap.close();
  }
};

/**
 * A file as a picture for the model: one of the four sendable types, its bytes
 * as they are when they fit in 5 MiB, else scaled down until they fit.
 * Throws "imageUnsupported" for another type or an unreadable file and
 * "imageTooLarge" when even the smallest step is too large.
 */
export async function pictureFromFile(file: File, shrink: Shrink = canvasShrink): Promise<AiImage> {
  const label = file.name || 'Picture';
  if (!IMAGE_TYPES.includes(file.type)) throw new AiError('imageUnsupported', 'The picture type is not supported');
  if (file.size <= IMAGE_LIMIT) {
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      throw new AiError('imageUnsupported', 'The picture cannot be read');
    }
    if (bytes.length === 0) throw new AiError('imageUnsupported', 'The picture is empty');
    return { label, mediaType: file.type, data: toBase64(bytes) };
  }
  // Past this a file is not decoded at all: scaling it would hold the whole
  // picture in memory for an answer that could only be a refusal or a blur.
  if (file.size > SOURCE_LIMIT) throw new AiError('imageTooLarge', 'The picture is too large');
  const small = await shrink(file, IMAGE_LIMIT);
  if (!small) throw new AiError('imageTooLarge', 'The picture is too large');
  return { label, ...small };
}

/** The picture as a data: URL for its thumbnail (only the sendable types reach here). */
export function pictureUrl(image: AiImage): string {
  return IMAGE_TYPES.includes(image.mediaType) ? `data:${image.mediaType};base64,${image.data}` : '';
}
