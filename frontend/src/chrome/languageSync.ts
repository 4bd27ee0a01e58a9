// Switching the UI language: storage, the page's language attribute, the backend's cloud address,
// the texts, the feature flags and the titles, with later switches winning over earlier ones.
import { LOCAL_SETTINGS, writeSetting, type UiLanguage } from '../settings/localSettings';
import { dispatchWindowEvent } from '../settings/windowEvents';
import { syncUiLanguageCommand } from '../backend/commands';
import { logDiagnostic } from '../backend/diagnostics';
import { setNativeWindowTitle } from '../backend/nativeShell';
import { isDesktopShell } from '../backend/shell';
import { adoptCloudApiBaseUrl, expectedCloudDomain, getCloudApiBaseUrl, getStaticCloudApiBaseUrl, getWebsiteBaseUrl, normalizeBaseUrl } from '../cloud/baseUrl';
import { reloadRuntimeFlags } from '../cloud/runtimeFlags';
import i18n, { switchTexts } from '../i18n/index';

let syncGeneration = 0;
let changeGeneration = 0;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export async function syncUiLanguage(tag: UiLanguage): Promise<void> {
  const generation = ++syncGeneration;
  const staticUrl = getStaticCloudApiBaseUrl(tag);
  adoptCloudApiBaseUrl(staticUrl);
  logDiagnostic('cloud-api', `sync start language=${tag} static_url=${staticUrl}`);
  if (!isDesktopShell()) return;
  let answer: string;
  try {
    answer = await syncUiLanguageCommand(tag);
  } catch (error) {
    logDiagnostic('cloud-api', `sync invoke failed language=${tag} static_url=${staticUrl} error=${messageOf(error)}`);
    return;
  }
  if (generation !== syncGeneration) {
    logDiagnostic('cloud-api', `sync stale generation=${generation}, skipped`);
    return;
  }
  const runtimeUrl = normalizeBaseUrl(answer);
  if (runtimeUrl.toLowerCase().includes(expectedCloudDomain(tag))) {
    adoptCloudApiBaseUrl(runtimeUrl);
    logDiagnostic('cloud-api', `sync ok language=${tag} runtime_url=${runtimeUrl}`);
  } else {
    logDiagnostic('cloud-api', `sync host mismatch language=${tag} runtime_url=${runtimeUrl} static_url=${staticUrl} using=static`);
  }
}

export async function syncWindowTitle(tag: string = i18n.language): Promise<void> {
  const title = i18n.t('app.title', { lng: tag });
  document.title = title;
  if (!isDesktopShell()) return;
  try {
    await setNativeWindowTitle(title);
  } catch (error) {
    console.error('[window-title] failed to sync native window title', error);
  }
}

async function runLanguageChange(tag: UiLanguage): Promise<void> {
  const generation = ++changeGeneration;
  const previousUrl = normalizeBaseUrl(getCloudApiBaseUrl());
  logDiagnostic('i18n', `applyLanguageChange start language=${tag} previous_api=${previousUrl}`);
  writeSetting(LOCAL_SETTINGS.language, tag);
  document.documentElement.setAttribute('lang', tag);

  await syncUiLanguage(tag);
  if (generation !== changeGeneration) {
    logDiagnostic('i18n', `applyLanguageChange cancelled after api sync gen=${generation}`);
    return;
  }
  await switchTexts(tag);
  if (generation !== changeGeneration) {
    logDiagnostic('i18n', `applyLanguageChange cancelled after i18n gen=${generation}`);
    return;
  }
  const nextUrl = normalizeBaseUrl(getCloudApiBaseUrl());
  const changed = previousUrl !== nextUrl;
  logDiagnostic('i18n', `applyLanguageChange done language=${tag} api=${nextUrl} website=${getWebsiteBaseUrl(tag)} api_changed=${changed}`);
  if (changed) dispatchWindowEvent('quorvin:cloud-api-base-url-changed', { previousUrl, nextUrl });

  // The flags' own subscribers hear the reloaded answer.
  await reloadRuntimeFlags();
  if (generation !== changeGeneration) return;
  await syncWindowTitle(tag);
}

// Started without being awaited by the language menu, the settings view and start-up; the promise
// never rejects.
export function applyLanguageChange(tag: UiLanguage): Promise<void> {
  return runLanguageChange(tag).catch((error) => {
    console.error('Failed to apply language change', error);
    logDiagnostic('i18n', `applyLanguageChange error language=${tag} ${messageOf(error)}`);
  });
}
