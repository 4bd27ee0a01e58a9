import type { Catalogue } from './zh-CN';

// Keys that only the zh-CN and en texts carry; every other language shows the en text for them.
export type EnglishOnlyKey =
  | 'fonts.notoSansKr'
  | 'fonts.notoSansArabic'
  | 'fonts.notoSansThai'
  | 'fonts.notoSansCyrillic'
  | 'fonts.notoSansVietnamese'
  | 'fonts.notoSansDevanagari'
  | 'home.dropHintClick'
  | 'panels.original.empty'
  | 'panels.original.hint'
  | 'panels.original.enlarge'
  | 'runtimeSetup.bundledSubtitle'
  | 'runtimeSetup.bundledUnavailable'
  | 'tools.original'
  | 'translation.fileAccessDenied'
  | 'translation.fileReadRetry'
  | 'translation.fileAccessRetry'
  | 'translation.fileAccessSystemSettings'
  | 'translation.openFilesPrivacySettings'
  | 'translation.openingFilesPrivacySettings'
  | 'translation.openFilesPrivacySettingsFailed';

type Below<P, K extends string> = P extends `${K}.${infer Rest}` ? Rest : never;

// T without the dotted paths P (a path may name a whole group).
type Without<T, P extends string> = {
  [K in keyof T & string as K extends P ? never : K]: T[K] extends string
    ? T[K]
    : Without<T[K], Below<P, K>>;
};

// The key tree of a language that lacks exactly the English-only keys; the group of the original
// image panel holds nothing else, so it goes as a whole.
export type TranslatedCatalogue = Without<Catalogue, EnglishOnlyKey | 'panels.original'>;
