// The cloud service's sign-in, profile, catalogue and flag requests.
import { invokePlugin } from '../backend/shell';
import { getCurrentUiLanguage } from '../i18n/currentLanguage';
import type { UserProfile } from './authSession';
import { catalogLocale } from './catalogLocale';
import type { ProductCatalog } from './catalog';
import { requestCloudJson, requestCloudPlain } from './cloudFetch';
import { cloudDeviceId } from './deviceId';

export interface SignInSessionCreated {
  sessionId: string;
  loginUrl: string;
}

export interface ConfirmedSignIn {
  userId?: unknown;
  account?: string;
  nickname?: string;
  phone?: string;
  accessToken?: string;
  refreshToken?: string;
}

export interface SignInSessionState {
  status?: string;
  session?: ConfirmedSignIn | null;
  pollIntervalSeconds?: number;
}

export interface RuntimeEnvConfigEntry {
  scopeType: string;
  scopeRef: string;
  envKey: string;
  valueTemplate: string;
  enabled: boolean;
}

// The version the shell reports, trimmed; empty when it cannot be read.
async function applicationVersion(): Promise<string> {
  try {
    const version = await invokePlugin<string>('app.version');
    return typeof version === 'string' ? version.trim() : '';
  } catch {
    return '';
  }
}

export async function createSignInSession(): Promise<SignInSessionCreated> {
  const deviceId = cloudDeviceId();
  const clientVersion = await applicationVersion();
  const body = clientVersion ? { clientType: 'desktop', deviceId, clientVersion } : { clientType: 'desktop', deviceId };
  return requestCloudJson<SignInSessionCreated>('/auth/client-login/sessions', { method: 'POST', body: JSON.stringify(body) });
}

export function pollSignInSession(sessionId: string): Promise<SignInSessionState> {
  return requestCloudJson<SignInSessionState>('/auth/client-login/sessions/' + encodeURIComponent(sessionId), { method: 'GET' });
}

export function fetchUserProfile(accessToken: string): Promise<UserProfile> {
  return requestCloudJson<UserProfile>('/users/me', { method: 'GET', headers: { Authorization: 'Bearer ' + accessToken } });
}

export function fetchProductCatalog(language: string = getCurrentUiLanguage()): Promise<ProductCatalog> {
  return requestCloudPlain<ProductCatalog>('/products/catalog', { 'x-locale': catalogLocale(language) });
}

export function fetchRuntimeEnvConfigs(): Promise<RuntimeEnvConfigEntry[]> {
  return requestCloudPlain<RuntimeEnvConfigEntry[]>('/products/runtime-env-configs');
}
