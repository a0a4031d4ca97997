// The ribbon's tabs and groups as data. Items name commands by id.

export type FunctionMenu = 'autosum' | 'recent' | 'financial' | 'logical' | 'text' | 'datetime' | 'lookup' | 'math' | 'more';

export type RibbonItem = string | { menu: string; label: string; items: (string | null)[] } | { zoom: true } | { language: true } | { fnMenu: FunctionMenu } | { namesMenu: true } | { tableControl: 'name' | 'gallery' } | { chartControl: 'selection' | 'size' } | { pivotControl: 'name' | 'field' | 'gallery' } | { slicerControl: 'caption' | 'gallery' | 'buttons' | 'size' } | { cfMenu: true } | null | false;

export interface RibbonGroup {
  label: string;
  items: RibbonItem[];
  priority?: number;
}

export interface RibbonTab {
  id: string;
  label: string;
  groups: RibbonGroup[];
  contextual?: { group: string; color: string };
}

/** Drops groups without items and tabs without groups; contextual tabs go last. */
export function cleanTabs(tabs: RibbonTab[]): RibbonTab[] {
  const kept = tabs
    .map((t) => ({ ...t, groups: t.groups.filter((g) => g.items.some((i) => i !== null && i !== false)) }))
    .filter((t) => t.groups.length > 0);
  return [...kept.filter((t) => !t.contextual), ...kept.filter((t) => t.contextual)];
}

export const CONTEXTUAL_IDS = ['slicer', 'chartDesign', 'chartFormat', 'pictureFormat', 'pivotAnalyze', 'pivotDesign', 'tableDesign', 'sparkline'];

