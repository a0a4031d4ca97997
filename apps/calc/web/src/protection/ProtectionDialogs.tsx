// The protection dialogs: Protect Sheet with its permissions, Protect
// Structure and Windows, the password confirmation both share, and the
// password prompt that unprotects. A typed password lives only while its
// dialog is open.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { PERMISSIONS, defaultFlags, protectSheet, protectWorkbook, unprotectWith, type SheetFlags } from './protection';

type P = { d: DialogRecord; close: () => void };

function Footer(props: { onCancel: () => void; onOk: () => void; okDisabled?: boolean }) {
  const t = useT();
  return (
    <>
      <button type="button" onClick={props.onCancel}>
        {t('common.cancel')}
      </button>
      <button type="button" class="mv-primary" data-testid="protect-ok" disabled={props.okDisabled} onClick={props.onOk}>
        {t('common.ok')}
      </button>
    </>
  );
}

function PasswordField(props: { label: string; value: string; onInput: (v: string) => void; testId: string; autofocus?: boolean }) {
  return (
    <label class="mv-field">
      <span>{props.label}</span>
      <input
        type="password"
        data-testid={props.testId}
        data-autofocus={props.autofocus ? '' : undefined}
        autoComplete="new-password"
        value={props.value}
        onInput={(e) => props.onInput((e.target as HTMLInputElement).value)}
      />
    </label>
  );
}

/** "Confirm Password": the same text again, or the mismatch message; Cancel goes back. */
function ConfirmPassword(props: { password: string; onBack: () => void; onConfirmed: () => void }) {
  const t = useT();
  const [again, setAgain] = useState('');
  const [mismatch, setMismatch] = useState(false);
  const ok = () => {
    if (again !== props.password) {
      setMismatch(true);
      return;
    }
    props.onConfirmed();
  };
  return (
    <Modal title={t('calc.protect.confirmTitle')} onClose={props.onBack} testId="protect-confirm" footer={<Footer onCancel={props.onBack} onOk={ok} />}>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          ok();
        }}
      >
        <PasswordField label={t('calc.protect.reenter')} value={again} onInput={setAgain} testId="protect-confirm-password" autofocus />
      </form>
      <p class="mv-note">{t('calc.protect.caution')}</p>
      {mismatch && (
        <p class="mv-error" style={{ color: "#c00000" }} role="alert" data-testid="protect-mismatch">
          {t('calc.protect.mismatch')}
        </p>
      )}
    </Modal>
  );
}

export function ProtectSheetDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const sheet = d.sheet as number;
  const [flags, setFlags] = useState<SheetFlags>(defaultFlags);
  const [password, setPassword] = useState('');
  const [confirming, setConfirming] = useState(false);
  const send = () => {
    close();
    void protectSheet(store, sheet, flags, password);
  };
  if (confirming) return <ConfirmPassword password={password} onBack={() => setConfirming(false)} onConfirmed={send} />;
  const ok = () => (password ? setConfirming(true) : send());
  return (
    <Modal title={t('calc.protect.sheetTitle')} onClose={close} testId="protect-sheet-dialog" footer={<Footer onCancel={close} onOk={ok} />}>
      <label class="mv-check">
        <input type="checkbox" checked disabled />
        {t('calc.protect.contents')}
      </label>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          ok();
        }}
      >
        <PasswordField label={t('calc.protect.sheetPassword')} value={password} onInput={setPassword} testId="protect-password" autofocus />
      </form>
      <p>{t('calc.protect.allow')}</p>
      <div class="mv-list" role="group" aria-label={t('calc.protect.allow')}>
        {PERMISSIONS.map(([label, flag]) => (
          <label key={flag} class="mv-check">
            <input type="checkbox" data-flag={flag} checked={!flags[flag]} onChange={(e) => setFlags({ ...flags, [flag]: !(e.target as HTMLInputElement).checked })} />
            {t(label)}
          </label>
        ))}
      </div>
    </Modal>
  );
}

export function ProtectWorkbookDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [structure, setStructure] = useState(true);
  const [windows, setWindows] = useState(false);
  const [password, setPassword] = useState('');
  const [confirming, setConfirming] = useState(false);
  const send = () => {
    close();
    void protectWorkbook(store, structure, windows, password);
  };
  if (confirming) return <ConfirmPassword password={password} onBack={() => setConfirming(false)} onConfirmed={send} />;
  const ok = () => (password ? setConfirming(true) : send());
  return (
    <Modal
      title={t('calc.protect.bookTitle')}
      onClose={close}
      testId="protect-workbook-dialog"
      footer={<Footer onCancel={close} onOk={ok} okDisabled={!structure && !windows} />}
    >
      <p>{t('calc.protect.bookFor')}</p>
      <label class="mv-check">
        <input type="checkbox" data-testid="protect-structure" checked={structure} onChange={(e) => setStructure((e.target as HTMLInputElement).checked)} />
        {t('calc.protect.structure')}
      </label>
      <label class="mv-check">
        <input type="checkbox" data-testid="protect-windows" checked={windows} onChange={(e) => setWindows((e.target as HTMLInputElement).checked)} />
        {t('calc.protect.windows')}
      </label>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          ok();
        }}
      >
        <PasswordField label={t('calc.protect.bookPassword')} value={password} onInput={setPassword} testId="protect-password" autofocus />
      </form>
    </Modal>
  );
}

/** The password prompt of Unprotect Sheet / Unprotect Workbook; a wrong password keeps it open. */
export function UnprotectDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const target = d.target === 'workbook' ? 'workbook' : 'sheet';
  const [password, setPassword] = useState('');
  const [wrong, setWrong] = useState(false);
  const [busy, setBusy] = useState(false);
  const ok = async () => {
    if (busy) return;
    setBusy(true);
    const result = await unprotectWith(store, target, (d.sheet as number) ?? 0, password);
    setBusy(false);
    if (result === 'wrong') {
      setWrong(true);
      setPassword('');
      return;
    }
    close();
  };
  return (
    <Modal
      title={t(target === 'sheet' ? 'calc.protect.unprotectSheet' : 'calc.protect.unprotectBook')}
      onClose={close}
      testId="unprotect-dialog"
      footer={<Footer onCancel={close} onOk={() => void ok()} okDisabled={busy} />}
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void ok();
        }}
      >
        <PasswordField label={t('calc.protect.password')} value={password} onInput={setPassword} testId="unprotect-password" autofocus />
      </form>
      {wrong && (
        <p class="mv-error" style={{ color: "#c00000" }} role="alert" data-testid="unprotect-wrong">
          {t('calc.protect.wrongPassword')}
        </p>
      )}
    </Modal>
  );
}
