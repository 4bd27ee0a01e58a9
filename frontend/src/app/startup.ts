// What runs once the first view is decided: the start-up log lines and the first language switch,
// which is also this page load's first sync_ui_language. They follow the first view, so that the
// commands it needs are not queued behind theirs; they run once per page load.
import { getDiagnosticLogPaths, logDiagnostic } from '../backend/diagnostics';
import { BUILD_SETTINGS, getStaticCloudApiBaseUrl, getWebsiteBaseUrl } from '../cloud/baseUrl';
import { initialUiLanguage } from '../i18n';
import { applyLanguageChange } from '../chrome/languageSync';

let started = false;

export function afterFirstView(): void {
  if (started) return;
  started = true;
  const language = initialUiLanguage();
  void getDiagnosticLogPaths().then((paths) => {
    if (paths) logDiagnostic('startup', `log files app=${paths.appLog} services=${paths.servicesLog}`);
  });
  logDiagnostic(
    'startup',
    `ui language=${language} api=${getStaticCloudApiBaseUrl(language)} website=${getWebsiteBaseUrl(language)} vite_zh=${BUILD_SETTINGS.apiZhCn} vite_intl=${BUILD_SETTINGS.apiIntl}`,
  );
  void applyLanguageChange(language);
}
