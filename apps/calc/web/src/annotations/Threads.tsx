// Comment threads: the thread view (shared by the card and the Comments
// pane), the hover or pinned card, the composer of a new thread, and the
// text box with its @mention list.

import { useEffect, useRef, useState } from 'preact/hooks';
import { useCalcStore, useT } from '../views/useStore';
import { cellName } from '../formula/tokenizer';
import { annotations, type AnnotationController, type SheetCell } from './controller';
import { insertMention, mentionCandidates, mentionQuery, showDate, type Person, type Thread } from './logic';
import { i18n } from '../i18n';

export function Badge({ initials }: { initials: string }) {
  return (
    <span class="mv-badge" aria-hidden="true">
      {initials}
    </span>
  );
}

function personNames(store: ReturnType<typeof useCalcStore>, ctl: AnnotationController): string[] {
  const persons = (store.getState().info?.persons ?? []) as Person[];
  const names = persons.map((p) => (typeof p?.name === 'string' ? p.name : ''));
  const u = ctl.currentUser();
  if (u) names.push(u.name);
  return names;
}

/** A text area with the @mention list. */
export function MentionInput(props: {
  value: string;
  onInput: (v: string) => void;
  placeholder: string;
  onKeyDown?: (e: KeyboardEvent) => void;
  testId?: string;
  autofocus?: boolean;
}) {
  const store = useCalcStore();
  const ctl = annotations(store);
  const t = useT();
  const area = useRef<HTMLTextAreaElement>(null);
  const [open, setOpen] = useState<{ start: number; caret: number; items: string[] } | null>(null);
  const [active, setActive] = useState(0);
  const closedAt = useRef<string | null>(null);
  useEffect(() => {
    if (props.autofocus) area.current?.focus();
  }, []);
  const check = (text: string, caret: number) => {
    if (closedAt.current === text) return setOpen(null);
    closedAt.current = null;
    const q = mentionQuery(text, caret);
    if (!q) return setOpen(null);
    const items = mentionCandidates(personNames(store, ctl), q.query, i18n.language);
    setActive(0);
    setOpen(items.length ? { start: q.start, caret, items } : null);
  };
  const choose = (name: string) => {
    if (!open) return;
    const r = insertMention(props.value, open.start, open.caret, name);
    // the box takes the text and the caret at once, before the next key arrives
    const el = area.current;
    if (el) {
      el.value = r.text;
      el.focus();
      el.setSelectionRange(r.caret, r.caret);
    }
    props.onInput(r.text);
    setOpen(null);
  };
  return (
    <div class="mv-mention-wrap">
      <textarea
        ref={area}
        data-testid={props.testId}
        value={props.value}
        placeholder={props.placeholder}
        aria-label={props.placeholder}
        rows={2}
        onInput={(e) => {
          const el = e.target as HTMLTextAreaElement;
          props.onInput(el.value);
          check(el.value, el.selectionStart ?? el.value.length);
        }}
        onKeyDown={(e) => {
          if (open) {
            if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
              e.preventDefault();
              const n = open.items.length;
              setActive((active + (e.key === 'ArrowDown' ? 1 : n - 1)) % n);
              return;
            }
            if (e.key === 'Enter' || e.key === 'Tab') {
              e.preventDefault();
              choose(open.items[active]);
              return;
            }
            if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              closedAt.current = props.value;
              setOpen(null);
              return;
            }
          }
          props.onKeyDown?.(e);
        }}
      />
      {open && (
        <ul class="mv-mentions" role="listbox" aria-label={t('calc.comment.mention')} data-testid="mention-list">
          {open.items.map((name, i) => (
            <li
              key={name}
              role="option"
              aria-selected={i === active}
              class={i === active ? 'mv-active' : ''}
              onPointerDown={(e) => {
                e.preventDefault();
                choose(name);
              }}
            >
              {name}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function CommentEntry(props: { ctl: AnnotationController; cell: SheetCell; id: string; author: Person; date: string; text: string; reply: boolean }) {
  const t = useT();
  const [editing, setEditing] = useState<string | null>(null);
  const name = props.author?.name || t('calc.comment.unknownAuthor');
  return (
    <div class="mv-comment" data-testid={props.reply ? 'comment-reply' : 'comment-first'}>
      <div class="mv-comment-head">
        <Badge initials={props.author?.initials || (props.author?.name ? props.author.name.slice(0, 1).toUpperCase() : '?')} />
        <span class="mv-comment-author">{name}</span>
        <span class="mv-comment-date">{showDate(props.date, i18n.language)}</span>
      </div>
      {editing === null ? (
        <>
          <div class="mv-comment-text">{props.text}</div>
          <div class="mv-comment-actions">
            <button type="button" data-action="edit" onClick={() => setEditing(props.text)}>
              {t('calc.comment.edit')}
            </button>
            {props.reply && (
              <button type="button" data-action="delete-reply" onClick={() => void props.ctl.deleteReply(props.cell, props.id)}>
                {t('calc.comment.delete')}
              </button>
            )}
          </div>
        </>
      ) : (
        <div class="mv-comment-edit">
          <textarea data-testid="comment-edit" value={editing} aria-label={t('calc.comment.edit')} onInput={(e) => setEditing((e.target as HTMLTextAreaElement).value)} />
          <button type="button" onClick={() => setEditing(null)}>
            {t('common.cancel')}
          </button>
          <button
            type="button"
            class="mv-primary"
            disabled={editing.trim() === ''}
            onClick={() => {
              const text = editing;
              void props.ctl.editComment(props.cell, props.id, text).then((ok) => ok && setEditing(null));
            }}
          >
            {t('calc.comment.save')}
          </button>
        </div>
      )}
    </div>
  );
}

/** A thread: its heading with Resolve and Delete, the first comment, the replies and the reply field. */
export function ThreadView({ ctl, cell, thread, sheetName }: { ctl: AnnotationController; cell: SheetCell; thread: Thread; sheetName?: string }) {
  const t = useT();
  const [reply, setReply] = useState('');
  const send = () => {
    const text = reply;
    if (!text.trim()) return;
    void ctl.reply(cell, text).then((ok) => ok && setReply(''));
  };
  return (
    <>
      <div class="mv-thread-head">
        <span class="mv-thread-cell">
          {sheetName ? `${sheetName}!` : ''}
          {cellName(cell.row, cell.col)}
          {thread.resolved ? ` · ${t('calc.comment.resolved')}` : ''}
        </span>
        <button type="button" data-action="resolve" onClick={() => void ctl.resolve(cell, !thread.resolved)}>
          {t(thread.resolved ? 'calc.comment.reopen' : 'calc.comment.resolve')}
        </button>
        <button type="button" data-action="delete-thread" onClick={() => void ctl.deleteThreads(cell)}>
          {t('calc.comment.delete')}
        </button>
      </div>
      <CommentEntry ctl={ctl} cell={cell} id={thread.id} author={thread.author} date={thread.date} text={thread.text} reply={false} />
      {(thread.replies ?? []).map((r) => (
        <CommentEntry key={r.id} ctl={ctl} cell={cell} id={r.id} author={r.author} date={r.date} text={r.text} reply />
      ))}
      {!thread.resolved && (
        <div class="mv-reply">
          <MentionInput
            value={reply}
            onInput={setReply}
            placeholder={t('calc.comment.replyPlaceholder')}
            testId="comment-reply-field"
            onKeyDown={(e) => {
              if (e.key === 'Enter' && !e.shiftKey) {
                e.preventDefault();
                send();
              }
            }}
          />
          <button type="button" class="mv-primary" data-action="reply" disabled={reply.trim() === ''} onClick={send}>
            {t('calc.comment.reply')}
          </button>
        </div>
      )}
    </>
  );
}

export function ThreadCard({ ctl, cell, thread, pos, pinned }: { ctl: AnnotationController; cell: SheetCell; thread: Thread; pos: { x: number; y: number }; pinned: boolean }) {
  const t = useT();
  return (
    <div
      class={`mv-thread-card${pinned ? ' mv-pinned' : ''}`}
      data-testid="thread-card"
      role="dialog"
      aria-label={t('calc.comment.cardLabel', { cell: cellName(cell.row, cell.col) })}
      style={{ left: `${pos.x + 6}px`, top: `${pos.y}px` }}
      onPointerEnter={() => ctl.holdHover(true)}
      onPointerLeave={() => ctl.holdHover(false)}
      onPointerDown={(e) => {
        e.stopPropagation();
        if (!ctl.pinned) ctl.pin(cell);
      }}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          ctl.dismissCard();
        }
      }}
    >
      <ThreadView ctl={ctl} cell={cell} thread={thread} />
    </div>
  );
}

export function Composer({ ctl, pos }: { ctl: AnnotationController; pos: { x: number; y: number } }) {
  const t = useT();
  const [text, setText] = useState('');
  const u = ctl.currentUser();
  const post = () => {
    if (text.trim()) void ctl.postComment(text);
  };
  return (
    <div
      class="mv-thread-card mv-composer"
      data-testid="comment-composer"
      role="dialog"
      aria-label={t('calc.comment.new')}
      style={{ left: `${pos.x + 6}px`, top: `${pos.y}px` }}
      onPointerDown={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          e.preventDefault();
          ctl.cancelCompose();
        } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          post();
        }
      }}
    >
      <div class="mv-comment-head">
        <Badge initials={u?.initials ?? '?'} />
        <span class="mv-comment-author">{u?.name ?? ''}</span>
      </div>
      <MentionInput value={text} onInput={setText} placeholder={t('calc.comment.start')} testId="comment-text" autofocus />
      <div class="mv-comment-actions">
        <button type="button" onClick={() => ctl.cancelCompose()}>
          {t('common.cancel')}
        </button>
        <button type="button" class="mv-primary" data-action="post" disabled={text.trim() === ''} onClick={post}>
          {t('calc.comment.post')}
        </button>
      </div>
    </div>
  );
}
