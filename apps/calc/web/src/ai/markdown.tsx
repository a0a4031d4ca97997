// A model's answer shown as Markdown without raw HTML: the text is split into
// blocks and inline runs and built as elements, so no markup in the answer is
// ever parsed by the browser.

import type { ComponentChildren } from 'preact';

function inline(text: string): ComponentChildren[] {
  const out: ComponentChildren[] = [];
  const re = /(`[^`]+`|\*\*[^*]+\*\*)/g;
  let last = 0;
  for (const m of text.matchAll(re)) {
    if (m.index > last) out.push(text.slice(last, m.index));
    const s = m[0];
    out.push(s.startsWith('`') ? <code>{s.slice(1, -1)}</code> : <strong>{s.slice(2, -2)}</strong>);
    last = m.index + s.length;
  }
  if (last < text.length) out.push(text.slice(last));
  return out;
}

export function Markdown({ text }: { text: string }) {
  const blocks: ComponentChildren[] = [];
  const lines = text.split(/\r\n|\r|\n/);
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const fence = /^(`{3,})/.exec(line);
    if (fence) {
      const body: string[] = [];
      i++;
      while (i < lines.length && !lines[i].startsWith(fence[1])) body.push(lines[i++]);
      i++;
      blocks.push(<pre><code>{body.join('\n')}</code></pre>);
      continue;
    }
    if (/^\s*[-*] /.test(line)) {
      const items: string[] = [];
      while (i < lines.length && /^\s*[-*] /.test(lines[i])) items.push(lines[i++].replace(/^\s*[-*] /, ''));
      blocks.push(<ul>{items.map((x) => <li>{inline(x)}</li>)}</ul>);
      continue;
    }
    const heading = /^#{1,6} (.*)$/.exec(line);
    if (heading) {
      blocks.push(<p><strong>{inline(heading[1])}</strong></p>);
      i++;
      continue;
    }
    if (line.trim() === '') {
      i++;
      continue;
    }
    const para: string[] = [];
    while (i < lines.length && lines[i].trim() !== '' && !/^(`{3,}|\s*[-*] |#{1,6} )/.test(lines[i])) para.push(lines[i++]);
    blocks.push(<p>{inline(para.join('\n'))}</p>);
  }
  return <div class="mv-ai-md">{blocks}</div>;
}
