// The local engine's language lists, the stored language pair and labels for any stored language value.
import { LOCAL_SETTINGS, readSetting, writeSetting } from '../settings/localSettings';
import { SOURCE_LANGUAGE_CODES, TARGET_LANGUAGE_CODES } from '../settings/languageCodes';

export interface LanguageEntry {
  id: string;
  nameKey: string;
}

const entries = (codes: readonly string[]): LanguageEntry[] => codes.map((id) => ({ id, nameKey: 'translationLang.' + id }));

export const sourceLanguages = entries(SOURCE_LANGUAGE_CODES);

export const targetLanguages = entries(TARGET_LANGUAGE_CODES);

// The cloud's language values, mapped to codes only to label them.
export const cloudLanguageCodes: Readonly<Record<string, string>> = {
  auto: 'auto',
  'Simplified Chinese': 'zh',
  'Traditional Chinese': 'cht',
  English: 'en',
  Japanese: 'jp',
  Korean: 'kor',
  Arabic: 'ara',
  Russian: 'ru',
  Spanish: 'spa',
  Portuguese: 'pt',
  French: 'fra',
  German: 'de',
  Italian: 'it',
  Thai: 'th',
  Vietnamese: 'vie',
  Indonesian: 'id',
  Malay: 'may',
  Filipino: 'fil',
  Hindi: 'hi',
};

export interface LanguagePair {
  sourceLang: string;
  targetLang: string;
}

export function readStoredLanguagePair(): LanguagePair {
  return { sourceLang: readSetting(LOCAL_SETTINGS.sourceLang)!, targetLang: readSetting(LOCAL_SETTINGS.targetLang)! };
}

export function storeLanguagePair(pair: LanguagePair): void {
  writeSetting(LOCAL_SETTINGS.sourceLang, pair.sourceLang);
  writeSetting(LOCAL_SETTINGS.targetLang, pair.targetLang);
}

type Translate = (key: string) => string;

export function languageLabel(value: string, t: Translate): string {
  const trimmed = value.trim();
  if (trimmed === '') return '—';
  const code = Object.hasOwn(cloudLanguageCodes, trimmed) ? cloudLanguageCodes[trimmed] : trimmed;
  if (code === 'auto') return t('translationLang.auto');
  const entry = sourceLanguages.find((item) => item.id === code) ?? targetLanguages.find((item) => item.id === code);
  return entry ? t(entry.nameKey) : trimmed;
}

export function languagePairLabel(source: string, target: string, t: Translate): string {
  return `${languageLabel(source, t)} > ${languageLabel(target, t)}`;
}
