import {
  LEGACY_FONT_FAMILY_IDS,
  getDefaultFontIdForCategory,
  getDefaultFontIdForLocale,
  getFontById,
  isFontCompatibleWithCategory,
  stripFontQuotes,
} from './catalogue';
import { resolveFontScriptCategory } from './scripts';

let editorTargetLang: string | undefined;

// The open project's target language; empty means none.
export function setEditorTargetLang(code: string | undefined | null): void {
  const trimmed = (code ?? '').trim();
  editorTargetLang = trimmed || undefined;
}

export function getEditorTargetLang(): string | undefined {
  return editorTargetLang;
}

export interface NormalizeFontOptions {
  targetLang?: string;
  text?: string;
}

function candidateFontId(value: string | undefined | null, language: string): string {
  if (!value || !value.trim()) return getDefaultFontIdForLocale(language);
  const name = stripFontQuotes(value);
  if (getFontById(name)) return name;
  return Object.hasOwn(LEGACY_FONT_FAMILY_IDS, name) ? LEGACY_FONT_FAMILY_IDS[name] : getDefaultFontIdForLocale(language);
}

// A catalogue id for a stored or live font value, fitted to the script of the text first and the
// language second.
export function normalizeFontId(
  value: string | undefined | null,
  uiLanguage = 'zh-CN',
  options: NormalizeFontOptions = {},
): string {
  const language = options.targetLang || editorTargetLang || uiLanguage;
  const candidate = candidateFontId(value, language);
  const category = resolveFontScriptCategory(language, options.text ?? '');
  return isFontCompatibleWithCategory(candidate, category) ? candidate : getDefaultFontIdForCategory(category);
}
