import { useState } from 'preact/hooks';
import type { DialogRecord } from '../../store/store';
import type { PasteOperation, PasteParts } from '../../clipboard/ops';
import { useCalcStore, useT } from '../useStore';
import { Modal } from './kit';

type P = { d: DialogRecord; close: () => void };

const PARTS: PasteParts[] = ['all', 'formulas', 'values', 'formats', 'comments', 'validation', 'allExceptBorders', 'columnWidths', 'formulasAndNumberFormats', 'valuesAndNumberFormats'];
const OPERATIONS: PasteOperation[] = ['none', 'add', 'subtract', 'multiply', 'divide'];
/** The parts an operation applies to. */
const WITH_OPERATION = new Set<PasteParts>(['all', 'formulas', 'values', 'allExceptBorders', 'formulasAndNumberFormats', 'valuesAndNumberFormats']);

export function PasteSpecialDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const [parts, setParts] = useState<PasteParts>('all');
  const [operation, setOperation] = useState<PasteOperation>('none');
  const [skipBlanks, setSkipBlanks] = useState(false);
  const [transpose, setTranspose] = useState(false);
  const opEnabled = WITH_OPERATION.has(parts);
  const ok = () => {
    close();
    void store.clip.pasteSpecial({ parts, operation: opEnabled ? operation : 'none', skipBlanks, transpose });
  };
  return (
    <Modal
      title={t('calc.ps.title')}
      onClose={close}
      testId="paste-special"
      footer={
        <>
          <button
            type="button"
            data-testid="ps-link"
            onClick={() => {
              close();
              void store.clip.pasteSpecial({ link: true });
            }}
          >
            {t('calc.ps.link')}
          </button>
          <button type="button" onClick={close}>
            {t('common.cancel')}
          </button>
          <button type="button" class="mv-primary" data-testid="ps-ok" onClick={ok}>
            {t('common.ok')}
          </button>
        </>
      }
    >
      <fieldset>
        <legend>{t('calc.ps.paste')}</legend>
        {PARTS.map((p) => (
          <label key={p} class="mv-check">
            <input type="radio" name="mv-ps-parts" data-testid={`ps-${p}`} checked={parts === p} onChange={() => setParts(p)} /> {t(`calc.ps.${p}`)}
          </label>
        ))}
      </fieldset>
      <fieldset disabled={!opEnabled}>
        <legend>{t('calc.ps.operation')}</legend>
        {OPERATIONS.map((o) => (
          <label key={o} class="mv-check">
            <input type="radio" name="mv-ps-op" data-testid={`ps-op-${o}`} checked={operation === o} onChange={() => setOperation(o)} /> {t(`calc.ps.op.${o}`)}
          </label>
        ))}
      </fieldset>
      <label class="mv-check">
        <input type="checkbox" checked={skipBlanks} onChange={(e) => setSkipBlanks((e.target as HTMLInputElement).checked)} /> {t('calc.ps.skipBlanks')}
      </label>
      <label class="mv-check">
        <input type="checkbox" data-testid="ps-transpose" checked={transpose} onChange={(e) => setTranspose((e.target as HTMLInputElement).checked)} /> {t('calc.ps.transpose')}
      </label>
    </Modal>
  );
}
