// Every small choice the page keeps in the webview's local storage, with its allowed values and
// default. A stored value outside its allowed set reads as the default.
import { SOURCE_LANGUAGE_CODES, TARGET_LANGUAGE_CODES } from './languageCodes';

export interface LocalSetting<T extends string> {
  key: string;
  allowed: readonly T[] | null; // null: any text
  fallback: T | null;
}

export const UI_LANGUAGES = ['zh-CN', 'zh-TW', 'en', 'ja-JP', 'ko', 'es', 'pt', 'fr', 'de', 'it'] as const;
export type UiLanguage = (typeof UI_LANGUAGES)[number];

export const THEME_MODES = ['light', 'dark', 'system'] as const;
export type ThemeMode = (typeof THEME_MODES)[number];

export const ENGINE_TABS = ['local', 'cloud'] as const;
export type EngineTab = (typeof ENGINE_TABS)[number];

export const SAVE_MODES = ['overwrite', 'same_dir', 'custom_dir'] as const;

export const LOCAL_SETTINGS = {
  theme: { key: 'quorvin-translate-theme', allowed: THEME_MODES, fallback: 'system' } as LocalSetting<ThemeMode>,
  language: { key: 'quorvin-translate-language', allowed: UI_LANGUAGES, fallback: null } as LocalSetting<UiLanguage>,
  // The signed-in cloud session as JSON, tokens included.
  authSession: { key: 'quorvin-auth-session', allowed: null, fallback: null } as LocalSetting<string>,
  deviceId: { key: 'quorvin-translate-device-id', allowed: null, fallback: null } as LocalSetting<string>,
  sourceLang: { key: 'quorvin.translation.sourceLang', allowed: SOURCE_LANGUAGE_CODES, fallback: 'zh' } as LocalSetting<string>,
  targetLang: { key: 'quorvin.translation.targetLang', allowed: TARGET_LANGUAGE_CODES, fallback: 'en' } as LocalSetting<string>,
  createEngineTab: { key: 'quorvin.translation.createEngineTab', allowed: ENGINE_TABS, fallback: 'local' } as LocalSetting<EngineTab>,
  batchEngineTab: { key: 'quorvin.translation.batchEngineTab', allowed: ENGINE_TABS, fallback: 'local' } as LocalSetting<EngineTab>,
  batchSaveMode: { key: 'quorvin.translation.batchSaveMode', allowed: SAVE_MODES, fallback: 'overwrite' } as LocalSetting<(typeof SAVE_MODES)[number]>,
  // The batch output folder, trimmed; no key means no folder.
  batchOutputDir: { key: 'quorvin.translation.batchOutputDir', allowed: null, fallback: null } as LocalSetting<string>,
};

export function readSetting<T extends string>(setting: LocalSetting<T>): T | null {
  let value: string | null = null;
  try {
    value = window.localStorage.getItem(setting.key);
  } catch {
    return setting.fallback;
  }
  if (value === null) return setting.fallback;
  if (setting.allowed && !(setting.allowed as readonly string[]).includes(value)) return setting.fallback;
  return value as T;
}

export function writeSetting<T extends string>(setting: LocalSetting<T>, value: T): void {
  try {
    window.localStorage.setItem(setting.key, value);
  } catch {
    // storage can be unavailable (private windows); the choice then lasts for this page only
  }
}

export function removeSetting<T extends string>(setting: LocalSetting<T>): void {
  try {
    window.localStorage.removeItem(setting.key);
  } catch {
    // nothing stored where storage is unavailable
  }
}
