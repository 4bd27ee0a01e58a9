import type { UiLanguage } from '../../settings/localSettings';

// Names that read the same in every language, so no catalogue translates them: each interface
// language in its own script, and the fonts by their published names. A catalogue overrides a name
// only where its language writes it otherwise.
export const LANGUAGE_NAMES: Record<UiLanguage, string> = {
  'zh-CN': '简体中文',
  'zh-TW': '繁體中文',
  en: 'English',
  'ja-JP': '日本語',
  ko: '한국어',
  es: 'Español',
  pt: 'Português',
  fr: 'Français',
  de: 'Deutsch',
  it: 'Italiano',
};

export const FONT_NAMES = {
  alibabaPuhuiti: 'Alibaba PuHuiTi',
  yousheBiaoTiHei: 'YouShe BiaoTiHei',
  sourceSans3: 'Source Sans 3',
  inter: 'Inter',
  roboto: 'Roboto',
  openSans: 'Open Sans',
  lato: 'Lato',
  merriweather: 'Merriweather',
  poppins: 'Poppins',
  nunito: 'Nunito',
  dancingScript: 'Dancing Script',
  greatVibes: 'Great Vibes',
  pacifico: 'Pacifico',
  lobster: 'Lobster',
  caveat: 'Caveat',
  kaushanScript: 'Kaushan Script',
  maShanZheng: 'Ma Shan Zheng',
  zcoolKuaile: 'ZCOOL KuaiLe',
  zcoolQingkeHuangyou: 'ZCOOL QingKe HuangYou',
  longCang: 'Long Cang',
};
