// What is sent of the workbook: the cut limits, the tagged blocks and the
// hash that tells whether the whole document changed since it was last sent.

export const SELECTION_LIMIT = 60000;
export const DOCUMENT_LIMIT = 400000;
export const DOCUMENT_WARNING = 50000;

/** At most `limit` UTF-16 units, never ending on the first half of a surrogate pair. */
export function cut(text: string, limit: number): { text: string; truncated: boolean } {
  if (text.length <= limit) return { text, truncated: false };
  let end = limit;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return { text: text.slice(0, end), truncated: true };
}

export const tokenEstimate = (chars: number) => Math.ceil(chars / 4);

/** A tagged block; a closing tag of the same name inside the content cannot end it early. */
export function block(tag: string, content: string, truncated = false): string {
  const close = new RegExp(`</(${tag})>`, 'gi');
  const body = content.replace(close, '<\\/$1>');
  return `<${tag}${truncated ? ' truncated="true"' : ''}>\n${body}\n</${tag}>`;
}

/** 32-bit FNV-1a over UTF-16 code units, as 8 lowercase hex digits. */
export function fnv1a(text: string): string {
  let h = 2166136261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return h.toString(16).padStart(8, '0');
}
