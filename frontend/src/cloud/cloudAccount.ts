// The cloud account state every view shares: the start-up check, browser sign-in, profile and sign-out.
import { openUrl } from '../backend/nativeShell';
import { isDesktopShell } from '../backend/shell';
import { isWellFormedAccessToken } from './accessToken';
import { createSignInSession, fetchUserProfile } from './accountApi';
import { forgetStoredSession, mergeProfile, readStoredSession, storeSession, type AuthSession } from './authSession';
import { waitForSignInConfirmation } from './signInWait';

export interface AccountSnapshot {
  session: AuthSession | null;
  loading: boolean;
  loginPending: boolean;
  error: string | null;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : '';
}

export class CloudAccount {
  private snapshot: AccountSnapshot = { session: readStoredSession(), loading: true, loginPending: false, error: null };
  private listeners = new Set<() => void>();
  private started = false;

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = () => this.snapshot;

  private update(change: Partial<AccountSnapshot>) {
    this.snapshot = { ...this.snapshot, ...change };
    this.listeners.forEach((listener) => listener());
  }

  // Once per page: checks the stored session against the profile.
  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    this.update({ loading: true, error: null });
    const stored = readStoredSession();
    try {
      if (!stored?.accessToken) this.update({ session: null });
      else await this.refreshProfile(stored);
    } catch (error) {
      forgetStoredSession();
      this.update({ session: null, error: messageOf(error) || '登录状态已失效' });
    } finally {
      this.update({ loading: false });
    }
  }

  // Null (and signed out, without an error) when the token is not one the service issued.
  refreshProfile = async (session: AuthSession): Promise<AuthSession | null> => {
    const token = String(session.accessToken ?? '').trim();
    if (!token || !isWellFormedAccessToken(token)) {
      forgetStoredSession();
      this.update({ session: null });
      return null;
    }
    const profile = await fetchUserProfile(token);
    const merged = mergeProfile(session, profile ?? {}, token);
    storeSession(merged);
    this.update({ session: merged });
    return merged;
  };

  loginWithBrowser = async (): Promise<AuthSession | null> => {
    this.update({ loginPending: true, error: null });
    try {
      const { sessionId, loginUrl } = await createSignInSession();
      await openInBrowser(loginUrl);
      const confirmed = await waitForSignInConfirmation(sessionId, Date.now());
      return await this.refreshProfile({ ...confirmed, accessToken: confirmed.accessToken ?? '' });
    } catch (error) {
      this.update({ error: messageOf(error) || '浏览器登录失败' });
      throw error;
    } finally {
      this.update({ loginPending: false });
    }
  };

  logout = () => {
    forgetStoredSession();
    this.update({ session: null, error: null });
  };
}

// The user's default browser, through the shell's opener; a plain browser opens a new tab.
export async function openInBrowser(url: string): Promise<void> {
  if (isDesktopShell()) await openUrl(url);
  else window.open(url, '_blank', 'noopener');
}
