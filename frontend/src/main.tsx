import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { earlyGateCheckSettled, startRuntimeGateCheck } from './app/runtime/useRuntimeGate';
import { initI18n, initialUiLanguage } from './i18n';
import { applyThemeMode, storedThemeMode } from './theme/themeMode';
import './theme/theme.css';

applyThemeMode(storedThemeMode());
// The start-up gate's question goes out with the theme, while the UI texts load. The first render
// waits a little for its answer too, so that it draws the views rather than the check.
startRuntimeGateCheck();
const GATE_WAIT_MS = 250;

const language = initialUiLanguage();
document.documentElement.setAttribute('lang', language);
void Promise.all([initI18n(language), earlyGateCheckSettled(GATE_WAIT_MS)]).then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
