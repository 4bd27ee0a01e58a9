import type { i18n as I18n } from 'i18next';

// The bar's whole percent: rounded, at most 100.
export function wholePercent(percent: number): number {
  return Math.max(0, Math.min(100, Math.round(percent)));
}

// The installer's progress code in words; a code without a text is shown as it is.
export function progressText(message: string, i18n: I18n): string {
  const key = `runtimeSetup.progress.${message}`;
  return i18n.exists(key) ? i18n.t(key) : message;
}
