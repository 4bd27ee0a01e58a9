import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { getCloudApiBaseUrl } from '../cloud/baseUrl';
import { onRuntimeFlags } from '../cloud/runtimeFlags';
import { initI18n } from '../i18n/index';
import { applyLanguageChange } from './languageSync';
import i18n from '../i18n/index';

// A page without a DOM library: the little of document and window the switch touches, and a shell
// whose sync_ui_language answers when the test says so.
const logs: string[] = [];
const events: { name: string; detail: unknown }[] = [];
const titles: string[] = [];
const flagAnswers: unknown[] = [];
const pendingSyncs: { language: string; answer: (url: string) => void }[] = [];
const attributes: Record<string, string> = {};
const storage: Record<string, string> = {};

function installPage() {
  const g = globalThis as unknown as Record<string, unknown>;
  g.document = {
    title: '',
    documentElement: { setAttribute: (k: string, v: string) => (attributes[k] = v), getAttribute: (k: string) => attributes[k] ?? null },
  };
  g.window = {
    localStorage: { getItem: (k: string) => storage[k] ?? null, setItem: (k: string, v: string) => (storage[k] = v) },
    dispatchEvent: (event: { type: string; detail: unknown }) => events.push({ name: event.type, detail: event.detail }),
    __QUORVIN_SHELL__: {
      assetBase: '',
      invoke: (cmd: string, args: Record<string, string>) => {
        if (cmd === 'append_diagnostic_log') logs.push(`${args.category}: ${args.message}`);
        if (cmd === 'sync_ui_language') return new Promise((resolve) => pendingSyncs.push({ language: args.language, answer: resolve }));
        return Promise.resolve(null);
      },
      plugin: (op: string, args: Record<string, string>) => {
        if (op === 'window.set_title') titles.push(args.title);
        return Promise.resolve(null);
      },
    },
  };
  g.CustomEvent = class {
    constructor(
      public type: string,
      init: { detail: unknown },
    ) {
      this.detail = init.detail;
    }
    detail: unknown;
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeAll(async () => {
  installPage();
  onRuntimeFlags((flags) => flagAnswers.push(flags));
  await initI18n('zh-CN');
});

beforeEach(() => {
  logs.length = 0;
  events.length = 0;
  titles.length = 0;
  flagAnswers.length = 0;
  pendingSyncs.length = 0;
});

describe('language switches', () => {
  it('drops a switch overtaken while its backend sync was under way', async () => {
    const first = applyLanguageChange('de');
    const second = applyLanguageChange('fr');
    await settle();
    const [de, fr] = pendingSyncs;
    fr.answer('https://api.quorvin.com/api/fr/');
    await second;
    de.answer('https://api.quorvin.com/api/de');
    await first;
    const staleGeneration = /sync stale generation=(\d+)/.exec(logs.join('\n'))?.[1];
    expect(staleGeneration).toBeDefined();
    expect(logs.some((line) => /applyLanguageChange cancelled after api sync gen=\d+/.test(line))).toBe(true);
    expect(getCloudApiBaseUrl()).toBe('https://api.quorvin.com/api/fr');
    expect(i18n.language).toBe('fr');
    expect(storage['quorvin-translate-language']).toBe('fr');
    expect(attributes.lang).toBe('fr');
    expect(titles).toEqual(['Quorvin Translate']);
    expect(flagAnswers).toHaveLength(1);
  });

  it('keeps the static address when the backend answers another domain', async () => {
    const change = applyLanguageChange('en');
    await settle();
    pendingSyncs[0].answer('https://evil.example/api');
    await change;
    expect(getCloudApiBaseUrl()).not.toContain('evil.example');
    expect(logs.some((line) => line.includes('runtime_url=https://evil.example/api') && line.endsWith('using=static'))).toBe(true);
  });

  it('sends no address change between languages of one group with the same address', async () => {
    const change = applyLanguageChange('it');
    await settle();
    pendingSyncs[0].answer(getCloudApiBaseUrl());
    await change;
    expect(events.some((e) => e.name === 'quorvin:cloud-api-base-url-changed')).toBe(false);
    expect(logs.find((line) => line.includes('applyLanguageChange done'))).toMatch(/api_changed=false$/);
  });

  it('tells the account when the address changes', async () => {
    const change = applyLanguageChange('zh-CN');
    await settle();
    const previousUrl = getCloudApiBaseUrl();
    pendingSyncs[0].answer('https://api-cn2.quorvin.com/api');
    await change;
    const changed = events.find((e) => e.name === 'quorvin:cloud-api-base-url-changed');
    expect(changed?.detail).toEqual({ previousUrl, nextUrl: 'https://api-cn2.quorvin.com/api' });
    expect(titles).toEqual(['岚舟图片翻译']);
  });
});
