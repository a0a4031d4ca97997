import { describe, expect, it } from 'vitest';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import en from '../../src/i18n/calc/locales/en.json';
import de from '../../src/i18n/calc/locales/de.json';
import { CHART_TYPES, GALLERIES, PRESETS, presetLabel } from '../../src/charts/presets';
import { COLOR_SETS } from '../../src/charts/looks';

const dir = join(__dirname, '../../src/charts');
const literalKeys = readdirSync(dir)
  .filter((f) => /\.tsx?$/.test(f))
  .flatMap((f) => [...readFileSync(join(dir, f), 'utf8').matchAll(/'(calc\.(?:chart|tab\.chart|group\.chart|group\.current)[A-Za-z0-9.]*)'/g)].map((m) => m[1]))
  .filter((k) => !k.endsWith('.'));

describe('chart catalog texts', () => {
  const keys = [
    ...new Set([
      ...literalKeys,
      ...PRESETS.map((p) => presetLabel(p.id)),
      ...PRESETS.map((p) => `calc.chart.group.${p.group}`),
      ...GALLERIES.map((g) => g.label),
      ...CHART_TYPES.map((x) => x.label),
      ...COLOR_SETS.map((c) => c.label),
      ...['chartArea', 'plotArea', 'title', 'legend', 'dataTable', 'highLowLines', 'upDownBars', 'dataLabels', 'trendline', 'errorBars'].map((e) => `calc.chart.el.${e}`),
      ...['series', 'linear', 'exponential', 'logarithmic', 'power', 'polynomial', 'movingAverage'].map((k) => `calc.chart.label.${k}`),
      'calc.chart.unsupported',
    ]),
  ];

  it('has every key the chart page uses, in English and German', () => {
    const enMap = en as Record<string, string>;
    const deMap = de as Record<string, string>;
    expect(keys.filter((k) => !(k in enMap))).toEqual([]);
    expect(keys.filter((k) => !(k in deMap))).toEqual([]);
  });

  it('keeps the German catalog to keys the English one has, both sorted, with the same placeholders', () => {
    const enKeys = Object.keys(en);
    const deKeys = Object.keys(de);
    expect(enKeys).toEqual([...enKeys].sort());
    expect(deKeys).toEqual([...deKeys].sort());
    expect(deKeys.filter((k) => !enKeys.includes(k))).toEqual([]);
    const holes = (s: string) => [...s.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
    for (const k of deKeys) expect([k, holes((de as Record<string, string>)[k])]).toEqual([k, holes((en as Record<string, string>)[k])]);
  });
});
