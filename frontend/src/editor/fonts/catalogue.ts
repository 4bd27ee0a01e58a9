// The 26 fonts the editor ships. Ids are stored in project documents and never change; where the
// named font is not available as an open package, an open font of the same script and style is
// shipped under the same id and family, and `shipped` names it.

export type ScriptCategory = 'zh' | 'jp' | 'ko' | 'ar' | 'ru' | 'th' | 'vi' | 'hi' | 'lat';

export interface EditorFont {
  id: string;
  family: string;
  nameKey: string;
  locales: string[];
  category: 'body' | 'display';
  weights: number[];
  shipped?: string;
}

const font = (
  id: string,
  family: string,
  nameKey: string,
  locale: string,
  category: EditorFont['category'],
  weights: number[],
  shipped?: string,
): EditorFont => ({ id, family, nameKey, locales: [locale], category, weights, ...(shipped ? { shipped } : {}) });

export const EDITOR_FONTS: readonly EditorFont[] = [
  font('alibaba-puhuiti', 'Alibaba PuHuiTi 3.0', 'fonts.alibabaPuhuiti', 'zh', 'body', [400, 700], 'Noto Sans SC'),
  font('youshe-biaotihei', 'YouSheBiaoTiHei', 'fonts.yousheBiaoTiHei', 'zh', 'display', [400], 'Noto Sans SC Black'),
  font('noto-sans-kr', 'Noto Sans KR', 'fonts.notoSansKr', 'en', 'body', [400, 700]),
  font('noto-sans-arabic', 'Noto Sans Arabic', 'fonts.notoSansArabic', 'en', 'body', [400, 700]),
  font('noto-sans-thai', 'Noto Sans Thai', 'fonts.notoSansThai', 'en', 'body', [400, 700]),
  font('noto-sans-cyrillic', 'Noto Sans Cyrillic', 'fonts.notoSansCyrillic', 'en', 'body', [400, 700]),
  font('noto-sans-vietnamese', 'Noto Sans Vietnamese', 'fonts.notoSansVietnamese', 'en', 'body', [400, 700]),
  font('noto-sans-devanagari', 'Noto Sans Devanagari', 'fonts.notoSansDevanagari', 'en', 'body', [400, 700]),
  font('source-sans-3', 'Source Sans 3', 'fonts.sourceSans3', 'en', 'body', [400, 700]),
  font('inter', 'Inter', 'fonts.inter', 'en', 'body', [400, 700]),
  font('roboto', 'Roboto', 'fonts.roboto', 'en', 'body', [400, 700]),
  font('open-sans', 'Open Sans', 'fonts.openSans', 'en', 'body', [400, 700]),
  font('lato', 'Lato', 'fonts.lato', 'en', 'body', [400, 700]),
  font('merriweather', 'Merriweather', 'fonts.merriweather', 'en', 'body', [400, 700]),
  font('poppins', 'Poppins', 'fonts.poppins', 'en', 'body', [400, 700]),
  font('nunito', 'Nunito', 'fonts.nunito', 'en', 'body', [400, 700]),
  font('dancing-script', 'Dancing Script', 'fonts.dancingScript', 'en', 'display', [400]),
  font('great-vibes', 'Great Vibes', 'fonts.greatVibes', 'en', 'display', [400]),
  font('pacifico', 'Pacifico', 'fonts.pacifico', 'en', 'display', [400]),
  font('lobster', 'Lobster', 'fonts.lobster', 'en', 'display', [400]),
  font('caveat', 'Caveat', 'fonts.caveat', 'en', 'display', [400]),
  font('kaushan-script', 'Kaushan Script', 'fonts.kaushanScript', 'en', 'display', [400]),
  font('ma-shan-zheng', 'Ma Shan Zheng', 'fonts.maShanZheng', 'zh', 'display', [400]),
  font('zcool-kuaile', 'ZCOOL KuaiLe', 'fonts.zcoolKuaile', 'zh', 'display', [400]),
  font('zcool-qingke-huangyou', 'ZCOOL QingKe HuangYou', 'fonts.zcoolQingkeHuangyou', 'zh', 'display', [400]),
  font('long-cang', 'Long Cang', 'fonts.longCang', 'zh', 'display', [400]),
];

export const DEFAULT_ZH_FONT_ID = 'alibaba-puhuiti';
export const DEFAULT_EN_FONT_ID = 'source-sans-3';
export const DEFAULT_KO_FONT_ID = 'noto-sans-kr';
export const DEFAULT_AR_FONT_ID = 'noto-sans-arabic';
export const DEFAULT_RU_FONT_ID = 'noto-sans-cyrillic';
export const DEFAULT_TH_FONT_ID = 'noto-sans-thai';
export const DEFAULT_VI_FONT_ID = 'noto-sans-vietnamese';
export const DEFAULT_HI_FONT_ID = 'noto-sans-devanagari';

