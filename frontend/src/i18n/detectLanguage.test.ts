import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectUiLanguage, detectUiLanguageFrom } from './detectLanguage';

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

  describe('in the page', () => {
    afterEach(() => vi.unstubAllGlobals());

    // A webview like WebKit's shows the page only the first language; the shell carries them all.
    it.each([
      [{ languages: ['ru', 'de-AT'] }, 'de'],
      [{}, 'zh-CN'],
    ])('with the shell %j gives %s', (extra, tag) => {
      vi.stubGlobal('navigator', { languages: ['ru'], language: 'ru' });
      vi.stubGlobal('window', { __QUORVIN_SHELL__: { invoke: () => Promise.resolve(null), plugin: () => Promise.resolve(null), assetBase: '', ...extra } });
      expect(detectUiLanguage()).toBe(tag);
    });

    it('reads the browser\'s languages outside the shell', () => {
      vi.stubGlobal('navigator', { languages: ['ru', 'fr-CA'], language: 'ru' });
      expect(detectUiLanguage()).toBe('fr');
    });
  });
});
