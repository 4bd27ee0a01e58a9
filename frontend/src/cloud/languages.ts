// The local engine's language codes, the stored language pair and labels for any stored language value.

export interface LanguageEntry {
  id: string;
  nameKey: string;
}

const entries = (codes: string[]): LanguageEntry[] => codes.map((id) => ({ id, nameKey: 'translationLang.' + id }));

export const sourceLanguages = entries(['zh', 'cht', 'en', 'jp', 'kor', 'ara', 'spa', 'pt', 'fra', 'de', 'it', 'vie', 'id', 'may']);

export const targetLanguages = entries([
  'zh', 'en', 'cht', 'jp', 'kor', 'ara', 'ru', 'spa', 'pt', 'fra', 'de', 'it', 'th', 'vie', 'id', 'may', 'fil', 'hi',
]);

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

export const SOURCE_LANG_KEY = 'quorvin.translation.sourceLang';
export const TARGET_LANG_KEY = 'quorvin.translation.targetLang';

export interface LanguagePair {
  sourceLang: string;
  targetLang: string;
}

const isIn = (list: LanguageEntry[], code: string | null) => list.some((entry) => entry.id === code);

export function readStoredLanguagePair(): LanguagePair {
  const source = localStorage.getItem(SOURCE_LANG_KEY);
  const target = localStorage.getItem(TARGET_LANG_KEY);
  return {
    sourceLang: isIn(sourceLanguages, source) ? source! : 'zh',
    targetLang: isIn(targetLanguages, target) ? target! : 'en',
  };
}

export function storeLanguagePair(pair: LanguagePair): void {
  localStorage.setItem(SOURCE_LANG_KEY, pair.sourceLang);
  localStorage.setItem(TARGET_LANG_KEY, pair.targetLang);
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
