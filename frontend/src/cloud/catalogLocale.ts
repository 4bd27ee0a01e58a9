// The x-locale the catalogue is asked in: the service knows fewer languages than the UI.
const SENT_AS_IS = ['en', 'zh-CN', 'zh-TW', 'es', 'pt', 'ja-JP', 'fr'];

export function catalogLocale(tag: string): string {
  const trimmed = tag.trim();
  if (SENT_AS_IS.includes(trimmed)) return trimmed;
  const lower = trimmed.toLowerCase();
  if (lower.startsWith('zh-tw') || lower.startsWith('zh-hk') || lower.includes('hant')) return 'zh-TW';
  if (lower.startsWith('zh')) return 'zh-CN';
  if (lower === 'ja') return 'ja-JP';
  if (lower === 'es' || lower === 'pt' || lower === 'fr') return lower;
  return 'en';
}
