import { describe, expect, it } from 'vitest';
import { AiAssistant, checkImages } from '../../src/ai/assistant';
import { CalcAdapter, CHART_PRESETS, chartDataTable, noteText, parseChartAnswer, type ScenePicture } from '../../src/ai/calc';
import { AiError } from '../../src/ai/errors';
import type { Fetch } from '../../src/ai/providers';
import { CalcApi } from '../../src/protocol/api';
import { CalcStore } from '../../src/store/store';
import type { WorkbookInfo } from '../../src/protocol/types';
import { charts } from '../../src/charts/controller';
import type { Chart, ChartObject } from '../../src/charts/model';

const t = (key: string, params?: Record<string, unknown>) => (params ? `${key} ${JSON.stringify(params)}` : key);
const sse = (type: string, data: unknown) => `event: ${type}\ndata: ${JSON.stringify(data)}\n\n`;
function answer(opts: { text?: string; tool?: { name: string; input: unknown } }): string {
  const out = [sse('message_start', { type: 'message_start', message: { model: 'm', usage: { input_tokens: 1, output_tokens: 0 } } })];
  if (opts.text) out.push(sse('content_block_delta', { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: opts.text } }));
  if (opts.tool) {
    out.push(sse('content_block_start', { type: 'content_block_start', index: 1, content_block: { type: 'tool_use', id: 't', name: opts.tool.name } }));
    out.push(sse('content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'input_json_delta', partial_json: JSON.stringify(opts.tool.input) } }));
    out.push(sse('content_block_stop', { type: 'content_block_stop', index: 1 }));
  }
  out.push(sse('message_delta', { type: 'message_delta', delta: { stop_reason: opts.tool ? 'tool_use' : 'end_turn' }, usage: { output_tokens: 1 } }));
  out.push(sse('message_stop', { type: 'message_stop' }));
  return out.join('');
}
const openAiAnswer = (text: string) => `data: ${JSON.stringify({ choices: [{ index: 0, delta: { content: text }, finish_reason: "stop" }] })}\n\ndata: [DONE]\n\n`;

const chart: Chart = { kind: { type: 'bar', direction: 'column', grouping: 'clustered' }, series: [{ values: { type: 'ref', formula: 'Sheet1!$B$2:$B$4' } }], axes: { cat: {}, val: {} } };
const placed: ChartObject = { id: 7, name: 'Sales', anchor: { type: 'twoCell', from: { col: 4, row: 2, colOffset: 0, rowOffset: 0 }, to: { col: 10, row: 16, colOffset: 0, rowOffset: 0 } }, chart };

function workbook() {
  const applied: Record<string, unknown>[] = [];
  const lists = new Map<number, ChartObject[]>([[1, [placed]]]);
  const backend = {
    dispatch: async (req: Record<string, unknown>) => {
      if (req.type === 'sheetCharts') return { ok: { type: 'charts', charts: lists.get(req.sheet as number) ?? [] } };
      if (req.type === 'chartData') return { ok: { type: 'chartData', data: { title: 'Q', series: [{ name: 'Sales\tEU', categories: ['Jan', 'Feb'], values: [3, null] }] } } };
      if (req.type === 'recommendedChart') return { err: { code: 'internal', message: 'none' } };
      if (req.type === 'formatPreview') return { ok: { type: 'formatted', text: String(req.value) } };
      if (req.type === 'apply') {
        applied.push(req.command as Record<string, unknown>);
        return { ok: { type: 'patch', envelope: { revision: applied.length, patch: {}, canUndo: true, canRedo: false, dirty: true } } };
      }
      if (req.type === 'snapshot') return { ok: { type: 'snapshot', snapshot: { ...req, format: { defaultColWidth: 8.43, defaultRowHeight: 15 }, cells: [], cols: [], rows: [] } } };
      return { err: { code: 'internal', message: 'no handler' } };
    },
  };
  const store = new CalcStore(new CalcApi(backend), null, (k) => k);
  store.setInfo({ sheets: [{ id: 1, name: 'Sheet1' }], styles: [{}], revision: 0, activeSheet: 1 } as WorkbookInfo);
  return { store, applied };
}

function assistant(bodies: string[], provider: 'anthropic' | 'openai' = 'anthropic') {
  const sent: Record<string, unknown>[] = [];
  const fetcher: Fetch = async (_url, init) => {
    if (typeof init.body === 'string') sent.push(JSON.parse(init.body));
    return new Response(bodies.shift() ?? '', { status: 200 });
  };
  const mem = new Map<string, string>();
  const ring = new Map<string, string>([['molvane-ai-anthropic', 'sk-test']]);
  const ai = new AiAssistant({
    t,
    fetch: fetcher,
    storage: { getItem: (k) => mem.get(k) ?? null, setItem: (k, v) => void mem.set(k, v) },
    shell: { invoke: async (cmd, args) => (cmd === 'connector_secret_get' ? (ring.get(String(args?.id)) ?? null) : null) },
  });
  ai.saveSettings({ enabled: true, provider });
  return { ai, sent };
}

const picture: ScenePicture = async (scene, w, h) => ({ mediaType: 'image/png', data: btoa(`png ${w}x${h} ${(scene as { width: number }).width}`) });

describe('chart answers and tables', () => {
  it.each<[string, Record<string, unknown>, string | null]>([
    ['a range with "$" and lower case', { preset: 'colClustered', range: '$a$1:$c$7', title: 'T', reason: 'R' }, 'A1:C7'],
    ['one cell', { preset: 'pie', range: '=B2', title: '', reason: '' }, 'B2'],
    ['a preset not offered', { preset: 'radar', range: 'A1:B2', title: '', reason: '' }, null],
    ['three corners', { preset: 'pie', range: 'A1:B2:C3', title: '', reason: '' }, null],
    ['a sheet name', { preset: 'pie', range: 'Sheet1!A1:B2', title: '', reason: '' }, null],
  ])('%s', (_n, input, range) => {
    if (range === null) expect(() => parseChartAnswer(input)).toThrow(AiError);
    else expect(parseChartAnswer(input).range).toBe(range);
  });

  it('offers every preset of the charts page', () => {
    expect(CHART_PRESETS.length).toBe(25);
    expect(CHART_PRESETS).toContain('colClustered');
  });

  it.each([
    ['no series', { series: [] }, '(no data)'],
    ['categories', { title: 'Q', series: [{ name: 'A\tB', categories: ['Jan', 'Feb'], values: [1, Number.NaN] }, { values: [2, 3, 4] }] }, 'Title: Q\nCategory\tA B\tSeries2\nJan\t1\t2\nFeb\t\t3\n3\t\t4'],
    ['x values', { series: [{ name: 'S', xValues: [1, 2], values: [5, null] }] }, 'Series\tx\ty\nS\t1\t5\nS\t2\t'],
  ])('the data table: %s', (_n, data, text) => {
    expect(chartDataTable(data as never)).toBe(text);
  });

  it('a note loses Markdown marks and blank lines', () => {
    expect(noteText('## Sales\n\n**Up** by `10%`\n```\ncode\n```\n  last  ')).toBe('Sales\nUp by 10%\ncode\nlast');
  });

  it('pictures are checked for type and size', () => {
    expect(() => checkImages([{ label: 'x', mediaType: 'image/svg+xml', data: 'AAAA' }])).toThrow(expect.objectContaining({ kind: 'imageUnsupported' }));
    expect(() => checkImages([{ label: 'x', mediaType: 'image/png', data: 'A'.repeat(7_000_000) }])).toThrow(expect.objectContaining({ kind: 'imageTooLarge' }));
    expect(() => checkImages([{ label: 'x', mediaType: 'image/png', data: 'iVBORw0KGgo=' }])).not.toThrow();
  });
});

describe('the chart actions', () => {
  it('a chart suggestion is inserted only on the click, from the suggested range, as one command', async () => {
    const { store, applied } = workbook();
    await charts(store).refreshList(1);
    store.select({ anchor: { row: 0, col: 0 }, focus: { row: 3, col: 1 } });
    const adapter = new CalcAdapter({ store, t, picture });
    const { ai, sent } = assistant([answer({ tool: { name: 'suggest_chart', input: { preset: 'lineMarkers', range: '$b$1:$c$9', title: 'T', reason: 'R' } } })]);
    const actions = adapter.actions();
    ai.setActions(actions);
    const action = actions.find((a) => a.id === 'chart')!;
    expect(action.unavailable?.()).toBeNull();
    const turn = await ai.run(action, '', await adapter.context(false), adapter.anchor());
    expect(turn.status).toBe('done');
    expect((sent[0].tools as { input_schema: { properties: { preset: { enum: string[] } } } }[])[0].input_schema.properties.preset.enum).toEqual([...CHART_PRESETS]);
    expect((turn.value as { summary: string }).summary).toBe('ai.chart.summary {"kind":"calc.chart.t.lineMarkers","range":"B1:C9"}');
    expect(applied).toEqual([]);
    await ai.apply(turn.id, 0);
    expect(ai.getState().turns[0].applied).toBe('ai.apply.chartInserted');
    expect(applied.map((c) => c.type)).toEqual(['addChart']);
    expect(store.selectionRect()).toEqual({ r0: 0, c0: 1, r1: 8, c1: 2 });
    expect((applied[0].chart as Chart).kind).toMatchObject({ type: 'line' });
  });

  it('Explain this chart needs a selected chart and sends its picture first, then its data table with the task', async () => {
    const { store, applied } = workbook();
    const ctl = charts(store);
    await ctl.refreshList(1);
    const adapter = new CalcAdapter({ store, t, picture });
    const action = adapter.actions().find((a) => a.id === 'explainChart')!;
    expect(action.unavailable?.()).toBe('ai.action.noChart');
    ctl.select(1, 7);
    expect(action.unavailable?.()).toBeNull();

    const { ai, sent } = assistant([answer({ text: '## Sales\n**Up** in Jan.' })]);
    ai.setActions(adapter.actions());
    const turn = await ai.run(action, '', await adapter.context(false), adapter.anchor());
    expect(turn.status).toBe('done');
    expect(turn.images).toEqual(['Sales']);
    const content = (sent[0].messages as { content: { type: string; text?: string; source?: { media_type: string; data: string } }[] }[]).at(-1)!.content;
    expect(content.map((p) => p.type)).toEqual(['image', 'text']);
    // drawn at the frame's size: six 64 px columns by fourteen 20 px rows
    expect(atob(content[0].source!.data)).toBe('png 384x280 384');
    expect(content[1].text!.startsWith('<chart_data>\nTitle: Q\nCategory\tSales EU\nJan\t3\nFeb\t\n</chart_data>\n\n<document_info>')).toBe(true);

    // "Insert as note" puts the cleaned answer on the chart's top-left cell.
    await ai.apply(turn.id, 0);
    expect(applied).toEqual([{ type: 'setNote', sheet: 1, row: 2, col: 4, text: [{ text: 'Sales\nUp in Jan.' }] }]);
    expect(ai.getState().turns[0].applied).toBe('ai.apply.noteAdded {"cell":"E3"}');
  });

  it('a model without pictures gets the data table only; pictures it cannot take fail with noVision', async () => {
    const { store } = workbook();
    const ctl = charts(store);
    await ctl.refreshList(1);
    ctl.select(1, 7);
    const adapter = new CalcAdapter({ store, t, picture });
    const { ai, sent } = assistant([openAiAnswer('It rises.')], 'openai');
    const action = adapter.actions().find((a) => a.id === 'explainChart')!;
    const turn = await ai.run(action, '', await adapter.context(false), adapter.anchor());
    expect(turn.error ?? turn.status).toBe('done');
    expect(turn.images).toBeUndefined();
    const last = (sent[0].messages as { content: unknown }[]).at(-1)!.content as { type: string; text?: string }[];
    expect(last.map((p) => p.type)).toEqual(['text']);
    expect(last[0].text).toContain('<chart_data>');

    const forced = { ...action, attachments: async () => ({ images: [{ label: 'x', mediaType: 'image/png', data: 'AAAA' }] }) };
    const refused = await ai.run(forced, '', await adapter.context(false), adapter.anchor());
    expect(refused.status).toBe('error');
    expect(refused.error).toContain('ai.err.noVision');
    expect(sent).toHaveLength(1);
  });
});
