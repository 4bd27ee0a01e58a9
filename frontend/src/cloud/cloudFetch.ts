// The one routine behind every request the page sends to the cloud service itself.
import { getCloudApiBaseUrl, joinCloudApiUrl } from './baseUrl';

export interface CloudFetchOptions {
  // Aborts the request (body included) after this long; no limit when absent.
  timeoutMs?: number;
  // The failure text of a non-2xx reply whose body is empty.
  emptyFailure: (status: number) => string;
}

export async function cloudFetchJson<T>(path: string, init: RequestInit, options: CloudFetchOptions): Promise<T> {
  const base = getCloudApiBaseUrl();
  const controller = new AbortController();
  const timer = options.timeoutMs === undefined ? undefined : setTimeout(() => controller.abort(), options.timeoutMs);
  try {
    const response = await fetch(joinCloudApiUrl(base, path), { ...init, signal: controller.signal });
    const text = await response.text();
    if (!response.ok) throw new Error(text || options.emptyFailure(response.status));
    return JSON.parse(text) as T;
  } catch (error) {
    if (controller.signal.aborted) throw new Error(`连接云端超时（${base}）`);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

export const ACCOUNT_REQUEST_TIMEOUT_MS = 15_000;

// Sign-in and profile requests: JSON content type under the caller's headers, 15 s.
export function requestCloudJson<T>(path: string, init: RequestInit = {}): Promise<T> {
  const headers = { 'Content-Type': 'application/json', ...(init.headers as Record<string, string> | undefined) };
  return cloudFetchJson<T>(path, { ...init, headers }, { timeoutMs: ACCOUNT_REQUEST_TIMEOUT_MS, emptyFailure: () => '云端请求失败' });
}

// Catalogue and flag requests: only the caller's headers, no time limit.
export function requestCloudPlain<T>(path: string, headers: Record<string, string> = {}): Promise<T> {
  return cloudFetchJson<T>(path, { headers }, { emptyFailure: () => '' });
}
