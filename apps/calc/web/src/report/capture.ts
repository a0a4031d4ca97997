// A picture of the window for a problem report. The rasteriser is loaded only
// here, on first use, so it lands in a chunk of its own and costs nothing
// until someone captures.

import { LIMITS, decodedSize, type Screenshot } from './model';

// Stands in for pictures that cannot be drawn (a 1 × 1 transparent GIF).
const PLACEHOLDER = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

function two(n: number): string {
  return String(n).padStart(2, '0');
}

/** "window-YYYY-MM-DD-hh-mm-ss" in UTC, without its extension. */
export function captureName(d: Date): string {
  return `window-${d.getUTCFullYear()}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())}-${two(d.getUTCHours())}-${two(d.getUTCMinutes())}-${two(d.getUTCSeconds())}`;
}

function split(dataUrl: string): { mime: string; data: string } | null {
  const m = /^data:(image\/(?:png|jpeg));base64,(.*)$/s.exec(dataUrl);
  return m ? { mime: m[1], data: m[2] } : null;
}

/** The page body as a PNG (or, when that is over 2 MiB, a JPEG), without the report dialog; null when it fails. */
export async function captureWindow(now: Date = new Date()): Promise<Screenshot | null> {
  try {
    const { toPng, toJpeg } = await import('html-to-image');
    const body = document.body;
    const bg = getComputedStyle(body).backgroundColor;
    const options = {
      pixelRatio: 1,
      width: window.innerWidth,
      height: window.innerHeight,
      backgroundColor: !bg || bg === 'transparent' || bg === 'rgba(0, 0, 0, 0)' ? '#ffffff' : bg,
      skipFonts: true,
      cacheBust: false,
      imagePlaceholder: PLACEHOLDER,
      filter: (n: HTMLElement) => !(n instanceof Element && n.hasAttribute('data-report-exclude')),
    };
    const name = captureName(now);
    const png = split(await toPng(body, options));
    if (png && decodedSize(png.data) <= LIMITS.screenshotBytesMax) return { name: `${name}.png`, mime: 'image/png', dataBase64: png.data };
    for (const quality of [0.85, 0.6]) {
      const jpg = split(await toJpeg(body, { ...options, quality }));
      if (jpg && decodedSize(jpg.data) <= LIMITS.screenshotBytesMax) return { name: `${name}.jpg`, mime: 'image/jpeg', dataBase64: jpg.data };
    }
    return null;
  } catch {
    return null;
  }
}
