import { useState } from 'preact/hooks';
import type { DialogRecord } from '../../store/store';
import { copySheetName, visibleSheets } from '../../store/sheets';
import { colorHex } from '../SheetTabs';
import { useCalcStore, useT } from '../useStore';
import { ChoiceList } from './ChoiceList';
import { Modal, Prompt } from './kit';

type P = { d: DialogRecord; close: () => void };

function Buttons(props: { onCancel: () => void; onOk: () => void; ok?: string; okDisabled?: boolean }) {
  const t = useT();
  return (
    <>
      <button type="button" onClick={props.onCancel}>
        {t('common.cancel')}
      </button>
      <button type="button" class="mv-primary" disabled={props.okDisabled} onClick={props.onOk}>
        {props.ok ?? t('common.ok')}
      </button>
    </>
  );
}

export function DeleteSheetDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  return (
    <Modal
      title={t('calc.deleteSheet.title')}
      onClose={close}
      testId="delete-sheet-dialog"
      footer={
        <Buttons
          onCancel={close}
          ok={t('calc.deleteSheet.delete')}
          onOk={() => {
            close();
            void store.sheets.deleteSheet(d.sheet as number, true);
          }}
        />
      }
    >
      <p>{t('calc.deleteSheet.confirm', { name: d.name as string })}</p>
    </Modal>
  );
}

export function RenameSheetDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const sheet = store.sheetInfo(d.sheet as number);
  return (
    <Prompt
      title={t('calc.renameSheet.title')}
      label={t('calc.renameSheet.field')}
      initial={sheet?.name ?? ''}
      confirm={t('calc.renameSheet.ok')}
      onClose={close}
      onSubmit={(name) => {
        close();
        void store.sheets.renameSheet(d.sheet as number, name);
      }}
    />
  );
}

export function UnhideDialog({ close }: P) {
  const t = useT();
  const store = useCalcStore();
  const hidden = (store.getState().info?.sheets ?? []).filter((s) => s.hidden && !s.veryHidden);
  const [chosen, setChosen] = useState<Set<number>>(new Set(hidden.slice(0, 1).map((s) => s.id)));
  const [last, setLast] = useState(0);
  const ok = (ids: number[]) => {
    close();
    void store.sheets.unhideSheets(ids);
  };
  const pick = (e: MouseEvent, i: number) => {
    const id = hidden[i].id;
    if (e.shiftKey) {
      const [a, b] = [Math.min(last, i), Math.max(last, i)];
      setChosen(new Set(hidden.slice(a, b + 1).map((s) => s.id)));
    } else if (e.ctrlKey || e.metaKey) {
      const next = new Set(chosen);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      setChosen(next);
      setLast(i);
    } else {
      setChosen(new Set([id]));
      setLast(i);
    }
  };
  return (
    <Modal title={t('calc.unhide.title')} onClose={close} testId="unhide-dialog" footer={<Buttons onCancel={close} okDisabled={chosen.size === 0} onOk={() => ok(hidden.filter((s) => chosen.has(s.id)).map((s) => s.id))} />}>
      <p>{t('calc.unhide.label')}</p>
      <ul class="mv-list" role="listbox" aria-multiselectable="true">
        {hidden.map((s, i) => (
          <li key={s.id} role="option" aria-selected={chosen.has(s.id)} onClick={(e) => pick(e, i)} onDblClick={() => ok([s.id])}>
            {s.name}
          </li>
        ))}
      </ul>
    </Modal>
  );
}

const THEME_SLOTS = ['light1', 'dark1', 'light2', 'dark2', 'accent1', 'accent2', 'accent3', 'accent4', 'accent5', 'accent6'];
const STANDARD = ['C00000', 'FF0000', 'FFC000', 'FFFF00', '92D050', '00B050', '00B0F0', '0070C0', '002060', '7030A0'];

