// The commands of names, formula auditing, calculation and find and go to
// for the ribbon, the menus and the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { audit, calcTools, names, trace } from './controller';
import { openErrorChecking } from './dialogs';

export function formulaToolCommands(store: CalcStore): Command[] {
  const st = () => store.getState();
  const hasNames = () => names(store).pastable().length > 0;
  const arrows = () => trace(store).arrows.length > 0;
  return [
    { id: 'nameManager', label: 'cmd.nameManager', shortcut: 'Mod+F3', run: () => store.openDialog({ kind: 'nameManager' }) },
    { id: 'defineName', label: 'cmd.defineName', run: () => store.openDialog({ kind: 'nameEdit' }) },
    { id: 'applyNames', label: 'cmd.applyNames', run: () => store.openDialog({ kind: 'applyNames' }), enabled: hasNames },
    { id: 'createNames', label: 'cmd.createNames', shortcut: 'Mod+Shift+F3', run: () => names(store).openCreateFromSelection() },
    { id: 'pasteNames', label: 'cmd.pasteNames', shortcut: 'F3', run: () => store.openDialog({ kind: 'pasteNames' }), enabled: hasNames },
    { id: 'tracePrecedents', label: 'cmd.tracePrecedents', run: () => trace(store).trace('precedents') },
    { id: 'traceDependents', label: 'cmd.traceDependents', run: () => trace(store).trace('dependents') },
    { id: 'removeArrows', label: 'cmd.removeArrows', run: () => trace(store).clear(), enabled: arrows },
    { id: 'removePrecedentArrows', label: 'cmd.removePrecedentArrows', run: () => trace(store).clear('precedents'), enabled: arrows },
    { id: 'removeDependentArrows', label: 'cmd.removeDependentArrows', run: () => trace(store).clear('dependents'), enabled: arrows },
    { id: 'errorChecking', label: 'cmd.errorChecking', run: () => openErrorChecking(store) },
    { id: 'evaluateFormula', label: 'cmd.evaluateFormula', run: () => audit(store).evaluate() },
    { id: 'watchWindow', label: 'cmd.watchWindow', run: () => audit(store).toggleWatchWindow(), pressed: () => audit(store).watchOpen },
    { id: 'calcOptions', label: 'cmd.calcOptions', run: () => store.openDialog({ kind: 'calcOptions' }) },
    { id: 'calcAutomatic', label: 'calc.mode.automatic', run: () => calcTools(store).setMode('automatic'), pressed: () => calcTools(store).options().mode === 'automatic' },
    { id: 'calcAutomaticNoTables', label: 'calc.mode.automaticNoTables', run: () => calcTools(store).setMode('automaticNoTables'), pressed: () => calcTools(store).options().mode === 'automaticNoTables' },
    { id: 'calcManual', label: 'calc.mode.manual', run: () => calcTools(store).setMode('manual'), pressed: () => calcTools(store).options().mode === 'manual' },
    { id: 'calcNow', label: 'cmd.calcNow', shortcut: 'F9', run: () => calcTools(store).calculateNow() },
    { id: 'calcSheet', label: 'cmd.calcSheet', shortcut: 'Shift+F9', run: () => calcTools(store).calculateSheet() },
    { id: 'find', label: 'cmd.find', shortcut: 'Mod+F', run: () => store.openDialog({ kind: 'find', replace: false }), enabled: () => !!st().info },
    { id: 'replace', label: 'cmd.replace', shortcut: 'Mod+H', run: () => store.openDialog({ kind: 'find', replace: true }), enabled: () => !!st().info },
    { id: 'goTo', label: 'cmd.goTo', shortcut: 'Mod+G', run: () => store.openDialog({ kind: 'goTo' }) },
    { id: 'goToSpecial', label: 'cmd.goToSpecial', run: () => store.openDialog({ kind: 'goToSpecial' }) },
  ];
}
