// The translation library with the ten catalogues; en fills any key a language lacks.
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { LOCAL_SETTINGS, readSetting, type UiLanguage } from '../settings/localSettings';
import { detectUiLanguage } from './detectLanguage';
import en from './locales/en';

// en fills any key a language lacks, so it is always in the page. Every other catalogue is a chunk
// of its own, loaded for the language of the page load and for a language when it is chosen.
const LOADERS: Record<UiLanguage, () => Promise<{ default: object }>> = {
  'zh-CN': () => import('./locales/zh-CN'),
  'zh-TW': () => import('./locales/zh-TW'),
  en: () => Promise.resolve({ default: en }),
  'ja-JP': () => import('./locales/ja-JP'),
  ko: () => import('./locales/ko'),
  es: () => import('./locales/es'),
  pt: () => import('./locales/pt'),
  fr: () => import('./locales/fr'),
  de: () => import('./locales/de'),
  it: () => import('./locales/it'),
};

function catalogueOf(language: UiLanguage): Promise<object> {
  return LOADERS[language]().then((module) => module.default);
}

// The stored language when it is one of ours, else the one detected from the webview's languages.
export function initialUiLanguage(): UiLanguage {
  return readSetting(LOCAL_SETTINGS.language) ?? detectUiLanguage();
}

// How long the first render waits for the catalogue of its language; one that never answers would
// leave the window blank.
export const CATALOGUE_WAIT_MS = 3_000;

// Resolves once the texts of the language are in, so the first render is in its language. A catalogue
// that cannot be had, or not in time, leaves the page in the English texts rather than blank; the
// start-up's first language switch asks again and shows it when it comes.
export async function initI18n(language: UiLanguage, waitMs = CATALOGUE_WAIT_MS): Promise<unknown> {
  const late = new Promise<undefined>((resolve) => setTimeout(resolve, waitMs, undefined));
  const tree = await Promise.race([catalogueOf(language).catch(() => undefined), late]);
  return i18n.use(initReactI18next).init({
    resources: { en: { translation: en }, ...(tree && { [language]: { translation: tree } }) },
    lng: language,
    fallbackLng: 'en',
    interpolation: { escapeValue: false },
    initAsync: false,
    react: { useSuspense: false },
  });
}

// The translation library's switch to a language, its catalogue loaded first when it is not in yet.
export async function switchTexts(language: UiLanguage): Promise<void> {
  if (!i18n.hasResourceBundle(language, 'translation')) i18n.addResourceBundle(language, 'translation', await catalogueOf(language));
  await i18n.changeLanguage(language);
}

export default i18n;