export function TabColorDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const sheet = d.sheet as number;
  const current = JSON.stringify(store.sheetInfo(sheet)?.tabColor ?? null);
  const set = (color: unknown) => {
    close();
    void store.sheets.setTabColor(sheet, color as never);
  };
  const colors = [
    ...THEME_SLOTS.map((slot) => ({ kind: 'theme', value: { slot, tint: 0 } })),
    ...STANDARD.map((value) => ({ kind: 'rgb', value })),
  ];
  return (
    <Modal title={t('calc.tabColor.title')} onClose={close} testId="tab-color-dialog">
      <div class="mv-swatches">
        {colors.map((c, i) => (
          <button
            key={i}
            type="button"
            class="mv-swatch"
            aria-pressed={JSON.stringify(c) === current}
            aria-label={c.kind === 'rgb' ? `#${c.value}` : (c.value as { slot: string }).slot}
            style={{ background: colorHex(c) ?? '#fff' }}
            onClick={() => set(c)}
          />
        ))}
      </div>
      <button type="button" onClick={() => set(null)}>
        {t('calc.tabColor.none')}
      </button>
    </Modal>
  );
}

export function MoveCopyDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const all = store.getState().info?.sheets ?? [];
  const sheet = d.sheet as number;
  const me = all.find((s) => s.id === sheet);
  const visible = visibleSheets(all);
  const vi = visible.findIndex((s) => s.id === sheet);
  const [choice, setChoice] = useState<number>(vi + 1 < visible.length ? visible[vi + 1].id : -1);
  const [copy, setCopy] = useState(false);
  const ok = () => {
    close();
    const before = choice < 0 ? null : all.findIndex((s) => s.id === choice);
    void store.sheets.moveOrCopy(sheet, before, copy);
  };
  return (
    <Modal title={t('calc.moveCopy.title')} onClose={close} testId="move-copy-dialog" footer={<Buttons onCancel={close} onOk={ok} />}>
      <p>{t('calc.moveCopy.sheets', { name: me?.name ?? '' })}</p>
      <label class="mv-field">
        <span>{t('calc.moveCopy.toBook')}</span>
        <select disabled>
          <option>{store.getState().name ?? t('doc.untitled')}</option>
        </select>
      </label>
      <label class="mv-field">
        <span>{t('calc.moveCopy.before')}</span>
        <ChoiceList
          rows={6}
          label={t('calc.moveCopy.before')}
          testId="move-copy-before"
          value={String(choice)}
          items={[...visible.map((s) => ({ value: String(s.id), label: s.name })), { value: '-1', label: t('calc.moveCopy.end') }]}
          onChange={(v) => setChoice(Number(v))}
        />
      </label>
      <label class="mv-check">
        <input type="checkbox" checked={copy} onChange={(e) => setCopy((e.target as HTMLInputElement).checked)} />
        {t('calc.moveCopy.copy')}
      </label>
      {copy && me && <p class="mv-muted">{copySheetName(me.name, all)}</p>}
    </Modal>
  );
}

export function CellsDialog({ d, close }: P) {
  const t = useT();
  const store = useCalcStore();
  const insert = d.mode === 'insert';
  const r = store.selectionRect();
  const horizontalFirst = r.r1 - r.r0 > r.c1 - r.c0;
  const choices = insert ? (['right', 'down', 'row', 'col'] as const) : (['left', 'up', 'row', 'col'] as const);
  const [choice, setChoice] = useState<string>(horizontalFirst ? choices[0] : choices[1]);
  return (
    <Modal
      title={t(insert ? 'calc.cells.insert' : 'calc.cells.delete')}
      onClose={close}
      testId="cells-dialog"
      footer={
        <Buttons
          onCancel={close}
          onOk={() => {
            close();
            void store.shiftCells(insert ? 'insert' : 'delete', choice as never);
          }}
        />
      }
    >
      {choices.map((c) => (
        <label key={c} class="mv-check">
          <input type="radio" name="mv-cells" checked={choice === c} onChange={() => setChoice(c)} />
          {t(`calc.cells.${c}`)}
        </label>
      ))}
    </Modal>
  );
}
