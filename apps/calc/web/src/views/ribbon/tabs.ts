// The ribbon's tabs and groups as data. Items name commands by id.

export type FunctionMenu = 'autosum' | 'recent' | 'financial' | 'logical' | 'text' | 'datetime' | 'lookup' | 'math' | 'more';

export type RibbonItem = string | { menu: string; label: string; items: (string | null)[] } | { zoom: true } | { language: true } | { fnMenu: FunctionMenu } | { namesMenu: true } | { tableControl: 'name' | 'gallery' } | { cfMenu: true } | null | false;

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
              items: ['rowHeight', 'colWidth', 'autofitCols', null, 'renameSheet', 'moveCopySheet', 'tabColor', 'hideSheet', 'unhideSheet', null, 'lockCell', 'formatCells'],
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
        { label: 'group.tables', items: ['pivotTable', 'table'] },
        { label: 'group.illustrations', items: ['pictures'] },
        {
          label: 'group.sheets',
          items: [
            'newSheet',
            { menu: 'sheetMenu', label: 'cmd.sheetMenu', items: ['newSheet', 'deleteSheet', 'renameSheet', 'duplicateSheet', 'moveCopySheet', null, 'moveSheetLeft', 'moveSheetRight', null, 'tabColor', null, 'hideSheet', 'unhideSheet'] },
          ],
        },
        { label: 'group.rowsCols', items: ['insertRows', 'insertCols'] },
        { label: 'group.charts', items: ['recommendedCharts', 'chartColumn', 'chartLine', 'chartPie'] },
        { label: 'group.sparklines', items: ['sparkLine', 'sparkColumn'] },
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

/** Which groups collapse (indexes) so that the widths fit: highest priority first, rightmost among equals. */
export function collapseOrder(groups: { width: number; label: string; priority?: number }[], available: number): Set<number> {
  const collapsed = new Set<number>();
  const total = () => groups.reduce((sum, g, i) => sum + (collapsed.has(i) ? collapsedWidth(g.label) : g.width), 0);
  const order = groups.map((g, i) => ({ i, p: g.priority ?? 0 })).sort((a, b) => b.p - a.p || b.i - a.i);
  for (const { i } of order) {
    if (total() <= available) break;
    collapsed.add(i);
  }
  return collapsed;
}
