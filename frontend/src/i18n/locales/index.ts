import de from './de';
import en from './en';
import es from './es';
import fr from './fr';
import it from './it';
import jaJP from './ja-JP';
import ko from './ko';
import pt from './pt';
import zhCN from './zh-CN';
import zhTW from './zh-TW';

export type { Catalogue } from './zh-CN';

// The UI texts of every UI language, by language tag, in menu order.
export const catalogues = {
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

export type UiLanguage = keyof typeof catalogues;
