// The Alt Text dialog of the selected picture: its description, sent on OK.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { pictures } from './controller';

export function AltTextDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const ctl = pictures(store);
  const picture = ctl.active();
  const [text, setText] = useState(picture?.descr ?? '');
  const ok = (e?: Event) => {
    e?.preventDefault();
    const id = picture?.id;
    close();
    if (id !== undefined) void ctl.format({ descr: text }, id).finally(() => store.focusGrid());
  };
  return (
    <Modal
      title={t('calc.picture.altText')}
      onClose={close}
      testId="picture-alt-text"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="alt-text-ok" disabled={!picture} onClick={() => ok()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={ok}>
        <label class="mv-field">
          <span>{t('calc.picture.altTextPrompt')}</span>
          <textarea data-autofocus data-testid="alt-text" rows={4} value={text} onInput={(e) => setText((e.target as HTMLTextAreaElement).value)} />
        </label>
      </form>
    </Modal>
  );
}

registerDialog('pictureAltText', AltTextDialog);
