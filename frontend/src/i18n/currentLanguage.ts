import { LOCAL_SETTINGS } from '../settings/localSettings';

// The root element's language, else the stored one, else zh-CN.
export function getCurrentUiLanguage(): string {
  const attribute = document.documentElement.getAttribute('lang');
  if (attribute) return attribute;
  try {
    return window.localStorage.getItem(LOCAL_SETTINGS.language.key) || 'zh-CN';
  } catch {
    return 'zh-CN';
  }
}