export function ribbonTabs(): RibbonTab[] {
  return cleanTabs([
    {
      id: 'home',
      label: 'tab.home',
      groups: [
        { label: 'group.undo', items: ['undo', 'redo'] },
        { label: 'group.clipboard', items: ['paste', 'cut', 'copy', 'formatPainter'] },
        { label: 'group.font', items: ['fontFamily', 'fontSize', 'bold', 'italic', 'underline', 'strike', 'borders', 'fontColor', 'fillColor'] },
        { label: 'group.alignment', items: ['alignTop', 'alignMiddle', 'alignBottom', 'alignLeft', 'alignCenter', 'alignRight', 'wrapText', 'mergeCenter'] },
        { label: 'group.number', items: ['numberFormat', 'accountingFormat', 'percentStyle', 'commaStyle', 'increaseDecimal', 'decreaseDecimal'] },
        { label: 'group.styles', items: [{ cfMenu: true }] },
        {
          label: 'group.cells',
          items: [
            { menu: 'insertMenu', label: 'cmd.insertMenu', items: ['insertCells', 'insertRows', 'insertCols', 'newSheet'] },
            { menu: 'deleteMenu', label: 'cmd.deleteMenu', items: ['deleteCells', 'deleteRows', 'deleteCols', 'deleteSheet'] },
            {
              menu: 'formatMenu',
              label: 'cmd.formatMenu',
              items: ['rowHeight', 'colWidth', 'autofitCols', null, 'renameSheet', 'moveCopySheet', 'tabColor', 'hideSheet', 'unhideSheet', null, 'protectSheet', 'lockCell', 'formatCells'],
            },
          ],
        },
        { label: 'group.editing', items: ['clear', 'find', 'sortFilter'] },
        { label: 'group.ai', items: ['aiAssistant'] },
      ],
    },
    {
      id: 'insert',
      label: 'tab.insert',
      groups: [
        { label: 'group.tables', items: ['pivotTable', 'pivotRecommended', 'table'] },
        { label: 'group.illustrations', items: ['pictures'] },
        {
          label: 'group.sheets',
          items: [
            'newSheet',
            { menu: 'sheetMenu', label: 'cmd.sheetMenu', items: ['newSheet', 'deleteSheet', 'renameSheet', 'duplicateSheet', 'moveCopySheet', null, 'moveSheetLeft', 'moveSheetRight', null, 'tabColor', null, 'hideSheet', 'unhideSheet'] },
          ],
        },
        { label: 'group.rowsCols', items: ['insertRows', 'insertCols'] },
        { label: 'group.charts', items: ['recommendedCharts', 'chartColumn', 'chartLine', 'chartPie', 'chartScatter', 'chartCombo', 'insertPivotChart'] },
        { label: 'group.sparklines', items: ['sparkLine', 'sparkColumn', 'sparkWinLoss'] },
        { label: 'group.filters', items: ['slicer'] },
        { label: 'group.links', items: ['link'] },
      ],
    },
    { id: 'pageLayout', label: 'calc.tab.pageLayout', groups: [{ label: 'group.pageSetup', items: ['margins', 'orientation', 'paperSize', { menu: 'printAreaMenu', label: 'cmd.printArea', items: ['setPrintArea', 'clearPrintArea'] }, { menu: 'breaksMenu', label: 'cmd.pageBreaks', items: ['insertPageBreak', 'removePageBreak', 'resetPageBreaks'] }, 'printTitles'] }] },
    {
      id: 'formulas',
      label: 'calc.tab.formulas',
      groups: [
        { label: 'group.functionLibrary', items: ['insertFunction', { fnMenu: 'autosum' }, ...(['recent', 'financial', 'logical', 'text', 'datetime', 'lookup', 'math', 'more'] as const).map((m) => ({ fnMenu: m }))] },
        { label: 'group.definedNames', items: ['nameManager', 'defineName', { namesMenu: true }, 'createNames', 'pasteNames', 'applyNames'] },
        { label: 'group.auditing', items: ['tracePrecedents', 'traceDependents', 'removeArrows', 'showFormulas', 'errorChecking', 'evaluateFormula', 'watchWindow'] },
        { label: 'group.calculation', items: ['calcOptions', 'calcNow', 'calcSheet'] },
      ],
    },
    {
      id: 'data',
      label: 'calc.tab.data',
      groups: [
        { label: 'group.getData', items: ['fromText'] },
        { label: 'group.sortFilter', items: ['sortAsc', 'sortDesc', 'customSort', 'filter', 'clearFilter', 'reapplyFilter'] },
        { label: 'group.dataTools', items: ['textToColumns', 'flashFill', 'removeDuplicates', 'dataValidation', { menu: 'dataValidationMenu', label: 'cmd.dataValidationMenu', items: ['dataValidation', 'circleInvalid', 'clearCircles'] }, 'consolidate'] },
        { label: 'group.forecast', items: ['goalSeek'] },
        { label: 'group.outline', items: ['groupOutline', 'ungroupOutline', 'subtotal', 'showDetail', 'hideDetail', 'autoOutline', 'clearOutline', 'outlineSettings'] },
      ],
    },
    {
      id: 'review',
      label: 'calc.tab.review',
      groups: [
        { label: 'group.comments', items: ['newComment', 'deleteAnnotations', 'prevComment', 'nextComment', 'showComments'] },
        { label: 'group.notes', items: [{ menu: 'notesMenu', label: 'cmd.notesMenu', items: ['newNote', 'prevNote', 'nextNote', null, 'showHideNote', 'showAllNotes', null, 'convertNotes'] }] },
        { label: 'group.protect', items: ['protectSheet', 'protectWorkbook'] },
      ],
    },
    {
      id: 'view',
      label: 'tab.view',
      groups: [
        { label: 'group.workbookViews', items: ['normalView', 'pageBreakPreview'] },
        { label: 'group.show', items: ['gridlines', 'headings', 'formulaBar'] },
        { label: 'group.zoom', items: [{ zoom: true }, 'zoomTo100'] },
        { label: 'group.window', items: [{ menu: 'freezeMenu', label: 'cmd.freezePanes', items: ['freezeSelection', 'freezeTopRow', 'freezeFirstCol', 'unfreeze'] }, 'split'] },
        { label: 'language.label', items: [{ language: true }] },
        { label: 'group.help', items: ['shortcuts'] },
      ],
    },
    {
      id: 'chartDesign',
      label: 'calc.tab.chartDesign',
      contextual: { group: 'calc.tab.chartTools', color: '#217346' },
      groups: [
        { label: 'calc.group.chartLayouts', items: ['chartAddElement', 'chartQuickLayout'] },
        { label: 'calc.group.chartStyles', items: ['chartColors', 'chartStyles'] },
        { label: 'calc.group.chartData', items: ['chartSwitchRowCol', 'chartSelectData'] },
        { label: 'calc.group.chartType', items: ['chartChangeType'] },
        { label: 'calc.group.chartLocation', items: ['chartMove'] },
      ],
    },
    {
      id: 'chartFormat',
      label: 'calc.tab.chartFormat',
      contextual: { group: 'calc.tab.chartTools', color: '#217346' },
      groups: [
        { label: 'calc.group.currentSelection', items: [{ chartControl: 'selection' }, 'chartFormatSelection', 'chartResetStyle'] },
        { label: 'calc.group.shapeStyles', items: ['chartShapeFill', 'chartShapeOutline'] },
        { label: 'group.arrange', items: [{ menu: 'bringForwardMenu', label: 'calc.picture.bringForward', items: ['bringForward', 'bringToFront'] }, { menu: 'sendBackwardMenu', label: 'calc.picture.sendBackward', items: ['sendBackward', 'sendToBack'] }] },
        { label: 'calc.group.chartSize', items: [{ chartControl: 'size' }] },
      ],
    },
    {
      id: 'pictureFormat',
      label: 'calc.tab.pictureFormat',
      contextual: { group: 'calc.tab.pictureTools', color: '#b7472a' },
      groups: [
        {
          label: 'group.adjust',
          items: [{ menu: 'pictureTransparencyMenu', label: 'calc.picture.transparency', items: [0, 15, 30, 50, 65, 80, 95].map((n) => `pictureTransparency${n}`) }],
        },
        {
          label: 'group.pictureStyles',
          items: [
            {
              menu: 'pictureBorderMenu',
              label: 'calc.picture.border',
              items: [
                'pictureNoOutline',
                null,
                ...['Black', 'Blue', 'Orange', 'Gray', 'DarkRed', 'White'].map((c) => `pictureLine${c}`),
                null,
                ...['0_25', '0_5', '0_75', '1', '1_5', '2_25', '3', '4_5', '6'].map((w) => `pictureWeight${w}`),
              ],
            },
          ],
        },
        { label: 'group.accessibility', items: ['pictureAltText'] },
        {
          label: 'group.arrange',
          items: [
            { menu: 'bringForwardMenu', label: 'calc.picture.bringForward', items: ['bringForward', 'bringToFront'] },
            { menu: 'sendBackwardMenu', label: 'calc.picture.sendBackward', items: ['sendBackward', 'sendToBack'] },
            { menu: 'picturePropertiesMenu', label: 'calc.picture.properties', items: ['moveAndSize', 'moveNoSize', 'fixedPlace'] },
          ],
        },
        { label: 'group.size', items: ['pictureCrop', 'pictureResetCrop'] },
      ],
    },
    {
      id: 'slicer',
      label: 'calc.tab.slicer',
      contextual: { group: 'calc.tab.slicerTools', color: '#217346' },
      groups: [
        { label: 'calc.group.slicer', items: [{ slicerControl: 'caption' }, 'slicerConnections', 'slicerSettings'] },
        { label: 'calc.group.slicerStyles', items: [{ slicerControl: 'gallery' }] },
        { label: 'calc.group.slicerButtons', items: [{ slicerControl: 'buttons' }] },
        { label: 'group.arrange', items: [{ menu: 'bringForwardMenu', label: 'calc.picture.bringForward', items: ['bringForward', 'bringToFront'] }, { menu: 'sendBackwardMenu', label: 'calc.picture.sendBackward', items: ['sendBackward', 'sendToBack'] }] },
        { label: 'group.size', items: [{ slicerControl: 'size' }] },
      ],
    },
    {
      id: 'tableDesign',
      label: 'calc.tab.tableDesign',
      contextual: { group: 'calc.tab.tableTools', color: '#217346' },
      groups: [
        { label: 'group.tableProperties', items: [{ tableControl: 'name' }, 'resizeTable'] },
        { label: 'group.tableTools', items: ['summarizeWithPivot', 'tableRemoveDuplicates', 'convertToRange', 'insertSlicer'] },
        { label: 'group.tableStyleOptions', items: ['tableHeaderRow', 'tableTotalRow', 'tableBandedRows', 'tableBandedColumns', 'tableFirstColumn', 'tableLastColumn', 'tableFilterButton'] },
        { label: 'group.tableStyles', items: [{ tableControl: 'gallery' }] },
      ],
    },
    {
      id: 'pivotAnalyze',
      label: 'calc.tab.pivotAnalyze',
      contextual: { group: 'calc.tab.pivotTools', color: '#217346' },
      groups: [
        { label: 'calc.group.pivotTable', items: [{ pivotControl: 'name' }, { menu: 'pivotOptionsMenu', label: 'cmd.pivotOptionsMenu', items: ['pivotOptions', 'pivotFilterPages', 'pivotGetPivotData'] }] },
        { label: 'calc.group.pivotActiveField', items: [{ pivotControl: 'field' }, 'pivotFieldSettings', 'pivotExpandField', 'pivotCollapseField'] },
        { label: 'calc.group.pivotGroup', items: ['pivotGroupSelection', 'pivotUngroup', 'pivotGroupField'] },
        { label: 'calc.group.pivotFilter', items: ['insertSlicer'] },
        { label: 'calc.group.pivotData', items: [{ menu: 'pivotRefreshMenu', label: 'cmd.pivotRefreshMenu', items: ['refreshPivot', 'refreshAllPivots'] }, 'pivotChangeSource'] },
        { label: 'calc.group.pivotCalculations', items: [{ menu: 'pivotCalcMenu', label: 'cmd.pivotCalcMenu', items: ['pivotCalcField', 'pivotCalcItem'] }] },
        { label: 'calc.group.pivotTools', items: ['pivotChart', 'pivotRecommended'] },
        {
          label: 'calc.group.pivotActions',
          items: [
            { menu: 'pivotClearMenu', label: 'cmd.pivotClearMenu', items: ['pivotClearAll', 'pivotClearFilters'] },
            { menu: 'pivotSelectMenu', label: 'cmd.pivotSelectMenu', items: ['pivotSelectLabels', 'pivotSelectValues', 'pivotSelectEntire'] },
            'pivotMove',
          ],
        },
        { label: 'calc.group.pivotShow', items: ['pivotFieldList', 'pivotButtons', 'pivotFieldHeaders'] },
      ],
    },
    {
      id: 'pivotDesign',
      label: 'calc.tab.pivotDesign',
      contextual: { group: 'calc.tab.pivotTools', color: '#217346' },
      groups: [
        {
          label: 'calc.group.pivotLayout',
          items: [
            { menu: 'pivotSubtotalsMenu', label: 'cmd.pivotSubtotalsMenu', items: ['pivotSubtotalsNone', 'pivotSubtotalsBottom', 'pivotSubtotalsTop'] },
            { menu: 'pivotGrandTotalsMenu', label: 'cmd.pivotGrandTotalsMenu', items: ['pivotGrandOff', 'pivotGrandOn', 'pivotGrandRows', 'pivotGrandCols'] },
            { menu: 'pivotReportLayoutMenu', label: 'cmd.pivotReportLayoutMenu', items: ['pivotCompact', 'pivotOutline', 'pivotTabular', null, 'pivotRepeatLabels', 'pivotNoRepeatLabels'] },
            { menu: 'pivotBlankRowsMenu', label: 'cmd.pivotBlankRowsMenu', items: ['pivotInsertBlank', 'pivotRemoveBlank'] },
          ],
        },
        { label: 'calc.group.pivotStyleOptions', items: ['pivotRowHeaders', 'pivotColHeaders', 'pivotBandedRows', 'pivotBandedCols'] },
        { label: 'calc.group.pivotStyles', items: [{ pivotControl: 'gallery' }] },
      ],
    },
    {
      id: 'sparkline',
      label: 'calc.tab.sparkline',
      contextual: { group: 'calc.spark.tools', color: '#15803d' },
      groups: [
        { label: 'group.sparkData', items: [{ menu: 'sparkEditMenu', label: 'cmd.sparkEditData', items: ['sparkEditGroup', 'sparkEditSingle', null, 'sparkHidden'] }] },
        { label: 'group.sparkType', items: ['sparkTypeLine', 'sparkTypeColumn', 'sparkTypeWinLoss'] },
        { label: 'group.sparkShow', items: ['sparkHigh', 'sparkFirst', 'sparkLow', 'sparkLast', 'sparkNegative', 'sparkMarkers'] },
        { label: 'group.sparkStyle', items: ['sparkStyles', 'sparkColor', 'sparkMarkerColor'] },
        {
          label: 'group.sparkGroup',
          items: [
            {
              menu: 'sparkAxisMenu',
              label: 'cmd.sparkAxis',
              items: ['sparkAxisGeneral', 'sparkAxisDate', 'sparkShowAxis', 'sparkRightToLeft', null, 'sparkMinAuto', 'sparkMinSame', 'sparkMinCustom', null, 'sparkMaxAuto', 'sparkMaxSame', 'sparkMaxCustom'],
            },
            'sparkGroup',
            'sparkUngroup',
            { menu: 'sparkClearMenu', label: 'cmd.sparkClear', items: ['sparkClearSelected', 'sparkClearGroups'] },
          ],
        },
      ],
    },
  ]);
}

