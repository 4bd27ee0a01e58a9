// Where the page's own cloud requests go. Every request reads the base URL when it is sent, so a
// language switch that changes the base URL takes effect with the next request.

const DEFAULT_CLOUD_API_BASE_URL = 'https://api.quorvin.cn/api';

export function normalizeBaseUrl(text: string): string {
  let url = text.trim();
  while (url.startsWith('=')) url = url.slice(1).trimStart();
  return url.endsWith('/') ? url.slice(0, -1) : url;
}

export function getCloudApiBaseUrl(): string {
  return normalizeBaseUrl(import.meta.env.VITE_CLOUD_API_BASE_URL_ZH_CN ?? '') || DEFAULT_CLOUD_API_BASE_URL;
}

export function joinCloudApiUrl(base: string, path: string): string {
  if (/^https?:\/\//i.test(path)) return path;
  return normalizeBaseUrl(base) + (path.startsWith('/') ? path : '/' + path);
}

export function getCurrentUiLanguage(): string {
  return document.documentElement.lang || localStorage.getItem('quorvin-translate-language') || 'zh-CN';
}

export function websiteUrl(path: string): string {
  const language = getCurrentUiLanguage();
  const base = normalizeBaseUrl(import.meta.env.VITE_WEBSITE_BASE_URL_ZH_CN ?? '') || 'https://www.quorvin.cn';
  return base + (language === 'zh-CN' ? '' : '/' + language) + (path.startsWith('/') ? path : '/' + path);
}
