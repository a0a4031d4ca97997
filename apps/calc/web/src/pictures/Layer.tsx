// The picture layer over the grid: each picture of the active sheet in its
// frame, cropped, with its transparency and outline, a grey box while the
// image loads, and a placeholder naming it where the page cannot draw the
// image (a Windows metafile from a file). A drawing object kept from a file
// (a shape, a text box) shows as its frame with its plain text. Images are shown only as <img> of a blob: URL of the picture's
// own bytes (an SVG so shown runs no script); nothing from a file becomes
// markup.

import { useEffect, useState } from 'preact/hooks';
import { useCalcStore, useStoreSlice, useT } from '../views/useStore';
import { useGridScreen } from '../objects/screen';
import { FrameLayer, type FrameItem } from '../objects/FrameLayer';
import { cropAfter, imageBox } from '../objects/frames';
import { resolveColor } from '../grid/colors';
import { pictures, type PictureController, type PictureFrame } from './controller';
import { isKeptObject, linePx, pictureLink } from './logic';
import './pictures.css';

export function usePictures(): PictureController {
  const store = useCalcStore();
  const ctl = pictures(store);
  const [, setV] = useState(0);
  useEffect(() => ctl.subscribe(() => setV(ctl.version)), [ctl]);
  return ctl;
}

/** Redraws only when the selected picture or crop mode changes (not on every drag step). */
export function usePictureSelection(): void {
  const ctl = pictures(useCalcStore());
  const key = () => `${ctl.selected?.sheet}:${ctl.selected?.id}:${ctl.cropping}`;
  const [, setKey] = useState(key);
  useEffect(() => ctl.subscribe(() => setKey(key())), [ctl]);
}

function PictureContent({ ctl, frame, label }: { ctl: PictureController; frame: PictureFrame; label: string }) {
  const p = frame.picture;
  const img = isKeptObject(p) ? { url: null, ready: true, failed: false } : ctl.image(p);
  const box = imageBox(frame.rect, frame.crop);
  const line = linePx(p);
  const theme = useCalcStore().theme();
  const opacity = 1 - Math.max(0, Math.min(100, p.transparency ?? 0)) / 100;
  return (
    <>
      {isKeptObject(p) ? (
        <div class="mv-picture-kept" data-testid="picture-kept">
          <span>{p.text ?? ''}</span>
        </div>
      ) : img.failed ? (
        <div class="mv-picture-wait mv-picture-undrawn" data-testid="picture-placeholder">
          <span>{label}</span>
        </div>
      ) : (
        !img.ready && <div class="mv-picture-wait" />
      )}
      {img.url && !img.failed && (
        <img
          class="mv-picture-img"
          src={img.url}
          alt=""
          draggable={false}
          onLoad={() => ctl.imageLoaded(p, true)}
          onError={() => ctl.imageLoaded(p, false)}
          style={{ left: `${box.x}px`, top: `${box.y}px`, width: `${box.w}px`, height: `${box.h}px`, opacity: String(opacity) }}
        />
      )}
      {line > 0 && <div class="mv-picture-line" style={{ borderWidth: `${line}px`, borderColor: resolveColor(p.line?.color, '#000000', theme) }} />}
    </>
  );
}

export function PictureLayer() {
  const store = useCalcStore();
  const t = useT();
  const ctl = usePictures();
  const sheet = useStoreSlice((s) => s.activeSheet);
  useStoreSlice((s) => s.version);
  const screen = useGridScreen();
  if (!screen || screen.sheet !== sheet || !store.getState().info) return null;
  const frames = ctl.frames(sheet);
  if (frames.length === 0) return null;
  const sel = ctl.active();
  const items: FrameItem[] = frames.map((f) => {
    const label = f.picture.descr || f.picture.name || t('calc.picture.label');
    const link = pictureLink(f.picture);
    return {
      key: String(f.picture.id),
      rect: f.rect,
      z: f.picture.zIndex,
      selected: sel?.id === f.picture.id,
      handles: ctl.cropping ? 'crop' : 'resize',
      label,
      testId: 'picture',
      attrs: { 'data-picture': String(f.picture.id), 'data-name': f.picture.name ?? '', ...(link ? { 'data-link': '' } : {}) },
      children: <PictureContent ctl={ctl} frame={f} label={label} />,
    };
  });
  const byKey = (key: string) => frames.find((f) => String(f.picture.id) === key);
  return (
    <FrameLayer
      testId="picture-layer"
      screen={screen}
      geometry={store.geometry(sheet)}
      zoom={store.sheetView().zoom / 100}
      items={items}
      onPress={(key, _grip, e) => {
        if (store.getState().edit && !store.commitEditNow()) return false;
        if (store.getState().edit) return false;
        const f = byKey(key);
        if (!f) return false;
        // Ctrl+click follows the picture's own link, as it does a cell's
        const link = (e.ctrlKey || e.metaKey) && !e.shiftKey ? pictureLink(f.picture) : null;
        if (link) {
          void store.controllers.comments.followTarget(link, sheet);
          return false;
        }
        ctl.select(sheet, f.picture.id);
        store.focusGrid();
        return true;
      }}
      onDrag={(d) => {
        const f = byKey(d.key);
        if (!f) return;
        const cropping = ctl.cropping && d.grip !== 'move';
        ctl.setPreview({ id: f.picture.id, rect: d.rect, crop: cropping ? cropAfter(f.picture.crop ?? { left: 0, top: 0, right: 0, bottom: 0 }, d.start, d.rect) : undefined });
      }}
      onDrop={(d) => {
        const f = byKey(d.key);
        if (!f) return;
        const crop = ctl.cropping && d.grip !== 'move' ? cropAfter(f.picture.crop ?? { left: 0, top: 0, right: 0, bottom: 0 }, d.start, d.rect) : undefined;
        void ctl.setRect(f.picture.id, d.rect, crop);
      }}
      onCancel={() => ctl.setPreview(null)}
      onOutside={() => ctl.deselect()}
      onKey={(e) => ctl.onKey(e)}
    />
  );
}

/** Whether Picture Format shows: while a picture is selected. */
export function usePictureTabs(): boolean {
  usePictureSelection();
  return !!pictures(useCalcStore()).active();
}
