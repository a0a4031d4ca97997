// The print commands: printing and the PDF through the backstage's page, the
// print area and titles, and Page Layout › Breaks with the View tab's Normal
// and Page Break Preview.

import type { Command, FrameUi } from '../views/commands';
import type { CalcStore } from '../store/store';
import { clearPrintArea, currentPrintTexts, setPrintAreaToSelection } from './layout';
import { applyBreaks, insertBreakCommands, manualBreaks, removeBreakCommands, resetBreakCommands } from './breakPreview';

export function printCommands(store: CalcStore, ui: FrameUi): Command[] {
  const st = () => store.getState();
  const active = () => st().activeSheet;
  return [
    { id: 'print', label: 'cmd.print', shortcut: 'Mod+P', run: () => ui.openBackstage('print') },
    { id: 'exportPdf', label: 'cmd.exportPdf', run: () => ui.openBackstage('print') },
    { id: 'margins', label: 'cmd.margins', run: () => ui.openBackstage('print'), enabled: () => !!st().info },
    { id: 'orientation', label: 'cmd.orientation', run: () => ui.openBackstage('print'), enabled: () => !!st().info },
    { id: 'paperSize', label: 'cmd.paperSize', run: () => ui.openBackstage('print'), enabled: () => !!st().info },
    { id: 'setPrintArea', label: 'cmd.setPrintArea', run: () => setPrintAreaToSelection(store), enabled: () => !!st().info },
    { id: 'clearPrintArea', label: 'cmd.clearPrintArea', run: () => clearPrintArea(store), enabled: () => !!st().info && currentPrintTexts(st().info, active()).area !== '' },
    { id: 'printTitles', label: 'cmd.printTitles', run: () => store.openDialog({ kind: 'printTitles' }), enabled: () => !!st().info },
    ...pageBreakCommands(store),
  ];
}

/** Page Layout › Breaks and the View tab's Normal and Page Break Preview. */
function pageBreakCommands(store: CalcStore): Command[] {
  const st = () => store.getState();
  const info = () => store.sheetInfo();
  const at = () => store.activeAnchor();
  const hasBreak = (axis: 'rows' | 'cols') => manualBreaks(info(), axis).length > 0;
  return [
    { id: 'insertPageBreak', label: 'cmd.insertPageBreak', run: () => void applyBreaks(store, insertBreakCommands(info()!, at().row, at().col)), enabled: () => !!info() && (at().row > 0 || at().col > 0) },
    {
      id: 'removePageBreak',
      label: 'cmd.removePageBreak',
      run: () => void applyBreaks(store, removeBreakCommands(info()!, at().row, at().col)),
      enabled: () => !!info() && (manualBreaks(info(), 'rows').includes(at().row) || manualBreaks(info(), 'cols').includes(at().col)),
    },
    { id: 'resetPageBreaks', label: 'cmd.resetPageBreaks', run: () => void applyBreaks(store, resetBreakCommands(info()!)), enabled: () => !!info() && (hasBreak('rows') || hasBreak('cols')) },
    { id: 'normalView', label: 'cmd.normalView', run: () => store.bump({ pageBreakPreview: false }), pressed: () => !st().pageBreakPreview, enabled: () => !!st().info },
    { id: 'pageBreakPreview', label: 'cmd.pageBreakPreview', run: () => store.bump({ pageBreakPreview: true }), pressed: () => st().pageBreakPreview, enabled: () => !!st().info },
  ];
}
