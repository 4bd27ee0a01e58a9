import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { startRuntimeGateCheck } from './app/runtime/useRuntimeGate';
import { initI18n, initialUiLanguage } from './i18n';
import { applyThemeMode, storedThemeMode } from './theme/themeMode';
import './theme/theme.css';

applyThemeMode(storedThemeMode());
// The start-up gate's question goes out with the theme, while the UI texts load.
startRuntimeGateCheck();

const language = initialUiLanguage();
document.documentElement.setAttribute('lang', language);
void initI18n(language).then(() => {
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
});
