import type { ScriptCategory } from './catalogue';

type Range = readonly [number, number];

// Letters with Vietnamese tone or vowel marks that also occur in French, Portuguese and the like;
// other Latin-1 letters (ü, ß, ñ...) stay Latin.
const VIETNAMESE_LATIN1 = new Set([
  0xc2, 0xca, 0xd4, 0xe0, 0xe1, 0xe2, 0xe3, 0xe8, 0xe9, 0xea, 0xec, 0xed, 0xf2, 0xf3, 0xf4, 0xf5, 0xf9, 0xfa, 0xfd,
]);

// Tried in this order: the first class of which the text holds a character wins, so Hangul mixed
// with Han is Korean and kana mixed with Han is Japanese.
export const SCRIPT_CATEGORY_RANGES: ReadonlyArray<readonly [ScriptCategory, readonly Range[]]> = [
  ['ko', [[0xac00, 0xd7af], [0x1100, 0x11ff], [0x3130, 0x318f]]],
  ['ar', [[0x0590, 0x05ff], [0x0600, 0x06ff], [0x0750, 0x077f], [0x08a0, 0x08ff], [0xfb50, 0xfdff], [0xfe70, 0xfeff]]],
  ['th', [[0x0e00, 0x0e7f]]],
  ['hi', [[0x0900, 0x097f]]],
  ['ru', [[0x0400, 0x04ff], [0x0500, 0x052f]]],
  ['vi', [[0x0100, 0x024f], [0x1e00, 0x1eff]]],
  ['jp', [[0x3040, 0x30ff], [0xff65, 0xff9f]]],
  ['zh', [[0x4e00, 0x9fff]]],
  ['lat', [[0x41, 0x5a], [0x61, 0x7a], [0xc0, 0x24f]]],
];

function inCategory(code: number, category: ScriptCategory, ranges: readonly Range[]): boolean {
  if (category === 'vi' && VIETNAMESE_LATIN1.has(code)) return true;
  return ranges.some(([low, high]) => code >= low && code <= high);
}

export function detectScriptCategory(text: string | undefined): ScriptCategory | undefined {
  const codes = Array.from(text ?? '', (char) => char.codePointAt(0)!);
  for (const [category, ranges] of SCRIPT_CATEGORY_RANGES) {
    if (codes.some((code) => inCategory(code, category, ranges))) return category;
  }
  return undefined;
}

const LANGUAGE_CATEGORIES: Readonly<Record<string, ScriptCategory>> = {
  cht: 'zh',
  jp: 'jp',
  ja: 'jp',
  kor: 'ko',
  ko: 'ko',
  ara: 'ar',
  ar: 'ar',
  ru: 'ru',
  th: 'th',
  vie: 'vi',
  vi: 'vi',
  hi: 'hi',
};

export function categoryForLanguage(code: string | undefined): ScriptCategory {
  const lower = (code ?? '').toLowerCase();
  if (lower.startsWith('zh')) return 'zh';
  return Object.hasOwn(LANGUAGE_CATEGORIES, lower) ? LANGUAGE_CATEGORIES[lower] : 'lat';
}

export function resolveFontScriptCategory(code: string | undefined, text = ''): ScriptCategory {
  return detectScriptCategory(text) ?? categoryForLanguage(code);
}
