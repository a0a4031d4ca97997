// The tools an action may ask the model to call. Every schema is an object
// whose listed members are all required and no others allowed; an answer that
// breaks that is refused before anything reads it.

import { AiError } from './errors';
import type { Tool } from './providers';

const str = (description: string) => ({ type: 'string', description });
const object = (properties: Record<string, unknown>) => ({
  type: 'object',
  properties,
  required: Object.keys(properties),
  additionalProperties: false,
});

export const INSERT_FORMULA: Tool = {
  name: 'insert_formula',
  description: 'A spreadsheet formula for the active cell and a short explanation of it.',
  schema: object({
    formula: str('The formula, starting with =, in English function names with comma separators and A1 references (e.g. =SUM(B2:B10)).'),
    explanation: str('One or two sentences explaining what the formula does.'),
  }),
};

export const WRITE_RANGE: Tool = {
  name: 'write_range',
  description: 'The transformed cells as rows of cell inputs.',
  schema: object({
    values: {
      type: 'array',
      description: 'Rows of cells, top to bottom. Each cell is its input: plain text, a number written as text (e.g. 12.5), or a formula starting with =. Use an empty string for an empty cell.',
      items: { type: 'array', items: { type: 'string' } },
    },
    explanation: str('One sentence describing the change.'),
  }),
};

/** The chart tool, built with the preset ids the charts page offers. */
export function suggestChartTool(presets: readonly string[]): Tool {
  return {
    name: 'suggest_chart',
    description: 'The chart that fits the data best.',
    schema: object({
      preset: { type: 'string', enum: [...presets], description: 'Chart type.' },
      range: str('The data range including headers, in A1 notation (e.g. A1:C7), without the sheet name.'),
      title: str('A short chart title.'),
      reason: str('One sentence why this chart fits.'),
    }),
  };
}

/** The tool input as an object with exactly the schema's members. */
export function checkToolInput(tool: Tool, input: unknown): Record<string, unknown> {
  if (typeof input !== 'object' || input === null || Array.isArray(input))
    throw new AiError('badResponse', `The model's answer is not a valid ${tool.name} call`);
  const required = (tool.schema.required as string[]) ?? [];
  const got = Object.keys(input);
  const missing = required.filter((k) => !got.includes(k));
  const extra = got.filter((k) => !required.includes(k));
  if (missing.length || extra.length) {
    const parts = [missing.length ? `missing ${missing.join(', ')}` : '', extra.length ? `unexpected ${extra.join(', ')}` : ''].filter(Boolean);
    throw new AiError('badResponse', `The model's answer is not a valid ${tool.name} call (${parts.join('; ')})`, null, null, parts.join('; '));
  }
  return input as Record<string, unknown>;
}
