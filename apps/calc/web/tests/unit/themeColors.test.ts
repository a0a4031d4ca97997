// Theme colours outside the grid: printed cells, built-in and custom table
// styles, pivot and slicer styles, the format controls' swatches and the
// text of notes each take the workbook's own colour scheme, and the default
// scheme without one.

import { describe, expect, it } from 'vitest';
import { applyTint, type Theme } from '../../src/grid/colors';
import { cellCss } from '../../src/print/css';
import { builtinAsElements, cellLook, previewColors } from '../../src/tables/logic';
import { slicerColors } from '../../src/slicer/logic';
import { pivotStyleColors } from '../../src/pivot/styles';
import { runStyle } from '../../src/annotations/runs';
import { swatchHex } from '../../src/format/style';
import type { Color, TableInfo } from '../../src/protocol/types';

// An older scheme (the one of theme_color04.xlsx): every slot the cases read differs from the default.
const OLDER: Theme = { dark1: '000000', light1: 'FFFFFF', dark2: '1F497D', light2: 'EEECE1', accent1: '4F81BD', accent2: 'C0504D', accent3: '9BBB59', accent4: '8064A2', accent5: '4BACC6', accent6: 'F79646', hyperlink: '0000FF', followedHyperlink: '800080' };
const th = (slot: string, tint = 0): Color => ({ kind: 'theme', value: { slot, tint } });
const table = (style: string): TableInfo => ({ id: 1, name: 'T', r0: 0, c0: 0, r1: 4, c1: 2, headerRow: true, totalsRow: false, style, columns: [] }) as TableInfo;
const custom = { custom: [{ name: 'Mine', elements: [{ type: 'headerRow' as const, dxf: { fill: th('accent2', 0.4), fontColor: th('dark2') } }] }] };

const cases: { desc: string; read: (theme?: Theme) => unknown; own: unknown; standard: unknown }[] = [
  {
    desc: 'a printed cell: font, fill and border colours',
    read: (theme) => {
      const css = cellCss({ font: { color: th('dark2') }, fill: { kind: 'solid', color: th('accent1', 0.4) }, borders: { bottom: { style: 'thin', color: th('accent6') } } }, 'text', theme);
      return [css.color, css['background-color'], css['border-bottom']];
    },
    own: ['#1F497D', applyTint('4F81BD', 0.4), '1px solid #F79646'],
    standard: ['#44546A', applyTint('4472C4', 0.4), '1px solid #70AD47'],
  },
  {
    desc: 'a printed pattern fill drawn solid in its foreground',
    read: (theme) => cellCss({ fill: { kind: 'pattern', color: { pattern: 'solid', fg: th('accent5') } } }, 'text', theme)['background-color'],
    own: '#4BACC6',
    standard: '#5B9BD5',
  },
  {
    desc: 'a built-in table style: header fill and band of Medium 9 (accent 1)',
    read: (theme) => [cellLook(table('TableStyleMedium9'), null, 0, 0, theme)?.fill, cellLook(table('TableStyleMedium9'), null, 1, 0, theme)?.fill],
    own: ['#4F81BD', applyTint('4F81BD', 0.6)],
    standard: ['#4472C4', applyTint('4472C4', 0.6)],
  },
  {
    desc: 'a built-in table style: Dark 10 bands in accent 3',
    read: (theme) => cellLook(table('TableStyleDark10'), null, 1, 1, theme)?.fill,
    own: applyTint('9BBB59', 0.4),
    standard: applyTint('A5A5A5', 0.4),
  },
  {
    desc: 'a custom table style with theme colours',
    read: (theme) => {
      const look = cellLook({ ...table('Mine') }, custom, 0, 1, theme);
      return [look?.fill, look?.color];
    },
    own: [applyTint('C0504D', 0.4), '#1F497D'],
    standard: [applyTint('ED7D31', 0.4), '#44546A'],
  },
  {
    desc: 'the table gallery preview of Medium 2',
    read: (theme) => previewColors('TableStyleMedium2', null, theme).header,
    own: '#4F81BD',
    standard: '#4472C4',
  },
  {
    desc: 'a duplicate of a built-in table style keeps the colours it is drawn in',
    read: (theme) => builtinAsElements('TableStyleMedium3', theme).find((e) => e.type === 'headerRow')?.dxf?.fill,
    own: { kind: 'rgb', value: 'C0504D' },
    standard: { kind: 'rgb', value: 'ED7D31' },
  },
  {
    desc: 'pivot styles: Light 9 (accent 1) and Dark 16 (accent 1), Light 1 in black and greys',
    read: (theme) => [pivotStyleColors('PivotStyleLight9', theme).headerFill, pivotStyleColors('PivotStyleDark16', theme).line, pivotStyleColors('PivotStyleLight1', theme).band],
    own: ['#4F81BD', '#4F81BD', '#E6E6E6'],
    standard: ['#4472C4', '#4472C4', '#E6E6E6'],
  },
  {
    desc: 'slicer styles: Light 1 and Dark 4',
    read: (theme) => [slicerColors('SlicerStyleLight1', theme).on, slicerColors('SlicerStyleDark4', theme).frame, slicerColors('SlicerStyleDark4', theme).background],
    own: [applyTint('4F81BD', 0.6), '#8064A2', applyTint('8064A2', 0.8)],
    standard: [applyTint('4472C4', 0.6), '#FFC000', applyTint('FFC000', 0.8)],
  },
  {
    desc: 'a slicer style of greys keeps its fixed colours',
    read: (theme) => slicerColors('SlicerStyleOther2', theme).frame,
    own: '#7F7F7F',
    standard: '#7F7F7F',
  },
  {
    desc: 'a run of a note in a theme colour',
    read: (theme) => runStyle({ color: th('accent2', -0.25) }, theme).color,
    own: applyTint('C0504D', -0.25),
    standard: applyTint('ED7D31', -0.25),
  },
  {
    desc: 'colour swatches: a theme slot with a tint, an RGB colour, an unknown slot',
    read: (theme) => [swatchHex(th('dark2', -0.25), theme), swatchHex({ kind: 'rgb', value: 'ff0000' }, theme), swatchHex(th('nothing'), theme)],
    own: [applyTint('1F497D', -0.25).slice(1), 'FF0000', '000000'],
    standard: [applyTint('44546A', -0.25).slice(1), 'FF0000', '000000'],
  },
];

describe('theme colours outside the grid', () => {
  it.each(cases)('$desc', (c) => {
    expect(c.read(OLDER), 'the workbook scheme').toEqual(c.own);
    expect(c.read(undefined), 'the default scheme').toEqual(c.standard);
  });

  it('a scheme that lacks a slot takes the default theme\'s for it', () => {
    expect(cellLook(table('TableStyleMedium9'), null, 0, 0, { dark2: '1F497D' })?.fill).toBe('#4472C4');
    expect(slicerColors('SlicerStyleDark1', { accent2: 'C0504D' }).frame).toBe('#4472C4');
  });
});
