// The page's start before its first render: the theme, the start-up gate's question, the UI texts and
// the header's logo go out together. The first render waits for the texts (a few seconds at most), and
// a short while for the gate's answer and the logo, so that it draws the views with their logo rather
// than the check and an empty header; either one that is slower is drawn when it comes.
import { logoFile } from '../chrome/Logo';
import { initI18n, initialUiLanguage } from '../i18n';
import { applyThemeMode, storedThemeMode } from '../theme/themeMode';
import { earlyGateAnswer, startRuntimeGateCheck } from './runtime/useRuntimeGate';

export const FIRST_RENDER_WAIT_MS = 250;

function settledWithin(ms: number, work: Promise<unknown>): Promise<void> {
  const ignore = () => undefined;
  return Promise.race([work.then(ignore, ignore), new Promise<void>((resolve) => setTimeout(resolve, ms))]);
}

// Fetched and decoded ahead: the header's image element then finds it in the page's image cache.
function warmImage(src: string): Promise<void> {
  const image = new Image();
  image.src = src;
  return image.decode();
}

export async function startPage(waitMs = FIRST_RENDER_WAIT_MS): Promise<void> {
  const theme = applyThemeMode(storedThemeMode());
  startRuntimeGateCheck();
  const language = initialUiLanguage();
  document.documentElement.setAttribute('lang', language);
  await Promise.all([
    initI18n(language),
    settledWithin(waitMs, earlyGateAnswer()),
    settledWithin(waitMs, warmImage(logoFile(theme, language))),
  ]);
}
