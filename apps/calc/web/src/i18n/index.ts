// The page's one localizer, with the common and the spreadsheet catalog sets.

import { Localizer, type Loader, type Params } from './i18n';
import { isLanguage } from './languages';
import common from './common/locales/en.json';
import calc from './calc/locales/en.json';
import commonDe from './common/locales/de.json';
import calcDe from './calc/locales/de.json';

function browserEnv() {
  const g = globalThis as unknown as {
    localStorage?: Storage;
    navigator?: { languages?: readonly string[]; language?: string };
    document?: Document;
    __molvaneNoCatalog?: unknown;
  };
  let storage: Storage | null = null;
  try {
    storage = g.localStorage ?? null;
  } catch {
    storage = null;
  }
  const nav = g.navigator;
  const languages = nav?.languages?.length ? nav.languages : nav?.language ? [nav.language] : [];
  return {
    storage,
    languages,
    noCatalog: Array.isArray(g.__molvaneNoCatalog) ? (g.__molvaneNoCatalog as string[]) : undefined,
    setDocumentLanguage: (id: string) => {
      if (g.document) {
        g.document.documentElement.lang = id;
        g.document.documentElement.dir = 'ltr';
      }
    },
    warn: (line: string) => console.warn(line),
    info: (line: string) => console.info(line),
  };
}

// The catalogs of the other languages, each its own chunk loaded when the
// language is chosen: a file dropped into a locales folder is offered.
const onDemand = (files: Record<string, () => Promise<unknown>>): Record<string, Loader> =>
  Object.fromEntries(
    Object.entries(files)
      .map(([path, load]) => [/([\w-]+)\.json$/.exec(path)?.[1] ?? '', load as Loader] as const)
      .filter(([id]) => id !== 'en' && id !== 'de' && isLanguage(id)),
  );

export const i18n = new Localizer(browserEnv());
// German ships in the main bundle beside English; the other languages load on demand.
i18n.register({ name: 'common', inline: { en: common, de: commonDe }, loaders: onDemand(import.meta.glob(['./common/locales/*.json', '!./common/locales/en.json', '!./common/locales/de.json'])) });
i18n.register({ name: 'calc', inline: { en: calc, de: calcDe }, loaders: onDemand(import.meta.glob(['./calc/locales/*.json', '!./calc/locales/en.json', '!./calc/locales/de.json'])) });

export const t = (key: string, params?: Params): string => i18n.t(key, params);