/** The zoom list: the fixed steps plus the current zoom, in order. */
export function zoomChoices(current: number): number[] {
  const steps = [50, 75, 100, 125, 150, 200];
  if (!steps.includes(current)) steps.push(current);
  return steps.sort((a, b) => a - b);
}

/** Width a collapsed group counts for. */
export function collapsedWidth(label: string): number {
  return Math.max(52, Math.ceil(6.2 * [...label].length) + 22);
}

/**
 * Which groups collapse (indexes) so that the widths fit: highest priority
 * first, rightmost among equals. A group's collapsed width is estimated from
 * its label unless a measured one is given. Then each collapsed group, the
 * last collapsed first, opens again when it fits in the room left: folding
 * a wide group can make room for narrower ones folded before it.
 */
export function collapseOrder(groups: { width: number; label: string; priority?: number; collapsedWidth?: number }[], available: number): Set<number> {
  const collapsed = new Set<number>();
  const total = () => groups.reduce((sum, g, i) => sum + (collapsed.has(i) ? (g.collapsedWidth ?? collapsedWidth(g.label)) : g.width), 0);
  const order = groups.map((g, i) => ({ i, p: g.priority ?? 0 })).sort((a, b) => b.p - a.p || b.i - a.i);
  const folded: number[] = [];
  for (const { i } of order) {
    if (total() <= available) break;
    collapsed.add(i);
    folded.push(i);
  }
  for (const i of folded.reverse()) {
    collapsed.delete(i);
    if (total() > available) collapsed.add(i);
  }
  return collapsed;
}
