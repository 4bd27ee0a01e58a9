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
  // Moves on at every sign-out and sign-in, so an answer to an older request cannot bring a session back.
  private epoch = 0;
  private signIn: Promise<AuthSession | null> | null = null;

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
    const epoch = this.epoch;
    this.update({ loading: true, error: null });
    const stored = readStoredSession();
    try {
      if (!stored?.accessToken) this.update({ session: null });
      else await this.checkProfile(stored, epoch);
    } catch (error) {
      // A sign-out or a newer sign-in since the check began owns the stored session now.
      if (epoch === this.epoch) {
        forgetStoredSession();
        this.update({ session: null, error: messageOf(error) || '登录状态已失效' });
      }
    } finally {
      this.update({ loading: false });
    }
  }

  // Null (and signed out, without an error) when the token is not one the service issued.
  refreshProfile = (session: AuthSession): Promise<AuthSession | null> => this.checkProfile(session, this.epoch);

  // A profile that arrives after a sign-out (or a change of service) since `epoch` is dropped unstored.
  private async checkProfile(session: AuthSession, epoch: number): Promise<AuthSession | null> {
    const token = String(session.accessToken ?? '').trim();
    if (!token || !isWellFormedAccessToken(token)) {
      forgetStoredSession();
      this.update({ session: null });
      return null;
    }
    const profile = await fetchUserProfile(token);
    if (epoch !== this.epoch) return null;
    const merged = mergeProfile(session, profile ?? {}, token);
    storeSession(merged);
    this.update({ session: merged });
    return merged;
  }

  // One sign-in at a time: a second call while one runs joins it instead of opening another session.
  loginWithBrowser = (): Promise<AuthSession | null> => {
    this.signIn ??= this.signInWithBrowser().finally(() => (this.signIn = null));
    return this.signIn;
  };

  private async signInWithBrowser(): Promise<AuthSession | null> {
    const epoch = ++this.epoch;
    this.update({ loginPending: true, error: null });
    try {
      const { sessionId, loginUrl } = await createSignInSession();
      await openInBrowser(loginUrl);
      const confirmed = await waitForSignInConfirmation(sessionId, Date.now());
      return await this.checkProfile({ ...confirmed, accessToken: confirmed.accessToken ?? '' }, epoch);
    } catch (error) {
      this.update({ error: messageOf(error) || '浏览器登录失败' });
      throw error;
    } finally {
      this.update({ loginPending: false });
    }
  }

  logout = () => {
    this.epoch += 1;
    forgetStoredSession();
    this.update({ session: null, error: null });
  };
}

// The user's default browser, through the shell's opener; a plain browser opens a new tab. The address
// comes from the cloud, so only web addresses open: a script address would run in this page.
export async function openInBrowser(url: string): Promise<void> {
  if (isDesktopShell()) await openUrl(url);
  else if (/^https?:\/\//i.test(url)) window.open(url, '_blank', 'noopener');
  else throw new Error('Not allowed to open url ' + url);
}
