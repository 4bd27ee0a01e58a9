// The cloud products' form settings and prices, from the catalogue or built in.

export interface CatalogOption {
  label: string;
  value: string;
}

export interface CatalogField {
  key: string;
  options?: CatalogOption[];
  default?: string | boolean;
}

export interface CatalogProduct {
  productType: string;
  form?: { fields?: CatalogField[] };
}

export interface PointsRule {
  productType: string;
  modelKey: string;
  pointsCost: unknown;
}

export interface ProductCatalog {
  products?: CatalogProduct[];
  pointsRules?: PointsRule[];
}

export const TRANSLATE_PRODUCT = 'cloud.image_translate';
export const FREE_EDIT_PRODUCT = 'cloud.image_free_edit';

export interface CloudFormConfig {
  productType: string;
  modelOptions: CatalogOption[];
  defaultModelKey: string;
  sourceLangOptions?: CatalogOption[];
  defaultSourceLang?: string;
  targetLangOptions?: CatalogOption[];
  defaultTargetLang?: string;
  defaultIgnoreProduct?: boolean;
}

const DEFAULT_MODEL_OPTIONS: CatalogOption[] = [
  { label: 'Nano Banana 2', value: 'gemini-3.1-flash-image-preview' },
  { label: '豆包 Seedream 5.0-lite', value: 'doubao-seedream-5.0-lite' },
  { label: 'GPT Image 2', value: 'gpt-image-2' },
];
const DEFAULT_MODEL_KEY = 'doubao-seedream-5.0-lite';

const BUILT_IN_LANGUAGE_OPTIONS: CatalogOption[] = [
  { label: '简体中文', value: 'Simplified Chinese' },
  { label: '繁体中文', value: 'Traditional Chinese' },
  { label: '英语', value: 'English' },
  { label: '日语', value: 'Japanese' },
  { label: '韩语', value: 'Korean' },
];

export const defaultTranslateFormConfig: CloudFormConfig = {
  productType: TRANSLATE_PRODUCT,
  modelOptions: DEFAULT_MODEL_OPTIONS,
  defaultModelKey: DEFAULT_MODEL_KEY,
  sourceLangOptions: [{ label: '自动检测', value: 'auto' }, ...BUILT_IN_LANGUAGE_OPTIONS],
  defaultSourceLang: 'auto',
  targetLangOptions: BUILT_IN_LANGUAGE_OPTIONS,
  defaultTargetLang: 'English',
  defaultIgnoreProduct: true,
};

export const defaultFreeEditFormConfig: CloudFormConfig = {
  productType: FREE_EDIT_PRODUCT,
  modelOptions: DEFAULT_MODEL_OPTIONS,
  defaultModelKey: DEFAULT_MODEL_KEY,
};

function productFields(catalog: ProductCatalog | null | undefined, productType: string): CatalogField[] {
  const product = catalog?.products?.find((entry) => entry?.productType === productType);
  const fields = product?.form?.fields;
  return Array.isArray(fields) ? fields : [];
}

// A field's options and default, each falling back to the built-in one on its own.
function choice(fields: CatalogField[], key: string, options: CatalogOption[], fallback: string): [CatalogOption[], string] {
  const field = fields.find((entry) => entry?.key === key);
  const fieldOptions = Array.isArray(field?.options) && field.options.length > 0 ? field.options : options;
  const value = field?.default;
  return [fieldOptions, typeof value === 'string' && value.trim() !== '' ? value : fallback];
}

export function translateFormConfig(catalog?: ProductCatalog | null): CloudFormConfig {
  const fields = productFields(catalog, TRANSLATE_PRODUCT);
  const builtIn = defaultTranslateFormConfig;
  if (fields.length === 0) return builtIn;
  const [modelOptions, defaultModelKey] = choice(fields, 'model_key', builtIn.modelOptions, builtIn.defaultModelKey);
  const [sourceLangOptions, defaultSourceLang] = choice(fields, 'source_lang', builtIn.sourceLangOptions!, builtIn.defaultSourceLang!);
  const [targetLangOptions, defaultTargetLang] = choice(fields, 'target_lang', builtIn.targetLangOptions!, builtIn.defaultTargetLang!);
  const ignoreProduct = fields.find((entry) => entry?.key === 'ignore_product')?.default;
  return {
    productType: TRANSLATE_PRODUCT,
    modelOptions,
    defaultModelKey,
    sourceLangOptions,
    defaultSourceLang,
    targetLangOptions,
    defaultTargetLang,
    defaultIgnoreProduct: typeof ignoreProduct === 'boolean' ? ignoreProduct : true,
  };
}

export function freeEditFormConfig(catalog?: ProductCatalog | null): CloudFormConfig {
  const fields = productFields(catalog, FREE_EDIT_PRODUCT);
  const builtIn = defaultFreeEditFormConfig;
  if (fields.length === 0) return builtIn;
  const [modelOptions, defaultModelKey] = choice(fields, 'model_key', builtIn.modelOptions, builtIn.defaultModelKey);
  return { productType: FREE_EDIT_PRODUCT, modelOptions, defaultModelKey };
}

// The points one image costs: the model's own rule, else the product's general one, else 0.
export function pointsCostFor(pointsRules: PointsRule[] | null | undefined, productType: string, modelKey: string): number {
  const rules = (pointsRules ?? []).filter((rule) => rule?.productType === productType);
  const key = modelKey.trim();
  const rule = rules.find((entry) => entry.modelKey === key) ?? rules.find((entry) => (entry.modelKey ?? '') === '');
  if (!rule) return 0;
  const cost = readNumber(rule.pointsCost);
  // Math.round takes halves upward.
  return Number.isFinite(cost) ? Math.max(0, Math.round(cost)) : 0;
}

function readNumber(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return NaN;
}
