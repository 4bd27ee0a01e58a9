// The signed-in user as the page keeps it in local storage, tokens included.

export interface AuthSession {
  userId?: unknown;
  account?: string;
  nickname?: string;
  phone?: string;
  accessToken: string;
  refreshToken?: string;
  pointsBalance?: number;
  points?: unknown;
  membership?: unknown;
}

export interface UserProfile {
  userId?: unknown;
  account?: string;
  nickname?: string;
  phone?: string;
  pointsBalance?: number;
  points?: unknown;
  membership?: unknown;
}

export const AUTH_SESSION_KEY = 'quorvin-auth-session';

export function readStoredSession(): AuthSession | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(AUTH_SESSION_KEY) ?? '');
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as AuthSession) : null;
  } catch {
    return null;
  }
}

export function storeSession(session: AuthSession): void {
  localStorage.setItem(AUTH_SESSION_KEY, JSON.stringify(session));
}

export function forgetStoredSession(): void {
  localStorage.removeItem(AUTH_SESSION_KEY);
}

// The profile replaces all seven profile fields: one it lacks becomes absent.
export function mergeProfile(session: AuthSession, profile: UserProfile, accessToken: string): AuthSession {
  return {
    userId: profile.userId,
    account: profile.account,
    nickname: profile.nickname,
    phone: profile.phone,
    accessToken,
    refreshToken: session.refreshToken,
    pointsBalance: profile.pointsBalance,
    points: profile.points,
    membership: profile.membership,
  };
}

// What the account card shows for the user: the first name that is set.
export function accountLabel(session: AuthSession): string {
  for (const value of [session.nickname, session.account, session.userId]) {
    if (value !== undefined && value !== null && String(value) !== '') return String(value);
  }
  return '';
}
