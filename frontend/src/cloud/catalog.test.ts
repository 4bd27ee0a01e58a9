import { describe, expect, it } from 'vitest';
import {
  defaultFreeEditFormConfig,
  defaultTranslateFormConfig,
  freeEditFormConfig,
  pointsCostFor,
  translateFormConfig,
  type PointsRule,
  type ProductCatalog,
} from './catalog';

const T = 'cloud.image_translate';
const E = 'cloud.image_free_edit';

describe('pointsCostFor', () => {
  const rules: PointsRule[] = [
    { productType: E, modelKey: 'gpt-image-2', pointsCost: 99 },
    { productType: T, modelKey: '', pointsCost: 8 },
    { productType: T, modelKey: 'gpt-image-2', pointsCost: 12.5 },
    { productType: T, modelKey: 'negative', pointsCost: -3 },
    { productType: T, modelKey: 'half-down', pointsCost: 2.49 },
    { productType: T, modelKey: 'text', pointsCost: 'abc' },
    { productType: T, modelKey: 'numeric-text', pointsCost: '6' },
    { productType: T, modelKey: 'infinite', pointsCost: Infinity },
  ];
  it.each([
    ['the model own rule, halves rounded up', rules, T, 'gpt-image-2', 13],
    ['the key is trimmed', rules, T, '  gpt-image-2 ', 13],
    ['the general price for another model', rules, T, 'doubao-seedream-5.0-lite', 8],
    ['a negative price is raised to 0', rules, T, 'negative', 0],
    ['2.49 rounds down', rules, T, 'half-down', 2],
    ['a price that is not a number costs 0', rules, T, 'text', 0],
    ['a numeric text is read as its number', rules, T, 'numeric-text', 6],
    ['an infinite price costs 0', rules, T, 'infinite', 0],
    ['another product own rule', rules, E, 'gpt-image-2', 99],
    ['no rule for the product', rules, E, 'doubao-seedream-5.0-lite', 0],
    ['no rules at all (no catalogue)', [], T, 'gpt-image-2', 0],
    ['rules absent', undefined, T, 'gpt-image-2', 0],
  ])('%s', (_name, list, product, model, cost) => {
    expect(pointsCostFor(list as PointsRule[] | undefined, product, model)).toBe(cost);
  });
});

describe('form settings from the catalogue', () => {
  const product = (productType: string, fields: unknown[]): ProductCatalog => ({
    products: [{ productType, form: { fields: fields as never } }],
  });

  it('falls back to the built-in settings without a catalogue, product, form or fields', () => {
    for (const catalog of [null, undefined, {}, { products: [] }, { products: [{ productType: T }] }, product(T, [])]) {
      expect(translateFormConfig(catalog as ProductCatalog)).toEqual(defaultTranslateFormConfig);
      expect(freeEditFormConfig(catalog as ProductCatalog)).toEqual(defaultFreeEditFormConfig);
    }
  });

  it('keeps the built-in models for empty options and a blank default, and reads only a boolean ignore_product', () => {
    const config = translateFormConfig(
      product(T, [
        { key: 'model_key', options: [], default: '  ' },
        { key: 'ignore_product', default: 'false' },
        { key: 'target_lang', options: [{ label: 'Deutsch', value: 'German' }], default: 'German' },
      ]),
    );
    expect(config.modelOptions).toEqual([
      { label: 'Nano Banana 2', value: 'gemini-3.1-flash-image-preview' },
      { label: '豆包 Seedream 5.0-lite', value: 'doubao-seedream-5.0-lite' },
      { label: 'GPT Image 2', value: 'gpt-image-2' },
    ]);
    expect(config.defaultModelKey).toBe('doubao-seedream-5.0-lite');
    expect(config.defaultIgnoreProduct).toBe(true);
    expect(config.targetLangOptions).toEqual([{ label: 'Deutsch', value: 'German' }]);
    expect(config.defaultTargetLang).toBe('German');
    expect(config.sourceLangOptions).toEqual(defaultTranslateFormConfig.sourceLangOptions);
    expect(config.defaultSourceLang).toBe('auto');
  });

  it('takes the catalogue models, an untrimmed default and a false ignore_product', () => {
    const catalog = product(T, [
      { key: 'model_key', options: [{ label: 'Model A', value: 'a' }], default: ' a' },
      { key: 'ignore_product', default: false },
    ]);
    const config = translateFormConfig(catalog);
    expect(config.modelOptions).toEqual([{ label: 'Model A', value: 'a' }]);
    expect(config.defaultModelKey).toBe(' a');
    expect(config.defaultIgnoreProduct).toBe(false);
    // The translation product's fields never feed the edit product.
    expect(freeEditFormConfig(catalog)).toEqual(defaultFreeEditFormConfig);
    expect(freeEditFormConfig(product(E, [{ key: 'model_key', options: [{ label: 'B', value: 'b' }], default: 'b' }]))).toEqual({
      productType: E,
      modelOptions: [{ label: 'B', value: 'b' }],
      defaultModelKey: 'b',
    });
  });
});
