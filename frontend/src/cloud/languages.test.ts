import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  languageLabel,
  languagePairLabel,
  readStoredLanguagePair,
  sourceLanguages,
  storeLanguagePair,
  targetLanguages,
} from './languages';
import { MemoryStorage } from './testing/fakeBrowser';

const zhCN: Record<string, string> = { 'translationLang.auto': '自动检测', 'translationLang.zh': '简体中文', 'translationLang.en': '英语', 'translationLang.ru': '俄语' };
const t = (key: string) => zhCN[key] ?? key;

describe('language lists', () => {
  it('hold the codes in their order with their text keys', () => {
    expect(sourceLanguages.map((l) => l.id).join(' ')).toBe('zh cht en jp kor ara spa pt fra de it vie id may');
    expect(targetLanguages.map((l) => l.id).join(' ')).toBe('zh en cht jp kor ara ru spa pt fra de it th vie id may fil hi');
    expect(targetLanguages.find((l) => l.id === 'fil')?.nameKey).toBe('translationLang.fil');
  });
});

describe('stored language pair', () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
    vi.stubGlobal('window', { localStorage: storage });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [null, null, 'zh', 'en'],
    ['jp', 'kor', 'jp', 'kor'],
    ['ru', 'ru', 'zh', 'ru'],
    ['en', 'auto', 'en', 'en'],
    ['', 'xx', 'zh', 'en'],
  ])('source %s and target %s read as %s and %s', (source, target, readSource, readTarget) => {
    if (source !== null) storage.setItem('quorvin.translation.sourceLang', source);
    if (target !== null) storage.setItem('quorvin.translation.targetLang', target);
    expect(readStoredLanguagePair()).toEqual({ sourceLang: readSource, targetLang: readTarget });
  });

  it('writes both keys together', () => {
    storeLanguagePair({ sourceLang: 'kor', targetLang: 'th' });
    expect(storage.getItem('quorvin.translation.sourceLang')).toBe('kor');
    expect(storage.getItem('quorvin.translation.targetLang')).toBe('th');
  });
});

describe('languageLabel', () => {
  it.each([
    ['zh', '简体中文'],
    ['Simplified Chinese', '简体中文'],
    [' English ', '英语'],
    ['auto', '自动检测'],
    ['ru', '俄语'],
    ['Klingon', 'Klingon'],
    ['  Klingon  ', 'Klingon'],
    ['   ', '—'],
    ['constructor', 'constructor'],
  ])('%j gives %j', (value, label) => {
    expect(languageLabel(value, t)).toBe(label);
  });

  it('joins a pair with " > "', () => {
    expect(languagePairLabel('zh', 'en', t)).toBe('简体中文 > 英语');
  });
});
