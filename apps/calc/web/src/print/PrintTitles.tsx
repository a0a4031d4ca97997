// The Print Titles dialog (Page Setup – Sheet): the print area and the rows
// and columns repeated on every page.

import { useState } from 'preact/hooks';
import type { DialogRecord } from '../store/store';
import { useCalcStore, useT } from '../views/useStore';
import { Modal } from '../views/dialogs/kit';
import { registerDialog } from '../views/dialogs/Router';
import { currentPrintTexts, isAreaText, isColSpan, isRowSpan, setPrintNames } from './layout';

export function PrintTitlesDialog({ close }: { d: DialogRecord; close: () => void }) {
  const t = useT();
  const store = useCalcStore();
  const start = currentPrintTexts(store.getState().info, store.getState().activeSheet);
  const [area, setArea] = useState(start.area);
  const [rows, setRows] = useState(start.rows);
  const [cols, setCols] = useState(start.cols);
  const ok = isAreaText(area) && isRowSpan(rows) && isColSpan(cols);
  const submit = (e?: Event) => {
    e?.preventDefault();
    if (!ok) return;
    close();
    void setPrintNames(store, area, rows, cols);
  };
  const field = (label: string, value: string, set: (v: string) => void, id: string, placeholder = '', valid = true) => (
    <label class="mv-field">
      {label}
      <input type="text" data-testid={id} value={value} placeholder={placeholder} aria-invalid={!valid} onInput={(e) => set((e.target as HTMLInputElement).value)} />
    </label>
  );
  return (
    <Modal
      title={t('print.titles.title')}
      onClose={close}
      testId="print-titles-dialog"
      footer={
        <>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" data-testid="print-titles-ok" disabled={!ok} onClick={() => submit()}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <form onSubmit={submit}>
        {field(t('print.titles.area'), area, setArea, 'print-titles-area', '', isAreaText(area))}
        {field(t('print.titles.rows'), rows, setRows, 'print-titles-rows', '$1:$1', isRowSpan(rows))}
        {field(t('print.titles.cols'), cols, setCols, 'print-titles-cols', '$A:$A', isColSpan(cols))}
      </form>
    </Modal>
  );
}

registerDialog('printTitles', PrintTitlesDialog);
