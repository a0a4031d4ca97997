import { MAX_COLS, MAX_ROWS } from '../grid/geometry';
import type { Command } from './commands';
import { PopupMenu } from './Menu';
import { CellEditor } from './Editors';
import { SlotViews } from './slots';
import { useGridParts } from './grid/parts';
import { useGridFrame } from './grid/frame';
import { useGridClipboard, useGridKeys } from './grid/keys';
import { useGridPointer } from './grid/pointer';

export { activeCellLabel, hitTest, SHEET_END_MARGIN, type GridHit, type SplitState } from './grid/layout';

/** The sheet's grid: its frame, pointer and keys, with the layers over it. */
export function GridView({ commands }: { commands: Map<string, Command> }) {
  const parts = useGridParts();
  useGridFrame(parts);
  useGridClipboard(parts);
  const { onTouchPointer, onPointerDown, onPointerMove, onDblClick, onContextMenu, onWheel } = useGridPointer(parts, commands);
  const onKeyDown = useGridKeys(parts);
  const { store, t, root, scroller, canvas, spacer, a11yRow, a11yCell, editorBox, menu, setMenu, fillTip, fillOpts, flashHint } = parts;

  return (
    <div class="mv-grid-outer">
      <div class="mv-grid" ref={root} data-testid="grid">
        <canvas ref={canvas} class="mv-grid-canvas" />
        <div ref={editorBox} class="mv-editor-box">
          <CellEditor />
          <SlotViews slot="cellEditor" />
        </div>
        <div ref={flashHint} class="mv-flash-hint" data-testid="flash-preview" hidden>
          {t('calc.flash.hint')}
        </div>
        <div class="mv-object-stack" data-testid="object-stack">
          <SlotViews slot="objectLayer" />
        </div>
        <SlotViews slot="gridLayer" />
        <button
          ref={fillOpts}
          type="button"
          class="mv-fill-opts"
          data-testid="fill-options"
          aria-haspopup="menu"
          title={t('calc.fill.options')}
          onClick={(e) => {
            const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
            const run = (kind: 'copy' | 'series' | 'formats' | 'noFormats') => () => void store.clip.refill(kind).finally(() => store.focusGrid());
            setMenu({
              x: r.left,
              y: r.bottom + 2,
              label: t('calc.fill.options'),
              items: [
                { id: 'fill-copy', label: t('calc.fill.copy'), run: run('copy') },
                { id: 'fill-series', label: t('calc.fill.series'), run: run('series') },
                { id: 'fill-formats', label: t('calc.fill.formats'), run: run('formats') },
                { id: 'fill-noFormats', label: t('calc.fill.noFormats'), run: run('noFormats') },
              ],
            });
          }}
        >
          ⊞▾
        </button>
        <div
          ref={scroller}
          class="mv-grid-scroll"
          data-calc-grid=""
          tabIndex={0}
          role="grid"
          aria-rowcount={MAX_ROWS}
          aria-colcount={MAX_COLS}
          aria-label={t('calc.grid')}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerLeave={() => store.controllers.comments.hoverAt(null)}
          onPointerUp={(e) => onTouchPointer(e)}
          onPointerCancel={(e) => onTouchPointer(e)}
          onDblClick={onDblClick}
          onContextMenu={onContextMenu}
          onWheel={onWheel}
          onKeyDown={onKeyDown}
        >
          <div ref={spacer} class="mv-grid-spacer" />
          <div ref={a11yRow} role="row" class="mv-sr-only">
            <div ref={a11yCell} role="gridcell" aria-selected="true" />
          </div>
        </div>
      </div>
      {menu && <PopupMenu x={menu.x} y={menu.y} label={menu.label} items={menu.items} onClose={() => setMenu(null)} />}
      {fillTip && (
        <div class="mv-fill-tip" data-testid="fill-tip" style={{ left: `${fillTip.x}px`, top: `${fillTip.y}px` }}>
          {fillTip.text}
        </div>
      )}
    </div>
  );
}
