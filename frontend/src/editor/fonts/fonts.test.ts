import { afterEach, describe, expect, it } from 'vitest';
import table from '../../../../tests/shared/editor-fonts.json';
import {
  CATEGORY_FONT_IDS,
  EDITOR_FONTS,
  LEGACY_FONT_FAMILY_IDS,
  fontFamilyForCss,
  getDefaultFontIdForCategory,
  getDefaultFontIdForLocale,
  getFontById,
  isFontCompatibleWithCategory,
  quoteCanvasFontFamily,
  resolveFontFamily,
} from './catalogue';
import { EDITOR_FONT_FACES } from './faces';
import { getEditorTargetLang, normalizeFontId, setEditorTargetLang } from './normalize';
import { SCRIPT_CATEGORY_RANGES, categoryForLanguage, detectScriptCategory, resolveFontScriptCategory } from './scripts';

// The same table is read by the Python tests, so the editor and the export script class every
// text alike and pick the same fonts.

afterEach(() => setEditorTargetLang(undefined));

describe('font catalogue', () => {
  it('holds the 26 fonts in order', () => {
    expect(EDITOR_FONTS.map(({ shipped: _shipped, ...entry }) => entry)).toEqual(table.catalogue);
  });

  it('allows and defaults fonts per script class, tried in detection order', () => {
    expect(SCRIPT_CATEGORY_RANGES.map(([category]) => category)).toEqual(table.categories.map((row) => row.category));
    for (const row of table.categories) {
      expect(CATEGORY_FONT_IDS[row.category as keyof typeof CATEGORY_FONT_IDS]).toEqual(row.fonts);
      expect(getDefaultFontIdForCategory(row.category)).toBe(row.default);
    }
    expect(getDefaultFontIdForCategory('xx')).toBe('source-sans-3');
    expect(isFontCompatibleWithCategory('pacifico', 'xx')).toBe(true);
    expect(isFontCompatibleWithCategory('pacifico', 'zh')).toBe(false);
  });

  it('maps legacy families and every catalogue family to ids', () => {
    for (const [family, id] of Object.entries(table.legacyFamilies)) expect(LEGACY_FONT_FAMILY_IDS[family]).toBe(id);
    for (const font of EDITOR_FONTS) expect(LEGACY_FONT_FAMILY_IDS[font.family]).toBe(font.id);
  });

  it('gives every weight of every font a face, and every face a known font', () => {
    for (const font of EDITOR_FONTS) {
      expect(new Set(EDITOR_FONT_FACES.filter((face) => face.id === font.id).map((face) => face.weight))).toEqual(
        new Set(font.weights),
      );
    }
    expect(EDITOR_FONT_FACES.every((face) => getFontById(face.id))).toBe(true);
  });
});

describe('script classes', () => {
  it.each(table.samples)('$text is $category', ({ text, category }) => {
    expect(detectScriptCategory(text) ?? null).toBe(category);
  });

  it.each(table.languages)('language $code is $category with default font $defaultFont', ({ code, category, defaultFont }) => {
    expect(categoryForLanguage(code)).toBe(category);
    expect(getDefaultFontIdForLocale(code)).toBe(defaultFont);
  });

  it('takes the class of the text before that of the language', () => {
    expect(resolveFontScriptCategory('jp', '2024')).toBe('jp');
    expect(resolveFontScriptCategory('jp', 'Hello')).toBe('lat');
  });
});

describe('font normaliser', () => {
  it.each(table.normalise)('$value for "$text" is $expected', (row) => {
    const options = { targetLang: 'targetLang' in row ? row.targetLang : undefined, text: row.text };
    expect(normalizeFontId(row.value, 'uiLanguage' in row ? row.uiLanguage : undefined, options)).toBe(row.expected);
  });

  it('falls back on the editor target language, then the interface language', () => {
    expect(normalizeFontId(null, 'en')).toBe('source-sans-3');
    setEditorTargetLang('  th ');
    expect(getEditorTargetLang()).toBe('th');
    expect(normalizeFontId(null, 'en')).toBe('noto-sans-thai');
    expect(normalizeFontId(null, 'en', { targetLang: 'ara' })).toBe('noto-sans-arabic');
    setEditorTargetLang('   ');
    expect(getEditorTargetLang()).toBeUndefined();
  });
});

describe('family names for the canvas and for styles', () => {
  it.each([
    ['noto-sans-kr', '"Noto Sans KR"', 'Noto Sans KR'],
    ['inter', 'Inter', 'Inter'],
    ['no-such-font', '"Alibaba PuHuiTi 3.0"', 'Alibaba PuHuiTi 3.0'],
  ])('%s is drawn as %s', (id, canvas, css) => {
    expect(resolveFontFamily(id)).toBe(canvas);
    expect(fontFamilyForCss(id)).toBe(css);
  });

  it.each([
    ['  "Open Sans" ', '"Open Sans"'],
    ["'Lato'", 'Lato'],
    ['"Inter', '"Inter'],
    ['Great Vibes', '"Great Vibes"'],
  ])('quotes %s as %s', (family, quoted) => {
    expect(quoteCanvasFontFamily(family)).toBe(quoted);
  });
});
