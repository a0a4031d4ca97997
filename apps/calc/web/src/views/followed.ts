// A field's text that shows a value of the document and follows it: the text
// starts as the value and is set to it again whenever the value (or the thing
// it belongs to, `key`) changes afterwards, while what the user types stays
// until then.
//
// An effect that simply set the text on every render of a new value also ran
// once after the field's first frame, setting the text to what it already was
// and wiping whatever had been typed before that frame.

import { useEffect, useRef, useState } from 'preact/hooks';

export function useFollowed<T>(source: T, key?: unknown): [T, (value: T) => void] {
  const [text, setText] = useState<T>(source);
  const seen = useRef({ source, key });
  useEffect(() => {
    if (seen.current.source === source && seen.current.key === key) return;
    seen.current = { source, key };
    setText(source);
  }, [source, key]);
  return [text, setText];
}
