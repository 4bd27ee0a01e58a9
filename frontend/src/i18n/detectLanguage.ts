import { desktopShell } from '../backend/shell';
import { UI_LANGUAGES, type UiLanguage } from '../settings/localSettings';

const BY_PRIMARY: Record<string, UiLanguage> = {
  zh: 'zh-CN',
  ja: 'ja-JP',
  ko: 'ko',
  es: 'es',
  pt: 'pt',
  fr: 'fr',
  de: 'de',
  it: 'it',
  en: 'en',
};

function languageOf(candidate: string): UiLanguage | null {
  const exact = UI_LANGUAGES.find((tag) => tag.toLowerCase() === candidate);
  if (exact) return exact;
  if (['zh-tw', 'zh-hk', 'zh-hant'].includes(candidate) || candidate.startsWith('zh-hant')) return 'zh-TW';
  return BY_PRIMARY[candidate.split('-')[0]] ?? null;
}

// The first of the webview's preferred languages (then its primary one) that maps to a UI language.
export function detectUiLanguageFrom(preferred: readonly string[], primary: string | undefined): UiLanguage {
  const candidates = [...preferred, primary ?? '']
    .map((tag) => tag.trim().replace(/_/g, '-').toLowerCase())
    .filter((tag) => tag !== '');
  for (const candidate of candidates) {
    const found = languageOf(candidate);
    if (found) return found;
  }
  return 'zh-CN';
}

export function detectUiLanguage(): UiLanguage {
  return detectUiLanguageFrom(desktopShell()?.languages ?? navigator.languages ?? [], navigator.language);
}
