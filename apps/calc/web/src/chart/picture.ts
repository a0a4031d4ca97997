// Picture fills: the content type named in a file goes into a data URL only
// when it is one of the image types a browser draws as a picture; anything
// else draws no picture. SVG is only ever drawn as an image (never inlined),
// where its scripts do not run.

const ALLOWED = new Set(['image/png', 'image/jpeg', 'image/gif', 'image/bmp', 'image/webp', 'image/svg+xml']);
const BASE64 = /^[A-Za-z0-9+/]*={0,2}$/;

/** Upper bound on the base64 text of one picture (about 24 MB of image). */
const MAX_BASE64 = 32 * 1024 * 1024;

/** The data URL of a picture fill's media, or null when it must not be drawn. */
export function pictureDataUrl(media: unknown): string | null {
  if (!media || typeof media !== 'object') return null;
  const m = media as { contentType?: unknown; data?: unknown };
  const type = typeof m.contentType === 'string' ? m.contentType.trim().toLowerCase() : '';
  if (!ALLOWED.has(type)) return null;
  if (typeof m.data !== 'string' || m.data.length === 0 || m.data.length > MAX_BASE64) return null;
  const data = m.data.replace(/\s+/g, '');
  if (data.length === 0 || !BASE64.test(data)) return null;
  return `data:${type};base64,${data}`;
}

const DATA_URL = /^data:image\/(png|jpeg|gif|bmp|webp|svg\+xml);base64,[A-Za-z0-9+/]*={0,2}$/;

/** Whether a scene's image is a data URL this module could have made. */
export function isPictureUrl(url: unknown): url is string {
  return typeof url === 'string' && url.length <= MAX_BASE64 + 64 && DATA_URL.test(url);
}