const LATIN_FONT_IDS = [
  'source-sans-3', 'inter', 'roboto', 'open-sans', 'lato', 'merriweather', 'poppins', 'nunito',
  'dancing-script', 'great-vibes', 'pacifico', 'lobster', 'caveat', 'kaushan-script',
];

export const CATEGORY_FONT_IDS: Readonly<Record<ScriptCategory, readonly string[]>> = {
  zh: ['alibaba-puhuiti', 'youshe-biaotihei', 'ma-shan-zheng', 'zcool-kuaile', 'zcool-qingke-huangyou', 'long-cang'],
  jp: ['alibaba-puhuiti'],
  ko: ['noto-sans-kr'],
  ar: ['noto-sans-arabic'],
  ru: ['noto-sans-cyrillic', 'alibaba-puhuiti'],
  th: ['noto-sans-thai'],
  vi: ['alibaba-puhuiti', 'noto-sans-vietnamese'],
  hi: ['noto-sans-devanagari'],
  lat: LATIN_FONT_IDS,
};

const CATEGORY_DEFAULTS: Readonly<Record<ScriptCategory, string>> = {
  zh: DEFAULT_ZH_FONT_ID,
  jp: DEFAULT_ZH_FONT_ID,
  ko: DEFAULT_KO_FONT_ID,
  ar: DEFAULT_AR_FONT_ID,
  ru: DEFAULT_RU_FONT_ID,
  th: DEFAULT_TH_FONT_ID,
  vi: DEFAULT_VI_FONT_ID,
  hi: DEFAULT_HI_FONT_ID,
  lat: DEFAULT_EN_FONT_ID,
};

export const LEGACY_FONT_FAMILY_IDS: Readonly<Record<string, string>> = {
  Montserrat: DEFAULT_EN_FONT_ID,
  Arial: DEFAULT_EN_FONT_ID,
  Helvetica: DEFAULT_EN_FONT_ID,
  Georgia: DEFAULT_EN_FONT_ID,
  'Times New Roman': DEFAULT_EN_FONT_ID,
  'Courier New': DEFAULT_EN_FONT_ID,
  Verdana: DEFAULT_EN_FONT_ID,
  'PingFang SC': DEFAULT_ZH_FONT_ID,
  'Microsoft YaHei': DEFAULT_ZH_FONT_ID,
  'YouSheBiaoTiHei Regular': 'youshe-biaotihei',
  ...Object.fromEntries(EDITOR_FONTS.map((entry) => [entry.family, entry.id])),
};

const FONTS_BY_ID = new Map(EDITOR_FONTS.map((entry) => [entry.id, entry]));

export function getFontById(id: string): EditorFont | undefined {
  return FONTS_BY_ID.get(id);
}

// One pair of surrounding quotes, double or single, after trimming.
export function stripFontQuotes(value: string): string {
  const trimmed = value.trim();
  const quoted = trimmed.length >= 2 && (trimmed[0] === '"' || trimmed[0] === "'") && trimmed.at(-1) === trimmed[0];
  return quoted ? trimmed.slice(1, -1) : trimmed;
}

export function quoteCanvasFontFamily(family: string): string {
  const bare = stripFontQuotes(family);
  return bare.includes(' ') ? `"${bare}"` : bare;
}

export function fontFamilyForCss(id: string): string {
  return (getFontById(id) ?? getFontById(DEFAULT_ZH_FONT_ID)!).family;
}

// The value a live Text node carries in `fontFamily`.
export function resolveFontFamily(id: string): string {
  return quoteCanvasFontFamily(fontFamilyForCss(id));
}

export function getDefaultFontIdForCategory(category: string | undefined): string {
  return CATEGORY_DEFAULTS[category as ScriptCategory] ?? DEFAULT_EN_FONT_ID;
}

export function isFontCompatibleWithCategory(id: string, category: string | undefined): boolean {
  return (CATEGORY_FONT_IDS[category as ScriptCategory] ?? LATIN_FONT_IDS).includes(id);
}

const LOCALE_DEFAULTS: Readonly<Record<string, string>> = {
  ko: DEFAULT_KO_FONT_ID,
  kor: DEFAULT_KO_FONT_ID,
  ara: DEFAULT_AR_FONT_ID,
  ar: DEFAULT_AR_FONT_ID,
  ru: DEFAULT_RU_FONT_ID,
  th: DEFAULT_TH_FONT_ID,
  vie: DEFAULT_VI_FONT_ID,
  vi: DEFAULT_VI_FONT_ID,
  hi: DEFAULT_HI_FONT_ID,
};

// Japanese included among "every other code": its kana text is moved to a CJK font by the script rule.
export function getDefaultFontIdForLocale(code: string | undefined): string {
  const lower = (code ?? '').toLowerCase();
  if (lower.startsWith('zh')) return DEFAULT_ZH_FONT_ID;
  return Object.hasOwn(LOCALE_DEFAULTS, lower) ? LOCALE_DEFAULTS[lower] : DEFAULT_EN_FONT_ID;
}
