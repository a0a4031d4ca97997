// The "Your name" dialog that an author-needing action opens first, and the
// Insert/Edit Hyperlink dialog.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { Modal } from '../views/dialogs/kit';
import { useCalcStore, useT } from '../views/useStore';
import { annotations } from './controller';
import { buildLinkTarget, defaultInitials, formOfTarget, targetText, type LinkForm, type LinkKind } from './logic';

export function UserNameDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const ctl = annotations(store);
  const [name, setName] = useState('');
  const [initials, setInitials] = useState('');
  const cancel = () => {
    ctl.userCancelled();
    close();
  };
  const ok = async (e?: Event) => {
    e?.preventDefault();
    if (!name.trim()) return;
    // the dialog closes first: the waiting action may open the next editor
    store.closeDialog();
    await ctl.userGiven(name, initials);
  };
  return (
    <Modal
      title={t('calc.user.title')}
      onClose={cancel}
      testId="user-dialog"
      footer={
        <>
          <button type="button" onClick={cancel}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="user-ok" disabled={!name.trim()} onClick={() => void ok()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={(e) => void ok(e)}>
        <p class="mv-note">{t('calc.user.privacy')}</p>
        <label class="mv-field">
          <span>{t('calc.user.name')}</span>
          <input data-autofocus data-testid="user-name" value={name} autoComplete="off" onInput={(e) => setName((e.target as HTMLInputElement).value)} />
        </label>
        <label class="mv-field">
          <span>{t('calc.user.initials')}</span>
          <input
            data-testid="user-initials"
            value={initials}
            maxLength={4}
            placeholder={defaultInitials(name)}
            autoComplete="off"
            onInput={(e) => setInitials((e.target as HTMLInputElement).value)}
          />
        </label>
      </form>
    </Modal>
  );
}

interface NameRow {
  name: string;
  sheet?: number | null;
  hidden?: boolean;
}

export function LinkDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const ctl = annotations(store);
  const st = store.getState();
  const sheet = st.activeSheet;
  const a = store.activeAnchor();
  const existing = ctl.link(sheet, a.row, a.col);
  const sheetName = store.sheetInfo()?.name ?? '';
  const cell = store.cellAt(a.row, a.col);
  const [form, setForm] = useState<LinkForm>(() => formOfTarget(existing?.target ?? null, sheetName));
  const [display, setDisplay] = useState(existing?.display ?? cell?.display ?? '');
  const [tip, setTip] = useState(existing?.tooltip ?? '');
  const names = ((st.info?.names ?? []) as NameRow[]).filter((n) => !n.hidden && (n.sheet === undefined || n.sheet === null || n.sheet === sheet) && !/^_xlnm\./i.test(n.name));
  const sheets = (st.info?.sheets ?? []).filter((s) => !s.veryHidden && !s.chartSheet);
  const target = buildLinkTarget(form);
  const set = (patch: Partial<LinkForm>) => setForm({ ...form, ...patch });
  const ok = async (e?: Event) => {
    e?.preventDefault();
    if (!target) return;
    const typed = display;
    const text = typed !== '' ? typed : cell?.input ? undefined : targetText(target);
    close();
    await ctl.setLink(target, text, tip.trim() || undefined);
  };
  const remove = async () => {
    close();
    await ctl.removeLink();
  };
  const kinds: [LinkKind, string][] = [
    ['web', 'calc.link.kind.web'],
    ['place', 'calc.link.kind.place'],
    ['email', 'calc.link.kind.email'],
  ];
  const input = (value: string, on: (v: string) => void, testId: string, placeholder?: string) => (
    <input data-testid={testId} value={value} placeholder={placeholder} autoComplete="off" onInput={(e) => on((e.target as HTMLInputElement).value)} />
  );
  return (
    <Modal
      title={t(existing ? 'calc.link.editTitle' : 'calc.link.insertTitle')}
      onClose={close}
      testId="link-dialog"
      footer={
        <>
          {existing && (
            <button type="button" data-testid="link-remove" onClick={() => void remove()}>
              {t('cmd.removeLink')}
            </button>
          )}
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="link-ok" disabled={!target} onClick={() => void ok()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={(e) => void ok(e)}>
        <fieldset class="mv-field">
          <legend>{t('calc.link.linkTo')}</legend>
          {kinds.map(([k, label]) => (
            <label key={k}>
              <input type="radio" name="mv-link-kind" data-kind={k} checked={form.kind === k} onChange={() => set({ kind: k })} />
              {t(label)}
            </label>
          ))}
        </fieldset>
        <label class="mv-field">
          <span>{t('calc.link.display')}</span>
          {input(display, setDisplay, 'link-display')}
        </label>
        {form.kind === 'web' && (
          <label class="mv-field">
            <span>{t('calc.link.address')}</span>
            <input data-autofocus data-testid="link-address" value={form.address} placeholder="https://" autoComplete="off" onInput={(e) => set({ address: (e.target as HTMLInputElement).value })} />
          </label>
        )}
        {form.kind === 'place' && (
          <>
            <label class="mv-field">
              <span>{t('calc.link.cell')}</span>
              {input(form.cell, (v) => set({ cell: v }), 'link-cell')}
            </label>
            <label class="mv-field">
              <span>{t('calc.link.sheet')}</span>
              <select data-testid="link-sheet" value={form.sheet} onChange={(e) => set({ sheet: (e.target as HTMLSelectElement).value })}>
                {sheets.map((s) => (
                  <option key={s.id} value={s.name}>
                    {s.name}
                  </option>
                ))}
              </select>
            </label>
            {names.length > 0 && (
              <label class="mv-field">
                <span>{t('calc.link.name')}</span>
                <select data-testid="link-name" value={form.name} onChange={(e) => set({ name: (e.target as HTMLSelectElement).value })}>
                  <option value="">{t('calc.link.noName')}</option>
                  {names.map((n) => (
                    <option key={`${n.sheet ?? ''}:${n.name}`} value={n.name}>
                      {n.name}
                    </option>
                  ))}
                </select>
              </label>
            )}
          </>
        )}
        {form.kind === 'email' && (
          <>
            <label class="mv-field">
              <span>{t('calc.link.email')}</span>
              {input(form.email, (v) => set({ email: v }), 'link-email')}
            </label>
            <label class="mv-field">
              <span>{t('calc.link.subject')}</span>
              {input(form.subject, (v) => set({ subject: v }), 'link-subject')}
            </label>
          </>
        )}
        <label class="mv-field">
          <span>{t('calc.link.screenTip')}</span>
          {input(tip, setTip, 'link-tip-text')}
        </label>
      </form>
    </Modal>
  );
}
