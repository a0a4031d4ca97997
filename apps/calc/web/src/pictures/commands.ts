// The picture commands: Insert › Pictures and the Picture Format tab's items
// (transparency, border colour and weight, Alt Text, arrange, properties,
// crop). Every item works on the selected picture and gives focus back to
// the grid; the arrange items (Bring Forward and its kin, on the chart and
// slicer tabs too) move whichever drawing object is selected, in the one
// stacking order of the sheet's charts, pictures and slicers.

import type { Command } from '../views/commands';
import type { CalcStore } from '../store/store';
import { EMU_PER_PT, EMU_PER_PX } from '../objects/frames';
import { pictures } from './controller';
import { LINE_COLORS, LINE_WEIGHTS, TRANSPARENCIES, hasCrop, isKeptObject, type Placement, type ZOrder } from './logic';

const BLACK = LINE_COLORS[0].color;

export function pictureCommands(store: CalcStore): Command[] {
  const ctl = () => pictures(store);
  const sel = () => ctl().active();
  const has = () => !!sel();
  // A drawing object kept from a file is written back as the file had it:
  // only its place, placement and order change.
  const image = () => has() && !isKeptObject(sel()!);
  const then = (p: Promise<unknown> | void) => {
    void Promise.resolve(p).finally(() => store.focusGrid());
  };
  const placement = (id: string, value: Placement): Command => ({
    id,
    label: `calc.picture.${id}`,
    run: () => then(ctl().format({ placement: value })),
    enabled: has,
    pressed: () => ctl().placement() === value,
  });
  const stacked = () => store.controllers.pictures.stacked() ?? store.controllers.charts.stacked() ?? store.controllers.slicers.stacked();
  const arrange = (to: ZOrder): Promise<unknown> | void => {
    const target = stacked();
    if (!target) return;
    if (target.kind === 'picture') return ctl().reorder(to);
    return store.applyChecked({ type: 'reorderPicture', sheet: target.sheet, id: target.id, to, kind: target.kind });
  };
  const order = (id: string, to: ZOrder): Command => ({ id, label: `calc.picture.${id}`, run: () => then(arrange(to)), enabled: () => !!stacked() });
  return [
    { id: 'pictures', label: 'cmd.pictures', title: 'calc.picture.insertTip', run: () => ctl().chooseFile(), enabled: () => !!store.getState().info },
    ...TRANSPARENCIES.map(
      (n): Command => ({
        id: `pictureTransparency${n}`,
        label: 'calc.picture.transparencyN',
        labelParams: { n },
        run: () => then(ctl().format({ transparency: n })),
        enabled: image,
        pressed: () => (sel()?.transparency ?? 0) === n,
      }),
    ),
    { id: 'pictureNoOutline', label: 'calc.picture.noOutline', run: () => then(ctl().format({ noLine: true })), enabled: image },
    ...LINE_COLORS.map(
      (c): Command => ({
        id: `pictureLine${c.id}`,
        label: c.label,
        run: () => then(ctl().format({ line: { color: c.color, width: sel()?.line?.width || EMU_PER_PX } })),
        enabled: image,
      }),
    ),
    ...LINE_WEIGHTS.map(
      (n): Command => ({
        id: `pictureWeight${String(n).replace('.', '_')}`,
        label: 'calc.picture.weightN',
        labelParams: { n },
        run: () => then(ctl().format({ line: { color: sel()?.line?.color ?? BLACK, width: Math.round(n * EMU_PER_PT) } })),
        enabled: image,
      }),
    ),
    { id: 'pictureAltText', label: 'calc.picture.altText', run: () => has() && store.openDialog({ kind: 'pictureAltText' }), enabled: image },
    order('bringForward', 'forward'),
    order('bringToFront', 'front'),
    order('sendBackward', 'backward'),
    order('sendToBack', 'back'),
    placement('moveAndSize', 'moveAndSize'),
    placement('moveNoSize', 'move'),
    placement('fixedPlace', 'fixed'),
    { id: 'pictureCrop', label: 'calc.picture.crop', testId: 'picture-crop', run: () => then(ctl().toggleCrop()), enabled: image, pressed: () => has() && ctl().cropping },
    { id: 'pictureResetCrop', label: 'calc.picture.resetCrop', run: () => then(ctl().resetCrop()), enabled: () => image() && hasCrop(sel()!) },
  ];
}
