// Server-sent events out of a streamed body. Lines end at CR LF, CR or LF,
// which may fall on either side of a chunk boundary (a CR at the end of one
// chunk and an LF at the start of the next are one line end).

export interface SseEvent {
  event: string;
  data: string;
  /** Delivered at the end of the body without its closing blank line: the stream may have been cut inside it. */
  partial?: true;
}

export class SseParser {
  private buf = '';
  private pendingCr = false;
  private name = '';
  private data: string[] = [];

  /** Feeds one decoded chunk; answers the events it completes. */
  push(chunk: string): SseEvent[] {
    const out: SseEvent[] = [];
    let s = chunk;
    if (this.pendingCr && s.startsWith('\n')) s = s.slice(1);
    this.pendingCr = false;
    let start = 0;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c !== 10 && c !== 13) continue;
      this.line(this.buf + s.slice(start, i), out);
      this.buf = '';
      if (c === 13) {
        if (i + 1 < s.length) {
          if (s.charCodeAt(i + 1) === 10) i++;
        } else this.pendingCr = true;
      }
      start = i + 1;
    }
    this.buf += s.slice(start);
    return out;
  }

  /** The end of the body: the remaining lines make a last event. */
  end(): SseEvent[] {
    const out: SseEvent[] = [];
    if (this.buf !== '') this.line(this.buf, out);
    this.buf = '';
    this.dispatch(out);
    for (const e of out) e.partial = true;
    return out;
  }

  private dispatch(out: SseEvent[]) {
    if (this.data.length > 0 || this.name !== '') out.push({ event: this.name || 'message', data: this.data.join('\n') });
    this.name = '';
    this.data = [];
  }

  private line(line: string, out: SseEvent[]) {
    if (line === '') return this.dispatch(out);
    if (line.startsWith(':')) return;
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value.startsWith(' ')) value = value.slice(1);
    if (field === 'event') this.name = value;
    else if (field === 'data') this.data.push(value);
  }
}
