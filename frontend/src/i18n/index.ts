// The translation library with the ten catalogues; en fills any key a language lacks.
import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { LOCAL_SETTINGS, readSetting, type UiLanguage } from '../app/localSettings';
import { detectUiLanguage } from './detectLanguage';
import de from './locales/de';
import en from './locales/en';
import es from './locales/es';
import fr from './locales/fr';
import it from './locales/it';
import jaJP from './locales/ja-JP';
import ko from './locales/ko';
import pt from './locales/pt';
import zhCN from './locales/zh-CN';
import zhTW from './locales/zh-TW';

export const CATALOGUES = {
  'zh-CN': zhCN,
  'zh-TW': zhTW,
  en,
  'ja-JP': jaJP,
  ko,
  es,
  pt,
  fr,
  de,
  it,
} as const;

// The stored language when it is one of ours, else the one detected from the webview's languages.
export function initialUiLanguage(): UiLanguage {
  return readSetting(LOCAL_SETTINGS.language) ?? detectUiLanguage();
}

export function initI18n(language: UiLanguage): Promise<unknown> {
  return i18n.use(initReactI18next).init({
    resources: Object.fromEntries(Object.entries(CATALOGUES).map(([tag, tree]) => [tag, { translation: tree }])),
    lng: language,
    fallbackLng: 'en',
    interpolation: { escapeValue: false },
    // The texts are part of the script, so they are ready at once; nothing waits for them.
    initAsync: false,
    react: { useSuspense: false },
  });
}

export default i18n;
