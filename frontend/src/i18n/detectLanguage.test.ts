import { describe, expect, it } from 'vitest';
import { detectUiLanguageFrom } from './detectLanguage';

describe('UI language detection', () => {
  it.each([
    [['zh-HK', 'en-US'], 'zh-TW'],
    [['zh-MO'], 'zh-CN'],
    [['pt_BR'], 'pt'],
    [['ru', 'de-AT'], 'de'],
    [['ru'], 'zh-CN'],
    [[], 'zh-CN'],
    [['zh-Hant-TW'], 'zh-TW'],
    [['ZH-tw'], 'zh-TW'],
    [['ja'], 'ja-JP'],
    [['  ', 'ko-KR'], 'ko'],
    [['en-GB', 'fr'], 'en'],
    [['it-CH'], 'it'],
  ])('%j gives %s', (preferred, tag) => {
    expect(detectUiLanguageFrom(preferred, undefined)).toBe(tag);
  });

  it('tries the primary language after the preferred ones', () => {
    expect(detectUiLanguageFrom(['ru'], 'es-MX')).toBe('es');
  });
});
