// The commands of notes, comments and links for the ribbon, the menus and
// the shortcuts.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { annotations } from './controller';

export function annotationCommands(store: CalcStore): Command[] {
  const ctl = () => annotations(store);
  const sheet = () => store.getState().activeSheet;
  const here = () => {
    const a = store.activeAnchor();
    return { sheet: sheet(), row: a.row, col: a.col };
  };
  const noteHere = () => {
    const h = here();
    return ctl().note(h.sheet, h.row, h.col);
  };
  const threadHere = () => {
    const h = here();
    return ctl().thread(h.sheet, h.row, h.col);
  };
  const linkHere = () => {
    const a = store.activeAnchor();
    return !!store.cellAt(a.row, a.col)?.link || !!ctl().link(sheet(), a.row, a.col);
  };
  const hasNotes = () => ctl().notes(sheet()).length > 0;
  const hasThreads = () => ctl().threads(sheet()).length > 0;
  const open = () => !!store.getState().info;
  return [
    {
      id: 'newComment',
      get label() {
        return threadHere() ? 'cmd.replyComment' : 'cmd.newComment';
      },
      shortcut: 'Mod+Shift+F2',
      run: () => ctl().newComment(),
      enabled: open,
    },
    { id: 'deleteComment', label: 'cmd.deleteComment', run: () => ctl().deleteThreads(here()), enabled: () => !!threadHere() },
    { id: 'deleteAnnotations', label: 'cmd.deleteAnnotations', title: 'cmd.deleteAnnotationsTip', run: () => ctl().deleteAny(), enabled: () => hasNotes() || hasThreads() },
    { id: 'prevComment', label: 'cmd.prevComment', run: () => ctl().stepComment(-1), enabled: hasThreads },
    { id: 'nextComment', label: 'cmd.nextComment', run: () => ctl().stepComment(1), enabled: hasThreads },
    { id: 'showComments', label: 'cmd.showComments', run: () => ctl().togglePane(), pressed: () => ctl().pane, enabled: open },
    {
      id: 'newNote',
      get label() {
        return noteHere() ? 'cmd.editNote' : 'cmd.newNote';
      },
      shortcut: 'Shift+F2',
      run: () => ctl().editNote(),
      enabled: open,
    },
    { id: 'prevNote', label: 'cmd.prevNote', run: () => ctl().stepNote(-1), enabled: hasNotes },
    { id: 'nextNote', label: 'cmd.nextNote', run: () => ctl().stepNote(1), enabled: hasNotes },
    {
      id: 'showHideNote',
      get label() {
        return noteHere()?.visible ? 'cmd.hideNote' : 'cmd.showNote';
      },
      run: () => ctl().toggleNote(),
      enabled: () => !!noteHere(),
    },
    { id: 'showAllNotes', label: 'cmd.showAllNotes', run: () => ctl().toggleAllNotes(), pressed: () => ctl().showAllNotes, enabled: open },
    { id: 'deleteNote', label: 'cmd.deleteNote', run: () => ctl().deleteNotes(), enabled: () => !!noteHere() },
    { id: 'convertNotes', label: 'cmd.convertNotes', run: () => ctl().convertNotes(), enabled: hasNotes },
    {
      id: 'link',
      get label() {
        return ctl().link(sheet(), store.activeAnchor().row, store.activeAnchor().col) ? 'cmd.editLink' : 'cmd.link';
      },
      shortcut: 'Mod+K',
      title: 'cmd.linkTip',
      run: () => ctl().openLinkDialog(),
      enabled: open,
    },
    { id: 'openLink', label: 'cmd.openLink', run: () => ctl().follow(), enabled: linkHere },
    { id: 'removeLink', label: 'cmd.removeLink', run: () => ctl().removeLink(), enabled: linkHere },
  ];
}
