// The local engine's language codes, in menu order: what it recognises and what it translates into.
export const SOURCE_LANGUAGE_CODES = ['zh', 'cht', 'en', 'jp', 'kor', 'ara', 'spa', 'pt', 'fra', 'de', 'it', 'vie', 'id', 'may'] as const;

export const TARGET_LANGUAGE_CODES = [
  'zh', 'en', 'cht', 'jp', 'kor', 'ara', 'ru', 'spa', 'pt', 'fra', 'de', 'it', 'th', 'vie', 'id', 'may', 'fil', 'hi',
] as const;
