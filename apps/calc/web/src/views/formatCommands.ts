// The Home tab's formatting and clipboard commands: each runs one store
// operation, shows pressed when the active cell's style matches, and is
// disabled while no workbook is shown.

import { i18n } from '../i18n';
import type { CalcStore } from '../store/store';
import { accountingCode, DOLLAR_CODES, pageSymbol } from '../format/codes';
import type { Command } from './commands';

/** Reads the system clipboard's text; a failure counts as empty. */
export async function readSystemText(): Promise<string> {
  try {
    return (await navigator.clipboard?.readText?.()) ?? '';
  } catch {
    return '';
  }
}

export async function writeSystemText(text: string): Promise<void> {
  try {
    await navigator.clipboard?.writeText?.(text);
  } catch {
    // the page's own text copy still pastes inside the program
  }
}

export function formatCommands(store: CalcStore): Command[] {
  const has = () => !!store.getState().info;
  const style = () => store.activeStyle();
  const f = store.format;
  const done = <T>(p: Promise<T>) => p.finally(() => store.focusGrid());
  const cmd = (id: string, run: () => unknown, extra: Partial<Command> = {}): Command => ({ id, label: `cmd.${id}`, run, enabled: has, ...extra });
  const align = (id: string, member: 'horizontal' | 'vertical', value: string) =>
    cmd(id, () => done(f.applyStyle({ alignment: { [member]: value } })), { pressed: () => style().alignment?.[member] === value });
  const code = (id: string, c: string) => cmd(id, () => done(f.setNumberFormat(c)));
  const clip = store.clip;
  const pasteFromSystem = async (mode: 'all' | 'valuesOnly') => {
    if (clip.hasClip()) return clip.paste(null, mode);
    const text = await readSystemText();
    return text ? clip.paste(text, 'all') : false;
  };
  return [
    cmd('bold', () => done(f.toggleFont('bold')), { shortcut: 'Mod+B', pressed: () => !!style().font?.bold }),
    cmd('italic', () => done(f.toggleFont('italic')), { shortcut: 'Mod+I', pressed: () => !!style().font?.italic }),
    cmd('underline', () => done(f.toggleFont('underline')), { shortcut: 'Mod+U', pressed: () => (style().font?.underline ?? 'none') !== 'none' }),
    cmd('strike', () => done(f.toggleFont('strike')), { shortcut: 'Mod+5', pressed: () => !!style().font?.strike }),
    align('alignLeft', 'horizontal', 'left'),
    align('alignCenter', 'horizontal', 'center'),
    align('alignRight', 'horizontal', 'right'),
    align('alignTop', 'vertical', 'top'),
    align('alignMiddle', 'vertical', 'center'),
    align('alignBottom', 'vertical', 'bottom'),
    cmd('wrapText', () => done(f.toggleWrap()), { pressed: () => !!style().alignment?.wrapText }),
    cmd('mergeCenter', () => done(f.toggleMergeCenter()), { pressed: () => f.selectionHasMerge() }),
    cmd('mergeAcross', () => done(f.mergeSelection('across'))),
    cmd('mergeCells', () => done(f.mergeSelection('cells'))),
    cmd('unmergeCells', () => done(f.unmergeSelection()), { enabled: () => has() && f.selectionHasMerge() }),
    cmd('formatCells', () => f.openFormatCells(), { shortcut: 'Mod+1' }),
    cmd('numberFormat', () => f.openFormatCells('number')),
    cmd('moreBorders', () => f.openFormatCells('border')),
    cmd('percentStyle', () => done(f.setNumberFormat('0%')), { shortcut: 'Mod+Shift+5' }),
    cmd('commaStyle', () => done(f.setNumberFormat(accountingCode('', 2)))),
    cmd('accountingFormat', () => done(f.setNumberFormat(accountingCode(pageSymbol(i18n.language), 2)))),
    cmd('increaseDecimal', () => done(f.stepDecimals(1))),
    cmd('decreaseDecimal', () => done(f.stepDecimals(-1))),
    code('numberGeneral', 'General'),
    code('numberNumber', '#,##0.00'),
    code('numberTime', 'h:mm AM/PM'),
    code('numberDate', 'd-mmm-yy'),
    code('numberCurrency', DOLLAR_CODES[2]),
    code('numberScientific', '0.00E+00'),
    // clipboard
    cmd('copy', async () => writeSystemText(await clip.copy(false)), { shortcut: 'Mod+C' }),
    cmd('cut', async () => writeSystemText(await clip.copy(true)), { shortcut: 'Mod+X' }),
    cmd('paste', () => done(pasteFromSystem('all')), { shortcut: 'Mod+V' }),
    cmd('pasteValues', () => done(pasteFromSystem('valuesOnly')), { shortcut: 'Mod+Shift+V' }),
    cmd('pasteSpecial', () => store.openDialog({ kind: 'pasteSpecial' }), { shortcut: 'Mod+Alt+V' }),
    cmd('formatPainter', () => clip.startFormatPainter(false), { pressed: () => store.getState().painter !== null }),
    cmd('fillDown', () => clip.fillCopy('down'), { shortcut: 'Mod+D' }),
    cmd('fillRight', () => clip.fillCopy('right'), { shortcut: 'Mod+R' }),
  ];
}
